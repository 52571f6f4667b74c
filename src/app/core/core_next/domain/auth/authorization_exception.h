/*
 * An error that carries the refused permission and the role beside its message, both fixed at
 * construction, so a handler can react to them without reading the text.
 */
#pragma once

#include "core_next/domain/auth/app_role.h"
#include "platform/errors.h"

namespace korvala {

// A guarded step refused for the actor's role.
class AuthorizationException : public AppError {
public:
    AuthorizationException(QString message, AppPermission permission, AppRole role)
        : AppError(std::move(message)), permission_(permission), role_(role) {}

    AppPermission permission() const { return permission_; }
    AppRole role() const { return role_; }
    QString toString() const { return QStringLiteral("AuthorizationException: ") + message(); }

private:
    AppPermission permission_;
    AppRole role_;
};

}  // namespace korvala
