/*
 * Works the cash panel, the end-of-day page and the reports page with mouse and keyboard events,
 * then waits on what the widgets show for the outcome. Actions that open a dialog fetch it through
 * `DayDriver`, fill it in and confirm it. The waits for an outcome run up to a minute, and their
 * result is the return value, which the tests assert on before going further. The opening cash and
 * the expenses feed the expected cash that a count is compared with, so the closing test enters
 * them before it saves the count.
 */
#include "day_closing_steps.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "day_driver.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/pages/end_of_day_expenses.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/pages/end_of_day_whatsapp_dialog.h"
#include "presentation/pages/reports/reports_controls.h"
#include "presentation/pages/reports_page.h"
#include "presentation/widgets/painted_box.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "support/test_paths.h"
#include "support/typed_text.h"

namespace korvala::testing {

namespace {

// Replaces the whole content: the click gives the field focus, and selecting everything before
// Delete keeps an earlier amount from running into the new one. `field` must not be null.
void closingTypeInto(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

// The toggle "Harcamaları İncele (n)" names how many expenses the day's report holds.
int closingExpenseCount(const EndOfDayCashPanel& cash) {
    const QPushButton* toggle = cash.expenses()->toggleButton();
    // A hidden toggle counts as zero expenses, whatever text it still carries.
    if (!toggle->isVisibleTo(cash.window())) return 0;
    // The number is read out of the brackets: "Harcamaları İncele (3)" gives 3, a text without
    // such brackets gives 0.
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("\\((\\d+)\\)")).match(toggle->text());
    return count.hasMatch() ? count.captured(1).toInt() : 0;
}

}  // namespace

// The texts come grouped by widget kind, labels first and payment rows last, so a position in the
// list says nothing about the place on the page. A text shown by several widgets is listed once
// for each, which lets a caller count them. A null `root` gives an empty list.
QStringList closingShownTexts(const QWidget* root) {
    QStringList texts;
    if (!root) return texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Visibility is asked relative to `root`, so a hidden ancestor above it does not empty the
        // list.
        if (label->isVisibleTo(root) && !label->text().isEmpty()) texts << label->text();
    }
    for (const QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty()) texts << button->text();
    }
    // Lines, tiles and payment rows draw their own texts.
    for (const PaintedLine* line : root->findChildren<PaintedLine*>()) {
        if (line->isVisibleTo(root)) texts << line->texts();
    }
    for (const EndOfDayMetricTile* tile : root->findChildren<EndOfDayMetricTile*>()) {
        if (tile->isVisibleTo(root)) texts << tile->labelText() << tile->valueText();
    }
    for (const EndOfDayPaymentBreakdown* payment : root->findChildren<EndOfDayPaymentBreakdown*>()) {
        if (payment->isVisibleTo(root)) texts << payment->rowTexts();
    }
    return texts;
}

