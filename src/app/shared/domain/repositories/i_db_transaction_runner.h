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

    // Runs `action` inside one transaction and returns its value; the outermost call is the
    // transaction, a nested call a savepoint in it. An exception from the action undoes the
    // action's own writes and propagates unchanged: a caller that catches it may go on, and
    // commits none of them. Domain events published inside are delivered after the outermost
    // commit, in order, and only those of the work that committed.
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

    // The same for work that never goes on past a failure of its own steps: outermost, the
    // steps' nested calls open no savepoints, and a failure in any of them undoes the whole
    // even when caught. Nested in another transaction it is an ordinary nested call.
    template <typename Action>
    auto wholeTransaction(Action&& action) -> std::invoke_result_t<Action&> {
        using Result = std::invoke_result_t<Action&>;
        if constexpr (std::is_void_v<Result>) {
            runWholeTransaction([&action] { action(); });
        } else {
            std::optional<Result> result;
            runWholeTransaction([&action, &result] { result.emplace(action()); });
            return std::move(*result);
        }
    }

protected:
    // The one operation an implementation provides: begin (or open a savepoint) and hold the
    // events, run, commit; roll back its own writes and rethrow when `body` throws.
    virtual void runTransaction(const std::function<void()>& body) = 0;
    // Where the database can join nested calls into the outermost transaction.
    virtual void runWholeTransaction(const std::function<void()>& body) { runTransaction(body); }
};

}  // namespace korvala
