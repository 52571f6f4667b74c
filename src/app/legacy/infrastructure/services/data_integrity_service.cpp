/*
 * Recomputes a customer's balance from its ledger rows and compares it with the stored figure.
 * verifyLedgerInvariant fetches both through the repositories, passes every row through
 * balanceEffect and sums the results, while the file-local helpers work out how much of a row is
 * still owed. Nothing is written to either repository; a mismatch shows up as a telemetry event
 * and a false result.
 */
#include "infrastructure/services/data_integrity_service.h"

#include <algorithm>
#include <cmath>

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/services/telemetry_service.h"

namespace korvala {

namespace {

// Paid in full at the till: such a sale leaves no debt behind.
bool settledAtOnce(const FinancialTransactionEntity& row) {
    const QString method = row.paymentMethod.value_or(QString()).toLower();
    return method == QLatin1String("cash") || method == QLatin1String("card") || method == QLatin1String("nakit") ||
           method == QLatin1String("kart");
}

double remaining(const FinancialTransactionEntity& row) { return std::max(row.amount - row.paidAmount, 0.0); }

}  // namespace

DataIntegrityService::DataIntegrityService(ICustomerRepository& customers, IFinancialTransactionRepository& ledger,
                                           TelemetryService& telemetry, const Clock& clock)
    : customers_(customers), ledger_(ledger), telemetry_(telemetry), clock_(clock) {}

double DataIntegrityService::balanceEffect(const FinancialTransactionEntity& row) {
    const QString& type = row.type;
    if (type == QLatin1String("sale") || type == QLatin1String("manual_debt")) {
        // A recorded debtAmount wins over the amounts and the payment method. Without one, a cash
        // or card sale counts 0 and other rows owe what is unpaid: amount 100 with 30 paid gives
        // -70. A manual_debt row gets no cash or card exemption.
        if (row.debtAmount > 0) return -row.debtAmount;
        if (type == QLatin1String("sale") && settledAtOnce(row) && row.debtAmount == 0) return 0.0;
        return -remaining(row);
    }
    if (type == QLatin1String("payment") || type == QLatin1String("collection")) {
        return row.paidAmount > 0 ? row.paidAmount : std::max(row.amount, 0.0);
    }
    if (type == QLatin1String("cancellation")) {
        // Mirrors the sale branch with the sign turned: a cancellation row with the same figures
        // as that -70 sale gives 70 back.
        if (row.debtAmount > 0) return row.debtAmount;
        if (settledAtOnce(row) && row.debtAmount == 0) return 0.0;
        return remaining(row);
    }
    if (type == QLatin1String("refund")) {
        if (row.debtAmount > 0) return row.debtAmount;
        if (row.paidAmount == 0) return std::max(row.amount, 0.0);
        return remaining(row);
    }
    return 0.0;
}

bool DataIntegrityService::verifyLedgerInvariant(const QString& customerId) {
    if (!customers_.findById(customerId)) return true;
    const double actual = customers_.getBalance(customerId);
    double expected = 0.0;
    for (const auto& row : ledger_.getByCustomerId(customerId)) expected = SafeMoney::add(expected, balanceEffect(row));
    const double drift = std::fabs(SafeMoney::subtract(actual, expected));
    // A drift that is NaN fails this comparison and so goes on to the alarm.
    if (drift <= tolerance) return true;
    telemetry_.logStructured(QStringLiteral("silent_data_corruption_alarm"), TelemetryLevel::critical,
                             Json{{"customerId", toStd(customerId)},
                                  {"actualBalance", actual},
                                  {"expectedBalance", expected},
                                  {"drift", drift},
                                  {"timestamp", toStd(clock_.now().toUtcIso())}});
    return false;
}

}  // namespace korvala
