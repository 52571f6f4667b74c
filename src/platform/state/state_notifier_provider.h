#pragma once

#include "platform/state/provider_container.h"
#include "platform/state/state_notifier.h"

namespace korvala {

// A notifier N (a StateNotifier<S>) as two providers: `notifier` gives the notifier itself,
// `state` its current state. Whatever watches `state` is invalidated on every new state;
// whatever watches `notifier` only when the notifier is rebuilt. Override `notifier` to swap
// the notifier; `state` follows. A nullable slot (factory giving nullptr) has a null state.
template <class N>
class StateNotifierProvider {
public:
    using State = typename N::State;
    using Factory = typename Provider<N>::Factory;

    StateNotifierProvider(QString name, Factory factory)
        : notifier(name, std::move(factory), [](N& value) { value.dispose(); }),
          state(name + QStringLiteral(".state"), [this](Ref& ref) { return buildState(ref); }) {}

    const Provider<N> notifier;
    const Provider<const State> state;

private:
    std::shared_ptr<const State> buildState(Ref& ref) const {
        const std::shared_ptr<N> current = ref.watch(notifier);
        if (!current) return nullptr;
        // The Ref lives until this value is disposed, and disposal ends the subscription first.
        auto subscription = std::make_shared<ListenerSubscription>(current->addListener(
            [&ref, notifier = std::weak_ptr<N>(current)](const State& next) {
                const std::shared_ptr<N> alive = notifier.lock();
                std::shared_ptr<const State> shared = alive ? alive->sharedState() : nullptr;
                // A listener before this one may have set a newer state; this one still hears next.
                if (!shared || shared.get() != &next) shared = std::make_shared<const State>(next);
                ref.replaceValue(state_detail::erase(std::move(shared)));
            },
            false));
        ref.onDispose([subscription] { subscription->cancel(); });
        return current->sharedState();
    }
};

}  // namespace korvala
