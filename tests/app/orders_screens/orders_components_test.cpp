/*
 * Drives a home page card, an inline quantity field and an order action bar with clicks, keys and
 * focus changes, then compares the texts they show and what they report. The card and the bar
 * report through callbacks that append to a string list, so one comparison covers which calls
 * came, how many and in what order. The quantity field reports through signals, which spies count.
 * The expected texts are Turkish, so a changed label fails here as well.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "presentation/pages/home/order_pipeline_card.h"
#include "presentation/pages/orders/components/inline_quantity_field.h"
#include "presentation/pages/orders/components/orders_quick_action_bar.h"
#include "presentation/widgets/elided_label.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

TEST(OrderPipelineCard, TilesShowTheSummaryAndLeadToTheirChips) {
    DashboardOrderSummary summary;
    summary.waitingCount = 3;
    summary.preparingCount = 0;
    summary.readyCount = 12;
    summary.deliveredCount = 1047;
    QStringList went;
    OrderPipelineCard card(summary, [&went](const QString& location) { went << location; });
    card.resize(640, 160);
    card.show();
    // Delivers the pending show and layout events, so the width and spacing checks below read the
    // final geometry.
    QCoreApplication::processEvents();

    struct Expected {
        QString label;
        QString count;
        QString location;
    };
    const std::vector<Expected> expected{
        {QStringLiteral("Yeni"), QStringLiteral("3"), QStringLiteral("/orders?status=created")},
        {QStringLiteral("Hazırlanıyor"), QStringLiteral("0"), QStringLiteral("/orders?status=preparing")},
        {QStringLiteral("Hazır"), QStringLiteral("12"), QStringLiteral("/orders?status=ready")},
        {QStringLiteral("Teslim"), QStringLiteral("1047"), QStringLiteral("/orders?status=delivered")},
    };
    // Stops the test on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(card.badges().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].label.toStdString());
        PipelineBadge* badge = card.badges()[i];
        EXPECT_EQ(badge->label()->fullText(), expected[i].label);
        EXPECT_EQ(badge->countLabel()->text(), expected[i].count);
        // All tiles write to the same list, so it is emptied first. The mouse click and the Return
        // key must then add one identical location each.
        went.clear();
        QTest::mouseClick(badge, Qt::LeftButton);
        badge->setFocus();
        QTest::keyClick(badge, Qt::Key_Return);
        EXPECT_EQ(went, (QStringList{expected[i].location, expected[i].location}));
        // Equal widths, 8 apart.
        if (i > 0) {
            EXPECT_EQ(badge->width(), card.badges()[0]->width());
            // QRect::right() is x + width - 1, hence the extra 1. A badge at 0 that is 100 wide
            // has right 99, and a neighbour at 108 gives 108 - 99 - 1 = 8.
            EXPECT_EQ(badge->x() - card.badges()[i - 1]->geometry().right() - 1, 8);
        }
    }
    went.clear();
    card.seeAllButton()->click();
    EXPECT_EQ(went, QStringList{QStringLiteral("/orders")});

    // An empty summary still leads everywhere.
    OrderPipelineCard empty(DashboardOrderSummary{}, [&went](const QString& location) { went << location; });
    for (PipelineBadge* badge : empty.badges()) EXPECT_EQ(badge->countLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(pipelineTiles(DashboardOrderSummary{}).back().route, QStringLiteral("/orders?status=delivered"));
}

TEST(InlineQuantityField, TypingKeepsTheLeadingNumber) {
    struct Case {
        QString start;
        int cursor;
        QString typed;
        QString shown;
    };
    // The typed text goes in at the cursor and the result is cut back to its leading number. An x
    // at position 1 of 125 makes 1x25, which leaves 1, so the 25 behind it goes too.
    for (const Case& c : std::vector<Case>{
             {QString(), 0, QStringLiteral("12,5"), QStringLiteral("12,5")},
             {QString(), 0, QStringLiteral("0.25"), QStringLiteral("0.25")},
             // A letter inside a number is dropped with everything after it.
             {QStringLiteral("125"), 1, QStringLiteral("x"), QStringLiteral("1")},
             // So is a second separator.
             {QStringLiteral("1,25"), 2, QStringLiteral("."), QStringLiteral("1,")},
             {QStringLiteral("3"), 1, QStringLiteral("kg"), QStringLiteral("3")},
         }) {
        SCOPED_TRACE((c.start + QStringLiteral(" + ") + c.typed).toStdString());
        InlineQuantityField field(1.0);
        field.show();
        field.setText(c.start);
        // Has to follow setText, which leaves a line edit's cursor at the end.
        field.setCursorPosition(c.cursor);
        typeText(&field, c.typed);
        EXPECT_EQ(field.text(), c.shown);
    }
    // Whole numbers show no decimals, the separator is a comma, and at most three decimals remain.
    EXPECT_EQ(InlineQuantityField::formatQuantity(3.0), QStringLiteral("3"));
    EXPECT_EQ(InlineQuantityField::formatQuantity(1.25), QStringLiteral("1,25"));
    EXPECT_EQ(InlineQuantityField::formatQuantity(0.3333333), QStringLiteral("0,333"));
}

TEST(InlineQuantityField, EnterAndFocusLossCommit) {
    QWidget window;
    auto* field = new InlineQuantityField(2.0, &window);
    auto* other = new QPushButton(QStringLiteral("başka"), &window);
    other->move(0, 40);
    window.show();
    // A widget has keyboard focus only in the active window, and the commits below depend on
    // gaining and losing it.
    QApplication::setActiveWindow(&window);
    QSignalSpy changed(field, &InlineQuantityField::quantityChanged);
    QSignalSpy removed(field, &InlineQuantityField::removeRequested);

    field->setFocus();
    field->setText(QStringLiteral("1,5"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->hasFocus());
    ASSERT_EQ(changed.count(), 1);
    // takeFirst also removes the record, so the later check for zero changes covers only what
    // happens after this commit.
    EXPECT_DOUBLE_EQ(changed.takeFirst().at(0).toDouble(), 1.5);

    field->setFocus();
    // Zero asks for removal instead of reporting a quantity of 0.
    field->setText(QStringLiteral("0"));
    other->setFocus();
    EXPECT_EQ(removed.count(), 1);

    // Unreadable text puts the shown quantity back and reports nothing.
    field->setFocus();
    // The text returns to 2, the constructor's quantity, and not to the 1,5 committed earlier: a
    // commit only reports, and nothing has called setQuantity since.
    field->setText(QStringLiteral(","));
    other->setFocus();
    EXPECT_EQ(field->text(), QStringLiteral("2"));
    EXPECT_EQ(changed.count(), 0);

    // A quantity from outside is not written over the user's typing.
    field->setFocus();
    field->setText(QStringLiteral("7"));
    field->setQuantity(4.0);
    EXPECT_EQ(field->text(), QStringLiteral("7"));
    other->setFocus();
    field->setQuantity(4.0);
    EXPECT_EQ(field->text(), QStringLiteral("4"));
}

TEST(OrdersQuickActionBar, EveryButtonAnswersEvenWithNothingSelected) {
    // The callbacks hold this list by reference, so it is declared before the bar and outlives it.
    QStringList calls;
    OrdersQuickActionBar::Actions actions;
    actions.selectAll = [&calls] { calls << QStringLiteral("all"); };
    actions.changeStatus = [&calls](const QString& status) { calls << status; };
    actions.cancel = [&calls] { calls << QStringLiteral("cancel"); };
    actions.remove = [&calls] { calls << QStringLiteral("delete"); };
    actions.leave = [&calls] { calls << QStringLiteral("leave"); };
    OrdersQuickActionBar bar(std::move(actions));
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("0 Seçildi"));
    QStringList labels;
    for (QPushButton* button : bar.buttons()) {
        // click() does nothing on a disabled button, so a disabled one would also leave a gap in
        // the calls.
        EXPECT_TRUE(button->isEnabled());
        labels << button->accessibleName();
        button->click();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Tümünü Seç"), QStringLiteral("Hazırlanıyor"), QStringLiteral("Hazır"),
                                   QStringLiteral("İptal"), QStringLiteral("Sil"), QStringLiteral("Vazgeç")}));
    // Both status buttons share changeStatus and differ only in the key they pass.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("all"), QStringLiteral("preparing"), QStringLiteral("ready"),
                                  QStringLiteral("cancel"), QStringLiteral("delete"), QStringLiteral("leave")}));
}

}  // namespace
}  // namespace korvala::testing
