#pragma once

#include <QString>
#include <exception>

#include "platform/errors.h"

namespace korvala {

enum class AppExceptionKind { authentication, validation, unknown };

// The error a screen state carries: a kind and a Turkish (or machine) message.
class AppException : public AppError {
public:
    AppException(AppExceptionKind kind, QString message) : AppError(std::move(message)), kind_(kind) {}
    AppExceptionKind kind() const { return kind_; }

    // Maps any caught error: an AppException stays as it is (an AuthException is an
    // authentication error with its message), an argument or JSON format error a validation
    // error, anything else an unknown error with the error's text.
    static AppException from(std::exception_ptr error);
    static AppException from(const std::exception& error);

private:
    AppExceptionKind kind_;
};

class AuthenticationException : public AppException {
public:
    explicit AuthenticationException(QString message) : AppException(AppExceptionKind::authentication, std::move(message)) {}
};

class ValidationException : public AppException {
public:
    explicit ValidationException(QString message) : AppException(AppExceptionKind::validation, std::move(message)) {}
};

class UnknownException : public AppException {
public:
    explicit UnknownException(QString message) : AppException(AppExceptionKind::unknown, std::move(message)) {}
};

}  // namespace korvala
