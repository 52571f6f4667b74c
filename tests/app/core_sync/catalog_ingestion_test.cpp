/*
 * Feeds pulled changes to the catalogue ingestion and checks the customers, products, categories
 * and inbox rows that result. Some tests go through pull(), which handles a whole page with its
 * cursor and parked changes; others call ingestProduct or ingestCustomer inside a transaction to
 * test one routine by itself. The stock tests share one sum: the stored figure is the server's
 * stock less the local and remote movements its snapshot does not hold. Outbox state, revision,
 * time and writing order decide what the snapshot holds. Tables of cases reuse one database, so
 * their loops clear the tables they touch or use fresh ids.
 */
#include <gtest/gtest.h>

#include "app/core_sync/ingestion_test_support.h"
#include "core_next/infrastructure/sync/sync_v4_unreflected_delta_helper.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class CatalogIngestionTest : public IngestionTest {};

TEST_F(CatalogIngestionTest, CustomersTakeTheServersValuesButKeepTheirBalance) {
    struct Case {
        const char* name;
        // When true, c1 exists before the pull with balance -5000 and phone 0555.
        bool isHeld;
        Json payload;
        QString operation;
        QStringList expected;
    };
    // The order matters: the expected texts are compared as one list, position by position.
    const QStringList columns{"name", "phone", "email", "notes", "balance_cents", "credit_limit_cents", "is_active", "is_deleted"};
    // Keys without the _cents suffix hold whole currency units: credit_limit 250.5 is stored as
    // 25050 and balance -12.345 rounds to -1235. A held customer ignores the payload's 999 and
    // stays at -5000. An explicit null clears the phone, while an absent key keeps the stored
    // value. Text or an array where a number belongs falls back to 0 instead of failing the
    // change, and a missing name is built from the id. The address lands in notes. A delete sets
    // the two flags and leaves the other columns alone.
    for (const Case& entry : std::vector<Case>{
             {"held customer keeps its balance", true,
              {{"name", "Ayşe Çelik"}, {"balance_cents", 999}, {"credit_limit", 250.5}, {"address", "Kadıköy"}}, "UPSERT",
              {"name=Ayşe Çelik", "phone=0555", "email=null", "notes=Kadıköy", "balance_cents=-5000", "credit_limit_cents=25050",
               "is_active=1", "is_deleted=0"}},
             {"present null clears, absent keeps", true, {{"phone", nullptr}, {"email", "a@b.tr"}}, "UPSERT",
              {"name=Yerel c1", "phone=null", "email=a@b.tr", "notes=null", "balance_cents=-5000", "credit_limit_cents=0",
               "is_active=1", "is_deleted=0"}},
             {"new customer takes the payload balance", false, {{"name", "Işıl"}, {"balance", -12.345}}, "UPSERT",
              {"name=Işıl", "phone=null", "email=null", "notes=null", "balance_cents=-1235", "credit_limit_cents=0", "is_active=1",
               "is_deleted=0"}},
             {"new customer without a balance", false, {{"is_active", 0}}, "UPSERT",
              {"name=Müşteri c1", "phone=null", "email=null", "notes=null", "balance_cents=0", "credit_limit_cents=0",
               "is_active=0", "is_deleted=0"}},
             {"wrong kinds take their defaults", false, {{"balance_cents", "x"}, {"credit_limit_cents", Json::array()}}, "UPSERT",
              {"name=Müşteri c1", "phone=null", "email=null", "notes=null", "balance_cents=0", "credit_limit_cents=0",
               "is_active=1", "is_deleted=0"}},
             {"delete is soft", true, Json::object(), "DELETE",
              {"name=Yerel c1", "phone=0555", "email=null", "notes=null", "balance_cents=-5000", "credit_limit_cents=0",
               "is_active=0", "is_deleted=1"}},
         }) {
        SCOPED_TRACE(entry.name);
        // The recorded versions are cleared along with the customers, because each case reuses
        // revision 10 for the same id and must not meet the version left by the case before.
        db().exec(QStringLiteral("DELETE FROM customers; DELETE FROM sync_entity_versions;"));
        if (entry.isHeld) addCustomer(QStringLiteral("c1"), -5000, QStringLiteral("0555"));
        const PullIngestionResult result =
            pull({change(10, QStringLiteral("customer"), QStringLiteral("c1"), entry.payload, kOtherDevice, entry.operation)});
        // A delete counts as applied too, so the figure is 1 in every case.
        EXPECT_EQ(result.customersApplied, 1);
        EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c1"), columns), entry.expected);
    }
}

