/*
 * Tests the checkout section from its plan of enabled buttons and texts up to clicks on the real
 * widget. The plan test needs no widget. The fixture passes a snapshot of the flow's state into
 * the section, with callbacks that log the call and, except for the submission, write back to the
 * flow. After a state change the tests hand over a fresh inputs() before they check what the
 * section shows. log_ keeps the order of the calls, which matters because the submission is
 * queued.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "support/lira.h"
#include "app/sales_flow/sales_flow_products.h"
#include "checkout_widget_fixture.h"
#include "domain/hardware/hardware_config.h"
#include "presentation/widgets/pos_kbd_badge.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "presentation/widgets/sales/checkout_section.h"
#include "presentation/widgets/sales/mixed_payment_editor.h"
#include "providers/hardware_providers.h"
#include "providers/settings_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

using Phase = CutoffMaintenancePhase;

// A zero total, a running submission or a maintenance phase such as draining or error blocks
// payment; an unknown phase (nullopt) does not.
TEST(CheckoutPlanTest, BlockedButtonsAndTheirTexts) {
    struct Case {
        double total;
        bool isSubmitting;
        std::optional<Phase> phase;
        bool isBlocked;
    };
    const std::vector<Case> cases{
        {50, false, Phase::idle, false}, {50, false, std::nullopt, false}, {50, true, Phase::idle, true},
        {0, false, Phase::idle, true},   {50, false, Phase::draining, true}, {50, false, Phase::error, true},
    };
    for (const Case& c : cases) {
        const CheckoutPlan plan = CheckoutPlan::of(tl(c.total), c.isSubmitting, c.phase, true, false, 1000);
        EXPECT_EQ(plan.isBlocked, c.isBlocked) << c.total << ' ' << c.isSubmitting;
        EXPECT_EQ(plan.cash.isEnabled, !c.isBlocked);
        EXPECT_EQ(plan.debt.isEnabled, !c.isBlocked);
        // The warning follows the phase alone: a block by a zero total or by a running submission
        // shows none.
        EXPECT_EQ(plan.showsMaintenanceWarning, c.phase.has_value() && *c.phase != Phase::idle);
    }
    // "Müşteri Seçin" only when the customer alone is missing.
    EXPECT_EQ(CheckoutPlan::of(tl(50), false, std::nullopt, false, false, 1000).debt.amountLine, QStringLiteral("Müşteri Seçin"));
    EXPECT_FALSE(CheckoutPlan::of(tl(50), false, std::nullopt, false, false, 1000).debt.isEnabled);
    // With a submission running as well, the debt button goes back to the amount instead of asking
    // for a customer.
    EXPECT_EQ(CheckoutPlan::of(tl(50), true, std::nullopt, false, false, 1000).debt.amountLine, QStringLiteral("₺50,00"));
    EXPECT_EQ(CheckoutPlan::of(tl(50), false, std::nullopt, true, true, 1000).card.label, QStringLiteral("KART (POS)"));
    EXPECT_FALSE(CheckoutPlan::of(tl(50), false, std::nullopt, true, false, 899).showsBadges);
    EXPECT_TRUE(CheckoutPlan::of(tl(50), false, std::nullopt, true, false, 900).showsBadges);
}

class CheckoutSectionTest : public CheckoutWidgetTest {
protected:
    // Copies the flow's state at the moment of the call. The copy does not follow later changes,
    // so tests call this again after altering the flow.
    CheckoutSection::Inputs inputs() {
        CheckoutSection::Inputs in;
        const SalesFlowState& state = flow().state();
        in.total = state.total();
        in.selectedCustomer = state.selectedCustomer;
        in.paymentMethod = state.paymentMethod;
        in.isSubmitting = state.isSubmitting;
        in.onCustomerSelected = [this](std::optional<CustomerEntity> c) {
            log_.push_back(QStringLiteral("customer"));
            flow().selectCustomer(c);
        };
        in.onPaymentMethodChanged = [this](QString method) {
            log_.push_back(QStringLiteral("method ") + method);
            flow().setPaymentMethod(method);
        };
        in.onPaidAmountChanged = [this](MoneyCents amount) {
            log_.push_back(QStringLiteral("paid %1").arg(amount.toLira()));
            flow().setPaidAmount(amount);
        };
        in.onMixedPaymentChanged = [this](MoneyCents cash, MoneyCents card, MoneyCents debt) {
            log_.push_back(QStringLiteral("split %1 %2 %3").arg(cash.toLira()).arg(card.toLira()).arg(debt.toLira()));
            // The order differs on the two sides: the callback delivers cash, card, debt, while
            // setMixedPayment takes card before cash. Mixing them up would still compile, as all
            // three are MoneyCents.
            flow().setMixedPayment(card, cash, debt);
        };
        // Reads the method from the flow when the submission runs, so "submit card" also proves
        // that the method was set before it.
        in.onSubmit = [this] { log_.push_back(QStringLiteral("submit ") + flow().state().paymentMethod); };
        return in;
    }
    std::vector<QString> log_;
};

TEST_F(CheckoutSectionTest, BadgesFrom900AndPayButtonsQueueTheSubmission) {
    flow().addToCart(piece(QStringLiteral("TEA"), 87.40));
    for (const int width : {899, 900}) {
        const auto frame = window(QSize(width, 640));
        auto* section = new CheckoutSection(container(), inputs(), frame.get());
        section->setGeometry(0, 0, std::min(width, 420), 640);
        frame->show();
        QCoreApplication::processEvents();
        section->setInputs(inputs());
        // The badge may be absent, so the pointer is tested first; isVisible() also needs the
        // shown window.
        EXPECT_EQ(section->cashButton()->badge() != nullptr && section->cashButton()->badge()->isVisible(), width >= 900);
        ASSERT_TRUE(frame->grab(QRect(0, 0, 420, 640)).save(screenPath(QStringLiteral("checkout_section_%1").arg(width))));
        EXPECT_TRUE(section->cardButton()->isEnabled());
        // The flow has no customer in this test, so the debt button asks for one instead of
        // showing the amount.
        EXPECT_EQ(section->debtButton()->text(), QStringLiteral("VADELİ\nMüşteri Seçin"));
        EXPECT_TRUE(section->maintenanceWarning()->isHidden());
        log_.clear();
        section->cardButton()->click();
        // Right after the click the method and the full total are reported, but the submission is
        // still waiting in the event loop. The second round expects the same calls although the
        // flow already holds card.
        EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("method card"), QStringLiteral("paid 87.4")));
        QCoreApplication::processEvents();
        EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("method card"), QStringLiteral("paid 87.4"),
                                                 QStringLiteral("submit card")));
    }
}

TEST_F(CheckoutSectionTest, TheReceiptToggleSavesOneFieldAndTheSplitEmptiesWithTheCart) {
    addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
    flow().addToCart(piece(QStringLiteral("TEA"), 100));
    CustomerEntity customer;
    customer.id = QStringLiteral("C1");
    customer.name = QStringLiteral("Şule Çelik");
    flow().selectCustomer(customer);
    const auto frame = window(QSize(420, 720));
    auto* section = new CheckoutSection(container(), inputs(), frame.get());
    section->setGeometry(0, 0, 420, 720);
    frame->show();
    QCoreApplication::processEvents();

    const auto settings = container().read(settingsNotifierProvider.notifier);
    ASSERT_TRUE(settings->state().value());
    const Settings before = *settings->state().value();
    ASSERT_FALSE(section->outputToggles()->isHidden());
    section->outputToggles()->receiptChip()->click();
    Settings expected = before;
    expected.printReceipt = !before.printReceipt;
    // Saving finishes later, so the wait runs the event loop until the flag flips or a minute
    // passes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings->state().value()->printReceipt == expected.printReceipt; }, 60'000));
    EXPECT_EQ(settings->state().value()->printReceipt, expected.printReceipt);
    // The neighbours must be as before, which shows that the toggle changed its own field and did
    // not reset these.
    EXPECT_EQ(settings->state().value()->printCopies, before.printCopies);
    EXPECT_EQ(settings->state().value()->businessName, before.businessName);

    // With the receipt on, the spinner's count is what the next receipt prints.
    if (!settings->state().value()->printReceipt) {
        // If the receipt was on at the start, the click above turned it off, and a second one
        // brings it back.
        section->outputToggles()->receiptChip()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return settings->state().value()->printReceipt; }, 60'000));
    }
    section->setInputs(inputs());
    ASSERT_FALSE(section->outputToggles()->copiesBox()->isHidden());
    section->outputToggles()->copiesBox()->setValue(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings->state().value()->printCopies == 3; }, 60'000));
    EXPECT_EQ(settings->state().value()->printCopies, 3);

    section->karmaButton()->click();
    // The editor is checked after fresh inputs, since these carry the payment method to the
    // section.
    section->setInputs(inputs());
    ASSERT_FALSE(section->mixedEditor()->isHidden());
    QTest::keyClicks(section->mixedEditor()->field(MixedPaymentSplit::Field::card), QStringLiteral("40"));
    QTest::keyClicks(section->mixedEditor()->field(MixedPaymentSplit::Field::debt), QStringLiteral("60"));
    // 40 by card and 60 as debt cover the total of 100; the debt part counts because a customer is
    // selected.
    EXPECT_TRUE(section->mixedEditor()->confirmButton()->isEnabled());
    ASSERT_TRUE(frame->grab().save(screenPath(QStringLiteral("checkout_section_karma_420"))));

    flow().selectCustomer(std::nullopt);  // the customer goes: the debt field with it
    section->setInputs(inputs());
    EXPECT_EQ(section->mixedEditor()->field(MixedPaymentSplit::Field::debt)->text(), QString());
    EXPECT_EQ(section->mixedEditor()->field(MixedPaymentSplit::Field::card)->text(), QStringLiteral("40"));
    flow().clearCart();  // the cart empties: every field
    section->setInputs(inputs());
    EXPECT_EQ(section->mixedEditor()->field(MixedPaymentSplit::Field::card)->text(), QString());
    EXPECT_FALSE(section->cashButton()->isEnabled());  // total 0
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(CheckoutSectionTest, TheMaintenanceLockBlocksEveryPaymentButton) {
    flow().addToCart(piece(QStringLiteral("TEA"), 87.40));
    // The lock is taken before the section is built, so the section meets it from the start.
    holdMaintenanceLock();
    const auto frame = window(QSize(420, 640));
    auto* section = new CheckoutSection(container(), inputs(), frame.get());
    section->setGeometry(0, 0, 420, 640);
    frame->show();
    QCoreApplication::processEvents();
    section->setInputs(inputs());
    QWidget* warning = section->findChild<QWidget*>(QStringLiteral("checkout_maintenance_locked_warning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->isHidden());
    // An item is in the cart, so a zero total is not what disables these buttons. The debt button
    // would be disabled anyway for want of a customer; the others depend on the lock.
    for (PayButton* button : {section->cashButton(), section->cardButton(), section->debtButton(), section->karmaButton()}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    ASSERT_TRUE(frame->grab().save(screenPath(QStringLiteral("checkout_section_locked_420"))));
    releaseMaintenanceLock();
}

}  // namespace
}  // namespace korvala::testing
