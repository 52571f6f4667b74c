/*
 * Runs the SQLite wrapper against a real database file and checks its results as well as its
 * refusals. The fixture opens one connection with a table t, and the tests reach it through db_.
 * Where the question is what has really been committed, a second connection to the same file does
 * the reading, because the writing connection also sees its own uncommitted rows. The transaction
 * tests rely on block scope: a guard that leaves its block without commit() undoes its work, so
 * moving a brace changes what is tested. Refused work shows up as StateError, errors from SQLite
 * itself as SqliteError.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDialog>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <functional>
#include <limits>
#include <optional>

#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

class SqliteTest : public testing::TempDirTest {
protected:
    // The base SetUp comes first, so that it has run before file() is asked for a path.
    void SetUp() override {
        TempDirTest::SetUp();
        db_ = std::make_unique<SqliteConnection>(file("test.db"));
        db_->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL, data BLOB)");
    }
    // A query that gives no value reads as -1, which cannot be mistaken for the 0 of an empty
    // table.
    std::int64_t count() { return db_->queryInt64("SELECT COUNT(*) FROM t").value_or(-1); }
    std::unique_ptr<SqliteConnection> db_;
};

TEST_F(SqliteTest, TypedBindsAndNullAwareReads) {
    auto insert = db_->prepare("INSERT INTO t (name, amount, data) VALUES (?, ?, ?)");
    // The blob is given with an explicit length because its first byte is zero. Taken as a C
    // string it would be empty, and the size check of 2 below would fail.
    insert.bind(1, QStringLiteral("Çiğdem İşler")).bind(2, 12.5).bind(3, QByteArray("\x00\x01", 2));
    // An INSERT yields no row, so step() answers false even though it succeeded.
    EXPECT_FALSE(insert.step());
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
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
    // A column that is not in the result throws, while a null in a known column reads as an empty
    // optional. A misspelt name therefore cannot pass for missing data.
    EXPECT_THROW(rows[0].value("missing"), StateError);
}

TEST_F(SqliteTest, IntegerReadOfARealKeepsItsValueOrRefuses) {
    struct Case {
        const char* sql;
        std::optional<std::int64_t> value;  // none: refused
    };
    // A real is read as an integer only when nothing is lost: 42.0 gives 42, 2.5 is refused.
    // 9.3e18 lies beyond the largest 64-bit integer, about 9.22e18, and 9e999 overflows to
    // infinity, so both are refused. The lowest 64-bit integer is a power of two, hence exact as a
    // real, and must still be accepted. Text made of digits is converted, so '15' gives 15.
    const Case cases[] = {
        {"SELECT 42.0 AS v", 42},
        {"SELECT -7.0 AS v", -7},
        {"SELECT 2.5 AS v", std::nullopt},
        {"SELECT -0.1 AS v", std::nullopt},
        {"SELECT 9.3e18 AS v", std::nullopt},
        {"SELECT -9.3e18 AS v", std::nullopt},
        {"SELECT 9e999 AS v", std::nullopt},
        {"SELECT -9223372036854775808.0 AS v", std::numeric_limits<std::int64_t>::min()},
        {"SELECT 12 AS v", 12},
        {"SELECT '15' AS v", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const SqliteRow row = *db_->queryOne(QString::fromLatin1(c.sql));
        if (c.value) {
            EXPECT_EQ(row.int64("v"), c.value);
        } else {
            EXPECT_THROW(row.int64("v"), StateError);
        }
    }
}

TEST_F(SqliteTest, ErrorsCarryCodesAndStatementsStayUsable) {
    db_->exec("CREATE TABLE u (k TEXT UNIQUE)");
    db_->execute("INSERT INTO u VALUES (?)", {QString("a")});
    try {
        // The same key again breaks the UNIQUE rule. The error must be told apart from a lock
        // error, since waiting and trying again could not cure it.
        db_->execute("INSERT INTO u VALUES (?)", {QString("a")});
        FAIL() << "duplicate accepted";
    } catch (const SqliteError& error) {
        EXPECT_TRUE(error.isConstraintError());
        EXPECT_FALSE(error.isLockError());
    }
    EXPECT_THROW(db_->prepare("SELEC nothing"), SqliteError);
    // The connection still answers after two failed statements, and the names come in the order
    // the table declares them.
    EXPECT_EQ(db_->columnNames("t"), (std::vector<QString>{"id", "name", "amount", "data"}));
}

TEST_F(SqliteTest, NestedGuardIsASavepointThatUndoesOnlyItsOwnWrites) {
    // A separate connection sees committed rows only, which makes it the witness for what the
    // outer transaction has not yet published.
    SqliteConnection other(file("test.db"));
    {
        SqliteTransaction outer(*db_);
        db_->execute("INSERT INTO t (name) VALUES ('a')");
        {
            SqliteTransaction kept(*db_);
            EXPECT_FALSE(kept.isOutermost());
            EXPECT_EQ(db_->currentTransaction(), &kept);
            db_->execute("INSERT INTO t (name) VALUES ('b')");
            kept.commit();
        }
        {
            SqliteTransaction dropped(*db_);
            db_->execute("INSERT INTO t (name) VALUES ('c')");
            // Left without commit: the caller caught a failure and goes on.
        }
        EXPECT_EQ(db_->currentTransaction(), &outer);
        db_->execute("INSERT INTO t (name) VALUES ('d')");
        EXPECT_EQ(other.queryInt64("SELECT COUNT(*) FROM t"), 0) << "nothing is durable before the outer commit";
        outer.commit();
    }
    // Of the four rows, c went with its dropped guard, while b was kept by its own guard and then
    // committed with a and d.
    EXPECT_EQ(other.queryText("SELECT group_concat(name, '') FROM t"), QStringLiteral("abd"));
    EXPECT_FALSE(db_->inTransaction());
}

// A commit callback of a nested guard waits for the outermost commit, because until then its
// writes can still be undone. Its end callback does not wait: "kept ended" is logged as soon as
// the inner commit is done. A dropped guard runs its rollback callback at once and loses its
// commit callback.
TEST_F(SqliteTest, CallbacksFollowTheWritesTheyBelongTo) {
    std::vector<QString> log;
    const auto note = [&log](const char* what) { return [&log, what] { log.push_back(QString::fromLatin1(what)); }; };
    {
        SqliteTransaction outer(*db_);
        outer.onEnd([&](bool committed) { log.push_back(committed ? "outer ended" : "outer ended badly"); });
        {
            SqliteTransaction inner(*db_);
            inner.onCommit(note("kept commit"));
            inner.onRollback(note("kept rollback"));
            inner.onEnd([&](bool committed) { log.push_back(committed ? "kept ended" : "kept ended badly"); });
            inner.commit();
        }
        {
            SqliteTransaction inner(*db_);
            inner.onCommit(note("dropped commit"));
            inner.onRollback(note("dropped rollback"));
        }
        EXPECT_EQ(log, (std::vector<QString>{"kept ended", "dropped rollback"}));
        // By the time commit callbacks run, the end callback has been heard. The exception must
        // neither leave commit(), where nothing here would catch it, nor keep the callback
        // registered after it from running.
        outer.onCommit([] { throw std::runtime_error("listener failed"); });
        outer.onCommit(note("outer commit"));
        outer.commit();
    }
    EXPECT_EQ(log, (std::vector<QString>{"kept ended", "dropped rollback", "outer ended", "kept commit", "outer commit"}));

    // Undone with the outer transaction, a released guard's rollback callbacks run as well.
    log.clear();
    {
        SqliteTransaction outer(*db_);
        // Declared after outer, inner is destroyed first. Its commit has already released it, so
        // the later undoing of outer is what calls its rollback callback.
        SqliteTransaction inner(*db_);
        inner.onCommit(note("inner commit"));
        inner.onRollback(note("inner rollback"));
        inner.commit();
    }
    EXPECT_EQ(log, std::vector<QString>{"inner rollback"});
}

// A whole transaction's nested guards run no savepoint; one that fails takes everything with
// it, even when its caller catches the failure and goes on.
TEST_F(SqliteTest, GuardsNestedInAWholeTransactionJoinItAndAFailedOneSpoilsIt) {
    int savepoints = 0;
    // The trace hook hands over the text of each statement as it starts. The lambda captures
    // nothing, since SQLite takes a plain function pointer, and so the counter travels through the
    // context argument.
    sqlite3_trace_v2(
        db_->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* text) {
            if (QByteArray(static_cast<const char*>(text)).startsWith("SAVEPOINT")) ++*static_cast<int*>(context);
            return 0;
        },
        &savepoints);
    SqliteConnection other(file("test.db"));
    struct Case {
        const char* name;
        bool isStepFailing;
    };
    for (const Case& c : {Case{"every step kept", false}, Case{"a step failed and was caught", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one table. The first commits its four rows, which would otherwise be
        // counted in the second.
        db_->exec("DELETE FROM t");
        savepoints = 0;
        std::vector<QString> log;
        {
            SqliteTransaction whole(*db_, SqliteTransaction::Mode::Immediate, SqliteTransaction::Nesting::Whole);
            whole.onEnd([&](bool committed) { log.push_back(committed ? "whole committed" : "whole undone"); });
            db_->execute("INSERT INTO t (name) VALUES ('a')");
            {
                SqliteTransaction step(*db_);
                EXPECT_EQ(db_->currentTransaction(), &step);
                db_->execute("INSERT INTO t (name) VALUES ('b')");
                {
                    SqliteTransaction inner(*db_);
                    db_->execute("INSERT INTO t (name) VALUES ('c')");
                    inner.commit();
                }
                // In the failing case this is not heard when step leaves its block but only when
                // the whole transaction is undone, after the end callback of whole.
                step.onRollback([&] { log.push_back("step undone"); });
                if (!c.isStepFailing) step.commit();
            }
            EXPECT_EQ(db_->currentTransaction(), &whole);
            EXPECT_TRUE(log.empty()) << "a joined step's writes stay until the whole ends";
            // Work after the failed step is still accepted. The refusal comes at whole.commit(),
            // and row d is lost with the others.
            db_->execute("INSERT INTO t (name) VALUES ('d')");
            if (c.isStepFailing) {
                EXPECT_THROW(whole.commit(), StateError);
            } else {
                whole.commit();
            }
        }
        EXPECT_EQ(savepoints, 0);
        EXPECT_FALSE(db_->inTransaction());
        if (c.isStepFailing) {
            EXPECT_EQ(other.queryInt64("SELECT COUNT(*) FROM t"), 0);
            EXPECT_EQ(log, (std::vector<QString>{"whole undone", "step undone"}));
        } else {
            EXPECT_EQ(other.queryText("SELECT group_concat(name, '') FROM t"), QStringLiteral("abcd"));
            EXPECT_EQ(log, std::vector<QString>{"whole committed"});
        }
    }
    // The counter is a local of this test while the connection belongs to the fixture, so the hook
    // is taken off before the counter goes away.
    sqlite3_trace_v2(db_->handle(), 0, nullptr, nullptr);

    // Nested in an ordinary transaction, the nesting asked for is the enclosing one's.
    SqliteTransaction outer(*db_);
    // Asking for Whole has no effect here: dropping a nested guard undoes only row f, and the
    // commit after it succeeds. The expected text "e" also relies on the failing case running last
    // above, since it leaves the table empty.
    SqliteTransaction notWhole(*db_, SqliteTransaction::Mode::Immediate, SqliteTransaction::Nesting::Whole);
    db_->execute("INSERT INTO t (name) VALUES ('e')");
    {
        SqliteTransaction dropped(*db_);
        db_->execute("INSERT INTO t (name) VALUES ('f')");
    }
    notWhole.commit();
    outer.commit();
    EXPECT_EQ(other.queryText("SELECT group_concat(name, '') FROM t"), QStringLiteral("e"));
}

TEST_F(SqliteTest, TransactionEndedBySqliteItselfRefusesFurtherWork) {
    SqliteTransaction outer(*db_);
    // Goes through the raw handle so that the wrapper is not told. SQLite is then back in
    // autocommit mode, where the next insert would be committed by itself.
    db_->execute("INSERT INTO t (name) VALUES ('a')");
    // What a full disk or an I/O error does to the transaction behind the wrapper's back.
    ASSERT_EQ(sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        db_->execute("INSERT INTO t (name) VALUES ('b')");
        ADD_FAILURE() << "a row would have committed on its own";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "sqlite_transaction_lost: " + file("test.db"));
    }
    // The guard must not report success for writes that are gone. After the failed commit the
    // connection is out of the transaction and can be read again.
    EXPECT_THROW(outer.commit(), StateError);
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_EQ(count(), 0);
}

TEST_F(SqliteTest, StatementFromANestedEventLoopInsideATransactionIsRefused) {
    struct Case {
        const char* name;
        std::function<void(std::function<void()>)> runNestedLoop;
    };
    // Both loops run on the thread that owns the connection, so the thread check cannot catch
    // them. The zero timer fires once the loop is running, that is, while the caller's transaction
    // is still open further up the stack.
    const Case cases[] = {
        {"modal dialog",
         [](std::function<void()> inside) {
             QDialog dialog;
             QTimer::singleShot(0, &dialog, [&] {
                 inside();
                 dialog.reject();
             });
             dialog.exec();
         }},
        {"event loop of a wait",
         [](std::function<void()> inside) {
             QEventLoop loop;
             QTimer::singleShot(0, &loop, [&] {
                 inside();
                 loop.quit();
             });
             loop.exec();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db_->exec("DELETE FROM t");
        QString refusal;
        // The exception is caught inside the callback, because Qt does not support exceptions that
        // pass through its event loop. The message is kept for the check afterwards.
        const auto timerWork = [&] {
            try {
                db_->execute("INSERT INTO t (name) VALUES ('from the loop')");
            } catch (const StateError& error) {
                refusal = error.message();
            }
        };
        SqliteTransaction transaction(*db_);
        db_->execute("INSERT INTO t (name) VALUES ('body')");
        c.runNestedLoop(timerWork);
        EXPECT_EQ(refusal, "sqlite_nested_event_loop: " + file("test.db"));
        // The refusal leaves the open transaction usable: it commits, with its own row only.
        transaction.commit();
        EXPECT_EQ(db_->queryText("SELECT group_concat(name) FROM t"), QStringLiteral("body"));

        // Without an open transaction the same work runs.
        refusal.clear();
        // The guard is still in scope but already committed, so what counts is the open
        // transaction and not the guard's lifetime. The two rows are "body" and the one the timer
        // now adds.
        c.runNestedLoop(timerWork);
        EXPECT_TRUE(refusal.isEmpty());
        EXPECT_EQ(count(), 2);
    }
}

TEST_F(SqliteTest, StatementFromAnotherThreadIsRefused) {
    QString refusal;
    std::optional<std::int64_t> ownCount;
    // Exceptions are caught on the worker, since one that left the thread function would end the
    // process.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            db_->queryInt64("SELECT COUNT(*) FROM t");
        } catch (const StateError& error) {
            refusal = error.message();
        }
        // A connection opened on the worker is that worker's own.
        SqliteConnection own(file("test.db"));
        ownCount = own.queryInt64("SELECT COUNT(*) FROM t");
    }));
    thread->start();
    // Waiting for the worker to finish is also what makes it right to read refusal and ownCount
    // here without a lock.
    ASSERT_TRUE(thread->wait(10000));
    EXPECT_EQ(refusal, "sqlite_wrong_thread: " + file("test.db"));
    EXPECT_EQ(ownCount, 0);
    EXPECT_EQ(count(), 0);
}

TEST_F(SqliteTest, ClosedConnectionRefusesWork) {
    // Prepared before the close on purpose, so that a statement outlives the open connection.
    auto statement = db_->prepare("SELECT 1");
    db_->close();
    EXPECT_FALSE(db_->isOpen());
    EXPECT_THROW(db_->exec("SELECT 1"), StateError);
    // The statement made before the close still finalizes cleanly in its destructor.
}

TEST_F(SqliteTest, MemoryDatabasesAreSeparate) {
    // SQLite gives each connection to ":memory:" a database of its own, so the equal names must
    // not lead to shared tables.
    SqliteConnection a(":memory:");
    SqliteConnection b(":memory:");
    a.exec("CREATE TABLE x (v)");
    EXPECT_TRUE(a.tableExists("x"));
    EXPECT_FALSE(b.tableExists("x"));
}

}  // namespace
}  // namespace korvala
