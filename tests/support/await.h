#pragma once

#include <QCoro/QCoroTask>
#include <exception>

namespace korvala::testing {

// Waits for the task in a nested event loop and gives its failure, or none. QCoro::waitFor
// itself never returns when the task throws.
template <typename T>
std::exception_ptr waitForFailure(QCoro::Task<T> task) {
    std::exception_ptr failure;
    QCoro::waitFor([](QCoro::Task<T> awaited, std::exception_ptr* out) -> QCoro::Task<> {
        try {
            co_await std::move(awaited);
        } catch (...) {
            *out = std::current_exception();
        }
    }(std::move(task), &failure));
    return failure;
}

}  // namespace korvala::testing
