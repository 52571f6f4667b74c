#pragma once

#include "config/app_exception.h"

namespace korvala {

// A sign-in, session or account-rights failure; the message is the Turkish text to show.
// Screens see it as an authentication error without the mapping knowing this layer.
class AuthException : public AuthenticationException {
public:
    using AuthenticationException::AuthenticationException;
};

}  // namespace korvala
