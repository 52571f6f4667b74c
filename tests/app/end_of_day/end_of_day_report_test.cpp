/*
 * Checks the end-of-day report that the repository builds for 10 March 2025 against hand-computed
 * figures, once on a legacy shop file and once on a core one. The helpers hide the schema
 * difference: amounts go in as cents, and are stored as integer cents with millisecond times in
 * core, or as decimal amounts with local time text in legacy. Most tests first call writeTheDay,
 * which writes one fixed day through those helpers and the repository, then read it back through
 * report(). Later tests add rows, a cash count, a maintenance lock, a closed file or a second
 * writer to that same day, so a changed amount there shifts expectations in several of them.
 */
#include "app/infrastructure/database/gate_support.h"
#include "end_of_day_fixture.h"
#include "infrastructure/database/database_exceptions.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace korvala::testing {
namespace {

// The closing report of one day, assembled from every read, on both files.
class EndOfDayReportTest : public EndOfDayTest {
protected:
    // Each schema's own time form and columns; the figures are the same on both files.
    SqliteValue when(int hour) const { return at(local(10, hour), core() ? Form::millis : Form::localText); }

    // The delivery time arrives already in the schema's own form, so it is bound unchanged in both
    // branches; only the total and the creation time need converting. 20000 cents is stored as
    // 20000 in core and as 200.0 in legacy. Creation is fixed at 8 March, two days before the
    // reported day.
    void addDeliveredOrder(const QString& id, const QString& number, std::int64_t totalCents, SqliteValue delivered) {
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount_cents, order_date, "
                                          "actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus-1', 'delivered', ?, 0, ?, ?, ?)"),
                           {id, number, totalCents, delivered, local(8, 10).epochMilliseconds(), delivered});
        } else {
            shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount, "
                                          "actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus-1', 'delivered', ?, ?, ?, ?)"),
                           {id, number, totalCents / 100.0, delivered, local(8, 10).toLocalIso(), delivered});
        }
    }
    // Ties the payment to its order through the reference column. Core has no payment method
    // column in this insert, so the method travels as the [pm:cash] tag inside the description,
    // while legacy names it in payment_method.
    void addOrderDeposit(const QString& id, const QString& orderId, std::int64_t cents, Timestamp paidAt) {
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                          "balance_after_cents, description, created_at) VALUES (?, 'cus-1', ?, 'PAYMENT', ?, 0, ?, ?)"),
                           {id, orderId, cents, QStringLiteral("Sipariş ödemesi [pm:cash]"), paidAt.epochMilliseconds()});
        } else {
            shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, reference_id, "
                                          "payment_method, created_at) VALUES (?, 'payment', 'cus-1', ?, ?, ?, 'cash', ?)"),
                           {id, cents / 100.0, cents / 100.0, orderId, paidAt.toLocalIso()});
        }
    }
    // A refund given back in cash, to a card or to the customer's account.
    void addRefund(const QString& id, const char* how, std::int64_t cents, int hour) {
        // Core keeps a refund as a sale with a negative total and a REF- receipt, plus a negative
        // payment row that carries the way it was paid. A cash refund of 700 becomes a sale of
        // -700 and a cash payment of -700. Legacy uses a refunds row with a positive amount
        // instead.
        if (core()) {
            // Anything other than cash or card falls through to onAccount, so a misspelt kind
            // would silently become an account refund.
            const char* type = QLatin1String(how) == QLatin1String("cash") ? "cash"
                               : QLatin1String(how) == QLatin1String("card") ? "creditCard"
                                                                              : "onAccount";
            // The receipt text built by qPrintable is a temporary that lives until the end of this
            // whole statement, so the chained calls must stay in one expression with addSale.
            addSale(sale(id, -cents).withReceipt(qPrintable(QStringLiteral("REF-") + id)).withDebt(0).at(when(hour)));
            addPayment(id, QString::fromLatin1(type), -cents);
            return;
        }
        // Legacy stores cash and card under the words passed in; only the account refund needs its
        // own word.
        const char* method = QLatin1String(how) == QLatin1String("account") ? "veresiye" : how;
        // The row points at s-cash whatever is being refunded, so that sale should be written
        // first, as writeTheDay does.
        shop().execute(QStringLiteral("INSERT INTO refunds (id, sale_id, amount, refund_method, reason, status, created_at) "
                                      "VALUES (?, 's-cash', ?, ?, 'iade', 'completed', ?)"),
                       {id, cents / 100.0, QString::fromLatin1(method), local(10, hour).toLocalIso()});
    }
    // A negative balance is money the customer owes: -4000 here comes back as receivables of 4000
    // in the report.
    void setBalance(const QString& customer, std::int64_t cents) {
        if (core()) {
            shop().execute(QStringLiteral("UPDATE customers SET balance_cents = ? WHERE id = ?"), {cents, customer});
        } else {
            shop().execute(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {cents / 100.0, customer});
        }
    }

    // A cash sale, a mixed sale of 100 paid 60 in cash and 40 by card, a sale on account, an
    // order delivered that was paid in full two days before and has no number, a kitchen
    // expense, refunds in cash, to a card (more than the day's card takings) and to the
    // account; the evening before closed with 200 in the drawer.
    void writeTheDay() {
        useComputer(Json{{"installation_id", "kasa-1"}});
        // The first amount is the counted cash and the last is that day's opening. They differ on
        // purpose, 20000 against 5000, so the next day's opening shows which of the two is carried
        // over.
        repository().saveCashCount(MoneyCents(20000), QStringLiteral("2025-03-09"), MoneyCents(20000), MoneyCents(5000));
        addSale(sale(QStringLiteral("s-cash"), 1250, 1250).withMethod("nakit").withDebt(0).at(when(9)));
        // The breakdown in the metadata is in whole currency units, not cents: 60 and 40 stand for
        // 6000 and 4000, and together they must equal the total of 10000.
        addSale(sale(QStringLiteral("s-mixed"), 10000, 10000)
                    .withMethod("karma")
                    .withMetadata(QStringLiteral(R"({"payment_breakdown":{"cash_applied":60,"card":40,"debt":0}})"))
                    .withDebt(0)
                    .at(when(11)));
        // These rows repeat the split of the metadata for the core file and do nothing on legacy.
        // Change both places together, or the two files will no longer describe the same sale.
        addPayment(QStringLiteral("s-mixed"), QStringLiteral("cash"), 6000);
        addPayment(QStringLiteral("s-mixed"), QStringLiteral("creditCard"), 4000);
        // Nothing is paid, so the whole 4000 is debt; it must also match the balance set at the
        // end of this method.
        addSale(sale(QStringLiteral("s-debt"), 4000, 0).withMethod("veresiye").withDebt(4000).at(when(13)));
        addDeliveredOrder(QStringLiteral("o-1"), QString(), 20000, when(15));
        // The deposit equals the order total but is dated 8 March, so it must not turn up in this
        // day's cash or collections.
        addOrderDeposit(QStringLiteral("dep-1"), QStringLiteral("o-1"), 20000, local(8, 10));
        repository().addCashExpense(QStringLiteral("Mutfak"), local(10, 14), QStringLiteral("çay"), MoneyCents(500),
                                    QStringLiteral("exp-1"));
        // The refunds are an hour apart and later than the other entries, which gives the
        // newest-first list one definite order.
        addRefund(QStringLiteral("rf-cash"), "cash", 700, 16);
        addRefund(QStringLiteral("rf-account"), "account", 300, 17);
        addRefund(QStringLiteral("rf-card"), "card", 5000, 18);
        setBalance(QStringLiteral("cus-1"), -4000);
    }
    // Hides the fixture's method of the same name so that callers need not ask which file they run
    // on. The qualified call is needed, since an unqualified one would call this method again
    // without end.
    void addPayment(const QString& saleId, const QString& type, std::int64_t cents) {
        if (core()) EndOfDayTest::addPayment(saleId, type, cents);
    }
    EndOfDayReport report() { return repository().getReport(QDate(2025, 3, 10)); }
};

