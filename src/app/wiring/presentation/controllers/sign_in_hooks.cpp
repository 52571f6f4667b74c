#include "presentation/controllers/sign_in_hooks.h"

#include <QDebug>
#include <algorithm>

#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/shell_providers.h"

namespace korvala {

SignInHooks::SignInHooks(ProviderContainer& container) {
    const std::shared_ptr<const bool> current = container.read(isAuthenticatedProvider);
    isAuthenticated_ = current && *current;
    subscription_ = container.listen(isAuthenticatedProvider,
                                     [this](const std::shared_ptr<const bool>& value) { follow(value && *value); });
}

ListenerSubscription SignInHooks::registerHook(QString name, Hook hook) {
    const std::uint64_t id = nextId_++;
    hooks_->push_back({id, std::move(name), std::make_shared<Hook>(std::move(hook))});
    if (isAuthenticated_) run(hooks_->back(), true);
    std::weak_ptr<std::vector<Entry>> weak = hooks_;
    return ListenerSubscription([weak, id] {
        if (const auto hooks = weak.lock()) std::erase_if(*hooks, [id](const Entry& entry) { return entry.id == id; });
    });
}

void SignInHooks::follow(bool isAuthenticated) {
    if (isAuthenticated == isAuthenticated_) return;
    isAuthenticated_ = isAuthenticated;
    // A copy: a hook may register or end others.
    const std::vector<Entry> hooks = *hooks_;
    for (const Entry& entry : hooks) {
        const bool isRegistered = std::any_of(hooks_->begin(), hooks_->end(), [&](const Entry& e) { return e.id == entry.id; });
        if (isRegistered) run(entry, isAuthenticated);
    }
}

void SignInHooks::run(const Entry& entry, bool isAuthenticated) {
    try {
        (*entry.hook)(isAuthenticated);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SignInHooks]" << entry.name << "failed:" << error.what();
    }
}

namespace shell_providers_detail {
std::shared_ptr<SignInHooks> createSignInHooks(Ref& ref) { return std::make_shared<SignInHooks>(ref.container()); }
}  // namespace shell_providers_detail

}  // namespace korvala
