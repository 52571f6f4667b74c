/*
 * Decides which step one card authorisation may take next, judging by the state it is in now. Each
 * public step names the states it may start from and the state it leads to, and transition does
 * the check and the change for all of them but initiate, which tests for idle itself. The usual
 * order is initiate, sendToTerminal, then an outcome or a timeout; declined, cancelled and
 * unreconciled have no step leading out.
 */
#include "domain/services/payment_fsm.h"

#include <QStringList>
#include <algorithm>

#include "platform/errors.h"

namespace korvala {

QString paymentStateText(PaymentState state) {
    const char* name = "";
    switch (state) {
        case PaymentState::idle: name = "idle"; break;
        case PaymentState::initiated: name = "initiated"; break;
        case PaymentState::terminalSent: name = "terminalSent"; break;
        case PaymentState::authorized: name = "authorized"; break;
        case PaymentState::declined: name = "declined"; break;
        case PaymentState::cancelled: name = "cancelled"; break;
        case PaymentState::timeout: name = "timeout"; break;
        case PaymentState::unreconciled: name = "unreconciled"; break;
        case PaymentState::completed: name = "completed"; break;
    }
    return QStringLiteral("PaymentState.") + QLatin1String(name);
}

void PaymentFSM::initiate(const QString&, const QString&, double) {
    // No step leads back to idle, so a second call throws whatever the first one led to.
    if (state_ != PaymentState::idle) {
        throw StateError(QStringLiteral("Cannot initiate transaction: Payment FSM is in %1 state. Reset or complete "
                                        "the current transaction first.")
                             .arg(paymentStateText(state_)));
    }
    state_ = PaymentState::initiated;
}

void PaymentFSM::transition(std::initializer_list<PaymentState> allowed, PaymentState target) {
    // Calling authorize() while idle throws here, and the text lists PaymentState.terminalSent and
    // PaymentState.timeout as the allowed sources.
    if (std::find(allowed.begin(), allowed.end(), state_) == allowed.end()) {
        QStringList names;
        for (PaymentState state : allowed) names.append(paymentStateText(state));
        throw StateError(QStringLiteral("Invalid FSM transition: Attempted state modification from %1 which is not in "
                                        "allowed sources: [%2]")
                             .arg(paymentStateText(state_), names.join(QStringLiteral(", "))));
    }
    state_ = target;
}

void PaymentFSM::sendToTerminal() {
    // A timeout is not final: the request may be sent again from there, and may then time out
    // again.
    transition({PaymentState::initiated, PaymentState::timeout}, PaymentState::terminalSent);
}

void PaymentFSM::authorize() { transition({PaymentState::terminalSent, PaymentState::timeout}, PaymentState::authorized); }

void PaymentFSM::decline() { transition({PaymentState::terminalSent, PaymentState::timeout}, PaymentState::declined); }

void PaymentFSM::cancel() {
    transition({PaymentState::initiated, PaymentState::terminalSent, PaymentState::timeout}, PaymentState::cancelled);
}

void PaymentFSM::markUnreconciled() {
    // The one step still open after authorized; cancel and decline refuse that state.
    transition({PaymentState::authorized, PaymentState::terminalSent, PaymentState::timeout},
               PaymentState::unreconciled);
}

void PaymentFSM::triggerTimeout() { transition({PaymentState::terminalSent}, PaymentState::timeout); }

}  // namespace korvala
