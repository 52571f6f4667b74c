/*
 * Checks the repair side of syncing: the order in which a page of changes is applied, the recovery
 * of stuck outbox rows, and the completion markers of the bootstrap service. The ordering tests
 * call a pure function on JSON entries and need no database. The recovery tests plant rows
 * directly in SQLite and then run either the recovery alone or a whole pass. The bootstrap tests
 * run the service on a device and read its scoped preference keys, which may be written only after
 * a successful pass.
 */
#include <gtest/gtest.h>

#include "app/legacy_sync/legacy_sync_fixture.h"
#include "infrastructure/sync_v4/bootstrap_sync_service.h"
#include "infrastructure/sync_v4/sync_v4_materializer.h"
#include "infrastructure/sync_v4/sync_v4_recovery.h"

namespace korvala::testing {
namespace {

// The payload is an empty object because ordering looks at the type, id and operation, not at the
// content.
Json entry(const char* type, const char* id, const char* operation = "UPSERT") {
    return Json{{"entity_type", type}, {"entity_id", id}, {"operation", operation}, {"payload", Json::object()}};
}

// Flattens a list into one comparable string, with a trailing "-" for a deletion: an upsert of c
// followed by a deletion of p becomes "c p-".
std::string shape(const std::vector<Json>& entries) {
    QStringList parts;
    for (const Json& item : entries) {
        parts << fromStd(item["entity_id"].get<std::string>()) +
                     (item["operation"] == "DELETE" ? QStringLiteral("-") : QString());
    }
    return parts.join(QLatin1Char(' ')).toStdString();
}

TEST(SyncV4Order, sortsParentsFirstDeletionsLastAndCutsAtResets) {
    struct Case {
        const char* name;
        std::vector<Json> entries;
        const char* expected;
    };
    // Upserts run product, customer, sale, then unknown types, so a row's parents exist before it;
    // deletions run the other way round after them. A system_reset stays where it is and the
    // entries on each side are sorted separately, otherwise p could move ahead of the reset and be
    // wiped by it. An entity deleted and then upserted in the same segment is the exception: its
    // deletion goes before the upsert, giving "p c- c", since the plain rule would give "p c c-"
    // and leave it dead.
    const std::vector<Case> cases{
        {"parents first", {entry("sale", "s"), entry("customer", "c"), entry("product", "p")}, "p c s"},
        {"deletions after upserts, children first",
         {entry("product", "p", "DELETE"), entry("sale", "s", "DELETE"), entry("customer", "c")}, "c s- p-"},
        {"segments at resets", {entry("sale", "s1"), entry("system_reset", "r"), entry("sale", "s2"), entry("product", "p")},
         "s1 r p s2"},
        {"unknown types last among upserts, first among deletions",
         {entry("coupon", "k"), entry("product", "p"), entry("product", "p2", "DELETE"), entry("coupon", "k2", "DELETE")},
         "p k k2- p2-"},
        {"deleted then created again ends alive",
         {entry("customer", "c", "DELETE"), entry("product", "p"), entry("customer", "c")}, "p c- c"},
        {"created then deleted ends deleted", {entry("customer", "c"), entry("product", "p"), entry("customer", "c", "DELETE")},
         "p c c-"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(shape(SyncV4Recovery::dependencyOrder(item.entries)), item.expected);
    }
}

TEST(SyncV4Order, keepsTheServersOrderWithinAClassInAFullPage) {
    // A full page matters because an unstable sort can still keep ties in order on a handful of
    // entries. Even indexes are customers and odd ones orders, and the revision records the
    // original position.
    std::vector<Json> page;
    for (int index = 0; index < 200; ++index) {
        Json item = entry(index % 2 ? "order" : "customer", index % 2 ? "o-1" : "c-1");
        item["revision"] = index;
        page.push_back(item);
    }
    const std::vector<Json> ordered = SyncV4Recovery::dependencyOrder(page);
    int lastCustomer = -1;
    int lastOrder = -1;
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        const int revision = ordered[index]["revision"].get<int>();
        // The reference selects the counter of the entry's own class, so revisions must rise
        // within customers (0, 2, 4 ...) and within orders (1, 3, 5 ...), but not across the two.
        int& last = ordered[index]["entity_type"] == "customer" ? lastCustomer : lastOrder;
        EXPECT_GT(revision, last);
        last = revision;
        // Half of the 200 entries are customers, and they come before orders, so they must fill
        // positions 0 to 99.
        if (index < 100) {
            EXPECT_EQ(ordered[index]["entity_type"], "customer");
        }
    }
}

class SyncV4RecoveryTest : public LegacySyncTest {};

TEST_F(SyncV4RecoveryTest, pageThatDeletesAndCreatesAnEntityLeavesItAlive) {
    Device& a = device();
    a.sql().execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('c-1', 'Eski', 'x', 'x')"));
    a.sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 0)"));
    // The server's order is deletion first, then creation. Sorting deletions last without regard
    // to the id would apply them the other way round and leave the customer deleted.
    remote(QStringLiteral("customer"), QStringLiteral("c-1"), Json::object(), QStringLiteral("DELETE"));
    remote(QStringLiteral("customer"), QStringLiteral("c-1"), Json{{"name", "Yeni"}, {"is_deleted", false}});
    a.sync();
    // Joining both columns checks in one value that the new name arrived and that the deletion
    // mark is clear.
    EXPECT_EQ(a.text(QStringLiteral("SELECT name || ':' || is_deleted FROM customers WHERE id = 'c-1'")), QStringLiteral("Yeni:0"));
}

TEST_F(SyncV4RecoveryTest, settlesConflictsAndRequeuesRejectedAndUnsyncedRows) {
    Device& a = device();
    SqliteConnection& db = a.db();
    // The two orders differ in is_synced, and that flag decides how their conflicts are settled:
    // the synced one has nothing left to send, the open one still does.
    a.sql().execute(QStringLiteral(
        "INSERT INTO orders (id, order_number, created_at, updated_at, is_synced) VALUES ('o-synced', 'A', 'x', 'x', 1), "
        "('o-open', 'B', 'x', 'x', 0)"));
    a.sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 12)"));
    a.sql().execute(QStringLiteral(
        "INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, base_revision, state, attempts, created_at) VALUES "
        "('m1', 'order', 'o-synced', 'UPSERT', '{}', 3, 'CONFLICT', 1, 'x'), ('m2', 'order', 'o-open', 'UPSERT', '{}', 3, 'CONFLICT', 2, 'x'), "
        "('m3', 'customer', 'r4', 'UPSERT', '{}', 0, 'REJECTED', 4, 'x'), ('m4', 'customer', 'r5', 'UPSERT', '{}', 0, 'REJECTED', 5, 'x')"));
    a.sql().execute(QStringLiteral("INSERT INTO sync_conflicts_v4 (mutation_id, entity_type, entity_id, server_revision, detected_at) VALUES "
                                   "('m1', 'order', 'o-synced', 30, 'x'), ('m2', 'order', 'o-open', 40, 'x')"));
    // More rows than one recovery run will queue, so the limit becomes visible.
    for (int index = 0; index < 150; ++index)
        a.sql().rawInsert(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at, is_synced) VALUES (?, 'U', 'x', 'x', 0)"),
                          {QStringLiteral("u-%1").arg(index, 3, 10, QLatin1Char('0'))});

    SyncV4Recovery::recoverUnsyncedAndRejectedEntities(db);

    // For the synced order the outbox row is dropped, while its conflict record stays and is only
    // stamped as resolved.
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_id = 'o-synced'")), 0);
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_conflicts_v4 WHERE entity_id = 'o-synced' AND resolved_at IS NOT NULL")), 1);
    // The open order goes back to the queue with a fresh count, 2 to 0, and its base revision
    // moves from 3 to the server's 40. Keeping 3 would send it out against the same outdated
    // revision again.
    EXPECT_EQ(a.text(QStringLiteral("SELECT state || ':' || attempts || ':' || base_revision FROM sync_outbox_v4 WHERE mutation_id = 'm2'")),
              QStringLiteral("PENDING:0:40"));
    // A rejected row is retried without resetting its count, so 4 stays 4 and one more rejection
    // reaches the limit of 5. Its neighbour m4 is already at 5 and becomes a dead letter instead.
    EXPECT_EQ(a.text(QStringLiteral("SELECT state || ':' || attempts FROM sync_outbox_v4 WHERE mutation_id = 'm3'")), QStringLiteral("PENDING:4"));
    EXPECT_EQ(a.text(QStringLiteral("SELECT state FROM sync_outbox_v4 WHERE mutation_id = 'm4'")), QStringLiteral("DEAD_LETTER"));
    // One run queues 100 of the 150 unsynced customers; the rest are left for later runs.
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_id LIKE 'u-%'")), 100);

    // A dead letter is not queued again.
    a.sql().execute(QStringLiteral("UPDATE customers SET is_synced = 1 WHERE id LIKE 'u-%'"));
    // r5 is now the only unsynced customer and already owns the dead letter m4. The count must
    // stay at 1, because queuing it anew would restart a mutation that had been given up.
    a.sql().execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at, is_synced) VALUES ('r5', 'R', 'x', 'x', 0)"));
    SyncV4Recovery::recoverUnsyncedAndRejectedEntities(db);
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_id = 'r5'")), 1);
}

