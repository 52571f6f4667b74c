/*
 * Feeds hand-built sync changes for sales, refunds and orders into the pull side and checks how
 * they move stock and which rows they leave. Most tests call pull or bootstrap directly with
 * chosen revisions and devices; one runs a whole coordinator pass against the fake cloud. Changes
 * are usually delivered twice, because a repeated page must not move goods again. The memory that
 * prevents this is the sync_applied_events table, where a document and its stock-moving lines get
 * ids of their own. Changes that cannot be applied wait in sync_inbox with a reason, and the tests
 * read that table as text next to stock and receipts. Table-driven tests share one database, so
 * they reset it at the start of each case.
 */
#include <gtest/gtest.h>

#include "app/core_sync/ingestion_test_support.h"
#include "core_next/infrastructure/sync/core_next_sync_coordinator.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class StockEventsTest : public IngestionTest {
protected:
    // The three products start at 10 and differ in one respect: p1 is sold by the piece, pw by
    // weight in kg, and pu does not track stock, which is switched off by SQL after it has been
    // added.
    void SetUp() override {
        IngestionTest::SetUp();
        addProduct(QStringLiteral("p1"), QStringLiteral("869-1"), 10);
        addProduct(QStringLiteral("pw"), QStringLiteral("869-w"), 10, QStringLiteral("kg"), QStringLiteral("weighed"));
        addProduct(QStringLiteral("pu"), QStringLiteral("869-u"), 10);
        db().exec(QStringLiteral("UPDATE products SET track_stock = 0 WHERE id = 'pu'"));
    }
    // Builds a sale with a fixed receipt number and idempotency key, so a test with two sales has
    // to replace both in one of them. Without totals the payload still moves stock but leaves no
    // receipt row.
    static Json sale(Json items, bool withTotals = true) {
        Json payload{{"receipt_no", "R-100"}, {"idempotency_key", "key-100"}, {"items", std::move(items)},
                     {"created_at", "2025-03-10T08:30:00Z"}};
        if (withTotals) {
            payload["total_amount"] = 20.0;
            payload["paid_amount"] = 20.0;
        }
        return payload;
    }
    // The quantity is passed as Json so that a case can send a fraction or even text. A null
    // product leaves product_id out altogether. The subtotal is not derived from the quantity: the
    // defaults fit 2 pieces at 10.00.
    static Json line(const char* product, Json quantity, double unitPrice = 10.0, double subtotal = 20.0) {
        Json item{{"quantity", std::move(quantity)}, {"unit_price", unitPrice}, {"subtotal", subtotal}};
        if (product) item["product_id"] = product;
        return item;
    }
    // Returns stock and sold quantity as "8/2". The product must exist, since the result is
    // dereferenced; a null column would read as -1.
    QString stockOf(const QString& product) {
        const auto found = db().queryOne(QStringLiteral("SELECT stock_quantity, sold_quantity FROM products WHERE id = ?"), {product});
        return QStringLiteral("%1/%2").arg(found->realOr(QStringLiteral("stock_quantity"), -1)).arg(found->realOr(QStringLiteral("sold_quantity"), -1));
    }
    // Gives each applied event as id=delta. A sale of 2 pieces appears as "sale:s1=0" for the
    // document and "sale:s1:p1:0=-2" for its line, the last part of the id being the line's index
    // from zero.
    QStringList applied() {
        QStringList rows;
        for (const SqliteRow& found : db().query(QStringLiteral("SELECT id, quantity_delta FROM sync_applied_events ORDER BY id"))) {
            rows << QStringLiteral("%1=%2").arg(found.textOr(QStringLiteral("id"))).arg(found.realOr(QStringLiteral("quantity_delta"), 0));
        }
        return rows;
    }
    // Puts a sale, its lines and its payments into one string, such as "s1 R-100 2000 key-100
    // [p1:2] [cash:2000]". The COALESCE calls matter because joining text with NULL in SQLite
    // yields NULL, which would lose the whole string for a sale without a key, lines or payments.
    QStringList receipts() {
        QStringList rows;
        for (const SqliteRow& found : db().query(QStringLiteral(
                 "SELECT s.id || ' ' || s.receipt_no || ' ' || s.total_cents || ' ' || COALESCE(s.idempotency_key, '-') || ' [' || "
                 "COALESCE((SELECT group_concat(product_id || ':' || printf('%g', quantity), ',') FROM sale_items WHERE sale_id = s.id), '') || '] [' || "
                 "COALESCE((SELECT group_concat(payment_type || ':' || amount_cents, ',') FROM sale_payments WHERE sale_id = s.id), '') "
                 "|| ']' FROM sales s ORDER BY s.id"))) {
            // The expression in the query has no alias, so the row is asked for the name of its
            // first column.
            rows << found.textOr(found.name(0));
        }
        return rows;
    }
};

