#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "platform/state/provider_container.h"

namespace korvala {

// One provider per argument (a customer id, a day): `of(arg)` gives the same provider for an
// equal argument, named "<family>(<arg text>)". The family owns its providers, so it is
// declared once at namespace scope like any provider. Main thread only.
template <class T, class Arg>
class ProviderFamily {
public:
    using Factory = std::function<std::shared_ptr<T>(Ref&, const Arg&)>;
    using ArgText = std::function<QString(const Arg&)>;

    ProviderFamily(QString name, Factory factory, ArgText argText)
        : name_(std::move(name)), factory_(std::move(factory)), argText_(std::move(argText)) {}
    ProviderFamily(const ProviderFamily&) = delete;
    ProviderFamily& operator=(const ProviderFamily&) = delete;

    const QString& name() const { return name_; }

    const Provider<T>& of(const Arg& arg) const {
        auto found = members_.find(arg);
        if (found == members_.end()) {
            auto provider = std::make_unique<Provider<T>>(
                name_ + QLatin1Char('(') + argText_(arg) + QLatin1Char(')'),
                [factory = factory_, arg](Ref& ref) { return factory(ref, arg); });
            found = members_.emplace(arg, std::move(provider)).first;
        }
        return *found->second;
    }

    // Hears one member as ProviderContainer::listen does; the member is dropped once its last
    // listener has gone, so a screen's closing frees what it read.
    [[nodiscard]] ListenerSubscription listen(ProviderContainer& container, const Arg& arg,
                                              std::function<void(const std::shared_ptr<T>&)> listener) const {
        return container.listenUntilAlone(of(arg), std::move(listener));
    }

    // One member; a member never read invalidates nothing.
    void invalidate(ProviderContainer& container, const Arg& arg) const {
        const auto found = members_.find(arg);
        if (found != members_.end() && container.exists(*found->second)) container.invalidate(*found->second);
    }
    void invalidateAll(ProviderContainer& container) const {
        for (const auto& [arg, provider] : members_) {
            if (container.exists(*provider)) container.invalidate(*provider);
        }
    }

private:
    const QString name_;
    const Factory factory_;
    const ArgText argText_;
    mutable std::map<Arg, std::unique_ptr<Provider<T>>> members_;
};

}  // namespace korvala
