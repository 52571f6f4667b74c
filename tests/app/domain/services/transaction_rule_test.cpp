/*
 * Runs one set of nesting scenarios through six ways of opening a database transaction and checks
 * that they agree on which rows survive and, where events are held, which events go out. A writer
 * inserts a name and then publishes an event carrying the same name, so the surviving rows and the
 * delivered events can be compared with one expected list. The fixture keeps three databases and
 * one shared publisher. Three tests use them: the full grid of entries and scenarios, a mix of
 * entries nested on one connection, and work started from a dialog's event loop while a
 * transaction is open.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_transaction_runner.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "domain/events/event_publisher.h"
#include "domain/events/ledger_events.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

// One way into a transaction: `run` opens one (a savepoint when nested) around `body`, and
// `write` adds a row and announces it inside whatever transaction is open.
struct Entry {
    const char* name;
    // Not owned: it points at a connection held by the fixture, so an Entry is usable only until
    // TearDown. It must be the connection that `run` and `write` use, because the tests clear and
    // read the rows through it.
    SqliteConnection* connection;
    std::function<void(const std::function<void()>&)> run;
    std::function<void(const QString&)> write;
    // Entries that hold the events published inside their transactions.
    bool holdsEvents;
};

// A type of its own lets the scenarios catch just the failure they inject; another StateError,
// such as a refused transaction, still escapes and fails the test.
struct Failure : StateError {
    Failure() : StateError(QStringLiteral("injected")) {}
};

// The same rule for every entry: the outermost call is the transaction, a nested call a
// savepoint whose failure undoes its own rows and events and reaches its caller.
struct Case {
    const char* name;
    std::function<void(const Entry&)> scenario;
    // Names in insertion order. They are the expected rows for every entry and also the expected
    // events for entries that hold them.
    QStringList committed;
};

const Case cases[] = {
    {"inner fails and is caught: the outer commits only its own rows",
     [](const Entry& e) {
         e.run([&] {
             e.write("a");
             try {
                 e.run([&] {
                     e.write("b");
                     throw Failure();
                 });
             } catch (const Failure&) {
             }
             // Written after the caught failure, so it shows that the outer transaction is still
             // usable once the savepoint is undone.
             e.write("c");
         });
     },
     {"a", "c"}},
    {"inner fails and escapes: nothing",
     [](const Entry& e) {
         EXPECT_THROW(e.run([&] {
             e.write("a");
             e.run([&] {
                 e.write("b");
                 throw Failure();
             });
         }),
                      Failure);
     },
     {}},
    {"inner succeeds, outer fails: nothing",
     [](const Entry& e) {
         EXPECT_THROW(e.run([&] {
             e.write("a");
             // This inner call ends normally, yet its row must vanish too: finishing a savepoint
             // commits nothing while the outer transaction can still fail.
             e.run([&] { e.write("b"); });
             throw Failure();
         }),
                      Failure);
     },
     {}},
    {"three levels deep, the deepest caught in the middle",
     [](const Entry& e) {
         e.run([&] {
             e.write("a");
             e.run([&] {
                 e.write("b");
                 try {
                     // Only the innermost savepoint is undone. "b" was written before it and "d"
                     // after it at the middle level, so both stay and the result is a, b, d, e.
                     e.run([&] {
                         e.write("c");
                         throw Failure();
                     });
                 } catch (const Failure&) {
                 }
                 e.write("d");
             });
             e.write("e");
         });
     },
     {"a", "b", "d", "e"}},
};

class TransactionRuleTest : public LegacyDbTest {
protected:
    void SetUp() override {
        LegacyDbTest::SetUp();
        core_ = CoreAppDatabase::open(CoreAppDatabase::inMemoryPath);
        fixed_ = std::make_unique<SqliteConnection>(file(QStringLiteral("fixed.db")));
        // The entries work on three separate databases, so each one needs its own rule_rows table.
        for (SqliteConnection* connection : {&db(), core_->targetDb().get(), fixed_.get()}) {
            connection->exec(QStringLiteral("CREATE TABLE rule_rows (name TEXT NOT NULL)"));
        }
        // The runner and gateways are built from the connections above, so those must exist first.
        // All share one publisher, which makes a single subscription enough to see every event.
        coreRunner_ = std::make_unique<CoreNextTransactionRunner>(core_->targetDb(), events_);
        legacyGateway_ = std::make_unique<DbGatewayImpl>(*manager_, *events_);
        fixedGateway_ = std::make_unique<DbGatewayImpl>(*fixed_, *events_);
        events_->subscribe<CollectionRecordedEvent>(
            [this](const CollectionRecordedEvent& event) { delivered_ << event.transactionId; });
    }
    void TearDown() override {
        // Released in the reverse order of SetUp: the gateways and the runner go before the
        // connections they were built from, and the base fixture closes down last.
        fixedGateway_.reset();
        legacyGateway_.reset();
        coreRunner_.reset();
        fixed_.reset();
        core_.reset();
        LegacyDbTest::TearDown();
    }

    void announce(const QString& name) {
        CollectionRecordedEvent event;
        event.transactionId = name;
        events_->publish(event);
    }
    std::function<void(const QString&)> writerOn(SqliteConnection& connection) {
        // The connection is captured by reference, so the writer must not outlive it. The insert
        // comes first: if it throws, no event is announced for a row that does not exist.
        return [this, &connection](const QString& name) {
            connection.execute(QStringLiteral("INSERT INTO rule_rows (name) VALUES (?)"), {name});
            announce(name);
        };
    }
    std::function<void(const QString&)> writerThrough(DbGateway& gateway) {
        return [this, &gateway](const QString& name) {
            // Inserts through the gateway instead of a bare connection, so the row has to land in
            // the transaction that this same gateway opened.
            gateway.rawInsert(QStringLiteral("INSERT INTO rule_rows (name) VALUES (?)"), {name});
            announce(name);
        };
    }

    std::vector<Entry> entries() {
        SqliteConnection& core = *core_->targetDb();
        return {
            {"platform guard", &core,
             [&core](const std::function<void()>& body) {
                 SqliteTransaction transaction(core);
                 // If body throws, commit is skipped and the guard goes out of scope uncommitted,
                 // which is what must undo the rows of this level.
                 body();
                 transaction.commit();
             },
             writerOn(core), false},
            {"core context", &core,
             [&core](const std::function<void()>& body) {
                 CoreNextTxContext::runInTransaction(core, [&](SqliteConnection&) { body(); });
             },
             writerOn(core), false},
            {"core handle", &core,
             [this](const std::function<void()>& body) { core_->transaction([&](SqliteConnection&) { body(); }); },
             writerOn(core), false},
            {"core runner", &core,
             [this](const std::function<void()>& body) { coreRunner_->transaction(body); }, writerOn(core), true},
            {"legacy gateway over the manager", &db(),
             [this](const std::function<void()>& body) { legacyGateway_->transaction(body); },
             writerThrough(*legacyGateway_), true},
            {"legacy gateway over a fixed connection", fixed_.get(),
             [this](const std::function<void()>& body) { fixedGateway_->transaction(body); },
             writerThrough(*fixedGateway_), true},
        };
    }

    static QStringList rowsOf(SqliteConnection& connection) {
        QStringList names;
        // Ordering by rowid gives insertion order, which lets the result be compared with a list
        // instead of a set.
        for (const SqliteRow& row : connection.query(QStringLiteral("SELECT name FROM rule_rows ORDER BY rowid"))) {
            names << row.textOr(QStringLiteral("name"));
        }
        return names;
    }

    const std::shared_ptr<EventPublisher> events_ = std::make_shared<EventPublisher>();
    std::shared_ptr<CoreAppDatabase> core_;
    std::unique_ptr<SqliteConnection> fixed_;
    std::unique_ptr<CoreNextTransactionRunner> coreRunner_;
    std::unique_ptr<DbGatewayImpl> legacyGateway_;
    std::unique_ptr<DbGatewayImpl> fixedGateway_;
    QStringList delivered_;
};

TEST_F(TransactionRuleTest, EveryEntryKeepsTheSameNestingRule) {
    for (const Entry& entry : entries()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(entry.name) + ": " + c.name);
            // Several entries share the core connection, so rows left by the previous scenario
            // have to go before the next one starts.
            entry.connection->exec(QStringLiteral("DELETE FROM rule_rows"));
            // Flush first, then clear: an event still pending from the previous scenario lands in
            // the list that is about to be emptied and cannot be counted for this one.
            events_->deliverPending();
            delivered_.clear();

            c.scenario(entry);
            // A savepoint or transaction left open would make the next scenario's outermost call a
            // nested one, so this is checked after every run.
            EXPECT_FALSE(entry.connection->inTransaction());
            EXPECT_EQ(rowsOf(*entry.connection), c.committed);
            EXPECT_FALSE(events_->isHolding());
            // The remaining checks are about delayed delivery, which the first three entries do
            // not promise; for them only the rows and the closed state count.
            if (!entry.holdsEvents) continue;
            // Held: nothing is delivered until the outermost commit, then exactly what committed.
            EXPECT_TRUE(delivered_.isEmpty());
            events_->deliverPending();
            EXPECT_EQ(delivered_, c.committed);
        }
    }
}

TEST_F(TransactionRuleTest, EventsOfABodyNestedByAnyEntryInsideAHeldOneFollowItsRows) {
    SqliteConnection& core = *core_->targetDb();
    const auto write = writerOn(core);
    coreRunner_->transaction([&] {
        write("a");
        try {
            core_->transaction([&](SqliteConnection&) {
                write("b");
                // This savepoint succeeds inside one that then fails, so "c" is undone along with
                // "b", and its event must go with it.
                CoreNextTxContext::runInTransaction(core, [&](SqliteConnection&) { write("c"); });
                throw Failure();
            });
        } catch (const Failure&) {
        }
        CoreNextTxContext::runInTransaction(core, [&](SqliteConnection&) { write("d"); });
        // An explicit delivery request inside the open transaction must hand out nothing, since
        // "a" and "d" could still be rolled back.
        events_->deliverPending();
        EXPECT_TRUE(delivered_.isEmpty());
    });
    events_->deliverPending();
    EXPECT_EQ(rowsOf(core), (QStringList{"a", "d"}));
    EXPECT_EQ(delivered_, (QStringList{"a", "d"}));
}

TEST_F(TransactionRuleTest, WorkOfAModalDialogOpenedInsideABodyIsRefusedNotJoined) {
    for (const Entry& entry : entries()) {
        SCOPED_TRACE(entry.name);
        entry.connection->exec(QStringLiteral("DELETE FROM rule_rows"));
        QString refusal;
        entry.run([&] {
            entry.write("body");
            QDialog dialog;
            // What a timer (backup, sync, event delivery) does while the dialog waits.
            QTimer::singleShot(0, &dialog, [&] {
                // Runs from the event loop inside dialog.exec(), while the outer body is still on
                // the stack. The refusal is caught here because Qt does not support exceptions
                // passing through its event loop.
                try {
                    entry.run([&] { entry.write("timer"); });
                } catch (const StateError& error) {
                    refusal = error.message();
                }
                // Ends dialog.exec() whether or not the nested call was refused; without it the
                // outer body would never return.
                dialog.reject();
            });
            dialog.exec();
        });
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("sqlite_nested_event_loop: "))) << refusal.toStdString();
        // The refused call leaves no "timer" row, and the outer transaction still commits its own.
        EXPECT_EQ(rowsOf(*entry.connection), QStringList{"body"});
    }
}

}  // namespace
}  // namespace korvala::testing