TEST_F(StockEventsTest, ASaleMovesStockOnceAndIsStoredOnce) {
    struct Case {
        const char* name;
        QString localSql;  // rows this database holds before
        // kDevice marks the change as sent by this computer, kOtherDevice as sent by another till.
        // Outside a bootstrap, an own sale is recorded as seen but moves no stock.
        QString device;
        bool isBootstrap;
        Json payload;
        QString stock;  // of the line's product: stock/sold
        // Names the product whose stock is read, which must be in the catalogue. The case with an
        // unknown product therefore looks at p1 and expects it untouched.
        QString product;
        QStringList applied;
        QStringList receipts;
        QStringList inbox{};
    };
    const Json pieces = Json::array({line("p1", 2)});
    // A sale already stored here with the same key as the pulled one; %1 is its id. With s1 it is
    // the very same sale, with local-9 the same checkout under another id. Both must keep the
    // local row and leave stock at 10/0.
    const QString held = QStringLiteral(
        "INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, idempotency_key, created_at) "
        "VALUES ('%1', 'L-1', 2000, 2000, 2000, 'key-100', 1)");
    // The weighed cases all mean 1.5 kg: 1.5 with the weighed flag, 1500 with unit g, and 1500 at
    // 100.00 with subtotal 150.00, where the price shows that 1500 must be grams since 1.5 x 100
    // is 150. Stock moves in kg while the sale line stores 1500. An untracked product keeps its
    // stock but still counts as sold. The last three cases are parked whole: no stock, no applied
    // event and no receipt, just an inbox row.
    for (const Case& entry : std::vector<Case>{
             {"first sighting", {}, kOtherDevice, false, sale(pieces), "8/2", "p1", {"sale:s1=0", "sale:s1:p1:0=-2"},
              {"s1 R-100 2000 key-100 [p1:2] [cash:2000]"}},
             {"own echo", {}, kDevice, false, sale(pieces), "10/0", "p1", {"sale:s1=0"}, {}},
             // A bootstrap replays the log: the products it holds carry the figures they were
             // pushed with, so the sales after them take their goods out as a pull does.
             {"bootstrap", {}, kOtherDevice, true, sale(pieces), "8/2", "p1", {"sale:s1=0", "sale:s1:p1:0=-2"},
              {"s1 R-100 2000 key-100 [p1:2] [cash:2000]"}},
             // A core file rebuilt from the bootstrap gets this computer's own sales back.
             {"own sale in a bootstrap, not held", {}, kDevice, true, sale(pieces), "8/2", "p1", {"sale:s1=0", "sale:s1:p1:0=-2"},
              {"s1 R-100 2000 key-100 [p1:2] [cash:2000]"}},
             {"own sale in a bootstrap, held", held.arg("s1"), kDevice, true, sale(pieces), "10/0", "p1", {"sale:s1=0"},
              {"s1 L-1 2000 key-100 [] []"}},
             {"same key under another id", held.arg("local-9"), kOtherDevice, false, sale(pieces), "10/0", "p1", {"sale:s1=0"},
              {"local-9 L-1 2000 key-100 [] []"}},
             {"no totals", {}, kOtherDevice, false, sale(pieces, false), "8/2", "p1", {"sale:s1=0", "sale:s1:p1:0=-2"}, {}},
             {"weighed by flag", {}, kOtherDevice, false, sale(Json::array({Json{{"product_id", "pw"}, {"quantity", 1.5}, {"is_weighed", true}}})),
              "8.5/1.5", "pw", {"sale:s1=0", "sale:s1:pw:0=-1.5"}, {"s1 R-100 2000 key-100 [pw:1500] [cash:2000]"}},
             {"weighed by unit", {}, kOtherDevice, false,
              sale(Json::array({Json{{"product_id", "pw"}, {"quantity", 1500}, {"quantity_unit", "g"}}})), "8.5/1.5", "pw",
              {"sale:s1=0", "sale:s1:pw:0=-1.5"}, {"s1 R-100 2000 key-100 [pw:1500] [cash:2000]"}},
             {"weighed by price", {}, kOtherDevice, false, sale(Json::array({line("pw", 1500, 100.0, 150.0)})), "8.5/1.5", "pw",
              {"sale:s1=0", "sale:s1:pw:0=-1.5"}, {"s1 R-100 2000 key-100 [pw:1500] [cash:2000]"}},
             {"untracked product", {}, kOtherDevice, false, sale(Json::array({line("pu", 2)})), "10/2", "pu",
              {"sale:s1=0", "sale:s1:pu:0=-2"}, {"s1 R-100 2000 key-100 [pu:2] [cash:2000]"}},
             {"product not in the catalogue", {}, kOtherDevice, false, sale(Json::array({line("ghost", 2)})), "10/0", "p1",
              {"sale:s1=0", "sale:s1:ghost:0=-2"}, {"s1 R-100 2000 key-100 [ghost:2] [cash:2000]"}},
             {"piece line with a fraction", {}, kOtherDevice, false, sale(Json::array({line("p1", 2.5)})), "10/0", "p1", {}, {},
              {"7 sale:s1 fractional_piece_quantity"}},
             {"line without product", {}, kOtherDevice, false, sale(Json::array({line(nullptr, 1)})), "10/0", "p1", {}, {},
              {"7 sale:s1 invalid_sale_item_quantity"}},
             {"line of nothing", {}, kOtherDevice, false, sale(Json::array({line("p1", "x")})), "10/0", "p1", {}, {},
              {"7 sale:s1 invalid_sale_item_quantity"}},
         }) {
        SCOPED_TRACE(entry.name);
        // The versions and applied events have to go along with the sales, because every case uses
        // sale s1 at revision 7 and would otherwise look like a repeat of the case before it.
        db().exec(QStringLiteral("DELETE FROM sale_payments; DELETE FROM sale_items; DELETE FROM sales; DELETE FROM sync_applied_events; "
                                 "DELETE FROM sync_inbox; DELETE FROM sync_entity_versions; DELETE FROM app_settings; "
                                 "DELETE FROM products WHERE id NOT IN ('p1', 'pw', 'pu'); "
                                 "UPDATE products SET stock_quantity = 10, sold_quantity = 0;"));
        if (!entry.localSql.isEmpty()) db().exec(entry.localSql);
        // The revision 7 is what the expected inbox rows start with, as in "7 sale:s1
        // fractional_piece_quantity".
        const auto pulled = change(7, QStringLiteral("sale"), QStringLiteral("s1"), entry.payload, entry.device);
        if (entry.isBootstrap) bootstrap({pulled}, 7);
        else pull({pulled});
        // The same change again, as a repeated page would bring it.
        if (entry.isBootstrap) bootstrap({pulled}, 7);
        else pull({pulled});
        // Checked after both deliveries, so the expected figures stand for one application. Taking
        // the 2 pieces twice would give 6/4.
        EXPECT_EQ(stockOf(entry.product), entry.stock);
        EXPECT_EQ(applied(), entry.applied);
        EXPECT_EQ(receipts(), entry.receipts);
        EXPECT_EQ(inboxRows(), entry.inbox);
    }
}

