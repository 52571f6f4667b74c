/*
 * Puts the reports page and the messages page inside a real MyApp root, saves PNG pictures of
 * them, and checks that theme switches delete no widget. A test seeds data, builds a page and
 * hands it to show(), which makes it the content of root_. save() then settles the window, checks
 * its labels and grabs it, while saveOver() paints a menu or dialog onto such a grab. Data must be
 * seeded before a page is built, and a page may not be used once show() has replaced it.
 */
#include <QDir>
#include <QMenu>
#include <QPainter>

#include "app/reports_page/reports_page_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "presentation/pages/debt_reminder_report_page.h"
#include "presentation/pages/reports/receivables_tab.h"
#include "presentation/pages/reports/reports_controls.h"
#include "support/dialog_picture.h"
#include "support/theme_switch.h"

namespace korvala::testing {
namespace {

// The reports page and the messages page as the shop sees them under the application's root,
// light and dark, at both window sizes and compact; no single-line label may be cut.
class ReportsPicturesTest : public ReportsPageTest {
protected:
    void SetUp() override {
        ReportsPageTest::SetUp();
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        // The default folder is used only when the variable is unset.
        folder_ = qEnvironmentVariable("KORVALA_PICTURES_DIR", buildPath(QStringLiteral("screens/reports")));
        // Saving a pixmap does not create folders, so the whole path must exist first.
        QDir().mkpath(folder_);
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
    }
    void TearDown() override {
        // root_ holds a raw pointer to the notice host and uses the container, so it goes first
        // and the base fixture last.
        root_.reset();
        notices_.reset();
        ReportsPageTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        settle();
    }
    void show(QSize size, QWidget* content) {
        root_->resize(size);
        root_->setContent(content);
        // The content it replaced goes now, not at the end of the run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        root_->show();
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        settle();
    }
    void save(const QString& name) {
        settle();
        // EXPECT rather than ASSERT, so a picture with cut labels is still written and can be
        // looked at.
        EXPECT_TRUE(clippedLabels(*root_).isEmpty()) << name.toStdString() << ": " << clippedLabels(*root_).join(", ").toStdString();
        EXPECT_TRUE(root_->grab().save(QDir(folder_).filePath(name + QStringLiteral(".png"))));
    }
    // `over` drawn over the dimmed page at `at` (centred when none).
    void saveOver(QWidget* over, const QString& name, std::optional<QPoint> at = std::nullopt) {
        ASSERT_NE(over, nullptr) << name.toStdString();
        settle();
        QPixmap picture = root_->grab();
        QPainter painter(&picture);
        // Only a centred dialog dims the page; something placed at a given point, such as a menu,
        // leaves it as it is.
        if (!at) painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        const QPixmap shown = over->grab();
        // A 400 by 300 dialog on a 1280 by 720 picture lands at (440, 210).
        painter.drawPixmap(at.value_or(QPoint((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2)),
                           shown);
        // Painting must end before the pixmap is saved.
        painter.end();
        EXPECT_TRUE(picture.save(QDir(folder_).filePath(name + QStringLiteral(".png"))));
    }

    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
    QString folder_;
};

TEST_P(ReportsPicturesTest, EveryTabTheMenuThePickersAndTheMessagesPage) {
    seedDay();
    // The long name puts the label check in save() under strain.
    owes(QStringLiteral("c1"), QStringLiteral("IŞIK GIDA Toptan Kuruyemiş ve Şarküteri Ltd. Şti."), {{1512050, 5}});
    owes(QStringLiteral("c2"), QStringLiteral("Çınar Fırın"), {{20000, 45}, {5000, 3}});
    owes(QStringLiteral("c3"), QStringLiteral("Öztürk Manav"), {{30000, 120}, {7500, 70}});
    cloud_.notificationsQueue().body =
        R"([{"id":"m1","channel":"whatsapp","recipient":"+905321112233","body":"Sayın Ayşe Hanım, İğneada Şubemizdeki bakiyeniz 150,00 ₺ olarak görünmektedir. Ödemeniz için teşekkür ederiz.","status":"delivered","created_at":"2025-03-11T07:15:00Z","delivered_at":"2025-03-11T07:16:00Z"},
            {"id":"m2","channel":"sms","recipient":"05320000000","body":"Bakiye hatırlatması","status":"failed","created_at":"2025-03-11T08:00:00Z","error_message":"SMS sağlayıcısı tanımlı değil"}])";
    // This local row adds a queued message to the delivered and the failed one in the cloud's
    // answer.
    db().execute(QStringLiteral("INSERT INTO sms_logs (id, phone, event_type, message, status, created_at, retry_count) VALUES "
                                "('r1', '05321112233', 'balance_reminder', 'Sayın müşterimiz, bakiyeniz 150,00 ₺', 'queued', "
                                "'2025-03-11T09:00:00.000', 0)"));
    signInToCloud();
    // Each tone gives seven pictures at each of the two wider sizes and three at 700, so 17 a tone
    // and 34 in all.
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        const QString tone = isDark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(700, 600)}) {
            const QString suffix = QStringLiteral("%1_%2").arg(size.width()).arg(tone);
            auto* page = new ReportsPage(container(), nullptr, pageOptions());
            show(size, page);
            page->selectEodDate(QDate(2025, 3, 10));
            save(QStringLiteral("reports_cash_") + suffix);
            page->setCurrentTab(1);
            save(QStringLiteral("reports_sales_") + suffix);
            page->setCurrentTab(2);
            // front() needs at least one row, which the debts seeded above provide.
            page->receivablesTab()->rows().front()->line()->click();
            save(QStringLiteral("reports_receivables_") + suffix);
            if (size.width() == 700) continue;
            QMenu* menu = page->exportMenu()->itemMenu();
            // popup() returns at once, where exec() would block the test until the menu closed.
            menu->popup(page->exportMenu()->mapToGlobal(QPoint(0, page->exportMenu()->height())));
            settle();
            // The menu is drawn with its right edge under the button's: a 200 wide menu under a
            // 120 wide button starts 80 to the left of it.
            saveOver(menu, QStringLiteral("reports_export_menu_") + suffix,
                     page->exportMenu()->mapTo(root_.get(), QPoint(page->exportMenu()->width() - menu->width(),
                                                                   page->exportMenu()->height())));
            menu->hide();
            page->setCurrentTab(0);
            DayPickerDialog* day = page->controls()->daySelector()->openPicker();
            saveOver(day, QStringLiteral("reports_day_picker_") + suffix);
            day->reject();
            page->setCurrentTab(1);
            RangePickerDialog* range = page->controls()->rangeSelector()->openPicker();
            saveOver(range, QStringLiteral("reports_range_picker_") + suffix);
            range->reject();
            settle();

            auto* messages = new DebtReminderReportPage(container());
            // This deletes the reports page, so `page` dangles from here on.
            show(size, messages);
            // The picture must wait until the loading widget is gone.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return messages->messagesArea()->findChild<QWidget*>(QStringLiteral("messagesLoading")) == nullptr; }, 60'000));
            save(QStringLiteral("reports_messages_") + suffix);
        }
    }
    setDark(false);
}

