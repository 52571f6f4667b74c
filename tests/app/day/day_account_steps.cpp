/*
 * Drives the business details and account pages of the settings with simulated clicks and keys,
 * and hands back what the screens show. The steps that open a page go through the settings hub,
 * act on the page, and wait for the location the app should reach. A failure is mostly recorded as
 * a test expectation and also returned as false, null or nullopt, so the caller can stop. Pages
 * and dialogs may be deleted while a step waits for them to close, so they are held in a QPointer
 * across that wait.
 */
#include "day_account_steps.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "day_staff_backup_device_steps.h"
#include "presentation/pages/settings/account_page.h"
#include "presentation/pages/settings/business_info_page.h"
#include "presentation/pages/settings/widgets/change_password_dialog.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/logout_history_dialog.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "support/typed_text.h"

namespace korvala::testing::day_account_steps {

namespace {

// The text of an input replaced as the owner does it: click, select all, type.
void typeOver(QWidget* input, const QString& text) {
    QTest::mouseClick(input, Qt::LeftButton);
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Delete);
    // Return is pressed between lines only: "A\nB" becomes A, Return, B, while a text without a
    // break gets no Return at all. An empty text gives one empty piece and leaves the input
    // cleared.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(input, Qt::Key_Return);
        typeText(input, lines[i]);
    }
}

// The drop-down's popup opened and the entry `name` clicked in it.
bool pick(QComboBox* box, const QString& name) {
    // EXPECT with a separate return is used because ASSERT only works in functions that return
    // void.
    EXPECT_TRUE(box && box->isVisible()) << "no drop-down for " << name.toStdString();
    if (!box || !box->isVisible()) return false;
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 60'000)) << "the list never opened";
    // A fresh list takes no release within a double click's time of opening; on a loaded machine
    // the popup can still be settling after that, and the click is lost: click the row again.
    bool isClosed = false;
    // At most four tries, each waiting the double click interval plus 100 ms before the click and
    // up to 4 s after it for the list to close. With an interval of 400 ms that is about 18 s at
    // worst. Another click is made only while the list is still open.
    for (int attempt = 0; attempt < 4 && !isClosed; ++attempt) {
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        if (!DayDriver::clickRow(box->view(), name)) return false;
        isClosed = QTest::qWaitFor([&] { return !box->view()->isVisible(); }, 4000);
    }
    EXPECT_TRUE(isClosed) << "the list stayed open";
    // A closed list is not enough: if a click landed on another row, the text differs and the
    // result is false.
    return box->currentText() == name;
}

// Searches all levels below `parent`. Callers join the result with "|", so two labels of one name
// show up as "a|b" and a missing label as an empty text.
QStringList textsOf(QWidget* parent, const QString& name) {
    QStringList texts;
    for (QLabel* label : parent->findChildren<QLabel*>(name)) texts << label->text();
    return texts;
}

// The account page's tile or button named `name`, clicked.
bool press(AccountPage* page, const QString& name) {
    // True means only that the click was sent; the caller has to wait for whatever it opens.
    auto* button = page->findChild<QPushButton*>(name);
    EXPECT_TRUE(button && button->isVisible()) << "the account page shows no " << name.toStdString();
    if (!button || !button->isVisible()) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

}  // namespace

// Notices queue up behind the one on show, so both places are searched. The whole text has to
// match.
bool isNoticeShownOrWaiting(const QString& text) {
    const AppNotificationState& state = AppNotificationHost::instance().state();
    if (state.current && state.current->text == text) return true;
    return std::any_of(state.waiting.begin(), state.waiting.end(), [&](const AppNotice& notice) { return notice.text == text; });
}

BusinessInfoPage* openBusinessInfo(DayDriver& app) {
    auto* page = qobject_cast<BusinessInfoPage*>(
        day_staff_steps::openHubEntry(app, QStringLiteral("businessInfo"), QStringLiteral("/settings/business")));
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    // The province list is read after the first frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->form().isCitiesLoaded() && page->cityBox()->isVisible(); }, 60'000))
        << "the city list never came";
    return page;
}

