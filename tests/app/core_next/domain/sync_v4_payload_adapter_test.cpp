/*
 * Verifies the payloads that the Sync V4 adapter builds for sales, financial movements, products,
 * customers, orders, installments and plans. Small factories produce valid inputs; each test then
 * varies a few values and looks at the mutation's fields, its JSON key order or the exact refusal
 * message. Time and identifiers are fixed, so results are the same on every run. Refusals leave
 * the adapter as AppError, and the table tests turn them into plain strings so that success and
 * failure can share one comparison. Amounts enter as kuruş and are checked on the way out both as
 * lira and as cents.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Returns the same identifier on every call, so nothing here can rely on two generated ids being
// different.
class FixedUuids final : public UuidSource {
public:
    QString next() override { return QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"); }
};

// The last argument is in microseconds: 250000 becomes the ".250" in the expected created_at text.
const Timestamp saleTime = Timestamp::fromUtc(2026, 3, 14, 8, 30, 0, 250000);

// Returns keys in iteration order. The expected lists are not alphabetical, so these comparisons
// hold only while Json keeps insertion order; a sorted map type would break them all.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

// An empty result means the action threw nothing, which lets a table use an empty message for a
// case that must succeed. Exceptions other than AppError are not caught and fail the test.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
}

// The line total is passed in and not worked out from quantity and price, so a test can choose
// whether the three agree. The id and product are the same for every line.
SaleOrderItemEntity item(std::int64_t quantity, std::int64_t unitPrice, std::int64_t total, bool weighed = false) {
    SaleOrderItemEntity line;
    line.id = QStringLiteral("L1");
    line.productId = QStringLiteral("P1");
    line.productName = QStringLiteral("Çay");
    line.quantity = quantity;
    line.unitPrice = MoneyCents(unitPrice);
    line.total = MoneyCents(total);
    line.isWeighed = weighed;
    return line;
}

// The return value is filled by position: total, paid, discount, debt, all of the same type, so a
// swap would still compile. The parameter order differs from that, with the payments standing
// between paid and discount. The customer id is padded with spaces on purpose, to check that it is
// trimmed.
SaleMutationInput sale(std::vector<SaleOrderItemEntity> items, std::int64_t total, std::int64_t paid,
                       std::vector<PaymentSplitEntity> payments, std::int64_t discount = 0, std::int64_t debt = 0) {
    return {QStringLiteral("S1"), QStringLiteral(" C1 "), saleTime, QStringLiteral("key"), std::move(items),
            std::move(payments), MoneyCents(total), MoneyCents(paid), MoneyCents(discount), MoneyCents(debt)};
}

// Wraps an amount as a cash split with no further details set.
const PaymentSplitEntity cash(std::int64_t amount) { return {PaymentType::cash, MoneyCents(amount), {}}; }

TEST(SyncV4PayloadAdapterTest, SalePayloadKeepsItsKeyOrderAndReadsWeighedLines) {
    FixedUuids uuids;
    // The weighed flag on this line is false, yet the payload must say true. The amounts settle
    // it: 750 pieces at 4000 would be 3000000, while 750 g at 4000 per kilogram is 3000, the
    // stated line total.
    const SyncMutation mutation =
        SyncV4PayloadAdapter::buildSaleMutation(sale({item(750, 4000, 3000)}, 3000, 3000, {cash(3000)}), uuids);
    EXPECT_EQ(keysOf(mutation.payload), (std::vector<std::string>{"id", "customer_id", "total_amount", "paid_amount",
                                                                   "discount_amount", "payment_method", "idempotency_key",
                                                                   "items", "created_at"}));
    EXPECT_EQ(keysOf(mutation.payload["items"][0]),
              (std::vector<std::string>{"id", "product_id", "product_name", "quantity", "is_weighed", "unit_price", "subtotal", "created_at"}));
    EXPECT_EQ(mutation.payload["customer_id"], "C1");
    EXPECT_EQ(mutation.payload["items"][0]["is_weighed"], true);
    // Weighed quantities leave as kilograms, so 750 g is sent as 0.75.
    EXPECT_DOUBLE_EQ(mutation.payload["items"][0]["quantity"].get<double>(), 0.75);
    EXPECT_EQ(mutation.payload["created_at"], "2026-03-14T08:30:00.250Z");
    // The mutation is grouped under the sale's own id and takes sequence 1 in that group.
    EXPECT_EQ(mutation.groupId, QStringLiteral("S1"));
    EXPECT_EQ(mutation.causalSequence, 1);
    EXPECT_EQ(mutation.clientTimestamp, saleTime.epochMilliseconds());

    // The counterpart: 3 × 1000 already equals the total of 3000, so the line stays a piece line
    // and its quantity is sent undivided.
    const SyncMutation pieces =
        SyncV4PayloadAdapter::buildSaleMutation(sale({item(3, 1000, 3000)}, 3000, 3000, {cash(3000)}), uuids);
    EXPECT_EQ(pieces.payload["items"][0]["is_weighed"], false);
    EXPECT_DOUBLE_EQ(pieces.payload["items"][0]["quantity"].get<double>(), 3.0);
}

TEST(SyncV4PayloadAdapterTest, SaleRefusalsAndPaymentWords) {
    FixedUuids uuids;
    // Shadows nothing and mirrors the cash helper, so the table can set the same shortfall against
    // both payment types.
    const auto card = [](std::int64_t amount) { return PaymentSplitEntity{PaymentType::creditCard, MoneyCents(amount), {}}; };
    struct Case {
        const char* name;
        SaleMutationInput input;
        // One field holds either result. The refusal texts cannot be mistaken for a payment word,
        // so the comparison stays unambiguous.
        QString outcome;  // the payment word, or the refusal
    };
    // Lines of 10000 less a discount of 1000 give 9000: a total of 9004 is accepted and 9006 is
    // refused. Cash may exceed the total or fall 4 short, but not 10 short. The card row is also
    // 10 short and gets its own message. Debt with nothing paid is "veresiye"; debt beside a
    // payment, or a paid sale without any splits, is "mixed".
    const std::vector<Case> cases = {
        {"no items", sale({}, 0, 0, {}), QStringLiteral("Satış en az bir ürün kalemi içermelidir (invalid_sale).")},
        {"quantity 0", sale({item(0, 100, 0)}, 0, 0, {}), QStringLiteral("Satış kalemi miktarı pozitif olmalıdır (invalid_sale_item).")},
        {"negative price", sale({item(1, -1, 0)}, 0, 0, {}), QStringLiteral("Satış kalemi birim fiyatı negatif olamaz (invalid_sale_item).")},
        {"total within 5 kuruş", sale({item(1, 10000, 10000)}, 9004, 9004, {cash(9004)}, 1000), QStringLiteral("cash")},
        {"total 6 kuruş off", sale({item(1, 10000, 10000)}, 9006, 9006, {cash(9006)}, 1000),
         QStringLiteral("Satış genel toplamı ile kalemler toplamı uyuşmuyor (sale_total_mismatch): Toplam=90.06, Beklenen=90.00")},
        {"cash overpaid", sale({item(1, 9000, 9000)}, 9000, 10000, {cash(10000)}), QStringLiteral("cash")},
        {"cash 4 kuruş short", sale({item(1, 9000, 9000)}, 9000, 8996, {cash(8996)}), QStringLiteral("cash")},
        {"cash 10 kuruş short", sale({item(1, 9000, 9000)}, 9000, 8990, {cash(8990)}),
         QStringLiteral("Nakit ödemede ödenen tutar toplamı karşılamalıdır (invalid_full_payment).")},
        {"card short", sale({item(1, 9000, 9000)}, 9000, 8990, {card(8990)}),
         QStringLiteral("Kart ile ödemede tam tahsilat zorunludur (invalid_full_payment).")},
        {"debt, nothing paid", sale({item(1, 50, 50)}, 50, 0, {}, 0, 50), QStringLiteral("veresiye")},
        {"debt and paid", sale({item(1, 150, 150)}, 150, 100, {cash(100)}, 0, 50), QStringLiteral("mixed")},
        {"no splits", sale({item(1, 100, 100)}, 100, 100, {}), QStringLiteral("mixed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString outcome;
        try {
            // A refusal is thrown inside the build call, before the payment method is read, so
            // `outcome` is set exactly once on either path.
            outcome = jsonToQString(SyncV4PayloadAdapter::buildSaleMutation(c.input, uuids).payload["payment_method"]);
        } catch (const AppError& error) {
            outcome = error.message();
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

// The transaction id is padded to check trimming. Type is passed through as written, so callers
// can test its spacing and case, and without a `reference` the movement is not tied to another
// record.
FinancialMutationInput financial(const char* type, std::int64_t total, std::int64_t paid, std::int64_t debt,
                                 std::optional<QString> reference = std::nullopt) {
    FinancialMutationInput input;
    input.eventId = QStringLiteral("ev-1");
    input.transactionId = QStringLiteral(" tx-1 ");
    input.customerId = QStringLiteral("C1");
    input.createdAt = saleTime;
    input.type = QString::fromUtf8(type);
    input.total = MoneyCents(total);
    input.paid = MoneyCents(paid);
    input.debt = MoneyCents(debt);
    input.referenceId = std::move(reference);
    return input;
}

TEST(SyncV4PayloadAdapterTest, FinancialPayloadTypesAndRefusals) {
    // " Debt " is trimmed and lower-cased first. With no reference it is a debt entered by hand
    // and is sent as "manual_debt".
    const SyncMutation manual = SyncV4PayloadAdapter::buildFinancialMutation(financial(" Debt ", 10000, 0, 10000));
    EXPECT_EQ(manual.payload["type"], "manual_debt");
    EXPECT_EQ(manual.payload["payment_method"], "veresiye");
    EXPECT_EQ(manual.entityId, QStringLiteral("tx-1"));
    // Each of the three amounts appears twice, once in lira and once as an integer with a _cents
    // suffix, and both forms have to stay in the payload.
    EXPECT_EQ(keysOf(manual.payload),
              (std::vector<std::string>{"id", "type", "customer_id", "amount", "paid_amount", "debt_amount", "reference_id",
                                        "payment_method", "description", "date", "created_at", "amount_cents",
                                        "paid_amount_cents", "debt_amount_cents"}));
    // Metadata is sent as a JSON string inside the payload, not as a nested object. Its key is
    // absent from the key list above, where no metadata was given.
    auto withMetadata = financial("collection", 1999, 1999, 0);
    withMetadata.metadata = Json{{"note", "x"}};
    const SyncMutation collection = SyncV4PayloadAdapter::buildFinancialMutation(withMetadata);
    EXPECT_DOUBLE_EQ(collection.payload["amount"].get<double>(), 19.99);
    EXPECT_EQ(collection.payload["amount_cents"], 1999);
    EXPECT_EQ(collection.payload["metadata"], "{\"note\":\"x\"}");
    // The same word "debt" with a reference becomes "sale", so the reference decides between the
    // two meanings.
    EXPECT_EQ(SyncV4PayloadAdapter::buildFinancialMutation(financial("debt", 500, 0, 500, QStringLiteral("S1"))).payload["type"], "sale");

    // Each copy starts from a balanced sale of 100 and spoils one field, so the refusal can be
    // traced to that field.
    auto blankId = financial("sale", 100, 100, 0);
    blankId.transactionId = QStringLiteral("  ");
    auto blankCustomer = financial("sale", 100, 100, 0);
    blankCustomer.customerId.clear();
    struct Case {
        const char* name;
        FinancialMutationInput input;
        QString message;
    };
    // A debt of 9998 against 10000 is refused, so a gap of 2 kuruş is already too much, and a
    // single kuruş paid also rules out a manual debt. For a sale, 500 + 400 = 900 does not balance
    // 1000. A cancellation fails when 1001 is paid back on 1000, even with its reference present.
    // The unknown type is quoted with its leading space, as it was received, and the
    // negative-amount message prints kuruş where the later ones print lira.
    const std::vector<Case> cases = {
        {"blank id", blankId, QStringLiteral("Finansal işlem kimliği (id) boş olamaz.")},
        {"blank customer", blankCustomer, QStringLiteral("Finansal işlem için geçerli bir customer_id zorunludur.")},
        {"negative", financial("sale", 100, -1, 0),
         QStringLiteral("Negatif tutarlı finansal hareketler Sync V4 protokolünde desteklenmez: Toplam=100, Ödenen=-1, Borç=0")},
        {"unknown type", financial(" Hediye", 100, 100, 0),
         QStringLiteral("Desteklenmeyen finansal işlem türü: \" Hediye\" (İzin verilenler: sale, payment, collection, "
                        "manual_debt, cancellation, refund)")},
        {"manual debt short", financial("manual_debt", 10000, 0, 9998),
         QStringLiteral("Geçersiz manual_debt hareketi: amount (100.00) pozitif olmalı, paid (0 olmalı, gelen 0.00), debt "
                        "(99.98) amount ile eşit olmalıdır.")},
        {"manual debt paid", financial("manual_debt", 10000, 1, 10000),
         QStringLiteral("Geçersiz manual_debt hareketi: amount (100.00) pozitif olmalı, paid (0 olmalı, gelen 0.01), debt "
                        "(100.00) amount ile eşit olmalıdır.")},
        {"collection unequal", financial("collection", 1000, 900, 0),
         QStringLiteral("Geçersiz collection hareketi: amount (10.00) pozitif ve paid_amount (9.00) ile eşit olmalıdır.")},
        {"payment zero", financial("payment", 0, 0, 0), QStringLiteral("Geçersiz payment hareketi: amount (0.00) pozitif olmalıdır.")},
        {"sale unbalanced", financial("sale", 1000, 500, 400),
         QStringLiteral("Satış finansal işlem tutar dengesi hatalı: Tutar=10.00, Ödenen=5.00, Borç=4.00")},
        {"refund without reference", financial("refund", 1000, 1000, 0),
         QStringLiteral("Geçersiz refund hareketi: referenceId zorunludur ve tutar sınırları aşılmamalıdır.")},
        {"cancellation over total", financial("cancellation", 1000, 1001, 0, QStringLiteral("S1")),
         QStringLiteral("Geçersiz cancellation hareketi: referenceId zorunludur ve tutar sınırları aşılmamalıdır.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { SyncV4PayloadAdapter::buildFinancialMutation(c.input); }), c.message);
    }
}

TEST(SyncV4PayloadAdapterTest, EntityPayloadKeyOrdersAndDefaults) {
    FixedUuids uuids;
    // Sets just enough for a valid product, so the values checked below for unit, category, VAT
    // and minimum stock come from defaults.
    ProductMutationInput product;
    product.productId = QStringLiteral(" P1 ");
    product.name = QStringLiteral(" Çay ");
    product.priceCents = 1999;
    product.time = saleTime;
    const Json productPayload = SyncV4PayloadAdapter::buildProductMutation(product, uuids).payload;
    // Several values are present under two names, such as price with price_cents and vat with
    // vat_rate. Both sets are part of the expected order, so removing one that looks redundant
    // changes the payload.
    EXPECT_EQ(keysOf(productPayload),
              (std::vector<std::string>{"id", "barcode", "name", "description", "price", "purchase_price", "quantity",
                                        "min_stock", "unit", "sale_type", "minimum_weight_grams", "track_stock", "category",
                                        "vat", "sku", "image_url", "status", "is_deleted", "created_at", "updated_at",
                                        "price_cents", "cost_price_cents", "stock_quantity", "critical_threshold",
                                        "vat_rate", "category_id"}));
    EXPECT_EQ(productPayload["unit"], "adet");
    EXPECT_EQ(productPayload["category"], "Genel");
    EXPECT_EQ(productPayload["vat"], 20);
    EXPECT_DOUBLE_EQ(productPayload["min_stock"].get<double>(), 5.0);
    // The list above has no stock_override key; it shows up once the flag is set on the input.
    product.stockOverride = true;
    EXPECT_EQ(SyncV4PayloadAdapter::buildProductMutation(product, uuids).payload["stock_override"], true);

    CustomerMutationInput customer;
    customer.customerId = QStringLiteral("C1");
    customer.name = QStringLiteral("Mehmet");
    // Set to an empty string on purpose. The payload must keep "" apart from a field that was
    // never set, which is sent as null, as the phone is.
    customer.address = QStringLiteral("");
    customer.time = saleTime;
    const Json customerPayload = SyncV4PayloadAdapter::buildCustomerMutation(customer, uuids).payload;
    EXPECT_EQ(keysOf(customerPayload),
              (std::vector<std::string>{"id", "name", "phone", "email", "address", "notes", "tax_number", "tax_office",
                                        "credit_limit", "credit_limit_cents", "status", "is_deleted", "created_at", "updated_at"}));
    EXPECT_EQ(customerPayload["address"], "");
    EXPECT_TRUE(customerPayload["phone"].is_null());

    OrderMutationInput order;
    order.orderId = QStringLiteral("O1");
    // The first item brings its own id. The second has no id or cents fields and gives its price
    // as text, which forces the adapter to derive them.
    order.items = {Json{{"id", "I1"}, {"product_id", "P1"}}, Json{{"product_id", "P2"}, {"unit_price", "12.5"}, {"quantity", 2}}};
    order.orderDate = saleTime;
    order.updatedAt = saleTime;
    order.baseRevision = 7;
    const SyncMutation orderMutation = SyncV4PayloadAdapter::buildOrderMutation(order, uuids);
    EXPECT_EQ(orderMutation.baseRevision, 7);
    // Binding by reference is fine here because `orderMutation` is a named object that lives until
    // the end of the test.
    const Json& second = orderMutation.payload["items"][1];
    // The missing id is made from the order id, the product id and the item's position counted
    // from 1, so building the same order again yields the same id.
    EXPECT_EQ(second["id"], "item-O1-P2-2");
    // The text "12.5" is read as lira, giving 1250 kuruş; times quantity 2 that is 2500.
    EXPECT_EQ(second["unit_price_cents"], 1250);
    EXPECT_EQ(second["total_cents"], 2500);
    // With no order number given, one is formed from the order id, and an unset status is sent as
    // "created".
    EXPECT_EQ(orderMutation.payload["order_number"], "ORD-O1");
    EXPECT_EQ(orderMutation.payload["status"], "created");
    EXPECT_EQ(keysOf(second), (std::vector<std::string>{"id", "order_id", "product_id", "product_name", "barcode", "quantity",
                                                         "unit_price", "unit_price_cents", "total_cents", "created_at"}));

    InstallmentMutationInput installment;
    installment.installmentId = QStringLiteral("I1");
    // The due date carries a time here and must be cut to the bare date, with no shift to another
    // day.
    installment.dueDate = QStringLiteral("2026-04-01T00:00:00");
    installment.createdAt = saleTime;
    installment.updatedAt = saleTime;
    const Json installmentPayload = SyncV4PayloadAdapter::buildInstallmentMutation(installment).payload;
    EXPECT_EQ(installmentPayload["due_date"], "2026-04-01");
    // The deleted flag is compared as the number 0; a JSON false would not be equal to it.
    EXPECT_EQ(installmentPayload["is_deleted"], 0);
    EXPECT_EQ(keysOf(installmentPayload),
              (std::vector<std::string>{"id", "plan_id", "customer_id", "installment_no", "amount", "paid_amount",
                                        "amount_cents", "paid_amount_cents", "due_date", "status", "paid_at",
                                        "financial_transaction_id", "is_deleted", "created_at", "updated_at"}));
    InstallmentPlanMutationInput plan;
    // Only the id is set, so the full key list must appear even when everything else keeps its
    // default.
    plan.planId = QStringLiteral("PL1");
    EXPECT_EQ(keysOf(SyncV4PayloadAdapter::buildInstallmentPlanMutation(plan).payload),
              (std::vector<std::string>{"id", "customer_id", "total_amount", "down_payment", "total_amount_cents",
                                        "down_payment_cents", "installment_count", "description", "status", "is_deleted",
                                        "created_at", "updated_at"}));
}

// The cloud reads lira from the payload's text: a kuruş amount must print as its two decimals,
// never as a binary neighbour such as 0.30000000000000004.
TEST(SyncV4PayloadAdapterTest, LiraAmountsPrintAsTheirKurus) {
    FixedUuids uuids;
    struct Case {
        std::int64_t cents;
        const char* price;
    };
    // Zero has to print as "0.0", still a decimal number. 10 and 30 kuruş lose their trailing
    // zero. The largest row has 15 significant digits, which a double can still carry to text and
    // back without loss.
    for (const Case& c : std::vector<Case>{{0, "0.0"},
                                           {1, "0.01"},
                                           {10, "0.1"},
                                           {30, "0.3"},
                                           {1999, "19.99"},
                                           {100000007, "1000000.07"},
                                           {123456789012345, "1234567890123.45"}}) {
        SCOPED_TRACE(c.cents);
        ProductMutationInput product;
        product.productId = QStringLiteral("P1");
        product.name = QStringLiteral("Fındık");
        product.priceCents = c.cents;
        // The same amount goes into the cost price, so one row checks both lira fields.
        product.costPriceCents = c.cents;
        product.time = saleTime;
        const QString text = dumpJson(SyncV4PayloadAdapter::buildProductMutation(product, uuids).payload);
        // The comma closes the number: without it, 0.1 would also match the start of
        // 0.10000000000000001. The opening quote keeps "price" from matching inside
        // "purchase_price". The search expects JSON text with no spaces and a further key after
        // each price.
        EXPECT_TRUE(text.contains(QStringLiteral("\"price\":%1,").arg(QLatin1String(c.price)))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"purchase_price\":%1,").arg(QLatin1String(c.price)))) << text.toStdString();
        // Compared for exact equality, not nearness: the conversion has to give the very double
        // that parsing the decimal text gives.
        EXPECT_EQ(SyncV4PayloadAdapter::centsIntToLira(c.cents), std::stod(c.price));
    }
}

TEST(SyncV4PayloadAdapterTest, EntityRefusals) {
    FixedUuids uuids;
    ProductMutationInput product;
    product.productId = QStringLiteral("P1");
    product.name = QStringLiteral("Çay");
    // Each variant is a copy of one valid input with a single field spoiled, so no other check
    // should be the one that refuses it.
    auto blankProduct = product;
    blankProduct.productId = QStringLiteral(" ");
    auto namelessProduct = product;
    namelessProduct.name.clear();
    auto negativePrice = product;
    negativePrice.priceCents = -5;
    auto negativeCost = product;
    negativeCost.costPriceCents = -7;
    // Copied after the name was cleared, so it differs from the refused product by its operation
    // alone. A deletion has to pass without a name.
    auto deletedNameless = namelessProduct;
    deletedNameless.operation = QStringLiteral("DELETE");
    CustomerMutationInput customer;
    customer.customerId = QStringLiteral("C1");
    customer.name = QStringLiteral("Ali");
    auto blankCustomer = customer;
    blankCustomer.customerId.clear();
    // The name is made of blanks, not left empty, to show that it is trimmed before the check.
    auto namelessCustomer = customer;
    namelessCustomer.name = QStringLiteral("  ");
    struct Case {
        const char* name;
        // The lambdas in the table capture the local inputs by reference and run later, in the
        // loop below. Those inputs therefore have to stay alive and unchanged until the loop ends.
        std::function<void()> build;
        QString message;
    };
    // An empty message means the build must succeed. Negative prices are quoted in kuruş with
    // their sign. Orders, installments and plans are given default-constructed inputs, whose ids
    // are blank, and the refusal must name the id and no other unset field.
    const std::vector<Case> cases = {
        {"product id", [&] { SyncV4PayloadAdapter::buildProductMutation(blankProduct, uuids); }, QStringLiteral("Ürün kimliği (id) boş olamaz.")},
        {"product name", [&] { SyncV4PayloadAdapter::buildProductMutation(namelessProduct, uuids); },
         QStringLiteral("Ürün adı (name) boş olamaz (invalid_mutation).")},
        {"product delete needs no name", [&] { SyncV4PayloadAdapter::buildProductMutation(deletedNameless, uuids); }, {}},
        {"price", [&] { SyncV4PayloadAdapter::buildProductMutation(negativePrice, uuids); }, QStringLiteral("Ürün satış fiyatı negatif olamaz: -5 kuruş")},
        {"cost", [&] { SyncV4PayloadAdapter::buildProductMutation(negativeCost, uuids); }, QStringLiteral("Ürün maliyet fiyatı negatif olamaz: -7 kuruş")},
        {"customer id", [&] { SyncV4PayloadAdapter::buildCustomerMutation(blankCustomer, uuids); }, QStringLiteral("Müşteri kimliği (id) boş olamaz.")},
        {"customer name", [&] { SyncV4PayloadAdapter::buildCustomerMutation(namelessCustomer, uuids); },
         QStringLiteral("Müşteri adı (name) boş olamaz (invalid_mutation).")},
        {"order id", [&] { SyncV4PayloadAdapter::buildOrderMutation(OrderMutationInput{}, uuids); }, QStringLiteral("Sipariş kimliği (id) boş olamaz.")},
        {"installment id", [&] { SyncV4PayloadAdapter::buildInstallmentMutation(InstallmentMutationInput{}); }, QStringLiteral("Taksit kimliği (id) boş olamaz.")},
        {"plan id", [&] { SyncV4PayloadAdapter::buildInstallmentPlanMutation(InstallmentPlanMutationInput{}); },
         QStringLiteral("Taksit planı kimliği (id) boş olamaz.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.build), c.message);
    }
}

}  // namespace
}  // namespace korvala