TEST_F(CatalogIngestionTest, ANewCustomersBalanceCountsWhatThisDeviceHasNotPushed) {
    // The engine parks a customer while its rows wait; the routine itself still corrects.
    addRow({.eventId = QStringLiteral("col"), .entityType = QStringLiteral("financial_transaction"),
            .payload = {{"customer_id", "c9"}, {"type", "collection"}, {"amount", 10.0}, {"paid_amount", 10.0}}});
    // Calling the routine directly avoids the parking that pull() would do while the collection is
    // still waiting.
    inTransaction([&](SqliteConnection& connection) {
        SyncV4PullIngestionService::ingestCustomer(connection, change(5, QStringLiteral("customer"), QStringLiteral("c9"),
                                                                      {{"name", "Nur"}, {"balance_cents", -3000}}),
                                                   false);
    });
    // The server's -3000 does not include the queued collection of 10.00, which is 1000 in cents,
    // so the new customer starts at -3000 + 1000 = -2000.
    EXPECT_EQ(balance(QStringLiteral("c9")), -2000);
}

// A product's unit and sale type are settled together: the unit can decide a missing type, but a
// recognised type in the payload has priority.
TEST_F(CatalogIngestionTest, ProductUnitsAndSaleTypesAreNormalised) {
    struct Case {
        Json unit;
        Json saleType;
        const char* storedUnit;
        const char* storedType;
    };
    int serial = 0;
    // A null, empty or "piece" unit is stored as adet, and other units stay as they are. Without a
    // sale type, kg gives weighed; an explicit piece is kept even with kg, and an explicit weighed
    // is kept even with adet. The words loose and bulk are not stored: gram with loose ends as
    // weighed, paket with bulk as piece.
    for (const Case& entry : {Case{"piece", nullptr, "adet", "piece"}, Case{nullptr, nullptr, "adet", "piece"},
                              Case{"", "weighed", "adet", "weighed"}, Case{"kg", nullptr, "kg", "weighed"},
                              Case{"gram", "loose", "gram", "weighed"}, Case{"kg", "piece", "kg", "piece"},
                              Case{"paket", "bulk", "paket", "piece"}}) {
        SCOPED_TRACE(entry.unit.dump() + " " + entry.saleType.dump());
        // The serial serves as both id suffix and revision, so each case creates a new product at
        // a rising revision and needs no clearing.
        const QString id = QStringLiteral("p%1").arg(++serial);
        pull({change(serial, QStringLiteral("product"), id, {{"name", "Fındık"}, {"unit", entry.unit}, {"sale_type", entry.saleType}})});
        EXPECT_EQ(row(QStringLiteral("products"), id, {"unit", "sale_type"}),
                  (QStringList{QStringLiteral("unit=") + entry.storedUnit, QStringLiteral("sale_type=") + entry.storedType}));
    }
    // Defaults for keys the payload left out. The barcode falls back to the id, and a missing cost
    // stays null, which keeps an unknown cost apart from a cost of zero, while a missing price
    // becomes 0.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p1"),
                  {"barcode", "price_cents", "cost_price_cents", "vat_rate", "minimum_weight_grams", "critical_threshold",
                   "track_stock", "is_active"}),
              (QStringList{"barcode=p1", "price_cents=0", "cost_price_cents=null", "vat_rate=20", "minimum_weight_grams=20",
                           "critical_threshold=5", "track_stock=1", "is_active=1"}));
}

// Each figure can arrive under two names and as a number or as text. The two products split the
// work: p1 covers the keys in whole units and the fallbacks, p2 covers which key wins when both
// are present.
TEST_F(CatalogIngestionTest, ProductFiguresComeInKurusFromEitherKey) {
    pull({change(1, QStringLiteral("product"), QStringLiteral("p1"),
                 {{"barcode", "869001"}, {"price", 19.995}, {"purchase_price", "7.5"}, {"vat", 10}, {"track_stock", false},
                  {"quantity", 4}, {"stock_quantity", nullptr}, {"critical_threshold", "x"}}),
          change(2, QStringLiteral("product"), QStringLiteral("p2"),
                 {{"price", 1.0}, {"price_cents", 1999}, {"cost_price", 3.0}, {"cost_price_cents", 150}, {"vat_rate", "8"}})});
    // 19.995 rounds up to 2000 and the text "7.5" becomes 750. A null stock_quantity counts as
    // absent, so quantity 4 is used, and the unreadable threshold takes its default of 5.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p1"),
                  {"barcode", "price_cents", "cost_price_cents", "vat_rate", "track_stock", "stock_quantity", "critical_threshold"}),
              (QStringList{"barcode=869001", "price_cents=2000", "cost_price_cents=750", "vat_rate=10", "track_stock=0",
                           "stock_quantity=4", "critical_threshold=5"}));
    // The _cents key wins: price 1.0 alone would give 100, but 1999 is stored.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p2"), {"price_cents", "cost_price_cents", "vat_rate"}),
              (QStringList{"price_cents=1999", "cost_price_cents=150", "vat_rate=8"}));
}

