#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace korvala {

// Base of every exception the application throws. The message is either Turkish user
// text or a lower-case machine code; it never carries a secret.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The object is in a state that does not allow the call ("pull_worker_busy", a closed handle).
class StateError : public AppError {
public:
    using AppError::AppError;
};

// A caller passed a value the operation refuses.
class ArgumentError : public AppError {
public:
    using AppError::AppError;
};

// The operation is not available here (platform or configuration).
class UnsupportedError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace korvala
