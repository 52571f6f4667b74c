/*
 * Checks how orders and refunds enter the end-of-day figures, with two suites that each run on the
 * legacy and the core file. A test writes its rows with the fixture's SQL helpers, or through the
 * refund store, the sync materializer or the pull ingestor. It then reads them back through the
 * repository and compares counts and cents. Rows just outside the day, cancelled rows and doubled
 * records are mixed in, so a wrong filter shows up as a wrong sum. Tests for a path that exists in
 * one schema skip the other.
 */
#include "end_of_day_fixture.h"
#include "core_next/infrastructure/sync/sync_v4_pull_domain_ingestors.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/repositories/end_of_day_sql.h"
#include "infrastructure/repositories/sqlite_refund_mutation_store.h"
#include "infrastructure/sync_v4/sync_v4_materializer.h"
#include "platform/uuid.h"

namespace korvala::testing {
namespace {

using Form = EndOfDayTest::Form;

class EndOfDayOrderTest : public EndOfDayTest {
protected:
    // The creation time also fills updated_at, and a null delivery time means not delivered yet.
    // Every order belongs to cus-1, which SetUp adds, so the party name can be checked.
    void addOrder(const QString& id, const QString& status, std::int64_t totalCents, SqliteValue created, SqliteValue delivered) {
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount_cents, order_date, "
                                          "actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus-1', ?, ?, 0, ?, ?, ?)"),
                           {id, QStringLiteral("S-") + id, status, totalCents, delivered, created, created});
        } else {
            shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount, "
                                          "actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus-1', ?, ?, ?, ?, ?)"),
                           {id, QStringLiteral("S-") + id, status, totalCents / 100.0, delivered, created, created});
        }
    }
    // A payment on an order: core as a ledger row (with a method tag), legacy as a ledger row with its method.
    void addOrderPayment(const QString& id, const QString& orderId, std::int64_t cents, const QString& method, SqliteValue at) {
        if (core()) {
            // The order id goes into reference_sale_id, and the method is found only in the
            // description, for example [pm:nakit]. The amount is positive, since the entry type
            // says that it is a payment.
            shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                          "balance_after_cents, description, created_at) VALUES (?, 'cus-1', ?, 'PAYMENT', ?, 0, ?, ?)"),
                           {id, orderId, cents, QStringLiteral("Sipariş ödemesi [pm:%1]").arg(method), at});
        } else {
            // Amount and paid_amount are equal, so the whole payment is money received.
            shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, reference_id, "
                                          "payment_method, created_at) VALUES (?, 'payment', 'cus-1', ?, ?, ?, ?, ?)"),
                           {id, cents / 100.0, cents / 100.0, orderId, method, at});
        }
    }
};

