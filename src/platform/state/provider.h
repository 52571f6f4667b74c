#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvala {

class Ref;

// Identity of a provider is its address: providers are declared once, as namespace-scope
// `inline const` objects, and are neither copied nor moved.
class ProviderBase {
public:
    explicit ProviderBase(QString name) : name_(std::move(name)) {}
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;
    virtual ~ProviderBase() = default;

    const QString& name() const { return name_; }

private:
    friend class ProviderContainer;
    virtual std::shared_ptr<void> buildErased(Ref& ref) const = 0;
    // Runs for values made by a factory (the provider's own or an override's), never for a
    // value handed in by overrideWithValue: that one belongs to whoever made it.
    virtual void disposeErased(const std::shared_ptr<void>& value) const = 0;

    const QString name_;
};

// One root override: the provider's factory replaced by another, or by a ready value.
class ProviderOverride {
public:
    using ErasedFactory = std::function<std::shared_ptr<void>(Ref&)>;

    static ProviderOverride withFactory(const ProviderBase& provider, ErasedFactory factory) {
        return ProviderOverride(provider, std::move(factory), nullptr);
    }
    static ProviderOverride withValue(const ProviderBase& provider, std::shared_ptr<void> value) {
        return ProviderOverride(provider, nullptr, std::move(value));
    }

    const ProviderBase& provider() const { return *provider_; }
    bool isValue() const { return !factory_; }
    const ErasedFactory& factory() const { return factory_; }
    const std::shared_ptr<void>& value() const { return value_; }

private:
    ProviderOverride(const ProviderBase& provider, ErasedFactory factory, std::shared_ptr<void> value)
        : provider_(&provider), factory_(std::move(factory)), value_(std::move(value)) {}

    const ProviderBase* provider_;
    ErasedFactory factory_;
    std::shared_ptr<void> value_;
};

namespace state_detail {

template <class T>
std::shared_ptr<void> erase(std::shared_ptr<T> value) {
    return std::const_pointer_cast<std::remove_const_t<T>>(std::move(value));
}

}  // namespace state_detail

// A named factory. A nullable slot is a provider whose factory returns nullptr.
template <class T>
class Provider final : public ProviderBase {
public:
    using Factory = std::function<std::shared_ptr<T>(Ref&)>;
    using Disposer = std::function<void(T&)>;

    Provider(QString name, Factory factory, Disposer disposeValue = {})
        : ProviderBase(std::move(name)), factory_(std::move(factory)), disposeValue_(std::move(disposeValue)) {}

    [[nodiscard]] ProviderOverride overrideWith(Factory factory) const {
        return ProviderOverride::withFactory(
            *this, [factory = std::move(factory)](Ref& ref) { return state_detail::erase(factory(ref)); });
    }
    [[nodiscard]] ProviderOverride overrideWithValue(std::shared_ptr<T> value) const {
        return ProviderOverride::withValue(*this, state_detail::erase(std::move(value)));
    }

private:
    std::shared_ptr<void> buildErased(Ref& ref) const override { return state_detail::erase(factory_(ref)); }
    void disposeErased(const std::shared_ptr<void>& value) const override {
        if (disposeValue_ && value) disposeValue_(*std::static_pointer_cast<T>(value));
    }

    const Factory factory_;
    const Disposer disposeValue_;
};

}  // namespace korvala