// Returns the full text of the notice that confirms the save, or nullopt as soon as a stage fails.
// On success the app is back at the settings hub.
std::optional<QString> saveBusinessInfo(DayDriver& app, const DayBusinessChange& change) {
    BusinessInfoPage* page = openBusinessInfo(app);
    if (!page) return std::nullopt;
    app.shot(QStringLiteral("90_business_info"));
    typeOver(page->field("businessName"), change.businessName);
    typeOver(page->addressField(), change.address);
    // The city comes first, because the district list is awaited only once a city has been picked.
    if (!pick(page->cityBox(), change.city)) return std::nullopt;
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->districtBox()->isVisible(); }, 60'000)) << "no district list for the city";
    if (!pick(page->districtBox(), change.district)) return std::nullopt;
    EXPECT_TRUE(page->guard()->isDirty());
    app.shot(QStringLiteral("91_business_info_changed"));
    // Taken before the click, since the save may delete the page. The pointer then turns null, and
    // the wait below accepts either a deleted or a hidden page.
    const QPointer<BusinessInfoPage> open(page);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    const bool isClosed = QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 60'000);
    EXPECT_TRUE(isClosed) << "the page stayed open: " << (open ? open->errorOf("businessName").toStdString() : std::string());
    if (!isClosed || !app.waitForLocation(QStringLiteral("/settings"))) return std::nullopt;
    // The page's own notice, among those the save may have queued before it.
    const AppNotificationState& state = AppNotificationHost::instance().state();
    // The notice on show comes first, then the waiting ones in their order, so the first match is
    // returned. Only the beginning is compared; the caller gets the rest to judge for itself.
    QStringList notices;
    if (state.current) notices << state.current->text;
    for (const AppNotice& notice : state.waiting) notices << notice.text;
    for (const QString& notice : notices) {
        if (notice.startsWith(QStringLiteral("İşletme bilgileri"))) return notice;
    }
    ADD_FAILURE() << "no notice of the save: " << notices.join(u'|').toStdString();
    return std::nullopt;
}

// Expects a page that is open and has no edits. If the page still exists after the wait, its guard
// must not have raised a question.
bool closeUnchanged(DayDriver& app, BusinessInfoPage* page) {
    const QPointer<BusinessInfoPage> open(page);
    QTest::mouseClick(page->frame()->backButton(), Qt::LeftButton);
    const bool isClosed = QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 60'000);
    EXPECT_TRUE(isClosed) << "the close mark left the page open";
    if (open) {
        EXPECT_EQ(open->guard()->question(), nullptr) << "an unchanged page asked before leaving";
    }
    return isClosed && app.waitForLocation(QStringLiteral("/settings"));
}

AccountPage* openAccount(DayDriver& app) {
    QWidget* hub = day_staff_steps::openHub(app);
    if (!hub) return nullptr;
    auto* card = hub->findChild<SettingsCategoryRow*>(QStringLiteral("settingsAccountRow"));
    EXPECT_NE(card, nullptr) << "the hub shows no account card";
    if (!card) return nullptr;
    // The card is opened from the keyboard, so it needs the focus before Return is sent.
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    if (!app.waitForLocation(QStringLiteral("/settings/account"))) return nullptr;
    auto* page = qobject_cast<AccountPage*>(app.currentPage());
    EXPECT_NE(page, nullptr);
    return page;
}