TEST_F(SyncV4RecoveryTest, aFailingOneShotRecoveryRunsAgainNextPass) {
    Device& a = device();
    // With the flags absent, the one-shot recoveries are due in the next pass.
    for (const QString& flag : {SyncV4Recovery::kSnapshotFlag, SyncV4Recovery::kImportedProductsFlag, SyncV4Recovery::kOrderCatchUpFlag})
        a.preferences->remove(flag);
    // The sale is marked as synced, so the ordinary search for unsynced rows does not pick it up;
    // an outbox row for it has to come from a one-shot recovery.
    a.sql().execute(QStringLiteral("INSERT INTO sales (id, total_amount, created_at, updated_at, is_synced) VALUES ('s-1', 5, 'x', 'x', 1)"));
    // Makes any insert into the outbox fail, which breaks the recovery in the middle of its work.
    a.sql().execute(QStringLiteral("CREATE TRIGGER no_outbox BEFORE INSERT ON sync_outbox_v4 BEGIN SELECT RAISE(ABORT, 'full'); END"));

    EXPECT_ANY_THROW(a.sync());
    // The flag may be written only after the rows are queued. Set earlier, it would make the next
    // pass skip the recovery and the sale would never be sent.
    EXPECT_FALSE(a.preferences->getBool(SyncV4Recovery::kSnapshotFlag).has_value());
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4")), 0);

    a.sql().execute(QStringLiteral("DROP TRIGGER no_outbox"));
    // An acknowledged row would leave the outbox during the pass. The rejection keeps it there, so
    // its base revision of 0 can be read afterwards.
    cloud_.sync().rejectOn(QStringLiteral("s-1"), QStringLiteral("hold"));
    a.sync();
    EXPECT_TRUE(a.preferences->getBool(SyncV4Recovery::kSnapshotFlag).value_or(false));
    EXPECT_TRUE(a.preferences->getBool(SyncV4Recovery::kOrderCatchUpFlag).value_or(false));
    EXPECT_EQ(a.text(QStringLiteral("SELECT base_revision || ':' || state FROM sync_outbox_v4 WHERE entity_id = 's-1'")),
              QStringLiteral("0:REJECTED"));
}

