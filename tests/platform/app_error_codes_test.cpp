/*
 * Provokes real failures and checks that each comes out as an error with the expected
 * AppErrorCode, retry flag and SQLite code. Most rows of the main table drive two connections on
 * one database, damaged files, or a deliberately slow local HTTP server; outcomeOf turns whatever
 * is thrown into plain values to compare. The rows share the connections, the server and a count
 * of ended fetches, so they depend on their order and on the final wait. A second test checks the
 * error class and its helper functions alone.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <functional>
#include <memory>

#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/sqlite.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::TempDirTest;

// What one failure reported. The defaults are also what outcomeOf returns when nothing was thrown,
// next to a recorded test failure.
struct Outcome {
    AppErrorCode code = AppErrorCode::unknown;
    bool isRetryable = false;
    int sqliteCode = 0;
};

// The SqliteError handler stands first because it alone can read code(); other AppErrors report 0
// there. An exception of another type is not caught here and leaves the function.
Outcome outcomeOf(const std::function<void()>& failing) {
    try {
        failing();
    } catch (const SqliteError& error) {
        return {error.errorCode(), error.isRetryable(), error.code()};
    } catch (const AppError& error) {
        return {error.errorCode(), error.isRetryable(), 0};
    }
    ADD_FAILURE() << "did not fail";
    return {};
}

// Counts its own end, so a test can see a dropped fetch still finish.
QCoro::Task<QByteArray> fetch(QNetworkAccessManager* network, QUrl url, std::shared_ptr<int> ended) {
    // The coroutine frame owns the reply, and url and ended are taken by value, so they stay valid
    // after the caller has let go of the task. The network manager is a plain pointer and must
    // outlive the fetch.
    std::unique_ptr<QNetworkReply> reply(network->get(QNetworkRequest(url)));
    co_await qCoro(reply.get(), &QNetworkReply::finished);
    ++*ended;
    co_return reply->readAll();
}

// Turns a failed task back into an ordinary exception, so asynchronous rows fit the same table as
// the SQLite ones. A task that succeeds throws nothing, which outcomeOf then records as "did not
// fail".
template <typename T>
void rethrowIfFailed(QCoro::Task<T> task) {
    if (const auto failure = testing::waitForFailure(std::move(task))) std::rethrow_exception(failure);
}

class AppErrorCodesTest : public TempDirTest {
protected:
    // Leaves a file with one row, 'a', in a UNIQUE column, which the constraint row later collides
    // with. The connection used here closes on return, so the callers open their own.
    QString database(const QString& name) {
        SqliteConnection db(file(name));
        db.exec(QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT UNIQUE);"
                               "INSERT INTO t (v) VALUES ('a');"));
        return file(name);
    }
};

TEST_F(AppErrorCodesTest, EachFailureCarriesItsCodeAndWhetherItMayBeRetried) {
    const QString path = database(QStringLiteral("kasa.db"));
    SqliteConnection holder(path);
    SqliteConnection writer(path);
    // With no busy timeout the writer gets SQLITE_BUSY at once instead of waiting for the holder's
    // lock.
    writer.setBusyTimeout(0);

    const QString notADatabase = file(QStringLiteral("metin.db"));
    ASSERT_TRUE(testing::writeFile(notADatabase, QByteArray(8192, 'x')));
    const QString damaged = file(QStringLiteral("bozuk.db"));
    {
        // The inner scope closes this connection before the file is overwritten below. Fifty blobs
        // of 3000 bytes make about 150 kB, so the table reaches far beyond the overwritten range.
        SqliteConnection db(damaged);
        db.exec(QStringLiteral("CREATE TABLE big (b BLOB); INSERT INTO big SELECT randomblob(3000) FROM "
                               "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) SELECT i FROM n);"));
    }
    {
        QFile raw(damaged);
        ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
        // Bytes 8192 to 24575 are overwritten. The header and schema at the start stay intact, so
        // the file still opens and the damage shows when the query reads the table.
        raw.seek(4096 * 2);
        raw.write(QByteArray(4096 * 4, '\x5a'));
    }

    testing::FakeHttpServer server;
    ASSERT_TRUE(server.listen());
    testing::ScriptedResponse slow = testing::ScriptedResponse::json(200, "{}");
    // The answer must come later than both the 200 ms limit and the 50 ms owner reset below, or
    // those rows would see a successful fetch.
    slow.delay = std::chrono::milliseconds(600);
    server.script("GET", QStringLiteral("/yavas"), slow);
    QNetworkAccessManager network;
    QObject owner;
    const auto fetchesEnded = std::make_shared<int>(0);
    const QUrl slowUrl = server.url(QStringLiteral("/yavas"));

    struct Case {
        const char* name;
        std::function<void()> failing;
        AppErrorCode code;
        bool isRetryable;
        // A value up to 255 is compared with the low byte of the reported code, so SQLITE_BUSY (5)
        // also accepts an extended form such as 517. A larger one must match in full:
        // SQLITE_CONSTRAINT_UNIQUE is 19 + 8 * 256 = 2067.
        int sqliteCode;  // 0: not an SQLite failure
    };
    const Case cases[] = {
        {"busy: another connection writes",
         [&] {
             // The transaction is still open when the writer inserts. It has to end as the
             // exception leaves the lambda, because later rows write to the same file.
             SqliteTransaction held(holder);
             holder.execute(QStringLiteral("INSERT INTO t (v) VALUES ('b')"));
             writer.execute(QStringLiteral("INSERT INTO t (v) VALUES ('c')"));
         },
         AppErrorCode::lockedBusy, true, SQLITE_BUSY},
        {"locked: a table dropped under its own reader",
         [&] {
             // A stepped but unfinished SELECT keeps the table in use on the same connection,
             // which gives SQLITE_LOCKED rather than SQLITE_BUSY. The DROP fails, so the table is
             // still there for the next row.
             auto reading = writer.prepare(QStringLiteral("SELECT * FROM t"));
             reading.step();
             writer.exec(QStringLiteral("DROP TABLE t"));
         },
         AppErrorCode::lockedBusy, true, SQLITE_LOCKED},
        {"unique constraint", [&] { writer.execute(QStringLiteral("INSERT INTO t (v) VALUES ('a')")); },
         AppErrorCode::constraint, false, SQLITE_CONSTRAINT_UNIQUE},
        {"damaged pages",
         [&] {
             SqliteConnection db(damaged, SqliteConnection::OpenMode::ReadOnly);
             db.query(QStringLiteral("SELECT sum(length(b)) FROM big"));
         },
         AppErrorCode::corruptFile, false, SQLITE_CORRUPT},
        {"not a database",
         [&] {
             SqliteConnection db(notADatabase, SqliteConnection::OpenMode::ReadOnly);
             db.query(QStringLiteral("SELECT * FROM sqlite_master"));
         },
         AppErrorCode::corruptFile, false, SQLITE_NOTADB},
        {"disk write failed", [] { throw SqliteError(QStringLiteral("step: disk I/O error"), SQLITE_IOERR_WRITE); },
         AppErrorCode::io, false, SQLITE_IOERR_WRITE},
        {"HTTP answer later than the time limit",
         [&] {
             rethrowIfFailed(GuardedTaskRunner::guarded(&owner, fetch(&network, slowUrl, fetchesEnded),
                                                        std::chrono::milliseconds(200)));
         },
         AppErrorCode::timeout, true, 0},
        {"owner gone while the task ran",
         [&] {
             auto context = std::make_unique<QObject>();
             auto task = GuardedTaskRunner::guarded(context.get(), fetch(&network, slowUrl, fetchesEnded));
             // The timer fires while rethrowIfFailed is waiting for the task, so the owner
             // disappears in the middle of the fetch. No time limit is passed here, which leaves
             // the lost owner as the cause.
             QTimer::singleShot(50, [&] { context.reset(); });
             rethrowIfFailed(std::move(task));
         },
         AppErrorCode::cancelled, false, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = outcomeOf(row.failing);
        EXPECT_EQ(outcome.code, row.code);
        EXPECT_EQ(outcome.isRetryable, row.isRetryable);
        // Damage is reported in more than one extended form; the rows name the exact one where it matters.
        EXPECT_EQ(row.sqliteCode > 0xff ? outcome.sqliteCode : outcome.sqliteCode & 0xff, row.sqliteCode);
    }
    // The two slow rows each started a fetch that was still waiting when its row ended. Events are
    // processed until both finish, at most 60 seconds, while the network manager and server are
    // still alive.
    QElapsedTimer waited;
    waited.start();
    while (*fetchesEnded < 2 && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(*fetchesEnded, 2);  // dropped, not stopped: both fetches still reached their end
}

TEST(AppErrorTest, TheUserTextIsItsOwnFieldAndPlainErrorsStayUnknown) {
    const AppError withText(AppErrorCode::refusedByRule, QStringLiteral("credit_limit"), QStringLiteral("Kredi limiti aşıldı."));
    EXPECT_EQ(withText.message(), QStringLiteral("credit_limit"));
    EXPECT_EQ(withText.userMessage(), QStringLiteral("Kredi limiti aşıldı."));
    // With a single text and no code, that text serves as the user message too.
    EXPECT_EQ(AppError(QStringLiteral("Kayıt bulunamadı.")).userMessage(), QStringLiteral("Kayıt bulunamadı."));
    // Exceptions from outside the AppError family count as unknown and are not retried.
    EXPECT_EQ(errorCodeOf(std::runtime_error("x")), AppErrorCode::unknown);
    EXPECT_FALSE(isRetryableError(std::runtime_error("x")));
    EXPECT_TRUE(isRetryableError(AppError(AppErrorCode::network, QStringLiteral("offline"))));
}

}  // namespace
}  // namespace korvala