using Line = PaymentTypeLine;

TEST_P(EndOfDayReportTest, TheDayIsAssembledFieldByField) {
    writeTheDay();
    const EndOfDayReport day = report();
    // The report is dated at local midnight, not at the time it was made.
    EXPECT_EQ(day.date, local(10, 0));
    EXPECT_EQ(day.orderDeliveryTotal.value(), 20000);
    EXPECT_EQ(day.discountTotal.value(), 0);
    // Gross is 35250: the three counter sales at 15250 plus the delivered order at 20000. Refunds
    // are not taken off here but reported separately.
    EXPECT_EQ(day.grossTotal.value(), 1250 + 10000 + 4000 + 20000);
    EXPECT_EQ(day.refundTotal.value(), 700 + 300 + 5000);

    // A mixed sale adds its parts to the amounts but not to the counts: cash shows 1 sale and
    // 7250, card shows 0 sales and 4000. The first three amounts sum to 15250, the value of the
    // counter sales. The fourth line repeats the mixed sale for information, so adding it too
    // would count 10000 twice.
    EXPECT_EQ(day.paymentTypeLines,
              (std::vector<Line>{
                  {QStringLiteral("Nakit Satış"), 1, MoneyCents(1250 + 6000), QStringLiteral("Karma satış nakit payı (₺60.00) dahil")},
                  {QStringLiteral("Kredi Kartı"), 0, MoneyCents(4000), QStringLiteral("Karma satış kart payı (₺40.00) dahil")},
                  {QStringLiteral("Vadeli (Açık Hesap)"), 1, MoneyCents(4000), QStringLiteral("Karma satış vadeli payı (₺0.00) dahil")},
                  {QStringLiteral("Karma Satışlar (Bilgi)"), 1, MoneyCents(10000),
                   QStringLiteral("₺60.00 Nakit + ₺40.00 Kart + ₺0.00 Vadeli")},
              }));

    const CashFlowSummary& flow = day.cashFlow;
    EXPECT_EQ(flow.openingCash.value(), 20000);  // the evening before's closing
    EXPECT_EQ(flow.cashSales.value(), 7250);
    EXPECT_EQ(flow.cashRefunds.value(), 700);
    EXPECT_EQ(flow.accountRefunds.value(), 300);
    EXPECT_EQ(flow.expensesTotal.value(), 500);
    EXPECT_EQ(flow.cardSales.value(), 4000);
    EXPECT_EQ(flow.cardRefunds.value(), 5000);
    ASSERT_EQ(flow.expenseItems.size(), 1u);
    EXPECT_EQ(flow.expenseItems.front().id, QStringLiteral("exp-1"));
    // No cash was counted for 10 March itself, and that must stay distinct from a count of 0.
    EXPECT_EQ(flow.actualCash, std::nullopt);
    // The refund to the account never left the drawer; card refunds beyond the takings stop at 0.
    EXPECT_EQ(flow.expectedCash().value(), 20000 + 7250 - 700 - 500);
    EXPECT_EQ(flow.totalPosCard().value(), 0);

    // Only s-debt creates new debt. The order's deposit was paid two days earlier, so it does not
    // count as collected today.
    EXPECT_EQ(day.receivables.newDebt.value(), 4000);
    EXPECT_EQ(day.receivables.collectedToday.value(), 0);
    EXPECT_EQ(day.receivables.totalReceivables.value(), 4000);
    // On core the three refunds are rows of the sales table as well, so 3 also shows that they are
    // kept out of the sale lines.
    EXPECT_EQ(day.saleLines.size(), 3u);
    EXPECT_EQ(day.orderBreakdown.deliveredCount, 1);

    // Every movement of the day, newest first.
    std::vector<std::pair<QString, QString>> order;
    for (const DailyMovementLine& line : day.movements) order.emplace_back(line.kind, line.id);
    using P = std::pair<QString, QString>;
    EXPECT_EQ(order, (std::vector<P>{{QStringLiteral("refund"), QStringLiteral("rf-card")},
                                     {QStringLiteral("refund"), QStringLiteral("rf-account")},
                                     {QStringLiteral("refund"), QStringLiteral("rf-cash")},
                                     {QStringLiteral("order_delivery"), QStringLiteral("o-1")},
                                     {QStringLiteral("expense"), QStringLiteral("exp-1")},
                                     {QStringLiteral("sale"), QStringLiteral("s-debt")},
                                     {QStringLiteral("sale"), QStringLiteral("s-mixed")},
                                     {QStringLiteral("sale"), QStringLiteral("s-cash")}}));
    // Returns a copy of the movement. The id must be present, because the search result is
    // dereferenced directly.
    const auto line = [&](const char* id) {
        return *std::find_if(day.movements.begin(), day.movements.end(),
                             [&](const DailyMovementLine& l) { return l.id == QLatin1String(id); });
    };
    // Comparing the whole struct pins each field. The order has no number, so the title stands
    // alone, and the deposit appears in the detail while the amount remains the full order total.
    EXPECT_EQ(line("o-1"), (DailyMovementLine{QStringLiteral("o-1"), QStringLiteral("order_delivery"),
                                              QStringLiteral("Sipariş Teslimatı"), QStringLiteral("Ayşe Yılmaz"), MoneyCents(20000),
                                              QStringLiteral("veresiye"), QStringLiteral("in"), QStringLiteral("Kapora ₺200.00"),
                                              local(10, 15)}));
    // The amount stays positive; it is the direction "out" that marks it as money leaving the
    // drawer.
    EXPECT_EQ(line("exp-1"), (DailyMovementLine{QStringLiteral("exp-1"), QStringLiteral("expense"),
                                                QStringLiteral("Kasa Gideri (Mutfak)"), QStringLiteral("Kasa Çıkışı"), MoneyCents(500),
                                                QStringLiteral("cash"), QStringLiteral("out"), QStringLiteral("çay"), local(10, 14)}));
    // The detail names just the cash and card parts and drops the zero debt, unlike the
    // information line above, which prints ₺0.00 for it.
    const DailyMovementLine mixed = line("s-mixed");
    EXPECT_EQ(mixed.title, QStringLiteral("Tezgah Satışı"));
    EXPECT_EQ(mixed.direction, QStringLiteral("in"));
    EXPECT_EQ(mixed.detail, QStringLiteral("Nakit ₺60.00 • Kart ₺40.00"));
    const DailyMovementLine debt = line("s-debt");
    // A sale wholly on account brings in no money, so its direction is "debt" rather than "in".
    EXPECT_EQ(debt.direction, QStringLiteral("debt"));
    EXPECT_EQ(debt.detail, QStringLiteral("Vadeli ₺40.00"));
}

