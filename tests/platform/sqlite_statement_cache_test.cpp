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

}  // namespace
}  // namespace korvala::testing
