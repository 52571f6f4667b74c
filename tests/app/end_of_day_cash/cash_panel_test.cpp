/*
 * Drives the end-of-day cash panel through typed text, key presses and clicks, then checks what
 * reached the stored rows, the notices and the sync requests. A test opens the panel with
 * openPanel(), acts on it, calls settle() once a dialog has closed, and compares storedCounts() or
 * storedExpenses() with short strings. A stored count reads opening/counted/expected/difference in
 * hundredths of a lira, then its note or "-". For a real count the difference is counted minus
 * expected, so a shortage is negative. The suite is an alias of the shared fixture, which gives it
 * its own name and backend list without a second class.
 */
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "panel_fixture.h"

namespace korvala::testing {
namespace {

using CashPanelWritesTest = CashPanelTest;

// Looks once and does not wait, so it finds a dialog only if it is already up when the click
// returns. Null is a normal answer: it means that no such question was asked.
QDialog* shownDialog(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A dismissed dialog can stay among the top-level widgets until it is deleted, so
        // visibility is checked along with the name.
        if (top->objectName() == QLatin1String(name) && top->isVisible()) return qobject_cast<QDialog*>(top);
    }
    return nullptr;
}

// The same single look for the permission refusal. Tests read null as "the action was allowed", so
// an earlier refusal has to be closed before the next attempt.
QDialog* accessDenied() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("accessDeniedDialog") && top->isVisible()) return qobject_cast<QDialog*>(top);
    }
    return nullptr;
}

// A count saved from the field locks the day: everything that writes is read-only and the
// button unlocks, for an admin only; the next save stores the new count and locks again.
TEST_P(CashPanelWritesTest, ASavedCountLocksTheDayUntilAnAdminUnlocksIt) {
    // Seeds an opening amount of ₺500,00. This row leaves the day open, as the hidden save button
    // and the editable field below show.
    actions().saveCount(MoneyCents(50000), at(9), MoneyCents(50000), MoneyCents(0));
    EndOfDayCashPanel& panel = openPanel();
    EXPECT_EQ(panel.openingButton()->text(), QStringLiteral("₺500,00  ✎"));
    EXPECT_FALSE(panel.saveButton()->isVisible());
    // The letter is dropped while typing, which leaves 499,5, or 49950. Against the expected 50000
    // that is -50, the ₺0,50 shortage in the banner.
    typeInto(panel.countedField(), QStringLiteral("49x9,5"));
    EXPECT_EQ(panel.countedField()->text(), QStringLiteral("499,5"));
    EXPECT_TRUE(panel.banner()->isVisible());
    EXPECT_EQ(panel.bannerText()->text(), QStringLiteral("Kasa açığı var"));
    EXPECT_EQ(panel.bannerAmount()->text(), QStringLiteral("-₺0,50"));
    EXPECT_EQ(shown(panel.saveButton()), CashCountModel::saveLabel);
    // Taken after the seeding, so that the later checks measure only what the panel itself asks
    // for.
    const int requests = syncRequests();

    // Return in the field saves just as the button does. The difference of ₺0,50 is far too small
    // to bring up a question first.
    QTest::keyClick(panel.countedField(), Qt::Key_Return);
    EXPECT_EQ(storedCounts().last(), QStringLiteral("50000/49950/50000/-50 -"));
    EXPECT_EQ(panelNotices_, QStringList{QStringLiteral("green ✓ Gün sonu kasa sayımı başarıyla kaydedildi.")});
    EXPECT_EQ(syncRequests(), requests + 1);
    // Reads the widgets anew at each call, so one lambda serves before, during and after the
    // unlock. The save button is left out because it stays usable as the unlock button.
    const auto isLocked = [&panel] {
        return panel.countedField()->isReadOnly() && !panel.counterButton()->isEnabled() &&
               !panel.openingButton()->isEnabled() && !panel.expenses()->addButton()->isEnabled();
    };
    EXPECT_EQ(shown(panel.saveButton()), CashCountModel::unlockLabel);
    EXPECT_TRUE(isLocked());

    // A cashier may record payments but not unlock.
    panel.saveButton()->click();
    QDialog* denied = accessDenied();
    ASSERT_NE(denied, nullptr);
    EXPECT_TRUE(denied->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))->text().endsWith(QStringLiteral("(İşlem: Gün Sonu Kilidi Açma)")));
    denied->reject();
    settle();
    EXPECT_TRUE(isLocked());

    // The user changes while the same panel stays open, so the permission has to be judged at the
    // click and not when the panel was built.
    signIn(userWith(UserRole::admin));
    panel.saveButton()->click();
    EXPECT_EQ(accessDenied(), nullptr);
    // Unlocking leads to the update label, not the save label, because the day already has a saved
    // count.
    EXPECT_EQ(shown(panel.saveButton()), CashCountModel::updateLabel);
    EXPECT_FALSE(panel.countedField()->isReadOnly());
    typeInto(panel.countedField(), QStringLiteral("500"));
    EXPECT_EQ(panel.bannerText()->text(), QStringLiteral("Kasa tam — fark yok"));
    panel.saveButton()->click();
    EXPECT_EQ(storedCounts().last(), QStringLiteral("50000/50000/50000/0 -"));
    EXPECT_EQ(shown(panel.saveButton()), CashCountModel::unlockLabel);
    EXPECT_TRUE(isLocked());
    // Two saves make two requests; the refused unlock and the granted one add none.
    EXPECT_EQ(syncRequests(), requests + 2);
}

