/*
 * Checks how an order under revision becomes wizard state in two parts. The immediate part fills
 * the state from the order alone, with provisional customer and products; the second part then
 * replaces these with stored records and presets the payment from the ledger, reading through the
 * callbacks in RevisionSources. The second part builds on the first, so the tests run them in that
 * order. A look-up that throws must leave usable provisional values behind. The payment preset and
 * the mixed split are also checked as plain functions, with tables of cases.
 */
#include <gtest/gtest.h>

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "order_wizard_fixture.h"
#include "presentation/controllers/order_revision_loader.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_detail_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Gives a braced list the type Json, so that the entries of order.items read as one object each.
Json line(const Json& fields) { return fields; }

class OrderRevisionLoaderTest : public OrderWizardTest {
protected:
    // An order of Ayşe's with A at an old price, B twice, and lines the revision drops.
    static OrderEntity revised() {
        OrderEntity order;
        order.id = QStringLiteral("o-rev");
        order.customerId = QStringLiteral("k1");
        // A name of nothing but blanks counts as missing, which brings in the placeholder
        // "Müşteri".
        order.customerName = QStringLiteral("  ");
        order.customerPhone = QStringLiteral("+905321112233");
        order.orderDate = Timestamp::fromLocal(2025, 4, 1, 9, 30, 0);
        order.notes = QStringLiteral("kapıda ödeme");
        order.discountAmount = 5.0;
        // The lines mix the accepted spellings: product_id and productId, unit_price, unitPrice
        // and price, and a quantity given as text. The two 01234 lines merge to 1.5 + 0.5 = 2. The
        // line without an id and those with quantity 0 and -1 are dropped, so three products
        // remain of seven lines.
        order.items = {
            line({{"product_id", "2001234005005"}, {"product_name", "Paket Çay A"}, {"quantity", 2}, {"unit_price", 40.0}}),
            line({{"productId", "01234"}, {"name", "Fındık B"}, {"quantity", 1.5}, {"unitPrice", 280.0}, {"tax", 1}}),
            line({{"product_id", "01234"}, {"quantity", "0.5"}, {"price", 280.0}}),
            line({{"product_id", "silindi"}, {"quantity", 3}, {"unit_price", 12.5}, {"tax", 20}}),
            line({{"product_name", "kimliksiz"}, {"quantity", 1}, {"unit_price", 9.0}}),
            line({{"product_id", "2001234005005"}, {"quantity", 0}, {"unit_price", 40.0}}),
            line({{"product_id", "01234"}, {"quantity", -1}, {"unit_price", 280.0}}),
        };
        return order;
    }
    // Builds the look-ups over the test's container. They read when called, not when built, so a
    // test can copy the set and replace one of them to make it fail.
    RevisionSources sources() {
        RevisionSources given;
        given.customerById = [this](const QString& id) { return *container().read(customerDetailProvider.of(id)); };
        given.listedCustomers = [this] {
            const auto& listed = container().read(ordersCustomersControllerProvider.notifier)->state().latest();
            // A list that has not loaded yet gives no customers instead of an error.
            return listed ? listed->items() : std::vector<CustomerEntity>();
        };
        given.productById = [this](const QString& id) { return products()->findProductByIdOrBarcode(id); };
        given.paymentInfo = [this](const QString& id) { return *container().read(orderPaymentInfoProvider.of(id)); };
        return given;
    }
    void writeSale(const QString& orderId, double amount, double paid, const QString& method) {
        FinancialTransactionEntity sale;
        sale.id = orderId + QStringLiteral("-sale");
        sale.type = QStringLiteral("sale");
        sale.customerId = QStringLiteral("k1");
        sale.amount = amount;
        sale.paidAmount = paid;
        sale.paymentMethod = method;
        // The reference ties the sale to the order; the order's payments are found by it.
        sale.referenceId = orderId;
        sale.createdAt = Timestamp::fromLocal(2025, 4, 1, 9, 31, 0);
        container().read(financialTransactionRepositoryProvider)->create(sale);
    }
    std::vector<QString> cartIds(const OrderWizardState& state) {
        std::vector<QString> ids;
        for (const auto& [product, quantity] : state.cart()) ids.push_back(product.id);
        return ids;
    }
};

