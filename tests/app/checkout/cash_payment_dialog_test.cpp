/*
 * Tests cash payment in two layers. The model tests cover suggested amounts, typing rules and the
 * one-time confirmation without a window. The dialog tests send real key and mouse events and read
 * the labels, buttons and confirmed amounts. The model keeps its text with a decimal point, while
 * the dialog shows it with a comma, grouped thousands and the lira sign, so the same input is
 * expected in two forms.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/lira.h"
#include "app/shared_screens/themed_fixture.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"

namespace korvala::testing {
namespace {

TEST(CashPaymentModelTest, QuickAmountsNeverOfferTheDue) {
    struct Case {
        double due;
        std::vector<double> amounts;
    };
    // The expected values fit the next multiples of 5, 10, 20, 50, 100, 200 and 500 above the due,
    // without repeats and cut to five. For 123.45 that gives 125, 130, 140, 150 and 200. A due of
    // 50 starts at 55, since paying exactly has its own button, and zero or less offers nothing.
    const std::vector<Case> cases{
        {37.80, {40, 50, 100, 200, 500}}, {50, {55, 60, 100, 200, 500}},   {123.45, {125, 130, 140, 150, 200}},
        {100, {105, 110, 120, 150, 200}}, {0, {}},                         {-5, {}},
    };
    for (const Case& c : cases) {
        std::vector<MoneyCents> expected;
        // Both sides are compared as MoneyCents, so no rounding of doubles gets into the
        // comparison.
        for (const double amount : c.amounts) expected.push_back(tl(amount));
        EXPECT_EQ(CashPaymentModel::quickCashOptions(tl(c.due)), expected) << c.due;
    }
    // Whole lira are written without decimals, other amounts with two.
    EXPECT_EQ(CashPaymentModel::textFormOf(tl(40)), QStringLiteral("40"));
    EXPECT_EQ(CashPaymentModel::textFormOf(tl(37.8)), QStringLiteral("37.80"));
}

TEST(CashPaymentModelTest, TypingRules) {
    struct Case {
        QString keys;
        QString text;
    };
    // Refused keys are dropped one at a time and typing goes on: in "1..2.3" the second and third
    // points are ignored, which leaves 1.23. A digit replaces a lone zero, a leading point gains
    // one, and a third decimal is dropped.
    const std::vector<Case> cases{
        {QStringLiteral("07"), QStringLiteral("7")},        {QStringLiteral("."), QStringLiteral("0.")},
        {QStringLiteral("12.345"), QStringLiteral("12.34")}, {QStringLiteral("12,5"), QStringLiteral("12.5")},
        {QStringLiteral("1..2.3"), QStringLiteral("1.23")},  {QStringLiteral("1a-2"), QStringLiteral("12")},
        {QStringLiteral("00"), QStringLiteral("0")},         {QStringLiteral("123456789"), QStringLiteral("123456789")},
    };
    for (const Case& c : cases) {
        CashPaymentModel model(tl(80));
        for (const QChar key : c.keys) model.append(key);
        EXPECT_EQ(model.text().toStdString(), c.text.toStdString()) << c.keys.toStdString();
    }
}

TEST(CashPaymentModelTest, ConfirmsOnceAndNotWhileShort) {
    CashPaymentModel empty(tl(37.80));
    // With nothing typed, enter() pays the exact due. The second call returns nothing, so one sale
    // cannot be confirmed twice.
    EXPECT_EQ(empty.enter(), tl(37.80));
    EXPECT_EQ(empty.enter(), std::nullopt);
    empty.append(QLatin1Char('5'));
    EXPECT_EQ(empty.text(), QString());  // nothing after confirming

    CashPaymentModel shortOne(tl(80));
    shortOne.append(QLatin1Char('5'));
    shortOne.append(QLatin1Char('0'));
    EXPECT_FALSE(shortOne.canComplete());
    // A refused attempt must not use up the single confirmation: 50 is short of 80, but after one
    // more zero the amount is 500 and goes through.
    EXPECT_EQ(shortOne.enter(), std::nullopt);
    EXPECT_FALSE(shortOne.isSubmitted());
    shortOne.append(QLatin1Char('0'));
    EXPECT_EQ(shortOne.enter(), tl(500.0));

    CashPaymentModel exact(tl(12.5));
    EXPECT_EQ(exact.submitExact(), tl(12.5));
    // Paying exactly also fills in the text, in its two-decimal form, so the amount shown matches
    // the amount paid.
    EXPECT_EQ(exact.text(), QStringLiteral("12.50"));
    EXPECT_EQ(exact.submit(), std::nullopt);
}

class CashPaymentDialogTest : public ThemedTest {
protected:
    // The caller owns the dialog although it has root_ as parent; deleting a QObject removes it
    // from its parent, so it is not deleted twice. Events are processed so that the layout is
    // settled before a test measures or clicks.
    std::unique_ptr<CashPaymentDialog> open(double due) {
        auto dialog = std::make_unique<CashPaymentDialog>(tl(due), [this](MoneyCents amount) { confirmed_.push_back(amount.toLira()); },
                                                          root_.get());
        dialog->show();
        QCoreApplication::processEvents();
        return dialog;
    }
    // The name must belong to a label in the dialog, as the result is used directly.
    static QString shown(const CashPaymentDialog& dialog, const char* name) {
        return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Straight to the button, as a finger on the touch screen would.
    static void press(QWidget& button) { sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton); }
    static void release(QWidget& button) { sendMouse(button, QEvent::MouseButtonRelease, Qt::NoButton); }
    // Delivers the event synchronously at the button's centre. The buttons argument is the state
    // after the event, as Qt expects: left is down after a press and nothing is down after a
    // release.
    static void sendMouse(QWidget& button, QEvent::Type type, Qt::MouseButtons buttons) {
        const QPointF centre = QRectF(button.rect()).center();
        QMouseEvent event(type, centre, button.mapToGlobal(centre), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &event);
    }
    // Confirmed amounts in lira, gathered from every dialog the test opens.
    std::vector<double> confirmed_;
};

TEST_F(CashPaymentDialogTest, TheTypedAmountShowsWithTheDecimalComma) {
    struct Case {
        QString keys;
        QString shown;
    };
    // The digits appear as typed, so "60.0" keeps its single decimal and is not filled up to two.
    const std::vector<Case> cases{
        {QStringLiteral("60.0"), QStringLiteral("₺60,0")},      {QStringLiteral("."), QStringLiteral("₺0,")},
        {QStringLiteral("1234.5"), QStringLiteral("₺1.234,5")}, {QStringLiteral("37,80"), QStringLiteral("₺37,80")},
        {QStringLiteral("1500"), QStringLiteral("₺1.500")},
    };
    for (const Case& c : cases) {
        auto dialog = open(37.80);
        QTest::keyClicks(dialog.get(), c.keys);
        EXPECT_EQ(shown(*dialog, "cashAmountText"), c.shown) << c.keys.toStdString();
    }
    auto exact = open(12.5);
    // With nothing typed, the main button pays the due, and the label then shows that amount.
    exact->mainButton()->click();
    EXPECT_EQ(shown(*exact, "cashAmountText"), QStringLiteral("₺12,50"));
}

// Over the till's window on a 720 and a 600 px screen the whole pad shows without a scroll bar,
// before and after the first key (which brings the change line).
TEST_F(CashPaymentDialogTest, ThePadFitsTheWindowWithoutScrolling) {
    // Both heights leave 62 px of the screen to things outside the window.
    for (const QSize window : {QSize(1280, 658), QSize(1024, 538)}) {
        SCOPED_TRACE(window.height());
        root_->resize(window);
        root_->show();
        auto dialog = open(37.80);
        auto* scroll = dialog->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // The empty string types nothing, so the first round measures the untouched pad.
        for (const char* typed : {"", "5"}) {
            QTest::keyClicks(dialog.get(), QString::fromLatin1(typed));
            QCoreApplication::processEvents();
            EXPECT_LE(dialog->frameGeometry().height(), window.height());
            EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height()) << typed;
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << typed;
        }
        for (QPushButton* key : dialog->keys()) EXPECT_GE(key->height(), CashPaymentDialog::kShortestKey);
        // The key is labelled with a comma, though the model stores a point.
        EXPECT_EQ(dialog->keys()[9]->text(), QStringLiteral(","));
        ASSERT_TRUE(ThemedTest::render(*dialog, dialog->size(),
                                       QStringLiteral("cash_payment_dialog_%1").arg(window.height())));
    }
}

TEST_F(CashPaymentDialogTest, KeysTypeAndConfirmOnce) {
    auto dialog = open(37.80);
    ASSERT_EQ(dialog->quickButtons().size(), 5u);
    EXPECT_EQ(dialog->quickButtons().front()->text(), QStringLiteral("₺40"));
    EXPECT_EQ(dialog->mainButton()->text(), QStringLiteral("Tam Tutar (₺37,80)"));
    EXPECT_EQ(shown(*dialog, "cashAmountText"), QStringLiteral("₺0"));

    // 37.80 less 3 leaves 34.80 still to pay, so the button is disabled and both Enter keys are
    // refused.
    QTest::keyClicks(dialog.get(), QStringLiteral("3"));
    EXPECT_EQ(shown(*dialog, "cashStatusText"), QStringLiteral("↓ Eksik: ₺34,80"));
    EXPECT_FALSE(dialog->mainButton()->isEnabled());
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QTest::keyClick(dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(confirmed_.empty());

    QTest::keyClick(dialog.get(), Qt::Key_Delete);
    // Comma and point are the same key to the model, so the second separator is dropped along with
    // the x, and 5.05 remains.
    QTest::keyClicks(dialog.get(), QStringLiteral("5,0.5x"));
    EXPECT_EQ(shown(*dialog, "cashAmountText"), QStringLiteral("₺5,05"));
    // Three steps take 5.05 back to 5, the point counting as one of them. The zero then makes 50,
    // and the change is 50 less 37.80, or 12.20.
    QTest::keyClick(dialog.get(), Qt::Key_Backspace);
    QTest::keyClick(dialog.get(), Qt::Key_Backspace);
    QTest::keyClick(dialog.get(), Qt::Key_Backspace);
    QTest::keyClick(dialog.get(), Qt::Key_0);
    EXPECT_EQ(shown(*dialog, "cashAmountText"), QStringLiteral("₺50"));
    EXPECT_EQ(shown(*dialog, "cashStatusText"), QStringLiteral("↑ Para Üstü: ₺12,20"));
    // A typed amount equal to a suggestion marks that button, without it being pressed.
    EXPECT_TRUE(dialog->quickButtons()[1]->isChecked());  // "₺50"
    EXPECT_EQ(dialog->mainButton()->text(), QStringLiteral("Ödemeyi Tamamla"));
    ASSERT_TRUE(ThemedTest::render(*dialog, dialog->size(), QStringLiteral("cash_payment_dialog_typed")));

    QTest::keyClick(dialog.get(), Qt::Key_Return);
    for (int repeat = 0; repeat < 3; ++repeat) {
        // The last argument marks the event as auto-repeat, as when Enter is held down. Neither
        // these nor the Esc after them may confirm again or close the dialog.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(dialog.get(), &again);
    }
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(confirmed_, std::vector<double>{50.0});
    EXPECT_TRUE(dialog->isVisible());  // the caller closes it
    EXPECT_FALSE(dialog->mainButton()->isEnabled());
    EXPECT_FALSE(dialog->quickButtons()[0]->isEnabled());
}

TEST_F(CashPaymentDialogTest, EnterWithNothingTypedPaysTheDueAndTheLongPressClears) {
    auto dialog = open(50);
    ASSERT_TRUE(ThemedTest::render(*dialog, dialog->size(), QStringLiteral("cash_payment_dialog_open")));
    std::vector<double> offered;
    // Each button carries its amount as a whole number in a property, which is turned back into
    // lira here.
    for (QPushButton* chip : dialog->quickButtons()) offered.push_back(MoneyCents(chip->property("amount").toLongLong()).toLira());
    EXPECT_EQ(offered, (std::vector<double>{55, 60, 100, 200, 500}));

    QPushButton* backspace = nullptr;
    // The backspace button is found by the sign on it.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("⌫")) backspace = button;
    }
    ASSERT_NE(backspace, nullptr);
    QTest::keyClicks(dialog.get(), QStringLiteral("123"));
    // A short press removes one character, so 123 becomes 12.
    press(*backspace);
    release(*backspace);
    EXPECT_EQ(dialog->model().text(), QStringLiteral("12"));
    press(*backspace);
    // Held past the long press: everything goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->model().text().isEmpty(); }, 60'000));
    // Letting go after the long press must leave the text empty.
    release(*backspace);
    EXPECT_EQ(dialog->model().text(), QString());

    // The cleared text counts as nothing typed, so Enter pays the full 50.
    QTest::keyClick(dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(confirmed_, std::vector<double>{50.0});

    // A due of zero offers no suggestions, but the exact button is still there.
    auto nothingDue = open(0);
    EXPECT_TRUE(nothingDue->quickButtons().empty());
    EXPECT_EQ(nothingDue->mainButton()->text(), QStringLiteral("Tam Tutar (₺0,00)"));
    QTest::keyClick(nothingDue.get(), Qt::Key_Escape);
    EXPECT_EQ(nothingDue->result(), QDialog::Rejected);
    // The one entry is from the first dialog: leaving with Esc confirms nothing.
    EXPECT_EQ(confirmed_.size(), 1u);
}

}  // namespace
}  // namespace korvala::testing