// On success the user is signed out and the app is at the login, so the caller has to sign in with
// `fresh` before any further step. A missing farewell notice is recorded as a failure, but the
// result is still true.
bool changePassword(DayDriver& app, const QString& current, const QString& fresh) {
    AccountPage* page = openAccount(app);
    if (!page) return false;
    app.shot(QStringLiteral("92_account"));
    if (!press(page, QStringLiteral("accountPasswordTile"))) return false;
    auto* dialog = app.awaitDialog<ChangePasswordDialog>(20000);
    if (!dialog) return false;
    typeText(dialog->currentField(), current);
    typeText(dialog->newField(), fresh);
    typeText(dialog->repeatField(), fresh);
    app.shotWithDialog(QStringLiteral("93_change_password"));
    const QPointer<ChangePasswordDialog> open(dialog);
    // Return in the last field submits the dialog; no button is clicked.
    dialog->repeatField()->setFocus();
    QTest::keyClick(dialog->repeatField(), Qt::Key_Return);
    const bool isOut = app.waitForLocation(QStringLiteral("/login"), 30000);
    // If the change was refused, the dialog is still there and its error text explains the
    // failure. A dialog already deleted adds an empty text.
    EXPECT_TRUE(isOut) << "still at " << app.location().toStdString() << ": "
                       << (open ? open->errorBox()->text().toStdString() : std::string());
    if (!isOut) return false;
    EXPECT_TRUE(QTest::qWaitFor([] {
        return isNoticeShownOrWaiting(QStringLiteral("Şifreniz güncellendi. Güvenliğiniz için yeni şifrenizle tekrar giriş yapın."));
    }, 60'000)) << "no farewell notice";
    app.shot(QStringLiteral("94_signed_out_after_password"));
    return true;
}

bool switchUser(DayDriver& app) {
    AccountPage* page = openAccount(app);
    if (!page || !press(page, QStringLiteral("accountSwitchTile"))) return false;
    QDialog* question = nullptr;
    // The dialog is asked for again on each poll, because it may not exist right after the click.
    // The last answer stays in `question` for the code below.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        question = page->openDialog();
        return question && question->isVisible();
    }, 60'000)) << "no question before the switch";
    if (!question) return false;
    app.shotWithDialog(QStringLiteral("95_switch_user"));
    auto* footer = question->findChild<PosDialogFooter*>();
    EXPECT_NE(footer, nullptr);
    if (!footer) return false;
    // The label shows that this is the question about switching before it is confirmed.
    EXPECT_EQ(footer->confirmButton()->text(), QStringLiteral("Değiştir"));
    QTest::mouseClick(footer->confirmButton(), Qt::LeftButton);
    return app.waitForLocation(QStringLiteral("/login"), 30000);
}

std::optional<ShownLogoutHistory> logoutHistory(DayDriver& app) {
    AccountPage* page = openAccount(app);
    if (!page || !press(page, QStringLiteral("accountHistoryTile"))) return std::nullopt;
    auto* dialog = app.awaitDialog<LogoutHistoryDialog>(20000);
    if (!dialog) return std::nullopt;
    app.shotWithDialog(QStringLiteral("96_logout_history"));
    ShownLogoutHistory shown;
    shown.lastReason = textsOf(dialog, QStringLiteral("lastLogoutReason")).join(u'|');
    // Labels are looked up inside each entry, so the time and reason of one sign-out cannot mix
    // with those of another.
    for (QWidget* entry : dialog->findChildren<QWidget*>(QStringLiteral("historyEntry"))) {
        shown.entries.push_back({textsOf(entry, QStringLiteral("historyLabel")).join(u'|'),
                                 textsOf(entry, QStringLiteral("historyTime")).join(u'|'),
                                 textsOf(entry, QStringLiteral("historyReason")).join(u'|')});
    }
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("historyClose"));
    EXPECT_NE(close, nullptr);
    if (!close) return std::nullopt;
    // All texts have been copied into `shown` by now, so the dialog and its labels may go. If it
    // fails to close, that is recorded, but the history is still returned.
    const QPointer<LogoutHistoryDialog> open(dialog);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 60'000)) << "\"Kapat\" left the dialog open";
    return shown;
}

}  // namespace korvala::testing::day_account_steps