TEST_P(OrderRevisionLoaderTest, TheImmediatePartTakesTheOrderAsItWasTaken) {
    // A fixed clock makes the default delivery date testable. The order has none of its own, so it
    // becomes one day after now: 3 April at 10:00.
    ManualClock clock(Timestamp::fromLocal(2025, 4, 2, 10, 0, 0));
    OrderWizardState state(revised(), clock);
    OrderRevisionLoader::applyImmediatePart(state, clock);
    EXPECT_EQ(state.noteText, "kapıda ödeme");
    EXPECT_EQ(state.deliveryDate, Timestamp::fromLocal(2025, 4, 3, 10, 0, 0));
    EXPECT_EQ(state.discountAmount, 5.0);
    ASSERT_TRUE(state.selectedCustomer);
    EXPECT_EQ(state.selectedCustomer->name, "Müşteri");
    EXPECT_EQ(state.selectedCustomer->phone, "+905321112233");
    // The provisional customer has no creation date to read, so it takes the order's date.
    EXPECT_EQ(state.selectedCustomer->createdAt, Timestamp::fromLocal(2025, 4, 1, 9, 30, 0));
    EXPECT_EQ(cartText(state), (QStringList{"2001234005005=2", "01234=2", "silindi=3"}));
    EXPECT_EQ(state.orderedQuantities,
              (std::map<QString, double>{{"2001234005005", 2.0}, {"01234", 2.0}, {"silindi", 3.0}}));
    // Every line is a provisional counted product at the order's price, its stock what it holds.
    const ProductEntity& fındık = state.cart()[1].first;
    EXPECT_EQ(fındık.name, "Fındık B");
    EXPECT_EQ(fındık.price, 280.0);
    // The product comes from the first 01234 line and is kept when the second adds its 0.5, so its
    // stock reads 1.5 while the cart holds 2.
    EXPECT_EQ(fındık.quantity, 1.5);
    EXPECT_EQ(fındık.vat, 1);
    EXPECT_EQ(fındık.saleType, "piece");
    EXPECT_EQ(fındık.unit, "adet");
    // This line carries no name, so the product's id stands in for it.
    EXPECT_EQ(state.cart()[2].first.name, "silindi");
    // 80 + 560 + 37.50 = 677.50, before the discount of 5.
    EXPECT_DOUBLE_EQ(state.subtotalAmount(), 2 * 40.0 + 2 * 280.0 + 3 * 12.5);
    EXPECT_EQ(state.currentStep, 0);

    // This order has a delivery date and no customer id. The date is taken as it stands, and no
    // customer is selected even though the name and phone fields remain.
    OrderEntity withoutDate = revised();
    withoutDate.customerId.clear();
    withoutDate.expectedDeliveryDate = Timestamp::fromLocal(2025, 5, 1, 12, 0, 0);
    OrderWizardState second(withoutDate, clock);
    OrderRevisionLoader::applyImmediatePart(second, clock);
    EXPECT_EQ(second.deliveryDate, Timestamp::fromLocal(2025, 5, 1, 12, 0, 0));
    EXPECT_FALSE(second.selectedCustomer);
}

TEST_P(OrderRevisionLoaderTest, TheSecondPartPutsTheStoredCustomerAndProductsAtTheOrdersPrices) {
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("k1"), QStringLiteral("Ayşe Çınar")));
    OrderWizardState state(revised());
    OrderRevisionLoader::applyImmediatePart(state);
    OrderRevisionLoader::applySecondPart(state, sources());
    ASSERT_TRUE(state.selectedCustomer);
    EXPECT_EQ(state.selectedCustomer->name, "Ayşe Çınar");
    // Swapping in the stored products must keep the cart's order.
    EXPECT_EQ(cartIds(state), (std::vector<QString>{"2001234005005", "01234", "silindi"}));
    const ProductEntity& tea = state.cart()[0].first;
    // The price stays the 40 agreed in the order, while the stock is now the stored 10. The 2
    // pieces the order already holds count as available to it, hence 10 + 2 = 12.
    EXPECT_EQ(tea.price, 40.0);
    EXPECT_EQ(tea.quantity, 10.0);
    EXPECT_EQ(state.effectiveOrderStock(tea), 12.0);
    // The sale type comes from the stored product; the provisional one was sold by the piece.
    EXPECT_TRUE(state.cart()[1].first.isWeighed());
    // The vanished product stays provisional: its stock is what it holds, so twice that is available.
    EXPECT_EQ(state.effectiveOrderStock(state.cart()[2].first), 6.0);
    EXPECT_EQ(cartText(state), (QStringList{"2001234005005=2", "01234=2", "silindi=3"}));
    // No sale on the ledger: the payment step starts unchosen.
    EXPECT_TRUE(state.paymentMethod.isEmpty());
}

