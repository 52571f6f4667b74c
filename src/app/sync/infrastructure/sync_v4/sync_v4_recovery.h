#pragma once

#include <QString>
#include <vector>

#include "platform/json.h"

namespace korvala {

class DbExecutor;
class SharedPreferences;
class SqliteConnection;

// Order of pushed and applied changes, and the recoveries that put local rows back into the
// legacy outbox when they were never queued, were refused, or ended in a conflict.
class SyncV4Recovery {
public:
    static inline const QString kSnapshotFlag = QStringLiteral("sync_v4_legacy_snapshot_v1");
    static inline const QString kImportedProductsFlag = QStringLiteral("sync_v4_unsynced_product_recovery_v1");
    static inline const QString kOrderCatchUpFlag = QStringLiteral("v4_order_status_catchup_sync_v3");
    static constexpr int kUnsyncedRowsPerType = 100;

    SyncV4Recovery() = delete;

    static int levelOf(const QString& entityType);
    // Parents before children, deletions after upserts with children first, cut at every
    // system reset. An entity changed more than once takes the class of its last change, so
    // a delete followed by a re-creation ends alive; ties keep their order of arrival.
    static std::vector<Json> dependencyOrder(const std::vector<Json>& entries);

    // The four recoveries of a pass, in their order; a one-shot flag is written only after
    // its work committed. Database errors pass to the caller.
    static void runAll(SqliteConnection& db, SharedPreferences& preferences);
    static void snapshotPreV4DataOnce(SqliteConnection& db, SharedPreferences& preferences);
    static void recoverUnsyncedImportedProductsOnce(SqliteConnection& db, SharedPreferences& preferences);
    static void reconcileAllOrdersStatusCatchUpOnce(SqliteConnection& db, SharedPreferences& preferences);
    static void recoverUnsyncedAndRejectedEntities(SqliteConnection& db);

    // A legacy row as the outbox payload, with `items` for sales and orders.
    static Json rowPayload(DbExecutor& db, const QString& entityType, const Json& row);
};

}  // namespace korvala