// The closing report reads the day's sales rows with one statement, and what it takes from them
// (the sales by payment class, the totals, the refunds with an older file's refund receipt) is
// what each read alone gives; cancelled, deleted and other days' sales stay out of all three.
TEST_P(EndOfDayReportTest, TheDaysSalesAreReadOnceForTheSalesTheTotalsAndTheRefunds) {
    writeTheDay();
    // The total of 900 is what remains after the discount of 100, so this sale must raise gross by
    // 1000.
    addSale(sale(QStringLiteral("s-discount"), 900, 900).withDiscount(100).withDebt(0).at(when(10)));
    // Each of the following rows has one reason to be left out: this one lies on the right day and
    // differs by its status, the next is complete but a day early.
    addSale(sale(QStringLiteral("s-cancelled"), 5000, 5000).withStatus("cancelled").withDebt(0).at(when(12)));
    addSale(sale(QStringLiteral("s-yesterday"), 3000, 3000).withDebt(0).at(at(local(9, 12), core() ? Form::millis : Form::localText)));
    // A refund written as a sale on both files, with no payment row beside it. It belongs to the
    // day and must be counted as a refund, not as a sale of -800.
    addSale(sale(QStringLiteral("r-old"), -800).withReceipt("REF-s-cash").withStatus("refund").withDebt(0).at(when(19)));
    addSale(sale(QStringLiteral("r-yesterday"), -600).withReceipt("REF-s-yesterday").withDebt(0).at(at(local(9, 13), core() ? Form::millis : Form::localText)));
    if (!core()) addSale(sale(QStringLiteral("s-deleted"), 2000, 2000).deletedRow().at(when(12)));

    // The trace is hung on the raw handle after the setup, so the inserts above are not seen by
    // it.
    sqlite3* const handle = shop().handle();
    int salesReads = 0;
    // SQLite calls the hook as a statement starts to run. The callback is a plain function
    // pointer, so the lambda can capture nothing and reaches the counter through the context
    // argument.
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            // Matches on the SQL text, including the alias s and the space after it. A rewritten
            // query with another alias or a line break there would escape the count.
            if (std::string(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).find("FROM sales s ") != std::string::npos) {
                ++*static_cast<int*>(context);
            }
            return 0;
        },
        &salesReads);
    const EndOfDayReport day = report();
    // The hook holds a pointer to a local variable, so it is removed before the test ends, and
    // before the single reads below run their own sales queries.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    EXPECT_EQ(salesReads, 1);

    EXPECT_EQ(day.discountTotal.value(), 100);
    EXPECT_EQ(day.grossTotal.value(), 1250 + 10000 + 4000 + 900 + 100 + 20000);
    // The day's refunds of 6000 plus 800 from r-old; the 600 of the day before stays out.
    EXPECT_EQ(day.refundTotal.value(), 700 + 300 + 5000 + 800);
    // From here each part is read on its own and compared with the report, so a filter changed in
    // one path but not in the other fails the test.
    const SalesDataResult sales = repository().fetchDirectSales(QString::fromLatin1(kDay));
    const TotalsRaw totals = repository().fetchTotals(QString::fromLatin1(kDay));
    const RefundDataResult refunds = repository().fetchRefunds(QString::fromLatin1(kDay));
    EXPECT_EQ(day.saleLines, sales.lines);
    EXPECT_EQ(day.paymentTypeLines.at(0).amount, sales.cashAmount);
    EXPECT_EQ(day.paymentTypeLines.at(1).amount, sales.cardAmount);
    EXPECT_EQ(day.paymentTypeLines.at(2).amount, sales.debtAmount);
    EXPECT_EQ(day.discountTotal, totals.discount);
    // Revenue is net of discounts, so the discount is added back: 16150 + 100 + 20000 gives 36250.
    EXPECT_EQ(day.grossTotal, totals.revenue + totals.discount + day.orderDeliveryTotal);
    EXPECT_EQ(day.cashFlow.cashRefunds, refunds.cashRefunds);
    EXPECT_EQ(day.cashFlow.cardRefunds, refunds.cardRefunds);
    EXPECT_EQ(day.cashFlow.accountRefunds, refunds.otherRefunds);
    std::vector<DailyMovementLine> refundLines;
    for (const DailyMovementLine& line : day.movements) {
        if (line.kind == QLatin1String("refund")) refundLines.push_back(line);
    }
    std::vector<DailyMovementLine> alone = refunds.movements;
    // The report lists movements newest first, so the separately read refunds are put into that
    // order before the lists are compared. A stable sort keeps entries of the same time as they
    // were read.
    std::stable_sort(alone.begin(), alone.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    EXPECT_EQ(refundLines, alone);
    // Stops the test here on an empty list, since front() on one is undefined behaviour.
    ASSERT_FALSE(refundLines.empty());
    // At 19:00, r-old is later than the refunds of writeTheDay, which end at 18:00.
    EXPECT_EQ(refundLines.front().id, QStringLiteral("r-old"));
    EXPECT_EQ(refundLines.front().detail, QStringLiteral("Fiş: REF-s-cash"));
}

