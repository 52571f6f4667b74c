#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {
class CoreAppDatabase;
class TelemetryService;
}  // namespace korvala

namespace korvala::core_next {

// Reports a stalled core outbox to telemetry and the crash reporter, once per signature
// within the report window.
class SyncConflictResolver {
public:
    static constexpr std::int64_t kReportWindowMs = 900'000;
    // message, tags, context "sync_diagnostics"
    using CrashSink = std::function<void(const QString& message, const Json& tags, const Json& context)>;

    // Both must outlive the resolver.
    explicit SyncConflictResolver(TelemetryService& telemetry, const Clock& clock = SystemClock::instance());
    // The process's resolver over the process's telemetry.
    static SyncConflictResolver& instance();
    // Filled by the start-up; none by default.
    static void setCrashSink(CrashSink sink);

    // Never throws. Without a database, the active core file's open handle is used, if any.
    void reportSyncFailure(const QString& error, std::shared_ptr<CoreAppDatabase> database = nullptr,
                           const std::optional<QString>& correlationId = std::nullopt) noexcept;

private:
    void report(const QString& error, std::shared_ptr<CoreAppDatabase> database,
                const std::optional<QString>& correlationId);

    TelemetryService& telemetry_;
    const Clock& clock_;
    QString lastSignature_;
    std::optional<Timestamp> lastReportAt_;
};

}  // namespace korvala::core_next
