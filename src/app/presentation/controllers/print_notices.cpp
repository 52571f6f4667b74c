/*
 * Maps a print event to a counter notice: failures and requests for a user check get text,
 * duration, colour and an action button, and the other listed steps give none. Only one case runs
 * per call, so `openHardware` is moved at most once.
 */
#include "presentation/controllers/print_notices.h"

#include "config/theme/pos_color_palette.h"

namespace korvala {

std::optional<AppNotice> printNoticeFor(const PrintCoordinatorEvent& event, std::function<void()> openHardware) {
    AppNotice notice;
    switch (event.type) {
        case PrintCoordinatorEventType::failed:
            notice.text = QStringLiteral("Yazıcı Hatası: ") + event.message;
            notice.duration = std::chrono::seconds(5);
            notice.backgroundColor = PosFixedColors::dangerRed;
            notice.action = AppNoticeAction{QStringLiteral("Kuyruk"), std::move(openHardware), std::nullopt};
            return notice;
        // The message is shown without a prefix here, and stays one second longer than a failure.
        case PrintCoordinatorEventType::awaitingUserCheck:
            notice.text = event.message;
            notice.duration = std::chrono::seconds(6);
            notice.backgroundColor = PosFixedColors::warningAmber;
            notice.action = AppNoticeAction{QStringLiteral("Doğrula"), std::move(openHardware), std::nullopt};
            return notice;
        case PrintCoordinatorEventType::claimed:
        case PrintCoordinatorEventType::rendered:
        case PrintCoordinatorEventType::delivered:
        case PrintCoordinatorEventType::retryScheduled:
            return std::nullopt;
    }
    // Reached only by a value that no case above names.
    return std::nullopt;
}

}  // namespace korvala
