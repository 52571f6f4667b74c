/*
 * Checks how a pulled system reset clears a shop that already holds data and unsent edits. The
 * fixture seeds linked records plus outbox and inbox rows with revisions on both sides of 900, the
 * revision used by most resets here. The tests then compare the archive, the outbox states, the
 * inbox and the table counts for the catalog and the operational scope. They also cover the floor
 * a reset leaves for later changes, the refusal of malformed resets and an outbox row without a
 * state.
 */
#include <gtest/gtest.h>

#include "app/core_sync/ingestion_test_support.h"
#include "core_next/infrastructure/sync/sync_reset_handler.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class ResetIngestionTest : public IngestionTest {
protected:
    // A small shop: a product, a customer with a sale, its lines, payment and ledger row, an
    // order, instalments, cash and hazelnut records, and outbox rows in several states.
    void SetUp() override {
        IngestionTest::SetUp();
        addProduct(QStringLiteral("p1"), QStringLiteral("869"), 4);
        addCustomer(QStringLiteral("c1"), -500);
        // The seeded figures agree with each other: the sale of 500 is paid on account, the ledger
        // holds a debit of 500 and the customer stands at -500; the stock movement ends at 4, the
        // product's stock. The rows point to one another, so a reset has to remove lines and
        // payments together with their sale.
        db().exec(QStringLiteral(
            "INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, total_cents, paid_cents, created_at) VALUES ('s1', 'R1', 'c1', 500, 500, 0, 1);"
            "INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, vat_rate, total_cents) "
            "VALUES ('si1', 's1', 'p1', '869', 'x', 500, 1, 20, 500);"
            "INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) VALUES ('sp1', 's1', 'onAccount', 500, 1);"
            "INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, description, created_at) "
            "VALUES ('l1', 'c1', 'DEBIT', 500, -500, 'x', 1);"
            "INSERT INTO installments (id, customer_id, sale_id, installment_no, total_installments, due_date, amount_cents) "
            "VALUES ('i1', 'c1', 's1', 1, 1, 1, 500);"
            "INSERT INTO orders (id, order_number, customer_id, total_amount_cents, order_date, created_at, updated_at) VALUES ('o1', 'S1', 'c1', 0, 1, 1, 1);"
            "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price_cents, total_cents, created_at) "
            "VALUES ('oi1', 'o1', 'p1', 'x', 1, 0, 0, 1);"
            "INSERT INTO stock_movements (id, product_id, reference_type, quantity_delta, previous_stock, new_stock, created_at) "
            "VALUES ('m1', 'p1', 'adjustment', 1, 3, 4, 1);"
            "INSERT INTO sync_applied_events (id, entity_type, entity_id, applied_at) VALUES ('sale:x', 'sale', 'x', 1);"
            "INSERT INTO customer_installment_plans (id, customer_id, total_amount_cents, installment_count, created_at, updated_at) "
            "VALUES ('plan1', 'c1', 500, 1, 1, 1);"
            "INSERT INTO cash_expenses (id, amount_cents, category, expense_date, created_at) VALUES ('ce1', 100, 'Kira', 1, 1);"
            "INSERT INTO warehouses (id, name, created_at, updated_at) VALUES ('w1', 'Depo', 't', 't');"));
        // The last number is the revision an edit was based on. 850 lies below the reset at 900
        // and 950 above it, while the rows at 100 are old enough to be caught by revision and
        // differ in state. The sale row shows whether the reset keeps to its scope.
        for (const auto& [id, type, state, base] : std::vector<std::tuple<QString, QString, QString, std::int64_t>>{
                 {"prod-old", "product", "PENDING", 850}, {"prod-new", "product", "PENDING", 950},
                 {"prod-synced", "product", "SYNCED", 100}, {"prod-rejected", "product", "REJECTED", 100},
                 {"sale-old", "sale", "PENDING", 850}, {"cust-resolved", "customer", "RESOLVED_LOCAL", 100}}) {
            // The event id also serves as the entity id, so each edit belongs to a record of its
            // own.
            db().execute(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, "
                                        "client_timestamp, sync_state) VALUES (?, ?, ?, 'UPSERT', '{}', ?, 1, ?)"),
                         {id, type, id, base, state});
        }
        for (const auto& [key, revision] : std::vector<std::pair<QString, int>>{{"product", 880}, {"sale", 870}, {"product", 950}}) {
            // The insert names no columns, so the values must follow the column order of the
            // table. The entity id joins type and revision, as in "product-880", which keeps the
            // two product rows apart.
            db().execute(QStringLiteral("INSERT INTO sync_inbox VALUES (?, ?, ?, '{}', 0, 'local_changes_pending')"),
                         {static_cast<std::int64_t>(revision), key, QStringLiteral("%1-%2").arg(key).arg(revision)});
        }
    }
    QStringList states() {
        QStringList rows;
        for (const SqliteRow& event : db().query(QStringLiteral("SELECT event_id || '=' || sync_state FROM sync_events ORDER BY event_id"))) {
            // The selected expression has no alias, so its column is looked up by whatever name
            // the result gives it.
            rows << event.textOr(event.name(0));
        }
        return rows;
    }
    // Lists the archive in the order it was written, as revision, table name and the number of
    // rows saved. Hence "900 products 1" means that the reset at 900 stored one product.
    QStringList archived() {
        QStringList rows;
        for (const SqliteRow& table : db().query(QStringLiteral("SELECT revision || ' ' || table_name || ' ' || json_array_length(rows_json) "
                                                               "FROM sync_reset_archive ORDER BY rowid"))) {
            rows << table.textOr(table.name(0));
        }
        return rows;
    }
    QStringList counts(const QStringList& tables) {
        QStringList rows;
        // A table name cannot be bound as a parameter, so it is put into the SQL text; the names
        // come from the tests themselves.
        for (const QString& table : tables) rows << table + QLatin1Char('=') + QString::number(count(QStringLiteral("SELECT COUNT(*) FROM ") + table));
        return rows;
    }
    // Builds a reset change. A null scope leaves the key out of the payload altogether, which is
    // how the refusal test gets a reset without a scope.
    static SyncPullChange reset(std::int64_t revision, const Json& scope) {
        Json payload = Json::object();
        if (!scope.is_null()) payload["scope"] = scope;
        return change(revision, QStringLiteral("system_reset"), QStringLiteral("reset"), payload);
    }
};

