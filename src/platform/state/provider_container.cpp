/*
 * Builds a provider's value on first request, keeps it by the provider's address and records which
 * provider asked for which. Invalidating one disposes it and everything that depends on it, and a
 * value is built again only when next obtained. Listened providers are the exception: markChanged
 * queues them and flushListeners obtains the new value and passes it on. Flushes and drops of
 * unlistened values wait while a change, a build or another flush is in progress, so listeners
 * don't see a half-finished change.
 */
#include "platform/state/provider_container.h"

#include <QDebug>
#include <QStringList>
#include <algorithm>

namespace korvala {

// Runs when the element is disposed or its factory throws, last registered first.
void Ref::onDispose(std::function<void()> callback) { element_.disposers.push_back(std::move(callback)); }

const ProviderBase& Ref::provider() const { return element_.provider; }

void Ref::replaceValue(std::shared_ptr<void> value) { container_.replaceValue(element_, std::move(value)); }

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides,
                                     std::vector<std::shared_ptr<ProviderObserver>> observers)
    : observers_(std::move(observers)) {
    for (ProviderOverride& item : overrides) {
        const ProviderBase* key = &item.provider();
        // The key points at the provider, not into the item, so it can still be named after the
        // move.
        if (!overrides_.emplace(key, std::move(item)).second) {
            throw ArgumentError(QStringLiteral("provider_overridden_twice: ") + key->name());
        }
    }
}

ProviderContainer::~ProviderContainer() {
    // Set first, so that disposal callbacks can neither obtain values nor set off listeners or
    // drops.
    isEnding_ = true;
    while (!elements_.empty()) {
        // Searched anew each round because a disposal callback may remove other elements. Build
        // numbers 1, 2, 3 go as 3, 2, 1.
        const auto latest = std::max_element(elements_.begin(), elements_.end(), [](const auto& a, const auto& b) {
            return a.second->buildOrder < b.second->buildOrder;
        });
        dispose(*latest->first);
    }
}

bool ProviderContainer::exists(const ProviderBase& provider) const { return elements_.count(&provider) != 0; }

void ProviderContainer::addObserver(std::shared_ptr<ProviderObserver> observer) {
    observers_.push_back(std::move(observer));
}

// Returns the kept value or builds it. With a dependent, the link is stored on both sides:
// dependencies lets unlink find the way back, dependents drives invalidation.
std::shared_ptr<void> ProviderContainer::obtain(const ProviderBase& provider, Element* dependent) {
    if (isEnding_) throw StateError(QStringLiteral("provider_container_disposed: ") + provider.name());
    auto found = elements_.find(&provider);
    Element* element = nullptr;
    if (found != elements_.end()) {
        element = found->second.get();
    } else {
        // A provider enters elements_ only after its factory returns, so one that is absent there
        // but on the building stack has been asked for by its own construction.
        if (isBuilding(&provider)) throw StateError(cycleText(provider));
        element = &build(provider);
    }
    if (dependent) {
        auto& dependencies = dependent->dependencies;
        if (std::find(dependencies.begin(), dependencies.end(), &provider) == dependencies.end()) {
            dependencies.push_back(&provider);
        }
        element->dependents.insert(&dependent->provider);
    }
    // Copied out before the flush, since a listener may dispose this element and leave the pointer
    // dangling.
    std::shared_ptr<void> value = element->value;
    // Changes made while a factory ran could not be flushed then; the outermost obtain delivers
    // them here.
    if (!changedListened_.empty()) flushListeners();
    return value;
}

