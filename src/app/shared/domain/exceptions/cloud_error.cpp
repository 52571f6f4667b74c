/*
 * Builds the text forms of a failed cloud call and of other errors.
 */
#include "domain/exceptions/cloud_error.h"

namespace korvala {

CloudError::CloudError(QString message, std::optional<int> statusCode, std::optional<QString> body)
    : AppError(std::move(message)), statusCode_(statusCode), body_(std::move(body)) {}

QString CloudError::toString() const {
    // Tests for presence, not value: a missing status prints as null, while a status of 0 prints
    // as 0.
    const QString status = statusCode_ ? QString::number(*statusCode_) : QStringLiteral("null");
    return QStringLiteral("ApiException: %1 (Status: %2)").arg(message(), status);
}

QString CloudError::textOf(const std::exception& error) {
    // The reference keeps the run-time type, so a cloud error caught as std::exception still shows
    // its status.
    if (const auto* cloud = dynamic_cast<const CloudError*>(&error)) return cloud->toString();
    return QString::fromUtf8(error.what());
}

}  // namespace korvala
