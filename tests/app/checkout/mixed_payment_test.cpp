/*
 * Tests the mixed payment of cash, card and debt, from the arithmetic to the editor.
 * MixedPaymentSplit turns the typed texts into applied cash, change and what remains, and decides
 * whether the split is valid. The editor tests type into the real fields, read the summary tiles
 * and follow the callbacks through log_, where a confirmation appears as the split first and the
 * submission once the event loop has run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/lira.h"
#include "app/shared_screens/themed_fixture.h"
#include "presentation/widgets/sales/karma_payment_summary_bar.h"
#include "presentation/widgets/sales/mixed_payment_editor.h"

namespace korvala::testing {
namespace {

using Field = MixedPaymentSplit::Field;

TEST(MixedPaymentSplitTest, SplitsAsTheCalculatorSays) {
    struct Case {
        double total;
        bool hasCustomer;
        QString cash, card, debt;
        double applied, change, remaining;
        bool isValid;
    };
    // Card and debt are taken off the total and cash covers the rest, with its surplus as change:
    // 240 less 100 by card leaves 140, so 200 in cash gives back 60. Change comes from cash alone,
    // hence 120 by card on a total of 100 is invalid although nothing remains. A total of zero is
    // invalid as well.
    const std::vector<Case> cases{
        {240, false, QStringLiteral("200"), QStringLiteral("100"), {}, 140, 60, 0, true},
        {100, false, QStringLiteral("120"), {}, {}, 100, 20, 0, true},
        {100, false, QStringLiteral("30"), QStringLiteral("60"), {}, 30, 0, 10, false},
        {100, false, {}, QStringLiteral("120"), {}, 0, 0, 0, false},
        {100, true, {}, QStringLiteral("50"), QStringLiteral("50"), 0, 0, 0, true},
        // Debt typed without a customer does not count.
        {100, false, {}, QStringLiteral("50"), QStringLiteral("50"), 0, 0, 50, false},
        {2000, false, QStringLiteral("1.250,50"), QStringLiteral("749,50"), {}, 1250.5, 0, 0, true},
        {0, false, QStringLiteral("10"), {}, {}, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const MixedPaymentSplit split(tl(c.total), c.hasCustomer, c.cash, c.card, c.debt);
        SCOPED_TRACE((c.cash + '/' + c.card + '/' + c.debt).toStdString());
        EXPECT_EQ(split.result().cashApplied, tl(c.applied));
        EXPECT_EQ(split.result().change, tl(c.change));
        EXPECT_EQ(split.remaining(), tl(c.remaining));
        EXPECT_EQ(split.isValid(), c.isValid);
    }
}

TEST(MixedPaymentSplitTest, ReadsTurkishAmountsAndNothingElse) {
    // With a comma present the dot groups thousands; alone, as in 70.00, it is the decimal sign.
    // Unreadable or negative text counts as zero, not as an error.
    const std::vector<std::pair<QString, double>> cases{
        {QStringLiteral("1.250,50"), 1250.50}, {QStringLiteral("12,5"), 12.5}, {QStringLiteral("70.00"), 70.0},
        {QStringLiteral("abc"), 0.0},          {QStringLiteral("1,2,3"), 0.0}, {QStringLiteral("-5"), 0.0},
        {QString(), 0.0},
    };
    for (const auto& [text, amount] : cases) EXPECT_EQ(MixedPaymentSplit::readAmount(text), tl(amount)) << text.toStdString();
}

TEST(MixedPaymentSplitTest, QuickFillConfirmLineAndThirdTile) {
    const MixedPaymentSplit split(tl(100), false, {}, QStringLiteral("30"), {});
    // A field is offered what the others leave, without its own content: 100 less the card's 30
    // makes 70 for cash, while the card, with cash empty, is offered the full 100.
    EXPECT_EQ(split.quickFillText(Field::cash), QStringLiteral("70,00"));
    EXPECT_EQ(split.quickFillText(Field::card), QStringLiteral("100,00"));
    // Cash already covers the total, so there is nothing to offer.
    EXPECT_EQ(MixedPaymentSplit(tl(100), false, QStringLiteral("100"), {}, {}).quickFillText(Field::card), std::nullopt);
    // Cash is named even at zero, while the debt part is left out when there is none.
    EXPECT_EQ(split.confirmLine(), QStringLiteral("₺0,00 N + ₺30,00 K"));
    EXPECT_EQ(MixedPaymentSplit(tl(100), true, {}, QStringLiteral("50"), QStringLiteral("50")).confirmLine(),
              QStringLiteral("₺0,00 N + ₺50,00 K + ₺50,00 V"));

    struct Case {
        bool isValid;
        double remaining, debt;
        QString label;
        double value;
        QString badge;
    };
    // The third tile shows what is missing, or the debt once the split is valid and has one. An
    // invalid split with nothing missing, such as too much by card, gets no badge, so it does not
    // look complete.
    const std::vector<Case> tiles{
        {false, 10, 0, QStringLiteral("KALAN"), 10, QStringLiteral("Eksik")},
        {false, 0, 0, QStringLiteral("KALAN"), 0, QString()},
        {true, 0, 50, QStringLiteral("VADELİ BORÇ"), 50, QStringLiteral("Vadeli")},
        {true, 0, 0, QStringLiteral("KALAN"), 0, QStringLiteral("Tamam")},
    };
    for (const Case& c : tiles) {
        const MixedPaymentSplit::Tile tile = MixedPaymentSplit::thirdTile(c.isValid, tl(c.remaining), tl(c.debt));
        EXPECT_EQ(tile.label, c.label);
        EXPECT_EQ(tile.value, tl(c.value));
        EXPECT_EQ(tile.badge, c.badge);
    }
}

class MixedPaymentEditorTest : public ThemedTest {
protected:
    std::unique_ptr<MixedPaymentEditor> make() {
        MixedPaymentEditor::Callbacks callbacks;
        callbacks.onMixedPaymentChanged = [this](MoneyCents cashKurus, MoneyCents cardKurus, MoneyCents debtKurus) {
            const double cash = cashKurus.toLira(), card = cardKurus.toLira(), debt = debtKurus.toLira();
            log_.push_back(QStringLiteral("split %1 %2 %3").arg(cash).arg(card).arg(debt));
        };
        callbacks.onSubmit = [this] { log_.push_back(QStringLiteral("submit")); };
        callbacks.onCancel = [this] { log_.push_back(QStringLiteral("cancel")); };
        callbacks.notify = [this](AppNotice notice) { log_.push_back(QStringLiteral("banner ") + notice.text); };
        // The callbacks hold the fixture's this, and the editor is a child of root_ owned by the
        // caller, so it has to go before the fixture is torn down.
        auto editor = std::make_unique<MixedPaymentEditor>(callbacks, root_.get());
        return editor;
    }
    std::vector<QString> log_;
};

TEST_F(MixedPaymentEditorTest, TypingFillingAndConfirming) {
    auto editor = make();
    editor->setInputs(tl(100), true, false);
    ASSERT_TRUE(render(*editor, QSize(400, 360), QStringLiteral("mixed_split_empty_400")));
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    QTest::keyClicks(editor->field(Field::card), QStringLiteral("5a0-"));
    EXPECT_EQ(editor->field(Field::card)->text(), QStringLiteral("50"));  // the filter keeps digits only
    // The parts between the bars are label, value, badge and a further line, which is empty here.
    EXPECT_EQ(editor->summary()->tileText(2), QStringLiteral("KALAN|₺50,00|Eksik|"));
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    // Fills in the open 50, the total of 100 less the card's 50.
    QTest::mouseClick(editor->quickFill(Field::debt), Qt::LeftButton);
    EXPECT_EQ(editor->field(Field::debt)->text(), QStringLiteral("50,00"));
    // The debt is not counted as paid: it stands on the further line beside the 50 by card.
    EXPECT_EQ(editor->summary()->tileText(1), QStringLiteral("ÖDENEN|₺50,00||+₺50,00 Vadeli"));
    EXPECT_EQ(editor->summary()->tileText(2), QStringLiteral("VADELİ BORÇ|₺50,00|Vadeli|"));
    EXPECT_TRUE(editor->confirmButton()->isEnabled());
    EXPECT_TRUE(editor->confirmButton()->text().endsWith(QStringLiteral(" V")));
    ASSERT_TRUE(render(*editor, QSize(400, 360), QStringLiteral("mixed_split_valid_debt_400")));
    log_.clear();
    QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("split 0 50 50")));  // submit is queued, not run
    QCoreApplication::processEvents();
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("split 0 50 50"), QStringLiteral("submit")));

    // The customer goes: the debt field is emptied and hidden, the split judged without it.
    editor->setInputs(tl(100), false, false);
    EXPECT_EQ(editor->field(Field::debt)->text(), QString());
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    log_.clear();
    editor->confirmButton()->setEnabled(true);  // a confirmation that still meets an invalid split
    editor->confirmButton()->click();
    // The banner is the sole entry: an invalid split is neither reported nor submitted.
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("banner Toplam tutar eşleşmiyor. Kalan: ₺50,00")));

    // The card still holds 50, so 50 of the 120 is applied and 70 is change.
    QTest::keyClicks(editor->field(Field::cash), QStringLiteral("120"));
    editor->setInputs(tl(100), false, false);
    EXPECT_EQ(editor->summary()->changeText(), QStringLiteral("Para Üstü: ₺70,00"));
    ASSERT_TRUE(render(*editor, QSize(360, 340), QStringLiteral("mixed_split_change_360")));
    editor->setInputs(tl(100), false, true);  // blocked payments
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    EXPECT_TRUE(editor->cancelButton()->isEnabled());
    log_.clear();
    // Cancelling works while payments are blocked, and it empties the cash field too.
    editor->cancelButton()->click();
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("cancel")));
    EXPECT_EQ(editor->field(Field::cash)->text(), QString());
}

}  // namespace
}  // namespace korvala::testing
