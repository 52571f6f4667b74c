/*
 * Turns the signals of one scale adapter into published states. connect() awaits the adapter, and
 * after success subscribe() hooks up three signals whose handlers publish a changed copy of the
 * current state. A failed connection ends as an error in that state. The handlers hold a bare
 * `this`, so cancelSubscriptions() runs both in dispose() and in the destructor.
 */
#include "domain/hardware/scale_hardware_notifier.h"

#include <QDebug>

#include "domain/hardware/scale_adapter.h"

namespace korvala {

ScaleHardwareState ScaleHardwareState::copyWith(Changes changes) const {
    ScaleHardwareState next;
    next.reading = changes.reading ? std::move(changes.reading) : reading;
    next.rawFrame = changes.rawFrame ? std::move(changes.rawFrame) : rawFrame;
    next.error = std::move(changes.error);
    next.connected = changes.connected.value_or(connected);
    return next;
}

ScaleHardwareNotifier::ScaleHardwareNotifier(std::shared_ptr<IScaleAdapter> adapter)
    : StateNotifier(ScaleHardwareState{}), adapter_(std::move(adapter)) {}

ScaleHardwareNotifier::~ScaleHardwareNotifier() { cancelSubscriptions(); }

void ScaleHardwareNotifier::startConnect() {
    // connect() catches everything, so the detached task has nothing to lose.
    QCoro::Task<> detached = connect();
    Q_UNUSED(detached);
}

QCoro::Task<> ScaleHardwareNotifier::connect() {
    if (isConnecting_ || isDisposed()) co_return;
    // Owned by a shared_ptr (the provider's), so a notifier dropped during the wait is noticed.
    const std::weak_ptr<ScaleHardwareNotifier> weak = weak_from_this();
    // Without a shared_ptr owner the weak pointer is expired from the start; the flag tells that
    // case from a notifier dropped during the wait.
    const bool isShared = !weak.expired();
    // The local copy keeps the adapter alive through the wait even if the notifier goes away.
    const std::shared_ptr<IScaleAdapter> adapter = adapter_;
    isConnecting_ = true;
    // Held in a local, because no member may be touched until the lock below shows that the
    // notifier still exists.
    std::optional<HardwareFailure> failure;
    try {
        co_await adapter->connect();
    } catch (const HardwareFailure& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = HardwareFailure(QStringLiteral("SCALE_CONNECT_FAILED"), QString::fromUtf8(error.what()));
    }
    // The notifier may have been dropped while the adapter connected.
    const std::shared_ptr<ScaleHardwareNotifier> self = weak.lock();
    if (isShared && !self) co_return;
    isConnecting_ = false;
    // Disposed during the wait: the flag is reset, but nothing is subscribed or published.
    if (isDisposed()) co_return;
    if (failure) {
        // The last reading and raw frame stay in the state after a failure.
        setState(state().copyWith({.error = *failure, .connected = false}));
        co_return;
    }
    subscribe();
    setState(state().copyWith({.connected = true}));
}

void ScaleHardwareNotifier::subscribe() {
    // Dropping the old connections first keeps a second connect() from delivering each signal
    // twice.
    cancelSubscriptions();
    IScaleAdapter* const adapter = adapter_.get();
    // The context object is the adapter, so Qt ends the connection by itself only when the adapter
    // dies, not when this notifier does.
    readingSubscription_ = QObject::connect(adapter, &IScaleAdapter::readingReceived, adapter, [this](const ScaleReading& reading) {
        setState(state().copyWith({.reading = reading, .connected = true}));
    });
    failureSubscription_ = QObject::connect(adapter, &IScaleAdapter::readFailed, adapter, [this](const HardwareFailure& failure) {
        setState(state().copyWith({.error = failure, .connected = false}));
    });
    rawFrameSubscription_ = QObject::connect(adapter, &IScaleAdapter::rawFrameReceived, adapter, [this](const QString& line) {
        setState(state().copyWith({.rawFrame = line}));
    });
}

void ScaleHardwareNotifier::cancelSubscriptions() {
    // Disconnecting an empty or already ended connection does nothing, so repeated calls are fine.
    QObject::disconnect(readingSubscription_);
    QObject::disconnect(failureSubscription_);
    QObject::disconnect(rawFrameSubscription_);
}

void ScaleHardwareNotifier::dispose() {
    // Done before the adapter disconnects, so signals it emits while closing no longer reach the
    // state.
    cancelSubscriptions();
    adapter_->disconnect();
    StateNotifier::dispose();
}

}  // namespace korvala