TEST_P(OrderRevisionLoaderTest, ACustomerTheProviderCannotReadIsTakenFromTheLoadedList) {
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("k1"), QStringLiteral("Ayşe Çınar")));
    const auto list = container().read(ordersCustomersControllerProvider.notifier);
    // The list has to be built first, since the fallback reads the customers already loaded and
    // does not load them itself.
    runTask(list->whenBuilt());
    RevisionSources failing = sources();
    failing.customerById = [](const QString&) -> std::optional<CustomerEntity> { throw StateError(QStringLiteral("disk okunamadı")); };
    OrderWizardState state(revised());
    OrderRevisionLoader::applyImmediatePart(state);
    OrderRevisionLoader::applySecondPart(state, failing);
    ASSERT_TRUE(state.selectedCustomer);
    EXPECT_EQ(state.selectedCustomer->name, "Ayşe Çınar");

    // Neither knows the customer: the provisional one stays.
    failing.listedCustomers = [] { return std::vector<CustomerEntity>(); };
    // The customer look-up still throws here and the list is now empty, so both sources fail.
    OrderWizardState unknown(revised());
    OrderRevisionLoader::applyImmediatePart(unknown);
    OrderRevisionLoader::applySecondPart(unknown, failing);
    EXPECT_EQ(unknown.selectedCustomer->name, "Müşteri");
}

TEST_P(OrderRevisionLoaderTest, AFailingProductLookUpLeavesTheProvisionalCart) {
    RevisionSources failing = sources();
    int lookups = 0;
    failing.productById = [this, &lookups](const QString& id) {
        // Throws on the second look-up, after one product was already found, to show that the cart
        // is replaced as a whole or not at all.
        if (++lookups == 2) throw StateError(QStringLiteral("disk okunamadı"));
        return products()->findProductByIdOrBarcode(id);
    };
    OrderWizardState state(revised());
    OrderRevisionLoader::applyImmediatePart(state);
    OrderRevisionLoader::applySecondPart(state, failing);
    EXPECT_EQ(cartText(state), (QStringList{"2001234005005=2", "01234=2", "silindi=3"}));
    // Still the provisional 2 and not the stored 10, although the first look-up succeeded.
    EXPECT_EQ(state.cart()[0].first.quantity, 2.0);
    EXPECT_FALSE(state.cart()[1].first.isWeighed());
}

TEST_P(OrderRevisionLoaderTest, WhatWasPaidPresetsThePaymentStepAndTheSplitFollowsTheTotal) {
    const OrderEntity order = revised();
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("k1"), QStringLiteral("Ayşe Çınar")));
    // 677.50 less 5 discount: 672.50 due, 300 paid at the sale, 100 collected later.
    writeSale(order.id, 672.5, 300.0, QStringLiteral("cash"));
    FinancialTransactionEntity later;
    later.id = QStringLiteral("o-rev-pay");
    later.type = QStringLiteral("payment");
    later.customerId = QStringLiteral("k1");
    later.amount = 100.0;
    later.paidAmount = 100.0;
    // The same reference as the sale makes this payment count towards the order.
    later.referenceId = order.id;
    later.createdAt = Timestamp::fromLocal(2025, 4, 2, 9, 0, 0);
    container().read(financialTransactionRepositoryProvider)->create(later);
    OrderWizardState state(order);
    OrderRevisionLoader::applyImmediatePart(state);
    OrderRevisionLoader::applySecondPart(state, sources());
    // 300 + 100 = 400 paid, of which 100 came after the sale. That is less than the 672.50 due, so
    // the method becomes "karma" although the sale says cash, with 672.50 - 400 = 272.50 left on
    // account.
    EXPECT_EQ(state.existingPaidTotal, 400.0);
    EXPECT_EQ(state.existingLaterPaid, 100.0);
    EXPECT_EQ(state.existingCardPaid, 0.0);
    EXPECT_EQ(state.paymentMethod, "karma");
    EXPECT_EQ(state.karmaCashText, "400,00");
    EXPECT_EQ(state.karmaCardText, "0,00");
    EXPECT_EQ(state.karmaDebtText, "272,50");
    // One tea less: the on-account part follows the new total at once.
    state.setQuantity(state.cart()[0].first, 1.0);
    // Needed after the quantity change to bring the split up to date. The new total is 677.50 - 40
    // - 5 = 632.50, and less the 400 in cash 232.50 stay on account.
    state.syncCartMutationState();
    EXPECT_EQ(state.karmaDebtText, "232,50");
}

