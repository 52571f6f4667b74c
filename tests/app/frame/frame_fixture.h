#pragma once

#include <QCoro/QCoroTask>
#include <QVariant>
#include <memory>
#include <optional>

#include "domain/models/auth_user.h"
#include "platform/state/provider_container.h"
#include "platform/state/state_notifier_provider.h"
#include "providers/auth_providers.h"

namespace korvala::testing {

// The signed-in user as a plain state, so a test signs in and out without a session store.
inline const StateNotifierProvider<StateController<std::optional<AuthUser>>> frameTestUserProvider{
    QStringLiteral("frameTestUserProvider"),
    [](Ref&) { return std::make_shared<StateController<std::optional<AuthUser>>>(std::nullopt); }};

inline ProviderOverride signedInUserFromTestState() {
    return currentUserProvider.overrideWith([](Ref& ref) -> std::shared_ptr<const AuthUser> {
        const auto user = ref.watch(frameTestUserProvider.state);
        return user && *user ? std::make_shared<const AuthUser>(**user) : nullptr;
    });
}

inline AuthUser frameUser(UserRole role, QStringList permissions = {}) {
    AuthUser user;
    user.id = QStringLiteral("u-") + userRoleName(role);
    user.name = QStringLiteral("Ayşe Çelik");
    user.role = role;
    user.permissions = std::move(permissions);
    return user;
}

// A push's outcome, filled in when the pushed route closes.
struct PushOutcome {
    bool isDone = false;
    QVariant result;
};

inline QCoro::Task<> recordPush(QCoro::Task<QVariant> task, std::shared_ptr<PushOutcome> outcome) {
    outcome->result = co_await std::move(task);
    outcome->isDone = true;
}

}  // namespace korvala::testing
