#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace korvala {

// The application's last line against escaping errors. install() puts a terminate handler in
// place that writes the error to telemetry before the process ends; guard() is for Qt slots and
// the tops of coroutines, where an exception must never reach the event loop.
class ErrorBoundary {
public:
    ErrorBoundary() = delete;

    // Idempotent; the previous terminate handler still runs after ours has logged.
    static void install();
    static bool isInstalled();

    // Runs `action`; an exception it lets out is written as an "error:" + `context` record
    // and swallowed. True when the action ended normally. Never throws.
    static bool guard(const QString& context, const std::function<void()>& action) noexcept;
    // The same record for an error caught elsewhere (a coroutine's error handler).
    static void logEscaped(const QString& context, std::exception_ptr error) noexcept;

    // The text a user sees of an error: an AppError's message, else what().
    static QString errorText(std::exception_ptr error);
    // An AppError coded `cancelled`: what was awaited was given up (its page went away), not failed.
    static bool isCancellation(std::exception_ptr error);
    // "ERR-" + six upper-case hex digits; equal texts give equal references.
    static QString generateErrorReference(const QString& errorText);
};

}  // namespace korvala