// Despite its name, the product's category_id column receives a display name where one can be
// found, not the id the server sent.
TEST_F(CatalogIngestionTest, CategoriesAreEnsuredByDisplayName) {
    // One category has a usable name and one has an empty name; cat-99, used below, is left out on
    // purpose so that an unknown id is covered.
    db().execute(QStringLiteral("INSERT INTO categories (id, name, updated_at) VALUES ('cat-7', 'İçecek', 1), ('cat-8', '', 1)"));
    // The id has priority over the text, so p1 takes the name of cat-7 and "ignored" is dropped.
    // Text is trimmed for p2. An unknown id (p3) or one with an empty name (p4) stands in for its
    // own name. Blank text gives p5 no category at all.
    pull({change(1, QStringLiteral("product"), QStringLiteral("p1"), {{"category_id", "cat-7"}, {"category", "ignored"}}),
          change(2, QStringLiteral("product"), QStringLiteral("p2"), {{"category", " Kuruyemiş "}}),
          change(3, QStringLiteral("product"), QStringLiteral("p3"), {{"category_id", "cat-99"}}),
          change(4, QStringLiteral("product"), QStringLiteral("p4"), {{"category_id", "cat-8"}}),
          change(5, QStringLiteral("product"), QStringLiteral("p5"), {{"category", "  "}})});
    for (const auto& [product, category] : std::vector<std::pair<QString, QString>>{
             {"p1", "category_id=İçecek"}, {"p2", "category_id=Kuruyemiş"}, {"p3", "category_id=cat-99"},
             {"p4", "category_id=cat-8"}, {"p5", "category_id=null"}}) {
        EXPECT_EQ(row(QStringLiteral("products"), product, {"category_id"}), QStringList{category}) << product.toStdString();
    }
    // Ensuring a category adds a row whose id is the display name, so İçecek now exists beside
    // cat-7, while cat-8 keeps its empty name. The sort compares UTF-8 bytes, which puts K before
    // c and İ last.
    QStringList categories;
    for (const SqliteRow& category : db().query(QStringLiteral("SELECT id || '=' || name FROM categories ORDER BY id"))) {
        // The selected expression has no alias, so its column name is taken from the row itself.
        categories << category.textOr(category.name(0));
    }
    EXPECT_EQ(categories, (QStringList{"Kuruyemiş=Kuruyemiş", "cat-7=İçecek", "cat-8=", "cat-99=cat-99", "İçecek=İçecek"}));
}

TEST_F(CatalogIngestionTest, ABarcodeClashIsParkedThenAppliedOrDroppedAsStale) {
    // This product holds barcode 869 first, so the pulled p1 cannot take it.
    addProduct(QStringLiteral("local"), QStringLiteral("869"));
    pull({change(3, QStringLiteral("product"), QStringLiteral("p1"), {{"barcode", "869"}, {"name", "Eski"}}),
          change(4, QStringLiteral("customer"), QStringLiteral("c1"), {{"name", "Sonraki"}})});
    // An inbox row reads as revision, entity and reason. One parked change does not stop the page:
    // the customer after it is applied.
    EXPECT_EQ(inboxRows(), QStringList{"3 product:p1 barcode_conflict"});
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p1"), {"name"}), QStringList{"missing"});
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c1"), {"name"}), QStringList{"name=Sonraki"});
    // The cursor moves past the parked revision 3, so the server will not be asked for it again
    // and the inbox row has to carry the change from here on.
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("4"));

    // Still clashing: it waits again and the page goes on.
    pull({}, 4);
    EXPECT_EQ(inboxRows(), QStringList{"3 product:p1 barcode_conflict"});
    // The clash is gone: the next call applies it.
    db().execute(QStringLiteral("UPDATE products SET barcode = '870' WHERE id = 'local'"));
    // An empty page is enough to retry parked changes; no new change for p1 has to arrive.
    pull({}, 4);
    EXPECT_TRUE(inboxRows().isEmpty());
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p1"), {"barcode", "name"}), (QStringList{"barcode=869", "name=Eski"}));

    // A newer snapshot of the same product makes an older parked one stale.
    addProduct(QStringLiteral("local2"), QStringLiteral("999"));
    // Barcode 999 belongs to local2, so revision 5 is parked while p1 keeps the values of revision
    // 3.
    pull({change(5, QStringLiteral("product"), QStringLiteral("p1"), {{"barcode", "999"}, {"name", "Ara"}})});
    EXPECT_EQ(inboxRows(), QStringList{"5 product:p1 barcode_conflict"});
    // Revision 6 carries the barcode p1 already has, so it applies at once and the older parked
    // revision 5 is dropped.
    pull({change(6, QStringLiteral("product"), QStringLiteral("p1"), {{"barcode", "869"}, {"name", "Yeni"}})});
    EXPECT_TRUE(inboxRows().isEmpty());
    // Freeing 999 removes the clash. Had revision 5 survived in the inbox, this pull would apply
    // it and put its older name and barcode over revision 6.
    db().execute(QStringLiteral("DELETE FROM products WHERE id = 'local2'"));
    pull({}, 6);
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p1"), {"barcode", "name"}), (QStringList{"barcode=869", "name=Yeni"}));
}