ProviderContainer::Element& ProviderContainer::build(const ProviderBase& provider) {
    // On the heap, so the element the factory's Ref refers to keeps its address when the map takes
    // it over.
    auto element = std::make_unique<Element>(provider, *this);
    building_.push_back(&provider);
    try {
        const auto override = overrides_.find(&provider);
        if (override == overrides_.end()) {
            element->value = provider.buildErased(element->ref);
            element->isFactoryValue = true;
        } else if (override->second.isValue()) {
            element->value = override->second.value();
        } else {
            element->value = override->second.factory()(element->ref);
            element->isFactoryValue = true;
        }
    } catch (...) {
        building_.pop_back();
        // Dependencies already obtained stay built but must forget this element. It never entered
        // elements_, so the next obtain runs the factory again.
        unlink(*element);
        // Clean-up the factory registered before it failed still has to run.
        runDisposers(*element);
        throw;
    }
    building_.pop_back();
    element->isBuilding = false;
    // Numbered after the factory returns, so whatever it obtained has a lower number: if A's
    // factory obtains B, B gets 1 and A gets 2.
    element->buildOrder = ++buildCounter_;
    Element& built = *element;
    elements_.emplace(&provider, std::move(element));
    // Only the first build ever counts as added; a rebuild after disposal is reported as updated.
    notify(provider, everBuilt_.insert(&provider).second ? Change::added : Change::updated);
    return built;
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
    invalidateFrom(provider, true);
    flushListeners();
}

int ProviderContainer::invalidateByName(const QString& name) {
    return invalidateNamed([&name](const QString& candidate) { return candidate == name; });
}

int ProviderContainer::invalidateFamilyByName(const QString& familyName) {
    // The bracket is part of the prefix: "order" matches "order(7)" but neither "order" nor
    // "orders(7)".
    const QString prefix = familyName + QLatin1Char('(');
    return invalidateNamed([&prefix](const QString& candidate) {
        return candidate.startsWith(prefix) && candidate.endsWith(QLatin1Char(')'));
    });
}

int ProviderContainer::invalidateNamed(const std::function<bool(const QString&)>& isNamed) {
    // Collected first, because invalidating erases from elements_ and would break the loop over
    // it.
    std::vector<const ProviderBase*> named;
    for (const auto& [provider, element] : elements_) {
        if (isNamed(provider->name())) named.push_back(provider);
    }
    int count = 0;
    for (const ProviderBase* provider : named) {
        // An earlier one's invalidation may already have taken this one with it.
        if (!exists(*provider)) continue;
        invalidateFrom(*provider, true);
        // Counts matching providers invalidated directly. If A and its dependent B both match and
        // A comes first, B goes with it and the count is 1.
        ++count;
    }
    flushListeners();
    return count;
}

namespace {

// Counts the changes in progress; listeners hear nothing until the outermost one is over.
class ChangeScope {
public:
    explicit ChangeScope(int& depth) : depth_(depth) { ++depth_; }
    // Also runs when invalidateFrom throws; otherwise the depth would stay raised and listeners
    // would stay silent.
    ~ChangeScope() { --depth_; }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    int& depth_;
};

}  // namespace

// Gathers the provider and its direct and indirect dependents, then disposes them. Without
// includeSelf the provider is only the starting point and keeps its element.
void ProviderContainer::invalidateFrom(const ProviderBase& provider, bool includeSelf) {
    const ChangeScope change(changeDepth_);
    std::vector<Element*> affected;
    std::vector<const ProviderBase*> pending{&provider};
    std::unordered_set<const ProviderBase*> seen{&provider};
    while (!pending.empty()) {
        const ProviderBase* current = pending.back();
        pending.pop_back();
        const auto found = elements_.find(current);
        if (found == elements_.end()) {
            // Links are recorded while a factory runs, so a dependent may still be under
            // construction. Throwing here, during the walk, leaves every element as it was.
            if (isBuilding(current)) {
                throw StateError(QStringLiteral("provider_invalidated_while_building: ") + current->name());
            }
            continue;
        }
        if (current != &provider || includeSelf) affected.push_back(found->second.get());
        for (const ProviderBase* dependent : found->second->dependents) {
            // If B and C depend on A, and D on both, D is queued once.
            if (seen.insert(dependent).second) pending.push_back(dependent);
        }
    }
    // Latest built first, so a dependent is disposed while the values its factory obtained still
    // exist.
    std::sort(affected.begin(), affected.end(),
              [](const Element* a, const Element* b) { return a->buildOrder > b->buildOrder; });
    // Providers are kept rather than elements, since a callback run by one disposal may free
    // elements further down the list.
    std::vector<const ProviderBase*> order;
    for (const Element* element : affected) order.push_back(&element->provider);
    // A disposal callback may itself invalidate; whatever is gone by then is skipped.
    for (const ProviderBase* item : order) {
        if (exists(*item)) dispose(*item);
    }
}

