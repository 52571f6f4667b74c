#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/telemetry_sink.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

enum class TelemetryLevel { debug, info, warning, error, critical };

// "debug", "info", "warning", "error", "critical".
QString telemetryLevelName(TelemetryLevel level);

// The structured telemetry log: a JSON-lines file, one object per line
//   {"event", "timestamp" (UTC ISO-8601), "level", "correlation_id" (or null), "fields"}
// kept near its newest `maxLines` lines. Records are appended; the file is cut back to its last
// `maxLines` lines on the first write of a process and then at most once per `trimInterval`
// records, so it may hold up to `maxLines + trimInterval - 1` lines between cuts. Every field map
// starts with "rss_mb" (resident memory in MiB, two decimals).
//
// Contract: no method throws or reports a failure to its caller; a file that cannot be written
// loses the record and leaves a debug line. Field values whose key names a secret (token,
// password, PIN, API key, secret, credential…) are written as "***", at any depth.
// Main thread only.
class TelemetryService final : public TelemetrySink {
public:
    static constexpr int maxLines = 1000;
    static constexpr int trimInterval = 100;
    // Records of warning and above, after masking; installed by the start-up to queue uploads.
    using Forwarder = std::function<void(const Json& record)>;
    // Records of error and above after masking, with the error they were logged for (null
    // for a record logged without one); installed by the start-up for crash reports.
    using CrashForwarder = std::function<void(const std::exception* error, const Json& record)>;

    // `clock` must outlive the service.
    explicit TelemetryService(QString logFilePath, const Clock& clock = SystemClock::instance());

    // The process-wide instance. Until the start-up installs one, a service writing to the
    // default file (Documents/telemetry/telemetry_logs.jsonl) is created on first use.
    static TelemetryService& instance();
    // Replaces the process-wide instance; nullptr goes back to the default one.
    static void setInstance(std::unique_ptr<TelemetryService> service);
    static QString defaultLogFilePath();

    void logStructured(const QString& event, TelemetryLevel level, const Json& fields = Json::object(),
                       const std::optional<QString>& correlationId = std::nullopt) noexcept;
    // Level info.
    void logEvent(const QString& event, const Json& payload = Json::object()) noexcept override;
    // Level warning, without a stack.
    void logRecoveredError(const std::exception& error, const QString& context) noexcept override;
    // Event "error:" + context with the error's type, message and the first lines of `stack`.
    void logError(const std::exception& error, const QString& stack, const QString& context,
                  TelemetryLevel level = TelemetryLevel::error,
                  const std::optional<QString>& correlationId = std::nullopt) noexcept;
    void logError(const QString& errorType, const QString& message, const QString& stack, const QString& context,
                  TelemetryLevel level = TelemetryLevel::error,
                  const std::optional<QString>& correlationId = std::nullopt) noexcept;

    void setForwarder(Forwarder forwarder) { forwarder_ = std::move(forwarder); }
    bool hasForwarder() const { return static_cast<bool>(forwarder_); }
    void setCrashForwarder(CrashForwarder forwarder) { crashForwarder_ = std::move(forwarder); }
    const QString& logFilePath() const { return logFilePath_; }

    // True when a field of this name must never be written in clear.
    static bool isSecretKey(const QString& key);
    // A copy with every secret-named value replaced by "***".
    static Json maskSecrets(const Json& value);
    // Resident memory of this process in MiB, two decimals; empty when it cannot be read.
    static std::optional<double> residentMemoryMb();

private:
    void logRecord(const QString& event, TelemetryLevel level, const Json& fields,
                   const std::optional<QString>& correlationId, const std::exception* error) noexcept;
    void logErrorRecord(const QString& errorType, const QString& message, const QString& stack, const QString& context,
                        TelemetryLevel level, const std::optional<QString>& correlationId,
                        const std::exception* error) noexcept;
    void append(const QByteArray& line);
    bool loadExistingLines();
    // residentMemoryMb() read at most once per kRssRefreshMs: a read per record cost more than
    // the record.
    std::optional<double> recentResidentMemoryMb();
    void trim();

    const QString logFilePath_;
    const Clock& clock_;
    Forwarder forwarder_;
    CrashForwarder crashForwarder_;
    // The file's lines as last written, so trimming needs no read; loaded on first write.
    std::deque<QByteArray> lines_;
    bool linesLoaded_ = false;
    int appendedSinceTrim_ = 0;
    static constexpr qint64 kRssRefreshMs = 1000;
    QElapsedTimer rssReadAt_;
    std::optional<double> rss_;
};

}  // namespace korvala
