/*
 * Feeds hand-built pages of remote changes to the pull ingestion service and checks what it
 * applies, parks, drops or refuses. Tests seed local event rows and settings, send a page through
 * the pull or bootstrap helper, then compare the applied list, the inbox rows and the stored
 * cursor. Pages in one test share a database, so a later page can replay what an earlier one
 * parked. The last test needs no database and calls the service's static value readers directly.
 */
#include <gtest/gtest.h>

#include "app/core_sync/core_sync_test_support.h"
#include "core_next/infrastructure/sync/sync_exceptions.h"
#include "platform/timestamp.h"

namespace korvala::testing {
namespace {

using namespace core_next;

// The applied list grows across pages as "type:id@revision" entries, so a test clears it before a
// page whose own effect it wants to see. It lives in memory, which means a database rollback does
// not shorten it.
class PullIngestionTest : public CoreSyncTest {
protected:
    // The default device is the other one, so a change counts as remote unless a test passes
    // kDevice. The mutation id follows from the revision: revision 3 gives "m3", and two changes
    // at one revision share an id.
    static SyncPullChange change(std::int64_t revision, const QString& type, const QString& id, Json payload = Json::object(),
                                 const QString& device = kOtherDevice) {
        SyncPullChange pulled;
        pulled.revision = revision;
        pulled.mutationId = QStringLiteral("m%1").arg(revision);
        pulled.deviceId = device;
        pulled.entityType = type;
        pulled.entityId = id;
        pulled.payload = std::move(payload);
        return pulled;
    }
    // A new engine is built for each page, so whatever must survive between pages has to be in the
    // database. It also means an ingestor registered between two calls is there for the second
    // one. The next argument is the cursor that comes with the page.
    PullIngestionResult pull(std::vector<SyncPullChange> changes, std::int64_t next, const QString& device = kDevice) {
        SyncV4PullIngestionService engine(database, device, ingestors);
        return engine.ingestPull({std::move(changes), next});
    }
    PullIngestionResult bootstrap(std::vector<SyncPullChange> changes, std::int64_t next) {
        SyncV4PullIngestionService engine(database, kDevice, ingestors);
        return engine.ingestBootstrap({std::move(changes), next});
    }
    // Renders a parked change as "3 customer:cust-1 local_changes_pending", with " bootstrap"
    // added when that flag is set. The expected strings in the tests depend on this exact spacing.
    QStringList inbox() {
        QStringList rows;
        for (const SqliteRow& row : db().query(QStringLiteral("SELECT revision, entity_type, entity_id, error, is_bootstrap "
                                                              "FROM sync_inbox ORDER BY revision"))) {
            // The revision fills %1 first, then the four texts go in with a single call, so a
            // percent sign inside an id or error is not taken for a placeholder.
            rows << QStringLiteral("%1 %2:%3 %4%5")
                        .arg(row.int64Or(QStringLiteral("revision"), 0))
                        .arg(row.textOr(QStringLiteral("entity_type")), row.textOr(QStringLiteral("entity_id")),
                             row.textOr(QStringLiteral("error")),
                             row.int64Or(QStringLiteral("is_bootstrap"), 0) ? QStringLiteral(" bootstrap") : QString());
        }
        return rows;
    }
    // Everything a page may write, without times.
    QStringList snapshot() {
        // Sorting is by the joined text, so revision 10 comes before revision 2. That is enough
        // here, because snapshots are compared only with each other.
        QStringList rows;
        for (const QString& sql : {QStringLiteral("SELECT key || '=' || value FROM app_settings ORDER BY key"),
                                   QStringLiteral("SELECT entity_type || ':' || entity_id || '@' || revision FROM sync_entity_versions ORDER BY 1"),
                                   QStringLiteral("SELECT revision || ' ' || entity_id || ' ' || error FROM sync_inbox ORDER BY 1"),
                                   QStringLiteral("SELECT event_id || ' ' || sync_state FROM sync_events ORDER BY 1")}) {
            // The selected column is an unnamed expression, so it is read through the name of
            // column 0.
            for (const SqliteRow& row : db().query(sql)) rows << row.textOr(row.name(0));
        }
        return rows;
    }
};

TEST_F(PullIngestionTest, APageThatFailsInsideItsTransactionLeavesNothingBehind) {
    // The unsynced row l1 makes the first page park cust-1 in the inbox. The snapshot then covers
    // a waiting change, an event row and a cursor, not just empty tables.
    addRow({.eventId = QStringLiteral("l1"), .entityId = QStringLiteral("cust-1")});
    pull({change(1, QStringLiteral("customer"), QStringLiteral("cust-1"))}, 1);
    setSetting(QStringLiteral("sync_pull_cursor"), QStringLiteral("1"));
    const QStringList before = snapshot();
    applied.clear();
    // Revision 2 is handled before revision 3 throws. The exception leaves the whole page undone,
    // unlike a refusal for a data reason, which parks a single change and lets the page finish.
    EXPECT_THROW(pull({change(2, QStringLiteral("customer"), QStringLiteral("cust-2")),
                       change(3, QStringLiteral("customer"), QStringLiteral("cust-3"), {{"explode", true}})},
                      3),
                 AppError);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(applied, QStringList{QStringLiteral("customer:cust-2@2")});  // ran, then rolled back
}

TEST_F(PullIngestionTest, ChangesTouchingUnsyncedLocalRowsWaitAndReplayInRevisionOrder) {
    // The local sale protects more than itself: the customer and product named in its payload are
    // held too. The line with a null product_id checks that a missing reference is tolerated.
    addRow({.eventId = QStringLiteral("sale-ev"), .entityType = QStringLiteral("sale"), .entityId = QStringLiteral("sale-1"),
            .payload = {{"customer_id", "cust-1"}, {"items", {{{"product_id", "p1"}}, {{"product_id", nullptr}}}}}});
    // Changes 3 and 4 hit ids named by the local sale. Change 5 is a different sale, but its
    // CUST-1 matches cust-1 without regard to case, so it waits as well. Change 7 shares no id
    // with any of them and applies at once, ahead of the lower revisions.
    const PullIngestionResult first = pull({change(3, QStringLiteral("customer"), QStringLiteral("cust-1")),
                                            change(4, QStringLiteral("product"), QStringLiteral("p1")),
                                            change(5, QStringLiteral("sale"), QStringLiteral("sale-9"),
                                                   {{"items", {{{"product_id", "p2"}}}}, {"customer_id", "CUST-1"}}),
                                            change(6, QStringLiteral("product"), QStringLiteral("p2")),
                                            change(7, QStringLiteral("customer"), QStringLiteral("cust-7"))},
                                           7);
    EXPECT_EQ(applied, QStringList{QStringLiteral("customer:cust-7@7")});
    EXPECT_EQ(first.customersApplied, 1);
    // p2 waits behind the parked sale that names it, so one entity's order holds.
    EXPECT_EQ(inbox(), (QStringList{"3 customer:cust-1 local_changes_pending", "4 product:p1 local_changes_pending",
                                    "5 sale:sale-9 local_changes_pending", "6 product:p2 local_changes_pending"}));

    db().execute(QStringLiteral("UPDATE sync_events SET sync_state = 'SYNCED'"));
    applied.clear();
    // An empty page at an unchanged cursor is enough to replay the inbox; no new change has to
    // arrive. The sale at revision 5 must come before p2 at revision 6, as it did on the server.
    pull({}, 7);
    EXPECT_EQ(applied, (QStringList{"customer:cust-1@3", "product:p1@4", "sale:sale-9@5", "product:p2@6"}));
    EXPECT_TRUE(inbox().isEmpty());
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("7"));
}

TEST_F(PullIngestionTest, OnlyRowsThatWillStillBePushedHoldRemoteChangesBack) {
    // Three local rows that differ in state and attempts: a rejected one, a conflict with 5
    // attempts and a conflict with 2. Only the last still holds its customer back.
    addRow({.eventId = QStringLiteral("rej"), .entityId = QStringLiteral("cust-1"), .state = QStringLiteral("REJECTED"),
            .attempts = 1, .lastError = QStringLiteral("invalid_customer")});
    addRow({.eventId = QStringLiteral("spent"), .entityId = QStringLiteral("cust-2"), .state = QStringLiteral("CONFLICT"),
            .attempts = 5});
    addRow({.eventId = QStringLiteral("live"), .entityId = QStringLiteral("cust-3"), .state = QStringLiteral("CONFLICT"),
            .attempts = 2});
    pull({change(10, QStringLiteral("customer"), QStringLiteral("cust-1")),
          change(11, QStringLiteral("customer"), QStringLiteral("cust-2")),
          change(12, QStringLiteral("customer"), QStringLiteral("cust-3"))},
         12);
    EXPECT_EQ(applied, (QStringList{"customer:cust-1@10", "customer:cust-2@11"}));
    EXPECT_EQ(inbox(), QStringList{"12 customer:cust-3 local_changes_pending"});
    // The two rows that let the change through end differently. The rejected row keeps its state,
    // while the spent conflict is closed and records the revision that settled it, here 11.
    EXPECT_EQ(rowState(QStringLiteral("rej")).state, QStringLiteral("REJECTED"));
    EXPECT_EQ(rowState(QStringLiteral("spent")).state, QStringLiteral("RESOLVED_LOCAL"));
    EXPECT_EQ(rowState(QStringLiteral("spent")).lastError, QStringLiteral("reconciled_with_remote_rev_11"));
}

// There are two floors, chosen by entity type. At revision 15 a product is under the catalogue
// floor of 20 and is dropped, while a customer is over the operational floor of 10 and applies.
TEST_F(PullIngestionTest, ResetFloorsDropOlderChangesUnlessTheyComeFromABootstrap) {
    setSetting(QStringLiteral("sync_operational_reset_revision"), QStringLiteral("10"));
    setSetting(QStringLiteral("sync_catalog_reset_revision"), QStringLiteral("20"));
    // Puts a change below the floor straight into the inbox, to show that parked changes are
    // dropped too. The insert names no columns, so it must follow the table's column order and
    // count.
    db().execute(QStringLiteral("INSERT INTO sync_inbox VALUES (8, 'customer', 'old', '{}', 0, 'local_changes_pending')"));
    pull({change(8, QStringLiteral("customer"), QStringLiteral("old")), change(15, QStringLiteral("product"), QStringLiteral("p1")),
          change(15, QStringLiteral("customer"), QStringLiteral("c15")), change(21, QStringLiteral("product"), QStringLiteral("p2"))},
         21);
    EXPECT_EQ(applied, (QStringList{"customer:c15@15", "product:p2@21"}));
    EXPECT_TRUE(inbox().isEmpty());
    applied.clear();
    // The same two changes that were just dropped now apply, since the floors do not bind a
    // bootstrap.
    bootstrap({change(8, QStringLiteral("customer"), QStringLiteral("old")), change(15, QStringLiteral("product"), QStringLiteral("p1"))},
              30);
    EXPECT_EQ(applied, (QStringList{"customer:old@8", "product:p1@15"}));
    // A bootstrap change is versioned at the reply's cursor.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT revision FROM sync_entity_versions WHERE entity_id = 'old'")), 30);
}

TEST_F(PullIngestionTest, OwnDeviceEchoesRefreshNoScreensUnlessTheyResolvedSomething) {
    struct Case {
        const char* name;
        QString device;
        bool hasConflict;
        bool isBootstrap;
        QSet<QString> domains;
    };
    // One sale touches four domains, because applying it can also alter stock, the customer and
    // the money records shown on other screens.
    const QSet<QString> saleDomains{"sale", "product", "customer", "financial_transaction"};
    for (const Case& entry : {Case{"echo", kDevice, false, false, {}}, Case{"other device", kOtherDevice, false, false, saleDomains},
                              Case{"echo resolving a conflict", kDevice, true, false, saleDomains},
                              Case{"echo in a bootstrap", kDevice, false, true, saleDomains}}) {
        SCOPED_TRACE(entry.name);
        // The cases share one database, so the conflict row of one case must be gone before the
        // next.
        db().execute(QStringLiteral("DELETE FROM sync_events"));
        if (entry.hasConflict) {
            // With 5 attempts the conflict does not hold the sale back. The echo resolves it, and
            // that is a visible change even though the device's own data came back.
            addRow({.eventId = QStringLiteral("x"), .entityType = QStringLiteral("sale"), .entityId = QStringLiteral("s1"),
                    .state = QStringLiteral("CONFLICT"), .attempts = 5});
        }
        // The leading space checks that device ids are trimmed before they are compared; otherwise
        // the plain echo would look like another device and report domains.
        const std::vector<SyncPullChange> changes{change(40, QStringLiteral("sale"), QStringLiteral("s1"), Json::object(), QStringLiteral(" ") + entry.device)};
        const PullIngestionResult result = entry.isBootstrap ? bootstrap(changes, 40) : pull(changes, 40);
        EXPECT_EQ(result.changedDomains, entry.domains);
        // The sale counts as applied in every case, the silent echo included. Revision 40 also
        // repeats for the same sale, so an equal revision is not skipped.
        EXPECT_EQ(result.salesApplied, 1);
    }
}

// Without a device id, an own echo cannot be told from another device's refund. The refusal covers
// the whole page, so the customer at revision 1 is not applied either, although the same change
// passes when it comes alone.
TEST_F(PullIngestionTest, ABlankDeviceIdRefusesSalesBeforeTouchingAnything) {
    const QStringList before = snapshot();
    try {
        pull({change(1, QStringLiteral("customer"), QStringLiteral("c")), change(2, QStringLiteral("refund"), QStringLiteral("r"))}, 2,
             QStringLiteral("  "));
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        // Only the end of the message is compared, which pins the reason code and leaves the
        // wording before it free to change.
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("(unidentified_local_device)."))) << error.message().toStdString();
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(applied.isEmpty());
    pull({change(1, QStringLiteral("customer"), QStringLiteral("c"))}, 1, QStringLiteral(" "));
    EXPECT_EQ(applied, QStringList{QStringLiteral("customer:c@1")});
}

