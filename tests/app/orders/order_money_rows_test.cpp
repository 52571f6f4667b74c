/*
 * Checks the ledger rows left by refunding and revising orders, both as stored and as queued for
 * the cloud. Each test prepares an order, calls the cancellation or lifecycle service, then
 * compares the row found by reference with the newest queued payload for that row's id and with
 * the customer's balance. Amounts are compared as whole cents. The two databases keep their queues
 * in different tables, which the fixture hides so that the same expectations run on both.
 */
#include <gtest/gtest.h>

#include "domain/repositories/product_entity.h"
#include "domain/services/order_cancellation_service.h"
#include "domain/services/order_lifecycle_service.h"
#include "domain/utils/safe_money.h"
#include "order_writes_fixture.h"

namespace korvala::testing {
namespace {

// Turns lira held in a double into integer cents, so sums such as cash plus credit can be compared
// exactly.
std::int64_t kurus(double lira) { return SafeMoney::toCents(lira); }

// Fills both quantity fields of a returned line: the integer one is rounded to the nearest whole,
// while saleQuantity keeps any fraction.
SaleItemInput pieceBack(const char* product, double quantity, double price) {
    SaleItemInput input;
    input.productId = QString::fromLatin1(product);
    input.quantity = std::llround(quantity);
    input.saleQuantity = quantity;
    input.unitPrice = price;
    return input;
}

// The ledger rows an order's refunds and revisions leave, and what they queue for the cloud,
// on either database.
class OrderMoneyRowsTest : public OrderWritesTest {
protected:
    // One reference can hold rows of several types, so the type is filtered here after the lookup.
    std::vector<FinancialTransactionEntity> rowsOf(const QString& reference, const char* type) {
        std::vector<FinancialTransactionEntity> found;
        for (const auto& row : container().read(financialTransactionRepositoryProvider)->getByReferenceId(reference)) {
            if (row.type == QLatin1String(type)) found.push_back(row);
        }
        return found;
    }
    // In cents, and signed from the customer's side: a debt is negative and a credit is positive.
    std::int64_t balanceOf(const QString& customerId) {
        return kurus(container().read(customerRepositoryProvider)->getBalance(customerId));
    }
    // The newest upsert queued for a ledger row.
    Json queuedPayload(const QString& rowId) {
        QString text;
        // Each database has its own queue table and column name. Both queries sort newest first
        // and take one row, since a ledger row may have been queued more than once.
        if (isCore()) {
            core_->transaction([&](SqliteConnection& connection) {
                if (const auto row = connection.queryOne(
                        QStringLiteral("SELECT payload_json FROM sync_events WHERE entity_id = ? AND operation = 'UPSERT' "
                                       "ORDER BY rowid DESC LIMIT 1"),
                        {rowId})) {
                    text = row->textOr(QStringLiteral("payload_json"));
                }
            });
        } else {
            const auto rows = container().read(dbGatewayProvider)
                                  ->rawQuery(QStringLiteral("SELECT payload FROM sync_outbox_v4 WHERE entity_id = ? AND "
                                                            "operation = 'UPSERT' ORDER BY id DESC LIMIT 1"),
                                             {rowId});
            if (!rows.empty()) text = rows.front().textOr(QStringLiteral("payload"));
        }
        // Nothing queued, or text that does not parse, comes back as an empty object. The callers'
        // defaults, such as -1.0 or an empty string, then fail the comparison instead of throwing.
        return tryParseJson(text.toUtf8()).value_or(Json::object());
    }
    // The metadata may be nested as an object or carried as JSON text inside a string, and both
    // are accepted. Anything else, or no metadata at all, reads as an empty object.
    static Json metadataOf(const Json& payload) {
        const auto found = payload.find("metadata");
        if (found == payload.end()) return Json::object();
        if (found->is_object()) return *found;
        return found->is_string() ? tryParseJson(QByteArray::fromStdString(found->get<std::string>())).value_or(Json::object())
                                  : Json::object();
    }
};

// A cash refund is split in two: cash goes out only up to what the order has taken in and not yet
// paid back, and the rest is credited against the customer's debt.
TEST_P(OrderMoneyRowsTest, ACashRefundPaysOutNoMoreThanTheOrderTookIn) {
    struct Case {
        const char* name;
        double upfront;
        double later;        // collected on the order afterwards
        bool earlierRefund;  // one of the two pieces already returned for cash
        double cashOut;      // of the last refund
        double credited;     // of the last refund, off the debt
    };
    // Each order is two pieces at 50. With 30 paid, 70 is owed, so a refund of 100 pays out 30 and
    // credits 70. In the last case 30 + 20 = 50 came in and the first returned piece took all of
    // it out, so the second piece pays no cash and credits the 50 still owed.
    const Case cases[] = {
        {"fully paid", 100, 0, false, 100, 0},
        {"partly paid", 30, 0, false, 30, 70},
        {"nothing paid", 0, 0, false, 0, 100},
        {"after an earlier cash refund", 30, 20, true, 0, 50},
    };
    const auto service = container().read(orderCancellationServiceProvider);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new customer for each case keeps one case's debt out of the next one's balance.
        const QString customerId = QStringLiteral("cust-%1").arg(++n);
        const QString id = QStringLiteral("ord-%1").arg(n);
        container().read(customerRepositoryProvider)->create(customer(customerId, QStringLiteral("Müşteri")));
        seeded(id, QStringLiteral("delivered"), c.upfront, customerId);
        if (c.later > 0) {
            container().read(paymentServiceProvider)
                ->recordPartialPayment(customerId, QStringLiteral("cash"), id, std::nullopt, c.later, c.upfront, 100);
        }
        // Refunds are filed under a reference of their own, not the order's id. The order's second
        // refund is expected with the suffix "-p2".
        QString reference = QStringLiteral("refund-order-") + id;
        if (c.earlierRefund) {
            service->refund({pieceBack("p1", 1, 50)}, id, QStringLiteral("Kusurlu"), QStringLiteral("cash"));
            reference += QStringLiteral("-p2");
        }

        // An empty item list returns whatever has not been returned yet: the full 100 in the first
        // three cases, the remaining 50 after an earlier refund.
        service->refund({}, id, QStringLiteral("Vazgeçti"), QStringLiteral("cash"));

        const auto refunds = rowsOf(reference, "refund");
        ASSERT_EQ(refunds.size(), 1u);
        EXPECT_EQ(kurus(refunds[0].amount), kurus(c.cashOut + c.credited));
        EXPECT_EQ(kurus(refunds[0].paidAmount), kurus(c.cashOut));
        // Goods and money both went back: the customer owes nothing and is owed nothing.
        EXPECT_EQ(balanceOf(customerId), 0);
        EXPECT_EQ(storedStatus(id), QStringLiteral("cancelled"));
        // The queued copy must carry the same split as the stored row, with the credited part
        // spelled out as debt_amount.
        const Json payload = queuedPayload(refunds[0].id);
        EXPECT_EQ(kurus(payload.value("amount", -1.0)), kurus(c.cashOut + c.credited));
        EXPECT_EQ(kurus(payload.value("paid_amount", -1.0)), kurus(c.cashOut));
        EXPECT_EQ(kurus(payload.value("debt_amount", -1.0)), kurus(c.credited));
    }
}

// Counterpart of the cash refund: returned to the account, the whole amount becomes credit however
// little was paid.
TEST_P(OrderMoneyRowsTest, AnAccountRefundStillCreditsTheWholeAmount) {
    seedCustomer();
    seeded(QStringLiteral("acc"), QStringLiteral("delivered"), 30);
    container().read(orderCancellationServiceProvider)->refund({}, QStringLiteral("acc"), QStringLiteral("İade"),
                                                               QStringLiteral("balance"));
    const auto refunds = rowsOf(QStringLiteral("refund-order-acc"), "refund");
    ASSERT_EQ(refunds.size(), 1u);
    // No cash leaves the till, so the paid part of the row is zero although the refund is for 100.
    EXPECT_EQ(kurus(refunds[0].paidAmount), 0);
    // 70 still owed, 100 credited: the 30 paid is now the customer's credit.
    EXPECT_EQ(balanceOf(QStringLiteral("c1")), 3000);
}

// Revising an order replaces its sale row. The new row must carry over the payment method and the
// marks in the metadata, point to the row it replaces, and be queued with the same content.
TEST_P(OrderMoneyRowsTest, ARevisionKeepsTheMethodAndTheMarksOfThePayment) {
    const Json manualCard{{"card_entry_mode", "manual"}, {"terminal_authorized", false}, {"entry_context", "order_creation"}};
    // The figures agree for an order of 100: 50 tendered less 10 change gives 40 applied, and 40
    // cash plus 60 debt makes the total.
    const Json breakdown{{"cash_tendered", 50}, {"cash_applied", 40}, {"card", 0}, {"debt", 60}, {"change", 10}};
    struct Case {
        const char* name;
        const char* method;
        double paid;  // of 100 at creation, of 150 after the revision
        Json marks;
        const char* keptKey;
    };
    const Case cases[] = {
        {"card", "card", 100, manualCard, "card_entry_mode"},
        {"mixed", "karma", 40, Json{{"payment_breakdown", breakdown}}, "payment_breakdown"},
        {"debt", "debt", 0, Json::object(), nullptr},
    };
    seedCustomer();
    ProductEntity stocked = *container().read(productRepositoryProvider)->findById(QStringLiteral("p1"));
    // Three orders of three pieces each are open after the revisions, so stock is raised well
    // beyond the 9 pieces they need.
    stocked.quantity = 100;
    container().read(productRepositoryProvider)->update(stocked);
    const auto lifecycle = container().read(orderLifecycleServiceProvider);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderEntity draft = order(QStringLiteral("rev-%1").arg(++n), ++minute_, QStringLiteral("created"), {}, QStringLiteral("c1"));
        // Empty marks are passed as no metadata at all, which is how the debt case is created.
        lifecycle->createOrder({}, draft, c.marks.empty() ? std::nullopt : std::optional<Json>(c.marks),
                               QString::fromLatin1(c.method), c.paid, 100);
        // A third piece takes the total from 100 to 150.
        draft.items[0]["quantity"] = 3;
        // Twice: the second revision names no method, so it must come from the first revision's row.
        for (const QString& given : {QString::fromLatin1(c.method), QString()}) {
            SCOPED_TRACE(given.toStdString());
            // Read inside the loop because each revision writes a new row: on the second pass this
            // is the id of the first revision's row, not of the original sale.
            const QString before = rowsOf(draft.id, "sale").at(0).id;
            // An order paid in full stays paid in full at 150; the others keep the amount paid at
            // creation, 40 or 0.
            lifecycle->reviseOrder(draft, std::nullopt, given, c.paid == 100 ? 150 : c.paid, 150);
            const auto sales = rowsOf(draft.id, "sale");
            // Only one sale row may be found under the order, so the superseded one must no longer
            // be returned by the lookup.
            ASSERT_EQ(sales.size(), 1u);
            EXPECT_EQ(sales[0].paymentMethod.value_or(QString()), QString::fromLatin1(c.method));
            const Json metadata = sales[0].metadata.value_or(Json::object());
            EXPECT_EQ(metadata.value("origin", ""), "order_revision");
            EXPECT_EQ(metadata.value("superseded_id", ""), before.toStdString());
            EXPECT_EQ(metadata.value("reference_type", ""), "order");
            const Json payload = queuedPayload(sales[0].id);
            EXPECT_EQ(payload.value("payment_method", ""), c.method);
            const Json queued = metadataOf(payload);
            EXPECT_EQ(queued.value("origin", ""), "order_revision");
            if (c.keptKey) {
                // The mark is compared whole, so for the mixed order every figure of the breakdown
                // has to survive both revisions unchanged.
                EXPECT_EQ(metadata.value(c.keptKey, Json()), c.marks.at(c.keptKey));
                EXPECT_EQ(queued.value(c.keptKey, Json()), c.marks.at(c.keptKey));
            }
            EXPECT_EQ(kurus(sales[0].amount), 15000);
        }
    }
    // The mixed order turned to cash drops its breakdown.
    OrderEntity mixed = *container().read(orderRepositoryProvider)->findById(QStringLiteral("rev-2"));
    lifecycle->reviseOrder(mixed, std::nullopt, QStringLiteral("cash"), 150, 150);
    const auto sales = rowsOf(QStringLiteral("rev-2"), "sale");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].paymentMethod.value_or(QString()), QStringLiteral("cash"));
    EXPECT_FALSE(sales[0].metadata.value_or(Json::object()).contains("payment_breakdown"));
    // Card and cash paid in full, the debt order owes its whole total.
    EXPECT_EQ(balanceOf(QStringLiteral("c1")), -15000);
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderMoneyRowsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