// A catalog reset deals with products alone. Whole tables are archived first, then older product
// edits are held for review, older product rows leave the inbox and the products are hidden.
TEST_F(ResetIngestionTest, ACatalogResetArchivesHoldsOlderProductEditsAndHidesTheCatalogue) {
    pull({reset(900, "catalog")});
    // The archive shows all six outbox rows and all three inbox rows, though one inbox row is gone
    // afterwards, so the copy must be taken before anything is changed.
    EXPECT_EQ(archived(), (QStringList{"900 products 1", "900 sync_events 6", "900 sync_inbox 3"}));
    // Held are the product edits based below 900 that are pending or rejected. The synced edit is
    // already with the server, the one based on 950 is newer than the reset, and the sale and
    // customer edits are outside the scope.
    EXPECT_EQ(states(), (QStringList{"cust-resolved=RESOLVED_LOCAL", "prod-new=PENDING", "prod-old=RESET_REVIEW",
                                     "prod-rejected=RESET_REVIEW", "prod-synced=SYNCED", "sale-old=PENDING"}));
    EXPECT_EQ(inboxRows(), (QStringList{"870 sale:sale-870 local_changes_pending", "950 product:product-950 local_changes_pending"}));
    // The product is flagged and not removed, so the sale and order lines that name it still find
    // their row.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p1"), {"is_active", "is_deleted"}), (QStringList{"is_active=0", "is_deleted=1"}));
    EXPECT_EQ(counts({"sales", "ledger_entries", "customers"}), (QStringList{"sales=1", "ledger_entries=1", "customers=1"}));
    EXPECT_EQ(setting(QStringLiteral("sync_catalog_reset_revision")), QStringLiteral("900"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT last_error FROM sync_events WHERE event_id = 'prod-old'")),
              QStringLiteral("server_reset_requires_review"));
}

TEST_F(ResetIngestionTest, AnOperationalResetRemovesTheShopsDealingsAndKeepsItsRecords) {
    // An operational reset touches so many tables that it reports every domain as changed, unlike
    // a pull of single records, which names only the domains of those records.
    const PullIngestionResult result = pull({reset(900, "operational")});
    EXPECT_EQ(result.changedDomains, SyncV4PullIngestionService::allDomains());
    EXPECT_EQ(archived(), (QStringList{"900 products 1", "900 customers 1", "900 orders 1", "900 order_items 1", "900 sales 1",
                                       "900 sale_items 1", "900 sale_payments 1", "900 ledger_entries 1", "900 installments 1",
                                       "900 stock_movements 1", "900 sync_applied_events 1", "900 sync_events 6", "900 sync_inbox 3"}));
    // Compared with the catalog reset, the older sale edit is now held as well. The customer edit
    // stays as it was although its base is 100, because it is already resolved.
    EXPECT_EQ(states(), (QStringList{"cust-resolved=RESOLVED_LOCAL", "prod-new=PENDING", "prod-old=RESET_REVIEW",
                                     "prod-rejected=RESET_REVIEW", "prod-synced=SYNCED", "sale-old=RESET_REVIEW"}));
    // The sale at 870 and the product at 880 are dropped from the inbox; only the change at 950
    // outlives the reset.
    EXPECT_EQ(inboxRows(), QStringList{"950 product:product-950 local_changes_pending"});
    // Sales, their lines and payments, ledger entries, instalments, order lines, stock movements
    // and applied events are emptied. Orders and customers keep their rows and are only flagged,
    // and instalment plans, expenses and warehouses are left alone, which is why they do not
    // appear in the archive.
    EXPECT_EQ(counts({"sales", "sale_items", "sale_payments", "ledger_entries", "installments", "order_items", "stock_movements",
                      "sync_applied_events", "orders", "customers", "customer_installment_plans", "cash_expenses", "warehouses"}),
              (QStringList{"sales=0", "sale_items=0", "sale_payments=0", "ledger_entries=0", "installments=0", "order_items=0",
                           "stock_movements=0", "sync_applied_events=0", "orders=1", "customers=1", "customer_installment_plans=1",
                           "cash_expenses=1", "warehouses=1"}));
    EXPECT_EQ(row(QStringLiteral("orders"), QStringLiteral("o1"), {"is_deleted"}), QStringList{"is_deleted=1"});
    // The ledger behind the balance is gone, so the -500 is set to 0 along with the flags.
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c1"), {"balance_cents", "is_active", "is_deleted"}),
              (QStringList{"balance_cents=0", "is_active=0", "is_deleted=1"}));
    EXPECT_EQ(setting(QStringLiteral("sync_operational_reset_revision")), QStringLiteral("900"));

    // Pulled again (a cleared cursor), it archives nothing and changes nothing.
    db().exec(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, created_at) VALUES ('s2', 'R2', 0, 0, 0, 1)"));
    // Both resets lie at or below the recorded 900, one equal and one older, so neither runs. The
    // recorded revision must not fall back to 850, or changes between the two would be let in
    // again.
    pull({reset(900, "operational"), reset(850, "operational")});
    EXPECT_EQ(archived().size(), 13);
    EXPECT_EQ(counts({"sales"}), QStringList{"sales=1"});
    EXPECT_EQ(setting(QStringLiteral("sync_operational_reset_revision")), QStringLiteral("900"));
}

