#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace korvala {

class TelemetryService;

// Chooses the telemetry record of a failed sync pass: offline and signed-out passes are
// warnings, a stuck core outbox goes to the conflict resolver, the rest are errors.
class SyncFailureReporter {
public:
    enum class Outcome { sessionExpired, networkOffline, conflictResolver, error };
    // Writes the stuck outbox's breakdown; the core sync pass installs it (it opens the core
    // database itself). Without one, such failures are logged as errors.
    using ConflictResolverHook = std::function<void(const QString& errorText, const std::optional<QString>& correlationId)>;

    // `telemetry` must outlive the reporter.
    explicit SyncFailureReporter(TelemetryService& telemetry, ConflictResolverHook conflictResolver = {});

    // Failures of the hook pass to the caller.
    Outcome report(const std::exception& error, const QString& stack, const QString& errorText, bool isCorePass,
                   const std::optional<QString>& correlationId);

private:
    TelemetryService& telemetry_;
    const ConflictResolverHook conflictResolver_;
};

}  // namespace korvala
