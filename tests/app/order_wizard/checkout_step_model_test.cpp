/*
 * Checks the checkout step's rules on a plain OrderWizardState, without widgets. Each test fills a
 * cart, changes the payment fields inside update and asks the model, which reads the state at the
 * time of the call: a model made once answers for later changes too, and its own actions write
 * into that same state. Totals go in as lira and entered amounts as texts, while the model answers
 * in whole kuruş, so 100 lira is compared as 10000.
 */
#include <gtest/gtest.h>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/checkout_step_model.h"
#include "presentation/controllers/order_wizard_state.h"

namespace korvala::testing {
namespace {

using Field = CheckoutStepModel::Field;
using Choice = CheckoutStepModel::PrintChoice;

ProductEntity priced(const QString& id, double price) {
    ProductEntity product;
    product.id = id;
    product.name = id;
    product.price = price;
    product.quantity = 1000;
    return product;
}

CustomerEntity ayse() {
    CustomerEntity customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("Ayşe Çelik");
    return customer;
}

// A state built with this order is a revision; one built without it is a new order. The customer
// id matches the one ayse() gives.
OrderEntity storedOrder() {
    OrderEntity order;
    order.id = QStringLiteral("ord-1");
    order.customerId = QStringLiteral("c1");
    return order;
}

// A cart of `total` lira on one line.
void fill(OrderWizardState& state, double total, bool withCustomer) {
    // Without a customer the selection stays unset, which is the walk-in case for the tests below.
    state.update([&] {
        state.setQuantity(priced(QStringLiteral("p"), total), 1.0);
        if (withCustomer) state.selectedCustomer = ayse();
    });
}

TEST(CheckoutStepModel, TilesFollowTheCustomerAndTheTerminal) {
    OrderWizardState state;
    fill(state, 100, false);
    CheckoutStepModel model(state, false);
    using Tiles = std::vector<CheckoutStepModel::Tile>;
    EXPECT_EQ(model.tiles(), (Tiles{{"cash", "Nakit"}, {"card", "Kredi Kartı"}, {"karma", "Karma"}}));
    state.update([&] { state.selectedCustomer = ayse(); });
    // The terminal changes only the label of the card tile. The debt tile comes from the customer,
    // and it stands before the mixed one.
    model.setHasTerminal(true);
    EXPECT_EQ(model.tiles(), (Tiles{{"cash", "Nakit"}, {"card", "Kart (POS)"}, {"debt", "Vadeli"}, {"karma", "Karma"}}));
    EXPECT_FALSE(CheckoutStepModel::tilesInOneRow(459));
    // The limit is inclusive: 460 is the first value that allows one row.
    EXPECT_TRUE(CheckoutStepModel::tilesInOneRow(460));
}

TEST(CheckoutStepModel, MixedSplitsAndWhatTheyPay) {
    struct Case {
        const char* name;
        bool withCustomer;
        QString cash, card, debt;
        bool isValid;
        std::int64_t paid;
        std::int64_t change;
    };
    // Only cash can give change. In the first row 60 + 40 + 10 is 110 against 100, so 10 goes
    // back, and 90 is paid because the 10 of debt is still owed. In the second, card and debt
    // alone exceed the total and the split is refused. The third adds up to 99.99. In the fourth
    // the debt is dropped, leaving 90. In the last, 0,125 becomes 0.13 and completes 99,87 to
    // exactly 100.
    const Case cases[] = {
        {"cash beyond the rest is change", true, "60", "40", "10", true, 9000, 1000},
        {"card and debt beyond the total", true, "", "80", "30", false, 0, 0},
        {"a kuruş still open", true, "29.99", "60", "10", false, 0, 0},
        {"without a customer the debt counts 0", false, "40", "50", "10", false, 0, 0},
        {"unreadable pasted text counts 0", true, "abc", "1e3", "", false, 0, 0},
        {"half a kuruş of card rounds away from zero", true, "99,87", "0,125", "", true, 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderWizardState state;
        fill(state, 100, c.withCustomer);
        state.update([&] {
            // With this method the amounts come from the three texts below.
            state.paymentMethod = QStringLiteral("karma");
            state.karmaCashText = c.cash;
            state.karmaCardText = c.card;
            state.karmaDebtText = c.debt;
        });
        const CheckoutStepModel model(state, true);
        EXPECT_EQ(model.split().isValid(), c.isValid);
        EXPECT_EQ(model.canConfirm(), c.isValid);
        // The zeros in the refused rows are fillers and are not compared.
        if (c.isValid) {
            EXPECT_EQ(model.paidAmount(), MoneyCents(c.paid));
            EXPECT_EQ(model.split().result().change, MoneyCents(c.change));
        }
    }
}

// The half kuruş must be rounded once and the same everywhere. 0,125 counts as 13 kuruş in the
// split, at the terminal and in the shown text; together with 99.87 of debt that is exactly 100.
// If one place used 12, the split would stay a kuruş open or the charge would differ from the
// display.
TEST(CheckoutStepModel, AKarmaCardPartIsChargedAsTheKurusItIsShownAs) {
    OrderWizardState state;
    fill(state, 100, true);
    state.update([&] {
        state.paymentMethod = QStringLiteral("karma");
        state.karmaCardText = QStringLiteral("0,125");
        state.karmaDebtText = QStringLiteral("99.87");
    });
    const CheckoutStepModel model(state, true);
    EXPECT_TRUE(model.canConfirm());
    EXPECT_EQ(model.cardAmount(), MoneyCents(13));
    EXPECT_EQ(model.terminalAmount(), MoneyCents(13));
    EXPECT_EQ(CheckoutStepModel::roundedText(QStringLiteral("0,125")), QStringLiteral("0,13"));
    // A text that needs no rounding stays as typed and is not padded to two decimals.
    EXPECT_EQ(CheckoutStepModel::roundedText(QStringLiteral("12,5")), QStringLiteral("12,5"));
    // Three digits after a point are left alone, unlike three digits after a comma.
    EXPECT_EQ(CheckoutStepModel::roundedText(QStringLiteral("1.250")), QStringLiteral("1.250"));
}

TEST(CheckoutStepModel, FillingTheRemainderTakesWhatTheOtherTwoLeave) {
    OrderWizardState state;
    fill(state, 100, true);
    CheckoutStepModel model(state, false);
    state.update([&] {
        state.karmaCashText = QStringLiteral("30");
        state.karmaDebtText = QStringLiteral("25,5");
    });
    // 100 - 30 - 25.50 leaves 44.50, written with a comma and two decimals whichever separator the
    // other fields used.
    model.fillRemainder(Field::card);
    EXPECT_EQ(state.karmaCardText, QStringLiteral("44,50"));
    // The partners already cover the total: the field is emptied.
    state.update([&] { state.karmaDebtText = QStringLiteral("70"); });
    // 30 + 70 leaves nothing, and the field becomes empty instead of showing a zero amount.
    model.fillRemainder(Field::card);
    EXPECT_EQ(state.karmaCardText, QString());

    OrderWizardState walkIn;
    fill(walkIn, 100, false);
    CheckoutStepModel noCustomer(walkIn, false);
    // Debt needs a customer, so the 40 in that field counts as nothing and cash is given the full
    // 100.
    walkIn.update([&] { walkIn.karmaDebtText = QStringLiteral("40"); });
    noCustomer.fillRemainder(Field::cash);
    EXPECT_EQ(walkIn.karmaCashText, QStringLiteral("100,00"));
    // For the same reason filling the debt field does nothing here. The old text stays, although
    // cash already covers the total.
    noCustomer.fillRemainder(Field::debt);
    EXPECT_EQ(walkIn.karmaDebtText, QStringLiteral("40"));
}

// Paid, card and terminal are three separate figures: what the order counts as paid, how much of
// that is by card, and what the terminal still has to charge.
TEST(CheckoutStepModel, WhatEachMethodPaysOnANewOrderAndARevision) {
    struct Case {
        QString method;
        bool isRevision;
        std::int64_t paid, card, terminal;
    };
    // Total 100; the revision had 40 paid after its sale and 30 by card at creation.
    const Case cases[] = {
        {"cash", false, 10000, 0, 0},      {"card", false, 10000, 10000, 10000},
        {"debt", false, 0, 0, 0},          {"debt", true, 4000, 0, 0},
        {"vadeli", true, 4000, 0, 0},      {"card", true, 10000, 10000, 7000},
        {"havale", false, 10000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.method + (c.isRevision ? " revision" : " new")).toStdString());
        OrderWizardState state(c.isRevision ? std::optional<OrderEntity>(storedOrder()) : std::nullopt);
        fill(state, 100, true);
        // The earlier payments are set on new orders as well. Their rows therefore also show that
        // these figures count only for a revision: a new debt order has 0 paid, and a new card
        // order charges the full 100.
        state.update([&] {
            state.paymentMethod = c.method;
            state.existingPaidTotal = 70;
            state.existingLaterPaid = 40;
            state.existingCardPaid = 30;
        });
        const CheckoutStepModel model(state, true);
        EXPECT_EQ(model.paidAmount(), MoneyCents(c.paid));
        EXPECT_EQ(model.cardAmount(), MoneyCents(c.card));
        EXPECT_EQ(model.terminalAmount(), MoneyCents(c.terminal));
    }
    // Collected after the sale beyond a lowered total: capped at the total.
    OrderWizardState lowered{storedOrder()};
    fill(lowered, 30, true);
    lowered.update([&] {
        lowered.paymentMethod = QStringLiteral("debt");
        lowered.existingLaterPaid = 40;
    });
    // The smaller of 40 collected and 30 total is taken, which gives 3000 kuruş.
    EXPECT_EQ(CheckoutStepModel(lowered, false).paidAmount(), MoneyCents(3000));
}

TEST(CheckoutStepModel, TheRevisionStripInBothForms) {
    OrderWizardState fresh;
    fill(fresh, 100, true);
    fresh.update([&] { fresh.existingPaidTotal = 50; });
    // An earlier payment alone is not enough; the strip also needs a revision.
    EXPECT_FALSE(CheckoutStepModel(fresh, false).revisionStrip());

    OrderWizardState state{storedOrder()};
    fill(state, 100, true);
    const CheckoutStepModel model(state, false);
    // A revision with nothing collected has no strip either.
    EXPECT_FALSE(model.revisionStrip());
    // One kuruş is open against 100, yet the order counts as fully paid. The comparison has a
    // small tolerance, and the text still shows the exact 99,99.
    state.update([&] { state.existingPaidTotal = 99.99; });
    ASSERT_TRUE(model.revisionStrip());
    EXPECT_TRUE(model.revisionStrip()->isFullyPaid);
    EXPECT_EQ(model.revisionStrip()->text, QStringLiteral("Bu sipariş için daha önce ₺99,99 tahsil edilmiştir. (Tamamı Ödenmiş)"));
    // The open part is worked out from the cart total: 100 - 35.50 is 64.50.
    state.update([&] { state.existingPaidTotal = 35.5; });
    EXPECT_FALSE(model.revisionStrip()->isFullyPaid);
    EXPECT_EQ(model.revisionStrip()->text, QStringLiteral("Önceden Tahsil Edilen: ₺35,50 • Kalan Ödenecek: ₺64,50"));
}

TEST(CheckoutStepModel, CopiesStayWithinOneAndTwentyAndTheLabelChoiceIsKept) {
    OrderWizardState state;
    fill(state, 100, false);
    CheckoutStepModel model(state, false);
    // The count starts at 1, so a step down is refused. A refusal returns its text and leaves the
    // count as it was; a step that is taken returns nothing.
    EXPECT_EQ(model.stepCopies(Choice::receipt, -1), CheckoutStepModel::copiesRefusal);
    EXPECT_EQ(model.copies(Choice::receipt), 1);
    // Nineteen steps lead from 1 to 20, so the next one is the first beyond the limit.
    for (int press = 0; press < 19; ++press) EXPECT_FALSE(model.stepCopies(Choice::receipt, 1));
    EXPECT_EQ(model.stepCopies(Choice::receipt, 1), QStringLiteral("Kopya sayısı 1 ile 20 arasında olmalıdır."));
    EXPECT_EQ(model.copies(Choice::receipt), 20);
    // Stepping the receipt copies must not mark the label settings as changed; only the label's
    // own switch does so below.
    EXPECT_FALSE(state.labelSettingsChanged);

    // The tip names what a press would do, not the present state: it offers to switch off while
    // the label is on.
    EXPECT_EQ(model.toggleTip(Choice::label), QStringLiteral("Sipariş Etiketi yazdırmayı kapat"));
    model.togglePrint(Choice::label);
    EXPECT_FALSE(state.printLabel);
    EXPECT_TRUE(state.labelSettingsChanged);
    EXPECT_EQ(model.toggleTip(Choice::label), QStringLiteral("Sipariş Etiketi yazdırmayı aç"));
}

TEST(CheckoutStepModel, TheCashReceivedLineAndTheSummaryTexts) {
    OrderWizardState state;
    fill(state, 87.5, false);
    CheckoutStepModel model(state, false);
    EXPECT_FALSE(model.cashLine());
    // Accepting cash also selects the cash method and writes the amount as text. The change
    // follows from the cart: 100 - 87.50 is 12.50.
    model.acceptCash(MoneyCents(10000));
    EXPECT_EQ(state.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(state.cashReceivedText, QStringLiteral("100,00"));
    EXPECT_EQ(model.cashLine(), QStringLiteral("Alınan: ₺100,00  •  Para Üstü: ₺12,50"));
    // Another method keeps the amount; it shows again when cash comes back.
    state.update([&] { state.paymentMethod = QStringLiteral("card"); });
    EXPECT_FALSE(model.cashLine());
    EXPECT_EQ(model.customerName(), QStringLiteral("Genel Müşteri"));
    // A second product id makes a second line. The badge counts lines and adds up quantities
    // separately: 1 + 2.5 gives 3,5 units in 2 kinds.
    state.update([&] { state.setQuantity(priced(QStringLiteral("k"), 10), 2.5); });
    EXPECT_EQ(model.cartBadge(), QStringLiteral("2 çeşit • 3,5 birim"));
}

}  // namespace
}  // namespace korvala::testing
