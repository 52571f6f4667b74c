#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <utility>

namespace korvala {

// Awaits a dialog opened with open(): resumes once it finished or was destroyed, from the
// event loop, never inside the dialog's own signal, so no nested event loop runs. Name it in
// a local before the co_await (GCC 12 destroys a braced temporary of a co_await twice).
struct DialogClosed {
    QPointer<QDialog> dialog;

    bool await_ready() const noexcept { return !dialog || !dialog->isVisible(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto isResumed = std::make_shared<bool>(false);
        auto resume = [handle, isResumed] {
            if (std::exchange(*isResumed, true)) return;
            QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
        };
        QObject::connect(dialog, &QDialog::finished, QCoreApplication::instance(), resume);
        QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(), resume);
    }
    void await_resume() const noexcept {}
};

}  // namespace korvala
