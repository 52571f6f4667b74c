#pragma once

#include <QString>
#include <initializer_list>

namespace korvala {

// Stored nowhere; the names appear in error texts.
enum class PaymentState { idle, initiated, terminalSent, authorized, declined, cancelled, timeout, unreconciled, completed };

// "PaymentState.terminalSent".
QString paymentStateText(PaymentState state);

// What travels to the terminal adapter with one card authorisation.
struct PaymentRequest {
    QString transactionId;
    double amount = 0.0;
    QString idempotencyKey;
    QString currency = QStringLiteral("TRY");

    bool operator==(const PaymentRequest&) const = default;
};

// Guards the steps of one card authorisation. A refused step throws StateError and leaves the
// state as it was. One machine per authorisation: there is no reset. Not thread-safe.
class PaymentFSM {
public:
    PaymentState state() const { return state_; }

    void initiate(const QString& transactionId, const QString& idempotencyKey, double amount);
    void sendToTerminal();
    void authorize();
    void decline();
    void cancel();
    void markUnreconciled();
    void triggerTimeout();

private:
    void transition(std::initializer_list<PaymentState> allowed, PaymentState target);

    PaymentState state_ = PaymentState::idle;
};

}  // namespace korvala