class BootstrapSyncServiceTest : public LegacySyncTest {};

TEST_F(BootstrapSyncServiceTest, marksTheCompanysBootstrapUnderItsScopedKeys) {
    struct Case {
        const char* name;
        std::optional<QString> company;
        const char* storedUser;
        const char* suffix;
    };
    // A given company id wins over the stored user and is trimmed, so " c-1 " gives "_c-1" even
    // though the user holds 9. Null and empty both fall back to the stored user, whose id may be a
    // number or a string under either spelling. Unparsable user text gives no suffix instead of an
    // error.
    const std::vector<Case> cases{{"given company", QStringLiteral(" c-1 "), "{\"company_id\": 9}", "_c-1"},
                                  {"stored user", std::nullopt, "{\"company_id\": 42}", "_42"},
                                  {"camel-case stored user", QString(), "{\"companyId\": \"k\"}", "_k"},
                                  {"neither", std::nullopt, "not json", ""}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Subtracting the start of the vector yields the case's index, so the devices are b-0 to
        // b-3 and no marker carries over between cases.
        Device& d = device(QStringLiteral("b-%1").arg(&item - cases.data()));
        d.preferences->setString(QStringLiteral("auth_user_json"), QString::fromLatin1(item.storedUser));
        BootstrapSyncService service(d.preferences, d.client, item.company, d.manager.get());
        std::vector<double> progress;
        runTask(service.runBootstrap([&](double percent, const QString&) { progress.push_back(percent); }));
        const QString suffix = QString::fromLatin1(item.suffix);
        EXPECT_EQ(d.preferences->getBool(BootstrapSyncService::kCompletedKey + suffix), true);
        EXPECT_EQ(d.preferences->getInt(BootstrapSyncService::kIndexKey + suffix), 0);
        EXPECT_EQ(progress, (std::vector<double>{10.0, 100.0}));
    }
}

TEST_F(BootstrapSyncServiceTest, aFailedPassRaisesReportsOnlyTheStartAndWritesNoMarker) {
    Device& d = device();
    d.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}, {"name", "A"}});
    // One rejected row is enough to make the pass count as failed, though the exchange with the
    // server itself worked.
    cloud_.sync().rejectOn(QStringLiteral("c-1"), QStringLiteral("kapalı"));
    BootstrapSyncService service(d.preferences, d.client, QStringLiteral("c-1"), d.manager.get());
    std::vector<double> progress;
    try {
        runTask(service.runBootstrap([&](double percent, const QString&) { progress.push_back(percent); }));
        // Reached only when nothing was thrown; without it a silent success would slip past the
        // catch block.
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& error) {
        // Only the end is compared, because the message begins with a mutation id that differs
        // from run to run.
        EXPECT_TRUE(QString::fromUtf8(error.what()).endsWith(QStringLiteral(": kapalı")));
    }
    EXPECT_EQ(progress, (std::vector<double>{10.0}));
    // A marker left after a failure would make the bootstrap look complete, so the key must be
    // absent and not merely false.
    EXPECT_FALSE(d.preferences->getBool(service.scopedKey(BootstrapSyncService::kCompletedKey)).has_value());
}

}  // namespace
}  // namespace korvala::testing
