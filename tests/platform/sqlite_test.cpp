#include <gtest/gtest.h>

#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

class SqliteTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        db_ = std::make_unique<SqliteConnection>(file("test.db"));
        db_->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL, data BLOB)");
    }
    std::int64_t count() { return db_->queryInt64("SELECT COUNT(*) FROM t").value_or(-1); }
    std::unique_ptr<SqliteConnection> db_;
};

TEST_F(SqliteTest, TypedBindsAndNullAwareReads) {
    auto insert = db_->prepare("INSERT INTO t (name, amount, data) VALUES (?, ?, ?)");
    insert.bind(1, QStringLiteral("Çiğdem İşler")).bind(2, 12.5).bind(3, QByteArray("\x00\x01", 2));
    EXPECT_FALSE(insert.step());
    insert.reset();
    insert.bindNull(1).bindNull(2).bind(3, std::optional<QByteArray>{});
    insert.step();

    const auto rows = db_->query("SELECT name, amount, data FROM t ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("name"), QStringLiteral("Çiğdem İşler"));
    EXPECT_EQ(rows[0].real("amount"), 12.5);
    EXPECT_EQ(rows[0].blob("data")->size(), 2);
    EXPECT_TRUE(rows[1].isNull("name"));
    EXPECT_FALSE(rows[1].text("name").has_value());
    EXPECT_EQ(rows[1].textOr("name", "yok"), "yok");
    EXPECT_THROW(rows[0].value("missing"), StateError);
}

TEST_F(SqliteTest, ErrorsCarryCodesAndStatementsStayUsable) {
    db_->exec("CREATE TABLE u (k TEXT UNIQUE)");
    db_->execute("INSERT INTO u VALUES (?)", {QString("a")});
    try {
        db_->execute("INSERT INTO u VALUES (?)", {QString("a")});
        FAIL() << "duplicate accepted";
    } catch (const SqliteError& error) {
        EXPECT_TRUE(error.isConstraintError());
        EXPECT_FALSE(error.isLockError());
    }
    EXPECT_THROW(db_->prepare("SELEC nothing"), SqliteError);
    EXPECT_EQ(db_->columnNames("t"), (std::vector<QString>{"id", "name", "amount", "data"}));
}

TEST_F(SqliteTest, NestedTransactionJoinsAndCommitsOnce) {
    {
        SqliteTransaction outer(*db_);
        db_->execute("INSERT INTO t (name) VALUES ('a')");
        {
            SqliteTransaction inner(*db_);
            EXPECT_FALSE(inner.isOutermost());
            EXPECT_EQ(db_->currentTransaction(), &inner);
            db_->execute("INSERT INTO t (name) VALUES ('b')");
            inner.commit();
        }
        EXPECT_EQ(db_->currentTransaction(), &outer);
        // Another connection sees nothing before the outer commit.
        SqliteConnection other(file("test.db"));
        EXPECT_EQ(other.queryInt64("SELECT COUNT(*) FROM t"), 0);
        outer.commit();
        EXPECT_EQ(other.queryInt64("SELECT COUNT(*) FROM t"), 2);
    }
    EXPECT_FALSE(db_->inTransaction());
}

TEST_F(SqliteTest, ExceptionInInnerRollsBackBoth) {
    bool committed = false;
    bool rolledBack = false;
    try {
        SqliteTransaction outer(*db_);
        outer.onCommit([&] { committed = true; });
        outer.onRollback([&] { rolledBack = true; });
        db_->execute("INSERT INTO t (name) VALUES ('a')");
        SqliteTransaction inner(*db_);
        db_->execute("INSERT INTO t (name) VALUES ('b')");
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(committed);
    EXPECT_TRUE(rolledBack);
    EXPECT_FALSE(db_->inTransaction());
}

TEST_F(SqliteTest, InnerRollbackMakesOuterCommitFail) {
    SqliteTransaction outer(*db_);
    db_->execute("INSERT INTO t (name) VALUES ('a')");
    {
        SqliteTransaction inner(*db_);
        // Dropped without commit: the caller swallowed an error.
    }
    EXPECT_TRUE(outer.isRollbackOnly());
    EXPECT_THROW(outer.commit(), StateError);
    EXPECT_EQ(count(), 0);
}

TEST_F(SqliteTest, CommitCallbacksRunAfterOutermostCommitOnly) {
    std::vector<QString> log;
    SqliteTransaction outer(*db_);
    {
        SqliteTransaction inner(*db_);
        inner.onCommit([&] { log.push_back("inner"); });
        inner.commit();
    }
    EXPECT_TRUE(log.empty());
    outer.onCommit([&] { throw std::runtime_error("listener failed"); });
    outer.onCommit([&] { log.push_back("outer"); });
    outer.commit();
    EXPECT_EQ(log, (std::vector<QString>{"inner", "outer"}));
}

TEST_F(SqliteTest, ClosedConnectionRefusesWork) {
    auto statement = db_->prepare("SELECT 1");
    db_->close();
    EXPECT_FALSE(db_->isOpen());
    EXPECT_THROW(db_->exec("SELECT 1"), StateError);
    // The statement made before the close still finalizes cleanly in its destructor.
}

TEST_F(SqliteTest, MemoryDatabasesAreSeparate) {
    SqliteConnection a(":memory:");
    SqliteConnection b(":memory:");
    a.exec("CREATE TABLE x (v)");
    EXPECT_TRUE(a.tableExists("x"));
    EXPECT_FALSE(b.tableExists("x"));
}

}  // namespace
}  // namespace korvala