TEST_F(PullIngestionTest, APullThatWouldLowerTheCursorFailsAndABootstrapSetsIt) {
    pull({}, 50);
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("50"));
    // An equal cursor must be accepted, because replaying parked changes relies on empty pages
    // that do not advance it.
    pull({}, 50);
    EXPECT_THROW(pull({change(41, QStringLiteral("customer"), QStringLiteral("c"))}, 40), SyncFormatException);
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("50"));
    EXPECT_TRUE(applied.isEmpty());
    bootstrap({}, 40);
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("40"));
}

TEST_F(PullIngestionTest, TypesWithoutAnIngestorWaitAndApplyOnceOneExists) {
    // The order has no ingestor yet, but its payload is still read for references: it names
    // cust-1, so the customer at revision 2 waits behind it.
    pull({change(1, QStringLiteral("order"), QStringLiteral("o1"), {{"customer_id", "cust-1"}}),
          change(2, QStringLiteral("customer"), QStringLiteral("cust-1")), change(3, QStringLiteral("gizmo"), QStringLiteral("g1"))},
         3);
    EXPECT_EQ(inbox(), (QStringList{"1 order:o1 unsupported_entity_type", "2 customer:cust-1 local_changes_pending",
                                    "3 gizmo:g1 unsupported_entity_type"}));
    // Registering the type is all it takes for the parked order to apply, and the customer behind
    // it follows in the same page. This lambda records no revision, hence "order:o1" in the
    // expected list.
    ingestors.set(QStringLiteral("order"), [this](SqliteConnection&, const SyncPullChange& pulled, const PullIngestFlags&) {
        applied << QStringLiteral("order:") + pulled.entityId;
    });
    applied.clear();
    pull({}, 3);
    EXPECT_EQ(applied, (QStringList{"order:o1", "customer:cust-1@2"}));
    EXPECT_EQ(inbox(), QStringList{"3 gizmo:g1 unsupported_entity_type"});
}

