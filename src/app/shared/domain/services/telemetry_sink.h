#pragma once

#include <QString>
#include <exception>

#include "platform/json.h"

namespace korvala {

// Where the domain services send their telemetry records; the telemetry service implements
// it. Never throws: a record that cannot be written is lost, never the caller's work.
class TelemetrySink {
public:
    virtual ~TelemetrySink() = default;

    virtual void logEvent(const QString& event, const Json& payload) noexcept = 0;
    // A failure the caller recovered from, recorded as a warning under "error:" + context.
    virtual void logRecoveredError(const std::exception& error, const QString& context) noexcept = 0;
};

}  // namespace korvala