// The day's own count decides the opening, even an opening of 0 after a closing with cash, and
// its counted figure is the actual cash; an opening-only row has none.
TEST_P(EndOfDayReportTest, TheDaysOwnCountDecidesTheOpeningAndTheActualCash) {
    // This leaves the evening before closed with 20000, the opening the report would use if the
    // day had no row of its own.
    writeTheDay();
    struct Case {
        const char* name;
        std::optional<std::int64_t> counted;
        std::int64_t opening;
        std::optional<std::int64_t> actual;
    };
    // Both cases save to the same day in turn, so the second also shows that a later save takes
    // over from the earlier one. Its opening of 0 guards against treating zero as not set.
    for (const Case& c : std::vector<Case>{{"opening only", std::nullopt, 15000, std::nullopt},
                                           {"counted with opening 0", 6000, 0, 6000}}) {
        SCOPED_TRACE(c.name);
        repository().saveCashCount(c.counted ? std::optional(MoneyCents(*c.counted)) : std::nullopt, QString::fromLatin1(kDay),
                                   MoneyCents(0), MoneyCents(c.opening));
        const CashFlowSummary flow = report().cashFlow;
        EXPECT_EQ(flow.openingCash.value(), c.opening);
        EXPECT_EQ(flow.actualCash, c.actual ? std::optional(MoneyCents(*c.actual)) : std::nullopt);
        // The day's movements add 6050 net, giving 21050 and 6050. In the second case the counted
        // 6000 is 50 short of that, and the expected figure must not be pulled towards it.
        EXPECT_EQ(flow.expectedCash().value(), c.opening + 7250 - 700 - 500);
    }
}

