/*
 * Tests the discount model on its own and then through the dialog that shows it. The model holds a
 * text and a mode and answers with the discount, the grand total and a reason for refusal. The
 * dialog tests send real keys and clicks and collect what is handed over in applied, so its size
 * tells how often the callback ran and its values what was given, in lira.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/lira.h"
#include "app/shared_screens/themed_fixture.h"
#include "presentation/widgets/sales/discount_dialog.h"

namespace korvala::testing {
namespace {

using Mode = DiscountModel::Mode;

TEST(DiscountModelTest, PresetsTypingAndModes) {
    DiscountModel preset(tl(0), tl(80));
    preset.setPreset(25);
    EXPECT_EQ(preset.discount(), tl(20));
    EXPECT_TRUE(preset.isPresetHighlighted(25));

    DiscountModel percent(tl(0), tl(80));
    percent.setMode(Mode::percentage);
    // The comma is the decimal sign here: 12,5% of 80 is 10.
    percent.setText(QStringLiteral("12,5"));
    EXPECT_EQ(percent.discount(), tl(10));
    percent.setText(QStringLiteral("150"));
    // The amount is capped at the cart, 150% of 80 giving 80 and not 120, so the grand total stops
    // at zero.
    EXPECT_EQ(percent.discount(), tl(80));
    EXPECT_EQ(percent.grandTotal(), tl(0));

    DiscountModel fixed(tl(0), tl(80));
    fixed.setText(QStringLiteral("95"));
    EXPECT_EQ(fixed.discount(), tl(80));

    // Switching shows the amount the other way and keeps it.
    DiscountModel kept(tl(33.33), tl(100));
    kept.setMode(Mode::percentage);
    // The text is rounded to 33, but the amount behind it is not recomputed from that text; 33% of
    // 100 would be 33,00. Switching back therefore restores 33,33.
    EXPECT_EQ(kept.text(), QStringLiteral("33"));
    EXPECT_EQ(kept.discount(), tl(33.33));
    kept.setMode(Mode::fixedAmount);
    EXPECT_EQ(kept.text(), QStringLiteral("33,33"));
    EXPECT_EQ(kept.discount(), tl(33.33));

    // Opening text: a fraction is written with two places, a whole amount without decimals, and no
    // discount as an empty field.
    EXPECT_EQ(DiscountModel(tl(12.5), tl(100)).text(), QStringLiteral("12,50"));
    EXPECT_EQ(DiscountModel(tl(25), tl(100)).text(), QStringLiteral("25"));
    EXPECT_EQ(DiscountModel(tl(0), tl(100)).text(), QString());
    EXPECT_FALSE(DiscountModel(tl(0), tl(100)).canRemove());
    EXPECT_TRUE(DiscountModel(tl(30), tl(100)).canRemove());

    // The filter keeps the longest valid start and drops the rest: a third decimal or a second
    // separator ends it, and "a5" becomes empty because its first character already fails.
    const std::vector<std::pair<QString, QString>> filters{
        {QStringLiteral("12.345"), QStringLiteral("12.34")}, {QStringLiteral("1,2,3"), QStringLiteral("1,2")},
        {QStringLiteral("1.2.3"), QStringLiteral("1.2")},     {QStringLiteral("a5"), QString()}};
    for (const auto& [typed, kept] : filters) EXPECT_EQ(DiscountModel::filtered(typed), kept) << typed.toStdString();
}

TEST(DiscountModelTest, ADiscountAboveTheCartIsRefused) {
    // The limits are tested at their edge: 592,40 is the whole cart and allowed, one kuruş more is
    // refused; 100% is allowed, 100,01% is not. An empty field counts as no discount and may be
    // applied.
    const struct {
        Mode mode;
        const char* typed;
        bool refused;
    } cases[] = {
        {Mode::fixedAmount, "1000", true},   {Mode::fixedAmount, "592,41", true}, {Mode::fixedAmount, "592,40", false},
        {Mode::fixedAmount, "592.4", false}, {Mode::fixedAmount, "50", false},    {Mode::percentage, "100", false},
        {Mode::percentage, "100,01", true},  {Mode::percentage, "150", true},     {Mode::fixedAmount, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DiscountModel model(tl(0), tl(592.40));
        // The mode is set before the text, since switching modes can rewrite the field.
        model.setMode(c.mode);
        model.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(model.canApply(), !c.refused);
        EXPECT_EQ(!model.refusal().isEmpty(), c.refused);
    }
    DiscountModel fixed(tl(0), tl(592.40));
    fixed.setText(QStringLiteral("1000"));
    EXPECT_EQ(fixed.refusal(), QStringLiteral("İndirim sepet tutarını (₺592,40) aşamaz."));
    DiscountModel percent(tl(0), tl(592.40));
    percent.setMode(Mode::percentage);
    percent.setText(QStringLiteral("150"));
    EXPECT_EQ(percent.refusal(), QStringLiteral("İndirim oranı %100'ü aşamaz."));
    // A discount left from a larger cart is refused until it is brought within the cart.
    DiscountModel shrunk(tl(700), tl(592.40));
    EXPECT_FALSE(shrunk.canApply());
    shrunk.setText(QStringLiteral("100"));
    EXPECT_TRUE(shrunk.canApply());
}

class DiscountDialogTest : public ThemedTest {};

TEST_F(DiscountDialogTest, AppliesRemovesAndIgnoresBadKeys) {
    std::vector<double> applied;
    auto dialog = std::make_unique<DiscountDialog>(tl(30), tl(200), [&](MoneyCents amount) { applied.push_back(amount.toLira()); }, root_.get());
    dialog->QDialog::show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("30"));
    ASSERT_NE(dialog->button(QStringLiteral("Kaldır")), nullptr);
    dialog->input()->selectAll();
    // The filter runs while typing: the 5 would be a third decimal, and the second comma and the 6
    // come after a full number, so 12,34 remains.
    QTest::keyClicks(dialog->input(), QStringLiteral("12,345,6"));
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("12,34"));
    EXPECT_EQ(dialog->appliedLabel()->text(), QStringLiteral("-₺12,34"));
    EXPECT_EQ(dialog->grandTotalLabel()->text(), QStringLiteral("₺187,66"));
    ASSERT_TRUE(render(*dialog, dialog->sizeHint().expandedTo(QSize(400, 0)), QStringLiteral("discount_dialog_fixed")));
    // A chip switches the dialog to percentages: 10% of 200 is 20, leaving 180.
    for (QPushButton* chip : dialog->findChildren<QPushButton*>()) {
        if (chip->text() == QStringLiteral("%10")) chip->click();
    }
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog->grandTotalLabel()->text(), QStringLiteral("₺180,00"));
    ASSERT_TRUE(render(*dialog, dialog->sizeHint().expandedTo(QSize(400, 0)), QStringLiteral("discount_dialog_percent")));
    dialog->button(QStringLiteral("Kaldır"))->click();
    EXPECT_EQ(applied, std::vector<double>{0.0});  // even after the field was edited
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    DiscountDialog none(tl(0), tl(200), [&](MoneyCents amount) { applied.push_back(amount.toLira()); }, root_.get());
    // Without a discount at the start there is nothing to remove, so the button is not there at
    // all.
    EXPECT_EQ(none.button(QStringLiteral("Kaldır")), nullptr);
    EXPECT_EQ(none.input()->text(), QString());
    none.button(QStringLiteral("Vazgeç"))->click();
    // Still the one entry from the first dialog: cancelling hands over nothing.
    EXPECT_EQ(applied.size(), 1u);
}

// Enter in the field hands over what was typed, with or without a discount to remove.
TEST_F(DiscountDialogTest, EnterInTheFieldAppliesTheTypedAmount) {
    // A starting discount of 30 adds the remove button, which must not take the Enter key from the
    // field.
    for (const double current : {0.0, 30.0}) {
        SCOPED_TRACE(current);
        std::vector<double> applied;
        DiscountDialog dialog(tl(current), tl(174.80), [&](MoneyCents amount) { applied.push_back(amount.toLira()); },
                              root_.get());
        dialog.QDialog::show();
        QCoreApplication::processEvents();
        dialog.input()->selectAll();
        QTest::keyClicks(dialog.input(), QStringLiteral("14,80"));
        QTest::keyClick(dialog.input(), Qt::Key_Return);
        // Exactly one entry, so Enter is not handled twice, once by the field and once by a
        // default button of the dialog.
        EXPECT_EQ(applied, std::vector<double>{14.80});
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(DiscountDialogTest, AnAmountAboveTheCartDisablesApplyAndSaysWhy) {
    std::vector<double> applied;
    DiscountDialog dialog(tl(0), tl(592.40), [&](MoneyCents amount) { applied.push_back(amount.toLira()); }, root_.get());
    dialog.QDialog::show();
    QCoreApplication::processEvents();
    QPushButton* apply = dialog.button(QStringLiteral("Uygula"));
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_FALSE(dialog.refusalLabel()->isVisible());
    QTest::keyClicks(dialog.input(), QStringLiteral("1000"));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(dialog.refusalLabel()->isVisible());
    EXPECT_EQ(dialog.refusalLabel()->text(), QStringLiteral("İndirim sepet tutarını (₺592,40) aşamaz."));
    ASSERT_TRUE(render(dialog, dialog.sizeHint().expandedTo(QSize(400, 0)), QStringLiteral("discount_dialog_refused")));
    // Enter must be held back like the button: nothing is handed over and the dialog stays open.
    QTest::keyClick(dialog.input(), Qt::Key_Return);
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(dialog.isVisible());
    // Backspace turns 1000 into 100, which is within 592,40.
    QTest::keyClick(dialog.input(), Qt::Key_Backspace);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_FALSE(dialog.refusalLabel()->isVisible());
    apply->click();
    EXPECT_EQ(applied, std::vector<double>{100.0});
}

}  // namespace
}  // namespace korvala::testing
