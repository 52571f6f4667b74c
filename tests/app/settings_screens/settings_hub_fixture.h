/*
 * Builds the settings hub from storage upwards: preferences file and repositories, then the
 * settings notifier, then a container that hands these same objects to the page, then the router.
 * Tests sign a user in with signIn(), then either move the router or call showHub(), and read the
 * outcome through the static finders. Those finders look at process-wide state, the top-level
 * widgets and the one notification host, so what a test leaves open there can be seen by the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <memory>

#include "app/frame/frame_fixture.h"
#include "app/infrastructure/repositories/repository_fixture.h"
#include "config/router.h"
#include "config/theme/theme_providers.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/pages/settings_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/settings_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::testing {

// The hub over a real legacy file and preferences file, the real router and its redirect,
// and a signed-in user the test sets. The company push answers at once.
class SettingsHubTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        settings_ = std::make_shared<SqliteSettingsRepository>(gateway());
        SettingsNotifier::Options options;
        options.settings = settings_;
        options.profiles = std::make_shared<SqliteBusinessProfileRepository>(gateway());
        options.preferences = preferences_;
        options.pushCompany = []() -> QCoro::Task<bool> { co_return true; };
        notifier_ = std::make_shared<SettingsNotifier>(std::move(options));
        // Loaded before the container exists, so a hub opens with settings already there; a test
        // that changes the table underneath has to call this again.
        notifier_->loadSettings();
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            signedInUserFromTestState(), sharedPreferencesProvider.overrideWithValue(preferences_),
            settingsNotifierProvider.notifier.overrideWithValue(notifier_)});
        router_ = container_->read(routerProvider);
        // The page is registered before start(), so "/settings" is known from the first navigation
        // on.
        registerSettingsPage(*router_, *container_);
        router_->start();
        clearNotices();
    }
    void TearDown() override {
        clearNotices();
        // Taken down in the reverse order of SetUp; the base comes last because the repositories
        // work on its gateway.
        router_.reset();
        container_.reset();
        notifier_.reset();
        RepositoryTest::TearDown();
    }

    // Sets the user directly, with no login flow; an empty optional means nobody is signed in. The
    // event pass lets the router's redirect and the widgets catch up.
    void signIn(std::optional<AuthUser> user) {
        container_->read(frameTestUserProvider.notifier)->setState(std::move(user));
        QApplication::processEvents();
    }
    // The router's own page for a path, registered by the test.
    void addPlainPage(const QString& path) {
        router_->registerPage(path, [path](const RouteState&) -> QWidget* {
            auto* page = new QLabel(path);
            page->setObjectName(QStringLiteral("plainPage"));
            return page;
        });
    }
    SettingsEntryRegistry& registry() { return *container_->read(settingsEntryRegistryProvider); }

    // The hub alone, shown at `size`, outside the router.
    std::unique_ptr<SettingsPage> showHub(const QSize& size = {1280, 720}) {
        // The page is built on the fixture's container and router, and its sound callback captures
        // the fixture, so it has to be destroyed before TearDown.
        auto page = std::make_unique<SettingsPage>(*container_, *router_, nullptr, [this] { ++beeps_; });
        page->resize(size);
        page->show();
        QApplication::processEvents();
        return page;
    }
    static SettingsCategoryRow* row(QWidget& page, const QString& key) {
        return page.findChild<SettingsCategoryRow*>(QStringLiteral("settingsEntry_") + key);
    }
    static QDialog* openDialog(const QString& name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            // A closed dialog may still exist as an object, hence the check for visible.
            if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
        }
        return nullptr;
    }
    static QString deniedText() {
        QDialog* dialog = openDialog(QStringLiteral("accessDeniedDialog"));
        if (!dialog) return {};
        auto* body = dialog->findChild<QLabel*>(QStringLiteral("accessDeniedBody"));
        return body ? body->text() : QString();
    }
    static void closeDialogs() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // reject() answers like Esc, so no question is confirmed by the cleanup.
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
        }
        QApplication::processEvents();
    }
    // Every notice put up since the last call; the queue is left empty.
    static QStringList takeNotices() {
        QStringList shown;
        AppNotificationHost& host = AppNotificationHost::instance();
        host.mount();
        // dismiss() brings up the next queued notice, so the loop ends when the queue is empty and
        // the texts come back in the order shown.
        while (host.state().current) {
            shown << host.state().current->text;
            host.dismiss();
        }
        host.unmount();
        return shown;
    }
    static void clearNotices() { takeNotices(); }
    // Makes every write of the settings row fail as a full disk would.
    void failSettingsWrites() {
        // The trigger stops updates but not reads, and stays for the rest of the test. A second
        // call would fail, since the trigger's name is then taken.
        db().execute(QStringLiteral("CREATE TRIGGER no_settings_update BEFORE UPDATE ON settings "
                                    "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    }
    // Reads the table and not the notifier, so a change that was shown but not saved is noticed.
    bool storedSound() { return settings_->getSettings().soundNotificationEnabled; }

    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<SqliteSettingsRepository> settings_;
    std::shared_ptr<SettingsNotifier> notifier_;
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<Router> router_;
    int beeps_ = 0;
};

}  // namespace korvala::testing
