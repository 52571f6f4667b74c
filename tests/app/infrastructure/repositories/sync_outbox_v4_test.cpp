/*
 * Exercises the queue that holds entity changes until they are synced. A change goes into
 * sync_outbox_v4 and, where the file has a sync_events table, into that as well. While an entity's
 * latest change is still unsent, a new one overwrites it; once it is out, the new one gets a row
 * of its own. The tests play the sender's part by setting states, sent marks and pull cursors with
 * SQL between calls. Others check that queuing follows the caller's transaction, including tables
 * it creates on the way, and that a batch gives the same rows as single calls.
 */
#include <gtest/gtest.h>

#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "repository_fixture.h"

namespace korvala {
namespace {

using testing::RepositoryTest;

// The version number tells which call wrote a row, so a test can see whether a later change
// replaced an earlier one or stands beside it.
Json payload(int version) { return Json{{"version", version}}; }

// The core file's event table beside the legacy outbox, with the pull cursors the mirror reads.
void addCoreOutbox(SqliteConnection& db) {
    // The two cursors differ on purpose, 250 in app_settings and 7 in sync_cursor_v4, so a test
    // can tell which one a base_revision came from. The last insert needs sync_cursor_v4 to exist
    // already. Changes queued before this call have no event.
    db.exec(QStringLiteral(
        "CREATE TABLE sync_events (event_id TEXT PRIMARY KEY NOT NULL, entity_type TEXT NOT NULL, entity_id TEXT NOT "
        "NULL, operation TEXT NOT NULL, payload_json TEXT NOT NULL, base_revision INTEGER NOT NULL DEFAULT 0, "
        "client_timestamp INTEGER NOT NULL, sync_state TEXT NOT NULL DEFAULT 'PENDING', attempts INTEGER NOT NULL "
        "DEFAULT 0, last_error TEXT, group_id TEXT, causal_sequence INTEGER NOT NULL DEFAULT 0);"
        "CREATE INDEX idx_sync_events_state ON sync_events (sync_state, client_timestamp);"
        "CREATE INDEX idx_sync_events_entity ON sync_events (entity_type, entity_id);"
        "CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT);"
        "INSERT INTO app_settings VALUES ('sync_pull_cursor', '250');"
        "INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 7);"));
}

// Both outboxes in writing order, the entity ids without their prefix.
QStringList queued(SqliteConnection& db, const QString& prefix) {
    // Renders each row as one line so that two sets of changes can be compared as lists. Removing
    // the prefix makes "one-c1" and "all-c1" equal. Mutation ids, event ids and times are left
    // out, since they differ between two sets even when the changes are the same.
    QStringList lines;
    for (const QString& sql :
         {QStringLiteral("SELECT 'outbox' AS box, entity_type, entity_id, operation, payload AS body, base_revision, state "
                         "FROM sync_outbox_v4 WHERE entity_id LIKE ? ORDER BY id"),
          QStringLiteral("SELECT 'event' AS box, entity_type, entity_id, operation, payload_json AS body, base_revision, "
                         "sync_state AS state FROM sync_events WHERE entity_id LIKE ? ORDER BY rowid")}) {
        for (const SqliteRow& row : db.query(sql, {prefix + QStringLiteral("%")})) {
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                         .arg(row.textOr(QStringLiteral("box")), row.textOr(QStringLiteral("entity_type")),
                              row.textOr(QStringLiteral("entity_id")).mid(prefix.size()), row.textOr(QStringLiteral("operation")),
                              row.textOr(QStringLiteral("body")))
                         .arg(row.int64Or(QStringLiteral("base_revision"), -1))
                         .arg(row.textOr(QStringLiteral("state")));
        }
    }
    return lines;
}

class SyncOutboxV4Test : public RepositoryTest {};

// Three changes of one customer end as one row with the first mutation id but the last operation
// and payload.
TEST_F(SyncOutboxV4Test, PendingChangesOfOneEntityCoalesceIntoTheFirstMutation) {
    SyncOutboxV4::enqueue(gateway(), "c1", "customer", "UPSERT", payload(1));
    const auto first = outbox("customer", "c1");
    ASSERT_EQ(first.size(), 1u);
    // Makes the row look old and tried before. The next change must set attempts back to 0 and
    // renew created_at, because the content to send is new.
    db().execute(QStringLiteral("UPDATE sync_outbox_v4 SET attempts = 3, created_at = 'old'"));

    SyncOutboxV4::enqueue(gateway(), "c1", "customer", "UPSERT", payload(2));
    SyncOutboxV4::enqueue(gateway(), "c1", "customer", "DELETE", payload(3));

    const auto rows = outbox("customer", "c1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mutationId, first[0].mutationId);
    EXPECT_EQ(rows[0].operation, "DELETE");
    EXPECT_EQ(rows[0].payload, payload(3));
    const auto row = db().queryOne(QStringLiteral("SELECT attempts, created_at FROM sync_outbox_v4"));
    EXPECT_EQ(row->int64Or(QStringLiteral("attempts"), -1), 0);
    EXPECT_NE(row->textOr(QStringLiteral("created_at")), QStringLiteral("old"));
    EXPECT_EQ(SyncOutboxV4::getPendingCount(gateway()), 1);
}

// A SENDING row may be on its way with its old payload, so the second change must not touch it and
// gets a row and mutation id of its own.
TEST_F(SyncOutboxV4Test, ARowAlreadyBeingSentIsLeftAloneAndBaseRevisionIsTheCursor) {
    SyncOutboxV4::enqueue(gateway(), "p1", "product", "UPSERT", payload(1));
    db().execute(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'SENDING'"));
    db().execute(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 120)"));

    SyncOutboxV4::enqueue(gateway(), "p1", "product", "UPSERT", payload(2));

    const auto rows = outbox("product", "p1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].mutationId, rows[1].mutationId);
    EXPECT_EQ(rows[0].payload, payload(1));
    // The first change was queued with no cursor stored and has 0; the second came after the
    // cursor was set and has 120. The stored cursor does not alter rows already queued.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT base_revision FROM sync_outbox_v4 ORDER BY id")), 0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT base_revision FROM sync_outbox_v4 ORDER BY id DESC")), 120);
    // The table started empty, so id 1 is the first row. A dead letter no longer counts as
    // pending, which leaves the second row.
    db().execute(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'DEAD_LETTER' WHERE id = 1"));
    EXPECT_EQ(SyncOutboxV4::getPendingCount(gateway()), 1);
}

// The cloud may hold a row that went out under its mutation id; only the changes queued after
// it still coalesce.
TEST_F(SyncOutboxV4Test, ARowThatWentOutIsNeverRewrittenAndLaterChangesCoalesceAfterIt) {
    SyncOutboxV4::enqueue(gateway(), "c1", "customer", "UPSERT", payload(1));
    // Only the sent mark is set and the state stays PENDING, as for a row that went out and is
    // waiting again. The mark alone has to protect it.
    db().execute(QStringLiteral("UPDATE sync_outbox_v4 SET sent_payload_hash = ?"),
                 {SyncOutboxV4::payloadHash(dumpJson(payload(1)))});

    SyncOutboxV4::enqueue(gateway(), "c1", "customer", "UPSERT", payload(2));
    SyncOutboxV4::enqueue(gateway(), "c1", "customer", "DELETE", payload(3));

    const auto rows = outbox("customer", "c1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].payload, payload(1));
    EXPECT_EQ(rows[0].operation, "UPSERT");
    EXPECT_NE(rows[1].mutationId, rows[0].mutationId);
    EXPECT_EQ(rows[1].payload, payload(3));
    EXPECT_EQ(rows[1].operation, "DELETE");
    // Both rows count: the first went out once but is still PENDING, the second holds the two
    // later changes merged into one.
    EXPECT_EQ(SyncOutboxV4::getPendingCount(gateway()), 2);
}

// An older file's rows may have gone out without a trace; they are kept as they are.
TEST_F(SyncOutboxV4Test, RowsOlderThanTheSentMarkCountAsSent) {
    SyncOutboxV4::enqueue(gateway(), "c1", "customer", "UPSERT", payload(1));
    // Dropping the column gives the table its older form. The next enqueue must add it again and
    // mark the rows already there, otherwise the second change would overwrite a row that may have
    // been sent.
    db().exec(QStringLiteral("ALTER TABLE sync_outbox_v4 DROP COLUMN sent_payload_hash"));

    SyncOutboxV4::enqueue(gateway(), "c1", "customer", "UPSERT", payload(2));

    const auto rows = outbox("customer", "c1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].payload, payload(1));
    EXPECT_EQ(rows[1].payload, payload(2));
    // The fallback text would come back for NULL, so this shows that the old row got a value that
    // is not NULL, which counts as sent. The new row below has NULL, meaning not sent yet.
    EXPECT_EQ(db().queryOne(QStringLiteral("SELECT sent_payload_hash FROM sync_outbox_v4 ORDER BY id"))
                  ->textOr(QStringLiteral("sent_payload_hash"), QStringLiteral("null")),
              QString());
    EXPECT_TRUE(db().queryOne(QStringLiteral("SELECT sent_payload_hash FROM sync_outbox_v4 ORDER BY id DESC"))
                    ->isNull(QStringLiteral("sent_payload_hash")));
}

// The repository queues its change in the same transaction as the customer row. When the caller
// throws afterwards, both must go: an outbox row left behind would send a customer that was never
// stored.
TEST_F(SyncOutboxV4Test, ARolledBackWriteLeavesNoOutboxRow) {
    SqliteCustomerRepository customers(gateway());
    CustomerEntity customer;
    customer.id = QStringLiteral("c-rollback");
    customer.name = QStringLiteral("Ayşe");
    EXPECT_THROW(gateway().transaction([&] {
        customers.create(customer);
        throw StateError(QStringLiteral("after the write"));
    }),
                 StateError);
    EXPECT_EQ(outboxCount(), 0);
    EXPECT_FALSE(customers.exists(customer.id));
}

TEST_F(SyncOutboxV4Test, MissingTablesAreCreatedInsideTheCallersTransaction) {
    db().exec(QStringLiteral("DROP TABLE sync_outbox_v4; DROP TABLE sync_cursor_v4;"));
    // The enqueue has to create both tables while the caller's transaction is open, without ending
    // it.
    gateway().transaction([&] { SyncOutboxV4::enqueue(gateway(), "o1", "order", "UPSERT", payload(1)); });
    EXPECT_EQ(outbox("order", "o1").size(), 1u);

    db().exec(QStringLiteral("DROP TABLE sync_outbox_v4; DROP TABLE sync_cursor_v4;"));
    // SQLite undoes CREATE TABLE on rollback like any other write, so after the throw the tables
    // are missing again, although a call has already seen them.
    EXPECT_THROW(gateway().transaction([&] {
        SyncOutboxV4::enqueue(gateway(), "o1", "order", "UPSERT", payload(1));
        throw StateError(QStringLiteral("undo"));
    }),
                 StateError);
    // The creation rolled back with the write; the next call creates the tables again.
    SyncOutboxV4::enqueue(gateway(), "o2", "order", "UPSERT", payload(2));
    EXPECT_EQ(outbox("order", "o2").size(), 1u);
}

// What the outbox saw inside a transaction that rolled back must not be taken for the file's
// schema once other changes bring the schema version back to the same number.
TEST_F(SyncOutboxV4Test, TablesSeenInsideARolledBackTransactionAreLookedUpAgain) {
    const auto schemaVersion = [&] { return *db().queryInt64(QStringLiteral("PRAGMA schema_version")); };
    db().exec(QStringLiteral("DROP TABLE sync_outbox_v4; DROP TABLE sync_cursor_v4;"));
    std::int64_t versionWithTables = 0;
    EXPECT_THROW(gateway().transaction([&] {
        SyncOutboxV4::enqueue(gateway(), "o1", "order", "UPSERT", payload(1));
        // The second call finds the tables already there, still inside the transaction, so there
        // is something to remember by the time the rollback removes it.
        SyncOutboxV4::enqueue(gateway(), "o2", "order", "UPSERT", payload(2));
        versionWithTables = schemaVersion();
        throw StateError(QStringLiteral("undo"));
    }),
                 StateError);
    ASSERT_LT(schemaVersion(), versionWithTables);
    // Each unrelated table raises the version by one. If the version was 20 after the drops and 23
    // with the outbox tables, the rollback returns it to 20 and three tables bring it to 23 again,
    // now without an outbox.
    for (int i = 0; schemaVersion() < versionWithTables; ++i) {
        db().exec(QStringLiteral("CREATE TABLE unrelated_%1 (x)").arg(i));
    }
    // The test proves nothing unless the numbers are exactly equal, so it stops here if the loop
    // overshot.
    ASSERT_EQ(schemaVersion(), versionWithTables);

    gateway().transaction([&] { SyncOutboxV4::enqueue(gateway(), "o3", "order", "UPSERT", payload(3)); });
    EXPECT_EQ(outbox("order", "o3").size(), 1u);
    // Only o3 is there; o1 and o2 went with the rollback.
    EXPECT_EQ(outboxCount(), 1);
}

// The cursor must be read anew for each change, even within one transaction. With none stored, o0
// and o1 get 0, o2 gets the 42 written just before it, and o3 gets 0 again after the delete. A
// value kept from an earlier call would give a wrong revision.
TEST_F(SyncOutboxV4Test, EachChangeTakesThePullCursorStoredWhenItIsQueued) {
    SyncOutboxV4::enqueue(gateway(), "o0", "order", "UPSERT", payload(0));
    gateway().transaction([&] {
        SyncOutboxV4::enqueue(gateway(), "o1", "order", "UPSERT", payload(1));
        db().execute(QStringLiteral("INSERT OR REPLACE INTO sync_cursor_v4 (key, cursor) VALUES ('global', 42)"));
        SyncOutboxV4::enqueue(gateway(), "o2", "order", "UPSERT", payload(2));
    });
    db().execute(QStringLiteral("DELETE FROM sync_cursor_v4"));
    SyncOutboxV4::enqueue(gateway(), "o3", "order", "UPSERT", payload(3));
    std::vector<std::int64_t> revisions;
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT base_revision FROM sync_outbox_v4 ORDER BY id"))) {
        revisions.push_back(row.int64Or(QStringLiteral("base_revision"), -1));
    }
    EXPECT_EQ(revisions, (std::vector<std::int64_t>{0, 0, 42, 0}));
}

TEST_F(SyncOutboxV4Test, MirrorsIntoTheCoreOutboxWhereTheFileHasOne) {
    SyncOutboxV4::enqueue(gateway(), "s0", "sale", "UPSERT", payload(0));
    // The mirror only uses an event table that is there. Unlike the outbox tables, it is not
    // created by enqueue.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sync_events'")), 0);

    addCoreOutbox(db());
    SyncOutboxV4::enqueue(gateway(), "s1", "sale", "UPSERT", payload(1));
    SyncOutboxV4::enqueue(gateway(), "s1", "sale", "UPSERT", payload(2));

    const auto events = db().query(QStringLiteral(
        "SELECT entity_type, entity_id, operation, payload_json, base_revision, sync_state FROM sync_events"));
    // One event, not three: s0 was queued before the table existed and is not added later, and the
    // two changes of s1 coalesce here just as in the outbox.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].textOr(QStringLiteral("entity_id")), "s1");
    EXPECT_EQ(parseJson(events[0].textOr(QStringLiteral("payload_json"))), payload(2));
    // Each outbox has its own cursor: the event takes 250 from app_settings, the outbox row below
    // takes 7 from sync_cursor_v4.
    EXPECT_EQ(events[0].int64Or(QStringLiteral("base_revision"), 0), 250);
    EXPECT_EQ(events[0].textOr(QStringLiteral("sync_state")), "PENDING");
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT base_revision FROM sync_outbox_v4 WHERE entity_id = 's1'")), 7);
}

// Other writers put events of their own beside the mirrored ones: the change goes to the
// entity's newest pending event (the later row of two equal times), never to one that is out.
TEST_F(SyncOutboxV4Test, TheNewestPendingEventOfTheEntityTakesTheChange) {
    addCoreOutbox(db());
    // Of the pending events of s1, two share the latest time 200, and the later row wins. The
    // event at 900 is newer but SENT, and the one at 950 belongs to another sale, so choosing by
    // time alone would change the wrong one.
    db().exec(QStringLiteral(
        "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, client_timestamp, sync_state) "
        "VALUES ('old', 'sale', 's1', 'UPSERT', '{}', 100, 'PENDING'), ('tie-first', 'sale', 's1', 'UPSERT', '{}', 200, "
        "'PENDING'), ('tie-last', 'sale', 's1', 'UPSERT', '{}', 200, 'PENDING'), ('out', 'sale', 's1', 'UPSERT', '{}', 900, "
        "'SENT'), ('other', 'sale', 's2', 'UPSERT', '{}', 950, 'PENDING')"));

    SyncOutboxV4::enqueue(gateway(), "s1", "sale", "DELETE", payload(5));

    QStringList events;
    for (const SqliteRow& row :
         db().query(QStringLiteral("SELECT event_id, operation, payload_json FROM sync_events ORDER BY rowid"))) {
        events << row.textOr(QStringLiteral("event_id")) + QLatin1Char(' ') + row.textOr(QStringLiteral("operation")) +
                      QLatin1Char(' ') + row.textOr(QStringLiteral("payload_json"));
    }
    // Still five events: the change replaced the operation and payload of tie-last and added no
    // row.
    EXPECT_EQ(events, (QStringList{QStringLiteral("old UPSERT {}"), QStringLiteral("tie-first UPSERT {}"),
                                   QStringLiteral("tie-last DELETE ") + dumpJson(payload(5)), QStringLiteral("out UPSERT {}"),
                                   QStringLiteral("other UPSERT {}")}));
}

// One write's changes queued together land exactly as the same changes queued one by one: a
// repeated entity coalesces, a row that went out gets a successor, both outboxes in order.
TEST_F(SyncOutboxV4Test, ChangesQueuedTogetherLandAsIfQueuedOneByOne) {
    addCoreOutbox(db());
    struct Change {
        const char* id;
        const char* type;
        const char* operation;
        int version;
    };
    // The list mixes the cases: e1 comes three times with other entities between, c1 and c2 come
    // once, and "sent" has a row that is already out. Handling the batch grouped by type or entity
    // could still give the right rows but in another order.
    const std::vector<Change> changes{{"e1", "customer_hazelnut_escrow", "UPSERT", 1},
                                      {"c1", "hazelnut_price_cut", "UPSERT", 1},
                                      {"sent", "warehouse", "UPSERT", 2},
                                      {"e1", "customer_hazelnut_escrow", "UPSERT", 2},
                                      {"c2", "hazelnut_price_cut", "DELETE", 3},
                                      {"e1", "customer_hazelnut_escrow", "UPSERT", 3}};
    // Both sets start from the same state: a first change of "sent" that is out in both outboxes,
    // by its mark in one and by its state in the other.
    for (const QString& prefix : {QStringLiteral("one-"), QStringLiteral("all-")}) {
        SyncOutboxV4::enqueue(gateway(), prefix + "sent", "warehouse", "UPSERT", payload(1));
        db().execute(QStringLiteral("UPDATE sync_outbox_v4 SET sent_payload_hash = 'x' WHERE entity_id = ?"), {prefix + "sent"});
        db().execute(QStringLiteral("UPDATE sync_events SET sync_state = 'SENT' WHERE entity_id = ?"), {prefix + "sent"});
    }
    gateway().transaction([&] {
        for (const Change& change : changes) {
            SyncOutboxV4::enqueue(gateway(), QStringLiteral("one-") + change.id, change.type, change.operation,
                                  payload(change.version));
        }
    });
    std::vector<SyncOutboxV4::Entry> entries;
    for (const Change& change : changes) {
        entries.push_back({QStringLiteral("all-") + change.id, change.type, change.operation, payload(change.version)});
    }
    gateway().transaction([&] { SyncOutboxV4::enqueueAll(gateway(), entries); });

    const QStringList one = queued(db(), QStringLiteral("one-"));
    EXPECT_EQ(queued(db(), QStringLiteral("all-")), one);
    // Five rows in each outbox: the first "sent" row, e1 with version 3 in the place of its first
    // change, c1, the second "sent" row and c2. The count keeps two empty lists from passing as
    // equal.
    EXPECT_EQ(one.size(), 10) << one.join(QLatin1Char('\n')).toStdString();
}

// The valid entry comes before the unknown operation and the caller opens no transaction, so
// enqueueAll itself must make sure that c1 is not left in the outbox.
TEST_F(SyncOutboxV4Test, AnUnknownOperationInABatchWritesNothingOfIt) {
    const std::vector<SyncOutboxV4::Entry> entries{{"c1", "customer", "UPSERT", payload(1)},
                                                   {"c2", "customer", "PATCH", payload(2)}};
    EXPECT_THROW(SyncOutboxV4::enqueueAll(gateway(), entries), ArgumentError);
    EXPECT_EQ(outboxCount(), 0);
}

TEST_F(SyncOutboxV4Test, PendingRowOfAnEntityIsFoundThroughItsOwnIndex) {
    db().exec(QStringLiteral("DROP INDEX idx_sync_outbox_v4_entity"));
    // Fifty different customers, so nothing coalesces and the table ends with fifty rows.
    for (int i = 0; i < 50; ++i) {
        SyncOutboxV4::enqueue(gateway(), QStringLiteral("c%1").arg(i), "customer", "UPSERT", payload(i));
    }
    // An older file's outbox gets the index with the first write.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                             "'idx_sync_outbox_v4_entity'")),
              1);
    QStringList plan;
    // SQLite names the index it would use in the detail column. The plan is for the query written
    // here, so it speaks for enqueue only as long as enqueue looks up its pending row with the
    // same conditions and order.
    for (const SqliteRow& row : db().query(QStringLiteral(
             "EXPLAIN QUERY PLAN SELECT id FROM sync_outbox_v4 WHERE state = 'PENDING' AND entity_type = ? AND "
             "entity_id = ? ORDER BY id DESC LIMIT 1"),
             {QStringLiteral("customer"), QStringLiteral("c7")})) {
        plan << row.textOr(QStringLiteral("detail"));
    }
    EXPECT_TRUE(plan.join(QLatin1Char(' ')).contains(QStringLiteral("idx_sync_outbox_v4_entity")))
        << plan.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(outboxCount(), 50);
}

}  // namespace
}  // namespace korvala
