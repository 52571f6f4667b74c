#pragma once

#include <QString>
#include <map>

#include "domain/models/money_cents.h"
#include "platform/timestamp.h"

namespace korvala {

class PhysicalCardPaymentService;
struct AuthorizedCardPayment;

// After the row `rowId` is stored: commits the journal entry under `reference`. A failing mark
// does not undo the stored row, and the caller still hears of success (a retry would write it
// twice): the entry is marked unreconciled instead and a critical telemetry record names the
// journal entry and the row.
void markCommittedOrUnreconciled(PhysicalCardPaymentService& cards, const AuthorizedCardPayment& payment,
                                 const QString& reference, const QString& rowId, const QString& context);

// The terminal key of one user action ("collection-<customer>", "inst-pay-<instalment>"): made
// at the first confirm as "<action>-<µs since the epoch>" and kept while the same amount and
// method are tried again, so a retry after a lost answer meets the journal's approval instead
// of charging the card a second time. A success, or another amount or method, starts afresh.
class TerminalActionKeys {
public:
    explicit TerminalActionKeys(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

    QString keyFor(const QString& action, MoneyCents amount, const QString& method);
    void finished(const QString& action) { pending_.erase(action); }

private:
    struct Pending {
        QString key;
        MoneyCents amount;
        QString method;
    };
    const Clock& clock_;
    std::map<QString, Pending> pending_;
};

}  // namespace korvala