TEST_F(PullIngestionTest, AChangeRefusedForADataReasonIsParkedAndBlocksNothing) {
    pull({change(1, QStringLiteral("product"), QStringLiteral("p1"), {{"refuse", true}}),
          change(2, QStringLiteral("customer"), QStringLiteral("c2"))},
         2);
    EXPECT_EQ(inbox(), QStringList{"1 product:p1 barcode_clash"});
    EXPECT_EQ(applied, QStringList{"customer:c2@2"});
    // The refused change may leave no setting of its own behind, while the cursor still moves past
    // it to 2. The inbox row is then the one place that keeps it.
    EXPECT_FALSE(setting(QStringLiteral("seen:p1")).has_value());
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("2"));
    // Once a newer version of the product applies, the refused one gives way.
    pull({change(3, QStringLiteral("product"), QStringLiteral("p1"))}, 3);
    EXPECT_TRUE(inbox().isEmpty());
}

TEST_F(PullIngestionTest, AMalformedLocalSalePayloadFailsEveryPage) {
    // The payload [1] is valid JSON but not an object, so the ids the sale protects cannot be read
    // from it.
    addRow({.eventId = QStringLiteral("bad"), .entityType = QStringLiteral("sale"), .payload = Json::array({1})});
    // The second round shows that the failure is repeatable: the first one neither repairs nor
    // skips the bad row, and the cursor stays unset.
    for (int page = 0; page < 2; ++page) {
        try {
            pull({change(1, QStringLiteral("customer"), QStringLiteral("c"))}, 1);
            ADD_FAILURE() << "accepted";
        } catch (const SyncFormatException& error) {
            EXPECT_EQ(error.message(), QStringLiteral("invalid_local_sync_payload"));
        }
    }
    EXPECT_FALSE(setting(QStringLiteral("sync_pull_cursor")).has_value());
}

