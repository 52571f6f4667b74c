/*
 * Checks how writes on one SQLite connection group into transactions, using rows in app_settings
 * as evidence. Each test runs writeSetting, alone or inside an open transaction, then reads the
 * surviving keys back through settings(). The same rules are tried through three entry points:
 * CoreNextTxContext directly, the runner interface, and the database handle's own transaction
 * call.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_transaction_runner.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "domain/events/event_publisher.h"
#include "platform/errors.h"

namespace korvala {
namespace {

class CoreNextTxContextTest : public ::testing::Test {
protected:
    // Runs before every test, so each one starts from a newly opened in-memory database and can
    // compare the whole key list.
    void SetUp() override { database_ = CoreAppDatabase::open(CoreAppDatabase::inMemoryPath); }
    SqliteConnection& db() { return *database_->targetDb(); }

    // A repository-style write: its own transaction, or the caller's when one is open.
    void writeSetting(const QString& key) {
        CoreNextTxContext::runInTransaction(db(), [&key](SqliteConnection& executor) {
            executor.execute(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES (?, 'v', 1)"), {key});
        });
    }
    QStringList settings() {
        QStringList keys;
        // Sorted by key, not by insertion order, so expected lists must be alphabetical: writing
        // "outer" then "after" reads back as after, outer.
        for (const SqliteRow& row : db().query(QStringLiteral("SELECT key FROM app_settings ORDER BY key"))) {
            keys << row.textOr(QStringLiteral("key"));
        }
        return keys;
    }

    std::shared_ptr<CoreAppDatabase> database_;
};

TEST_F(CoreNextTxContextTest, ExecutorOutsideATransactionIsTheConnection) {
    // Compares addresses: outside a transaction the caller must get the very same connection
    // object, not a wrapper or a copy.
    EXPECT_EQ(&CoreNextTxContext::executor(db()), &db());
    EXPECT_EQ(CoreNextTxContext::currentTransaction(db()), nullptr);
}

TEST_F(CoreNextTxContextTest, NestedWritesJoinTheOuterTransaction) {
    const int value = CoreNextTxContext::runInTransaction(db(), [this](SqliteConnection& executor) {
        writeSetting(QStringLiteral("a"));
        writeSetting(QStringLiteral("b"));
        // A read inside sees the uncommitted rows.
        EXPECT_EQ(CoreNextTxContext::executor(executor).queryInt64(QStringLiteral("SELECT COUNT(*) FROM app_settings")), 2);
        // Both nested writes have ended by now, so the current transaction must again be the outer
        // one.
        EXPECT_EQ(CoreNextTxContext::currentTransaction(executor)->isOutermost(), true);
        return 7;
    });
    EXPECT_EQ(value, 7);
    EXPECT_EQ(settings(), (QStringList{"a", "b"}));
}

// The exception leaves both bodies uncaught, so even the "outer" row, whose insert had succeeded,
// must go.
TEST_F(CoreNextTxContextTest, AnExceptionInTheInnerBodyRollsBackBoth) {
    EXPECT_THROW(CoreNextTxContext::runInTransaction(db(),
                                                     [this](SqliteConnection& executor) {
                                                         writeSetting(QStringLiteral("outer"));
                                                         CoreNextTxContext::runInTransaction(executor, [this](SqliteConnection&) {
                                                             writeSetting(QStringLiteral("inner"));
                                                             throw StateError(QStringLiteral("boom"));
                                                         });
                                                     }),
                 StateError);
    EXPECT_TRUE(settings().isEmpty());
    EXPECT_FALSE(db().inTransaction());
}

// Joining does not mean sharing every failure: the nested call undoes its own rows before
// rethrowing, and the outer body may catch the error, keep writing and commit.
TEST_F(CoreNextTxContextTest, AnInnerFailureCaughtByTheOuterBodyCommitsNoneOfTheInnerRows) {
    CoreNextTxContext::runInTransaction(db(), [this](SqliteConnection& executor) {
        writeSetting(QStringLiteral("outer"));
        try {
            CoreNextTxContext::runInTransaction(executor, [this](SqliteConnection&) {
                writeSetting(QStringLiteral("inner"));
                throw StateError(QStringLiteral("boom"));
            });
        } catch (const StateError&) {
        }
        writeSetting(QStringLiteral("after"));
    });
    EXPECT_EQ(settings(), (QStringList{"after", "outer"}));
}

TEST_F(CoreNextTxContextTest, WritesOutsideATransactionCommitOneByOne) {
    writeSetting(QStringLiteral("a"));
    // The key is already taken, so this write fails alone; "a" stays committed and the next write
    // still works.
    EXPECT_THROW(writeSetting(QStringLiteral("a")), SqliteError);
    writeSetting(QStringLiteral("b"));
    EXPECT_EQ(settings(), (QStringList{"a", "b"}));
}

TEST_F(CoreNextTxContextTest, RunnerGivesOneTransactionToEveryRepositoryCall) {
    CoreNextTransactionRunner concrete(database_->targetDb(), std::make_shared<EventPublisher>());
    IDbTransactionRunner& runner = concrete;
    // The body receives no executor. writeSetting passes db() and still joins, because the open
    // transaction is found from the connection.
    const QString result = runner.transaction([this] {
        writeSetting(QStringLiteral("a"));
        writeSetting(QStringLiteral("b"));
        return QStringLiteral("done");
    });
    EXPECT_EQ(result, QStringLiteral("done"));

    // The insert of "c" succeeds first, yet it must vanish when the duplicate "a" throws.
    EXPECT_THROW(runner.transaction([this] {
        writeSetting(QStringLiteral("c"));
        writeSetting(QStringLiteral("a"));  // duplicate key fails
    }),
                 SqliteError);
    EXPECT_EQ(settings(), (QStringList{"a", "b"}));

    // Nested runner calls join too.
    runner.transaction([&] { runner.transaction([this] { writeSetting(QStringLiteral("d")); }); });
    EXPECT_EQ(settings(), (QStringList{"a", "b", "d"}));
}

TEST_F(CoreNextTxContextTest, HandleTransactionCommitsOrRollsBack) {
    database_->transaction([](SqliteConnection& executor) {
        executor.exec(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('x', 'v', 1)"));
    });
    // The body only throws, so its return type would be deduced as void; the explicit int
    // exercises the value-returning form on the failure path.
    EXPECT_THROW(database_->transaction([](SqliteConnection& executor) -> int {
        executor.exec(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('y', 'v', 1)"));
        throw StateError(QStringLiteral("boom"));
    }),
                 StateError);
    EXPECT_EQ(settings(), (QStringList{"x"}));
}

}  // namespace
}  // namespace korvala
