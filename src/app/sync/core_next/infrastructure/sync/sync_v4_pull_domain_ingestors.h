#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "core_next/domain/models/sync_dtos.h"

namespace korvala {
class SqliteConnection;
class SqliteRow;
}

namespace korvala::core_next {

// Pulled ledger movements and the placeholder rows other pulled records refer to. Every
// routine runs on the page transaction it is given and catches nothing.
class SyncV4PullDomainIngestors {
public:
    static inline const QString kOrphanProductId = QStringLiteral("p-sync-orphaned");

    // One `ledger_entries` row per pulled transaction, the customer's balance brought in line
    // (the server's where it sends one), a tombstone for a delete, returned goods back in stock.
    static void ingestFinancialTransaction(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete,
                                           const QString& localDeviceId);
    // After a pulled delete: the server's balance, or the ledger's when a row went.
    static void applyServerCustomerBalance(SqliteConnection& transaction, const SyncPullChange& change,
                                           const QString& localDeviceId, const QString& fallbackCustomerId,
                                           bool shouldRecompute);
    // The payload's customer balance corrected by what this device has not pushed yet.
    static std::optional<std::int64_t> serverAuthoritativeBalance(SqliteConnection& transaction,
                                                                  const SyncPullChange& change, const QString& customerId);
    // The customer id to use: the walk-in customer for none when allowed, else a named row
    // made when missing. None for no id without the walk-in flag.
    static std::optional<QString> ensureCustomerPlaceholder(SqliteConnection& transaction,
                                                            const std::optional<QString>& customerName, std::int64_t nowMs,
                                                            const std::optional<QString>& customerId, bool allowWalkIn,
                                                            const std::optional<QString>& customerPhone = std::nullopt);
    // The product id to use, always naming a row: a hidden placeholder is made when missing.
    static QString ensureProductPlaceholder(SqliteConnection& transaction, const std::optional<QString>& barcode,
                                            std::int64_t nowMs, const std::optional<QString>& productName,
                                            const std::optional<QString>& productId, std::int64_t unitPriceCents);

    // The receipt of a pulled sale (sale, payments, lines) when no sale has its id; a clashing
    // receipt number is suffixed, a clashing idempotency key stored as none.
    static void persistRemoteSaleRow(SqliteConnection& transaction, const SyncPullChange& change);
    // A pulled line's quantity for the product row (`unit`, `sale_type`): kilograms for weighed
    // lines, pieces otherwise. PullChangeRefused "invalid_item_quantity" or
    // "fractional_piece_quantity".
    static double normalizeWireQuantity(const Json& line, const SqliteRow& product);
    // The order row, and its items replaced when the payload carries a list; a clashing order
    // number takes "-" and the order id.
    static void ingestOrder(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete);
};

// Whether a pulled change came from this installation.
bool isOwnDeviceChange(const SyncPullChange& change, const QString& localDeviceId);

}  // namespace korvala::core_next