bool closingSetOpeningCash(DayDriver& app, EndOfDayPage& page, const QString& amount) {
    EndOfDayCashPanel* cash = page.cashPanel();
    QTest::mouseClick(cash->openingButton(), Qt::LeftButton);
    auto* dialog = app.awaitDialog<QDialog>();
    // The type is plain `QDialog`, so the object name is what tells this dialog from another one
    // that happens to be open.
    if (!dialog || dialog->objectName() != QLatin1String("openingCashDialog")) {
        ADD_FAILURE() << "no opening cash dialog";
        return false;
    }
    closingTypeInto(dialog->findChild<QLineEdit*>(QStringLiteral("openingCashField")), amount);
    app.shotWithDialog(QStringLiteral("70_opening_cash"));
    // Taken before the confirming click because the wait compares against it. The amount must
    // differ from the one shown: setting 100 over 100 leaves the text as it was and the wait runs
    // out.
    const QString before = cash->openingButton()->text();
    QTest::mouseClick(dialog->findChild<PosDialogFooter*>()->confirmButton(), Qt::LeftButton);
    // The stored opening comes back with the day's report read again.
    const bool isShown = QTest::qWaitFor([&] {
        return cash->openingButton()->text() != before && !cash->model().isSaving() && cash->openingButton()->isEnabled();
    }, 60'000);
    EXPECT_TRUE(isShown) << "the opening cash stayed " << before.toStdString();
    return isShown;
}

bool closingAddExpense(DayDriver& app, EndOfDayPage& page, const QString& category, const QString& amount,
                       const QString& description) {
    EndOfDayCashPanel* cash = page.cashPanel();
    // The baseline for the wait below: a first expense takes the count from 0 to 1.
    const int before = closingExpenseCount(*cash);
    QTest::mouseClick(cash->expenses()->addButton(), Qt::LeftButton);
    auto* dialog = app.awaitDialog<AddExpenseDialog>();
    if (!dialog) return false;
    QComboBox* categories = dialog->categoryBox();
    categories->setFocus();
    // Walks down from the current entry without wrapping round, so a category above it is not
    // reached. The bound on the presses ends the loop for a name the list does not hold, and the
    // check after it reports that.
    for (int presses = 0; presses < categories->count() && categories->currentText() != category; ++presses) {
        QTest::keyClick(categories, Qt::Key_Down);
    }
    EXPECT_EQ(categories->currentText(), category);
    closingTypeInto(dialog->amountField(), amount);
    closingTypeInto(dialog->descriptionField(), description);
    app.shotWithDialog(QStringLiteral("71_expense"));
    // Becomes null once the dialog is deleted, so the wait can ask about it without touching a
    // dead object.
    const QPointer<AddExpenseDialog> alive(dialog);
    QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
    const bool isStored = QTest::qWaitFor([&] { return alive.isNull() && closingExpenseCount(*cash) == before + 1; }, 60'000);
    EXPECT_TRUE(isStored) << "the expense dialog stayed open or the day lists no new expense";
    return isStored;
}

bool closingSaveCount(DayDriver& app, EndOfDayPage& page, const QString& counted) {
    EndOfDayCashPanel* cash = page.cashPanel();
    closingTypeInto(cash->countedField(), counted);
    if (!QTest::qWaitFor([&] { return cash->banner()->isVisible() && cash->saveButton()->isVisible(); }, 5000)) {
        ADD_FAILURE() << "no difference banner for " << counted.toStdString();
        return false;
    }
    app.shot(QStringLiteral("72_counted"));
    QTest::mouseClick(cash->saveButton(), Qt::LeftButton);
    const bool isStored = QTest::qWaitFor([&] {
        // Both must hold: the button no longer offers to save, and the field is locked. A later
        // call could not type another amount into a locked field.
        return cash->saveButton()->text() != CashCountModel::saveLabel && cash->countedField()->isReadOnly();
    }, 60'000);
    EXPECT_TRUE(isStored) << cash->saveButton()->text().toStdString() << " " << cash->statusLabel()->text().toStdString();
    return isStored;
}

bool closingPrintZReport(DayDriver& app, EndOfDayPage& page) {
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    // Covers the page's preparation only; a caller that needs the printed text waits for the
    // printer's job file itself.
    const bool isQueued = QTest::qWaitFor([&] { return !page.isPrinting() && page.printButton()->isEnabled(); }, 60'000);
    EXPECT_TRUE(isQueued) << "the printout is still being prepared";
    app.shot(QStringLiteral("73_z_report_queued"));
    return isQueued;
}

bool closingSendWhatsApp(DayDriver& app, EndOfDayPage& page, QString& text) {
    QTest::mouseClick(page.whatsappButton(), Qt::LeftButton);
    auto* dialog = app.awaitDialog<EndOfDayWhatsAppDialog>();
    if (!dialog) return false;
    // Read before sending, since the dialog may be gone afterwards. Without a dialog `text` stays
    // untouched.
    text = dialog->preview()->toPlainText();
    app.shotWithDialog(QStringLiteral("74_whatsapp"));
    const QPointer<EndOfDayWhatsAppDialog> alive(dialog);
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    // Hidden or deleted both count as closed. This does not tell which way the report went: the
    // test looks for it in the cloud, or in the shared file when the cloud is gone.
    const bool isSent = QTest::qWaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 60'000);
    EXPECT_TRUE(isSent) << "the WhatsApp dialog stayed open";
    return isSent;
}

bool closingExport(DayDriver& app, ReportsPage& page, const QString& label) {
    ExportMenu* menu = page.exportMenu();
    QAction* item = nullptr;
    for (QAction* action : menu->itemMenu()->actions()) {
        // Part of the item's text is enough; if several items match, the last one is taken.
        if (action->text().contains(label)) item = action;
    }
    if (!item) {
        ADD_FAILURE() << "no export item " << label.toStdString();
        return false;
    }
    // The menu runs its own loop while open: the click on the item comes from a timer.
    bool isClicked = false;
    QTimer picker;
    picker.setInterval(50);
    QObject::connect(&picker, &QTimer::timeout, &picker, [&] {
        QMenu* items = menu->itemMenu();
        // Until the menu is on screen and the item has a place in it, there is nothing to click;
        // the next tick, 50 ms later, looks again.
        if (!items->isVisible() || items->actionGeometry(item).isEmpty()) return;
        // Stopped before the click so that no further tick picks the item a second time.
        picker.stop();
        app.shot(QStringLiteral("74_export_menu"));
        items->grab().save(buildPath(QStringLiteral("screens/day/74_export_menu_items.png")));
        isClicked = true;
        QTest::mouseClick(items, Qt::LeftButton, Qt::NoModifier, items->actionGeometry(item).center());
    });
    // Closes a menu nobody picked from, so that the click that opened it can return. With `picker`
    // as its context the call is dropped when the function ends, and so cannot reach the captured
    // locals after that.
    QTimer::singleShot(5000, &picker, [&] {
        picker.stop();
        menu->itemMenu()->close();
    });
    // Has to run before the click below, which does not return while the menu is open.
    picker.start();
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_TRUE(isClicked) << "the export menu never opened";
    if (!isClicked) return false;
    const bool isDone = QTest::qWaitFor([&] { return !page.isExporting(); }, 60'000);
    EXPECT_TRUE(isDone) << "the export never ended";
    return isDone;
}

bool closingShowTab(ReportsPage& page, int index, const QString& expected) {
    QTabBar* tabs = page.controls()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    const bool isShown = QTest::qWaitFor([&] {
        // The index alone changes before the figures have to be there, so the expected text is
        // looked for on the current tab's widget as well.
        return page.currentTab() == index && closingShownTexts(page.tabView()->currentWidget()).contains(expected);
    }, 60'000);
    EXPECT_TRUE(isShown) << "tab " << index << " shows no " << expected.toStdString() << ": "
                         << closingShownTexts(page.tabView()->currentWidget()).join(u'|').toStdString();
    return isShown;
}

}  // namespace korvala::testing
