#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/services/update_info.h"
#include "platform/json.h"

class QWidget;

namespace korvala {

class CrashReporter;
class ReleaseManagerService;

// What the about page's work reads, each at the moment it is needed: a sign-in in between
// counts. Filled by aboutControllerProvider; tests hand in their own.
struct AboutControllerServices {
    using DialogPresenter = std::function<QCoro::Task<bool>(QWidget* context, QString deviceIdentity,
                                                            std::optional<QString> accessToken,
                                                            std::shared_ptr<ReleaseManagerService> releases,
                                                            UpdateInfo offer)>;

    std::function<std::shared_ptr<ReleaseManagerService>()> releases;
    // The running version with its build number ("1.5.3+411").
    std::function<QString()> appVersion;
    std::function<QString()> deviceId;
    // The signed-in user's company; none when nobody is signed in.
    std::function<std::optional<QString>()> companyId;
    // The token kept by the sign-in, and the one the cloud client holds right now.
    std::function<std::optional<QString>()> storedAccessToken;
    std::function<std::optional<QString>()> clientAccessToken;
    // The process's crash-report service; null counts as off.
    std::function<CrashReporter*()> reporter;
    DialogPresenter presentDialog;
};

// The about page's work: the update check, the update dialog and the diagnostic report. Holds
// nothing between calls. Main thread only; the caller keeps the controller alive while a task runs.
class AboutController {
public:
    static inline const QString kDiagnosticMessage = QStringLiteral("Kullanıcı Manuel Sistem Teşhis Raporu Gönderdi");

    explicit AboutController(AboutControllerServices services);

    // What the release service answers; it reports its own failures as a failed offer.
    QCoro::Task<UpdateInfo> checkForUpdate();
    // True when an installation was started.
    QCoro::Task<bool> presentReleaseUpdateDialog(QWidget* context, UpdateInfo offer);
    // True once the crash-report service accepted the report; false when it is off or the
    // report did not arrive.
    QCoro::Task<bool> sendDiagnosticReport();

    // The report: the message, its level and two tags, nothing else of the shop or the device.
    static Json diagnosticEvent(const std::optional<QString>& companyId);

private:
    const AboutControllerServices services_;
};

}  // namespace korvala
