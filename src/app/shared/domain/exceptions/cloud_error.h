#pragma once

#include <QString>
#include <optional>

#include "platform/errors.h"

namespace korvala {

// A cloud call that failed, as the screens see it: the message (Turkish text or the client's
// own words), the HTTP status when the cloud answered, and the answer's body for callers that
// read the server's own reason or error code. Never carries the token or the request body.
class CloudError : public AppError {
public:
    explicit CloudError(QString message, std::optional<int> statusCode = std::nullopt,
                        std::optional<QString> body = std::nullopt);

    std::optional<int> statusCode() const { return statusCode_; }
    const std::optional<QString>& body() const { return body_; }
    // "ApiException: <message> (Status: <status or null>)": the form screens and logs have
    // always shown, kept so stored logs and support notes read the same.
    QString toString() const;

    // The text form of any error: toString() for a cloud error, what() for others.
    static QString textOf(const std::exception& error);

private:
    std::optional<int> statusCode_;
    std::optional<QString> body_;
};

}  // namespace korvala