// The first revision lacks totals, so it takes the goods and records sale:s1 without writing a
// receipt. That record also covers revision 8: its totals come too late to create the receipt, and
// stock stays at 8/2.
TEST_F(StockEventsTest, ALaterRevisionWithTotalsCreatesNothing) {
    pull({change(7, QStringLiteral("sale"), QStringLiteral("s1"), sale(Json::array({line("p1", 2)}), false))});
    pull({change(8, QStringLiteral("sale"), QStringLiteral("s1"), sale(Json::array({line("p1", 2)})))});
    EXPECT_EQ(stockOf(QStringLiteral("p1")), QStringLiteral("8/2"));
    EXPECT_TRUE(receipts().isEmpty());
}

TEST_F(StockEventsTest, AParkedSaleAppliesOnceWhenReplayedAndBlocksNothingElse) {
    // The second sale needs its own key, since a sale whose key is already stored is taken as the
    // same checkout and moves nothing.
    Json other = sale(Json::array({line("p1", 1)}));
    other["receipt_no"] = "R-101";
    other["idempotency_key"] = "key-101";
    pull({change(7, QStringLiteral("sale"), QStringLiteral("s1"), sale(Json::array({line("p1", 2.5)}))),
          change(8, QStringLiteral("product"), QStringLiteral("p1"), {{"barcode", "869-1"}, {"stock_quantity", 20}}),
          change(9, QStringLiteral("sale"), QStringLiteral("s2"), other)});
    EXPECT_EQ(inboxRows(), QStringList{"7 sale:s1 fractional_piece_quantity"});
    // The product change sets stock to 20 and the sale after it takes 1, giving 19/1. The parked
    // sale at revision 7 has contributed nothing so far.
    EXPECT_EQ(stockOf(QStringLiteral("p1")), QStringLiteral("19/1"));
    // The sale stays parked until it is cured: the pass reports it.
    db().exec(QStringLiteral("UPDATE sync_inbox SET change_json = replace(change_json, '2.5', '2')"));
    // An empty page is enough to retry the inbox. The cured sale then takes its 2 pieces, from
    // 19/1 to 17/3, and the second empty page shows that it does not run again.
    pull({}, 9);
    pull({}, 9);
    EXPECT_TRUE(inboxRows().isEmpty());
    EXPECT_EQ(stockOf(QStringLiteral("p1")), QStringLiteral("17/3"));
}