void ProviderContainer::dispose(const ProviderBase& provider) {
    // Taken out of the map before any callback runs, so a callback that invalidates this provider
    // again finds nothing to dispose.
    auto node = elements_.extract(&provider);
    if (node.empty()) return;
    std::unique_ptr<Element> element = std::move(node.mapped());
    unlink(*element);
    runDisposers(*element);
    if (element->isFactoryValue) {
        try {
            provider.disposeErased(element->value);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[ProviderContainer] dispose of" << provider.name() << "failed:" << error.what();
        }
    }
    element->value.reset();
    notify(provider, Change::disposed);
    // Queues the provider if it has listeners; the flush that follows builds it again for them.
    markChanged(provider);
}

void ProviderContainer::runDisposers(Element& element) {
    // Reverse order of registration, each in its own try so that one failure doesn't keep the rest
    // from running.
    for (auto callback = element.disposers.rbegin(); callback != element.disposers.rend(); ++callback) {
        try {
            (*callback)();
        } catch (const std::exception& error) {
            qWarning().noquote() << "[ProviderContainer] dispose of" << element.provider.name() << "failed:" << error.what();
        }
    }
    element.disposers.clear();
}

void ProviderContainer::unlink(Element& element) {
    for (const ProviderBase* dependency : element.dependencies) {
        // Looked up because the dependency may have been disposed already.
        const auto found = elements_.find(dependency);
        if (found != elements_.end()) found->second->dependents.erase(&element.provider);
    }
    element.dependencies.clear();
}

void ProviderContainer::replaceValue(Element& element, std::shared_ptr<void> value) {
    const auto found = elements_.find(&element.provider);
    // A late notification for a value already disposed changes nothing.
    if (found == elements_.end() || found->second.get() != &element) return;
    {
        const ChangeScope change(changeDepth_);
        // Disposes dependents only. The element keeps its build number and disposers, and the old
        // value is released without disposeErased.
        invalidateFrom(element.provider, false);
        element.value = std::move(value);
        notify(element.provider, Change::updated);
        markChanged(element.provider);
    }
    // Outside the block, because with the scope still open changeDepth_ is above zero and the
    // flush would return at once.
    flushListeners();
}

// Only registers: the provider isn't built and the listener isn't called here. The returned
// subscription removes the entry by its id, so running the removal twice changes nothing more.
ListenerSubscription ProviderContainer::listenErased(const ProviderBase& provider, ErasedListener listener,
                                                    bool dropWhenAlone) {
    const std::uint64_t id = listening_->nextId++;
    listening_->entries[&provider].push_back({id, std::make_shared<ErasedListener>(std::move(listener))});
    std::weak_ptr<Listening> weak = listening_;
    // The container owns the only strong reference to `listening_`: locking it proves `self` alive.
    return ListenerSubscription([weak, key = &provider, id, self = this, dropWhenAlone] {
        const auto listening = weak.lock();
        if (!listening) return;
        const auto found = listening->entries.find(key);
        if (found == listening->entries.end()) return;
        std::erase_if(found->second, [id](const Listening::Entry& entry) { return entry.id == id; });
        if (!found->second.empty()) return;
        listening->entries.erase(found);
        if (dropWhenAlone) self->dropWhenAlone(*key);
    });
}

void ProviderContainer::dropWhenAlone(const ProviderBase& provider) {
    if (isEnding_) return;
    // Queued rather than dropped at once, as the last listener may leave in the middle of a flush,
    // a change or a build.
    pendingDrops_.push_back(&provider);
    dropPendingAlone();
}

