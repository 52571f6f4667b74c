/*
 * Covers the account page from its parts up: the permission view and avatar letter as plain
 * functions, the name form with a scripted save function, then the whole page with its dialogs.
 * The page tests sign a user in, open the page through the router, and drive it by the object
 * names of its widgets. Results are read from three places that have to agree: the page and its
 * notices, the notifier's current user and logout history, and the router's location.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "account_settings_fixture.h"
#include "domain/models/permission.h"
#include "presentation/controllers/account_actions.h"
#include "presentation/pages/settings/account_page.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {
namespace {

using testing::waitUntil;
using testing::runTask;
using testing::shownDialog;
using testing::takeNotices;

TEST(AccountPermissions, OwnListRoleDefaultsAndUnknownCodes) {
    AuthUser own;
    own.role = UserRole::cashier;
    // A user's own list takes the place of the role's defaults, even for a cashier. "kasa:uçur" is
    // no known permission, so its row shows the bare code, and it still counts towards the 3 in
    // the subtitle.
    own.permissions = {QStringLiteral("sales:create"), QStringLiteral("orders:view"), QStringLiteral("kasa:uçur")};
    const AccountPermissionsView ownView = accountPermissionsOf(own);
    EXPECT_EQ(ownView.subtitle, QStringLiteral("3 özel yetki"));
    ASSERT_EQ(ownView.rows.size(), 3);
    EXPECT_EQ(ownView.rows[0], Permissions::turkishLabel(*Permissions::tryFromCode(QStringLiteral("sales:create"))));
    EXPECT_EQ(ownView.rows[2], QStringLiteral("kasa:uçur"));

    // With no permissions of its own, the view falls back to those of the role. The count comes
    // from the same table, so adding a permission to the role does not break this test.
    AuthUser byRole;
    byRole.role = UserRole::manager;
    const AccountPermissionsView roleView = accountPermissionsOf(byRole);
    const QStringList defaults = Permissions::codesForRole(UserRole::manager);
    EXPECT_EQ(roleView.subtitle, QString::number(defaults.size()) + QStringLiteral(" rol yetkisi"));
    EXPECT_EQ(roleView.rows.size(), defaults.size());

    const std::pair<QString, QString> letters[] = {
        {QString(), QStringLiteral("?")}, {QStringLiteral("ilker"), QStringLiteral("İ")},
        {QStringLiteral("ırmak"), QStringLiteral("I")}, {QStringLiteral("şule"), QStringLiteral("Ş")},
        {QStringLiteral("Kasa 1"), QStringLiteral("K")}};
    for (const auto& [name, letter] : letters) EXPECT_EQ(accountAvatarLetter(name), letter) << name.toStdString();
}

TEST(AccountNameForm, BlankTrimmedAndThrownErrors) {
    QStringList sent;
    bool isOnServer = true;
    // Stands in for the save. True means the server took the name, false that it is kept on the
    // device only, and a throw means failure. The captured flag is read at each call, so the test
    // can change the outcome between submissions.
    ProfileNameForm form([&](QString name) -> QCoro::Task<bool> {
        sent << name;
        // The message carries its type as a prefix and a trailing space; the form must strip both
        // before showing it.
        if (name == QStringLiteral("Hata")) throw AuthException(QStringLiteral("AuthException: Aktif kullanıcı oturumu bulunamadı. "));
        co_return isOnServer;
    });
    ProfileNameOutcome outcome = runTask(form.submit(QStringLiteral("   ")));
    EXPECT_EQ(outcome.error, QStringLiteral("Lütfen geçerli bir isim girin."));
    // A blank name is turned down by the form itself, so the save function is never called.
    EXPECT_TRUE(sent.isEmpty());

    outcome = runTask(form.submit(QStringLiteral("  Kasa 2  ")));
    EXPECT_EQ(sent, QStringList{QStringLiteral("Kasa 2")});
    EXPECT_EQ(outcome.banner, QStringLiteral("Kasiyer ismi \"Kasa 2\" olarak güncellendi."));

    // Not reaching the server is no error here: the outcome is a banner with different words.
    isOnServer = false;
    outcome = runTask(form.submit(QStringLiteral("Kasa 3")));
    EXPECT_EQ(outcome.banner, QStringLiteral("Kasiyer ismi cihaza kaydedildi (çevrimdışı — bağlantı kurulunca eşitlenecek)."));

    outcome = runTask(form.submit(QStringLiteral("Hata")));
    EXPECT_FALSE(outcome.isDone());
    EXPECT_EQ(outcome.error, QStringLiteral("Aktif kullanıcı oturumu bulunamadı."));
    // The saving flag has to be released after a throw too, or the form would stay blocked.
    EXPECT_FALSE(form.isSaving());
}

class AccountPageTest : public testing::AccountSettingsTest {
protected:
    void TearDown() override {
        // The page refers to the router and the container, so it goes before the base fixture does
        // its own teardown.
        page_.reset();
        AccountSettingsTest::TearDown();
    }
    // May be called again within a test. The route is registered and the router started the first
    // time only; each call then navigates to the page's address and builds a new page in place of
    // the old one. The width decides the layout.
    AccountPage& open(int width = 1280) {
        if (!isRouterStarted_) {
            registerAccountPage(*router_, *container_);
            router_->start();
            isRouterStarted_ = true;
        }
        router_->go(QStringLiteral("/settings/account"));
        page_ = std::make_unique<AccountPage>(*container_, *router_);
        page_->resize(width, 720);
        page_->show();
        QApplication::processEvents();
        return *page_;
    }
    // An elided label may display a shortened text, so its full text is read instead. A missing
    // label gives an empty string, which makes a comparison with real text fail instead of
    // crashing.
    static QString text(QWidget& root, const char* name) {
        auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
        if (auto* elided = dynamic_cast<ElidedLabel*>(label)) return elided->fullText();
        return label ? label->text() : QString();
    }
    // Triggers the button directly, so it need not be in view; a disabled one would do nothing.
    // The ASSERT ends only this helper, not the test that called it.
    static void click(QWidget& root, const char* name) {
        auto* button = root.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
        QApplication::processEvents();
    }
    // The history has its newest entry in front. An empty history gives an empty code.
    QString newestLogoutCode() {
        const std::vector<Json> history = notifier_->getLogoutHistory();
        return history.empty() ? QString() : jsonString(history.front(), "code");
    }

    std::unique_ptr<AccountPage> page_;
    bool isRouterStarted_ = false;
};

TEST_F(AccountPageTest, WithoutAUserTheSignInPrompt) {
    AccountPage& page = open();
    EXPECT_EQ(text(page, "accountSignedOutText"), QStringLiteral("Aktif kullanıcı oturumu bulunamadı."));
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("accountProfileCard")), nullptr);
    click(page, "accountSignInButton");
    EXPECT_EQ(router_->location(), QStringLiteral("/login"));
}

TEST_F(AccountPageTest, CardAndTilesStandSideBySideFrom860) {
    signInOnline(UserRole::manager);
    AccountPage& page = open();
    EXPECT_EQ(text(page, "accountAvatar"), QStringLiteral("K"));
    EXPECT_EQ(text(page, "accountRole"), QStringLiteral("Müdür"));
    EXPECT_EQ(text(page, "accountEmail"), QStringLiteral("kasa@example.test"));
    // With 16 on each side the window is the body plus 32: 891 for a body of 859 and 892 for 860.
    // Both are under 960, so the margin is the same on either side of the switch.
    for (const auto& [body, isSide] : {std::pair{859, false}, std::pair{860, true}}) {
        // Below 960 the frame keeps 16 on either side.
        page.resize(body + 32, 720);
        QApplication::processEvents();
        // Checked first because the sums above rest on it; a changed margin would otherwise look
        // like a wrong breakpoint.
        ASSERT_EQ(page.frame()->bodyMargins().left(), 16);
        EXPECT_EQ(page.isSideBySide(), isSide) << body;
        QWidget* card = page.findChild<QWidget*>(QStringLiteral("accountProfileCard"));
        QWidget* tiles = page.findChild<QWidget*>(QStringLiteral("accountActions"));
        ASSERT_TRUE(card && tiles);
        // Compares tops in global coordinates, as the two may have different parents. Equal tops
        // mean side by side, different tops mean stacked.
        EXPECT_EQ(card->mapToGlobal(QPoint()).y() == tiles->mapToGlobal(QPoint()).y(), isSide) << body;
    }
}

TEST_F(AccountPageTest, TheNameDialogRenamesOnlineAndOffline) {
    signInOnline();
    // Without this route the rename could not count as accepted, and the message for a name kept
    // on the device would come instead.
    cloud_.route("PATCH", QStringLiteral("/api/v1/users/me"), [](const testing::HttpRequestRecord&) {
        return std::optional<testing::ScriptedResponse>(testing::ScriptedResponse{200, {}, QByteArrayLiteral("{}")});
    });
    AccountPage& page = open();
    click(page, "accountEditName");
    auto* dialog = qobject_cast<ProfileNameDialog*>(page.openDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(QStringLiteral("  "));
    dialog->submit();
    QApplication::processEvents();
    EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Lütfen geçerli bir isim girin."));
    // isVisibleTo asks whether the label would show along with the dialog, so the answer does not
    // depend on the dialog itself being on screen.
    EXPECT_TRUE(dialog->errorLabel()->isVisibleTo(dialog));
    // A single typed character takes the error away, before any new submission.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("x"));
    EXPECT_FALSE(dialog->errorLabel()->isVisibleTo(dialog));

    dialog->nameField()->setText(QStringLiteral("  Kasa İki "));
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shownDialog(QStringLiteral("profileNameDialog")); }));
    QApplication::processEvents();
    EXPECT_EQ(takeNotices(), QStringList{QStringLiteral("Kasiyer ismi \"Kasa İki\" olarak güncellendi.")});
    EXPECT_EQ(notifier_->currentUser()->name, QStringLiteral("Kasa İki"));
    // Waited for, because the page picks up the new name from the user's state after the dialog
    // has gone.
    ASSERT_TRUE(waitUntil([&] { return text(*page_, "accountName") == QStringLiteral("Kasa İki"); }));

    // The cloud without the route: kept here, said so.
    cloud_.route("PATCH", QStringLiteral("/api/v1/users/me"), [](const testing::HttpRequestRecord&) {
        // A 503 counts as offline: the new name is kept, the dialog closes, and only the wording
        // of the notice differs.
        return std::optional<testing::ScriptedResponse>(testing::ScriptedResponse{503, {}, QByteArrayLiteral("{}")});
    });
    // The tile opens the same dialog as the edit button by the name, so both ways in are covered.
    click(*page_, "accountNameTile");
    dialog = qobject_cast<ProfileNameDialog*>(page_->openDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(QStringLiteral("Kasa Üç"));
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return !shownDialog(QStringLiteral("profileNameDialog")); }));
    QApplication::processEvents();
    EXPECT_EQ(takeNotices(),
              QStringList{QStringLiteral("Kasiyer ismi cihaza kaydedildi (çevrimdışı — bağlantı kurulunca eşitlenecek).")});
    EXPECT_EQ(notifier_->currentUser()->name, QStringLiteral("Kasa Üç"));
}

TEST_F(AccountPageTest, ConfirmationsRecordTheirCodesAndDismissingKeepsTheSession) {
    struct Case {
        const char* button;
        QString title;
        QString confirm;
        QString code;
        QString reason;
    };
    const Case cases[] = {
        {"accountLogoutButton", QStringLiteral("Oturumu Kapat"), QStringLiteral("Oturumu Kapat"), QStringLiteral("MANUAL_LOGOUT"),
         QStringLiteral("Kullanıcı oturumu kapattı.")},
        {"accountSwitchTile", QStringLiteral("Kullanıcı Değiştir"), QStringLiteral("Değiştir"), QStringLiteral("USER_SWITCH"),
         QStringLiteral("Başka kullanıcıyla giriş yapmak için oturum sonlandırıldı.")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.button);
        // Each case signs in anew, since the one before ended its session. The code in the id
        // keeps the users apart.
        signInLocally(QStringLiteral("local-") + item.code);
        AccountPage& page = open();
        click(page, item.button);
        QDialog* question = shownDialog(QStringLiteral("accountLogoutQuestion"));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), item.title);
        auto* footer = question->findChild<PosDialogFooter*>();
        EXPECT_EQ(footer->confirmButton()->text(), item.confirm);
        question->reject();  // a tap outside, Esc or "Vazgeç"
        QApplication::processEvents();
        // Turning the question down must leave the session alone; only the confirm button ends it.
        EXPECT_TRUE(notifier_->currentUser());

        click(*page_, item.button);
        question = shownDialog(QStringLiteral("accountLogoutQuestion"));
        ASSERT_NE(question, nullptr);
        question->findChild<PosDialogFooter*>()->confirmButton()->click();
        // Arriving at the login page marks the end of the logout, so the user, the code and the
        // reason are read after it.
        ASSERT_TRUE(waitUntil([&] { return router_->location() == QStringLiteral("/login"); }));
        EXPECT_FALSE(notifier_->currentUser());
        EXPECT_EQ(newestLogoutCode(), item.code);
        EXPECT_EQ(notifier_->getLastLogoutReason(), item.reason);
        // Drops the page of the ended session before the next sign-in changes the user under it.
        page_.reset();
    }
}

}  // namespace
}  // namespace korvala
