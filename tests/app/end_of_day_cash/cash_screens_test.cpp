/*
 * Renders the end-of-day page, its banknote sheet and its dialogs to PNG files, and checks that no
 * label is clipped and that a theme switch deletes no widget. The fixture adds a notice host, the
 * application root and a real page to the cash panel fixture. openHost() replaces the page for
 * each window size, seedDay() supplies the figures, and picture() and pictureOver() save and check
 * what is on screen. The order matters: the empty day is drawn before the seeding, and each round
 * has to reopen the day that it locked.
 */
#include <QDir>
#include <QPainter>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "panel_fixture.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/widgets/painted_box.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"
#include "support/theme_switch.h"

namespace korvala::testing {
namespace {

// The end-of-day page with the day's cash panel in each banner and lock state, the banknote sheet
// and the dialogs, light and dark at the two window sizes: pictures under
// build/screens/end_of_day_cash, and no label cut anywhere.
class CashScreens : public CashPanelTest {
protected:
    void SetUp() override {
        CashPanelTest::SetUp();
        // Built before the application root, which is given a bare pointer to it.
        noticeHost_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, noticeHost_.get());
    }
    void TearDown() override {
        // Reverse order of building: the page, then the root, then the notice host that the root
        // points to. All three go before the base class tears down what they were built on.
        host_.reset();
        root_.reset();
        noticeHost_.reset();
        CashPanelTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        // Lets the theme change reach the widgets before anything is drawn.
        QCoreApplication::processEvents();
    }
    static QString picturePath(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/end_of_day_cash"));
        // Saving does not create folders, so a missing one would make each picture fail.
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    void picture(QWidget& widget, const QString& name) {
        settle();
        EXPECT_TRUE(widget.grab().save(picturePath(name))) << name.toStdString();
        EXPECT_EQ(clippedLabels(widget), QStringList()) << name.toStdString();
    }
    // `over` drawn where it sits on the window, the window dimmed.
    void pictureOver(QWidget& window, QWidget& over, const QString& name) {
        settle();
        QPixmap shown = window.grab();
        QPainter painter(&shown);
        painter.fillRect(shown.rect(), QColor(0, 0, 0, 90));
        // A window of its own that starts below the top of the page keeps its real offset, as a
        // sheet at the bottom edge does. Anything else is centred: 400 x 300 over 1024 x 600 goes
        // to (312, 150). The subtraction holds only between windows, because a child's geometry is
        // relative to its parent.
        const QPoint at = over.isWindow() && over.geometry().top() > window.geometry().top()
                              ? over.geometry().topLeft() - window.geometry().topLeft()
                              : QPoint((shown.width() - over.width()) / 2, (shown.height() - over.height()) / 2);
        painter.drawPixmap(at, over.grab());
        // Painting has to end before the pixmap is saved.
        painter.end();
        EXPECT_TRUE(shown.save(picturePath(name))) << name.toStdString();
        EXPECT_EQ(clippedLabels(over), QStringList()) << name.toStdString();
    }
    EndOfDayPage& openHost(QSize size) {
        // The old page goes first, so that two pages never listen to the same day at once.
        host_.reset();
        host_ = std::make_unique<EndOfDayPage>(container(), day());
        host_->resize(size);
        host_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
        return *host_;
    }
    // The expected cash comes to 1.985,00: opening 350,00 + cash sale 1.840,50 - expenses of 85,50
    // and 120,00. The amounts typed in the test are chosen around this sum.
    void seedDay() {
        db().execute(QStringLiteral("INSERT INTO sales (id, receipt_no, total_amount, paid_amount, payment_method, status, "
                                    "created_at, updated_at, is_deleted, discount_amount) VALUES ('s1', 'R-1', 1840.5, 1840.5, "
                                    "'cash', 'completed', '2025-03-10T11:20:00.000', '2025-03-10T11:20:00.000', 0, 0)"));
        actions().saveCount(MoneyCents(35000), at(9), MoneyCents(35000), MoneyCents(0));
        actions().addExpense(QStringLiteral("Yemek & Çay"), at(10), QStringLiteral("Öğle çayı ve simit, İğdır fırını"), MoneyCents(8550));
        actions().addExpense(QStringLiteral("Kargo"), at(10), {}, MoneyCents(12000));
    }

    std::unique_ptr<AppNotificationHost> noticeHost_;
    std::unique_ptr<MyApp> root_;
    std::unique_ptr<EndOfDayPage> host_;
};

TEST_P(CashScreens, ThePanelItsSheetAndDialogsInEachState) {
    // The rounds below unlock the day again, which takes an admin.
    signIn(userWith(UserRole::admin));
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        const QString mode = isDark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            // Gives names such as empty_day_1280x720_dark, so the pictures of different rounds do
            // not overwrite each other.
            const QString tag = QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(mode);
            picture(openHost(size), QStringLiteral("empty_day_") + tag);
        }
    }
    seedDay();
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        const QString mode = isDark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString tag = QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(mode);
            EndOfDayPage& host = openHost(size);
            EndOfDayCashPanel& panel = *host.cashPanel();
            // Each page is new and starts with its expense list closed.
            panel.expenses()->toggleButton()->click();
            // Against the seeded 1.985,00 these are no difference, 25,00 too much and 4,50 too
            // little, one for each banner.
            for (const auto& [typed, name] : std::vector<std::pair<QString, QString>>{
                     {QStringLiteral("1.985"), QStringLiteral("balanced_")},
                     {QStringLiteral("2.010"), QStringLiteral("surplus_")},
                     {QStringLiteral("1.980,5"), QStringLiteral("shortage_")}}) {
                typeInto(panel.countedField(), typed);
                picture(host, name + tag);
            }
            panel.openingButton()->click();
            if (QDialog* opening = waitForDialog("openingCashDialog")) {
                pictureOver(host, *opening, QStringLiteral("opening_dialog_") + tag);
                opening->reject();
            }
            panel.expenses()->addButton()->click();
            if (auto* add = waitForDialog<AddExpenseDialog>("addExpenseDialog")) {
                pictureOver(host, *add, QStringLiteral("add_expense_dialog_") + tag);
                // Far above the cash in the drawer, so that confirming brings up the payout
                // question.
                typeInto(add->amountField(), QStringLiteral("133.770,50"));
                footerOf(add)->confirmButton()->click();
                if (QDialog* payout = waitForDialog("payoutQuestion")) {
                    pictureOver(host, *payout, QStringLiteral("payout_question_") + tag);
                    // Declining stores nothing and leaves the expense dialog open, which is why
                    // that one is rejected separately below.
                    payout->reject();
                }
                settle();
                add->reject();
            }
            panel.deleteExpense(report().cashFlow.expenseItems.at(0));
            if (QDialog* question = waitForDialog("deleteExpenseQuestion")) {
                pictureOver(host, *question, QStringLiteral("delete_question_") + tag);
                // Rejected, so both expenses remain for the following pictures and rounds.
                question->reject();
            }
            panel.counterButton()->click();
            if (auto* sheet = waitForDialog<EndOfDayDenominationSheet>("denominationSheet")) {
                typeInto(sheet->countField(0), QStringLiteral("8"));
                typeInto(sheet->countField(6), QStringLiteral("12"));
                typeInto(sheet->otherCoinsField(), QStringLiteral("3,50"));
                pictureOver(host, *sheet, QStringLiteral("banknote_sheet_") + tag);
                // Rejecting hands no total over to the counted field.
                sheet->reject();
            }
            settle();
            // 9.000,00 is 7.015,00 above the seeded expected cash and past the ₺1.000 limit, so
            // the save asks first.
            typeInto(panel.countedField(), QStringLiteral("9.000"));
            panel.saveButton()->click();
            if (QDialog* far = waitForDialog("countDifferenceQuestion")) {
                pictureOver(host, *far, QStringLiteral("count_difference_question_") + tag);
                far->reject();
            }
            settle();
            // Only 15,00 from the seeded expected cash, so this save asks nothing and locks the
            // day.
            typeInto(panel.countedField(), QStringLiteral("2.000"));
            panel.saveButton()->click();
            picture(host, QStringLiteral("locked_") + tag);
            // The same button now unlocks, and the day is drawn with the update label.
            panel.saveButton()->click();
            picture(host, QStringLiteral("unlocked_") + tag);
            // The next size starts from an open day again.
            db().execute(QStringLiteral("DELETE FROM cash_counts WHERE date = '2025-03-10'"));
            // The row was deleted directly in the database, so the report has to be invalidated by
            // hand or the next page could still show the saved count.
            endOfDayReportProvider.invalidate(container(), day());
        }
    }
}

