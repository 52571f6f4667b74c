/*
 * Gives the database tests a private set of folders and a clean handle registry, plus helpers that
 * read schema names as sets.
 */
#pragma once

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include "core_next/infrastructure/database/core_app_database.h"
#include "support/temp_dir.h"

namespace korvala::testing {

// A temporary folder that also stands in for the user's folders, and leaves no core handle
// registered behind it.
class CoreDatabaseTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        const QString root = path();
        // The lambdas hold `root` by value because they are called after SetUp has returned.
        CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                     [root] { return root + QStringLiteral("/support"); }});
        CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
    }
    void TearDown() override {
        // Handles are closed first, while the test's folders still apply.
        CoreAppDatabase::closeAllActiveConnections();
        CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
        CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
    }
};

// Leaves out SQLite's own objects, such as the automatic indexes behind UNIQUE and PRIMARY KEY,
// which the expected lists do not name.
inline QSet<QString> schemaNames(SqliteConnection& connection, const QString& type) {
    QSet<QString> names;
    for (const SqliteRow& row : connection.query(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'"), {type})) {
        names.insert(row.textOr(QStringLiteral("name")));
    }
    return names;
}

inline QSet<QString> toSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

}  // namespace korvala::testing
