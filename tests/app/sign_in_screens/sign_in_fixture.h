/*
 * Provides the base fixture for sign-in tests: SetUp() connects the objects of AuthTest to a
 * provider container, from which tests and pages take the notifier and services. Tests of
 * controllers need no more than that; tests of whole pages also call startScreens(), which builds
 * the window and router. The container only borrows most of these objects, so the order of
 * teardown matters.
 */
#pragma once

#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <QDir>
#include <memory>

#include "app/auth/auth_fixture.h"
#include "config/router.h"
#include "config/theme/my_app.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/app_pages.h"
#include "providers/auth_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"
#include "support/fake_cloud/fake_recovery.h"
#include "support/test_paths.h"

namespace korvala::testing {

// The empty deleter means that dropping the last pointer frees nothing. The value stays with its
// owner and must outlive every copy of the pointer.
template <class T>
std::shared_ptr<T> borrowed(T& value) {
    return std::shared_ptr<T>(&value, [](T*) {});
}

// The real sign-in service and notifier over the fake cloud with its recovery endpoints,
// and a router (letting every location through) with the sign-in pages registered.
class SignInTest : public AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        recovery_ = std::make_unique<FakeRecovery>(cloud_);
        cloud_.addAccount(cloudUser(), kPassword);
        // The overrides are given at construction, before the first read, so whatever is read
        // later is built on the test's objects.
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiClientProvider.overrideWithValue(borrowed(*api_)),
            sharedPreferencesProvider.overrideWithValue(borrowed(*preferences_)),
            secureTokenStorageProvider.overrideWithValue(borrowed(*secrets_)),
            authUserRepositoryProvider.overrideWithValue(users_),
            authServiceProvider.overrideWithValue(borrowed(*auth_)),
        });
        notifier_ = container_->read(authNotifierProvider.notifier);
    }
    // Users go before what they use: the window holds the router's widget, the notice host and the
    // container, and the base class owns the borrowed objects, so it comes last. Resetting the
    // window parts is harmless if startScreens() was not called.
    void TearDown() override {
        root_.reset();
        router_.reset();
        notices_.reset();
        notifier_.reset();
        container_.reset();
        recovery_.reset();
        AuthTest::TearDown();
    }

    // The themed root with the router's stack in it, shown at `size`.
    Router& startScreens(const QSize& size = {1024, 720}) {
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(*container_, nullptr, notices_.get());
        router_ = std::make_unique<Router>([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
        registerAppPages(*container_, *router_);
        root_->setContent(router_->widget());
        root_->resize(size);
        root_->show();
        root_->activateWindow();
        // The result is dropped on purpose: where no window can become active, the test goes on
        // after the timeout.
        static_cast<void>(QTest::qWaitForWindowActive(root_.get()));
        return *router_;
    }

    static QString screenPath(const QString& name) {
        const QString folder = korvala::testing::buildPath(QStringLiteral("screens"));
        // Creates missing parent folders too and accepts an existing one, so saving does not fail
        // for want of a folder.
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    bool saveScreen(const QString& name) {
        // Lets pending layout and repaint events run first, so the picture shows the current
        // state. Needs startScreens() before it, as root_ is null until then.
        QApplication::processEvents();
        return root_->grab().save(screenPath(name));
    }

    std::unique_ptr<FakeRecovery> recovery_;
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<AppAuthNotifier> notifier_;
    // This and the two members below stay null until startScreens() fills them.
    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
    std::unique_ptr<Router> router_;
};

}  // namespace korvala::testing
