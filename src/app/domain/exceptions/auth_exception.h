#pragma once

#include "platform/errors.h"

namespace korvala {

// A sign-in, session or account-rights failure; the message is the Turkish text to show.
class AuthException : public AppError {
public:
    using AppError::AppError;
};

}  // namespace korvala
