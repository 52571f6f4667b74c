#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/shared_screens/themed_fixture.h"
#include "presentation/widgets/sales/discount_dialog.h"

namespace korvala::testing {
namespace {

using Mode = DiscountModel::Mode;

TEST(DiscountModelTest, PresetsTypingAndModes) {
    DiscountModel preset(0, 80);
    preset.setPreset(25);
    EXPECT_DOUBLE_EQ(preset.discount(), 20);
    EXPECT_TRUE(preset.isPresetHighlighted(25));

    DiscountModel percent(0, 80);
    percent.setMode(Mode::percentage);
    percent.setText(QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(percent.discount(), 10);
    percent.setText(QStringLiteral("150"));
    EXPECT_DOUBLE_EQ(percent.discount(), 80);
    EXPECT_DOUBLE_EQ(percent.grandTotal(), 0);

    DiscountModel fixed(0, 80);
    fixed.setText(QStringLiteral("95"));
    EXPECT_DOUBLE_EQ(fixed.discount(), 80);

    // Switching shows the amount the other way and keeps it.
    DiscountModel kept(33.33, 100);
    kept.setMode(Mode::percentage);
    EXPECT_EQ(kept.text(), QStringLiteral("33"));
    EXPECT_DOUBLE_EQ(kept.discount(), 33.33);
    kept.setMode(Mode::fixedAmount);
    EXPECT_EQ(kept.text(), QStringLiteral("33.33"));
    EXPECT_DOUBLE_EQ(kept.discount(), 33.33);

    EXPECT_EQ(DiscountModel(12.5, 100).text(), QStringLiteral("12.50"));
    EXPECT_EQ(DiscountModel(25, 100).text(), QStringLiteral("25"));
    EXPECT_EQ(DiscountModel(0, 100).text(), QString());
    EXPECT_FALSE(DiscountModel(0, 100).canRemove());
    EXPECT_TRUE(DiscountModel(30, 100).canRemove());

    const std::vector<std::pair<QString, QString>> filters{
        {QStringLiteral("12.345"), QStringLiteral("12.34")}, {QStringLiteral("1,2,3"), QStringLiteral("1,2")},
        {QStringLiteral("1.2.3"), QStringLiteral("1.2")},     {QStringLiteral("a5"), QString()}};
    for (const auto& [typed, kept] : filters) EXPECT_EQ(DiscountModel::filtered(typed), kept) << typed.toStdString();
}

class DiscountDialogTest : public ThemedTest {};

TEST_F(DiscountDialogTest, AppliesRemovesAndIgnoresBadKeys) {
    std::vector<double> applied;
    auto dialog = std::make_unique<DiscountDialog>(30, 200, [&](double amount) { applied.push_back(amount); }, root_.get());
    dialog->QDialog::show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("30"));
    ASSERT_NE(dialog->button(QStringLiteral("Kaldır")), nullptr);
    dialog->input()->selectAll();
    QTest::keyClicks(dialog->input(), QStringLiteral("12,345,6"));
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("12,34"));
    EXPECT_EQ(dialog->appliedLabel()->text(), QStringLiteral("-₺12,34"));
    EXPECT_EQ(dialog->grandTotalLabel()->text(), QStringLiteral("₺187,66"));
    ASSERT_TRUE(render(*dialog, dialog->sizeHint().expandedTo(QSize(400, 0)), QStringLiteral("discount_dialog_fixed")));
    for (QPushButton* chip : dialog->findChildren<QPushButton*>()) {
        if (chip->text() == QStringLiteral("%10")) chip->click();
    }
    EXPECT_EQ(dialog->input()->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog->grandTotalLabel()->text(), QStringLiteral("₺180,00"));
    ASSERT_TRUE(render(*dialog, dialog->sizeHint().expandedTo(QSize(400, 0)), QStringLiteral("discount_dialog_percent")));
    dialog->button(QStringLiteral("Kaldır"))->click();
    EXPECT_EQ(applied, std::vector<double>{0.0});  // even after the field was edited
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    DiscountDialog none(0, 200, [&](double amount) { applied.push_back(amount); }, root_.get());
    EXPECT_EQ(none.button(QStringLiteral("Kaldır")), nullptr);
    EXPECT_EQ(none.input()->text(), QString());
    none.button(QStringLiteral("Vazgeç"))->click();
    EXPECT_EQ(applied.size(), 1u);
}

}  // namespace
}  // namespace korvala::testing