// Delivered today with a deposit paid yesterday and the rest today; one paid by card today; an
// open and a cancelled order created today. A legacy payment written as UTC text at 22:30Z on
// the 9th is 01:30 on the 10th in Istanbul: it is paid today.
TEST_P(EndOfDayOrderTest, DeliveriesSplitTheirPaymentsByDayAndStatusesCountByCreation) {
    const Form form = core() ? Form::millis : Form::localText;
    // o1 is 50000: 10000 paid on the 9th is prior, 40000 paid on the 10th is today's, and nothing
    // stays open.
    addOrder(QStringLiteral("o1"), QStringLiteral("delivered"), 50000, at(local(8, 10), form), at(local(10, 15), form));
    addOrderPayment(QStringLiteral("p1"), QStringLiteral("o1"), 10000, QStringLiteral("cash"), at(local(9, 12), form));
    // "nakit" has to land in the same cash sum as "cash".
    addOrderPayment(QStringLiteral("p2"), QStringLiteral("o1"), 40000, QStringLiteral("nakit"), at(local(10, 15), form));
    // "teslim" has to count as delivered, like "delivered". Of its 30000 only 20000 is paid, so
    // 10000 stays open.
    addOrder(QStringLiteral("o2"), QStringLiteral("teslim"), 30000, at(local(9, 10), form), at(local(10, 9), form));
    // This payment is UTC text on both files, so on the core file it stands beside millisecond
    // times in the same column.
    addOrderPayment(QStringLiteral("p3"), QStringLiteral("o2"), 20000, QStringLiteral("creditCard"),
                    at(Timestamp::fromUtc(2025, 3, 9, 22, 30), Form::utcText));
    addOrder(QStringLiteral("o3"), QStringLiteral("preparing"), 7000, at(local(10, 11), form), std::monostate{});
    addOrder(QStringLiteral("o4"), QStringLiteral("iptal"), 9000, at(local(10, 11), form), std::monostate{});
    // Created on the day but delivered on the 11th: it belongs to no figure of the 10th, neither
    // the delivered ones nor the pending or cancelled ones. Selecting deliveries by creation time
    // would give a count of 2 with the wrong orders.
    addOrder(QStringLiteral("o5"), QStringLiteral("delivered"), 1000, at(local(10, 8), form), at(local(11, 8), form));

    const OrderBreakdown orders = repository().fetchOrderBreakdown(QString::fromLatin1(kDay));
    // An ASSERT, because the lines below index the list at 0 and 1.
    ASSERT_EQ(orders.deliveredCount, 2);
    // 50000 of o1 plus 30000 of o2.
    EXPECT_EQ(orders.deliveredTotal.value(), 80000);
    // The delivery of 15:00 is expected before that of 09:00.
    const DeliveredOrderLine& first = orders.deliveredOrders.at(0);
    EXPECT_EQ(first.id, QStringLiteral("o1"));
    EXPECT_EQ(first.priorPaid.value(), 10000);
    EXPECT_EQ(first.cashToday.value(), 40000);
    EXPECT_EQ(first.openDebt.value(), 0);
    EXPECT_EQ(first.deliveredAt, local(10, 15));
    EXPECT_EQ(first.partyName, QStringLiteral("Ayşe Yılmaz"));
    const DeliveredOrderLine& second = orders.deliveredOrders.at(1);
    EXPECT_EQ(second.cardToday.value(), 20000);
    // The card payment's UTC text carries the date of the 9th. Were the day taken from that text,
    // 20000 would appear here and nothing in today's card sum.
    EXPECT_EQ(second.priorPaid.value(), 0);
    EXPECT_EQ(second.openDebt.value(), 10000);
    EXPECT_EQ(orders.openDebt.value(), 10000);
    // Only o3 is pending: o4 is cancelled and o5 already has the delivered status.
    EXPECT_EQ(orders.pendingCount, 1);
    EXPECT_EQ(orders.pendingTotal.value(), 7000);
    EXPECT_EQ(orders.cancelledCount, 1);
}

// A period's deliveries are a range of the delivery-day index, also on a file made before the
// index (created at the next open), with and without the file's statistics; the read still finds
// the day's delivery in each stored form.
TEST_P(EndOfDayOrderTest, DeliveriesOfADayAreReadThroughTheDeliveryIndexAlsoOnAnOlderFile) {
    // Brings the file to the state of one made before the index. The reopen that follows has to
    // create it again, or the plan check below fails.
    shop().execute(QStringLiteral("DROP INDEX idx_orders_delivery_day"));
    reopen();
    // The legacy columns hold text: a number written there reads back as text.
    const std::vector<Form> forms = core() ? std::vector<Form>{Form::millis, Form::utcText, Form::localText}
                                           : std::vector<Form>{Form::utcText, Form::localText};
    // The counter runs on across the forms, giving o1 to o20, then o21 to o40 and so on, so the
    // ids stay unique.
    int n = 0;
    for (const Form form : forms) {
        // One delivery on each of twenty days, so each form has exactly one on the 10th: 3 in all
        // on the core file, 2 on the legacy one.
        for (int day = 1; day <= 20; ++day) {
            addOrder(QStringLiteral("o%1").arg(++n), QStringLiteral("delivered"), 1000, at(local(day, 9), form),
                     at(local(day, 10), form));
        }
    }
    EXPECT_EQ(repository().fetchOrderBreakdown(QString::fromLatin1(kDay)).deliveredCount, int(forms.size()));
    // The plan is read for the whole of March, a range rather than a single day. The arguments
    // must go with the SQL, as both are built for the same schema and bounds.
    const end_of_day::EndOfDayStatement statement =
        end_of_day::deliveredOrdersStatement(core(), DayBounds::spanning(QDate(2025, 3, 1), QDate(2025, 3, 31)));
    // The order matters: ANALYZE leaves its statistics in the file, so the run without them has to
    // come first. SQLite may choose another index once it has them.
    for (const bool isAnalysed : {false, true}) {
        if (isAnalysed) shop().exec(QStringLiteral("ANALYZE"));
        QString plan;
        // EXPLAIN QUERY PLAN does not run the statement. It gives one row for each step, and the
        // details are joined so that one search covers the whole plan.
        for (const SqliteRow& row : shop().query(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.sql, statement.arguments)) {
            plan += row.textOr(QStringLiteral("detail")) + QLatin1Char('\n');
        }
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX idx_orders_delivery_day"))) << isAnalysed << plan.toStdString();
        // Needed beside the check above: a walk over the full index reads "SCAN o USING INDEX ..."
        // and would pass that one. A range lookup reads SEARCH.
        EXPECT_FALSE(plan.contains(QStringLiteral("SCAN o"))) << isAnalysed << plan.toStdString();
    }
}