TEST_F(ResetIngestionTest, ChangesAtOrBelowTheFloorAreDroppedUnlessABootstrapBringsThem) {
    pull({reset(900, "catalog")});
    // One page with three outcomes: the product at 899 is below the floor and dropped, the product
    // at 901 is above it and applied, and the customer at 899 is applied because a catalog reset
    // sets no floor for customers.
    pull({change(899, QStringLiteral("product"), QStringLiteral("late"), {{"name", "Geç"}}),
          change(901, QStringLiteral("product"), QStringLiteral("p1"), {{"barcode", "869"}, {"name", "Geri geldi"}}),
          change(899, QStringLiteral("customer"), QStringLiteral("c1"), {{"name", "Müşteri geri"}})});
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("late"), {"name"}), QStringList{"missing"});
    // Sent again after the reset, a product comes back to life.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p1"), {"name", "is_active", "is_deleted"}),
              (QStringList{"name=Geri geldi", "is_active=1", "is_deleted=0"}));
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c1"), {"name"}), QStringList{"name=Müşteri geri"});

    // The reset and the customer's return come in one page, so the new floor must already hold,
    // and the customer already be hidden, when the change at 1001 is applied.
    pull({reset(1000, "operational"), change(1001, QStringLiteral("customer"), QStringLiteral("c1"), {{"name", "Yeniden"}})});
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c1"), {"name", "is_active", "is_deleted"}),
              (QStringList{"name=Yeniden", "is_active=1", "is_deleted=0"}));
    // The operational reset at 1000 now sets a floor for customers too, so 990 is dropped.
    pull({change(990, QStringLiteral("customer"), QStringLiteral("c9"))}, 1001);
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c9"), {"name"}), QStringList{"missing"});
    // A bootstrap brings the server's present state, in which a record may carry an old revision
    // and still be valid. The same change at 990 and a product at 5 are therefore taken in spite
    // of the floor.
    bootstrap({change(990, QStringLiteral("customer"), QStringLiteral("c9")), change(5, QStringLiteral("product"), QStringLiteral("old"))},
              1001);
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c9"), {"name"}), QStringList{"name=Müşteri c9"});
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("old"), {"name"}), QStringList{"name=Ürün old"});
}