TEST_F(StockEventsTest, APassCountsARefusedSaleUntilItIsCured) {
    // These changes are placed in the cloud, which numbers them 1 and 2 in order of arrival, so
    // the pass has to fetch them itself.
    appendRemote(QStringLiteral("sale"), QStringLiteral("s-bad"), sale(Json::array({line("p1", 2.5)})));
    appendRemote(QStringLiteral("customer"), QStringLiteral("c-after"), {{"name", "Sonra"}});
    const auto client = makeClient(std::chrono::seconds(5));
    CoreNextSyncCoordinator coordinator(database, *client);
    const PullWorkerResult result = runTask(coordinator.synchronize());
    // Parked changes are counted by entity type in the result. The pass does not throw because of
    // the refused sale.
    EXPECT_EQ(result.parkedChanges, (QMap<QString, int>{{QStringLiteral("sale"), 1}}));
    EXPECT_EQ(inboxRows(), QStringList{"1 sale:s-bad fractional_piece_quantity"});
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c-after"), {"name"}), QStringList{"name=Sonra"});
    // The cursor moves past the refused sale to 2. The sale will not be pulled again, so its inbox
    // row is the copy from which it can still be applied.
    EXPECT_EQ(setting(QStringLiteral("sync_pull_cursor")), QStringLiteral("2"));
    EXPECT_EQ(stockOf(QStringLiteral("p1")), QStringLiteral("10/0"));
}