// The parameter's name ends each test name, as in .../legacy, so a failure tells which file it
// came from.
INSTANTIATE_TEST_SUITE_P(BothFiles, EndOfDayOrderTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// Adds nothing to the fixture; the type gives the refund tests a suite of their own.
class EndOfDayRefundTest : public EndOfDayTest {};

// The landed legacy refund path writes a `refunds` row and a ledger row, no "REF-" receipt: the
// day shows the refund once. A receipt alone (older files) counts; one that names a refund row
// is that refund and is not counted again.
TEST_P(EndOfDayRefundTest, LegacyRefundFromTheLandedPathCountsOnceAndReceiptsAloneStillCount) {
    // The skip returns from the test body, but SetUp has already built the core file and TearDown
    // still runs.
    if (core()) GTEST_SKIP() << "the legacy refund path";
    shop().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                  "VALUES ('p', 'Fındık', 50, 10, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"));
    addSale(sale(QStringLiteral("s1"), 10000, 10000).withMethod("cash").at(at(local(10, 9), Form::localText)));
    // Sale has no chained setter for the customer, so it is set afterwards. The refund's party
    // name is expected to come from it.
    shop().execute(QStringLiteral("UPDATE sales SET customer_id = 'cus-1' WHERE id = 's1'"));
    // Two pieces at 50 lira make the 100 lira of s1, so one piece brought back is worth 5000
    // cents.
    shop().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, "
                                  "created_at) VALUES ('i1', 's1', 'p', 'Fındık', 2, 50, 100, '2025-03-10T09:00:00.000')"));
    RandomUuidSource uuids;
    ManualClock clock(local(10, 13));
    SqliteRefundMutationStore store(*gateway_, uuids, clock);
    // Returns one of the two pieces. The id is kept to build a receipt that names this refund
    // further down.
    const QString refundId = store.create({{QStringLiteral("i1"), 1}}, QStringLiteral("bozuk"), QStringLiteral("cash"), QStringLiteral("s1"));

    // Shows that the store wrote no receipt, so the single movement below comes from the refund
    // row and not from a sale.
    EXPECT_EQ(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE receipt_no LIKE 'REF-%'")), 0);
    EXPECT_EQ(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM refunds")), 1);
    RefundDataResult refunds = repository().fetchRefunds(QString::fromLatin1(kDay));
    ASSERT_EQ(refunds.movements.size(), 1u);
    EXPECT_EQ(refunds.movements.front().title, QStringLiteral("Satış İadesi"));
    EXPECT_EQ(refunds.movements.front().amount.value(), 5000);
    EXPECT_EQ(refunds.movements.front().detail, QStringLiteral("bozuk"));
    EXPECT_EQ(refunds.movements.front().partyName, QStringLiteral("Ayşe Yılmaz"));
    EXPECT_EQ(refunds.cashRefunds.value(), 5000);
    // Its ledger row is no account collection of the day.
    const TransactionsDataResult movements = repository().fetchDailyTransactions(QString::fromLatin1(kDay));
    EXPECT_EQ(movements.accountCollectionCash.value(), 0);

    // No refund row is called OLD1, so this receipt stands for itself and adds 2000 to the card
    // sum; "kart" is read as card.
    addSale(sale(QStringLiteral("r-old"), 2000, 2000).withMethod("kart").withReceipt("REF-OLD1").at(at(local(10, 14), Form::localText)));
    // The receipt is REF- followed by the id of the refund above. Counted again, it would raise
    // cash from 5000 to 10000. The text behind qPrintable lives until the end of this statement,
    // and withReceipt copies it before then.
    addSale(sale(QStringLiteral("r-dup"), 5000, 5000).withMethod("cash").withReceipt(qPrintable(QStringLiteral("REF-") + refundId))
                .at(at(local(10, 14), Form::localText)));
    refunds = repository().fetchRefunds(QString::fromLatin1(kDay));
    // The refund row and r-old; r-dup adds no line.
    EXPECT_EQ(refunds.movements.size(), 2u);
    EXPECT_EQ(refunds.cashRefunds.value(), 5000);
    EXPECT_EQ(refunds.cardRefunds.value(), 2000);
}

// A refund pulled from another computer writes a `refunds` row stamped in UTC and a ledger row,
// no receipt: 22:30Z on the 9th is 01:30 on the 10th in Istanbul, and counts there once.
TEST_P(EndOfDayRefundTest, PulledLegacyRefundLandsOnItsLocalDayOnce) {
    if (core()) GTEST_SKIP() << "the legacy pull";
    shop().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                  "VALUES ('p', 'Fındık', 50, 10, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"));
    // The sale is on the 9th, so the 10th holds nothing but the refund.
    addSale(sale(QStringLiteral("s1"), 10000, 10000).withMethod("cash").at(at(local(9, 9), Form::localText)));
    shop().execute(QStringLiteral("UPDATE sales SET customer_id = 'cus-1' WHERE id = 's1'"));
    shop().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, "
                                  "created_at) VALUES ('i1', 's1', 'p', 'Fındık', 2, 50, 100, '2025-03-09T09:00:00.000')"));
    {
        // The block ends the transaction and its executor before the reads. Without the commit the
        // rows would be rolled back and the checks would find nothing.
        SyncV4Materializer materializer;
        SqliteTransaction transaction(shop());
        TransactionExecutorImpl executor(transaction);
        // The payload names an item and a quantity but no amount: the 5000 expected below is one
        // of two pieces at 50 lira.
        materializer.apply(executor, Json{{"entity_type", "refund"},
                                          {"entity_id", "rf-pulled"},
                                          {"payload", Json{{"sale_id", "s1"},
                                                           {"refund_method", "cash"},
                                                           {"reason", "iade"},
                                                           {"items", Json::array({Json{{"sale_item_id", "i1"}, {"quantity", 1}}})},
                                                           {"created_at", "2025-03-09T22:30:00Z"}}}});
        transaction.commit();
    }
    EXPECT_EQ(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE receipt_no LIKE 'REF-%'")), 0);
    // The ledger id is the entity id with "refund-" before it. The row must exist, or the check
    // that it is not shown as a movement would prove nothing.
    EXPECT_EQ(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE id = 'refund-rf-pulled'")), 1);
    const RefundDataResult today = repository().fetchRefunds(QString::fromLatin1(kDay));
    ASSERT_EQ(today.movements.size(), 1u);
    EXPECT_EQ(today.cashRefunds.value(), 5000);
    EXPECT_EQ(today.movements.front().createdAt, Timestamp::fromUtc(2025, 3, 9, 22, 30));
    // The stored text begins with 2025-03-09, so a filter on that text would find the refund here,
    // on the wrong day.
    EXPECT_TRUE(repository().fetchRefunds(QStringLiteral("2025-03-09")).movements.empty());
    // The sale is a day earlier and the refund's ledger row is not a movement of its own, so the
    // list is empty.
    EXPECT_EQ(repository().fetchDailyTransactions(QString::fromLatin1(kDay)).movements.size(), 0u);
}

// Refunds of every method: legacy rows by their method, core receipts by their payment rows and
// order refunds by their ledger type.
TEST_P(EndOfDayRefundTest, RefundsCountByHowTheMoneyWentBack) {
    if (core()) {
        // Known as a refund by its status, since R-9 has no REF- prefix. It has no payment rows,
        // and its 3000 is expected in cash.
        addSale(sale(QStringLiteral("r1"), -3000).withStatus("refund").withReceipt("R-9").withDebt(0).at(at(local(10, 10), Form::millis)));
        // The reverse case: the status stays "completed" and the REF- receipt marks it. Its 5000
        // is split by the two payment rows, 2000 in cash and 3000 by transfer, which makes the
        // method "mixed".
        addSale(sale(QStringLiteral("r2"), -5000).withReceipt("REF-2").withDebt(0).at(at(local(10, 11), Form::millis)));
        addPayment(QStringLiteral("r2"), QStringLiteral("cash"), -2000);
        addPayment(QStringLiteral("r2"), QStringLiteral("bankTransfer"), -3000);
        addSale(sale(QStringLiteral("r3"), -1500).withReceipt("REF-3").withDebt(0).at(at(local(10, 12), Form::millis)));
        // Money put on the account is neither cash nor card, so these 1500 go to the other sum.
        addPayment(QStringLiteral("r3"), QStringLiteral("onAccount"), -1500);
        // This refund has no receipt at all: the entry type alone tells the method, and its amount
        // is positive where the receipts are negative.
        shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                      "description, created_at) VALUES ('l1', 'cus-1', 'REFUND_CARD', 700, 0, 'Sipariş iadesi', ?)"),
                       {local(10, 13).epochMilliseconds()});
        const RefundDataResult refunds = repository().fetchRefunds(QString::fromLatin1(kDay));
        EXPECT_EQ(refunds.cashRefunds.value(), 3000 + 2000);
        // The bank transfer part of r2 counts with the card refunds.
        EXPECT_EQ(refunds.cardRefunds.value(), 3000 + 700);
        EXPECT_EQ(refunds.otherRefunds.value(), 1500);
        ASSERT_EQ(refunds.movements.size(), 4u);
        // Receipts come newest first, r3 at 12:00, r2 at 11:00 and r1 at 10:00. The order refund
        // follows them although its 13:00 is later.
        EXPECT_EQ(refunds.movements.at(0).paymentMethod, QStringLiteral("onaccount"));
        EXPECT_EQ(refunds.movements.at(1).paymentMethod, QStringLiteral("mixed"));
        EXPECT_EQ(refunds.movements.at(1).detail, QStringLiteral("Fiş: REF-2"));
        EXPECT_EQ(refunds.movements.at(2).paymentMethod, QStringLiteral("cash"));
        EXPECT_EQ(refunds.movements.at(3).title, QStringLiteral("Sipariş İadesi"));
        return;
    }
    // Large enough for the five refunds of 10 lira, and dated the 9th so that it stays out of the
    // day.
    addSale(sale(QStringLiteral("s1"), 100000, 100000).at(at(local(9, 9), Form::localText)));
    int n = 0;
    // Cash and nakit give 2000 in cash, card and havale 2000 by card, and veresiye 1000 as other.
    for (const char* method : {"cash", "nakit", "card", "havale", "veresiye"}) {
        // A braced list is evaluated from left to right, so n is raised before the time is made:
        // rf1 is at 10:00 and rf5 at 14:00.
        shop().execute(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, reason, status, created_at) "
                                      "VALUES (?, 's1', 10, ?, ' ', 'completed', ?)"),
                       {QStringLiteral("rf%1").arg(++n), QString::fromLatin1(method), local(10, 9 + n).toLocalIso()});
    }
    // A cancelled refund inside the day. Were it counted, cash would be 3000 and the list would
    // have six lines.
    shop().execute(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, reason, status, created_at) "
                                  "VALUES ('rfx', 's1', 10, 'cash', 'x', 'iptal', ?)"),
                   {local(10, 9).toLocalIso()});
    const RefundDataResult refunds = repository().fetchRefunds(QString::fromLatin1(kDay));
    EXPECT_EQ(refunds.cashRefunds.value(), 2000);
    EXPECT_EQ(refunds.cardRefunds.value(), 2000);
    EXPECT_EQ(refunds.otherRefunds.value(), 1000);
    ASSERT_EQ(refunds.movements.size(), 5u);
    // The reason was a single blank, which must come out as no detail and not as an empty one.
    EXPECT_EQ(refunds.movements.front().detail, std::nullopt);
}

