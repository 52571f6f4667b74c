#pragma once

#include <QString>
#include <exception>

#include "platform/errors.h"

namespace korvala {

// The Turkish text a screen shows for a caught error.
inline QString userMessageOf(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->userMessage();
    return QString::fromUtf8(error.what());
}

}  // namespace korvala
