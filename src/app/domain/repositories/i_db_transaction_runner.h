#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvala {

// Runs several repository calls as one database transaction. Implemented over the legacy
// database and over the core database; services receive whichever serves the shop.
class IDbTransactionRunner {
public:
    virtual ~IDbTransactionRunner() = default;

    // Runs `action` inside one transaction and returns its value. An exception from the action
    // rolls the transaction back and propagates unchanged. Called inside an open transaction of
    // the same database, the action joins it.
    template <typename Action>
    auto transaction(Action&& action) -> std::invoke_result_t<Action&> {
        using Result = std::invoke_result_t<Action&>;
        if constexpr (std::is_void_v<Result>) {
            runTransaction([&action] { action(); });
        } else {
            std::optional<Result> result;
            runTransaction([&action, &result] { result.emplace(action()); });
            return std::move(*result);
        }
    }

protected:
    // The one operation an implementation provides: begin (or join), run, commit; roll back
    // and rethrow when `body` throws.
    virtual void runTransaction(const std::function<void()>& body) = 0;
};

}  // namespace korvala
