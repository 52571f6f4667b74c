/*
 * Applies refund entries straight through the materializer, without a cloud, and checks their
 * effect on stock, ledger, sale state and refund rows. A test seeds a device with shop(), builds
 * an entry with refund() and hands it to apply(), which runs it in a transaction of its own.
 * Amounts are expected to come from the sale's stored lines and not from the payload.
 */
#include <gtest/gtest.h>

#include "app/legacy_sync/legacy_sync_fixture.h"
#include "infrastructure/sync_v4/sync_v4_materializer.h"

namespace korvala::testing {
namespace {

// A sale of 5 teas (subtotal 10.00 for 3 of them on line si-2) to customer c-1, stock 20.
class SyncV4RefundTest : public LegacySyncTest {
protected:
    // The customer can be passed as an empty text to stand for a walk-in sale. The two lines add
    // up to the sale's total of 20, and the second one's 10 / 3 does not divide evenly, which
    // brings rounding into play.
    Device& shop(const QString& name = QStringLiteral("dev-a"), const char* customer = "c-1") {
        Device& d = device(name);
        d.sql().execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('c-1', 'A', 'x', 'x')"));
        d.sql().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES ('p-1', 'Çay', 2, 20, 'x', 'x')"));
        d.sql().rawInsert(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, created_at, updated_at) VALUES ('s-1', ?, 20, 'x', 'x')"),
                          {QString::fromLatin1(customer)});
        d.sql().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, created_at) VALUES "
                                       "('si-1', 's-1', 'p-1', 5, 2, 10, 'x'), ('si-2', 's-1', 'p-1', 3, 3.3333, 10, 'x')"));
        return d;
    }
    // Commits only when the materializer returns. If it throws, commit() is skipped and the
    // exception reaches the test.
    void apply(Device& d, const QString& id, const Json& payload) {
        SyncV4Materializer materializer;
        SqliteTransaction transaction(d.db());
        TransactionExecutorImpl executor(transaction);
        materializer.apply(executor, Json{{"entity_type", "refund"}, {"entity_id", toStd(id)}, {"payload", payload}});
        transaction.commit();
    }
    // Keys in extra replace the defaults, so a case can override created_at or add a refund method
    // without spelling out the whole payload.
    static Json refund(Json items, Json extra = Json::object()) {
        Json payload{{"sale_id", "s-1"}, {"items", std::move(items)}, {"created_at", "2026-06-01T10:00:00Z"}};
        payload.update(extra);
        return payload;
    }
};

TEST_F(SyncV4RefundTest, theSameRefundTwiceReturnsStockOnceWithOneLedgerRow) {
    Device& d = shop();
    // The amount of 999 is a decoy: 2 pieces at 10 / 5 = 2.00 must give 4.00 whatever the payload
    // claims.
    const Json payload = refund(Json::array({Json{{"sale_item_id", "si-1"}, {"quantity", 2}}}), {{"amount", 999}});
    apply(d, QStringLiteral("rf-1"), payload);
    apply(d, QStringLiteral("rf-1"), payload);
    EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) AS n FROM refunds")), 1);
    EXPECT_EQ(d.real(QStringLiteral("SELECT amount FROM refunds WHERE id = 'rf-1'")), 4.0);
    // 20 plus the 2 returned. Applying the repeat in full would give 24, so the refund's id has to
    // guard the stock as well as the row.
    EXPECT_EQ(d.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-1'")), 22.0);
    EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) AS n FROM financial_transactions WHERE type = 'refund'")), 1);
    EXPECT_EQ(d.text(QStringLiteral("SELECT fsm_state FROM sales WHERE id = 's-1'")), QStringLiteral("partially_refunded"));
    // The time is stored in one form with milliseconds, although the payload came without them.
    EXPECT_EQ(d.text(QStringLiteral("SELECT created_at FROM refunds")), QStringLiteral("2026-06-01T10:00:00.000Z"));
}