// A day without anything: zeros, empty lists, the three fixed lines without notes, and the
// opening of the latest earlier closing (0 when there is none).
TEST_P(EndOfDayReportTest, AnEmptyDayOpensWithTheLatestEarlierClosing) {
    useComputer();
    EndOfDayReport day = report();
    // The information line for mixed sales is absent, as the day has none.
    EXPECT_EQ(day.paymentTypeLines, (std::vector<Line>{{QStringLiteral("Nakit Satış"), 0, MoneyCents(0), std::nullopt},
                                                       {QStringLiteral("Kredi Kartı"), 0, MoneyCents(0), std::nullopt},
                                                       {QStringLiteral("Vadeli (Açık Hesap)"), 0, MoneyCents(0), std::nullopt}}));
    EXPECT_TRUE(day.movements.empty());
    EXPECT_TRUE(day.saleLines.empty());
    EXPECT_EQ(day.grossTotal.value(), 0);
    EXPECT_EQ(day.cashFlow.openingCash.value(), 0);
    EXPECT_EQ(day.cashFlow.expectedCash().value(), 0);
    EXPECT_EQ(day.cashFlow.totalPosCard().value(), 0);
    EXPECT_EQ(day.receivables.totalReceivables.value(), 0);

    // The closing lies several days back and in the previous month, so looking only at the day
    // before would miss it.
    repository().saveCashCount(MoneyCents(12345), QStringLiteral("2025-02-27"), MoneyCents(0), MoneyCents(0));
    // A later row, but with an opening and no count. It is not a closing, so its 99900 must be
    // passed over in favour of 12345.
    repository().saveCashCount(std::nullopt, QStringLiteral("2025-03-01"), MoneyCents(0), MoneyCents(99900));
    day = report();
    EXPECT_EQ(day.cashFlow.openingCash.value(), 12345);
    EXPECT_EQ(day.cashFlow.expectedCash().value(), 12345);
}

