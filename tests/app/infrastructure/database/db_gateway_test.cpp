/*
 * Tests the database gateway and the static lock, backup and maintenance gates of DatabaseManager
 * that its writes pass through. The fixture builds a gateway over the manager's connection and
 * replaces three collaborators: the sleeper, whose recorded pauses show how waiting was done, the
 * event subscriber, which notes the product count at delivery, and the error sink, which keeps
 * contexts. Tests then drive writes through the gateway, change a lock or flag from inside the
 * sleeper callback, and compare pauses, events, logs and stored rows. The sleeper, maintenance
 * lock and backup flag are set through static calls, so one test's setting stays in force until
 * something replaces it.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThread>

#include "gate_support.h"
#include "infrastructure/database/database_error_log.h"
#include "infrastructure/database/database_exceptions.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "domain/events/event_publisher.h"
#include "domain/events/ledger_events.h"
#include "legacy_db_fixture.h"

namespace korvala::testing {
namespace {

using std::chrono::milliseconds;

// Fixture for the gateway tests. A refused or rolled-back write is judged by productCount(), which
// reads through db() and not through the gateway being tested.
class DbGatewayTest : public LegacyDbTest {
protected:
    void SetUp() override {
        // The base fixture goes first because the gateway is built on its manager_.
        LegacyDbTest::SetUp();
        DatabaseManager::setSleeper(&gateSleeper_);
        gateway_ = std::make_unique<DbGatewayImpl>(*manager_, publisher_);
        // The subscriber ignores the event's content and records how many products are visible at
        // that moment. A delivery made before a commit or after a rollback would therefore show up
        // as a wrong number, and a query without a value as -1.
        publisher_.subscribe<StockChangedEvent>([this](const StockChangedEvent&) {
            delivered_.push_back(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products")).value_or(-1));
        });
        DatabaseErrorLog::setSink([this](const std::exception&, const QString& context) { logged_ << context; });
    }
    void TearDown() override {
        // The sink captures this, so it is removed before the fixture's members go away. The
        // gateway is dropped before the base class takes down the manager underneath it.
        DatabaseErrorLog::setSink({});
        gateway_.reset();
        LegacyDbTest::TearDown();
    }
    // Only the id varies, so calling this twice with one id is the way these tests provoke a
    // constraint failure, which arrives as SqliteError.
    std::int64_t insertProduct(const QString& id) {
        return gateway_->insert(QStringLiteral("products"),
                                {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Ürün")},
                                 {QStringLiteral("price"), 1.0}, {QStringLiteral("quantity"), std::int64_t{1}},
                                 {QStringLiteral("created_at"), QStringLiteral("t")},
                                 {QStringLiteral("updated_at"), QStringLiteral("t")}});
    }
    std::int64_t productCount() {
        return db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products")).value_or(-1);
    }
    CallbackSleeper gateSleeper_;
    EventPublisher publisher_;
    // Product count seen by each delivered event.
    std::vector<std::int64_t> delivered_;
    std::unique_ptr<DbGatewayImpl> gateway_;
    // Contexts passed to the error log, in order. The exceptions themselves are not kept.
    QStringList logged_;
};

// Runs 1 to 3 throw and run 4 returns 42, giving three pauses. Every pause is half as long again
// as the one before.
TEST(RetryOnLockTest, PausesGrowByHalfAndStopAfterSixRuns) {
    CallbackSleeper sleeper;
    DatabaseManager::setSleeper(&sleeper);
    int runs = 0;
    const int result = DatabaseManager::retryOnLock([&] {
        if (++runs <= 3) throw SqliteError(QStringLiteral("step: database is locked"), 5);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(sleeper.pauses, (std::vector<milliseconds>{milliseconds(100), milliseconds(150), milliseconds(225)}));

    sleeper.pauses.clear();
    runs = 0;
    EXPECT_THROW(DatabaseManager::retryOnLock([&]() -> int {
                     ++runs;
                     throw DatabaseLockedException();
                 }),
                 DatabaseLockedException);
    EXPECT_EQ(runs, 6);
    // Six runs have five pauses between them. Growth works on the already rounded pause: 225 gives
    // 337.5, rounded to 338, and 338 gives 507. Growing an unrounded value would end at 506.
    EXPECT_EQ(sleeper.pauses, (std::vector<milliseconds>{milliseconds(100), milliseconds(150), milliseconds(225),
                                                         milliseconds(338), milliseconds(507)}));

    sleeper.pauses.clear();
    runs = 0;
    // A constraint failure would fail the same way again, so it must leave after one run with no
    // pause.
    EXPECT_THROW(DatabaseManager::retryOnLock([&]() -> int {
                     ++runs;
                     throw SqliteError(QStringLiteral("step: UNIQUE constraint failed"), 2067);
                 }),
                 SqliteError);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sleeper.pauses.empty());
    // The sleeper is a local of this test, so the static pointer to it has to be cleared before it
    // goes out of scope.
    DatabaseManager::setSleeper(nullptr);
}

TEST(IsDatabaseLockedTest, RecognisesLockErrorsByTypeAndText) {
    struct Case {
        const char* text;
        bool locked;
    };
    // These errors are plain AppErrors, so the text alone must decide. 261 and 517 are SQLite's
    // extended forms of busy: the low byte of both is 5.
    const Case cases[] = {
        {"step: database is locked (code 5)", true}, {"SQLITE_BUSY: busy", true}, {"sqlite_error: 261", true},
        {"disk I/O error code 517", true},           {"no such table: products", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DatabaseManager::isDatabaseLocked(AppError(QString::fromLatin1(c.text))), c.locked);
    }
    EXPECT_TRUE(DatabaseManager::isDatabaseLocked(DatabaseLockedException()));
    EXPECT_EQ(DatabaseLockedException().message(), QStringLiteral("Database is temporarily locked for backup"));
}

TEST_F(DbGatewayTest, WriteRerunsWhileAnotherConnectionHoldsTheLock) {
    // With no busy timeout SQLite reports the lock at once, so the waiting seen here is the
    // gateway's own.
    db().setBusyTimeout(0);
    SqliteConnection other(dbPath());
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // The other connection lets go during the second pause: run 1 fails, 100 ms, run 2 fails, 150
    // ms, run 3 succeeds. The pause number passed in counts from 1.
    gateSleeper_.onSleep = [&](int pause) {
        if (pause == 2) other.exec(QStringLiteral("COMMIT"));
    };
    insertProduct(QStringLiteral("p1"));
    EXPECT_EQ(gateSleeper_.pauses, (std::vector<milliseconds>{milliseconds(100), milliseconds(150)}));
    EXPECT_EQ(productCount(), 1);
}

TEST_F(DbGatewayTest, MaintenanceLockRefusesWritesButNotReads) {
    const auto lock = makeLock(CutoffMaintenancePhase::locked);
    DatabaseManager::setGlobalCutoffMaintenanceLock(lock);
    try {
        insertProduct(QStringLiteral("p1"));
        ADD_FAILURE() << "write went through";
    } catch (const CutoffMaintenanceActiveException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Yazma işlemi reddedildi. Sistem bakım/geçiş modunda."));
        EXPECT_EQ(error.operation(), QStringLiteral("DbGateway.insert:insert:products"));
        EXPECT_EQ(error.phase(), CutoffMaintenancePhase::locked);
    }
    EXPECT_EQ(gateway_->query(QStringLiteral("customers")).size(), 1u);
    // A refused write must not stay counted as active.
    EXPECT_EQ(lock->state().activeWriteCount, 0);
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(productCount(), 0);
}

TEST_F(DbGatewayTest, BackupRefusesAtOnceWithALockAndIsWaitedOutWithout) {
    // A lock without a phase does not block by itself; the refusal comes from the backup flag
    // while a lock is installed. The empty pause list shows that nothing waited.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(std::nullopt));
    DatabaseManager::setBackupInProgress(true);
    EXPECT_THROW(gateway_->deleteRows(QStringLiteral("customers"), QStringLiteral("id = 'x'")),
                 CutoffMaintenanceActiveException);
    EXPECT_TRUE(gateSleeper_.pauses.empty());

    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    // Without a lock the write polls the flag every 50 ms. Clearing it in the 20th pause lets the
    // write through after exactly 20 pauses, with no retry pause added.
    gateSleeper_.onSleep = [](int pause) {
        if (pause == 20) DatabaseManager::setBackupInProgress(false);
    };
    insertProduct(QStringLiteral("p1"));
    EXPECT_EQ(gateSleeper_.pauses, std::vector<milliseconds>(20, milliseconds(50)));
    EXPECT_EQ(productCount(), 1);
}

TEST_F(DbGatewayTest, BackupHeldForeverFailsAfterEveryRerun) {
    DatabaseManager::setBackupInProgress(true);
    EXPECT_THROW(insertProduct(QStringLiteral("p1")), DatabaseLockedException);
    const auto gatePauses = std::count(gateSleeper_.pauses.begin(), gateSleeper_.pauses.end(), milliseconds(50));
    // One run waits 599 pauses of 50 ms, just under 30 seconds, then fails as locked. That failure
    // counts as a lock error, so the whole wait is repeated for six runs: 3594 gate pauses, plus
    // the five growing pauses between runs, which are all longer than 50 ms.
    EXPECT_EQ(gatePauses, 6 * 599);
    EXPECT_EQ(gateSleeper_.pauses.size(), static_cast<size_t>(6 * 599 + 5));
    EXPECT_TRUE(logged_.contains(QStringLiteral("sqlite_gateway:write")));
}

TEST_F(DbGatewayTest, ClosedDatabaseGivesEmptyReadsAndRefusedWrites) {
    db();
    // After close() the gateway does not reopen the connection: reads come back empty and writes
    // throw. Neither counts as a database failure, so the log stays empty.
    manager_->close();
    EXPECT_TRUE(gateway_->query(QStringLiteral("products")).empty());
    EXPECT_TRUE(gateway_->rawQuery(QStringLiteral("SELECT 1")).empty());
    try {
        insertProduct(QStringLiteral("p1"));
        ADD_FAILURE() << "write went through";
    } catch (const DatabaseClosedException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Veritabanı bağlantısı kapalı."));
    }
    EXPECT_TRUE(logged_.isEmpty());
}

TEST_F(DbGatewayTest, EventsAreDeliveredAfterTheOutermostCommitOnly) {
    gateway_->transaction([&] {
        insertProduct(QStringLiteral("p1"));
        publisher_.publish(StockChangedEvent{});
        gateway_->transaction([&] {
            insertProduct(QStringLiteral("p2"));
            publisher_.publish(StockChangedEvent{});
        });
        // Delivery is attempted while the outer transaction is still open, after the inner one has
        // ended. Nothing may arrive yet, because the outer one could still roll back both inserts.
        publisher_.deliverPending();
        EXPECT_TRUE(delivered_.empty());
    });
    publisher_.deliverPending();
    // Both events see 2 products, including the one published when only p1 had been inserted.
    EXPECT_EQ(delivered_, (std::vector<std::int64_t>{2, 2}));

    delivered_.clear();
    // The exception rolls back p3 and discards its event with it. It reaches the caller with its
    // type unchanged, and is logged even though it did not come from SQLite.
    EXPECT_THROW(gateway_->transaction([&] {
                     insertProduct(QStringLiteral("p3"));
                     publisher_.publish(StockChangedEvent{});
                     throw ArgumentError(QStringLiteral("Geçersiz tutar"));
                 }),
                 ArgumentError);
    publisher_.deliverPending();
    EXPECT_TRUE(delivered_.empty());
    EXPECT_EQ(productCount(), 2);
    EXPECT_TRUE(logged_.contains(QStringLiteral("sqlite_gateway:write")));
}

TEST_F(DbGatewayTest, RerunAfterALockDeliversTheEventsOfTheSuccessfulRunOnce) {
    int runs = 0;
    gateway_->transaction([&] {
        publisher_.publish(StockChangedEvent{});
        insertProduct(QStringLiteral("p1"));
        // Failing after the publish and the insert makes the rerun meaningful. The rollback must
        // remove p1, or the second insert would hit a duplicate id, and must drop the first event,
        // or two would be delivered. A transaction body can thus run more than once, while
        // captured variables such as runs keep their changes.
        if (++runs == 1) throw SqliteError(QStringLiteral("step: database is locked"), 5);
    });
    publisher_.deliverPending();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(delivered_, (std::vector<std::int64_t>{1}));
}

TEST_F(DbGatewayTest, TransactionResultAndTrackedCount) {
    const auto lock = makeLock(std::nullopt);
    DatabaseManager::setGlobalCutoffMaintenanceLock(lock);
    IDbTransactionRunner& runner = *gateway_;  // what the legacy services are given
    const int countInside = runner.transaction([&] {
        insertProduct(QStringLiteral("p1"));
        return lock->state().activeWriteCount;
    });
    EXPECT_EQ(countInside, 1);  // the transaction counts once; writes inside it are not counted again
    // The duplicate id makes this transaction fail, which checks that the active count returns to
    // 0 on the error path too.
    EXPECT_THROW(gateway_->transaction([&] { insertProduct(QStringLiteral("p1")); }), SqliteError);
    EXPECT_EQ(lock->state().activeWriteCount, 0);
}

TEST_F(DbGatewayTest, FailedReadsAreLoggedExceptForTelemetryTable) {
    EXPECT_THROW(gateway_->rawQuery(QStringLiteral("SELECT * FROM nowhere")), SqliteError);
    DbQueryOptions badFilter;
    badFilter.where = QStringLiteral("nope = 1");
    EXPECT_THROW(gateway_->query(QStringLiteral("products"), badFilter), SqliteError);
    db().exec(QStringLiteral("DROP TABLE client_telemetry_logs"));
    EXPECT_THROW(gateway_->query(QStringLiteral("client_telemetry_logs")), SqliteError);
    // Comparing the whole list shows that the failed read of client_telemetry_logs still throws
    // but leaves no log entry.
    EXPECT_EQ(logged_, (QStringList{QStringLiteral("sqlite_gateway:rawQuery"),
                                    QStringLiteral("sqlite_gateway:query:products")}));
}

TEST_F(DbGatewayTest, StatementsBindValuesAndRefuseOddNames) {
    insertProduct(QStringLiteral("p1"));
    insertProduct(QStringLiteral("p2"));
    // The value would end the statement if it were pasted into the SQL. The count of 2 further
    // down confirms that it was stored as plain text.
    EXPECT_EQ(gateway_->update(QStringLiteral("products"), {{QStringLiteral("name"), QStringLiteral("x'); DROP TABLE products;--")}},
                               QStringLiteral("id = ?"), {QStringLiteral("p1")}),
              1);
    DbQueryOptions page;
    page.columns = QStringList{QStringLiteral("id"), QStringLiteral("name")};
    // The order makes the page predictable: offset 1 skips p1 and limit 1 leaves p2.
    page.orderBy = QStringLiteral("id");
    page.limit = 1;
    page.offset = 1;
    const auto rows = gateway_->query(QStringLiteral("products"), page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].textOr(QStringLiteral("id")), QStringLiteral("p2"));
    EXPECT_EQ(gateway_->insert(QStringLiteral("sync_cursor_v4"),
                               {{QStringLiteral("key"), QStringLiteral("global")}, {QStringLiteral("cursor"), std::int64_t{1}}}),
              1);
    // The same key is inserted again with conflicts ignored, and the result is 1 as before. A
    // caller cannot tell from that value whether a new row was stored.
    EXPECT_EQ(gateway_->insert(QStringLiteral("sync_cursor_v4"),
                               {{QStringLiteral("key"), QStringLiteral("global")}, {QStringLiteral("cursor"), std::int64_t{2}}},
                               ConflictAlgorithm::ignore),
              1);
    // A table name cannot be bound as a value, so it is checked first and fails as ArgumentError,
    // not as an SQL error.
    EXPECT_THROW(gateway_->query(QStringLiteral("products; DROP TABLE products")), ArgumentError);
    EXPECT_THROW(insertProduct(QStringLiteral("p1")), SqliteError);
    EXPECT_EQ(productCount(), 2);
    EXPECT_EQ(gateway_->rawDelete(QStringLiteral("DELETE FROM products WHERE id = ?"), {QStringLiteral("p2")}), 1);
}

TEST_F(DbGatewayTest, FixedConnectionGatewayNeverOpensOrClosesIt) {
    SqliteConnection fixed(file(QStringLiteral("core.db")));
    fixed.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    DbGatewayImpl core(fixed, publisher_);
    core.transaction([&] { core.insert(QStringLiteral("t"), {{QStringLiteral("x"), std::int64_t{7}}}); });
    EXPECT_EQ(core.rawQuery(QStringLiteral("SELECT x FROM t")).size(), 1u);
    // The transaction and the read used the connection handed in; a cached one here would mean the
    // gateway had turned to the manager.
    EXPECT_EQ(manager_->cachedConnection(), nullptr);
    // The connection's owner closes it, and the gateway notices through isClosed() and behaves
    // like one whose manager was closed.
    fixed.close();
    EXPECT_TRUE(core.isClosed());
    EXPECT_TRUE(core.query(QStringLiteral("t")).empty());
    EXPECT_THROW(core.insert(QStringLiteral("t"), {{QStringLiteral("x"), std::int64_t{8}}}), DatabaseClosedException);
}

TEST_F(DbGatewayTest, ConnectionsTheManagerLetsGoKeepNoPreparedStatements) {
    // Rows persist between the two passes: reset runs first and leaves one product, close runs
    // second and leaves two.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "reset");
        SqliteConnection& first = db();
        insertProduct(close ? QStringLiteral("c") : QStringLiteral("r"));
        ASSERT_FALSE(gateway_->rawQuery(QStringLiteral("SELECT id FROM products")).empty());
        ASSERT_GT(first.cachedStatementCount(), 0u);
        if (close) {
            manager_->close();
        } else {
            manager_->reset();
        }
        EXPECT_EQ(first.cachedStatementCount(), 0u);
        // After close() the connection has to be obtained again explicitly, whereas after reset()
        // the gateway's next query gets one itself.
        if (close) db();
        // The next connection prepares its own and sees every committed row.
        EXPECT_EQ(gateway_->rawQuery(QStringLiteral("SELECT id FROM products")).size(), close ? 2u : 1u);
    }
}

TEST_F(DbGatewayTest, RolledBackWriteLeavesNoStatementHoldingTheDatabase) {
    EXPECT_THROW(gateway_->transaction([&] {
        insertProduct(QStringLiteral("p1"));
        // A failed ASSERT here returns from the lambda only, so the transaction would end normally
        // and the outer EXPECT_THROW would report it.
        ASSERT_EQ(gateway_->rawQuery(QStringLiteral("SELECT id FROM products")).size(), 1u);
        throw StateError(QStringLiteral("boom"));
    }), StateError);
    EXPECT_EQ(productCount(), 0);
    // Another connection can take the write lock at once: nothing of ours is left mid-step.
    SqliteConnection other(dbPath());
    // Without a busy timeout a lock still held shows up as an immediate error instead of a wait.
    other.setBusyTimeout(0);
    EXPECT_NO_THROW(other.exec(QStringLiteral("BEGIN IMMEDIATE; DELETE FROM products; COMMIT")));
    // SQLite refuses to drop a table while a statement on the same connection is still active, so
    // this checks our own side as well.
    EXPECT_NO_THROW(db().exec(QStringLiteral("CREATE TABLE after_rollback (x INTEGER); DROP TABLE after_rollback")));
}

TEST_F(DbGatewayTest, AWriteFromAnotherThreadIsRefusedWithoutReopeningTheConnection) {
    SqliteConnection& before = db();
    QString refusal;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            // The exception is caught inside the thread, because it must not leave the thread's
            // function. The text is read only after wait() has returned, so the two threads do not
            // touch it at once.
            insertProduct(QStringLiteral("p1"));
        } catch (const StateError& error) {
            refusal = error.message();
        }
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(10000));
    EXPECT_EQ(refusal, QStringLiteral("sqlite_wrong_thread: ") + dbPath());
    // The same address shows that the manager kept its connection and did not treat the refusal as
    // a reason to replace it.
    EXPECT_EQ(&db(), &before) << "a refusal is no stale connection";
    EXPECT_EQ(productCount(), 0);
}

TEST_F(DbGatewayTest, TableNamesAreCheckedExactlyAsTheIdentifierPattern) {
    // The pattern the check must keep agreeing with, trailing-newline quirk included.
    const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The end anchor also matches before one final newline, so "products\n" is accepted while
    // "t\n\n" and a lone "\n" are refused. Letters outside ASCII, as in "ürün", are refused too.
    const QStringList names{QStringLiteral("products"), QStringLiteral("_t9"), QStringLiteral("products\n"),
                            QString(),                  QStringLiteral("\n"), QStringLiteral("9t"),
                            QStringLiteral("a b"),      QStringLiteral("a-b"), QStringLiteral("ürün"),
                            QStringLiteral("t\n\n"),    QStringLiteral("\nt"), QStringLiteral("t;--")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Only ArgumentError counts as a refusal. A query that succeeds and one that fails in
        // SQLite both mean the name was accepted.
        bool refused = false;
        try {
            gateway_->query(name);
        } catch (const ArgumentError&) {
            refused = true;
        } catch (const SqliteError&) {
            // Passed the check; the table just does not exist.
        }
        EXPECT_EQ(refused, !pattern.match(name).hasMatch());
    }
}

}  // namespace
}  // namespace korvala::testing
