/*
 * Checks how a legacy database's outbox, orders, instalments, cash records, audit trail, shared
 * tables and sync cursor are moved into the core database. Each test first shapes the legacy side
 * with raw SQL, then runs migrate() and compares the report and the core rows. On the way decimal
 * amounts become integer cents and local date text becomes epoch milliseconds, except in tables
 * copied as they are. One test goes on to synchronize the carried events with a fake cloud, and
 * two expect the migration to fail with an error that names the offending row.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/sync/core_next_sync_coordinator.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "migration_fixture.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala {
namespace {

class MigrationAuxiliaryTest : public testing::MigrationTest {
protected:
    // c1 and p1 are the parents that resolve. Tests use ids such as gitmis, silinmis and yok,
    // which are not added, for references that lead nowhere.
    void SetUp() override {
        MigrationTest::SetUp();
        addCustomer(QStringLiteral("c1"), QStringLiteral("Ayşe"));
        addProduct(QStringLiteral("p1"), QStringLiteral("Çay"), 10);
    }
    // The mutation id is repeated inside the payload as n, which lets a test prove that a payload
    // arrived with its own event. The insert names last_error, so a test must add that column to
    // the legacy table before calling this.
    void outboxRow(const QString& mutation, const QString& state, const QString& lastError = {}) {
        legacy(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, "
                              "base_revision, state, attempts, created_at, last_error) "
                              "VALUES (?, 'customer', 'c1', 'UPSERT', ?, 7, ?, 3, '2026-03-01T10:00:00.000', ?)"),
               {mutation, QStringLiteral("{\"id\":\"c1\",\"n\":\"%1\"}").arg(mutation), state,
                lastError.isEmpty() ? SqliteValue() : SqliteValue(lastError)});
    }
};

TEST_F(MigrationAuxiliaryTest, UnsentOutboxRowsAreCarriedSoEveryChangeIsPushedOrReviewed) {
    legacy(QStringLiteral("ALTER TABLE sync_outbox_v4 ADD COLUMN last_error TEXT"));
    struct Case {
        const char* legacyState;
        const char* coreState;  // none: not carried
        const char* lastError;
    };
    // States that were still under way return to PENDING so the change is sent again, and an
    // unknown state does too, so that it is not lost. DEAD_LETTER becomes REJECTED and waits for
    // review. SYNCED has nothing left to send and is dropped, which leaves eight of the nine rows.
    const Case cases[] = {
        {"PENDING", "PENDING", ""},         {"IN_FLIGHT", "PENDING", ""},
        {"SENDING", "PENDING", ""},         {"FAILED", "PENDING", "zaman aşımı"},
        {"CONFLICT", "CONFLICT", ""},       {"REJECTED", "REJECTED", "validation_failed"},
        {"DEAD_LETTER", "REJECTED", "max"}, {"BILINMEYEN", "PENDING", ""},
        {"SYNCED", nullptr, ""},
    };
    for (const Case& c : cases) {
        outboxRow(QStringLiteral("m-") + QString::fromLatin1(c.legacyState), QString::fromLatin1(c.legacyState),
                  QString::fromUtf8(c.lastError));
    }
    // The rows get consecutive ids in the order of the cases, so the case at index 2 has legacy id
    // firstId + 2. The causal_sequence check in the loop relies on this.
    const std::int64_t firstId = db().queryInt64(QStringLiteral("SELECT MIN(id) FROM sync_outbox_v4")).value_or(0);
    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.outboxEventCount, 8);
    for (int index = 0; index < static_cast<int>(std::size(cases)); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.legacyState);
        const auto row = core().queryOne(QStringLiteral("SELECT * FROM sync_events WHERE event_id = ?"),
                                         {QStringLiteral("m-") + QString::fromLatin1(c.legacyState)});
        // A row must exist exactly when the case names a core state; for SYNCED the absence is the
        // whole check.
        ASSERT_EQ(row.has_value(), c.coreState != nullptr);
        if (!row) continue;
        EXPECT_EQ(row->textOr("sync_state"), c.coreState);
        // An empty case value was inserted as NULL, and textOr reads a missing error back as empty
        // text.
        EXPECT_EQ(row->textOr("last_error"), QString::fromUtf8(c.lastError));
        EXPECT_EQ(parseJson(row->textOr("payload_json")).at("n"), "m-" + std::string(c.legacyState));
        EXPECT_EQ(row->int64Or("base_revision", 0), 7);
        EXPECT_EQ(row->int64Or("attempts", 0), 3);
        // Without a causal column the legacy row id keeps the send order.
        EXPECT_EQ(row->int64Or("causal_sequence", 0), firstId + index);
        // The legacy text carries no time zone and is taken as local time, so the expected value
        // is built with fromLocal as well.
        EXPECT_EQ(row->int64Or("client_timestamp", 0), Timestamp::fromLocal(2026, 3, 1, 10, 0, 0).epochMilliseconds());
    }
}

TEST_F(MigrationAuxiliaryTest, TheCarriedOutboxReachesTheCloudAndOnlyRefusedRowsStayForReview) {
    legacy(QStringLiteral("ALTER TABLE sync_outbox_v4 ADD COLUMN last_error TEXT"));
    // Four of these rows can still be sent, CONFLICT among them. REJECTED and DEAD_LETTER both
    // arrive as REJECTED, but only the first has an error text.
    for (const char* state : {"PENDING", "IN_FLIGHT", "FAILED", "CONFLICT", "REJECTED", "DEAD_LETTER"}) {
        outboxRow(QStringLiteral("m-") + QString::fromLatin1(state), QString::fromLatin1(state),
                  QString::fromLatin1(std::string_view(state) == "REJECTED" ? "validation_failed" : ""));
    }
    ASSERT_TRUE(migrate().isSuccess);

    testing::FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    // The token callback below returns nothing, so the cloud must accept requests without
    // authentication.
    cloud.setRequireAuth(false);
    core_next::SyncV4HttpClient client(cloud.baseUrl().chopped(7) + QStringLiteral("/api/v4/sync"), QStringLiteral("till-1"),
                                       nullptr, []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    // The echoes of our own pushes come back; customer ingestion is not the point here.
    core_next::PullIngestorTable ingestors;
    ingestors.set(QStringLiteral("customer"), [](SqliteConnection&, const core_next::SyncPullChange&,
                                                 const core_next::PullIngestFlags&) {});
    core_next::CoreNextSyncCoordinator coordinator(core_, client, ingestors);
    try {
        // The run must end in a StateError even though the sendable rows go through, because
        // refused rows may not pass in silence. A normal return is therefore recorded as a
        // failure.
        testing::runTask(coordinator.synchronize());
        ADD_FAILURE() << "refused rows went unreported";
    } catch (const StateError& error) {
        // The two refused rows are listed apart, each with a count of 1. The one from DEAD_LETTER
        // has no error text and so no brackets.
        EXPECT_EQ(error.message().toStdString(), std::string("sync_outbox_unresolved(REJECTED:customer:1, "
                                                  "REJECTED:customer:1[validation_failed])"));
    }
    QStringList pushed;
    for (const auto& change : cloud.sync().changes(testing::FakeCloud::kCompanyId)) pushed << change.mutationId;
    // Of one moment, they go in the legacy outbox's order.
    EXPECT_EQ(pushed, (QStringList{"m-PENDING", "m-IN_FLIGHT", "m-FAILED", "m-CONFLICT"}));
    // Four sent and two refused account for all six rows. The row carried as CONFLICT ends as
    // SYNCED like the others.
    EXPECT_EQ(coreCount(QStringLiteral("sync_events"), QStringLiteral("sync_state = 'SYNCED'")), 4);
    EXPECT_EQ(coreCount(QStringLiteral("sync_events"), QStringLiteral("sync_state = 'REJECTED'")), 2);
}

TEST_F(MigrationAuxiliaryTest, OrdersKeepTheirItemsThroughPlaceholders) {
    // With foreign keys on, the legacy database could refuse the rows below that point to a
    // missing customer, product or order.
    legacy(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // o1 is complete apart from a delivery date that is a word, not a date. o2 has an unknown
    // customer and no total, order date or notes, to show which gaps an order survives.
    legacy(QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount, order_date, "
                          "expected_delivery_date, notes, created_at, updated_at, discount_amount) VALUES "
                          "('o1', 'SIP-1', 'c1', 'created', 35, '2026-03-02T09:00:00.000', 'yarın', 'kapıya', "
                          "'2026-03-01T09:00:00.000', '2026-03-01T09:30:00.000', 1.5), "
                          "('o2', 'SIP-2', 'gitmis', 'delivered', NULL, NULL, NULL, NULL, '2026-03-01T10:00:00.000', "
                          "'2026-03-01T10:00:00.000', 0)"));
    // oi2 names a product that does not exist and oi3 an order that does not exist. The first is
    // kept through a placeholder product, the second is left out.
    legacy(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, "
                          "created_at) VALUES ('oi1', 'o1', 'p1', 'Çay', 2.5, 10, '2026-03-01T09:00:00.000'), "
                          "('oi2', 'o1', 'silinmis', 'Eski şeker', 1, 10, '2026-03-01T09:00:00.000'), "
                          "('oi3', 'yok', 'p1', 'Çay', 1, 10, '2026-03-01T09:00:00.000')"));
    legacy(QStringLiteral("PRAGMA foreign_keys = ON"));
    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.orderCount, 2);

    const SqliteRow o1 = coreRow(QStringLiteral("orders"), QStringLiteral("o1"));
    EXPECT_EQ(o1.textOr("order_number"), "SIP-1");
    EXPECT_EQ(o1.textOr("customer_id"), "c1");
    // Amounts are scaled to cents: 35 becomes 3500 and the discount of 1.5 becomes 150.
    EXPECT_EQ(o1.int64Or("total_amount_cents", 0), 3500);
    EXPECT_EQ(o1.int64Or("discount_amount_cents", 0), 150);
    EXPECT_EQ(o1.int64Or("order_date", 0), Timestamp::fromLocal(2026, 3, 2, 9, 0, 0).epochMilliseconds());
    EXPECT_TRUE(o1.isNull("expected_delivery_date"));  // unreadable text stays empty
    EXPECT_EQ(o1.int64Or("updated_at", 0), Timestamp::fromLocal(2026, 3, 1, 9, 30, 0).epochMilliseconds());
    const SqliteRow o2 = coreRow(QStringLiteral("orders"), QStringLiteral("o2"));
    // An unknown customer does not cost the order: the link is cleared and the order stays.
    EXPECT_TRUE(o2.isNull("customer_id"));
    EXPECT_EQ(o2.textOr("status"), "delivered");
    // A missing order date is filled from the clock of the migration, not from created_at, which
    // keeps its own value below.
    EXPECT_EQ(o2.int64Or("order_date", 0), clock_.now().epochMilliseconds());
    EXPECT_EQ(o2.int64Or("created_at", 0), Timestamp::fromLocal(2026, 3, 1, 10, 0, 0).epochMilliseconds());

    // The legacy insert gives no line total, so it is worked out as 2.5 × 10 = 25, or 2500 cents.
    EXPECT_EQ(coreRow(QStringLiteral("order_items"), QStringLiteral("oi1")).int64Or("total_cents", 0), 2500);
    // The placeholder is built from the order line: its name and unit price come from oi2 and its
    // barcode from the missing id. It is marked deleted from the start.
    const SqliteRow placeholder = coreRow(QStringLiteral("products"), QStringLiteral("silinmis"));
    EXPECT_EQ(placeholder.textOr("barcode"), "ORPHAN-silinmis");
    EXPECT_EQ(placeholder.textOr("name"), "Eski şeker");
    EXPECT_EQ(placeholder.int64Or("price_cents", 0), 1000);
    EXPECT_EQ(placeholder.int64Or("is_deleted", 0), 1);
    // Of three legacy items only oi1 and oi2 arrive.
    EXPECT_EQ(coreCount(QStringLiteral("order_items")), 2);
}

TEST_F(MigrationAuxiliaryTest, InstalmentsCashAuditSharedTablesAndTheCursorMoveAcross) {
    // The amounts agree with each other: 300 less a down payment of 50 leaves 250, split into two
    // instalments of 125. in1 is fully paid and in2 is open with no paid_at.
    legacy(QStringLiteral("INSERT INTO customer_installment_plans (id, customer_id, total_amount, down_payment, "
                          "installment_count, status, created_at, updated_at) VALUES ('pl1', 'c1', 300, 50, 2, 'active', "
                          "'2026-03-01T10:00:00.000', '2026-03-01T10:00:00.000')"));
    legacy(QStringLiteral("INSERT INTO customer_installments (id, plan_id, customer_id, installment_no, amount, paid_amount, "
                          "due_date, status, paid_at, created_at, updated_at) VALUES "
                          "('in1', 'pl1', 'c1', 1, 125, 125, '2026-04-01T00:00:00.000', 'paid', '2026-03-20T12:00:00.000', "
                          "'2026-03-01T10:00:00.000', '2026-03-01T10:00:00.000'), "
                          "('in2', 'pl1', 'c1', 2, 125, 0, '2026-05-01T00:00:00.000', 'pending', NULL, "
                          "'2026-03-01T10:00:00.000', '2026-03-01T10:00:00.000')"));
    legacy(QStringLiteral("INSERT INTO cash_counts (id, date, counted_cash, expected_cash, difference, created_at, updated_at) "
                          "VALUES ('cc1', '2026-03-01T20:00:00.000', 95.5, 100, -4.5, '2026-03-01T20:05:00.000', "
                          "'2026-03-01T20:05:00.000')"));
    legacy(QStringLiteral("INSERT INTO cash_expenses (id, amount, category, description, created_at) "
                          "VALUES ('ce1', 12.34, 'kira', 'Mart', '2026-03-02T08:00:00.000')"));
    // Each audit record holds the hash of the one before, so ae2 has h1 as its previous hash. The
    // move must copy both hashes unchanged or the chain no longer links up.
    legacy(QStringLiteral("INSERT INTO audit_events (id, event_type, entity_type, entity_id, timestamp, previous_hash, "
                          "record_hash) VALUES ('ae1', 'SALE', 'sale', 's1', '2026-03-01T10:00:00.000', NULL, 'h1'), "
                          "('ae2', 'PAYMENT', 'customer', NULL, '2026-03-01T11:00:00.000', 'h1', 'h2')"));
    // The extra column exists on the legacy side only. It must not stop the warehouse row from
    // being copied with the columns that both sides know.
    legacy(QStringLiteral("ALTER TABLE warehouses ADD COLUMN legacy_only TEXT"));
    legacy(QStringLiteral("INSERT INTO warehouses (id, name, capacity_kg, created_at, updated_at, legacy_only) "
                          "VALUES ('w1', 'Ana depo', 1500.5, '2026-01-01T00:00:00.000', '2026-01-01T00:00:00.000', 'x')"));
    // The table may already be in the legacy schema, hence IF NOT EXISTS. The insert after it
    // names no columns and depends on these ten in this order.
    legacy(QStringLiteral("CREATE TABLE IF NOT EXISTS gib_invoices (id TEXT PRIMARY KEY, sale_id TEXT, recipient_json TEXT, "
                          "items_json TEXT NOT NULL, total_without_vat REAL, total_vat REAL, total_amount REAL, "
                          "invoice_type TEXT, status TEXT, created_at TEXT)"));
    // g2 differs from g1 in having NULL for recipient_json, and that is what keeps it out of the
    // core table.
    legacy(QStringLiteral("INSERT INTO gib_invoices VALUES ('g1', 's1', '{}', '[]', 100, 20, 120, 'EARSIV', 'signed', "
                          "'2026-03-01T10:00:00.000'), ('g2', 's2', NULL, '[]', 1, 0, 1, 'EARSIV', 'draft', 'x')"));
    legacy(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 1234)"));

    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(report.instalmentCount, 2);
    EXPECT_EQ(report.auditEventCount, 2);

    EXPECT_EQ(coreRow(QStringLiteral("customer_installment_plans"), QStringLiteral("pl1")).int64Or("down_payment_cents", 0), 5000);
    const SqliteRow in1 = coreRow(QStringLiteral("customer_installments"), QStringLiteral("in1"));
    EXPECT_EQ(in1.int64Or("paid_amount_cents", 0), 12500);
    EXPECT_EQ(in1.int64Or("paid_at", 0), Timestamp::fromLocal(2026, 3, 20, 12, 0, 0).epochMilliseconds());
    // An unpaid instalment keeps an empty paid_at; a filled-in time would make it look paid.
    EXPECT_TRUE(coreRow(QStringLiteral("customer_installments"), QStringLiteral("in2")).isNull("paid_at"));

    // counted_cash arrives as actual_amount_cents and expected_cash as expected_amount_cents. The
    // difference keeps its sign: 95.5 - 100 = -4.5, stored as -450.
    const SqliteRow count = coreRow(QStringLiteral("cash_counts"), QStringLiteral("cc1"));
    EXPECT_EQ(count.int64Or("expected_amount_cents", 0), 10000);
    EXPECT_EQ(count.int64Or("actual_amount_cents", 0), 9550);
    EXPECT_EQ(count.int64Or("difference_cents", 0), -450);
    const SqliteRow expense = coreRow(QStringLiteral("cash_expenses"), QStringLiteral("ce1"));
    EXPECT_EQ(expense.int64Or("amount_cents", 0), 1234);
    // The file keeps no expense date: the expense keeps its own day, not the day of the move.
    EXPECT_EQ(expense.int64Or("expense_date", 0), Timestamp::fromLocal(2026, 3, 2, 8, 0, 0).epochMilliseconds());

    const SqliteRow ae2 = coreRow(QStringLiteral("audit_events"), QStringLiteral("ae2"));
    EXPECT_EQ(ae2.textOr("previous_hash"), "h1");
    EXPECT_EQ(ae2.textOr("record_hash"), "h2");
    // The legacy entity_id was NULL, which must not keep the event from being carried; here it
    // reads as empty text.
    EXPECT_EQ(ae2.textOr("entity_id"), "");

    const SqliteRow warehouse = coreRow(QStringLiteral("warehouses"), QStringLiteral("w1"));
    EXPECT_DOUBLE_EQ(warehouse.realOr("capacity_kg", 0), 1500.5);
    // A shared table is copied as it is, so created_at stays text here, while orders and cash rows
    // have theirs turned into milliseconds.
    EXPECT_EQ(warehouse.textOr("created_at"), "2026-01-01T00:00:00.000");
    EXPECT_EQ(coreRow(QStringLiteral("gib_invoices"), QStringLiteral("g1")).textOr("status"), "signed");
    EXPECT_EQ(coreCount(QStringLiteral("gib_invoices")), 1);  // NULL in a required column is skipped
    // The cursor is kept as a text setting. The third argument makes coreRow search by key, since
    // settings are not looked up by id.
    EXPECT_EQ(coreRow(QStringLiteral("app_settings"), QStringLiteral("legacy_sync_pull_cursor"), QStringLiteral("key"))
                  .textOr("value"),
              "1234");
}

TEST_F(MigrationAuxiliaryTest, OlderTableShapesAreReadThroughTheirOwnColumns) {
    legacy(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The standard tables give way to shapes with other or fewer columns, so the migration has to
    // look at which columns exist. order_items goes before the orders it refers to.
    db().exec(QStringLiteral("DROP TABLE sync_outbox_v4; DROP TABLE order_items; DROP TABLE orders; DROP TABLE cash_counts"));
    legacy(QStringLiteral("CREATE TABLE sync_outbox_v4 (id INTEGER PRIMARY KEY, mutation_id TEXT, entity_type TEXT, "
                          "entity_id TEXT, operation TEXT, payload TEXT, state TEXT, created_at TEXT, "
                          "causal_sequence INTEGER, group_id TEXT)"));
    // Only the row id 9, causal sequence 5 and group g1 are set. Each other field must get a
    // usable default, or this unsent change would be lost.
    legacy(QStringLiteral("INSERT INTO sync_outbox_v4 VALUES (9, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 5, 'g1')"));
    legacy(QStringLiteral("CREATE TABLE orders (id TEXT, customer_id TEXT, total_amount REAL, created_at TEXT)"));
    legacy(QStringLiteral("INSERT INTO orders VALUES ('o1', 'c1', 25, '2026-03-01T09:00:00.000')"));
    // The item has no product id, only a barcode, and its stored total of 25 differs on purpose
    // from 3 × 10, so the check can tell which of the two was used.
    legacy(QStringLiteral("CREATE TABLE order_items (id TEXT, order_id TEXT, product_id TEXT, barcode TEXT, quantity REAL, "
                          "unit_price REAL, total_price REAL)"));
    legacy(QStringLiteral("INSERT INTO order_items VALUES ('oi1', 'o1', NULL, '869', 3, 10, 25)"));
    // The date and amount columns have other names than in the test before, and there is no
    // difference column to copy.
    legacy(QStringLiteral("CREATE TABLE cash_counts (id TEXT, count_date TEXT, expected_amount REAL, actual_amount REAL)"));
    legacy(QStringLiteral("INSERT INTO cash_counts VALUES ('cc1', '2026-03-01T20:00:00.000', 100, 97.5)"));

    const MigrationReport report = migrate();
    ASSERT_TRUE(report.isSuccess) << report.errorMessage.value_or(QString()).toStdString();
    // With no mutation id, the event id is made from the legacy row id, 9, so it stays distinct
    // for each row.
    const SqliteRow event = coreRow(QStringLiteral("sync_events"), QStringLiteral("legacy-mutation-9"), QStringLiteral("event_id"));
    EXPECT_EQ(event.textOr("sync_state"), "PENDING");
    EXPECT_EQ(event.textOr("entity_type"), "unknown");
    EXPECT_EQ(event.textOr("operation"), "UPSERT");
    EXPECT_EQ(event.textOr("payload_json"), "{}");
    // When the legacy table has a causal column its value 5 wins over the row id 9, which serves
    // only when that column is absent.
    EXPECT_EQ(event.int64Or("causal_sequence", 0), 5);
    EXPECT_EQ(event.textOr("group_id"), "g1");
    EXPECT_EQ(event.int64Or("client_timestamp", 0), clock_.now().epochMilliseconds());

    const SqliteRow order = coreRow(QStringLiteral("orders"), QStringLiteral("o1"));
    // A missing order number is derived from the order's own id, and a missing status falls back
    // to pending.
    EXPECT_EQ(order.textOr("order_number"), "ORD-o1");
    EXPECT_EQ(order.textOr("status"), "pending");
    const SqliteRow item = coreRow(QStringLiteral("order_items"), QStringLiteral("oi1"));
    // An item without a product id is tied to a fixed placeholder product. Its barcode comes from
    // the line, 869, unlike the ORPHAN- form used when a product id is known but its product is
    // gone.
    EXPECT_EQ(item.textOr("product_id"), "p-order-orphaned");
    EXPECT_EQ(item.textOr("product_name"), "Ürün");
    EXPECT_EQ(item.int64Or("total_cents", 0), 2500);  // the stored line total, not 3 × 10
    EXPECT_EQ(coreRow(QStringLiteral("products"), QStringLiteral("p-order-orphaned")).textOr("barcode"), "869");
    // The difference is computed as actual minus expected: 97.5 - 100 = -2.5, or -250 cents.
    EXPECT_EQ(coreRow(QStringLiteral("cash_counts"), QStringLiteral("cc1")).int64Or("difference_cents", 0), -250);
}

// Two different orders claim the number SIP-1. The migration may neither overwrite core-1 nor
// renumber o1, so it fails and names the legacy row.
TEST_F(MigrationAuxiliaryTest, AnOrderNumberTakenOnTheCoreSideNamesTheOrder) {
    core().execute(QStringLiteral("INSERT INTO orders (id, order_number, total_amount_cents, order_date, created_at, "
                                  "updated_at) VALUES ('core-1', 'SIP-1', 0, 1, 1, 1)"));
    legacy(QStringLiteral("INSERT INTO orders (id, order_number, created_at, updated_at) VALUES ('o1', 'SIP-1', "
                          "'2026-03-01', '2026-03-01')"));
    const MigrationReport report = migrate();
    EXPECT_FALSE(report.isSuccess);
    // The whole message is compared, so the table name, the row id and the reason are all part of
    // what is promised to the reader of the report.
    EXPECT_EQ(report.errorMessage.value_or(QString()),
              "Bad state: Eski veri aktarılamadı: orders tablosuna eski kayıt o1 yazılamadı (sipariş numarası başka bir "
              "siparişte kullanılıyor).");
    // The order that remains is core-1, which was there before the run.
    EXPECT_EQ(coreCount(QStringLiteral("orders")), 1);
}

TEST_F(MigrationAuxiliaryTest, AZeroCursorWritesNoCursor) {
    // Replacing keeps the setup valid whether or not a global cursor row already exists. A zero
    // cursor marks no progress, so no setting is written at all, not even one holding 0.
    legacy(QStringLiteral("INSERT OR REPLACE INTO sync_cursor_v4 (key, cursor) VALUES ('global', 0)"));
    ASSERT_TRUE(migrate().isSuccess);
    EXPECT_EQ(coreCount(QStringLiteral("app_settings"), QStringLiteral("key = 'legacy_sync_pull_cursor'")), 0);
}

// Unlike an order, which can live without its customer, an instalment whose customer was not moved
// stops the migration.
TEST_F(MigrationAuxiliaryTest, AnInstalmentOfACustomerNotMovedNamesTheInstalment) {
    legacy(QStringLiteral("PRAGMA foreign_keys = OFF"));
    legacy(QStringLiteral("INSERT INTO customer_installment_plans (id, customer_id, total_amount, installment_count, "
                          "created_at, updated_at) VALUES ('pl9', 'gitmis', 100, 1, '2026-03-01', '2026-03-01')"));
    legacy(QStringLiteral("INSERT INTO customer_installments (id, plan_id, customer_id, installment_no, amount, due_date, "
                          "created_at, updated_at) VALUES ('in9', 'pl9', 'gitmis', 1, 100, '2026-04-01', '2026-03-01', "
                          "'2026-03-01')"));
    const MigrationReport report = migrate();
    EXPECT_FALSE(report.isSuccess);
    // The plan pl9 points to the same missing customer, but the message names the instalment in9.
    EXPECT_EQ(report.errorMessage.value_or(QString()),
              "Bad state: Eski veri aktarılamadı: customer_installments tablosuna eski kayıt in9 yazılamadı (bağlı "
              "olduğu kayıt aktarılmadı).");
    // One bad row undoes the whole run, so no partly moved data stays behind in the core database.
    EXPECT_EQ(migratedRowCount(), 0);
}

}  // namespace
}  // namespace korvala
