/*
 * Works out the money, texts and remainders of hazelnut purchases, as free functions that keep no
 * state and write nothing. For a direct purchase, `directPurchaseFigures` turns a request into net
 * kg, price, deductions and a net payable in kuruş, a figure of the kind `split` divides between
 * ledger and cash. Debts go into `split` as positive kuruş, which the two debt functions derive
 * from negative balances. The text functions pick their wording from the same settlement type
 * strings, so a new type must be considered in both places.
 */
#include "domain/services/hazelnut_settlement.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "domain/utils/safe_money.h"
#include "platform/errors.h"

namespace korvala::hazelnut_settlement {

// The ledger and cash parts add up to the payable in each branch. With "OFFSET_DEBT", a payable of
// 10000 and a debt of 6000 give ledger 6000, offset 6000 and cash 4000; with a debt of 15000 the
// whole 10000 goes to the ledger and no cash is left.
HazelnutSettlementSplit split(const QString& settlementType, std::int64_t netPayableCents, std::int64_t debtCents) {
    const std::int64_t payable = std::max<std::int64_t>(netPayableCents, 0);
    HazelnutSettlementSplit result;
    if (settlementType == u"OFFSET_DEBT") {
        const std::int64_t offset = std::min(payable, std::max<std::int64_t>(debtCents, 0));
        result.ledgerCents = offset;
        result.debtOffsetCents = offset;
        result.cashCents = payable - offset;
    } else if (settlementType == u"CASH_PAID") {
        result.cashCents = payable;
    } else {
        result.ledgerCents = payable;
    }
    return result;
}

std::int64_t legacyDebtCents(double balanceLira) {
    // The small dead zone keeps floating-point residue in a lira balance from counting as debt.
    // The sign is turned on return, so -12.50 becomes a positive debt.
    if (!std::isfinite(balanceLira) || !(balanceLira < -0.009)) return 0;
    return SafeMoney::toCents(-balanceLira);
}

// Whole kuruş carry no rounding noise, so no tolerance is needed here: a balance of -1 is already
// a debt of 1.
std::int64_t coreDebtCents(std::int64_t balanceCents) { return balanceCents < 0 ? -balanceCents : 0; }

QString kgText(double kg) { return QString::number(std::isfinite(kg) ? kg : 0.0, 'f', 1); }

QString rendimentText(double rendiment) {
    if (!std::isfinite(rendiment)) return QStringLiteral("0.0");
    QString text = QString::number(rendiment, 'g', QLocale::FloatingPointShortest);
    // An exponent form would be unreadable in a payment text, so such a value is printed again in
    // fixed notation, with one decimal.
    if (text.contains(QLatin1Char('e'))) text = QString::number(rendiment, 'f', 1);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

namespace {

double finiteOr0(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

DirectPurchaseFigures directPurchaseFigures(const DirectPurchaseRequest& request) {
    DirectPurchaseFigures figures;
    const double manualTare = finiteOr0(request.manualTotalTareKg);
    // A positive manual tare replaces the per-sack figure instead of adding to it. Ten sacks at
    // 0.5 kg give 5 kg, but a manual 7 makes it 7.
    figures.tareKg = manualTare > 0.0 ? manualTare : request.sackCount * finiteOr0(request.tarePerSackKg);
    figures.netKg = HazelnutCalculator::calculateNetKg(finiteOr0(request.grossKg), figures.tareKg);
    // Written as a negated comparison so that a NaN net weight is refused too. Both refusals come
    // before the price and the deductions are calculated.
    if (!(figures.netKg > 0.001)) throw ArgumentError(QStringLiteral("Net fındık kilosu sıfırdan büyük olmalıdır."));
    if (!std::isfinite(request.basePrice50) || request.basePrice50 <= 0.0) {
        throw ArgumentError(QStringLiteral("50 Randıman baz fiyatı sıfırdan büyük olmalıdır."));
    }
    figures.unitPrice = HazelnutCalculator::calculateEffectiveUnitPrice(request.basePrice50, request.rendiment);
    figures.amount = HazelnutCalculator::calculateTotalAmount(figures.netKg, figures.unitPrice);
    figures.deductions = HazelnutCalculator::calculateMustahsilDeductions(figures.amount, finiteOr0(request.stopajRate),
                                                                         finiteOr0(request.borsaRate));
    figures.netPayableCents = SafeMoney::toCents(figures.deductions.netAmount);
    return figures;
}

QString directPurchasePaymentText(const QString& settlementType, double netKg, double rendiment) {
    // Only two wordings are needed, because `split` leaves the ledger part at 0 for "CASH_PAID".
    const QString kind = settlementType == u"OFFSET_DEBT" ? QStringLiteral("Borçtan Düşüm") : QStringLiteral("Cariye Alacak");
    return QStringLiteral("Doğrudan Fındık Alımı (%1) - %2 kg (%3 R)").arg(kind, kgText(netKg), rendimentText(rendiment));
}

QString directPurchaseCashText(const QString& settlementType, const QString& customerName, double netKg,
                               double rendiment) {
    if (settlementType == u"CASH_PAID") {
        // The values go into one `arg` call, which fills the places in a single pass. Chained
        // calls would replace a "%2" typed inside a customer name.
        return QStringLiteral("Doğrudan Fındık Alımı Nakit Ödeme - %1 (%2 kg, %3 R)")
            .arg(customerName, kgText(netKg), rendimentText(rendiment));
    }
    return QStringLiteral("Doğrudan Fındık Alımı Nakit Kalan - %1 (%2 kg)").arg(customerName, kgText(netKg));
}

QString priceCutPaymentText(const QString& settlementType, double kg, double rendiment) {
    const QString kind = settlementType == u"OFFSET_DEBT" ? QStringLiteral("Borçtan Düşüm") : QStringLiteral("Cariye Alacak");
    return QStringLiteral("Fındık Fiyat Kesimi (%1) - %2 kg (%3 Randıman)").arg(kind, kgText(kg), rendimentText(rendiment));
}

QString priceCutCashText(const QString& settlementType, const QString& customerName, double kg, double rendiment) {
    // Cash arises in `split` either as the full payment or as what an offset leaves over, hence
    // the two wordings.
    const QString kind = settlementType == u"CASH_PAID" ? QStringLiteral("Nakit Ödeme") : QStringLiteral("Nakit Kalan Ödeme");
    return QStringLiteral("Fındık Fiyat Kesimi %1 - %2 (%3 kg, %4 R)")
        .arg(kind, customerName, kgText(kg), rendimentText(rendiment));
}

QString advanceOffsetCutPaymentText(double kg, double rendiment) {
    return QStringLiteral("Fındık Fiyat Kesimi (Avans Düşümü) - %1 kg (%2 Randıman)").arg(kgText(kg), rendimentText(rendiment));
}

QString pooledPaymentText(const QString& settlementType, double kg, double averageRendiment) {
    const QString kind = settlementType == u"OFFSET_DEBT" ? QStringLiteral("Borçtan Düşüm") : QStringLiteral("Cariye Alacak");
    // The average goes through `kgText` to get exactly one decimal; `rendimentText` would print
    // each digit of a value such as 53.333333.
    return QStringLiteral("Fındık Fiyat Kesimi (%1) - %2 kg (%3 R)").arg(kind, kgText(kg), kgText(averageRendiment));
}

QString pooledCashText(const QString& settlementType, const QString& customerName, double kg) {
    const QString kind = settlementType == u"CASH_PAID" ? QStringLiteral("Nakit Ödeme") : QStringLiteral("Nakit Kalan Ödeme");
    return QStringLiteral("Fındık Fiyat Kesimi %1 - %2 (%3 kg)").arg(kind, customerName, kgText(kg));
}

EscrowRemainder remainderAfterCut(double remainingKg, double cutKg) {
    // Rounding comes before the comparison, so the status is decided on the same value that is
    // stored. From 100 kg, a cut of 99.98 leaves 0.02 and stays open, while 99.99 leaves 0.01 and
    // closes. A cut larger than the remainder closes as well.
    const double stored = HazelnutCalculator::dec2(remainingKg - cutKg);
    if (stored > 0.01) return {stored, QStringLiteral("partially_cut")};
    return {0.0, QStringLiteral("closed")};
}

// Shares come back in the order of `rowGross`, and an empty input gives an empty result. Three
// rows of 100 with a stopaj of 10 get 3.33, 3.33 and 3.34, so the rounded parts still add up to
// the batch amount.
std::vector<PooledShare> spreadPooledDeductions(const std::vector<double>& rowGross, const MustahsilCalculation& batch) {
    double sum = 0.0;
    for (double gross : rowGross) sum += gross;
    std::vector<PooledShare> shares;
    shares.reserve(rowGross.size());
    double stopajLeft = batch.stopajAmount;
    double borsaLeft = batch.borsaAmount;
    for (std::size_t i = 0; i < rowGross.size(); ++i) {
        PooledShare share;
        share.grossAmount = rowGross[i];
        // This test must come first: the last row takes what is left even when the gross sum is 0,
        // and a single row takes the whole deduction.
        if (i + 1 == rowGross.size()) {
            share.stopajAmount = HazelnutCalculator::dec2(stopajLeft);
            share.borsaAmount = HazelnutCalculator::dec2(borsaLeft);
        } else if (sum > 0.0) {
            share.stopajAmount = HazelnutCalculator::dec2(rowGross[i] / sum * batch.stopajAmount);
            share.borsaAmount = HazelnutCalculator::dec2(rowGross[i] / sum * batch.borsaAmount);
        }
        // Rounding up in earlier rows can use more than the batch amount, so the rest is held at 0
        // to keep the last row from getting a negative deduction.
        stopajLeft = std::max(stopajLeft - share.stopajAmount, 0.0);
        borsaLeft = std::max(borsaLeft - share.borsaAmount, 0.0);
        // Each amount is converted to kuruş before subtracting, so net plus deductions equals the
        // gross to the kuruş unless the net is held at 0.
        share.netCents = std::max<std::int64_t>(SafeMoney::toCents(share.grossAmount) - SafeMoney::toCents(share.stopajAmount) -
                                                    SafeMoney::toCents(share.borsaAmount),
                                                0);
        shares.push_back(share);
    }
    return shares;
}

double finiteRate(double rate) { return std::isfinite(rate) ? rate : 0.0; }

}  // namespace korvala::hazelnut_settlement
