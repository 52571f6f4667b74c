#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state_notifier.h"
#include "presentation/widgets/app_notification_host.h"

class QWidget;

namespace korvala {

class AboutController;
class UpdateOfferNotifier;
struct UpdateInfo;

struct AboutPageState {
    bool isChecking = false;
    bool isSending = false;
    // The last check's outcome under the version; stays until the next check starts.
    std::optional<QString> updateMessage;
    bool isUpdateMessageError = false;

    bool operator==(const AboutPageState&) const = default;
};

// The about page's two actions and what it shows of them. The check and the report run side
// by side, each blocking only itself. While the periodic check holds an offer, it is shown at
// once. Nothing runs on for a page that is gone: dispose() ends every await. Main thread only.
class AboutPageNotifier final : public StateNotifier<AboutPageState> {
public:
    static inline const QString kUpToDate = QStringLiteral("Uygulamanız güncel.");
    static inline const QString kCheckFailed = QStringLiteral("Güncelleme kontrolü başarısız.");
    static inline const QString kCheckThrew = QStringLiteral("Kontrol başarısız: ");
    static inline const QString kReportSent = QStringLiteral("Teşhis raporu ve hata kayıtları teknik ekibe iletildi.");
    static inline const QString kReportOff = QStringLiteral("Teşhis servisi bu ortamda aktif değil.");
    static inline const QString kReportFailed = QStringLiteral("Rapor iletilemedi: ");

    struct Options {
        // The periodic check's holder; none leaves only the page's own check.
        std::shared_ptr<UpdateOfferNotifier> offers;
        // Where the update dialog opens over.
        std::function<QWidget*()> dialogContext;
        // Default: the application's notice banner.
        std::function<void(AppNotice)> notify;
    };

    AboutPageNotifier(std::shared_ptr<AboutController> controller, Options options);
    ~AboutPageNotifier() override;

    // The offer's line for a version: "Yeni sürüm hazır: <version>".
    static QString offerMessage(const QString& version);
    // What a finished check shows under the version, and whether as an error; none for an offer,
    // which goes to the update dialog instead.
    struct CheckMessage {
        std::optional<QString> text;
        bool isError = false;
    };
    static CheckMessage messageFor(const UpdateInfo& offer);

    // Ignored while a check runs.
    QCoro::Task<> checkForUpdate();
    // Ignored while a report is on its way.
    QCoro::Task<> sendDiagnosticReport();
    void dispose() override;

private:
    QCoro::Task<CheckMessage> runCheck();
    void showOffer(const UpdateInfo& offer);
    void notify(const QString& text, const QColor& background) const;
    AboutPageState with(const std::function<void(AboutPageState&)>& change) const;

    const std::shared_ptr<AboutController> controller_;
    const Options options_;
    ListenerSubscription offerSubscription_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace korvala
