/*
 * Drives the cart and customer steps of the order wizard through their real widgets and compares
 * what they show with the wizard's state. A test stores what it needs, opens the wizard, fills the
 * cart through the fixture, goes to the step and then clicks or types. Control runs both ways: a
 * widget action must reach view_->state(), and a change made on the state must reach the labels
 * and line cards. Pending events are run with settle between an action and a check that depends on
 * them. One test lays out a line card on its own, without a wizard.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "config/number_formatting.h"
#include "domain/repositories/i_customer_repository.h"
#include "order_wizard_steps_fixture.h"
#include "presentation/pages/orders/components/inline_quantity_field.h"
#include "presentation/pages/orders/order_creation_cart_step.h"
#include "presentation/pages/orders/order_creation_customer_step.h"
#include "presentation/widgets/customer_picker_widget.h"
#include "presentation/widgets/sales/discount_dialog.h"
#include "providers/customer_repository_providers.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

class OrderCartStepTest : public OrderWizardStepsTest {
protected:
    // Reaches through view_, so the wizard has to be open before this or line() is used.
    OrderCreationCartStep& cart() { return *view_->cartStep(); }
    OrderCartLineCard& line(const QString& id) {
        OrderCartLineCard* card = cart().cardOf(id);
        // An ASSERT cannot stand in a function that returns a value, hence the EXPECT. Call this
        // for a line that should exist; a line that should be gone is checked with cardOf and
        // nullptr.
        EXPECT_NE(card, nullptr) << id.toStdString();
        return *card;
    }
    // Types into a line's field as the user does, then Enter.
    void typeInto(const QString& id, const QString& text) {
        InlineQuantityField* field = line(id).field();
        field->setFocus();
        settle();
        // Selecting the old text makes the typed text replace it instead of being added to it. The
        // focus is settled first, so that nothing done on gaining focus can undo the selection.
        field->selectAll();
        typeText(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
};

// A long revision opens without drawing its lines; whatever changed meanwhile is there when the
// cart step is reached.
TEST_P(OrderCartStepTest, LinesAreDrawnOnReachingTheCartWithEveryChangeMadeElsewhere) {
    openWizard();
    putInCart(productA(), 1.0);
    // Putting a product in the cart changes the state but builds no card as long as the cart step
    // has not been reached.
    EXPECT_EQ(cart().cardOf(productA().id), nullptr);
    goTo(2);
    EXPECT_EQ(line(productA().id).field()->text(), QStringLiteral("1"));
    // Both an altered line and a new one are made while another step is showing, so the return to
    // the cart must refresh existing cards as well as add missing ones.
    goTo(1);
    putInCart(productA(), 3.0);
    putInCart(productB(), 0.5);
    goTo(2);
    EXPECT_EQ(line(productA().id).field()->text(), QStringLiteral("3"));
    EXPECT_EQ(line(productB().id).field()->text(), QStringLiteral("0,5"));
}

TEST_P(OrderCartStepTest, PlusAndMinusStepByATenthOrOneAndTheLastStepRemovesTheLine) {
    openWizard();
    // The weighed line moves by 0.1: 0.2 goes to 0.3, back to 0.2 and 0.1, and the next minus
    // would reach zero and so removes it. The piece line moves by 1 in the same way.
    putInCart(productB(), 0.2);
    putInCart(productA(), 1.0);
    goTo(2);
    line(productB().id).plusButton()->click();
    EXPECT_EQ(view_->state().quantityOf(productB().id), 0.3);
    EXPECT_EQ(line(productB().id).field()->text(), QStringLiteral("0,3"));
    line(productB().id).minusButton()->click();
    line(productB().id).minusButton()->click();
    EXPECT_EQ(line(productB().id).field()->text(), QStringLiteral("0,1"));
    line(productB().id).minusButton()->click();
    settle();
    EXPECT_EQ(cart().cardOf(productB().id), nullptr);
    line(productA().id).plusButton()->click();
    EXPECT_EQ(view_->state().quantityOf(productA().id), 2.0);
    line(productA().id).minusButton()->click();
    line(productA().id).minusButton()->click();
    settle();
    EXPECT_TRUE(view_->state().isCartEmpty());
    // Once the last line is gone the step swaps its page for the empty view, whose start button
    // leads back to step 1, the product choice.
    EXPECT_EQ(cart().pages()->currentWidget(), cart().emptyView());
    cart().startButton()->click();
    EXPECT_EQ(view_->state().currentStep, 1);
}

TEST_P(OrderCartStepTest, TypedQuantitiesAreCutToStockRemovedAtZeroAndPutBackWhenUnreadable) {
    openWizard();
    putInCart(productA(), 2.0);
    putInCart(productB(), 1.0);
    goTo(2);
    struct Case {
        QString id;
        QString typed;
        std::optional<double> expected;
        QString notice;
    };
    // The rows run in order on one cart, so each starts from what the one before left. Tea goes 2,
    // 10, 5, 5, 3.5 and then out; a row moved or dropped can change what later rows mean. A lone
    // "." has no number in it and puts 5 back, while "3a-,5." loses the letter, the sign and the
    // second separator and reads as 3.5.
    const std::vector<Case> cases = {
        {productB().id, "1,5", 1.5, {}},
        {productA().id, "30", 10.0, "red \"Paket Çay A\" için maksimum stok (10) uygulandı."},
        {productA().id, "5", 5.0, {}},
        {productA().id, ".", 5.0, {}},
        {productA().id, "3a-,5.", 3.5, {}},
        {productB().id, "0,00001", std::nullopt, {}},
        {productA().id, "0", std::nullopt, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.typed.toStdString());
        notices_.clear();
        typeInto(item.id, item.typed);
        if (item.expected) {
            EXPECT_EQ(view_->state().quantityOf(item.id), *item.expected);
            // The field must be rewritten in the display format after Enter, whatever was typed,
            // so that it shows the quantity the state really holds.
            EXPECT_EQ(line(item.id).field()->text(), InlineQuantityField::formatQuantity(*item.expected));
        } else {
            // quantityOf gives 0 for a product that has no line, so the missing card is checked as
            // well.
            EXPECT_EQ(view_->state().quantityOf(item.id), 0.0);
            EXPECT_EQ(cart().cardOf(item.id), nullptr);
        }
        EXPECT_EQ(notices_.join(QLatin1Char('|')), item.notice);
    }
}

TEST_P(OrderCartStepTest, EmptyingTheCartAsksFirstAndDropsTheDiscount) {
    openWizard();
    putInCart(productA(), 2.0);
    view_->state().update([&] { view_->state().discountAmount = 10.0; });
    goTo(2);
    // The refusal has to come first: it must leave both lines and discount in place, and the
    // confirmed round then needs them to empty.
    for (const bool confirms : {false, true}) {
        cart().emptyCartButton()->click();
        settle();
        QMessageBox* question = cart().emptyCartQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(), QStringLiteral("Sepetteki tüm ürünleri kaldırmak istediğinizden emin misiniz?"));
        QPushButton* answer = nullptr;
        // The button is found by its text, as a user would find it; a changed label ends in the
        // null check below rather than in a wrong click.
        for (QAbstractButton* button : question->buttons()) {
            if (button->text() == (confirms ? QStringLiteral("Sepeti Boşalt") : QStringLiteral("Vazgeç"))) {
                answer = qobject_cast<QPushButton*>(button);
            }
        }
        ASSERT_NE(answer, nullptr);
        answer->click();
        settle();
        EXPECT_EQ(view_->state().isCartEmpty(), confirms);
        EXPECT_EQ(view_->state().discountAmount, confirms ? 0.0 : 10.0);
    }
    EXPECT_EQ(cart().pages()->currentWidget(), cart().emptyView());
}

TEST_P(OrderCartStepTest, TheBadgeAndTheTotalQuantityWriteOneTotalTwoWays) {
    openWizard();
    goTo(2);
    struct Case {
        double hazelnut;
        double tea;
        QString badge;
        QString total;
    };
    // The badge writes the sum with as many decimals as it needs, the total row with two unless it
    // is whole. So 2.5 reads "2,5" and "2,50", 1.125 reads "1,125" and "1,13", and 3 reads the
    // same in both.
    const std::vector<Case> cases = {
        {2.5, 0.0, "1 çeşit • 2,5 birim", "2,50 birim"},
        {1.0, 2.0, "2 çeşit • 3 birim", "3 birim"},
        {0.125, 1.0, "2 çeşit • 1,125 birim", "1,13 birim"},
    };
    for (const Case& item : cases) {
        // Clearing and refilling inside one update lets a case start from an empty cart without
        // the cart step being told of the state in between.
        view_->state().update([&] {
            view_->state().clearCart();
            view_->state().setQuantity(productB(), item.hazelnut);
            if (item.tea > 0.0) view_->state().setQuantity(productA(), item.tea);
        });
        settle();
        EXPECT_EQ(cart().badgeLabel()->text(), item.badge);
        EXPECT_EQ(cart().totalQuantityValue()->text(), item.total);
    }
    // Still the last case of the loop: 0.125 kg at 300 and one tea at 42.50, 80 together.
    EXPECT_EQ(cart().subtotalValue()->text(), NumberFormatting::toTurkishCurrency(0.125 * 300.0 + 42.5));
}

TEST_P(OrderCartStepTest, TheDiscountOpensOnlyOverAPricedCartAndFollowsTheTotal) {
    // A free product gives a cart that is not empty but has a total of zero, which is what must
    // keep the discount button disabled.
    ProductEntity gift = product(QStringLiteral("g-1"), QStringLiteral("Hediye Kutusu"), 0.0, 50.0);
    addProduct(gift);
    openWizard();
    putInCart(gift, 1.0);
    goTo(2);
    EXPECT_FALSE(cart().discountButton()->isEnabled());
    EXPECT_EQ(cart().discountButton()->text(), QStringLiteral("İskonto / İndirim Ekle"));
    putInCart(productA(), 2.0);
    ASSERT_TRUE(cart().discountButton()->isEnabled());
    cart().discountButton()->click();
    settle();
    DiscountDialog* dialog = nullptr;
    // The dialog is looked up among the window's children because the step opens it itself and the
    // test gets no pointer to it.
    for (QDialog* shown : window_->findChildren<QDialog*>()) {
        if (auto* discount = dynamic_cast<DiscountDialog*>(shown)) dialog = discount;
    }
    ASSERT_NE(dialog, nullptr);
    dialog->input()->selectAll();
    typeText(dialog->input(), QStringLiteral("20"));
    dialog->button(QStringLiteral("Uygula"))->click();
    settle();
    EXPECT_EQ(view_->state().discountAmount, 20.0);
    EXPECT_TRUE(cart().discountValue()->isVisible());
    EXPECT_EQ(cart().discountValue()->text(), QStringLiteral("-") + NumberFormatting::toTurkishCurrency(20.0));
    EXPECT_EQ(cart().discountButton()->text(), QStringLiteral("İndirimi Düzenle (-%1)").arg(NumberFormatting::toTurkishCurrency(20.0)));
    // Two teas at 42.50 and the free gift make 85, less 20.
    EXPECT_EQ(cart().totalValue()->text(), NumberFormatting::toTurkishCurrency(65.0));
    // The line goes, the discount comes down to what is left.
    line(productA().id).removeButton()->click();
    settle();
    // The gift is still in the cart, but at price zero nothing is left to discount, so the 20
    // falls to 0 and its row hides.
    EXPECT_EQ(view_->state().discountAmount, 0.0);
    EXPECT_FALSE(cart().discountValue()->isVisible());
}

TEST_P(OrderCartStepTest, TheCardsShowTheCustomerAndTheDeliveryDayAndTakeTheNote) {
    openWizard();
    putInCart(productA(), 1.0);
    goTo(2);
    EXPECT_EQ(cart().customerName()->text(), QStringLiteral("Müşteri Seçilmedi"));
    EXPECT_FALSE(cart().customerPhone()->isVisible());
    view_->state().update([&] { view_->state().selectedCustomer = customer("k1", "İlkay Işıkçı", "05321234567"); });
    settle();
    EXPECT_EQ(cart().customerName()->text(), QStringLiteral("İlkay Işıkçı"));
    EXPECT_EQ(cart().customerPhone()->text(), QStringLiteral("Tel: 05321234567"));
    EXPECT_EQ(cart().deliveryDate()->text(), QStringLiteral("02.04.2025"));

    cart().deliveryChange()->click();
    settle();
    ASSERT_NE(cart().calendar(), nullptr);
    EXPECT_EQ(cart().calendar()->selectedDate(), QDate(2025, 4, 2));
    EXPECT_EQ(cart().calendar()->locale().language(), QLocale::Turkish);
    // Only the day is chosen in the calendar. The time of day, 18:30, must survive the change,
    // because the state keeps date and time in one timestamp.
    cart().calendar()->setSelectedDate(QDate(2025, 4, 9));
    cart().datePicker()->accept();
    settle();
    EXPECT_EQ(view_->state().deliveryDate, Timestamp::fromLocal(2025, 4, 9, 18, 30));
    EXPECT_EQ(cart().deliveryDate()->text(), QStringLiteral("09.04.2025"));
    cart().deliveryChange()->click();
    settle();
    cart().calendar()->setSelectedDate(QDate(2025, 4, 20));
    // The calendar already stands on the 20th when the picker is rejected, so the unchanged date
    // shows that a selection is written on accept and not on click.
    cart().datePicker()->reject();
    settle();
    EXPECT_EQ(view_->state().deliveryDate, Timestamp::fromLocal(2025, 4, 9, 18, 30));

    cart().noteField()->setFocus();
    typeText(cart().noteField(), QStringLiteral("Kapıda \"zil\" çalmayın"));
    // The note is read back without Enter or a change of focus, so the state has to follow the
    // field as it is typed.
    EXPECT_EQ(view_->state().noteText, QStringLiteral("Kapıda \"zil\" çalmayın"));
    cart().customerChange()->click();
    EXPECT_EQ(view_->state().currentStep, 0);
}

TEST_P(OrderCartStepTest, ALineStandsInOneRowFrom430PixelsAndInTwoBelow) {
    ProductEntity longName = product(QStringLiteral("u-1"),
                                     QStringLiteral("Organik Çiğ İç Fındık Giresun Tombul Sınıf I, Şoklanmış Vakum Paket"), 412.9, 40);
    // The expected capital is a dotless I. Turkish case rules would turn the i into İ, so the
    // category label is upper-cased without them.
    longName.category = QStringLiteral("kuruyemiş");
    OrderCartLineCard card;
    card.setLine(longName, 3.0);
    card.show();
    EXPECT_EQ(card.categoryLabel()->text(), QStringLiteral("KURUYEMIŞ"));
    EXPECT_EQ(card.priceLabel()->text(), NumberFormatting::toTurkishCurrency(412.9) + QStringLiteral(" / adet"));
    // 430 is the first width with one row and 429 the last with two. Going from wide to narrow on
    // the same card also checks that a card already laid out can change its form.
    for (const int width : {430, 429}) {
        SCOPED_TRACE(width);
        card.resize(width, card.height());
        settle();
        EXPECT_EQ(card.isOneRow(), width >= 430);
        // mapTo gives the position within the card even if the button sits in a nested widget, so
        // that it can be compared with the labels' geometry.
        const int stepperTop = card.minusButton()->mapTo(&card, QPoint()).y();
        const QRect price = card.priceLabel()->geometry();
        const int removeTop = card.removeButton()->mapTo(&card, QPoint()).y();
        if (width >= 430) {
            EXPECT_LT(stepperTop, price.top());
        } else {
            EXPECT_GT(stepperTop, price.bottom());
            EXPECT_LT(removeTop, card.categoryLabel()->geometry().top());
        }
    }
}

class OrderCustomerStepTest : public OrderWizardStepsTest {};

TEST_P(OrderCustomerStepTest, APickedCustomerStaysHereAndANewOneMovesTheWizardOn) {
    const auto customers = container().read(customerRepositoryProvider);
    // Both customers are stored before the wizard opens, so that the picker's list finds them in
    // its first load.
    customers->create(customer("k1", "Ayşe Yılmaz", "05551112233"));
    customers->create(customer("k2", "Mehmet Öztürk"));
    openWizard();
    CustomerPickerWidget* picker = view_->customerStep()->picker();
    // The list fills asynchronously, so the row count is awaited; a click before that would have
    // no row to hit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->listView()->isVisible() && picker->listView()->model()->rowCount() == 2; }, 60'000));
    QAbstractItemModel* rows = picker->listView()->model();
    // Item views take mouse events on their viewport, and visualRect is given in its coordinates,
    // so the click goes there and not to the list itself.
    QTest::mouseClick(picker->listView()->viewport(), Qt::LeftButton, {},
                      picker->listView()->visualRect(rows->index(0, 0)).center());
    settle();
    ASSERT_TRUE(view_->state().selectedCustomer);
    // Either name will do, as the test does not depend on the order of the list.
    EXPECT_TRUE(QStringList({"Ayşe Yılmaz", "Mehmet Öztürk"}).contains(view_->state().selectedCustomer->name));
    // Picking an existing customer leaves the wizard on the customer step, with the choice open to
    // be removed; saving a new one, further down, moves it to step 1 by itself.
    EXPECT_EQ(view_->state().currentStep, 0);
    QPushButton* remove = nullptr;
    for (QPushButton* button : picker->findChildren<QPushButton*>()) {
        if (button->text().contains(QStringLiteral("Kaldır")) && button->isVisible()) remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    settle();
    EXPECT_FALSE(view_->state().selectedCustomer);

    QTest::mouseClick(picker->newCustomerButton(), Qt::LeftButton);
    picker->nameField()->setText(QStringLiteral("Şükrü Çağlayan"));
    QTest::mouseClick(picker->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->state().currentStep == 1; }, 60'000));
    ASSERT_EQ(view_->state().currentStep, (1));
    ASSERT_TRUE(view_->state().selectedCustomer);
    // The picker stores names in capitals; the notice names the customer as stored.
    EXPECT_EQ(view_->state().selectedCustomer->name, QStringLiteral("ŞÜKRÜ ÇAĞLAYAN"));
    EXPECT_TRUE(notices_.contains(QStringLiteral("green ŞÜKRÜ ÇAĞLAYAN seçildi ve siparişe atandı."))) << notices_.join('|').toStdString();
}

// The two fixtures are separate suites, so each needs its own instantiation to run on both list
// backends.
INSTANTIATE_TEST_SUITE_P(Backends, OrderCartStepTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);
INSTANTIATE_TEST_SUITE_P(Backends, OrderCustomerStepTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