TEST_F(SyncV4RefundTest, valuesLinesFromTheSaleAndRefusesOverReturns) {
    Device& d = shop();
    apply(d, QStringLiteral("rf-1"), refund(Json::array({Json{{"sale_item_id", "si-2"}, {"quantity", 1}}})));
    EXPECT_EQ(d.real(QStringLiteral("SELECT subtotal FROM refund_items WHERE refund_id = 'rf-1'")), 3.33);
    // The unit amount is the line's subtotal divided by its quantity and stays unrounded; only the
    // subtotal is rounded, to 3.33. The stored unit price of 3.3333 would fail this comparison.
    EXPECT_DOUBLE_EQ(d.real(QStringLiteral("SELECT unit_refund_amount FROM refund_items WHERE refund_id = 'rf-1'")), 10.0 / 3.0);

    struct Case {
        const char* name;
        Json payload;
        const char* error;
    };
    // One of the three pieces on si-2 is already back, so 2 remain and 2.01 is too many; it is
    // sent as text to show that such quantities are read as numbers too. The materializer throws
    // these codes as the whole message.
    const std::vector<Case> cases{
        {"more than remains", refund(Json::array({Json{{"sale_item_id", "si-2"}, {"quantity", "2.01"}}})), "invalid_refund_quantity"},
        {"unknown item", refund(Json::array({Json{{"sale_item_id", "si-9"}, {"quantity", 1}}})), "invalid_refund_item"},
        {"nothing returned", refund(Json::array({Json{{"sale_item_id", "si-1"}, {"quantity", 0}}})), "invalid_refund_item"},
        {"no items", refund(Json::array()), "refund_items_missing"},
        {"sale not here yet", Json{{"sale_id", "s-9"}, {"items", Json::array({Json{{"sale_item_id", "si-1"}, {"quantity", 1}}})}},
         "refund_sale_missing"},
        {"unreadable time", refund(Json::array({Json{{"sale_item_id", "si-1"}, {"quantity", 1}}}), {{"created_at", "dün akşam"}}),
         "invalid_refund_timestamp"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        try {
            // The same id serves all cases, so a refusal that left a row behind would show in the
            // count below.
            apply(d, QStringLiteral("rf-x"), item.payload);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), item.error);
        }
    }
    EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) AS n FROM refunds")), 1);
    // Exactly the remaining 2 pieces are still accepted, which shows that the limit is inclusive
    // and that the refused attempts used none of it.
    apply(d, QStringLiteral("rf-2"), refund(Json::array({Json{{"sale_item_id", "si-2"}, {"quantity", 2}}})));
    EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) AS n FROM refunds")), 2);
}

TEST_F(SyncV4RefundTest, theLedgerRowFollowsTheMethodTheCustomerAndTheProjectionMark) {
    struct Case {
        const char* name;
        const char* customer;
        Json extra;
        const char* ledger;  // "paid_amount" of the ledger row, "none" without one
        double stock;
    };
    // A balance refund gets a ledger row with nothing paid out, a cash refund one with the 2.00
    // paid. Without a customer there is no ledger row, but the stock still returns. A snapshot
    // projection changes neither stock nor ledger, and yet the sale's refunded amount rises in all
    // four cases.
    const std::vector<Case> cases{
        {"balance", "c-1", {{"refund_method", "balance"}}, "0.0", 21.0},
        {"cash", "c-1", {{"refund_method", "cash"}}, "2.0", 21.0},
        {"walk-in sale", "", {{"refund_method", "cash"}}, "none", 21.0},
        {"snapshot projection", "c-1", {{"_snapshot_projection", true}}, "none", 20.0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Device& d = shop(QStringLiteral("r-%1").arg(&item - cases.data()), item.customer);
        apply(d, QStringLiteral("rf-1"), refund(Json::array({Json{{"sale_item_id", "si-1"}, {"quantity", 1}}}), item.extra));
        // The ledger id is derived from the refund's id. The amount is formatted as text so that
        // it can share one comparison with "none".
        const auto rows = d.sql().rawQuery(QStringLiteral("SELECT printf('%.1f', paid_amount) AS paid FROM financial_transactions WHERE id = 'refund-rf-1'"));
        EXPECT_EQ(rows.empty() ? QStringLiteral("none") : rows.front().textOr(QStringLiteral("paid")), QString::fromLatin1(item.ledger));
        EXPECT_EQ(d.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-1'")), item.stock);
        EXPECT_EQ(d.real(QStringLiteral("SELECT refunded_amount FROM sales WHERE id = 's-1'")), 2.0);
    }
}

TEST_F(SyncV4RefundTest, aRefundToTheWholeSaleMarksItRefunded) {
    Device& d = shop();
    // Both lines in full give 10 + 10 = 20, the sale's whole total, which turns the state from
    // partial to "refunded". The time is given as a number here, to be read as milliseconds since
    // the epoch.
    apply(d, QStringLiteral("rf-1"), refund(Json::array({Json{{"sale_item_id", "si-1"}, {"quantity", 5}},
                                                         Json{{"sale_item_id", "si-2"}, {"quantity", 3}}}),
                                          {{"created_at", 1780308000000LL}}));
    EXPECT_EQ(d.text(QStringLiteral("SELECT fsm_state FROM sales WHERE id = 's-1'")), QStringLiteral("refunded"));
    EXPECT_EQ(d.text(QStringLiteral("SELECT created_at FROM refunds")), Timestamp::fromMilliseconds(1780308000000LL).toUtcIso());
}

}  // namespace
}  // namespace korvala::testing