// An order refund only partly paid out credits the rest to the account: the drawer gives out
// the paid part, by its method, and a refund wholly credited gives out nothing.
TEST_P(EndOfDayRefundTest, AnOrderRefundPartlyCreditedCountsOnlyWhatLeftTheDrawer) {
    if (!core()) GTEST_SKIP() << "the core ledger";
    // The amount is the part credited to the account, not the money paid out. For part-cash that
    // is 10000 less the 3000 paid, so 7000, and the 3000 has to be read from the ft tag. The last
    // entry has no ft tag and its method is the balance, so nothing was paid.
    const struct {
        const char* id;
        std::int64_t amount;
        const char* description;
    } entries[] = {
        {"part-cash", 7000, "İade [ft:total=10000,paid=3000,debt=7000] [pm:cash]"},
        {"part-card", 500, "İade [ft:total=1500,paid=1000,debt=500] [pm:card]"},
        {"credit", 5000, "İade [pm:balance]"},
    };
    int n = 0;
    for (const auto& entry : entries) {
        // All three rows carry the same order reference, so they must be told apart by their own
        // ids. They are an hour apart, at 14:00, 15:00 and 16:00.
        shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                      "balance_after_cents, description, created_at) VALUES (?, 'cus-1', 'refund-order-o1', "
                                      "'REFUND', ?, 0, ?, ?)"),
                       {QString::fromLatin1(entry.id), entry.amount, QString::fromUtf8(entry.description),
                        local(10, 14 + n++).epochMilliseconds()});
    }
    const RefundDataResult refunds = repository().fetchRefunds(QString::fromLatin1(kDay));
    // Taking the amount column instead would give 7000 here and 500 for the card.
    EXPECT_EQ(refunds.cashRefunds.value(), 3000);
    EXPECT_EQ(refunds.cardRefunds.value(), 1000);
    // The 5000 credited to the account is not put under other either.
    EXPECT_EQ(refunds.otherRefunds.value(), 0);
    // The credited refund leaves no line. The card refund of 15:00 comes before the cash one of
    // 14:00.
    ASSERT_EQ(refunds.movements.size(), 2u);
    EXPECT_EQ(refunds.movements.at(0).amount.value(), 1000);
    EXPECT_EQ(refunds.movements.at(0).paymentMethod, QStringLiteral("card"));
    EXPECT_EQ(refunds.movements.at(1).amount.value(), 3000);
}