TEST(OrderRevisionPresetTest, OneRowPerRowOfThePresetTable) {
    // A null method leaves the sale's payment method unset, and a breakdown goes into the metadata
    // under the key payment_breakdown.
    const auto sale = [](double amount, double paidAmount, const char* method, std::optional<Json> breakdown = std::nullopt) {
        FinancialTransactionEntity entity;
        entity.type = QStringLiteral("sale");
        entity.amount = amount;
        entity.paidAmount = paidAmount;
        if (method) entity.paymentMethod = QString::fromLatin1(method);
        if (breakdown) entity.metadata = Json{{"payment_breakdown", *breakdown}};
        return entity;
    };
    using Split = KarmaSplitTexts;
    // The preset lists the total paid, the part paid after the sale, the part paid by card, the
    // method and the split into cash, card and debt. `paid` is the total over all payments, so it
    // can exceed the sale's own paid amount.
    struct Case {
        const char* name;
        FinancialTransactionEntity sale;
        double paid;
        RevisionPaymentPreset preset;
    };
    // Cash in the split is what was paid less the card part, and debt is the amount less what was
    // paid. In the first row 90 - 50 = 40 and 100 - 90 = 10, and " KARMA " is matched despite
    // blanks and capitals. In the second row the breakdown keeps the method "karma" although
    // everything is paid; without one, a fully paid mixed sale falls back to cash.
    for (const Case& c : std::vector<Case>{
             {"mixed with its breakdown, whatever the amounts", sale(100, 80, " KARMA ", Json{{"cash_applied", 30.0}, {"cash_tendered", 50.0}, {"card", 50.0}}),
              90.0, {90.0, 10.0, 50.0, "karma", Split{"40,00", "50,00", "10,00"}}},
             {"mixed with only the tendered cash", sale(100, 55, "karma", Json{{"cash_tendered", 35.0}, {"card", 20.0}}), 100.0,
              {100.0, 45.0, 20.0, "karma", Split{"80,00", "20,00", "0,00"}}},
             {"paid in full by card", sale(100, 100, "card"), 100.0, {100.0, 0.0, 100.0, "card", std::nullopt}},
             {"paid in full within a kuruş", sale(100, 99.995, "cash"), 99.995, {99.995, 0.0, 0.0, "cash", std::nullopt}},
             {"mixed without breakdown but paid", sale(100, 100, "karma"), 100.0, {100.0, 0.0, 0.0, "cash", std::nullopt}},
             {"a kuruş paid is nothing paid", sale(100, 0.01, "cash"), 0.01, {0.01, 0.0, 0.0, "debt", std::nullopt}},
             {"part by card, more later", sale(100, 30, "card"), 50.0, {50.0, 20.0, 30.0, "karma", Split{"20,00", "30,00", "50,00"}}},
             {"part in cash", sale(100, 40, nullptr), 40.0, {40.0, 0.0, 0.0, "karma", Split{"40,00", "0,00", "60,00"}}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrderRevisionLoader::paymentPreset(c.sale, c.paid), c.preset);
    }
}

TEST(OrderRevisionPresetTest, TheMixedSplitFollowsTheTotal) {
    using Split = KarmaSplitTexts;
    struct Case {
        const char* name;
        // Cash, card and debt as typed texts. A part that is not recalculated comes back as typed,
        // while a recalculated one has a comma and two decimals.
        Split split;
        double total;
        bool hasCustomer;
        Split synced;
    };
    // Cash 100 and card 50 exceed 120 by 30, so cash drops to 70. A card amount of 150 already
    // exceeds the total, so cash is left alone and the debt is 0. Without a customer nobody can
    // owe the open rest, and the typed text stays. 60.005 + 60 is over by half a kuruş, which is
    // tolerated, so the cash text is not rewritten.
    for (const Case& c : std::vector<Case>{
             {"the customer owes the rest", {"50", "20", ""}, 120.0, true, {"50", "20", "50,00"}},
             {"a comma reads as a point", {"50,5", "20", "x"}, 120.0, true, {"50,5", "20", "49,50"}},
             {"cash gives back the overpaid part", {"100", "50", "9"}, 120.0, true, {"70,00", "50", "0,00"}},
             {"card alone overpays: nothing fits", {"10", "150", "9"}, 120.0, true, {"10", "150", "0,00"}},
             {"without a customer an open rest stays", {"50", "20", "7"}, 120.0, false, {"50", "20", "7"}},
             {"without a customer cash still gives back", {"130", "", "5"}, 120.0, false, {"120,00", "", "0,00"}},
             {"within the kuruş tolerance", {"60.005", "60", "1"}, 120.0, true, {"60.005", "60", "0,00"}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrderRevisionLoader::syncEditKarmaSplits(c.split, c.total, c.hasCustomer), c.synced);
    }
}

// The loader tests run once per list backend; the preset tests above touch no database and run
// once.
INSTANTIATE_TEST_SUITE_P(Backends, OrderRevisionLoaderTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