// Local sales and orders the server had not seen when it made the snapshot come off its stock.
TEST_F(CatalogIngestionTest, StoredStockIsTheServersLessWhatItHasNotSeen) {
    struct Case {
        const char* name;
        QString state;
        // The revision the server gave the local event when it acknowledged it; 0 when there is
        // none.
        std::int64_t baseRevision;
        std::int64_t timestamp;  // of the local event; the snapshot was made at 09:00 UTC
        std::int64_t revision;   // of the snapshot
        bool isWeighed;
        bool isOrder;
        QString orderStatus;
        double expected;
    };
    const std::int64_t nine = Timestamp::fromUtc(2025, 3, 10, 9).epochMilliseconds();
    // Each local event takes 2 from the server's 10. Waiting states count whatever their revision.
    // Acknowledged ones count when their base revision is strictly above the snapshot's: 101 and
    // 120 count against 100, while 100 itself is already inside. If either revision is 0, the
    // times are compared instead, so one millisecond around the snapshot decides. Rows in flight,
    // in conflict or under review do not count. The status of a cancelled order is matched without
    // regard to case.
    for (const Case& entry : std::vector<Case>{
             {"pending sale", "PENDING", 0, 1, 100, false, false, {}, 8},
             {"retrying sale", "TRANSIENT_ERROR", 0, 1, 100, false, false, {}, 8},
             {"acknowledged after the snapshot", "SYNCED", 120, 1, 100, false, false, {}, 8},
             {"acknowledged before the snapshot", "SYNCED", 100, 1, 100, false, false, {}, 10},
             {"completed after the snapshot", "COMPLETED", 101, 1, 100, false, false, {}, 8},
             {"no base revision, later than the snapshot", "SYNCED", 0, nine + 1, 100, false, false, {}, 8},
             {"no base revision, earlier than the snapshot", "SYNCED", 0, nine - 1, 100, false, false, {}, 10},
             {"snapshot without revision goes by time", "SYNCED", 120, nine + 1, 0, false, false, {}, 8},
             {"in flight", "IN_FLIGHT", 0, 1, 100, false, false, {}, 10},
             {"conflict", "CONFLICT", 0, 1, 100, false, false, {}, 10},
             {"held for review", "RESET_REVIEW", 0, 1, 100, false, false, {}, 10},
             {"weighed line in grams", "PENDING", 0, 1, 100, true, false, {}, 8.5},
             {"pending order", "PENDING", 0, 1, 100, false, true, "pending", 8},
             {"cancelled order", "PENDING", 0, 1, 100, false, true, "Cancelled", 10},
         }) {
        SCOPED_TRACE(entry.name);
        // Item rows go before their sales and orders, and products go last, so no deleted row is
        // still referenced by another.
        db().exec(QStringLiteral("DELETE FROM sale_items; DELETE FROM sales; DELETE FROM order_items; DELETE FROM orders; "
                                 "DELETE FROM sync_events; DELETE FROM products;"));
        addProduct(QStringLiteral("p1"), QStringLiteral("p1"), 0, entry.isWeighed ? QStringLiteral("kg") : QStringLiteral("adet"),
                   entry.isWeighed ? QStringLiteral("weighed") : QStringLiteral("piece"));
        if (entry.isOrder) {
            db().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, created_at, updated_at) "
                                        "VALUES ('o1', 'S-1', ?, 0, 1, 1, 1)"), {entry.orderStatus});
            db().exec(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price_cents, "
                                     "total_cents, created_at) VALUES ('oi1', 'o1', 'p1', 'x', 2, 0, 0, 1)"));
        } else {
            db().exec(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, created_at) "
                                     "VALUES ('s1', 'R-1', 0, 0, 0, 1)"));
            // A weighed line stores grams while the stock is in kilograms: 1500 becomes 1.5, and
            // 10 - 1.5 gives 8.5.
            db().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                        "quantity, vat_rate, total_cents) VALUES ('si1', 's1', 'p1', 'p1', 'x', 0, ?, 20, 0)"),
                         {entry.isWeighed ? 1500.0 : 2.0});
        }
        // The payload is empty, so the quantity has to be read from the item tables through the
        // entity id.
        db().execute(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, "
                                    "client_timestamp, sync_state) VALUES ('e1', ?, ?, 'UPSERT', '{}', ?, ?, ?)"),
                     {entry.isOrder ? QStringLiteral("order") : QStringLiteral("sale"),
                      entry.isOrder ? QStringLiteral("o1") : QStringLiteral("s1"), entry.baseRevision, entry.timestamp, entry.state});
        // Both stock keys are sent with different values; the results around 10 show that
        // stock_quantity wins over quantity 99.
        core_next::SyncPullChange snapshot =
            change(entry.revision, QStringLiteral("product"), QStringLiteral("p1"), {{"stock_quantity", 10}, {"quantity", 99}});
        inTransaction([&](SqliteConnection& connection) { SyncV4PullIngestionService::ingestProduct(connection, snapshot, false); });
        EXPECT_DOUBLE_EQ(stock(QStringLiteral("p1")), entry.expected);
    }
}