// A change of theme passes over every widget of the application: no tab, nor the messages page,
// may delete one of them inside that pass.
TEST_P(ReportsPicturesTest, EachThemeSwitchWithEachTabOpenKeepsEveryWidgetItPassesOver) {
    seedDay();
    owes(QStringLiteral("c2"), QStringLiteral("Çınar Fırın"), {{20000, 45}, {5000, 3}});
    signInToCloud();
    auto* page = new ReportsPage(container(), nullptr, pageOptions());
    show(QSize(1280, 720), page);
    page->selectEodDate(QDate(2025, 3, 10));
    const auto switchAll = [&](const char* where) {
        for (const ThemeSwitch& step : themeSwitches()) {
            // Joining the list makes a failure print the deleted widgets.
            EXPECT_EQ(widgetsDeletedBy([&] { step.apply(container(), *root_); }).join(QStringLiteral(", ")).toStdString(), "")
                << where << ", " << step.name;
            // Settling stays outside the measured call, so deletions that happen here are not
            // counted against the switch.
            settle();
        }
    };
    for (const int tab : {0, 1, 2}) {
        page->setCurrentTab(tab);
        settle();
        switchAll(tab == 0 ? "cash" : tab == 1 ? "sales" : "receivables");
    }
    auto* messages = new DebtReminderReportPage(container());
    show(QSize(1280, 720), messages);
    // Were loading still under way, removing its widget could be mistaken for a deletion by the
    // switch.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages->messagesArea()->findChild<QWidget*>(QStringLiteral("messagesLoading")) == nullptr; }, 10000));
    switchAll("messages");
    // The environment belongs to the whole process, so a value left here would reach later tests.
    qunsetenv("KORVALA_THEME");
    setDark(false);
}

INSTANTIATE_TEST_SUITE_P(Files, ReportsPicturesTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
