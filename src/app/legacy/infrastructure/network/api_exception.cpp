#include "infrastructure/network/api_exception.h"

namespace korvala {

ApiException::ApiException(QString message, std::optional<int> statusCode, std::optional<QString> body)
    : AppError(std::move(message)), statusCode_(statusCode), body_(std::move(body)) {}

QString ApiException::toString() const {
    const QString status = statusCode_ ? QString::number(*statusCode_) : QStringLiteral("null");
    return QStringLiteral("ApiException: %1 (Status: %2)").arg(message(), status);
}

QString ApiException::textOf(const std::exception& error) {
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) return api->toString();
    return QString::fromUtf8(error.what());
}

ApiException ApiException::sessionExpired() { return ApiException(QStringLiteral("Session expired"), 401); }

ApiException ApiException::timeout() {
    return ApiException(
        QStringLiteral("Ağ bağlantısı zaman aşımına uğradı (20s). Lütfen bağlantınızı kontrol edin."), 408);
}

}  // namespace korvala