// A local order's outbox rows, oldest first, against a snapshot of revision 100 holding 10: a
// row the snapshot has not seen counts what it changed in the order, not the whole order.
TEST_F(CatalogIngestionTest, AnOrderCountsWhatItsUnseenRowsChanged) {
    // One outbox row of the order. It states what the order looked like after that step, not what
    // the step changed, so the difference has to be worked out between rows.
    struct Row {
        QString state;
        std::int64_t baseRevision;
        QString status;
        double quantity;  // of p1 in the row's items; below 0 for a row without an item list
        QString operation = QStringLiteral("UPSERT");
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        // Status of the order as stored locally, which stands in where a row of the outbox has no
        // items of its own.
        QString localStatus;
        // The server's 10 less the difference between the last counted row and the last row the
        // snapshot has seen. A cancelled row takes nothing: 2 seen and then cancelled unseen gives
        // 10 - (0 - 2) = 12, whereas taken and cancelled both unseen gives 10. If the cancellation
        // was already seen, the later delete changes nothing.
        double expected;
    };
    const QString synced = QStringLiteral("SYNCED");
    const QString pending = QStringLiteral("PENDING");
    // In the first case the snapshot has seen 3 at revision 98 and the later rows still say 3, so
    // nothing moves. In the second it has seen 2 and the later rows say 3, which takes 1 and
    // leaves 9. In the third it has seen no row, so the full 3 come off once, not once per row.
    // The row in flight is passed over, which leaves the seen 2 as the latest state. Rows without
    // items both stand for the local 3, so their difference is 0.
    for (const Case& entry : std::vector<Case>{
             {"steps after the snapshot move nothing",
              {{synced, 90, "created", 2}, {synced, 95, "preparing", 2}, {synced, 98, "preparing", 3},
               {synced, 120, "ready", 3}, {synced, 130, "delivered", 3}},
              "delivered", 10},
             {"an unseen revision counts its difference",
              {{synced, 90, "created", 2}, {synced, 120, "preparing", 3}, {synced, 130, "delivered", 3}}, "delivered", 9},
             {"an order the snapshot never saw counts once",
              {{synced, 110, "created", 2}, {synced, 120, "preparing", 3}, {pending, 0, "delivered", 3}}, "delivered", 7},
             {"pending steps of a pending order",
              {{pending, 0, "created", 2}, {pending, 0, "preparing", 2}, {pending, 0, "ready", 2}}, "ready", 8},
             {"an unseen cancellation gives back what the snapshot shows taken",
              {{synced, 90, "created", 2}, {pending, 0, "cancelled", 2}}, "cancelled", 12},
             {"taken and cancelled unseen",
              {{pending, 0, "created", 2}, {pending, 0, "Cancelled", 2}}, "cancelled", 10},
             {"an unseen deletion after the cancellation",
              {{synced, 90, "created", 2}, {synced, 95, "cancelled", 2}, {pending, 0, "cancelled", -1, QStringLiteral("DELETE")}},
              "cancelled", 10},
             {"a row in flight is left to the push",
              {{synced, 90, "created", 2}, {QStringLiteral("IN_FLIGHT"), 0, "preparing", 3}}, "preparing", 10},
             {"a row without items stands for the order as held here",
              {{synced, 90, "created", -1}, {pending, 0, "ready", -1}}, "ready", 10},
         }) {
        SCOPED_TRACE(entry.name);
        db().exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders; DELETE FROM sync_events; DELETE FROM products;"));
        addProduct(QStringLiteral("p1"), QStringLiteral("p1"));
        // The second product is in every order with quantity 4, so a sum that mixed up products
        // would miss the expected stock of p1.
        addProduct(QStringLiteral("p2"), QStringLiteral("p2"));
        db().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, created_at, updated_at) "
                                    "VALUES ('o1', 'S-1', ?, 0, 1, 1, 1)"), {entry.localStatus});
        // The local order holds 3 of p1, the quantity used for rows without an item list.
        db().exec(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price_cents, "
                                 "total_cents, created_at) VALUES ('oi1', 'o1', 'p1', 'x', 3, 0, 0, 1), ('oi2', 'o1', 'p2', 'y', 4, 0, 0, 1)"));
        int written = 0;
        for (const Row& row : entry.rows) {
            Json payload{{"id", "o1"}, {"status", toStd(row.status)}};
            // For a negative quantity the items key is left out altogether, which is not the same
            // as sending an empty list.
            if (row.quantity >= 0) {
                payload["items"] = Json::array({Json{{"product_id", "p1"}, {"quantity", row.quantity}}, Json{{"product_id", "p2"}, {"quantity", 4}}});
            }
            // The counter gives both the event id and the client timestamp, so insertion order and
            // time order agree in this test.
            ++written;
            db().execute(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, "
                                        "client_timestamp, sync_state) VALUES (?, 'order', 'o1', ?, ?, ?, ?, ?)"),
                         {QStringLiteral("e%1").arg(written), row.operation, fromStd(payload.dump()), row.baseRevision,
                          std::int64_t{written}, row.state});
        }
        const auto snapshot = change(100, QStringLiteral("product"), QStringLiteral("p1"), {{"stock_quantity", 10}});
        inTransaction([&](SqliteConnection& connection) { SyncV4PullIngestionService::ingestProduct(connection, snapshot, false); });
        EXPECT_DOUBLE_EQ(stock(QStringLiteral("p1")), entry.expected);
    }
}

