/*
 * Helpers shared by the ladder tests. One runs the upgrade to version 66 inside a transaction; the
 * others read schema names, column names and the recorded steps back in forms that compare
 * directly with an expected set or list.
 */
#pragma once

#include <QString>
#include <set>
#include <vector>

#include "infrastructure/database/schema/migrations/database_migrations.h"
#include "platform/sqlite.h"

namespace korvala::testing {

// What the open does around the ladder: one transaction, the ladder, the triggers made again
// and the new version, committed together or rolled back together.
inline void upgradeInTransaction(SqliteConnection& db, int oldVersion, const MigrationContext& context = {}) {
    // If a step throws, commit() isn't reached and the steps before it are undone as well.
    SqliteTransaction transaction(db);
    DatabaseMigrations::onUpgrade(db, oldVersion, 66, context);
    // SQLite keeps the user version in the database file, so setting it inside the transaction
    // lets a rollback restore it.
    db.setUserVersion(66);
    transaction.commit();
}

inline std::set<QString> schemaNames(SqliteConnection& db, const char* type) {
    std::set<QString> names;
    // Names with the sqlite_ prefix belong to SQLite itself, such as automatic indexes.
    for (const SqliteRow& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND "
                                                        "name NOT LIKE 'sqlite_%'"),
                                         {QString::fromLatin1(type)})) {
        names.insert(row.textOr(QStringLiteral("name")));
    }
    return names;
}

inline std::set<QString> columnSet(SqliteConnection& db, const QString& table) {
    const std::vector<QString> names = db.columnNames(table);
    return {names.begin(), names.end()};
}

inline std::vector<std::int64_t> historyVersions(SqliteConnection& db, const char* status = "success") {
    std::vector<std::int64_t> versions;
    // Ordering by id keeps the order of recording, so a comparison with expectedSteps also checks
    // the sequence.
    for (const SqliteRow& row : db.query(QStringLiteral("SELECT version FROM app_migration_history WHERE status = ? "
                                                        "ORDER BY id"),
                                         {QString::fromLatin1(status)})) {
        versions.push_back(row.int64Or(QStringLiteral("version"), -1));
    }
    return versions;
}

// Versions 4 to 37 and 39 to 66 above the old version, in order.
inline std::vector<std::int64_t> expectedSteps(int oldVersion) {
    std::vector<std::int64_t> versions;
    // For old version 36 this gives 37, 39, 40 and so on up to 66.
    for (int v = std::max(4, oldVersion + 1); v <= 66; ++v) {
        if (v != 38) versions.push_back(v);
    }
    return versions;
}

}  // namespace korvala::testing
