#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvala {

// A customer whose lira balance and kuruş shadow column disagree. The lira value is the one
// written; the list only tells the shop which shadow values were stale.
struct CustomerDiscrepancy {
    QString customerId;
    std::int64_t authoritativeCents = 0;
    std::int64_t staleMinorCents = 0;
    std::int64_t differenceCents = 0;  // stale minus authoritative

    bool operator==(const CustomerDiscrepancy&) const = default;
    QString toString() const;
};

// A customer-less legacy movement that has no place in the core file: left out of the copy,
// kept in the core audit trail with the reason, so one odd row does not stop the whole move.
struct MovementDiscrepancy {
    QString transactionId;
    std::int64_t amountCents = 0;
    QString reason;

    bool operator==(const MovementDiscrepancy&) const = default;
    QString toString() const;
};

// What one run moved. The counts of a failed run are those of the steps that returned before
// the failure, although their rows were rolled back; the text form never shows the error.
struct MigrationReport {
    int productCount = 0;
    int customerCount = 0;
    std::vector<CustomerDiscrepancy> customerDiscrepancies;
    std::vector<MovementDiscrepancy> skippedMovements;
    int saleCount = 0;
    int saleItemCount = 0;
    int ledgerEntryCount = 0;
    int cashMovementCount = 0;
    int orderCount = 0;
    int instalmentCount = 0;
    int auditEventCount = 0;
    int categoryCount = 0;
    int userCount = 0;
    int outboxEventCount = 0;
    std::int64_t elapsedMilliseconds = 0;
    bool isSuccess = false;
    std::optional<QString> errorMessage;

    bool operator==(const MigrationReport&) const = default;
    QString toString() const;
};

struct CatalogMigrationResult {
    int cCount = 0;
    int catCount = 0;
    QHash<QString, QString> categoryMap;        // category name → core category id
    int pCount = 0;
    QHash<QString, QString> productBarcodeMap;  // legacy product id → barcode key
    int uCount = 0;
};

struct SalesMigrationResult {
    int itemCount = 0;
    int sCount = 0;
    QSet<QString> validSalesSet;
};

struct FinancialMigrationResult {
    int auditCount = 0;
    int cashCount = 0;
    int cashTxCount = 0;
    int instCount = 0;
    int lCount = 0;
    int orderCount = 0;
    int syncCount = 0;
    std::vector<MovementDiscrepancy> skippedMovements;
};

}  // namespace korvala