// A refused save shows why and stores nothing; the panel stays as it was and can save again.
TEST_P(CashPanelWritesTest, RefusedSavesStoreNothingAndKeepThePanelUsable) {
    EndOfDayCashPanel& panel = openPanel();
    typeInto(panel.countedField(), QStringLiteral("100"));
    // The lock is global to the process. It is lifted right after the click and before the first
    // ASSERT, since a failing ASSERT leaves the test at once and would keep the lock on for the
    // tests that follow.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    panel.saveButton()->click();
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    // Must be an ASSERT: front() on an empty list is undefined.
    ASSERT_EQ(panelNotices_.size(), 1);
    // Only the start of the message is pinned, so the detail after it may change freely.
    EXPECT_TRUE(panelNotices_.front().startsWith(QStringLiteral("red Sayım kaydedilirken hata oluştu: Merkezi kesim kilidi devrede.")))
        << panelNotices_.front().toStdString();
    EXPECT_TRUE(storedCounts().isEmpty());
    EXPECT_TRUE(panel.saveButton()->isEnabled());
    EXPECT_EQ(shown(panel.saveButton()), CashCountModel::saveLabel);

    // Reports only: the screen's guard refuses before anything is tried.
    signIn(userWith(UserRole::staff, {QStringLiteral("reports:view")}));
    panel.saveButton()->click();
    QDialog* denied = accessDenied();
    ASSERT_NE(denied, nullptr);
    EXPECT_TRUE(denied->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))->text().endsWith(QStringLiteral("(İşlem: Gün Sonu Kasa Sayımı)")));
    denied->reject();
    EXPECT_TRUE(storedCounts().isEmpty());
    // A missing permission is told by the dialog alone, so the list still holds just the notice
    // from the maintenance lock.
    EXPECT_EQ(panelNotices_.size(), 1);
    EXPECT_EQ(syncRequests(), 0);

    signIn(userWith(UserRole::cashier));
    // Key_Enter is the keypad key, which Qt reports apart from Key_Return; both have to save.
    QTest::keyClick(panel.countedField(), Qt::Key_Enter);
    // The 100 typed at the start has outlived both refusals. With no opening cash the expected
    // amount is 0, so the whole 10000 is the difference, and at ₺100,00 it is still below the
    // limit for a question.
    EXPECT_EQ(storedCounts(), QStringList{QStringLiteral("0/10000/0/10000 -")});
}

