#pragma once

#include <QString>
#include <optional>

#include "platform/errors.h"

namespace korvala {

// Every failure of a cloud request. The message and text form never carry the token or a
// request body; the server's body is kept apart for callers that read error codes.
class ApiException : public AppError {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> body = std::nullopt);

    std::optional<int> statusCode() const { return statusCode_; }
    const std::optional<QString>& body() const { return body_; }
    // "ApiException: <message> (Status: <status or null>)".
    QString toString() const;

    // The text form of any error: toString() for this type, what() for others.
    static QString textOf(const std::exception& error);

    static ApiException sessionExpired();
    static ApiException timeout();

private:
    std::optional<int> statusCode_;
    std::optional<QString> body_;
};

}  // namespace korvala
