/*
 * Opens the counter's money dialogs over windows of two sizes, types amounts or clicks a preset,
 * and saves a picture of the result. counterWindow() builds the window behind the dialog, and
 * expectShown() does the shared checks: the dialog is no larger than the window, no label is
 * reported as clipped, and the picture is written.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/shared_screens/themed_fixture.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/sales/discount_dialog.h"
#include "presentation/widgets/sales/mixed_payment_editor.h"
#include "support/dialog_picture.h"
#include "support/lira.h"

namespace korvala::testing {
namespace {

// The counter's money dialogs over a window of the sizes a counter screen has, with amounts of
// the widest kind (thousands, change, a kuruş part): each fits the window and cuts no word.
class CounterDialogPicturesTest : public ThemedTest {
protected:
    std::unique_ptr<QWidget> counterWindow(const QSize& size) {
        auto window = std::make_unique<QWidget>(root_.get(), Qt::Window);
        window->setProperty("posRole", QStringLiteral("page"));
        window->setAttribute(Qt::WA_StyledBackground);
        window->resize(size);
        window->show();
        return window;
    }
    static void expectShown(QWidget& window, QWidget& dialog, const QString& name) {
        // Pending layout and paint events have to run first, or the sizes and label widths could
        // be those of an earlier state.
        QCoreApplication::processEvents();
        EXPECT_LE(dialog.width(), window.width()) << name.toStdString();
        EXPECT_LE(dialog.height(), window.height()) << name.toStdString();
        // Joining the list makes a failure print the clipped texts themselves.
        EXPECT_EQ(clippedLabels(dialog).join(u'\n').toStdString(), "") << name.toStdString();
        EXPECT_TRUE(saveOverWindow(window, dialog, name));
    }

    static inline const QSize kSizes[] = {{1280, 720}, {800, 600}};
};

TEST_F(CounterDialogPicturesTest, CashDialogWithChange) {
    for (const QSize& size : kSizes) {
        const auto window = counterWindow(size);
        CashPaymentDialog dialog(tl(1874.35), [](MoneyCents) {}, window.get());
        dialog.show();
        // 2000 against 1874,35 leaves 125,65 of change, so the picture is taken with change to
        // show.
        QTest::keyClicks(&dialog, QStringLiteral("2000"));
        expectShown(*window, dialog, QStringLiteral("cash_dialog_change_%1").arg(size.width()));
    }
}

TEST_F(CounterDialogPicturesTest, DiscountDialogByPercentage) {
    for (const QSize& size : kSizes) {
        const auto window = counterWindow(size);
        DiscountDialog dialog(MoneyCents::zero, tl(1874.35), [](MoneyCents) {}, window.get());
        // The qualified call picks the inherited show(), whatever DiscountDialog declares under
        // that name.
        dialog.QDialog::show();
        QCoreApplication::processEvents();
        for (QPushButton* chip : dialog.findChildren<QPushButton*>()) {
            if (chip->text() == QStringLiteral("%15")) QTest::mouseClick(chip, Qt::LeftButton);
        }
        // 15% of 1874,35 is 281,1525, which becomes 28115 kuruş.
        EXPECT_EQ(dialog.model().discount(), MoneyCents(28115));
        expectShown(*window, dialog, QStringLiteral("discount_dialog_percent_%1").arg(size.width()));
    }
}

TEST_F(CounterDialogPicturesTest, MixedPaymentEditorWithCardCashAndDebt) {
    for (const QSize& size : kSizes) {
        const auto window = counterWindow(size);
        MixedPaymentEditor editor(MixedPaymentEditor::Callbacks{}, window.get());
        // The flag makes the editor a window of its own although it has a parent, so it can be
        // pictured like the dialogs.
        editor.setWindowFlag(Qt::Window);
        editor.resize(420, std::min(size.height(), editor.sizeHint().height()));
        editor.setInputs(tl(1874.35), true, false);
        editor.show();
        // 1000 by card leaves 874,35, so 900 in cash gives 25,65 of change.
        QTest::keyClicks(editor.field(MixedPaymentEditor::Field::card), QStringLiteral("1000"));
        QTest::keyClicks(editor.field(MixedPaymentEditor::Field::cash), QStringLiteral("900"));
        editor.setInputs(tl(1874.35), true, false);
        expectShown(*window, editor, QStringLiteral("mixed_payment_editor_%1").arg(size.width()));
    }
}

}  // namespace
}  // namespace korvala::testing
