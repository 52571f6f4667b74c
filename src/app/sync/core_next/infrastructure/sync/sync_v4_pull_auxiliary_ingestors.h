#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "core_next/domain/models/sync_dtos.h"

namespace korvala {
class SqliteConnection;
}

namespace korvala::core_next {

// Pulled records that carry no stock: hazelnut trade, e-archive invoices, cash records and
// instalments. Each pulled row replaces the local one of its id; all run on the page
// transaction and catch nothing.
class SyncV4PullAuxiliaryIngestors {
public:
    static void ingestHazelnutPriceCut(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    static void ingestCustomerHazelnutEscrow(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    static void ingestWarehouseHazelnutMovement(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    static void ingestWarehouse(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);

    static void ingestGibInvoice(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    static void ingestCashExpense(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    static void ingestCashCount(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    // A stored plan is updated in place, never re-inserted, so its instalments stay.
    static void ingestInstallmentPlan(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
    // An instalment before its plan hangs under a placeholder plan that the plan fills later.
    static void ingestInstallment(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);

    static void ensureHazelnutTables(SqliteConnection& transaction);
    // The customer id that now exists; the walk-in customer for none.
    static QString ensureCustomer(SqliteConnection& transaction, const std::optional<QString>& customerId, std::int64_t nowMs,
                                  const std::optional<QString>& customerName = std::nullopt);
};

}  // namespace korvala::core_next
