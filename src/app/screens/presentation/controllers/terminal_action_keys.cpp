/*
 * Settles what a card payment's journal entry says once its row is stored, and hands out the keys
 * that let a repeated confirm be recognised as the same one.
 */
#include "presentation/controllers/terminal_action_keys.h"

#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/telemetry_service.h"

namespace korvala {

void markCommittedOrUnreconciled(PhysicalCardPaymentService& cards, const AuthorizedCardPayment& payment,
                                 const QString& reference, const QString& rowId, const QString& context) {
    QString failure;
    try {
        cards.markLocalCommit(payment, reference);
        return;
    } catch (const std::exception& error) {
        failure = PhysicalCardPaymentService::errorText(error);
    }
    // Reached only when the commit mark threw. If this mark fails too, both reasons are joined as
    // "first; unreconciled mark: second", so the telemetry record carries the whole story.
    try {
        cards.markUnreconciled(payment, failure);
    } catch (const std::exception& error) {
        failure += QStringLiteral("; unreconciled mark: ") + PhysicalCardPaymentService::errorText(error);
    }
    TelemetryService::instance().logError(
        QStringLiteral("card_commit_mark_failed"),
        QStringLiteral("journal ") + payment.terminalJournalId + QStringLiteral(", row ") + rowId +
            QStringLiteral(": ") + failure,
        QString(), context, TelemetryLevel::critical);
}

QString TerminalActionKeys::keyFor(const QString& action, MoneyCents amount, const QString& method) {
    const auto found = pending_.find(action);
    // Same amount and method return the old key. Trying 100, then 120, then 100 again gives three
    // keys, because each change overwrites the action's single entry.
    if (found != pending_.end() && found->second.amount == amount && found->second.method == method) {
        return found->second.key;
    }
    const QString key = action + QLatin1Char('-') + QString::number(clock_.now().microseconds());
    pending_.insert_or_assign(action, Pending{key, amount, method});
    return key;
}

}  // namespace korvala
