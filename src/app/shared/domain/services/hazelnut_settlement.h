#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "domain/repositories/hazelnut_write_requests.h"
#include "domain/services/hazelnut_calculator.h"

namespace korvala {

// How the net payable of a hazelnut purchase is settled, in kuruş: set against the producer's
// debt, paid from the till, or credited to the producer's account. Shared by the direct
// purchase, the price cuts and the intake offset on both databases, so the two tills agree.
struct HazelnutSettlementSplit {
    // The ledger payment to write; 0 writes none.
    std::int64_t ledgerCents = 0;
    // The cash paid out of the drawer; 0 writes no cash expense.
    std::int64_t cashCents = 0;
    // What went against the debt (the ledger payment of an offset, 0 otherwise).
    std::int64_t debtOffsetCents = 0;

    bool operator==(const HazelnutSettlementSplit&) const = default;
};

namespace hazelnut_settlement {

// "OFFSET_DEBT" takes the smaller of the payable and the debt and pays the rest in cash;
// "CASH_PAID" pays it all in cash; anything else credits it all to the account. Negative
// figures count as 0.
HazelnutSettlementSplit split(const QString& settlementType, std::int64_t netPayableCents, std::int64_t debtCents);

// The legacy producer's debt: a balance below -0.009 lira is owed, anything above is none.
std::int64_t legacyDebtCents(double balanceLira);
// The core producer's debt from `customers.balance_cents`.
std::int64_t coreDebtCents(std::int64_t balanceCents);

// Kilograms in payment texts: one decimal, a point ("1000.0").
QString kgText(double kg);
// A yield in payment texts: a plain decimal with at least one place ("50.0", "52.35").
QString rendimentText(double rendiment);

// The figures of a direct purchase, worked out before anything is read: the tare used, the
// net kg, the price and the deductions. Refuses no net kg and no base price with the texts the
// wizard shows; non-finite figures count as none, rates that are no number as 0.
struct DirectPurchaseFigures {
    double tareKg = 0.0;
    double netKg = 0.0;
    double unitPrice = 0.0;
    double amount = 0.0;
    MustahsilCalculation deductions;
    std::int64_t netPayableCents = 0;
};
DirectPurchaseFigures directPurchaseFigures(const DirectPurchaseRequest& request);

// The ledger payment's text of a direct purchase, without its advance tags.
QString directPurchasePaymentText(const QString& settlementType, double netKg, double rendiment);
QString directPurchaseCashText(const QString& settlementType, const QString& customerName, double netKg,
                               double rendiment);

// The payment and cash texts of a price cut, without advance tags. The single cut names the
// escrow's yield ("52.0 Randıman"), the pool its average ("54.0 R").
QString priceCutPaymentText(const QString& settlementType, double kg, double rendiment);
QString priceCutCashText(const QString& settlementType, const QString& customerName, double kg, double rendiment);
QString advanceOffsetCutPaymentText(double kg, double rendiment);
QString pooledPaymentText(const QString& settlementType, double kg, double averageRendiment);
QString pooledCashText(const QString& settlementType, const QString& customerName, double kg);

// A remainder after a cut as stored: above 0.01 kg rounded to two decimals and still open,
// else 0 and closed, so a crumb never shows among the open escrows.
struct EscrowRemainder {
    double remainingKg = 0.0;
    QString status;
};
EscrowRemainder remainderAfterCut(double remainingKg, double cutKg);

// One escrow's share of a pooled batch: its gross, the batch's deductions spread in
// proportion to it (the last row takes the rounding rest), and its net in kuruş.
struct PooledShare {
    double grossAmount = 0.0;
    double stopajAmount = 0.0;
    double borsaAmount = 0.0;
    std::int64_t netCents = 0;

    bool operator==(const PooledShare&) const = default;
};
std::vector<PooledShare> spreadPooledDeductions(const std::vector<double>& rowGross, const MustahsilCalculation& batch);

// Rates as the calculator takes them: no number counts as 0.
double finiteRate(double rate);

}  // namespace hazelnut_settlement
}  // namespace korvala
