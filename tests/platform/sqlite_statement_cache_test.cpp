/*
 * Tests the cached statements of SqliteConnection on real database files: the same SQL text is run
 * again with new bindings, after errors and after schema changes. Reads must be finished and reset
 * before the call returns, because a statement left mid-step would block writers and DROP TABLE.
 * The last test compares the connection's own count with the list SQLite keeps, so a statement
 * dropped from the cache but not finalized would show.
 */
#include <sqlite3.h>

#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class SqliteStatementCacheTest : public TempDirTest {};

TEST_F(SqliteStatementCacheTest, CachedStatementsRebindEachUseAndSurviveFailures) {
    SqliteConnection connection(file(QStringLiteral("cache.db")));
    connection.exec(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)"));
    const QString insert = QStringLiteral("INSERT INTO t (id, n) VALUES (?, ?)");
    EXPECT_EQ(connection.executeCached(insert, {QStringLiteral("a"), std::int64_t{1}}), 1);
    EXPECT_EQ(connection.executeCached(insert, {QStringLiteral("b"), std::int64_t{2}}), 1);
    // The id `a` is already taken, so the primary key makes the statement fail while it runs, not
    // while it is prepared.
    EXPECT_THROW(connection.executeCached(insert, {QStringLiteral("a"), std::int64_t{3}}), SqliteError);
    EXPECT_EQ(connection.executeCached(insert, {QStringLiteral("c"), SqliteValue{}}), 1) << "usable after a failure, old bindings cleared";

    const QString select = QStringLiteral("SELECT n FROM t WHERE id = ?");
    EXPECT_EQ(connection.queryOneCached(select, {QStringLiteral("b")})->int64(QStringLiteral("n")), 2);
    EXPECT_TRUE(connection.queryOneCached(select, {QStringLiteral("c")})->isNull(QStringLiteral("n")));
    EXPECT_EQ(connection.queryCached(QStringLiteral("SELECT id FROM t ORDER BY id")).size(), 3u);

    // A cached read holds no lock: another connection can still write.
    SqliteConnection other(file(QStringLiteral("cache.db")));
    EXPECT_EQ(other.execute(QStringLiteral("DELETE FROM t WHERE id = 'a'")), 1);
    connection.close();
    EXPECT_FALSE(connection.isOpen());
}

// Prepared statements the connection holds, cached or not.
int liveStatements(SqliteConnection& connection) {
    int count = 0;
    // A null statement asks SQLite for the first one of the connection, and a null result ends the
    // list.
    for (sqlite3_stmt* s = sqlite3_next_stmt(connection.handle(), nullptr); s; s = sqlite3_next_stmt(connection.handle(), s)) {
        ++count;
    }
    return count;
}

TEST_F(SqliteStatementCacheTest, CachedStatementsFollowSchemaChangesAndNeverBlockThem) {
    SqliteConnection connection(file(QStringLiteral("schema.db")));
    connection.exec(QStringLiteral("CREATE TABLE t (id INTEGER)"));
    connection.executeCached(QStringLiteral("INSERT INTO t (id) VALUES (?)"), {std::int64_t{1}});
    const QString all = QStringLiteral("SELECT * FROM t");
    // The size of a row is its number of columns: 1 here, 2 after the ALTER.
    ASSERT_EQ(connection.queryCached(all).front().size(), 1);

    connection.exec(QStringLiteral("ALTER TABLE t ADD COLUMN name TEXT DEFAULT 'x'"));
    const auto widened = connection.queryCached(all);
    ASSERT_EQ(widened.front().size(), 2) << "re-prepared with the new column";
    EXPECT_EQ(widened.front().textOr(QStringLiteral("name")), QStringLiteral("x"));

    // A cached read left mid-step would make the drop fail with "table is locked".
    EXPECT_TRUE(connection.queryOneCached(all).has_value());
    EXPECT_NO_THROW(connection.exec(QStringLiteral("DROP TABLE t")));
    // With the table gone the SQL no longer compiles; the failure must not stick, as the same text
    // works again once the table is back.
    EXPECT_THROW(connection.queryCached(all), SqliteError);
    connection.exec(QStringLiteral("CREATE TABLE t (other TEXT)"));
    EXPECT_TRUE(connection.queryCached(all).empty());
}

TEST_F(SqliteStatementCacheTest, CacheIsBoundedAndCanBeDropped) {
    SqliteConnection connection(file(QStringLiteral("bound.db")));
    // Runs to the limit inclusive, one more distinct SQL text than the cache may hold, so the last
    // round has to push one out.
    for (std::size_t i = 0; i <= SqliteConnection::kStatementCacheLimit; ++i) {
        connection.queryOneCached(QStringLiteral("SELECT %1").arg(i));
        ASSERT_LE(connection.cachedStatementCount(), SqliteConnection::kStatementCacheLimit);
    }
    // SQLite names a column without an alias after its expression, hence the column `7`. The
    // answer is the same whether this statement was still cached or is prepared anew.
    EXPECT_EQ(connection.queryOneCached(QStringLiteral("SELECT 7"))->int64(QStringLiteral("7")), 7);
    EXPECT_GT(liveStatements(connection), 0);
    connection.clearStatementCache();
    EXPECT_EQ(connection.cachedStatementCount(), 0u);
    EXPECT_EQ(liveStatements(connection), 0);
    EXPECT_EQ(connection.queryOneCached(QStringLiteral("SELECT 7"))->int64(QStringLiteral("7")), 7) << "usable again";
}

}  // namespace
}  // namespace korvala::testing
