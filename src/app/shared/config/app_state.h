#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "config/app_exception.h"

namespace korvala {

// The state of an operation a screen waits for: loading, a value, or an error.
template <typename T>
class AppState {
public:
    static AppState loading() { return AppState(Loading{}); }
    static AppState success(T value) { return AppState(std::move(value)); }
    static AppState error(AppException error) { return AppState(std::move(error)); }

    bool isLoading() const { return std::holds_alternative<Loading>(state_); }
    bool isSuccess() const { return std::holds_alternative<T>(state_); }
    bool isError() const { return std::holds_alternative<AppException>(state_); }
    // The value while successful, else none.
    std::optional<T> value() const {
        if (const T* held = std::get_if<T>(&state_)) return *held;
        return std::nullopt;
    }
    const AppException* errorOrNull() const { return std::get_if<AppException>(&state_); }

    // Calls the function matching the state and returns its result.
    template <typename OnLoading, typename OnSuccess, typename OnError>
    auto when(OnLoading&& onLoading, OnSuccess&& onSuccess, OnError&& onError) const {
        if (const T* held = std::get_if<T>(&state_)) return onSuccess(*held);
        if (const AppException* failure = std::get_if<AppException>(&state_)) return onError(*failure);
        return onLoading();
    }

private:
    struct Loading {};
    explicit AppState(Loading loading) : state_(loading) {}
    explicit AppState(T value) : state_(std::in_place_type<T>, std::move(value)) {}
    explicit AppState(AppException error) : state_(std::in_place_type<AppException>, std::move(error)) {}

    std::variant<Loading, T, AppException> state_;
};

}  // namespace korvala
