/*
 * Works the settings hub, the user accounts, the backups, the refused day's closing and the home
 * figures through visible widgets, for tests that pass in a DayDriver. Settings pages share one
 * road: openHub brings up the hub, openHubEntry presses a row in it, and the user and backup steps
 * build on that. The functions return values, so gtest's ASSERT cannot be used in them; they
 * record failures with EXPECT and come back early with null, nullopt, false or an empty list.
 * Callers therefore have to check the result before going on.
 */
#include "day_staff_backup_device_steps.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "config/router.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/pages/home/hero_executive_metrics.h"
#include "presentation/pages/home/quick_utilities_card.h"
#include "presentation/pages/home_page.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/pages/settings/backup_manage_page.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/pages/settings/widgets/user_dialogs.h"
#include "presentation/pages/settings/widgets/user_management_page.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_header.h"
#include "support/typed_text.h"

namespace korvala::testing::day_staff_steps {

namespace {

// Ties a row's object name to its key in both directions: openHubEntry puts it before "backups" to
// find the row, hubEntryKeys cuts it off again.
const QString kEntryPrefix = QStringLiteral("settingsEntry_");

// The window can hold several headers at once, so hidden ones are passed over. Should more than
// one be visible, the last found is taken.
PosHeader* shownHeader(DayDriver& app) {
    PosHeader* header = nullptr;
    for (PosHeader* candidate : app.window()->findChildren<PosHeader*>()) {
        if (candidate->isVisible()) header = candidate;
    }
    EXPECT_NE(header, nullptr) << "no header in view at " << app.location().toStdString();
    return header;
}

// A null field is recorded as a failure and skipped, so callers may hand over the result of a
// findChild unchecked.
void stepsTypeInto(QLineEdit* edit, const QString& text) {
    EXPECT_NE(edit, nullptr);
    if (!edit) return;
    QTest::mouseClick(edit, Qt::LeftButton);
    typeText(edit, text);
}

BackupManagePage* openBackups(DayDriver& app) {
    // The cast gives null both when the entry did not open and when another kind of page came up,
    // so one check covers the two.
    auto* page = dynamic_cast<BackupManagePage*>(openHubEntry(app, QStringLiteral("backups"), QStringLiteral("/settings/backups")));
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    EXPECT_FALSE(page->isRefused());
    // Callers read the rows and files straight away, so the page has to finish its work first. A
    // timeout is recorded, yet the page is still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isBusy(); }, 60'000));
    return page;
}

// Notes whether a restore's progress dialog was shown at all: a small backup may come back
// between two looks at the page.
class ProgressShownWatch final : public QObject {
public:
    bool isShown = false;

protected:
    // Installed on the application, it sees the events of every object in the main thread.
    // Returning false lets them go on to their receivers, and isShown stays set after the dialog
    // is gone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && dynamic_cast<RestoreProgressDialog*>(watched)) isShown = true;
        return false;
    }
};

}  // namespace

QWidget* openHub(DayDriver& app) {
    // Nothing is pressed when the hub is already open, so steps can call this one after another.
    if (app.location() != QStringLiteral("/settings")) {
        PosHeader* header = shownHeader(app);
        if (!header) return nullptr;
        QTest::mouseClick(header->settingsButton(), Qt::LeftButton);
        if (!app.waitForLocation(QStringLiteral("/settings"))) return nullptr;
    }
    QWidget* hub = app.currentPage();
    // The hub's rows come once the signed-in user's settings are read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hub->findChild<SettingsCategoryRow*>(QStringLiteral("settingsLogoutRow")); }, 60'000));
    return hub;
}

// The key picks the row and the location says where it must lead. The page's type is left to the
// callers, who cast it to what they need.
QWidget* openHubEntry(DayDriver& app, const QString& key, const QString& location) {
    QWidget* hub = openHub(app);
    if (!hub) return nullptr;
    SettingsCategoryRow* row = hub->findChild<SettingsCategoryRow*>(kEntryPrefix + key);
    EXPECT_NE(row, nullptr) << "the hub shows no " << key.toStdString();
    if (!row) return nullptr;
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    if (!app.waitForLocation(location)) return nullptr;
    return app.currentPage();
}

QStringList hubEntryKeys(DayDriver& app) {
    QWidget* hub = openHub(app);
    QStringList keys;
    if (!hub) return keys;
    // Hidden rows are left out, so the keys are those the signed-in user can see. The logout row
    // has no such prefix and drops out as well.
    for (SettingsCategoryRow* row : hub->findChildren<SettingsCategoryRow*>()) {
        if (row->objectName().startsWith(kEntryPrefix) && row->isVisible()) keys << row->objectName().mid(kEntryPrefix.size());
    }
    return keys;
}

