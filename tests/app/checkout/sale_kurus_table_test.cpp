/*
 * Checks that a sale's amounts agree to the kuruş wherever they can be read: the database, the
 * outbox payload, the printed receipt, the sale's page and a reprint. Small readers turn these
 * forms (integer cents, lira doubles, printed text, page rows) into a SaleKurus, and describe()
 * makes two of them comparable as text. The fixture rings up a cart, pays it and waits for the
 * paper, counting the printer's connections, so receipts and reprints must be read in the order
 * they print. A second test returns one sale in two steps and adds up the refunds.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>
#include <numeric>

#include "app/checkout/sales_page_fixture.h"
#include "app/sales_flow/sales_flow_products.h"
#include "presentation/controllers/sale_details_view.h"
#include "presentation/controllers/sale_return_form.h"
#include "presentation/widgets/sales/discount_model.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala::testing {
namespace {

// One sale's kuruş as one place shows it.
struct SaleKurus {
    // In the order the lines were rung up, rounded but before the cart's discount, so they add up
    // to total plus discount: 463 + 333 + 8740 = 8106 + 1430.
    std::vector<std::int64_t> lines;
    std::int64_t discount = 0;
    std::int64_t total = 0;
    std::int64_t paid = 0;
    std::int64_t debt = 0;
    bool operator==(const SaleKurus&) const = default;
};

// Comparing this text instead of the structs puts the figures of both sides into the failure
// message, for example "lines [17480 1235] discount 0 total 18715 paid 18715 debt 0".
std::string describe(const SaleKurus& kurus) {
    QStringList lines;
    for (std::int64_t line : kurus.lines) lines.append(QString::number(line));
    return QStringLiteral("lines [%1] discount %2 total %3 paid %4 debt %5")
        .arg(lines.join(u' '))
        .arg(kurus.discount)
        .arg(kurus.total)
        .arg(kurus.paid)
        .arg(kurus.debt)
        .toStdString();
}

// A stored or sent lira figure as kuruş, refused (as -1) unless it is exactly whole kuruş.
std::int64_t exactKurus(double lira) {
    // The way back decides: 187.15 becomes 18715, and 18715 / 100.0 is the same double again, so
    // it passes; 4.6275 equals no whole number of cents divided by 100 and gives -1. A missing
    // figure, which callers read as -1.0, also comes out negative and so matches none of the
    // amounts expected here.
    const std::int64_t cents = SafeMoney::toCents(lira);
    return static_cast<double>(cents) / 100.0 == lira ? cents : -1;
}

// "187.15" as printed, read as text so no double stands between the paper and the kuruş.
std::int64_t printedKurus(const QString& text) {
    // Dropping the separators gives kuruş only because the callers' patterns demand exactly two
    // decimals: "187.15" becomes 18715 and "-14.30" becomes -1430, while "187.1" would be read as
    // 1871.
    const QString digits = QString(text).remove(u'.').remove(u',');
    return text.startsWith(u'-') ? -digits.mid(1).toLongLong() : digits.toLongLong();
}

std::optional<std::int64_t> printedRow(const QString& receipt, const QString& label) {
    // The label goes into the pattern unescaped, so callers can pass alternatives and optional
    // parts. It may use non-capturing groups only, since captured(1) below has to be the amount.
    // The anchors make label and amount the whole row, and the first such row in the receipt
    // counts.
    const QRegularExpression row(QStringLiteral("^ *") + label + QStringLiteral(" +(-?\\d+\\.\\d\\d)( TL)? *$"),
                                 QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = row.match(receipt);
    if (!match.hasMatch()) return std::nullopt;
    return printedKurus(match.captured(1));
}

// The receipt's item rows ("name  quantity  unit price  amount"), its discount, total and payment.
SaleKurus printedSale(const QString& receipt) {
    SaleKurus kurus;
    // Two amounts after a quantity tell an item row from the total and payment rows, which carry
    // one. Only the last amount is captured, so "Cay 1 87.40 87.40" yields 8740 and the unit price
    // is left out.
    static const QRegularExpression item(QStringLiteral("^.*\\S +\\d+(?:\\.\\d+)? +\\d+\\.\\d\\d +(\\d+\\.\\d\\d) *$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = item.globalMatch(receipt); it.hasNext();) kurus.lines.push_back(printedKurus(it.next().captured(1)));
    // The paper shows the discount as a negative amount, so "-14.30" turns into 1430. Discount and
    // debt rows may be absent and then count as 0; a missing total or paid row gives -1 and fails
    // the comparison.
    kurus.discount = -printedRow(receipt, QStringLiteral("[İI]ndirim:")).value_or(0);
    kurus.total = printedRow(receipt, QStringLiteral("GENEL TOPLAM")).value_or(-1);
    kurus.paid = printedRow(receipt, QStringLiteral("Odenen(?: \\([^)]*\\))?:")).value_or(-1);
    kurus.debt = printedRow(receipt, QStringLiteral("Kalan Borc:")).value_or(0);
    return kurus;
}

// The sale's page: its item rows, the footer's discount and total, and the payment card.
SaleKurus shownSale(const SaleEntity& sale) {
    SaleKurus kurus;
    for (const SaleItemRow& line : saleDetailLines(sale)) kurus.lines.push_back(line.amount.value());
    const SaleItemsFooter footer = saleItemsFooter(sale);
    kurus.discount = footer.discount.value();
    kurus.total = footer.total.value();
    for (const SalePaymentRow& row : salePaymentRows(sale)) {
        const std::int64_t cents = row.amount.value();
        // The total stands both in the footer and on the payment card, while SaleKurus has one
        // place for it. If the two differ, the card's figure is stored negated: 18700 on the card
        // beside 18715 in the footer gives -18700, and the comparison fails.
        if (row.label == QStringLiteral("Toplam Tutar") && cents != kurus.total) kurus.total = -cents;
        if (row.label == QStringLiteral("Ödenen")) kurus.paid = cents;
        if (row.label == QStringLiteral("Kalan Borç")) kurus.debt = cents;
    }
    return kurus;
}

// The sale as the outbox sends it: lira on the wire, each figure whole kuruş.
SaleKurus sentSale(const Json& payload) {
    SaleKurus kurus;
    for (const Json& item : payload.value("items", Json::array())) {
        kurus.lines.push_back(exactKurus(item.value("subtotal", item.value("total", -1.0))));
    }
    kurus.discount = exactKurus(payload.value("discount_amount", -1.0));
    kurus.total = exactKurus(payload.value("total_amount", -1.0));
    kurus.paid = exactKurus(payload.value("paid_amount", -1.0));
    // Derived, not read from the payload: an agreeing debt says here only that total and paid
    // agree.
    kurus.debt = kurus.total - kurus.paid;
    return kurus;
}

// Carts rung up at the counter and paid through the real pay action and receipt queue, on
// either engine. Products: tea and soap by the piece, two nuts by weight.
class SaleKurusTableTest : public SalesPageControllerTest {
protected:
    void SetUp() override {
        SalesPageControllerTest::SetUp();
        addProduct(QStringLiteral("SOAP"), QStringLiteral("Sabun"), 12.35, 100);
        if (isCore()) addCoreProduct(QStringLiteral("SOAP"), QStringLiteral("Sabun"), 1235);
        for (const auto& [id, price] : kPerKilogram) addWeighedProduct(id, price);
        user_->role = UserRole::manager;  // the core engine takes a discount only from one who may give it
        withoutTerminal();
        withPrintQueue();
        isReceiptQueueReal_ = true;
        ASSERT_TRUE(printer_.listen());
    }

    struct Line {
        QString product;
        std::int64_t quantity;  // pieces, or grams of a nut
    };
    void ringUp(const std::vector<Line>& lines) {
        page(true);  // a card without a terminal is taken on the cashier's word
        routeReceiptsTo(printer_.port());
        for (const Line& line : lines) {
            // A product found in the price map is weighed, and its quantity goes in as grams with
            // one call; the others are added piece by piece. The price below is 87.40 for TEA and
            // 12.35 for anything else, so another counted product needs its own price here.
            const auto perKilogram = kPerKilogram.find(line.product);
            if (perKilogram != kPerKilogram.end()) {
                flow().addMeasuredToCart(weighed(line.product, perKilogram->second), line.quantity);
                continue;
            }
            const double price = line.product == QStringLiteral("TEA") ? 87.40 : 12.35;
            for (std::int64_t i = 0; i < line.quantity; ++i) flow().addToCart(piece(line.product, price));
        }
    }
    // Pays, waits for the receipt at the printer and returns the sale's id.
    QString payAndPrint() {
        const QStringList log = pay();
        // The banner may come before pay() returns or after it, so the returned log and log_ are
        // both searched. The checks are EXPECT because gtest's ASSERT macros cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (log + log_).contains(QStringLiteral("banner Yazdırma işlemi sıraya eklendi.")); }, 60'000))
            << (log + log_).join(u'\n').toStdString();
        log_.clear();
        // printed_ is the index of the next connection to read. One receipt arrives per
        // connection, and the increment below moves on to the next paper.
        EXPECT_TRUE(printer_.waitForClosed(printed_, 60'000));
        receipt_ = escPosText(printer_.received(printed_++));
        return engineDb().queryText(QStringLiteral("SELECT id FROM sales ORDER BY rowid DESC LIMIT 1")).value_or(QString());
    }

    // The core engine stores integer cents, taken as they are; the legacy engine stores lira
    // doubles, which pass through exactKurus() so that a fraction of a kuruş shows up as -1. Lines
    // are read by rowid to match the cart's order. An unknown id gives zeros without lines, which
    // equals no expected sale.
    SaleKurus storedSale(const QString& id) {
        SaleKurus kurus;
        if (isCore()) {
            const auto sale = coreDb().queryOne(
                QStringLiteral("SELECT total_cents, paid_cents, debt_cents, discount_cents FROM sales WHERE id = ?"), {id});
            if (!sale) return kurus;
            for (const SqliteRow& row : coreDb().query(
                     QStringLiteral("SELECT total_cents FROM sale_items WHERE sale_id = ? ORDER BY rowid"), {id})) {
                kurus.lines.push_back(row.int64Or(QStringLiteral("total_cents"), -1));
            }
            kurus.discount = sale->int64Or(QStringLiteral("discount_cents"), -1);
            kurus.total = sale->int64Or(QStringLiteral("total_cents"), -1);
            kurus.paid = sale->int64Or(QStringLiteral("paid_cents"), -1);
            kurus.debt = sale->int64Or(QStringLiteral("debt_cents"), -1);
            return kurus;
        }
        const auto sale = db().queryOne(
            QStringLiteral("SELECT total_amount, paid_amount, discount_amount FROM sales WHERE id = ?"), {id});
        if (!sale) return kurus;
        for (const SqliteRow& row :
             db().query(QStringLiteral("SELECT subtotal FROM sale_items WHERE sale_id = ? ORDER BY rowid"), {id})) {
            kurus.lines.push_back(exactKurus(row.realOr(QStringLiteral("subtotal"), -1)));
        }
        kurus.discount = exactKurus(sale->realOr(QStringLiteral("discount_amount"), -1));
        kurus.total = exactKurus(sale->realOr(QStringLiteral("total_amount"), -1));
        kurus.paid = exactKurus(sale->realOr(QStringLiteral("paid_amount"), -1));
        // The posting keeps the debt the customer's balance carries.
        const auto posting = db().queryOne(
            QStringLiteral("SELECT debt_amount FROM financial_transactions WHERE reference_id = ? AND type = 'sale'"), {id});
        kurus.debt = posting ? exactKurus(posting->realOr(QStringLiteral("debt_amount"), -1)) : kurus.total - kurus.paid;
        return kurus;
    }
    // What the engine took per payment kind, "kind cents" sorted; the core engine keeps rows,
    // the legacy one its ledger posting's breakdown.
    QStringList storedPayments(const QString& id) {
        QStringList payments;
        if (isCore()) {
            for (const SqliteRow& row : coreDb().query(
                     QStringLiteral("SELECT payment_type, amount_cents FROM sale_payments WHERE sale_id = ?"), {id})) {
                payments.append(row.textOr(QStringLiteral("payment_type")) + u' ' +
                                QString::number(row.int64Or(QStringLiteral("amount_cents"), 0)));
            }
        }
        // The query sets no order, so sorting makes the list repeatable. On the legacy engine the
        // list is empty; the test reads it only under isCore().
        payments.sort();
        return payments;
    }
    // The engines keep their outgoing events in different tables; the alias gives both results the
    // column name payload, so one read serves them. The newest event for the sale is taken, and
    // without one the result is a null Json.
    Json outboxPayload(const QString& id) {
        const auto row = isCore() ? coreDb().queryOne(QStringLiteral("SELECT payload_json AS payload FROM sync_events "
                                                                     "WHERE entity_type = 'sale' AND entity_id = ? "
                                                                     "ORDER BY rowid DESC LIMIT 1"),
                                                      {id})
                                  : db().queryOne(QStringLiteral("SELECT payload FROM sync_outbox_v4 WHERE entity_type = "
                                                                 "'sale' AND entity_id = ? ORDER BY id DESC LIMIT 1"),
                                                  {id});
        return row ? parseJson(row->textOr(QStringLiteral("payload"))) : Json();
    }

    static inline const std::map<QString, double> kPerKilogram{{QStringLiteral("N1234"), 12.34},
                                                               {QStringLiteral("N999"), 9.99}};
    FakeTcpPrinter printer_;
    int printed_ = 0;
    QString receipt_;
};

TEST_P(SaleKurusTableTest, EveryPlaceShowsTheSameKurusAndThePartsMakeTheTotal) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        int discountPercent;
        QString method;
        std::int64_t handedOver;  // cash, also in a split
        std::int64_t card;        // a split's parts
        std::int64_t debt;
        bool isNamedCustomer;
        SaleKurus expected;
        std::int64_t change;  // of a cash sale
    };
    // 15 % of 463 + 333 + 8740 = 9536 is 1430.4, taken off as 1430, which leaves 8106. 10 % of 3 ×
    // 1235 = 3705 is 370.5, rounded up to 371, which leaves 3334. In the split, card 3000 and debt
    // 2500 leave 3703 of 9203 for cash, so 4000 handed over gives 297 change and 6703 paid.
    const std::vector<Case> cases{
        {"counted lines, cash with change", {{QStringLiteral("TEA"), 2}, {QStringLiteral("SOAP"), 1}}, 0,
         QStringLiteral("cash"), 20000, 0, 0, false, {{17480, 1235}, 0, 18715, 18715, 0}, 1285},
        {"weighed and counted lines, 15 % off the cart, exact cash",
         {{QStringLiteral("N1234"), 375}, {QStringLiteral("N999"), 333}, {QStringLiteral("TEA"), 1}}, 15,
         QStringLiteral("cash"), 8106, 0, 0, false, {{463, 333, 8740}, 1430, 8106, 8106, 0}, 0},
        {"card for a weighed and a counted line", {{QStringLiteral("TEA"), 1}, {QStringLiteral("N999"), 125}}, 0,
         QStringLiteral("card"), 8865, 0, 0, false, {{8740, 125}, 0, 8865, 8865, 0}, 0},
        {"on account for a named customer, 10 % off", {{QStringLiteral("SOAP"), 3}}, 10, QStringLiteral("debt"), 0, 0,
         0, true, {{3705}, 371, 3334, 0, 3334}, 0},
        {"split: card, cash with change and the rest on account",
         {{QStringLiteral("TEA"), 1}, {QStringLiteral("N1234"), 375}}, 0, QStringLiteral("karma"), 4000, 3000, 2500,
         true, {{8740, 463}, 0, 9203, 6703, 2500}, 297},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ringUp(c.lines);
        flow().setPaymentMethod(c.method);
        if (c.discountPercent > 0) {
            // The percentage is worked out from the cart's subtotal, so this must come after
            // ringUp(). The flow receives the resulting amount, not the percentage.
            DiscountModel discount(MoneyCents::zero, flow().state().subtotal());
            discount.setMode(DiscountModel::Mode::percentage);
            discount.setPreset(c.discountPercent);
            flow().setDiscount(discount.discount());
        }
        if (c.isNamedCustomer) {
            flow().selectCustomer(container().read(customerRepositoryProvider)->findById(QStringLiteral("C1")));
        }
        if (c.method == QStringLiteral("karma")) {
            flow().setMixedPayment(MoneyCents(c.card), MoneyCents(c.handedOver), MoneyCents(c.debt));
        } else if (c.method != QStringLiteral("debt")) {
            flow().setPaidAmount(MoneyCents(c.handedOver));
        }
        ASSERT_EQ(flow().state().totalCents(), c.expected.total);
        log_.clear();
        const QString id = payAndPrint();
        ASSERT_FALSE(id.isEmpty());

        const SaleKurus& want = c.expected;
        // These two checks test the table itself: a row whose parts do not make its total fails
        // here, so a place that matches the row also adds up.
        EXPECT_EQ(std::accumulate(want.lines.begin(), want.lines.end(), std::int64_t{0}) - want.discount, want.total);
        EXPECT_EQ(want.paid + want.debt, want.total);
        EXPECT_EQ(describe(storedSale(id)), describe(want)) << "stored";
        EXPECT_EQ(describe(sentSale(outboxPayload(id))), describe(want)) << "outbox " << outboxPayload(id).dump();
        EXPECT_EQ(describe(printedSale(receipt_)), describe(want)) << "receipt\n" << receipt_.toStdString();
        const std::optional<SaleEntity> sale = sales().findSaleById(id);
        ASSERT_TRUE(sale.has_value());
        EXPECT_EQ(describe(shownSale(*sale)), describe(want)) << "details";

        // The receipt's breakdown: a split's parts make the total; cash over the total keeps
        // the change as what was handed over beyond it, not a double's remainder.
        const Json breakdown = lastReceiptDocument()["paymentBreakdown"];
        if (c.method == QStringLiteral("karma")) {
            ASSERT_TRUE(breakdown.is_object());
            // For the split this is 37.03 + 30.00 + 25.00 = 92.03: cash counts with what was
            // applied, not the 40.00 handed over. A missing part reads as -1.0 and breaks the sum.
            EXPECT_EQ(exactKurus(breakdown.value("cash_applied", -1.0)) + exactKurus(breakdown.value("card", -1.0)) +
                          exactKurus(breakdown.value("debt", -1.0)),
                      want.total)
                << breakdown.dump();
        } else {
            const double change = breakdown.is_object() ? breakdown.value("change", 0.0) : 0.0;
            EXPECT_EQ(exactKurus(change), c.change) << breakdown.dump();
        }
        if (isCore()) {
            // Rows per kind: what is left on account is the debt, the others what was paid.
            std::int64_t taken = 0, onAccount = 0;
            for (const QString& payment : storedPayments(id)) {
                // The amount is the second word of "kind cents". For the split, 3703 in cash and
                // 3000 by card make 6703 taken, and the onAccount row holds 2500.
                const std::int64_t cents = payment.section(u' ', 1).toLongLong();
                (payment.startsWith(QStringLiteral("onAccount ")) ? onAccount : taken) += cents;
            }
            EXPECT_EQ(taken, want.paid) << storedPayments(id).join(u',').toStdString();
            EXPECT_EQ(onAccount, want.debt) << storedPayments(id).join(u',').toStdString();
        }
        // A reprint from the sale's page prints the lines and total the first paper did.
        const std::shared_ptr<IProductRepository> products = container().read(productRepositoryProvider);
        runTask(sales().queueSaleReceipt(
            *sale, saleReceiptLines(*sale, [&](const QString& productId) { return products->findById(productId); }),
            std::nullopt, *container().read(settingsProvider), std::nullopt, true));
        ASSERT_TRUE(printer_.waitForClosed(printed_, 60'000));
        // The reprint uses up a connection as well, so printed_ advances here too; otherwise the
        // next case would read this paper as its own receipt.
        const SaleKurus reprinted = printedSale(escPosText(printer_.received(printed_++)));
        EXPECT_EQ(reprinted.lines, want.lines) << "reprint";
        EXPECT_EQ(reprinted.total, want.total) << "reprint";
    }
}

// A sale returned in two steps, the second taking all that is left: each step's preview is
// what the engine refunds, and together they give back the whole total, not a kuruş less.
TEST_P(SaleKurusTableTest, ARefundInStepsGivesBackTheWholeTotal) {
    ringUp({{QStringLiteral("TEA"), 2}, {QStringLiteral("SOAP"), 1}});
    flow().setPaymentMethod(QStringLiteral("cash"));
    flow().setDiscount(tl(1.00));
    flow().setPaidAmount(MoneyCents(18615));
    const QString id = payAndPrint();
    ASSERT_FALSE(id.isEmpty());

    struct Step {
        const char* name;
        std::vector<std::pair<QString, int>> returned;  // product, pieces
        std::int64_t refund;
    };
    // 8740 and 1235 each × 18615/18715, to the kuruş per line; the last step absorbs the rest.
    const std::vector<Step> steps{{"one tea and the soap", {{QStringLiteral("TEA"), 1}, {QStringLiteral("SOAP"), 1}}, 9921},
                                  {"the last tea", {{QStringLiteral("TEA"), 1}}, 8694}};
    // 8740 × 18615/18715 is 8693.30 and 1235 × 18615/18715 is 1228.40, so the first step refunds
    // 8693 + 1228 = 9921. Rounded the same way, the last tea would be 8693 and the sum 18614;
    // taking the remainder 18615 - 9921 gives 8694 instead.
    std::int64_t refunded = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read anew in every step, because the form has to start from what the step before left to
        // return.
        const std::optional<SaleEntity> sale = sales().findSaleById(id);
        ASSERT_TRUE(sale.has_value());
        SaleReturnForm form(*sale, {}, SaleReturnForm::makeIdempotencyKey(id));
        for (const auto& [product, pieces] : step.returned) {
            for (std::size_t i = 0; i < form.lines().size(); ++i) {
                if (form.lines()[i].productId != product) continue;
                for (int n = 0; n < pieces; ++n) form.increase(i);
            }
        }
        form.setReason(QStringLiteral("Müşteri vazgeçti"));
        EXPECT_EQ(form.refundAmount().value(), step.refund);
        ASSERT_EQ(form.confirm(sales(), container()), std::nullopt);
        refunded += step.refund;

        const std::optional<SaleEntity> after = sales().findSaleById(id);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(exactKurus(after->refundedAmount), refunded);
        std::int64_t shown = 0;
        for (const SalePaymentRow& row : salePaymentRows(*after)) {
            // The page shows money given back as a negative amount. Without the row, shown stays 0
            // and the check below fails.
            if (row.label == QStringLiteral("İade Edilen")) shown = -row.amount.value();
        }
        EXPECT_EQ(shown, refunded);
    }
    EXPECT_EQ(refunded, 18615);
    if (!isCore()) {
        std::int64_t stored = 0;
        for (const SqliteRow& row : db().query(QStringLiteral("SELECT amount FROM refunds WHERE sale_id = ?"), {id})) {
            stored += exactKurus(row.realOr(QStringLiteral("amount"), -1));
        }
        EXPECT_EQ(stored, 18615);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SaleKurusTableTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