// A count further than ₺1.000 from the expected cash, and a payout past what the drawer should
// hold, are asked about first: "Vazgeç" stores nothing and leaves the entry as typed, the
// confirm stores it. Near the expected cash nothing is asked.
TEST_P(CashPanelWritesTest, AFarCountAndAPayoutPastTheDrawerAskFirst) {
    EndOfDayCashPanel& panel = openPanel();
    panel.expenses()->addButton()->click();
    auto* add = waitForDialog<AddExpenseDialog>("addExpenseDialog");
    ASSERT_NE(add, nullptr);
    // The day has no opening cash, sales or expenses, so the drawer should hold 0 and this payout
    // would take it below that.
    typeInto(add->amountField(), QStringLiteral("1.337,70"));
    footerOf(add)->confirmButton()->click();
    QDialog* payout = shownDialog("payoutQuestion");
    ASSERT_NE(payout, nullptr);
    EXPECT_EQ(payout->findChild<QLabel*>(QStringLiteral("cashQuestionText"))->text(),
              QStringLiteral("Kasada beklenen nakit ₺0,00; bu çıkış (₺1.337,70) kasayı eksiye düşürür. "
                             "Yine de kasadan düşülsün mü?"));
    footerOf(payout)->cancelButton()->click();
    settle();
    EXPECT_TRUE(storedExpenses().isEmpty());
    // The question lies over the expense dialog, and cancelling closes just the question. The same
    // dialog can therefore be confirmed again below without typing the amount anew.
    ASSERT_TRUE(add->isVisible());
    EXPECT_EQ(add->amountField()->text(), QStringLiteral("1.337,70"));
    footerOf(add)->confirmButton()->click();
    payout = shownDialog("payoutQuestion");
    ASSERT_NE(payout, nullptr);
    footerOf(payout)->confirmButton()->click();
    settle();
    EXPECT_EQ(storedExpenses().size(), 1);
    // 0 less the payout of 1.337,70. The expected cash may go negative once the user has agreed to
    // it.
    EXPECT_EQ(panel.expectedLabel()->text(), QStringLiteral("-₺1.337,70"));

    // Kept for comparison instead of expecting an empty list, so that the check concerns the
    // cancelled save alone.
    const QStringList countsBefore = storedCounts();
    // 500,00 - (-1.337,70) = 1.837,70, which is past the ₺1.000 limit. The distance from the
    // expected cash counts, not the size of the typed amount.
    typeInto(panel.countedField(), QStringLiteral("500"));
    panel.saveButton()->click();
    QDialog* far = shownDialog("countDifferenceQuestion");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->findChild<QLabel*>(QStringLiteral("cashQuestionText"))->text(),
              QStringLiteral("Sayılan tutar (₺500,00) beklenen nakitten (-₺1.337,70) ₺1.837,70 fazla. "
                             "Fark büyük; sayım yine de kaydedilsin mi?"));
    footerOf(far)->cancelButton()->click();
    settle();
    EXPECT_EQ(storedCounts(), countsBefore);
    EXPECT_EQ(panel.countedField()->text(), QStringLiteral("500"));
    panel.saveButton()->click();
    far = shownDialog("countDifferenceQuestion");
    ASSERT_NE(far, nullptr);
    footerOf(far)->confirmButton()->click();
    settle();
    // The confirmed save stores the same figures in hundredths: 50000 - (-133770) = 183770.
    EXPECT_EQ(storedCounts().last(), QStringLiteral("0/50000/-133770/183770 -"));
}

