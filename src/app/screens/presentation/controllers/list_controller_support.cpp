#include "presentation/controllers/list_controller_support.h"

#include <QDebug>
#include <QLocale>
#include <cmath>
#include <QPointer>
#include <QTimer>

#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/guarded_task_runner.h"
#include "providers/sync_providers.h"

namespace korvala {

void requestSyncAfterWrite(ProviderContainer& container) {
    const std::shared_ptr<SyncRequest> request = container.read(listSyncRequestProvider);
    if (request && *request) {
        (*request)(container);
        return;
    }
    requestSync(container);
}

QString plainDecimalText(double value) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

QString plainNumberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return QString::number(static_cast<long long>(value));
    }
    return plainDecimalText(value);
}

void runAfterCurrentStep(ProviderContainer& container, const QString& tag,
                         std::function<void(ProviderContainer&)> step) {
    const QPointer<QObject> anchor(container.read(containerAnchorProvider).get());
    ProviderContainer* const target = &container;
    QTimer::singleShot(0, anchor.data(), [anchor, target, tag, step = std::move(step)] {
        if (!anchor) return;
        try {
            step(*target);
        } catch (...) {
            ErrorBoundary::logEscaped(tag, std::current_exception());
        }
    });
}

ListenerSubscription ReplacementListeners::add(std::function<void()> listener) {
    const std::uint64_t id = entries_->nextId++;
    entries_->items.emplace_back(id, std::move(listener));
    std::weak_ptr<Entries> weak = entries_;
    return ListenerSubscription([weak, id] {
        if (const auto entries = weak.lock()) std::erase_if(entries->items, [id](const auto& item) { return item.first == id; });
    });
}

void ReplacementListeners::fire() {
    const auto items = std::exchange(entries_->items, {});
    for (const auto& [id, listener] : items) listener();
}

CompletionLatch::~CompletionLatch() {
    if (isDone_) return;
    isDone_ = true;
    failure_ = std::make_exception_ptr(GuardedTaskRunner::cancelledError());
    for (const std::coroutine_handle<> handle : std::exchange(waiters_, {})) handle.resume();
}

void CompletionLatch::complete(std::exception_ptr failure) {
    if (isDone_) return;
    isDone_ = true;
    failure_ = std::move(failure);
    for (const std::coroutine_handle<> handle : std::exchange(waiters_, {})) handle.resume();
}

}  // namespace korvala