// During the cut-over maintenance the report still reads, and reading writes nothing.
TEST_P(EndOfDayReportTest, TheReportReadsDuringTheMaintenanceLock) {
    writeTheDay();
    // schema_version changes when a table or index does. A missing reading becomes -1 here, while
    // an empty result in the later check equals no number, so a failed read cannot pass as
    // unchanged.
    const std::int64_t schema = shop().queryInt64(QStringLiteral("PRAGMA schema_version")).value_or(-1);
    // data_version changes on this connection when a different one commits to the file.
    const std::int64_t changes = shop().queryInt64(QStringLiteral("PRAGMA data_version")).value_or(-1);
    // The lock is set after the day is written, because the setup itself has to write.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    const EndOfDayReport day = report();
    // The lock is set through a static call and not on this test's own manager, so it is lifted
    // before the checks to keep it from reaching other tests.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(day.cashFlow.expectedCash().value(), 20000 + 7250 - 700 - 500);
    // Three sales, one delivery, one expense and three refunds.
    EXPECT_EQ(day.movements.size(), 8u);
    EXPECT_EQ(shop().queryInt64(QStringLiteral("PRAGMA schema_version")), schema);
    EXPECT_EQ(shop().queryInt64(QStringLiteral("PRAGMA data_version")), changes);
    // No transaction is left open behind the report.
    EXPECT_EQ(shop().currentTransaction(), nullptr);
}