TEST_F(StockEventsTest, ReceiptNumbersKeysAndPaymentsNeverClash) {
    db().exec(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, idempotency_key, created_at) "
                             "VALUES ('local', 'R-100', 0, 0, 0, 'R-100', 1)"));
    // The total is 10.00, nothing is paid and the debt is given as 500 cents. The stored payment
    // follows the given debt, onAccount:500, and not the 1000 that total less paid would give.
    Json payload = sale(Json::array({line("p1", 1, 10.0, 10.0)}));
    // A key equal to the receipt number is not matched, so only the stored row meets it.
    payload["idempotency_key"] = "R-100";
    payload["receipt_no"] = "R-100";
    payload["total_amount"] = 10.0;
    payload["paid_amount"] = 0;
    payload["debt_cents"] = 500;
    payload["customer_id"] = "c-new";
    payload["customer_name"] = "Yeni Müşteri";
    pull({change(7, QStringLiteral("sale"), QStringLiteral("s1"), payload)});
    Json mixed = sale(Json::array({line("p1", 1, 10.0, 10.0)}));
    // A blank receipt number counts as missing, so the row gets one made from its id, SYNC-s2.
    mixed["receipt_no"] = "  ";
    mixed["idempotency_key"] = "R-200";
    mixed["payment_method"] = "mixed";
    // The amounts in cents win over total_amount and paid_amount, which sale() has set to 20.00. A
    // mixed payment is split into the paid part and the rest: 600 in cash and 1000 - 600 = 400 on
    // account.
    mixed["total_cents"] = 1000;
    mixed["paid_cents"] = 600;
    pull({change(8, QStringLiteral("sale"), QStringLiteral("s2"), mixed)});
    // The taken receipt number gets the sale's id as a suffix, R-100-s1, and the taken key is
    // stored as NULL, shown as '-'. The local sale keeps both of its values.
    EXPECT_EQ(receipts(), (QStringList{"local R-100 0 R-100 [] []", "s1 R-100-s1 1000 - [p1:1] [onAccount:500]",
                                       "s2 SYNC-s2 1000 R-200 [p1:1] [cash:600,onAccount:400]"}));
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c-new"), {"name"}), QStringList{"name=Yeni Müşteri"});
    // The stored time is the payload's created_at, not the moment of the pull.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT created_at FROM sales WHERE id = 's1'")),
              Timestamp::fromUtc(2025, 3, 10, 8, 30).epochMilliseconds());
}