// Each bad reset follows a valid customer change in the same page. The refusal must undo that
// change too and leave the cursor unset, since a page kept in part, or a cursor moved past it,
// would lose the reset.
TEST_F(ResetIngestionTest, ARefusedResetFailsItsWholePage) {
    // The third case has a valid scope and fails on its revision alone: a reset at 0 is refused
    // with the same message.
    for (const auto& [name, pulled] : std::vector<std::pair<const char*, SyncPullChange>>{
             {"no scope", reset(900, nullptr)}, {"unknown scope", reset(900, "everything")}, {"revision 0", reset(0, "catalog")}}) {
        SCOPED_TRACE(name);
        try {
            pull({change(1, QStringLiteral("customer"), QStringLiteral("c5")), pulled}, 901);
            ADD_FAILURE() << "accepted";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("unsupported_system_reset"));
        }
        EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c5"), {"name"}), QStringList{"missing"});
        EXPECT_FALSE(setting(QStringLiteral("sync_pull_cursor")).has_value());
        // Nothing may be left in the archive either, which also gives the next case a clean start.
        EXPECT_TRUE(archived().isEmpty());
    }
}

// An outbox whose state column allows null, as a file from before the column's default could
// hold: such a row is still pushed, so the reset holds it for review like a pending one.
TEST_F(ResetIngestionTest, AnOutboxRowWithoutStateIsHeldForReview) {
    // A separate connection with hand-made tables is needed because the state column must accept
    // null here. The five tables are enough for a reset of the catalog scope.
    SqliteConnection loose(file(QStringLiteral("loose.db")));
    loose.exec(QStringLiteral(
        "CREATE TABLE products (id TEXT, is_active INTEGER, is_deleted INTEGER);"
        "CREATE TABLE sync_events (event_id TEXT, entity_type TEXT, base_revision INTEGER, sync_state TEXT, last_error TEXT);"
        "CREATE TABLE sync_inbox (revision INTEGER, entity_type TEXT);"
        "CREATE TABLE sync_reset_archive (revision INTEGER, table_name TEXT, rows_json TEXT, PRIMARY KEY (revision, table_name));"
        "CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT, updated_at INTEGER);"
        "INSERT INTO sync_events VALUES ('stateless', 'product', 10, NULL, NULL), ('newer', 'product', 950, NULL, NULL);"));
    // The handler is called directly and not through ingestion, so the test opens and commits the
    // transaction around it.
    loose.exec(QStringLiteral("BEGIN"));
    SyncResetHandler::apply(loose, 900, QStringLiteral("catalog"));
    loose.exec(QStringLiteral("COMMIT"));
    // In SQL a comparison with null is never true, so a plain test on the state would pass over
    // the first row. The second stays null because its base of 950 is newer than the reset.
    // COALESCE is needed to see it at all, as joining text with null gives null and group_concat
    // leaves nulls out.
    EXPECT_EQ(loose.queryText(QStringLiteral("SELECT group_concat(event_id || '=' || COALESCE(sync_state, 'null'), ' ') FROM sync_events")),
              QStringLiteral("stateless=RESET_REVIEW newer=null"));
}

}  // namespace
}  // namespace korvala::testing
