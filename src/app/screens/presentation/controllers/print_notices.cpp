/*
 * Turns print events into counter notices and sends a failed job again when its notice asks for
 * it. printNoticeFor only builds a value; the callbacks given to it run later, when a button is
 * pressed. resendFromNotice stays silent on success and posts a new notice only when the job is
 * refused.
 */
#include "presentation/controllers/print_notices.h"

#include "config/theme/pos_color_palette.h"
#include "infrastructure/printing/printing_application_service.h"

namespace korvala {

std::optional<AppNotice> printNoticeFor(const PrintCoordinatorEvent& event, std::function<void()> openHardware,
                                        std::function<void(const QString& jobId)> resend) {
    AppNotice notice;
    switch (event.type) {
        case PrintCoordinatorEventType::failed:
            notice.text = QStringLiteral("Yazıcı Hatası: ") + event.message;
            notice.duration = std::chrono::seconds(5);
            // A receipt that never printed must not pass unseen while the cashier looks away.
            notice.isPersistent = true;
            notice.backgroundColor = PosFixedColors::dangerRed;
            notice.action = AppNoticeAction{QStringLiteral("Cihazlar"), std::move(openHardware), std::nullopt};
            // The second button needs both a callback and a job id, as there is nothing to send
            // again without either.
            if (resend && !event.jobId.isEmpty()) {
                notice.secondAction = AppNoticeAction{
                    QStringLiteral("Yeniden Gönder"), [resend, jobId = event.jobId] { resend(jobId); }, std::nullopt};
            }
            return notice;
        case PrintCoordinatorEventType::awaitingUserCheck:
            notice.text = event.message;
            notice.duration = std::chrono::seconds(6);
            notice.backgroundColor = PosFixedColors::warningAmber;
            notice.action = AppNoticeAction{QStringLiteral("Doğrula"), std::move(openHardware), std::nullopt};
            return notice;
        // The quiet steps are named instead of left to a default, so a compiler can warn about an
        // event type that is not handled; the return after the switch covers values outside the
        // enumeration.
        case PrintCoordinatorEventType::claimed:
        case PrintCoordinatorEventType::rendered:
        case PrintCoordinatorEventType::delivered:
        case PrintCoordinatorEventType::retryScheduled:
            return std::nullopt;
    }
    return std::nullopt;
}

QCoro::Task<void> resendFromNotice(std::shared_ptr<PrintingRepository> repository,
                                   std::shared_ptr<PrintingRuntime> runtime, QString jobId,
                                   std::function<void(AppNotice)> post, std::function<void()> openHardware) {
    std::optional<QString> refusal;
    try {
        co_await resendFailedPrintJob(std::move(repository), std::move(runtime), jobId);
    } catch (const PrintingConfigurationException& error) {
        // Only a configuration refusal becomes a notice; any other exception passes on to whoever
        // awaits the task.
        refusal = error.message();
    }
    if (!refusal) co_return;
    AppNotice notice;
    notice.text = QStringLiteral("Yazıcı Hatası: ") + *refusal;
    notice.isPersistent = true;
    notice.backgroundColor = PosFixedColors::dangerRed;
    notice.action = AppNoticeAction{QStringLiteral("Cihazlar"), std::move(openHardware), std::nullopt};
    post(std::move(notice));
}

}  // namespace korvala
