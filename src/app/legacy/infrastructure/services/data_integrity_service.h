#pragma once

#include <QString>

#include "platform/timestamp.h"

namespace korvala {

class ICustomerRepository;
class IFinancialTransactionRepository;
class TelemetryService;
struct FinancialTransactionEntity;

// Checks that a customer's stored balance equals what its ledger rows add up to. The rule is
// the one the ledger triggers apply, so a healthy database never raises the alarm. The
// repositories and the telemetry service must outlive the service.
class DataIntegrityService {
public:
    static constexpr double tolerance = 0.01;  // lira

    DataIntegrityService(ICustomerRepository& customers, IFinancialTransactionRepository& ledger,
                         TelemetryService& telemetry, const Clock& clock = SystemClock::instance());

    // False, after the critical event "silent_data_corruption_alarm", when the balance drifts
    // more than the tolerance from the ledger; true otherwise, also for an unknown customer.
    // A drift never throws; a database failure does.
    bool verifyLedgerInvariant(const QString& customerId);

    // What one live ledger row adds to the customer's balance (debts negative).
    static double balanceEffect(const FinancialTransactionEntity& row);

private:
    ICustomerRepository& customers_;
    IFinancialTransactionRepository& ledger_;
    TelemetryService& telemetry_;
    const Clock& clock_;
};

}  // namespace korvala
