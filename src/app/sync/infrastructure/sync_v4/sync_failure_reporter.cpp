/*
 * Decides how a failed sync pass is recorded and returns the choice as an Outcome. The tests run
 * in a fixed order (signed out or offline, stuck core outbox, everything else) and the first match
 * ends the call.
 */
#include "infrastructure/sync_v4/sync_failure_reporter.h"

#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/sync_v4/sync_error_classification.h"

namespace korvala {

SyncFailureReporter::SyncFailureReporter(TelemetryService& telemetry, ConflictResolverHook conflictResolver)
    : telemetry_(telemetry), conflictResolver_(std::move(conflictResolver)) {}

SyncFailureReporter::Outcome SyncFailureReporter::report(const std::exception& error, const QString& stack,
                                                         const QString& errorText, bool isCorePass,
                                                         const std::optional<QString>& correlationId) {
    const bool isSessionExpired = isSyncSessionExpiredError(error);
    const bool isOffline = isSyncNetworkError(error);
    if (isSessionExpired || isOffline) {
        // A failure can match both tests; a text with "clientexception" and "status: 401" is
        // recorded as an expired session.
        const QString event = isSessionExpired ? QStringLiteral("sync_session_expired") : QStringLiteral("sync_network_offline");
        telemetry_.logStructured(event, TelemetryLevel::warning, Json{{"error", toStd(errorText)}}, correlationId);
        return isSessionExpired ? Outcome::sessionExpired : Outcome::networkOffline;
    }
    // The code is looked for case-sensitively in `errorText`, whereas the two tests above read
    // `error` itself.
    if (isCorePass && conflictResolver_ && errorText.contains(QLatin1String("sync_outbox_unresolved"))) {
        conflictResolver_(errorText, correlationId);
        return Outcome::conflictResolver;
    }
    telemetry_.logError(error, stack, QStringLiteral("SyncNotifier.triggerSync"), TelemetryLevel::error, correlationId);
    return Outcome::error;
}

}  // namespace korvala