// A file closed on purpose (as a restore does) fails the report and stays closed.
TEST_P(EndOfDayReportTest, AClosedFileFailsTheReportAndStaysClosed) {
    if (core()) GTEST_SKIP() << "the legacy manager closes and reopens its file";
    writeTheDay();
    manager_->close();
    EXPECT_THROW(report(), DatabaseClosedException);
    // The exception alone would not show this: the report must not have reopened the file on its
    // way to failing.
    EXPECT_TRUE(manager_->isClosed());
}

// A clock that, the first time the report asks it the time (after the sales are read, before
// the totals are), has another connection add a sale of the day and commit it.
class ReportWriterClock final : public Clock {
public:
    ReportWriterClock(QString path, std::function<void(SqliteConnection&)> write) : path_(std::move(path)), write_(std::move(write)) {}
    // The Clock interface makes this const, which is why the flag is mutable.
    Timestamp now() const override {
        if (!written_) {
            // Set before the write, so the insert is tried once even if it throws or the clock is
            // asked again.
            written_ = true;
            // A connection of its own stands in for another program using the file; it goes out of
            // scope before the report continues.
            SqliteConnection other(path_);
            // Fail at once on a lock instead of waiting. The report runs on this same thread and
            // cannot release anything until now() returns.
            other.setBusyTimeout(0);
            write_(other);
        }
        // One hour after the late sale's 19:00, and the same at each call.
        return Timestamp::fromLocal(2025, 3, 10, 20);
    }

private:
    const QString path_;
    const std::function<void(SqliteConnection&)> write_;
    mutable bool written_ = false;
};

// A sale another connection commits while the report is being read shows in none of its figures
// or in all of them: here in none, and in the next report in all.
TEST_P(EndOfDayReportTest, OneReportSeesOneStateOfTheFile) {
    writeTheDay();
    // In WAL mode a writer can commit while a reader keeps its older snapshot. With a rollback
    // journal the open read would block the commit, and the test could not set up its situation.
    ASSERT_EQ(shop().queryText(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    const bool onCore = core();
    // Both branches write the same sale, 999 cents or 9.99, at 19:00 on the reported day, so it
    // would count if the report saw it.
    ReportWriterClock clock(core() ? file(QStringLiteral("core.db")) : dbPath(), [onCore](SqliteConnection& other) {
        if (onCore) {
            other.execute(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, discount_cents, total_cents, paid_cents, "
                                         "debt_cents, status, created_at) VALUES ('late', 'R-late', 999, 0, 999, 999, 0, 'completed', ?)"),
                          {Timestamp::fromLocal(2025, 3, 10, 19).epochMilliseconds()});
        } else {
            other.execute(QStringLiteral("INSERT INTO sales (id, receipt_no, total_amount, paid_amount, payment_method, status, "
                                         "created_at, updated_at, is_deleted, discount_amount) VALUES ('late', 'R-late', 9.99, 9.99, "
                                         "'nakit', 'completed', ?, ?, 0, 0)"),
                          {Timestamp::fromLocal(2025, 3, 10, 19).toLocalIso(), Timestamp::fromLocal(2025, 3, 10, 19).toLocalIso()});
        }
    });
    // Replaced after writeTheDay, so that a repository call in the setup cannot use up the clock's
    // single write.
    repository_ = std::make_unique<EndOfDayRepository>(*gateway_, preferences_, clock);
    const EndOfDayReport during = report();
    // Proves that the sale really was committed by now. Without it the next two checks would also
    // pass if the clock had never been asked.
    ASSERT_EQ(shop().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'late'")), 1);
    EXPECT_EQ(during.saleLines.size(), 3u);
    EXPECT_EQ(during.grossTotal.value(), 1250 + 10000 + 4000 + 20000);
    // The clock has already written, so this report adds nothing. A fresh read must now see the
    // fourth sale, taking gross from 35250 to 36249.
    const EndOfDayReport after = report();
    EXPECT_EQ(after.saleLines.size(), 4u);
    EXPECT_EQ(after.grossTotal.value(), 1250 + 10000 + 4000 + 20000 + 999);
}

// Runs each test above once per file kind and puts the kind's name into the test name, so a
// failure shows which schema it came from.
INSTANTIATE_TEST_SUITE_P(BothFiles, EndOfDayReportTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