TEST(PullReaders, ReadLooseValues) {
    using Engine = SyncV4PullIngestionService;
    const auto json = [](const char* text) { return parseJson(QByteArray(text)); };
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Strings are trimmed and read
    // as numbers, while true, null and plain text return the fallback, here -1.
    for (const auto& [text, expected] : std::vector<std::pair<const char*, std::int64_t>>{
             {"7", 7}, {"2.5", 3}, {"-2.5", -3}, {"\" 12 \"", 12}, {"\"2.5\"", 3}, {"\"x\"", -1}, {"true", -1}, {"null", -1}}) {
        const Json value = json(text);
        EXPECT_EQ(Engine::numInt(&value, -1), expected) << text;
    }
    for (const auto& [text, expected] : std::vector<std::pair<const char*, double>>{
             {"7", 7.0}, {"1.25", 1.25}, {"\" 3.5 \"", 3.5}, {"\"x\"", -1.0}, {"[]", -1.0}}) {
        const Json value = json(text);
        EXPECT_DOUBLE_EQ(Engine::numDouble(&value, -1.0), expected) << text;
    }
    const std::int64_t tenUtc = Timestamp::fromUtc(2024, 5, 1, 10).epochMilliseconds();
    const std::int64_t localMidnight = Timestamp::fromLocal(2024, 5, 1).epochMilliseconds();
    const std::string digits = std::to_string(tenUtc);
    // A bare date means local midnight, and a time with Z means UTC. Eight digits are read as a
    // date, not as milliseconds, and the five digits of 12345 give no value. The added 0.7 shows
    // that fractions are cut off, since rounding would land one millisecond later.
    for (const auto& [value, expected] : std::vector<std::pair<Json, std::optional<std::int64_t>>>{
             {Json("2024-05-01T10:00:00Z"), tenUtc}, {Json(tenUtc), tenUtc}, {Json(digits), tenUtc},
             {Json(static_cast<double>(tenUtc) + 0.7), tenUtc}, {Json("2024-05-01"), localMidnight},
             {Json("20240501"), localMidnight}, {Json("12345"), std::nullopt}, {Json(""), std::nullopt},
             {Json("abc"), std::nullopt}, {Json(true), std::nullopt}}) {
        EXPECT_EQ(Engine::parseEpochMs(&value), expected) << value.dump();
    }
    // The integer field total_cents wins over total when both are present, so 12.345 is ignored
    // here.
    EXPECT_EQ(Engine::centsOf(json(R"({"total":12.345,"total_cents":999})"), "total"), 999);
    // With only the decimal amount, 12.345 becomes 1234.5 cents and rounds up to 1235.
    EXPECT_EQ(Engine::centsOf(json(R"({"total":"12.345"})"), "total"), 1235);
}

}  // namespace
}  // namespace korvala::testing
