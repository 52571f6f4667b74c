#include "platform/errors.h"

namespace korvala {

AppErrorCode errorCodeOf(const std::exception& error) noexcept {
    const auto* app = dynamic_cast<const AppError*>(&error);
    return app ? app->errorCode() : AppErrorCode::unknown;
}

bool isRetryableError(const std::exception& error) noexcept {
    const auto* app = dynamic_cast<const AppError*>(&error);
    return app && app->isRetryable();
}

}  // namespace korvala