// The shop's day: 2 × 149,90 in cash, one of them brought back in cash, and a card sale. On the
// core file the refund is its receipt, and the cloud hands its ledger row back (to this
// computer, and to a second register with the refund's items): the refund is 149,90 once, in the
// net revenue, the drawer and the movements, on both files.
TEST_P(EndOfDayRefundTest, ACashRefundOfACounterSaleCountsOnceInEveryFigureOfTheDay) {
    const Form form = core() ? Form::millis : Form::localText;
    // 29980 is two pieces at 14990, and one of them comes back below.
    addSale(sale(QStringLiteral("s1"), 29980, 29980).withMethod("cash").withDebt(0).at(at(local(10, 9), form)));
    addSale(sale(QStringLiteral("s2"), 10000, 10000).withMethod("kart").withDebt(0).at(at(local(10, 10), form)));
    if (core()) {
        // On the core file the methods come from these payment rows; withMethod above has effect
        // only on the legacy one.
        addPayment(QStringLiteral("s1"), QStringLiteral("cash"), 29980);
        addPayment(QStringLiteral("s2"), QStringLiteral("creditCard"), 10000);
        // As the refund writes it: a negative receipt paid back in cash.
        addSale(sale(QStringLiteral("r1"), -14990, -14990).withStatus("REFUND").withReceipt("REF-R-s1").withDebt(0)
                    .at(at(local(10, 11), form)));
        addPayment(QStringLiteral("r1"), QStringLiteral("cash"), -14990);
        // Amounts are in lira here, 149.9 for 14990 cents. The reference is the sale s1, so the
        // refund's own receipt is named only by the id and the description.
        const Json payload{{"id", "tx-ref-r1"},   {"type", "refund"},       {"customer_id", ""},
                           {"amount", 149.9},     {"paid_amount", 149.9},   {"debt_amount", 0},
                           {"reference_id", "s1"}, {"payment_method", "cash"},
                           {"date", local(10, 11).toUtcIso().toStdString()}, {"description", "İade: REF-R-s1"}};
        // The same change arrives twice, first under the device name that is also passed as this
        // register's own, then under another. Both passes use one entity id, so the second must
        // not add a second row.
        for (const char* device : {"this-register", "other-register"}) {
            core_next::SyncPullChange change;
            change.revision = 7;
            change.deviceId = QString::fromLatin1(device);
            change.entityType = QStringLiteral("financial_transaction");
            change.entityId = QStringLiteral("tx-ref-r1");
            change.payload = payload;
            change.createdAt = local(10, 11).toUtcIso();
            SqliteTransaction transaction(shop());
            core_next::SyncV4PullDomainIngestors::ingestFinancialTransaction(shop(), change, false,
                                                                             QStringLiteral("this-register"));
            transaction.commit();
        }
        // Proves that the ledger row is really in the file beside the receipt. Without it, the
        // single count below would hold simply because there was nothing to count twice.
        ASSERT_EQ(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM ledger_entries WHERE id = 'tx-ref-r1'")), 1);
    } else {
        shop().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES "
                                      "('p', 'Antep Fıstığı 200 g', 149.9, 10, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"));
        // Two at 149.9 make 299.8, the total of s1, so returning one is worth 14990 cents.
        shop().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, "
                                      "subtotal, created_at) VALUES ('i1', 's1', 'p', 'Antep Fıstığı 200 g', 2, 149.9, 299.8, "
                                      "'2025-03-10T09:00:00.000')"));
        RandomUuidSource uuids;
        ManualClock clock(local(10, 11));
        // The store is a temporary used for this one call, and the new refund's id is not needed.
        SqliteRefundMutationStore(*gateway_, uuids, clock)
            .create({{QStringLiteral("i1"), 1}}, QStringLiteral("iade"), QStringLiteral("cash"), QStringLiteral("s1"));
    }

    const EndOfDayReport report = repository().getReport(QDate(2025, 3, 10));
    EXPECT_EQ(report.refundTotal.value(), 14990);
    EXPECT_EQ(report.cashFlow.cashRefunds.value(), 14990);
    // Cash sales stay at the full 29980; the refund is taken off in the net figures, not here.
    EXPECT_EQ(report.cashFlow.cashSales.value(), 29980);
    // 39980 sold less 14990 gives 24990. A refund counted twice would leave 10000.
    EXPECT_EQ(report.netRevenue().value(), 29980 + 10000 - 14990);
    // The drawer leaves out the 10000 paid by card: 29980 less 14990 is 14990.
    EXPECT_EQ(report.cashFlow.expectedCash().value(), 29980 - 14990);
    // The lines are counted because the check inside the loop would also pass if there were no
    // refund line at all.
    int refundLines = 0;
    for (const DailyMovementLine& line : report.movements) {
        if (line.kind == QLatin1String("refund")) {
            ++refundLines;
            EXPECT_EQ(line.amount.value(), 14990);
        }
    }
    EXPECT_EQ(refundLines, 1);
}

// Both files are listed although some tests skip one of them; the skip is decided inside the test.
INSTANTIATE_TEST_SUITE_P(BothFiles, EndOfDayRefundTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
