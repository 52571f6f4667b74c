#pragma once

#include <QCoro/QCoroTask>
#include <optional>

#include "domain/hardware/hardware_status.h"
#include "platform/errors.h"

namespace korvala::testing {

// How one awaited call ended: a value, or a failure's code ("" for errors other than
// HardwareFailure) and text.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::optional<QString> code;
    QString text;

    bool failed() const { return code.has_value(); }
};

template <class T>
QCoro::Task<Outcome<T>> catchOutcome(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (const HardwareFailure& failure) {
        outcome.code = failure.code();
        outcome.text = failure.text();
    } catch (const AppError& error) {
        outcome.code = QString();
        outcome.text = error.message();
    }
    co_return outcome;
}

// The failure is caught inside a coroutine: QCoro::waitFor never returns from a task that
// throws after it first suspended.
template <class T>
Outcome<T> runTask(QCoro::Task<T> task) {
    return QCoro::waitFor(catchOutcome(std::move(task)));
}

}  // namespace korvala::testing
