/*
 * Logs out from the settings hub with a real sign-in behind it and checks the session, the
 * recorded reason and the page reached. SetUp signs in against the fake cloud and opens the hub on
 * the router; logOutAnswering() then presses the logout card, finds the question among the
 * top-level windows and clicks one of its buttons. If the answer is to leave, it returns after the
 * cloud has seen the request, so the tests can check the result straight away.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "app/auth/auth_fixture.h"
#include "config/router.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/pages/settings_page.h"
#include "providers/auth_providers.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::testing {
namespace {

template <class T>
std::shared_ptr<T> lent(T& value) {
    // The deleter does nothing, so the value stays owned elsewhere and has to outlive each copy of
    // this pointer.
    return std::shared_ptr<T>(&value, [](T*) {});
}

// The real sign-in service against the fake cloud, signed in before each case; the hub on the
// real router.
class SettingsLogoutTest : public AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        cloud_.addAccount(cloudUser(QStringLiteral("u-1"), QStringLiteral("kasa@example.test"), QStringLiteral("owner")),
                          kPassword);
        SettingsNotifier::Options options;
        options.settings = std::make_shared<SqliteSettingsRepository>(*gateway_);
        options.profiles = std::make_shared<SqliteBusinessProfileRepository>(*gateway_);
        options.preferences = lent(*preferences_);
        settings_ = std::make_shared<SettingsNotifier>(std::move(options));
        settings_->loadSettings();
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiClientProvider.overrideWithValue(lent(*api_)),
            sharedPreferencesProvider.overrideWithValue(lent(*preferences_)),
            secureTokenStorageProvider.overrideWithValue(lent(*secrets_)),
            authUserRepositoryProvider.overrideWithValue(users_),
            authServiceProvider.overrideWithValue(lent(*auth_)),
            settingsNotifierProvider.notifier.overrideWithValue(settings_),
        });
        auth_notifier_ = container_->read(authNotifierProvider.notifier);
        runTask(auth_notifier_->login(QStringLiteral("kasa@example.test"), kPassword));
        // A failed login ends SetUp here: GoogleTest then skips the test body but still runs
        // TearDown, which copes with a router that was not set.
        ASSERT_TRUE(container_->read(currentUserProvider));
        router_ = container_->read(routerProvider);
        registerSettingsPage(*router_, *container_);
        router_->widget()->resize(1280, 720);
        router_->widget()->show();
        router_->start();
        // Comes after the login, since a signed-out user ends on "/login" instead of the hub.
        router_->go(QStringLiteral("/settings"));
        QApplication::processEvents();
    }
    void TearDown() override {
        // The objects holding lent pointers are let go before the base tears down what they point
        // to.
        router_.reset();
        auth_notifier_.reset();
        container_.reset();
        settings_.reset();
        AuthTest::TearDown();
    }

    // Taps the logout card and answers the question with the named button.
    void logOutAnswering(const QString& button) {
        auto* page = qobject_cast<SettingsPage*>(router_->currentPage());
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(page);
        auto* row = page->findChild<SettingsCategoryRow*>(QStringLiteral("settingsLogoutRow"));
        ASSERT_TRUE(row);
        // activate() has to return while the question is still open; a dialog that blocked here
        // would not get its answer from the lines below.
        row->activate();
        QDialog* question = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("logoutQuestion") && widget->isVisible()) {
                question = qobject_cast<QDialog*>(widget);
            }
        }
        ASSERT_TRUE(question);
        for (QPushButton* candidate : question->findChildren<QPushButton*>()) {
            // Buttons are picked by their visible text. A logout answer that matches none clicks
            // nothing, and the wait below then runs into its limit.
            if (candidate->text() == button) QTest::mouseClick(candidate, Qt::LeftButton);
        }
        // Staying sends nothing to the cloud, so waiting for a request would time out.
        if (button == QStringLiteral("Vazgeç")) {
            QApplication::processEvents();
            return;
        }
        // The cloud's revoke follows the local sign-out; its answer ends the sign-out's task.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !cloud_.requestsTo("POST", "/api/v1/auth/logout").isEmpty(); }, 60'000));
        QTest::qWait(100);
    }

    std::shared_ptr<SettingsNotifier> settings_;
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<AppAuthNotifier> auth_notifier_;
    std::shared_ptr<Router> router_;
};

TEST_F(SettingsLogoutTest, StayingKeepsTheSessionOnTheHub) {
    logOutAnswering(QStringLiteral("Vazgeç"));
    EXPECT_TRUE(container_->read(currentUserProvider));
    EXPECT_EQ(router_->location(), "/settings");
    EXPECT_TRUE(cloud_.requestsTo("POST", "/api/v1/auth/logout").isEmpty());
}

TEST_F(SettingsLogoutTest, SigningOutRecordsTheHubsReasonAndReachesTheSignIn) {
    logOutAnswering(QStringLiteral("Çıkış Yap"));
    EXPECT_FALSE(container_->read(currentUserProvider));
    // Code and reason are read from the notifier after the sign-out, so they have to outlast the
    // session.
    EXPECT_EQ(auth_notifier_->getLastLogoutCode(), "MANUAL_LOGOUT");
    EXPECT_EQ(auth_notifier_->getLastLogoutReason(), "Kullanıcı ayarlar sayfasından çıkış yaptı.");
    EXPECT_EQ(router_->location(), "/login");
}

TEST_F(SettingsLogoutTest, AFailingSignOutStillReachesTheSignIn) {
    // Set after SetUp's login and before the tap. The helper still waits for the request, so the
    // fake cloud has to record it even though the connection is dropped.
    cloud_.route("POST", QStringLiteral("/api/v1/auth/logout"), [](const HttpRequestRecord&) {
        ScriptedResponse dropped;
        dropped.dropConnection = true;
        return std::optional<ScriptedResponse>(dropped);
    });
    logOutAnswering(QStringLiteral("Çıkış Yap"));
    EXPECT_FALSE(container_->read(currentUserProvider));
    EXPECT_EQ(router_->location(), "/login");
}

}  // namespace
}  // namespace korvala::testing