TEST_F(StockEventsTest, ARefundPutsStockBackOnceWhicheverPathComesFirst) {
    // The stored sale has 2 pieces, but sold_quantity is set to just 1, so that a refund of 2
    // would take it below zero.
    db().exec(QStringLiteral(
        "INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, created_at) VALUES ('s1', 'R-1', 2000, 2000, 2000, 1);"
        "INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, vat_rate, total_cents) "
        "VALUES ('si-1', 's1', 'p1', '869-1', 'x', 1000, 2, 20, 2000);"
        "UPDATE products SET sold_quantity = 1 WHERE id = 'p1';"));
    // The refund line names the sale line and no product, so the product has to be found through
    // sale_items.
    const Json items = Json::array({Json{{"sale_item_id", "si-1"}, {"quantity", 2}, {"unit_price", 10.0}, {"subtotal", 20.0}}});
    auto refund = change(10, QStringLiteral("refund"), QStringLiteral("r1"),
                               {{"sale_id", "s1"}, {"amount", 20.0}, {"status", "completed"}, {"refund_method", "cash"}, {"items", items}});
    // The same refund as seen by the financial side. Its id ends in the refund's id, r1, which
    // ties the two changes together, and its line names the product directly.
    const auto transaction = change(11, QStringLiteral("financial_transaction"), QStringLiteral("tx-ref-r1"),
                                    {{"type", "refund"}, {"amount", 20.0}, {"paid_amount", 20.0}, {"reference_id", "s1"},
                                     {"items", {{{"product_id", "p1"}, {"quantity", 2}, {"unit_price", 10.0}, {"subtotal", 20.0}}}}});
    for (const bool refundFirst : {true, false}) {
        SCOPED_TRACE(refundFirst ? "refund first" : "transaction first");
        db().exec(QStringLiteral("DELETE FROM sync_applied_events; DELETE FROM ledger_entries; DELETE FROM sale_payments WHERE sale_id <> 's1'; "
                                 "DELETE FROM sale_items WHERE sale_id <> 's1'; DELETE FROM sales WHERE id <> 's1'; DELETE FROM audit_events; "
                                 "UPDATE products SET stock_quantity = 10, sold_quantity = 1 WHERE id = 'p1';"));
        // The list order stays the same and the revision decides which change counts as first: 10
        // comes before the transaction's 11, 12 comes after it.
        refund.revision = refundFirst ? 10 : 12;
        pull({refund, transaction});
        pull({refund, transaction});
        // Stock rises from 10 to 12 on either path. The sold figure depends on the path: the
        // refund lowers it, with 1 - 2 held at 0, while the transaction leaves it at 1.
        EXPECT_EQ(stockOf(QStringLiteral("p1")), refundFirst ? QStringLiteral("12/0") : QStringLiteral("12/1"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'r1' AND status = 'REFUND'")), 1);
        // Both paths share the refund:r1 record, which is how the later change finds out that the
        // goods are already back.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_applied_events WHERE id = 'refund:r1'")), 1);
    }
}

TEST_F(StockEventsTest, ARefundLineWithoutProductIsSkippedAndSoldNeverFallsBelowZero) {
    db().exec(QStringLiteral("UPDATE products SET sold_quantity = 1 WHERE id = 'p1'"));
    // The first two lines lead to no product and are passed over without parking the refund. The
    // third puts 3 pieces back: 10 becomes 13, and sold goes from 1 to 0 instead of -2.
    pull({change(10, QStringLiteral("refund"), QStringLiteral("r2"),
                 {{"items", {{{"quantity", 1}}, {{"sale_item_id", "unknown"}, {"quantity", 1}}, {{"product_id", "p1"}, {"quantity", 3}}}}})});
    EXPECT_EQ(stockOf(QStringLiteral("p1")), QStringLiteral("13/0"));
    // The line's index counts the skipped lines too, so p1 is recorded under 2.
    EXPECT_EQ(applied(), (QStringList{"refund:r2=0", "refund:r2:p1:2=3"}));
    EXPECT_TRUE(receipts().isEmpty());
    // A known product with quantity 0 is different from a line without product: the refund is
    // refused and parked.
    pull({change(11, QStringLiteral("refund"), QStringLiteral("r3"), {{"items", {{{"product_id", "p1"}, {"quantity", 0}}}}})});
    EXPECT_EQ(inboxRows(), QStringList{"11 refund:r3 invalid_refund_item_quantity"});
}

TEST_F(StockEventsTest, OrdersFollowStockByDifferenceUntilCancelled) {
    // A null item list leaves the items key out of the payload, which is not the same as an empty
    // list: it means the change says nothing about the lines.
    const auto order = [](std::int64_t revision, Json items, const char* status = "created", const QString& device = kOtherDevice) {
        Json payload{{"order_number", "S-1"}, {"status", status}, {"total_amount", 50.0}, {"customer_id", "c1"}};
        if (!items.is_null()) payload["items"] = std::move(items);
        return change(revision, QStringLiteral("order"), QStringLiteral("o1"), payload, device);
    };
    // Both p1 lines count together, the second after trimming its spaces, so lines(3, 2) takes 5.
    // The untracked product, the blank id and the zero quantity are there to show that they move
    // no stock.
    const auto lines = [](double first, double second) {
        return Json::array({Json{{"product_id", "p1"}, {"quantity", first}, {"unit_price", 10.0}},
                            Json{{"product_id", " p1 "}, {"quantity", second}, {"unit_price", 10.0}},
                            Json{{"product_id", "pu"}, {"quantity", 5}}, Json{{"product_id", ""}, {"quantity", 1}},
                            Json{{"product_id", "p1"}, {"quantity", 0}}});
    };
    struct Step {
        const char* name;
        core_next::SyncPullChange change;
        QString stock;
    };
    // The steps build on each other, so their order matters. Stock follows the quantity already
    // taken: 5 pieces, then 4, which brings 5 up to 6. At 4.0001 the difference of 0.0001 is too
    // small to move, and at 4.0002 it is measured against the 4 actually taken, giving 5.9998.
    // Small differences therefore add up and are not lost. The status is trimmed and compared
    // without regard to case.
    for (const Step& step : std::vector<Step>{
             {"first sighting takes 5", order(1, lines(3, 2)), "5"},
             {"a revision puts 1 back", order(2, lines(2, 2)), "6"},
             {"the same revision again", order(2, lines(2, 2)), "6"},
             {"a tiny difference moves nothing", order(3, lines(2.0001, 2)), "6"},
             {"a larger one does", order(4, lines(2.0002, 2)), "5.9998"},
             {"no item list leaves everything", order(5, nullptr), "5.9998"},
             {"cancelled puts all back", order(6, nullptr, " Cancelled "), "10"},
             {"cancelled again changes nothing", order(7, lines(3, 3), "cancelled"), "10"},
         }) {
        SCOPED_TRACE(step.name);
        pull({step.change});
        EXPECT_EQ(stockOf(QStringLiteral("p1")).section(QLatin1Char('/'), 0, 0), step.stock);
        EXPECT_EQ(stockOf(QStringLiteral("pu")), QStringLiteral("10/0"));
    }
    // Cancelling has an applied event of its own, so the second cancelled revision, although it
    // lists 6 pieces, neither returns nor takes stock.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_applied_events WHERE id = 'order:o1:cancelled'")), 1);
    EXPECT_EQ(row(QStringLiteral("orders"), QStringLiteral("o1"), {"order_number", "status", "total_amount_cents", "is_deleted"}),
              (QStringList{"order_number=S-1", "status=cancelled", "total_amount_cents=5000", "is_deleted=0"}));
    // The cancelled revision's items replaced the order's items.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = 'o1'")), 5);
}

TEST_F(StockEventsTest, OrdersHeldOwnOrBootstrappedNeverTakeStockAsAWhole) {
    struct Case {
        const char* name;
        bool isHeld;
        QString device;
        bool isBootstrap;
        QString stockAfterRevision;
    };
    for (const Case& entry : {Case{"held locally", true, kOtherDevice, false, "9"}, Case{"own", false, kDevice, false, "10"},
                              Case{"bootstrap", false, kOtherDevice, true, "9"}}) {
        SCOPED_TRACE(entry.name);
        // The entity versions are cleared as well, because each case starts again at revision 1 of
        // the same order.
        db().exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders; DELETE FROM sync_applied_events; DELETE FROM app_settings; "
                                 "DELETE FROM sync_entity_versions; UPDATE products SET stock_quantity = 10;"));
        // The local order already holds 2 pieces of p1, as many as the first change brings, so the
        // difference is nothing.
        if (entry.isHeld) {
            db().exec(QStringLiteral(
                "INSERT INTO orders (id, order_number, total_amount_cents, order_date, created_at, updated_at) VALUES ('o1', 'L-1', 0, 1, 1, 1);"
                "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price_cents, total_cents, created_at) "
                "VALUES ('li', 'o1', 'p1', 'x', 2, 0, 0, 1);"));
        }
        const Json two{{"status", "created"}, {"items", {{{"product_id", "p1"}, {"quantity", 2}}}}};
        const auto first = change(1, QStringLiteral("order"), QStringLiteral("o1"), two, entry.device);
        if (entry.isBootstrap) bootstrap({first}, 1);
        else pull({first});
        EXPECT_EQ(stockOf(QStringLiteral("p1")).section(QLatin1Char('/'), 0, 0), QStringLiteral("10"));
        // The order is recorded as applied even though no stock moved. That lets the next revision
        // be settled by difference and not as a first sighting.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_applied_events WHERE id = 'order:o1'")), 1);
        // A later change from another device moves only the difference against what was held.
        pull({change(2, QStringLiteral("order"), QStringLiteral("o1"),
                     {{"status", "created"}, {"items", {{{"product_id", "p1"}, {"quantity", 3}}}}}, entry.device)});
        // Going from 2 pieces to 3 takes 1, so 10 becomes 9. The revision comes from the same
        // device as the first change, so in the "own" case it is an echo again and stock stays at
        // 10.
        EXPECT_EQ(stockOf(QStringLiteral("p1")).section(QLatin1Char('/'), 0, 0), entry.stockAfterRevision);
    }
}