// A local refund's goods went back on the shelf after the snapshot too; its movement, not a
// sale event, carries it.
TEST_F(CatalogIngestionTest, GoodsALocalRefundPutBackCountAsWell) {
    // Both states carry base revision 50, below the snapshot's 100. The pending refund counts all
    // the same and gives 10 + 2 = 12; once acknowledged, the revision says the snapshot holds it
    // and the stock stays at 10.
    for (const auto& [state, expected] : std::vector<std::pair<QString, double>>{{"PENDING", 12.0}, {"SYNCED", 10.0}}) {
        SCOPED_TRACE(state.toStdString());
        db().exec(QStringLiteral("DELETE FROM sale_items; DELETE FROM sales; DELETE FROM sync_events; DELETE FROM products;"));
        addProduct(QStringLiteral("p1"), QStringLiteral("p1"));
        // The refund line keeps a positive quantity of 2 beside its negative total, so the
        // direction of the movement cannot be read from the quantity.
        db().exec(QStringLiteral(
            "INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, status, created_at) "
            "VALUES ('r1', 'REF-1', -2000, -2000, -2000, 'REFUND', 1);"
            "INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, vat_rate, total_cents) "
            "VALUES ('ri1', 'r1', 'p1', 'p1', 'x', 1000, 2, 20, -2000);"));
        // The event points at a financial transaction, and the refund's sale id r1 appears in it
        // just as the tail of tx-ref-r1.
        db().execute(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, "
                                    "client_timestamp, sync_state) VALUES ('e1', 'financial_transaction', 'tx-ref-r1', 'UPSERT', '{}', 50, 1, ?)"),
                     {state});
        const auto snapshot = change(100, QStringLiteral("product"), QStringLiteral("p1"), {{"stock_quantity", 10}});
        inTransaction([&](SqliteConnection& connection) { SyncV4PullIngestionService::ingestProduct(connection, snapshot, false); });
        EXPECT_DOUBLE_EQ(stock(QStringLiteral("p1")), expected);
    }
}