// The opening cash stores itself at once with the day's saved count, never a count typed but
// not saved; "İptal" changes nothing and an empty "Uygula" is 0.
TEST_P(CashPanelWritesTest, TheOpeningCashStoresWithoutTheTypedCount) {
    EndOfDayCashPanel& panel = openPanel();
    // Typed but never saved in this test. It must neither get into the opening-only row nor be
    // wiped from the field when that row is stored.
    typeInto(panel.countedField(), QStringLiteral("1.000"));
    panel.openingButton()->click();
    QDialog* dialog = waitForDialog("openingCashDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("openingCashField"));
    EXPECT_EQ(field->text(), QString());
    // The letter o is dropped, so 15o0 becomes 150 and is stored as 15000.
    typeInto(field, QStringLiteral("15o0"));
    footerOf(dialog)->confirmButton()->click();
    settle();
    // Counted is 0 and so is the difference, although 15000 is expected: nobody has counted yet,
    // so no shortage of 15000 may be recorded. The note tells this row from a real count of zero.
    EXPECT_EQ(storedCounts(), QStringList{QStringLiteral("15000/0/15000/0 [OPENING_ONLY]")});
    EXPECT_EQ(panel.openingButton()->text(), QStringLiteral("₺150,00  ✎"));
    EXPECT_EQ(panel.countedField()->text(), QStringLiteral("1.000"));
    // An opening-only row does not lock the day; the typed count can still be saved as a first
    // count.
    EXPECT_EQ(shown(panel.saveButton()), CashCountModel::saveLabel);

    panel.openingButton()->click();
    dialog = waitForDialog("openingCashDialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog starts from the stored amount in its full format, whereas it was empty while no
    // opening cash was stored.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("openingCashField"))->text(), QStringLiteral("150,00"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(storedCounts(), QStringList{QStringLiteral("15000/0/15000/0 [OPENING_ONLY]")});

    panel.openingButton()->click();
    dialog = waitForDialog("openingCashDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("openingCashField"))->clear();
    footerOf(dialog)->confirmButton()->click();
    settle();
    // Still one entry after the second store, so the new opening amount takes the place of the old
    // one.
    EXPECT_EQ(storedCounts(), QStringList{QStringLiteral("0/0/0/0 [OPENING_ONLY]")});
    EXPECT_EQ(panel.openingButton()->text(), QStringLiteral("₺0,00  ✎"));
}

// The sheet's total goes into the counted field on transfer or Enter, while Escape leaves the
// field as it was. Each opening starts with an empty sheet.
TEST_P(CashPanelWritesTest, TheBanknoteCounterHandsItsTotalOverAndADismissedOneNothing) {
    EndOfDayCashPanel& panel = openPanel();
    panel.counterButton()->click();
    auto* sheet = waitForDialog<EndOfDayDenominationSheet>("denominationSheet");
    ASSERT_NE(sheet, nullptr);
    // Anchored to the bottom edge of the window.
    EXPECT_EQ(sheet->geometry().bottom(), panel.window()->geometry().bottom());
    // 3 x 200 + 2 x 5 + 12,50 = 622,50, which puts the ₺200 note in row 0 and the ₺5 note in row
    // 5.
    typeInto(sheet->countField(0), QStringLiteral("3"));
    typeInto(sheet->countField(5), QStringLiteral("2"));
    typeInto(sheet->otherCoinsField(), QStringLiteral("12,50"));
    EXPECT_EQ(sheet->totalLabel()->text(), QStringLiteral("₺622,50"));
    sheet->transferButton()->click();
    settle();
    EXPECT_EQ(panel.countedField()->text(), QStringLiteral("622,50"));
    // The handover has to reach the model as well as the field, since the two are separate state.
    EXPECT_EQ(panel.model().counted().value(), 62250);

    panel.counterButton()->click();
    sheet = waitForDialog<EndOfDayDenominationSheet>("denominationSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->totalLabel()->text(), QStringLiteral("₺0,00"));
    // Minus on an empty row leaves it empty; it neither goes below zero nor writes a 0.
    sheet->minusButton(1)->click();
    EXPECT_EQ(sheet->countField(1)->text(), QString());
    typeInto(sheet->countField(2), QStringLiteral("7"));
    sheet->plusButton(2)->click();
    EXPECT_EQ(sheet->countField(2)->text(), QStringLiteral("8"));
    // A row takes five digits at most, so the sixth is ignored.
    typeInto(sheet->countField(3), QStringLiteral("123456"));
    EXPECT_EQ(sheet->countField(3)->text(), QStringLiteral("12345"));
    // + and − on the focused row.
    QTest::keyClick(sheet->countField(3), Qt::Key_Minus);
    EXPECT_EQ(sheet->count().count(3), 12344);
    QTest::keyClick(sheet->countField(3), Qt::Key_Escape);
    settle();
    // The sheet held a large total when Escape closed it, yet the field keeps the amount handed
    // over the first time.
    EXPECT_EQ(panel.countedField()->text(), QStringLiteral("622,50"));

    // Enter hands a zero total over: counted.
    panel.countedField()->clear();
    // clear() is a change made by code, for which QLineEdit does not emit textEdited, so the model
    // is emptied by hand to keep both in step.
    panel.model().setCountedText({});
    panel.counterButton()->click();
    sheet = waitForDialog<EndOfDayDenominationSheet>("denominationSheet");
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet->countField(0), Qt::Key_Return);
    settle();
    // A zero total is written as 0,00 and not left blank, because an empty field means "not
    // counted" and would hide the save button.
    EXPECT_EQ(panel.countedField()->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(panel.saveButton()->isVisible());
}

// Expenses: the dialog refuses nothing above 0 and stays open, stores one row for the day;
// the list toggles, a busy row keeps the others' buttons, and the question names what it
// deletes.
TEST_P(CashPanelWritesTest, ExpensesAreAddedListedAndDeleted) {
    EndOfDayCashPanel& panel = openPanel();
    EXPECT_FALSE(panel.expenses()->toggleButton()->isVisible());
    // An ASSERT in here returns from the lambda only; the test body carries on after it.
    const auto addExpense = [&](const QString& category, const QString& amount, const QString& description) {
        panel.expenses()->addButton()->click();
        auto* dialog = waitForDialog<AddExpenseDialog>("addExpenseDialog");
        ASSERT_NE(dialog, nullptr);
        dialog->categoryBox()->setCurrentText(category);
        typeInto(dialog->amountField(), amount);
        typeInto(dialog->descriptionField(), description);
        footerOf(dialog)->confirmButton()->click();
        settle();
        // Past the expected cash of the day: taken out all the same.
        if (QDialog* asked = shownDialog("payoutQuestion")) {
            footerOf(asked)->confirmButton()->click();
            settle();
        }
    };
    addExpense(QStringLiteral("Yemek & Çay"), QString(), QString());
    EXPECT_EQ(panelNotices_, QStringList{QStringLiteral("plain Lütfen geçerli bir tutar girin")});
    auto* open = waitForDialog<AddExpenseDialog>("addExpenseDialog");
    ASSERT_NE(open, nullptr);
    // Closes the dialog that the empty amount left open, so that the next search by name finds the
    // new one.
    open->reject();
    settle();
    EXPECT_TRUE(storedExpenses().isEmpty());

    // Spaces around the description are trimmed, and in the next call a description of nothing but
    // spaces becomes empty. 1.250 is read with a thousands point and stored as 125000.
    addExpense(QStringLiteral("Yemek & Çay"), QStringLiteral("1.250"), QStringLiteral("  Aras  "));
    addExpense(QStringLiteral("Genel Gider"), QStringLiteral("12,5"), QStringLiteral("   "));
    EXPECT_EQ(storedExpenses().size(), 2);
    // Looked up by content, because the order of the two rows is not part of what is checked.
    EXPECT_TRUE(storedExpenses().contains(QStringLiteral("Yemek & Çay/Aras/125000 2025-03-10")));
    EXPECT_TRUE(storedExpenses().contains(QStringLiteral("Genel Gider//1250 2025-03-10")));
    // 1.250,00 + 12,50 = 1.262,50 taken from an empty drawer.
    EXPECT_EQ(panel.expectedLabel()->text(), QStringLiteral("-₺1.262,50"));
    EXPECT_EQ(panel.expenses()->toggleButton()->text(), QStringLiteral("Harcamaları İncele (2)  ▼"));
    EXPECT_FALSE(panel.expenses()->list()->isVisible());
    panel.expenses()->toggleButton()->click();
    EXPECT_TRUE(panel.expenses()->list()->isVisible());

    // A copy of its own, so the deleting loop below can walk it while the stored list shrinks.
    const std::vector<CashExpenseItem> items = report().cashFlow.expenseItems;
    ASSERT_EQ(items.size(), 2u);
    // Sets the busy mark by hand to hold a state that otherwise passes quickly. The model does not
    // repaint the panel here, hence the render() after each change.
    panel.model().setDeleting(items[0].id, true);
    panel.render();
    EXPECT_FALSE(panel.expenses()->deleteButton(items[0].id)->isEnabled());
    EXPECT_TRUE(panel.expenses()->deleteButton(items[1].id)->isEnabled());
    panel.model().setDeleting(items[0].id, false);
    panel.render();

    // Picks the row without a description, for which the question names only the category and the
    // amount.
    const CashExpenseItem blank = items[0].description.isEmpty() ? items[0] : items[1];
    panel.expenses()->deleteButton(blank.id)->click();
    QDialog* question = waitForDialog("deleteExpenseQuestion");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("deleteExpenseText"))->text(),
              QStringLiteral("Genel Gider (₺12,50) masraf kaydını silmek istediğinize emin misiniz?"));
    footerOf(question)->cancelButton()->click();
    settle();
    EXPECT_EQ(storedExpenses().size(), 2);
    for (const CashExpenseItem& item : items) {
        panel.expenses()->deleteButton(item.id)->click();
        question = waitForDialog("deleteExpenseQuestion");
        ASSERT_NE(question, nullptr);
        footerOf(question)->confirmButton()->click();
        settle();
    }
    EXPECT_TRUE(storedExpenses().isEmpty());
    EXPECT_FALSE(panel.expenses()->toggleButton()->isVisible());
    EXPECT_FALSE(panel.expenses()->list()->isVisible());
    // The list stays open: the next expense is listed at once.
    addExpense(QStringLiteral("Kargo"), QStringLiteral("5"), QString());
    EXPECT_TRUE(panel.expenses()->list()->isVisible());
    EXPECT_EQ(panel.expenses()->toggleButton()->text(), QStringLiteral("Harcamaları Gizle  ▲"));
}

// The page goes while a dialog of the panel waits: nothing is stored and nothing touches it.
TEST_P(CashPanelWritesTest, LeavingThePageWhileADialogWaitsStoresNothing) {
    // Gives the delete question a row to ask about; it must still be there after every round.
    actions().addExpense(QStringLiteral("Kargo"), at(10), {}, MoneyCents(700));
    const std::vector<std::pair<const char*, std::function<void(EndOfDayCashPanel&)>>> openers = {
        {"opening cash", [](EndOfDayCashPanel& panel) { panel.openingButton()->click(); }},
        {"delete question",
         [this](EndOfDayCashPanel& panel) { panel.deleteExpense(report().cashFlow.expenseItems.at(0)); }},
        {"banknote counter", [](EndOfDayCashPanel& panel) { panel.counterButton()->click(); }},
    };
    for (const auto& [name, opener] : openers) {
        // Names the failing case, since the checks are the same for the three openers.
        SCOPED_TRACE(name);
        opener(openPanel());
        settle();
        // Destroys the panel while its dialog is still waiting. The settle() that follows gives
        // late callbacks the chance to run, which is when a use of the dead panel would show.
        panel_.reset();
        settle();
        EXPECT_TRUE(storedCounts().isEmpty());
        EXPECT_EQ(storedExpenses().size(), 1);
        EXPECT_TRUE(panelNotices_.isEmpty());
    }
}

// Another screen of the same day follows a write made on this one.
TEST_P(CashPanelWritesTest, AnotherPanelOfTheDayFollowsTheWrite) {
    // Built directly, so that it lives beside the panel that the fixture holds.
    EndOfDayCashPanel other(container(), day());
    EndOfDayCashPanel& panel = openPanel();
    typeInto(panel.countedField(), QStringLiteral("42"));
    panel.saveButton()->click();
    // Checked straight after the click, so the second panel must have followed by the time the
    // save returns.
    EXPECT_EQ(shown(other.saveButton()), CashCountModel::unlockLabel);
    // Shows 42,00 and not the typed 42: the text comes from the stored amount, not from the other
    // panel's field.
    EXPECT_EQ(other.countedField()->text(), QStringLiteral("42,00"));
}

// Every test above runs once with each of the two backends.
INSTANTIATE_TEST_SUITE_P(Files, CashPanelWritesTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
