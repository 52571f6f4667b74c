#pragma once

#include <QString>
#include <optional>

#include "core_next/domain/auth/app_role.h"

namespace korvala {

// Who performs one engine call. `userId` is the user's id and is what the engine records as
// creator; `userName` is kept beside it for display only.
struct ActorContext {
    QString userId;
    AppRole role = AppRole::staff;
    QString userName;

    bool hasPermission(AppPermission permission) const;
    // Throws AuthorizationException naming the action, the permission and the role.
    void requirePermission(AppPermission permission, const QString& actionLabel) const;

    bool operator==(const ActorContext&) const = default;
};

// Supplies the signed-in user. The engine's executors take the actor only from here, never
// from a role word or an actor passed in by a screen. None means nobody is signed in.
class ActorContextSource {
public:
    virtual ~ActorContextSource() = default;
    virtual std::optional<ActorContext> currentActor() const = 0;
};

}  // namespace korvala
