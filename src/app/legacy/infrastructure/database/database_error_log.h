#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace korvala {

// Where the legacy database reports failures that it absorbs or passes on: the process-wide
// telemetry by default; tests install their own sink. Reporting never throws into the caller.
class DatabaseErrorLog {
public:
    using Sink = std::function<void(const std::exception& error, const QString& context)>;

    static void report(const std::exception& error, const QString& context);
    // An empty sink restores the telemetry default.
    static void setSink(Sink sink);
};

}  // namespace korvala