// A change of theme reaches every widget in one pass: the panel's rows and expense lines, drawn in
// the old colours, must outlive that pass and show the new colours once it is over.
TEST_P(CashScreens, EachThemeSwitchWithThePanelOpenKeepsEveryWidgetItPassesOver) {
    signIn(userWith(UserRole::admin));
    seedDay();
    EndOfDayPage& host = openHost(QSize(1280, 720));
    EndOfDayCashPanel& panel = *host.cashPanel();
    panel.expenses()->toggleButton()->click();
    settle();
    // Without rows the loops below would check nothing and still pass, so their presence is
    // required first.
    ASSERT_FALSE(panel.findChildren<PaintedLine*>(QStringLiteral("cashRow")).isEmpty());
    ASSERT_FALSE(panel.findChildren<QWidget*>(QStringLiteral("expenseRow")).isEmpty());
    for (const ThemeSwitch& step : themeSwitches()) {
        // Runs the switch and collects the widgets deleted during it. Joining them into one string
        // makes a failure print which ones went.
        EXPECT_EQ(widgetsDeletedBy([&] { step.apply(container(), *root_); }).join(QStringLiteral(", ")).toStdString(), "")
            << step.name;
        settle();
        // Read again after each step, since the palette is what the step changes.
        const PosColorPalette& colors = posColors(&panel);
        // Searched anew each time: rows may be replaced once the pass is over, so pointers from an
        // earlier step must not be kept.
        for (const PaintedLine* row : panel.findChildren<PaintedLine*>(QStringLiteral("cashRow"))) {
            // Guards the access to the second cell, the one whose colour is compared.
            ASSERT_EQ(row->cells().size(), 3U);
            const QColor label = row->cells()[1].color;
            EXPECT_TRUE(label == colors.textPrimary || label == colors.textSecondary) << step.name << " " << label.name().toStdString();
        }
        // The two seeded expenses must still have exactly one row each, with no old row left
        // beside a new one.
        EXPECT_EQ(panel.findChildren<QWidget*>(QStringLiteral("expenseRow")).size(), 2) << step.name;
    }
    // The environment belongs to the process, so a value left here would carry over into later
    // tests.
    qunsetenv("KORVALA_THEME");
}

// Runs with one backend only, so each picture file is written once per run.
INSTANTIATE_TEST_SUITE_P(Engines, CashScreens, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
