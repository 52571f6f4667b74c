/*
 * Carries out the about page's three tasks by calling the functions in AboutControllerServices, so
 * it keeps no copies of tokens, ids or services. Each task reads its inputs when it starts and
 * then awaits one service call. A function that was left unset is replaced by a fallback through
 * callOr, so a partly filled services struct still gives a defined result.
 */
#include "presentation/controllers/about_controller.h"

#include "infrastructure/services/release_manager_service.h"
#include "platform/crash_reporter.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

// The fallback covers only an unset function. A function that is set but returns null or an empty
// value has that result passed on, so callers still check it.
template <class T>
T callOr(const std::function<T()>& read, T fallback) {
    return read ? read() : std::move(fallback);
}

}  // namespace

AboutController::AboutController(AboutControllerServices services) : services_(std::move(services)) {}

QCoro::Task<UpdateInfo> AboutController::checkForUpdate() {
    const std::shared_ptr<ReleaseManagerService> releases = callOr(services_.releases, std::shared_ptr<ReleaseManagerService>());
    // Without a service the answer is a failed offer rather than an exception, so the page shows
    // it like any other failed check.
    if (!releases) co_return UpdateInfo::failed(ReleaseManagerService::kConnectionFailed);
    const QString version = callOr(services_.appVersion, QString());
    const QString device = callOr(services_.deviceId, QString());
    const std::optional<QString> company = callOr(services_.companyId, std::optional<QString>());
    const std::optional<QString> token = callOr(services_.storedAccessToken, std::optional<QString>());
    QCoro::Task<UpdateInfo> check = releases->checkForUpdates(company, version, device, token);
    const UpdateInfo offer = co_await std::move(check);
    co_return offer;
}

QCoro::Task<bool> AboutController::presentReleaseUpdateDialog(QWidget* context, UpdateInfo offer) {
    std::optional<QString> token = callOr(services_.clientAccessToken, std::optional<QString>());
    // The token the client holds now wins; the stored one steps in when that is absent or empty.
    // checkForUpdate, by contrast, uses just the stored token.
    if (!token || token->isEmpty()) token = callOr(services_.storedAccessToken, std::optional<QString>());
    const QString device = callOr(services_.deviceId, QString());
    const std::shared_ptr<ReleaseManagerService> releases = callOr(services_.releases, std::shared_ptr<ReleaseManagerService>());
    // No presenter means no dialog, reported as no installation started.
    if (!services_.presentDialog) co_return false;
    QCoro::Task<bool> shown = services_.presentDialog(context, device, token, releases, std::move(offer));
    const bool isStarted = co_await std::move(shown);
    co_return isStarted;
}

QCoro::Task<bool> AboutController::sendDiagnosticReport() {
    CrashReporter* const reporter = callOr(services_.reporter, static_cast<CrashReporter*>(nullptr));
    // Returns before an event is built when reporting is off. The caller sees the same false as
    // for a report that wasn't accepted.
    if (!reporter || !reporter->isEnabled()) co_return false;
    QCoro::Task<bool> sent = reporter->captureAndWait(diagnosticEvent(callOr(services_.companyId, std::optional<QString>())));
    const bool isAccepted = co_await std::move(sent);
    co_return isAccepted;
}

Json AboutController::diagnosticEvent(const std::optional<QString>& companyId) {
    Json tags = Json::object();
    tags["report_type"] = "manual_user_feedback";
    // The tag is left out, not sent empty, when there is no company.
    if (companyId && !companyId->isEmpty()) tags["merchant_id"] = toStd(*companyId);
    Json event = Json::object();
    // The dashes are removed, which turns the usual 36-character UUID text into 32 hexadecimal
    // digits.
    event["event_id"] = toStd(uuidV4().remove(QLatin1Char('-')));
    event["level"] = "info";
    event["message"] = toStd(kDiagnosticMessage);
    event["tags"] = std::move(tags);
    return event;
}

}  // namespace korvala
