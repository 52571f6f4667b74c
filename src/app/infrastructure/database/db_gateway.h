#pragma once

#include <functional>
#include <optional>
#include <type_traits>

#include "infrastructure/database/db_executor.h"

namespace korvala {

// The way legacy repositories reach the database: the nine statements plus transactions.
// Calls made inside `transaction` find the running transaction by themselves.
class DbGateway : public DbExecutor {
public:
    // Runs `action` inside one SQLite transaction; a nested call joins the running one.
    // Events published inside are delivered after the outermost commit, dropped on rollback.
    virtual void runTransaction(const std::function<void()>& action) = 0;

    template <typename Action>
    auto transaction(Action&& action) -> decltype(action()) {
        using Result = decltype(action());
        if constexpr (std::is_void_v<Result>) {
            runTransaction([&] { action(); });
        } else {
            std::optional<Result> result;
            // A rerun after a lock error starts from scratch, so the result is replaced.
            runTransaction([&] { result.emplace(action()); });
            return std::move(*result);
        }
    }
};

}  // namespace korvala
