#include "config/app_exception.h"

#include <nlohmann/json.hpp>

namespace korvala {

AppException AppException::from(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppException*>(&error)) return *app;
    if (const auto* argument = dynamic_cast<const ArgumentError*>(&error)) return ValidationException(argument->message());
    if (dynamic_cast<const nlohmann::json::exception*>(&error) != nullptr) {
        return ValidationException(QString::fromUtf8(error.what()));
    }
    if (const auto* other = dynamic_cast<const AppError*>(&error)) return UnknownException(other->message());
    return UnknownException(QString::fromUtf8(error.what()));
}

AppException AppException::from(std::exception_ptr error) {
    if (!error) return UnknownException(QStringLiteral("unknown_error"));
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return from(caught);
    } catch (...) {
        return UnknownException(QStringLiteral("unknown_error"));
    }
}

}  // namespace korvala