void ProviderContainer::dropPendingAlone() {
    if (isFlushing_ || isEnding_ || changeDepth_ > 0 || !building_.empty()) return;
    while (!pendingDrops_.empty() && !isEnding_) {
        const ProviderBase* provider = pendingDrops_.front();
        pendingDrops_.erase(pendingDrops_.begin());
        // A listener that came back meanwhile, or a provider watching it, keeps the value.
        const auto found = elements_.find(provider);
        if (found == elements_.end() || !found->second->dependents.empty() ||
            listening_->entries.count(provider) != 0) {
            continue;
        }
        invalidateFrom(*provider, true);
        flushListeners();
    }
}

void ProviderContainer::markChanged(const ProviderBase& provider) {
    if (isEnding_ || listening_->entries.count(&provider) == 0) return;
    // A provider changed several times before the flush is heard once, with its latest value.
    if (std::find(changedListened_.begin(), changedListened_.end(), &provider) == changedListened_.end()) {
        changedListened_.push_back(&provider);
    }
}

void ProviderContainer::flushListeners() {
    // A change made while a factory runs is heard once the outermost change is over.
    if (isFlushing_ || isEnding_ || changeDepth_ > 0 || !building_.empty()) return;
    isFlushing_ = true;
    while (!changedListened_.empty() && !isEnding_) {
        const ProviderBase* provider = changedListened_.front();
        changedListened_.erase(changedListened_.begin());
        const auto found = listening_->entries.find(provider);
        if (found == listening_->entries.end()) continue;
        // A copy, since listeners may subscribe or unsubscribe while they are called; the shared
        // pointers keep a running listener alive even if it removes itself.
        const std::vector<Listening::Entry> entries = found->second;
        std::shared_ptr<void> value;
        try {
            // Builds the value again if the change disposed it. The null dependent means that
            // listening adds no link between providers.
            value = obtain(*provider, nullptr);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[ProviderContainer] listened" << provider->name() << "failed to build:" << error.what();
            continue;
        }
        for (const Listening::Entry& entry : entries) {
            // An earlier listener may have removed this one. One added during the round isn't in
            // the copy and waits for the next change.
            const auto still = listening_->entries.find(provider);
            if (still == listening_->entries.end() ||
                std::none_of(still->second.begin(), still->second.end(),
                             [&](const Listening::Entry& e) { return e.id == entry.id; })) {
                continue;
            }
            try {
                (*entry.listener)(value);
            } catch (const std::exception& error) {
                qWarning().noquote() << "[ProviderContainer] listener of" << provider->name() << "failed:" << error.what();
            }
        }
    }
    isFlushing_ = false;
    // Takes up drops held back during the flush; isFlushing_ must be false by now or
    // dropPendingAlone would return at once.
    if (!pendingDrops_.empty()) dropPendingAlone();
}

void ProviderContainer::notify(const ProviderBase& provider, Change change) {
    // Copied so that an observer may add another during the loop.
    const auto observers = observers_;
    for (const auto& observer : observers) {
        try {
            switch (change) {
            case Change::added: observer->didAddProvider(provider); break;
            case Change::updated: observer->didUpdateProvider(provider); break;
            case Change::disposed: observer->didDisposeProvider(provider); break;
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << "[ProviderContainer] observer failed on" << provider.name() << ":" << error.what();
        }
    }
}

bool ProviderContainer::isBuilding(const ProviderBase* provider) const {
    return std::find(building_.begin(), building_.end(), provider) != building_.end();
}

QString ProviderContainer::cycleText(const ProviderBase& provider) const {
    QStringList names;
    // Starts at the repeated provider and leaves out those before it: with A, B, C building and B
    // asked for again, the text reads B -> C -> B.
    auto start = std::find(building_.begin(), building_.end(), &provider);
    for (auto item = start; item != building_.end(); ++item) names.append((*item)->name());
    names.append(provider.name());
    return QStringLiteral("provider_cycle: ") + names.join(QStringLiteral(" -> "));
}

}  // namespace korvala
