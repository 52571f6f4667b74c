#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace korvala {

// What kind of failure an error is, so callers decide by kind and never by message text.
enum class AppErrorCode {
    unknown,
    lockedBusy,     // the database is busy or locked by another writer, or held for a file copy
    constraint,     // a UNIQUE, CHECK, NOT NULL or foreign key constraint refused the write
    notFound,
    refusedByRule,  // a business or state rule refused the call
    corruptFile,    // the file is no database or is damaged
    io,             // disk, permissions, full disk
    network,
    timeout,
    cancelled,      // its owner went away or the user stopped it
};

// Failures that may succeed when tried again unchanged.
constexpr bool isRetryableByDefault(AppErrorCode code) {
    return code == AppErrorCode::lockedBusy || code == AppErrorCode::network || code == AppErrorCode::timeout;
}

// Base of every exception the application throws. `message` is either Turkish user text or a
// lower-case machine code; `userMessage` is the Turkish text a screen shows (the message when
// none was given). Neither ever carries a secret.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : AppError(AppErrorCode::unknown, std::move(message)) {}
    AppError(AppErrorCode code, QString message, QString userMessage = {})
        : AppError(code, std::move(message), std::move(userMessage), isRetryableByDefault(code)) {}
    AppError(AppErrorCode code, QString message, QString userMessage, bool isRetryable)
        : message_(std::move(message)),
          userMessage_(std::move(userMessage)),
          utf8_(message_.toUtf8()),
          code_(code),
          isRetryable_(isRetryable) {}

    const QString& message() const noexcept { return message_; }
    const QString& userMessage() const noexcept { return userMessage_.isEmpty() ? message_ : userMessage_; }
    AppErrorCode errorCode() const noexcept { return code_; }
    bool isRetryable() const noexcept { return isRetryable_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString userMessage_;
    QByteArray utf8_;
    AppErrorCode code_;
    bool isRetryable_;
};

// The object is in a state that does not allow the call ("pull_worker_busy", a closed handle).
class StateError : public AppError {
public:
    explicit StateError(QString message) : AppError(AppErrorCode::refusedByRule, std::move(message)) {}
    using AppError::AppError;
};

// A caller passed a value the operation refuses.
class ArgumentError : public AppError {
public:
    explicit ArgumentError(QString message) : AppError(AppErrorCode::refusedByRule, std::move(message)) {}
    using AppError::AppError;
};

// The operation is not available here (platform or configuration).
class UnsupportedError : public AppError {
public:
    explicit UnsupportedError(QString message) : AppError(AppErrorCode::refusedByRule, std::move(message)) {}
    using AppError::AppError;
};

// The code and retry flag of any caught error; errors that are no AppError are unknown.
AppErrorCode errorCodeOf(const std::exception& error) noexcept;
bool isRetryableError(const std::exception& error) noexcept;

}  // namespace korvala