TEST_F(StockEventsTest, OrderRowsTakeNumbersCustomersAndPlaceholders) {
    // One stored order occupies the number S-9 that the pulled o1 wants; the other is o2 itself,
    // there to show what a nearly empty change leaves alone.
    db().exec(QStringLiteral("INSERT INTO orders (id, order_number, total_amount_cents, order_date, created_at, updated_at) "
                             "VALUES ('other', 'S-9', 0, 1, 1, 1), ('o2', 'KEEP-2', 0, 1, 1, 1)"));
    pull({change(1, QStringLiteral("order"), QStringLiteral("o1"),
                 {{"order_number", "S-9"}, {"customer_id", "c7"}, {"customer_name", "Selin"}, {"customer_phone", "0544"},
                  {"discount_amount_cents", 150}, {"items", {{{"product_id", "ghost"}, {"product_name", "Hayalet"}, {"quantity", "1.5"},
                                                                {"unit_price", 12.0}}}}}),
          change(2, QStringLiteral("order"), QStringLiteral("o2"), {{"status", ""}}),
          change(3, QStringLiteral("order"), QStringLiteral("o3"), Json::object(), kOtherDevice, QStringLiteral("DELETE"))});
    // The clash is settled by appending the order's id. The payload has no status, so the order
    // gets "created".
    EXPECT_EQ(row(QStringLiteral("orders"), QStringLiteral("o1"), {"order_number", "customer_id", "status", "discount_amount_cents"}),
              (QStringList{"order_number=S-9-o1", "customer_id=c7", "status=created", "discount_amount_cents=150"}));
    EXPECT_EQ(row(QStringLiteral("customers"), QStringLiteral("c7"), {"name", "phone"}), (QStringList{"name=Selin", "phone=0544"}));
    // The line id is built from order, product and index. The quantity arrives as the text "1.5"
    // and is still read as a number: 1.5 x 1200 gives 1800 cents.
    EXPECT_EQ(row(QStringLiteral("order_items"), QStringLiteral("sync-oi-o1-ghost-0"), {"product_id", "quantity", "unit_price_cents", "total_cents"}),
              (QStringList{"product_id=ghost", "quantity=1.5", "unit_price_cents=1200", "total_cents=1800"}));
    // The unknown product gets a row named after the order line and marked deleted, so the line
    // has a product to point to without adding one to the catalogue on sale.
    EXPECT_EQ(row(QStringLiteral("products"), QStringLiteral("ghost"), {"name", "is_deleted"}), (QStringList{"name=Hayalet", "is_deleted=1"}));
    // A change without a number keeps the stored one, and a blank status does not overwrite
    // "created".
    EXPECT_EQ(row(QStringLiteral("orders"), QStringLiteral("o2"), {"order_number", "status"}), (QStringList{"order_number=KEEP-2", "status=created"}));
    // Deleting an order this database has not seen still writes a row, marked deleted, with a
    // number made from its id.
    EXPECT_EQ(row(QStringLiteral("orders"), QStringLiteral("o3"), {"order_number", "is_deleted"}), (QStringList{"order_number=SYNC-o3", "is_deleted=1"}));
}

}  // namespace
}  // namespace korvala::testing
