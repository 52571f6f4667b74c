/*
 * Taps settings entries and header buttons as users with different roles and permission codes, and
 * compares what opened, what was refused and where the router ended with tables of expected
 * results. The fixture replaces the dialog openers with ones that write to log_, so the openers
 * and tap() fill one log in the order things happen. A user has to be signed in before the taps,
 * and takeLog() empties the log between cases.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "app/settings_screens/settings_hub_fixture.h"
#include "providers/app_frame.h"

namespace korvala::testing {
namespace {

class SettingsGuardedTapsTest : public SettingsHubTest {
protected:
    void SetUp() override {
        // The base has to run first, since it creates the container behind registry() and the
        // router that takes the plain pages.
        SettingsHubTest::SetUp();
        addPlainPage(QStringLiteral("/settings/catalog"));
        addPlainPage(QStringLiteral("/hardware"));
        // Dialog openers log themselves, so that the log shows what opened.
        for (const char* key : {"userManagement", "dataTransfer", "gibPortal"}) {
            const QString name = QString::fromLatin1(key);
            // name is captured by value because the loop's own copy is gone by the time the action
            // runs.
            registry().registerAction(name, [this, name](QWidget*) { log_ << QStringLiteral("opened ") + name; });
        }
        registry().registerRoute(QStringLiteral("catalogSettings"), QStringLiteral("/settings/catalog"));
    }

    // One tap through the one opener, logged as what opened or what was refused.
    // Each tap starts on the hub.
    void tap(const QString& key) {
        router_->go(QStringLiteral("/settings"));
        QApplication::processEvents();
        const QString before = router_->location();
        openSettingsEntry(&host_, *container_, *router_, key);
        QApplication::processEvents();
        const QString refusal = deniedText();
        // section() keeps what follows the first marker and chopped() drops the last character, so
        // "… (İşlem: Ürün Kataloğu)" becomes "Ürün Kataloğu". The text has to hold the marker for
        // this to work.
        if (!refusal.isEmpty()) log_ << QStringLiteral("refused ") + refusal.section(QStringLiteral("(İşlem: "), 1).chopped(1);
        if (router_->location() != before) log_ << QStringLiteral("at ") + router_->location();
        // A dialog left open would be read as the refusal of the next tap.
        closeDialogs();
    }
    QStringList takeLog() { return std::exchange(log_, {}); }

    QWidget host_;
    QStringList log_;
};

TEST_F(SettingsGuardedTapsTest, EachTapAsksForItsOwnPermission) {
    struct Case {
        const char* name;
        AuthUser user;
        QStringList taps;
        QStringList log;
    };
    // In the first case the catalogue is tapped before, between and after granted dialogs, so a
    // permission that stuck from one tap would show as "at /settings/catalog". In the last case no
    // refusal is logged: the entry lets the cashier through, the route leads to "/", and since
    // that differs from "/settings" the log says "at /".
    const std::vector<Case> cases{
        {"sysadmin: a granted tap opens nothing for the next one",
         frameUser(UserRole::sysadmin),
         {"catalogSettings", "userManagement", "catalogSettings", "dataTransfer", "catalogSettings"},
         {"refused Ürün Kataloğu", "opened userManagement", "refused Ürün Kataloğu", "opened dataTransfer",
          "refused Ürün Kataloğu"}},
        {"sysadmin holding the catalogue's code", frameUser(UserRole::sysadmin, {"inventory:adjust"}),
         {"catalogSettings"}, {"at /settings/catalog"}},
        {"cashier: own codes only", frameUser(UserRole::cashier, {"settings:view", "settings:finance"}),
         {"gibPortal", "dataTransfer", "userManagement"}, {"opened gibPortal", "refused Veri Aktarımı",
                                                           "refused Kullanıcı Yönetimi"}},
        {"owner passes every one", frameUser(UserRole::owner),
         {"catalogSettings", "dataTransfer", "hardware"}, {"at /settings/catalog", "opened dataTransfer", "at /hardware"}},
        {"an unguarded entry meets the route's guard", frameUser(UserRole::cashier, {"settings:view"}), {"hardware"},
         {"at /"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.user);
        for (const QString& key : c.taps) tap(key);
        EXPECT_EQ(takeLog(), c.log);
    }
}

TEST_F(SettingsGuardedTapsTest, TheRouteAloneRefusesTheSameUser) {
    signIn(frameUser(UserRole::sysadmin));
    router_->go(QStringLiteral("/settings"));
    QApplication::processEvents();
    // Shows that the hub itself is open to this user, so the "/" below comes from the pushed path.
    ASSERT_EQ(router_->location(), "/settings");
    // push() goes past openSettingsEntry(), so no entry check takes part.
    auto pushed = router_->push(QStringLiteral("/settings/catalog"));
    QApplication::processEvents();
    EXPECT_EQ(router_->location(), "/");
    EXPECT_NE(router_->currentPage()->objectName(), "plainPage") << "the catalogue page was never built";
}

TEST_F(SettingsGuardedTapsTest, AKeyWithoutOpenerOpensNothing) {
    signIn(frameUser(UserRole::owner));
    EXPECT_FALSE(openSettingsEntry(&host_, *container_, *router_, QStringLiteral("noSuchEntry")));
    EXPECT_FALSE(openDialog(QStringLiteral("accessDeniedDialog")));
    EXPECT_EQ(router_->location(), "/");
}

TEST_F(SettingsGuardedTapsTest, TheHeaderButtonsAskThenOpenWhatHasAPage) {
    // The hook is made once, while nobody is signed in, so it has to look up the user at each
    // press.
    const auto open = headerOpenHook(*container_, *router_, &host_);
    struct Case {
        const char* name;
        AuthUser user;
        QString path;
        QString permission;
        QString refusal;
        QString location;
    };
    // Location alone can't tell the two reports cases apart, as both end on "/": the owner is
    // allowed but finds no page, the cashier gets the refusal.
    const std::vector<Case> cases{
        {"no settings:view", frameUser(UserRole::staff, {"sales:view"}), "/settings", "settings:view", "Ayarlar Yetkisi", "/"},
        {"settings:view", frameUser(UserRole::cashier, {"settings:view"}), "/settings", "settings:view", "", "/settings"},
        {"reports without a page yet", frameUser(UserRole::owner), "/reports", "reports:view", "", "/"},
        {"reports refused", frameUser(UserRole::cashier, {"settings:view"}), "/reports", "reports:view",
         "Raporlar Yetkisi", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.user);
        router_->go(QStringLiteral("/"));
        QApplication::processEvents();
        open(c.path, c.permission);
        QApplication::processEvents();
        const QString refusal = deniedText();
        EXPECT_EQ(refusal.isEmpty() ? QString() : refusal.section(QStringLiteral("(İşlem: "), 1).chopped(1), c.refusal);
        EXPECT_EQ(router_->location(), c.location);
        closeDialogs();
    }
}

}  // namespace
}  // namespace korvala::testing