// The cloud's echo of this device's own product row holds every local write made before that
// row and none after: rows written in one moment reach the server in any order, and a row
// whose acknowledgement a crash lost is still pending when its echo arrives. All rows here are
// of one millisecond; the local order holds 3 of p1 and the echo 17.
TEST_F(CatalogIngestionTest, TheEchoOfThisDevicesProductRowHoldsWhatWasWrittenBeforeIt) {
    struct Row {
        // The kind also picks the payload: an order row carries its items, a sale row carries an
        // id whose lines are in sale_items, and a product row carries the stock it reported.
        QString kind;  // "order" (p1 in its items), "sale" (its one line of p1) or "product", the echoed row
        QString state;
        std::int64_t baseRevision;
        double quantity = 0;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        // Matched against the event ids of the outbox without regard to case. A match means the
        // position of that row decides; otherwise the revisions decide.
        QString echoedId;  // the mutation id the pulled change carries
        double expected;
    };
    const QString synced = QStringLiteral("SYNCED");
    const QString pending = QStringLiteral("PENDING");
    const QString own = QStringLiteral("own-p1");
    // In the first case the order row at 12 is above the echo's 11, so revisions alone would take
    // 3 - 2 = 1 and give 16. It was written before the product row, though, so the echo holds it
    // and 17 stands. The last case has the same rows but an unknown mutation id, and does give 16.
    // An order row written after the product row counts its difference: 3 against 2 gives 16, 3
    // against 3 gives 17. With sales, the earlier 2 are inside and the later 4 come off, leaving
    // 13.
    for (const Case& entry : std::vector<Case>{
             {"the server numbered the product row before the revision written ahead of it",
              {{"order", synced, 10, 2}, {"order", synced, 12, 3}, {"product", synced, 11}}, own, 17},
             {"the mutation id comes back in capitals",
              {{"order", synced, 10, 2}, {"order", synced, 12, 3}, {"product", synced, 11}}, own.toUpper(), 17},
             {"a crash lost every acknowledgement",
              {{"order", pending, 0, 2}, {"order", pending, 0, 3}, {"product", pending, 0}}, own, 17},
             {"a revision written after the product row counts",
              {{"order", synced, 10, 2}, {"product", synced, 11}, {"order", pending, 0, 3}}, own, 16},
             {"a delivery after the product row moves nothing",
              {{"order", synced, 10, 2}, {"order", synced, 12, 3}, {"product", synced, 11}, {"order", synced, 14, 3}}, own, 17},
             {"sales before the product row are in it, a later one is not",
              {{"sale", pending, 0, 2}, {"product", pending, 0}, {"sale", synced, 13, 4}}, own, 13},
             {"a snapshot of no row of this outbox still goes by revision",
              {{"order", synced, 10, 2}, {"order", synced, 12, 3}, {"product", synced, 11}}, QStringLiteral("their-p1"), 16},
         }) {
        SCOPED_TRACE(entry.name);
        db().exec(QStringLiteral("DELETE FROM sale_items; DELETE FROM sales; DELETE FROM order_items; DELETE FROM orders; "
                                 "DELETE FROM sync_events; DELETE FROM products;"));
        addProduct(QStringLiteral("p1"), QStringLiteral("p1"), 17);
        // The order exists in every case. Where no outbox row refers to it, as in the sales case,
        // its 3 must not affect the stock.
        db().exec(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, created_at, updated_at) "
                                 "VALUES ('o1', 'S-1', 'delivered', 0, 1, 1, 1);"
                                 "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price_cents, "
                                 "total_cents, created_at) VALUES ('oi1', 'o1', 'p1', 'x', 3, 0, 0, 1)"));
        int written = 0;
        for (const Row& row : entry.rows) {
            ++written;
            // Event ids sort against the order written, as random ones may.
            QString eventId = QStringLiteral("e%1").arg(100 - written);
            QString type = row.kind;
            QString entityId = QStringLiteral("o1");
            Json payload{{"id", "o1"}, {"items", Json::array({Json{{"product_id", "p1"}, {"quantity", row.quantity}}})}};
            // The product row takes the fixed id that the echo will carry, since that is how the
            // two are matched.
            if (row.kind == QLatin1String("product")) {
                eventId = own;
                entityId = QStringLiteral("p1");
                payload = Json{{"id", "p1"}, {"stock_quantity", 17}};
            } else if (row.kind == QLatin1String("sale")) {
                entityId = QStringLiteral("s%1").arg(written);
                // The payload names just the sale, so the quantity must come from the line
                // inserted below.
                payload = Json{{"id", toStd(entityId)}};
                db().execute(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, created_at) "
                                            "VALUES (?, ?, 0, 0, 0, 1)"), {entityId, QStringLiteral("R-") + entityId});
                db().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                            "quantity, vat_rate, total_cents) VALUES (?, ?, 'p1', 'p1', 'x', 0, ?, 20, 0)"),
                             {QStringLiteral("i-") + entityId, entityId, row.quantity});
            }
            // All rows share the timestamp 5000 and the generated ids run downwards from e99, so
            // insertion order is the one thing left that tells which row was written first.
            db().execute(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, "
                                        "client_timestamp, sync_state) VALUES (?, ?, ?, 'UPSERT', ?, ?, 5000, ?)"),
                         {eventId, type, entityId, fromStd(payload.dump()), row.baseRevision, row.state});
        }
        // The echo is marked as coming from this device and has revision 11, the number the
        // acknowledged product rows above carry.
        core_next::SyncPullChange echo = change(11, QStringLiteral("product"), QStringLiteral("p1"), {{"stock_quantity", 17}}, kDevice);
        echo.mutationId = entry.echoedId;
        inTransaction([&](SqliteConnection& connection) { SyncV4PullIngestionService::ingestProduct(connection, echo, false); });
        EXPECT_DOUBLE_EQ(stock(QStringLiteral("p1")), entry.expected);
    }
}