bool hubFindsNothingFor(DayDriver& app, const QString& query) {
    QWidget* hub = openHub(app);
    if (!hub) return false;
    auto* search = hub->findChild<QLineEdit*>(QStringLiteral("settingsSearch"));
    stepsTypeInto(search, query);
    // The panel is looked up at each poll because it need not exist before the search. The answer
    // is kept before the field is cleared, since clearing it brings the rows back for the next
    // step.
    const bool isEmpty = QTest::qWaitFor([&] {
        QWidget* panel = hub->findChild<QWidget*>(QStringLiteral("settingsEmptySearch"));
        return panel && panel->isVisible();
    }, 60'000);
    app.shot(QStringLiteral("83_staff_hub_search_") + query);
    if (search) search->clear();
    return isEmpty;
}

// Returns the tooltip of the new account's tile, or nullopt when the page, the dialog or the
// account did not appear.
std::optional<QString> addUserThroughPage(DayDriver& app, const DayUser& user) {
    auto* page = qobject_cast<UserManagementPage*>(openHubEntry(app, QStringLiteral("userManagement"), QStringLiteral("/settings/users")));
    EXPECT_NE(page, nullptr);
    if (!page) return std::nullopt;
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->load() == UserManagementPage::Load::loaded; }, 60'000));
    app.shot(QStringLiteral("80_users"));
    QToolButton* add = page->addButton();
    EXPECT_TRUE(add && add->isVisible());
    if (!add) return std::nullopt;
    QTest::mouseClick(add, Qt::LeftButton);
    auto* dialog = app.awaitDialog<AddUserDialog>();
    if (!dialog) return std::nullopt;
    const UserFormWidgets& fields = dialog->widgets();
    stepsTypeInto(fields.name, user.name);
    stepsTypeInto(fields.email, user.email);
    // The role list by keyboard, down to the role asked for, or up when it is above.
    fields.role->setFocus();
    // From the first entry, a role in third place takes two presses down. If the list ends without
    // a match, the second loop climbs back from there. The limit of 8 each way ends the search for
    // a label that is not in the list, which the check below then records.
    for (int presses = 0; presses < 8 && fields.role->currentText() != user.roleLabel; ++presses) {
        QTest::keyClick(fields.role, Qt::Key_Down);
    }
    for (int presses = 0; presses < 8 && fields.role->currentText() != user.roleLabel; ++presses) {
        QTest::keyClick(fields.role, Qt::Key_Up);
    }
    EXPECT_EQ(fields.role->currentText(), user.roleLabel);
    stepsTypeInto(fields.username, user.username);
    stepsTypeInto(fields.password, user.password);
    app.shotWithDialog(QStringLiteral("81_add_user"));
    // The dialog may be deleted once it closes; the QPointer then turns null, where a plain
    // pointer would dangle in the poll below.
    const QPointer<AddUserDialog> open(dialog);
    QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
    int index = -1;
    const bool isListed = QTest::qWaitFor([&] {
        // The list counts only after the dialog has closed. A user's place in users() is also the
        // place of the tile, and the tiles may lag behind, so an index without a tile is not
        // accepted yet.
        if (open && open->isVisible()) return false;
        const std::vector<AuthUser>& users = page->users();
        for (std::size_t i = 0; i < users.size(); ++i) {
            if (users[i].email == user.email && i < page->tiles().size()) index = int(i);
        }
        return index >= 0;
    }, 60'000);
    EXPECT_TRUE(isListed) << "the new account never showed on the page";
    if (!isListed) return std::nullopt;
    app.shot(QStringLiteral("82_users_with_staff"));
    return page->tiles()[std::size_t(index)]->toolTip();
}

// Takes one of the two roads to the day's closing and returns the text of the refusal. The tile's
// road needs the home page in view. No dialog gives nullopt, while a dialog without its body label
// gives an empty text.
std::optional<QString> refusalOfEndOfDay(DayDriver& app, EndOfDayRoad road) {
    const QString before = app.location();
    if (road == EndOfDayRoad::header) {
        PosHeader* header = shownHeader(app);
        if (!header) return std::nullopt;
        QTest::mouseClick(header->reportsButton(), Qt::LeftButton);
    } else {
        UtilityTile* tile = nullptr;
        for (UtilityTile* candidate : app.window()->findChildren<UtilityTile*>()) {
            if (candidate->isVisible() && candidate->action() == home_view::UtilityAction::reports) tile = candidate;
        }
        EXPECT_NE(tile, nullptr) << "no day's closing tile on the home page";
        if (!tile) return std::nullopt;
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    QDialog* refusal = app.awaitDialog<QDialog>();
    if (!refusal) return std::nullopt;
    EXPECT_EQ(refusal->objectName(), QStringLiteral("accessDeniedDialog"));
    app.shotWithDialog(road == EndOfDayRoad::header ? QStringLiteral("84_staff_end_of_day_refused")
                                                    : QStringLiteral("85_staff_home_tile_refused"));
    auto* body = refusal->findChild<QLabel*>(QStringLiteral("accessDeniedBody"));
    const QString text = body ? body->text() : QString();
    const QPointer<QDialog> open(refusal);
    // A missing close button is not reported here; the dialog then stays open and the wait below
    // records it.
    if (auto* close = refusal->findChild<QPushButton*>(QStringLiteral("accessDeniedClose"))) QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 60'000)) << "the refusal stayed open";
    // Nothing opened behind the refusal.
    QTest::qWait(200);
    EXPECT_EQ(app.location(), before);
    return text;
}

std::optional<QString> takeBackup(DayDriver& app) {
    BackupManagePage* page = openBackups(app);
    if (!page) return std::nullopt;
    // The new backup is recognised by not being in this list, so the list has to be read before
    // the button is pressed.
    const QStringList before = page->shownFiles();
    app.shot(QStringLiteral("90_backups"));
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    std::optional<QString> made;
    const bool isMade = QTest::qWaitFor([&] {
        if (page->isBusy()) return false;
        for (const BackupFileRowWidget* row : page->rows()) {
            // Rows marked as core are passed over even when new, so the path returned is that of
            // the other kind. While the page is busy no row is looked at.
            if (!before.contains(row->path()) && !row->isCore()) made = row->path();
        }
        return made.has_value();
    }, 30000);
    EXPECT_TRUE(isMade) << "no new backup was listed";
    app.shot(QStringLiteral("91_backup_taken"));
    return made;
}

// The name is compared without its folder, so a backup is found wherever the page lists it from. A
// full path passed in would match no row.
bool restoreBackup(DayDriver& app, const QString& fileName) {
    BackupManagePage* page = openBackups(app);
    if (!page) return false;
    // The page may go away during the restore. Through this pointer the wait and the lines after
    // it notice that instead of using a deleted page.
    const QPointer<BackupManagePage> alive(page);
    BackupFileRowWidget* chosen = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (BackupFileRowWidget* row : page->rows()) {
            if (QFileInfo(row->path()).fileName() == fileName) chosen = row;
        }
        return chosen != nullptr;
    }, 60'000)) << "the page lists no " << fileName.toStdString();
    if (!chosen) return false;
    app.shot(QStringLiteral("92_backups_on_fresh_home"));
    QTest::mouseClick(chosen->restoreButton(), Qt::LeftButton);
    QDialog* question = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (question = page->openQuestion()) && question->isVisible(); }, 60'000));
    if (!question) return false;
    app.shotWithDialog(QStringLiteral("93_restore_question"));
    QPushButton* confirm = nullptr;
    // The button is known by its Turkish caption, so a change of that wording has to be made here
    // too.
    for (QPushButton* button : question->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Geri Yükle")) confirm = button;
    }
    EXPECT_NE(confirm, nullptr);
    if (!confirm) return false;
    ProgressShownWatch progress;
    // The watch must be in place before the click, or a quick restore could show and close its
    // dialog unseen. It is taken off right after the wait, before its local object goes out of
    // scope.
    QApplication::instance()->installEventFilter(&progress);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The wait also ends when the page is gone, so it does not run its full minute for nothing;
    // the check on alive below tells the two endings apart.
    const bool isDone = QTest::qWaitFor([&] { return !alive || alive->completionDialog() != nullptr; }, 60000);
    QApplication::instance()->removeEventFilter(&progress);
    EXPECT_TRUE(isDone && alive) << "the restore never finished, at " << app.location().toStdString();
    EXPECT_TRUE(progress.isShown) << "the restore showed no progress";
    if (!isDone || !alive) return false;
    app.shotWithDialog(QStringLiteral("94_restore_done"));
    auto* done = alive->completionDialog()->findChild<QPushButton*>(QStringLiteral("restoreDoneButton"));
    EXPECT_NE(done, nullptr);
    if (!done) return false;
    QTest::mouseClick(done, Qt::LeftButton);
    return app.waitForLocation(QStringLiteral("/settings"));
}

// Gives the figures in the order of the cards, or an empty list when the home page or its metrics
// cannot be reached.
QStringList homeFiguresShown(DayDriver& app) {
    QStringList shown;
    if (app.location() != QStringLiteral("/") && !app.openTab(0, QStringLiteral("/"))) return shown;
    HomePage* home = nullptr;
    for (HomePage* candidate : app.window()->findChildren<HomePage*>()) {
        if (candidate->isVisible()) home = candidate;
    }
    if (!home || !home->metrics()) return shown;
    // A missing card adds an empty text, so the figures after it keep their places. The full text
    // is taken because a narrow card may show it shortened.
    for (KorvalaMetricCard* card : home->metrics()->cards()) shown << (card ? card->valueLabel()->fullText() : QString());
    return shown;
}

std::optional<QString> daySalesShown(DayDriver& app) {
    EndOfDayPage* page = app.openEndOfDay();
    if (!page) return std::nullopt;
    // The text is copied before the way back, after which the page need not exist. If the way back
    // fails the result is nullopt, even though the figure was read.
    const QString shown = page->paymentBreakdown()->totalLabel()->text();
    if (!app.backToTab()) return std::nullopt;
    return shown;
}

}  // namespace korvala::testing::day_staff_steps
