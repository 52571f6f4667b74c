#include "infrastructure/repositories/store_stamp.h"

#include <sqlite3.h>

#include "platform/sqlite.h"

namespace korvala {

std::optional<CustomerStoreStamp> storeStampOf(SqliteConnection& db) {
    if (!db.isOpen() || db.inTransaction() || sqlite3_get_autocommit(db.handle()) == 0) return std::nullopt;
    // data_version moves with another connection's commits, the change count with this one's.
    const std::optional<std::int64_t> version = db.queryInt64(QStringLiteral("PRAGMA data_version"));
    if (!version) return std::nullopt;
    return CustomerStoreStamp{db.serial(), *version, sqlite3_total_changes64(db.handle())};
}

}  // namespace korvala