TEST_F(CatalogIngestionTest, RemoteStockEffectsAfterTheSnapshotAreNotCountedTwice) {
    // Applied after revision 100: a remote sale took 3, a remote refund gave back 1; an older
    // effect at revision 90 is already inside the snapshot.
    db().exec(QStringLiteral(
        "INSERT INTO sync_applied_events (id, entity_type, entity_id, revision, product_id, quantity_delta, applied_at) VALUES "
        "('a', 'sale', 's1', 101, 'p1', -3, 1), ('b', 'refund', 'r1', 105, 'p1', 1, 1), ('c', 'sale', 's0', 90, 'p1', -4, 1), "
        "('d', 'sale', 's2', 110, 'p2', -5, 1)"));
    inTransaction([&](SqliteConnection& connection) {
        // Above revision 100, p1 lost 3 and got back 1, so 2 are sold but missing from the
        // snapshot. The effect at 90 and the one on p2 are left out. The result is a sold
        // quantity, so its sign is opposite to the stored deltas.
        EXPECT_DOUBLE_EQ(SyncV4UnreflectedDeltaHelper::calculateUnreflectedSoldQty(connection, QStringLiteral("p1"), 100, {}), 2.0);
        // A snapshot without revision cannot tell which effects it holds.
        EXPECT_DOUBLE_EQ(SyncV4UnreflectedDeltaHelper::calculateUnreflectedSoldQty(connection, QStringLiteral("p1"), 0, {}), 0.0);
    });
    // The same sum applied through a full pull: 10 - 2 = 8.
    pull({change(100, QStringLiteral("product"), QStringLiteral("p1"), {{"stock_quantity", 10}})});
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("p1")), 8.0);
}

TEST_F(CatalogIngestionTest, PlaceholdersAlwaysNameARow) {
    addProduct(QStringLiteral("owner"), QStringLiteral("869"));
    // Occupies the barcode that p2 would be given as a placeholder, which forces a numbered
    // variant.
    addProduct(QStringLiteral("squatter"), QStringLiteral("ORPHAN-p2"));
    QStringList ids;
    inTransaction([&](SqliteConnection& connection) {
        using Ingestors = SyncV4PullDomainIngestors;
        // Texts are trimmed before use. The second call asks for barcode 869, which another
        // product holds, and for a negative price. The third has neither barcode nor id and gets a
        // fixed id. The fourth names a product that exists, so its id is returned and no row is
        // made.
        ids << Ingestors::ensureProductPlaceholder(connection, QStringLiteral(" 870 "), 5, QStringLiteral(" Çay "), QStringLiteral(" p1 "), 1250)
            << Ingestors::ensureProductPlaceholder(connection, QStringLiteral("869"), 5, std::nullopt, QStringLiteral("p2"), -5)
            << Ingestors::ensureProductPlaceholder(connection, std::nullopt, 5, std::nullopt, std::nullopt, 0)
            << Ingestors::ensureProductPlaceholder(connection, QStringLiteral("x"), 5, QStringLiteral("Başka"), QStringLiteral("owner"), 0);
        // With a blank or missing id the flag decides: true gives the shared walk-in customer,
        // false gives no customer at all. With an id the flag makes no difference here, as c1 and
        // c2 are made with false.
        ids << Ingestors::ensureCustomerPlaceholder(connection, std::nullopt, 5, QStringLiteral("  "), true).value_or("none")
            << Ingestors::ensureCustomerPlaceholder(connection, std::nullopt, 5, std::nullopt, false).value_or("none")
            << Ingestors::ensureCustomerPlaceholder(connection, QStringLiteral(" Efe "), 5, QStringLiteral(" c1 "), false,
                                                    QStringLiteral(" 0532 ")).value_or("none")
            << Ingestors::ensureCustomerPlaceholder(connection, std::nullopt, 5, QStringLiteral("c2"), false).value_or("none");
    });
    // The ids stand in the order of the calls, products first.
    EXPECT_EQ(ids, (QStringList{"p1", "p2", "p-sync-orphaned", "owner", "walkin-customer", "none", "c1", "c2"}));
    const QStringList columns{"barcode", "name", "price_cents", "is_active", "is_deleted"};
    // A placeholder product is stored inactive and deleted: other rows can refer to it, yet it
    // does not pass for a live product.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p1"), columns),
              (QStringList{"barcode=870", "name=Çay", "price_cents=1250", "is_active=0", "is_deleted=1"}));
    // ORPHAN-p2 was taken, so a suffix makes the barcode unique. The name is built from the id and
    // the price of -5 is raised to 0.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p2"), columns),
              (QStringList{"barcode=ORPHAN-p2-2", "name=Ürün (p2)", "price_cents=0", "is_active=0", "is_deleted=1"}));
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("p-sync-orphaned"), {"barcode"}), QStringList{"barcode=ORPHAN-p-sync-orphaned"});
    // The existing product keeps its own name, although the call offered another one.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("owner"), {"name"}), QStringList{"name=Yerel owner"});
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("walkin-customer"), {"name"}), QStringList{"name=Misafir Müşteri"});
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c1"), {"name", "phone"}), (QStringList{"name=Efe", "phone=0532"}));
    // Without a name the customer gets one built from the id, and a missing phone stays null
    // instead of becoming an empty text.
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c2"), {"name", "phone"}), (QStringList{"name=Müşteri (c2)", "phone=null"}));
}

}  // namespace
}  // namespace korvala::testing
