/*
 * Gives the account settings tests their sample province list, a small PNG, helpers for waiting,
 * notices and dialogs, and a fixture that joins sign-in, settings and routing. The fixture wraps
 * objects its base class owns in shared pointers that never delete, and hands them to a provider
 * container as overrides, so pages and test code work on the same session, client and database.
 * That sharing fixes the order of the end: dialogs, router, container and notifier go before the
 * base tears down what they point to.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QDialog>
#include <QLabel>
#include <memory>

#include "app/auth/auth_fixture.h"
#include "config/router.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/business_step_form.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"
#include "providers/shared_preferences_providers.h"
#include "support/posted_calls.h"

namespace korvala::testing {

// Five provinces in the file's order, their names as the installed list writes them.
inline QByteArray sampleProvinceJson() {
    // The provinces are out of alphabetical order on purpose of the sorting check, and Berlin sits
    // under another country code, so a list that shows it has read the wrong country.
    return QByteArrayLiteral(R"({"countries":[
        {"code":"DE","cities":[{"name":"Berlin","districts":["Mitte"]}]},
        {"code":"TR","cities":[
            {"name":"Zonguldak","districts":["Ereğli"]},
            {"name":"İstanbul","districts":["Kadıköy","Üsküdar"]},
            {"name":"Isparta","districts":["Merkez","Eğirdir"]},
            {"name":"Çorum","districts":["Merkez"]},
            {"name":"Ankara","districts":["Çankaya"]}]}]})");
}

// Keeps the event loop running between checks, so queued work can finish. The condition is asked
// once more at the end and may run twice after it turns true, so it must have no side effects.
// False means the time ran out.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 60'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QTest::qWait(10);
    return done();
}

// A small picture as a PNG file holds it.
inline QByteArray pngBytes() {
    QImage image(6, 6, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it makes repeated calls give equal bytes, which
    // the file comparisons rely on.
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

inline std::optional<ProvinceTable> sampleProvinces() { return ProvinceTable::parse(sampleProvinceJson()); }

// Every notice put up since the last call; the queue is left empty.
inline QStringList takeNotices() {
    // The host is one instance for the whole process, so a notice left by one test would show up
    // in the next. Each text is copied before dismiss() moves on to the notice behind it.
    QStringList shown;
    AppNotificationHost& host = AppNotificationHost::instance();
    host.mount();
    while (host.state().current) {
        shown << host.state().current->text;
        host.dismiss();
    }
    host.unmount();
    return shown;
}

// Hidden dialogs are passed over even when the name fits; the result is null when none is on
// screen, and the caller does not own it.
inline QDialog* shownDialog(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
    }
    return nullptr;
}

// Ends open dialogs by their cancel path, then lets the events this posted run while the objects
// behind them still exist.
inline void closeDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
    }
    QApplication::processEvents();
}

// The real sign-in service and notifier on a legacy file, the fake cloud on 127.0.0.1, real
// settings over the same file with the application's company push, and the real router with
// a plain page at "/login".
class AccountSettingsTest : public AuthTest {
protected:
    // The base runs first because the pointers wrapped here are its own. The empty deleters leave
    // ownership there; a plain shared_ptr would delete the objects a second time.
    void SetUp() override {
        AuthTest::SetUp();
        sharedAuth_ = std::shared_ptr<AuthService>(auth_.get(), [](AuthService*) {});
        notifier_ = std::make_shared<AppAuthNotifier>(sharedAuth_);
        client_ = std::shared_ptr<ApiClient>(api_.get(), [](ApiClient*) {});
        DbGateway* gateway = gateway_.get();
        // Overrides must be in place before the router is read, since reading a provider builds it
        // from what the container then holds.
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            authNotifierProvider.notifier.overrideWithValue(notifier_),
            sharedPreferencesProvider.overrideWithValue(
                std::shared_ptr<SharedPreferences>(preferences_.get(), [](SharedPreferences*) {})),
            apiClientProvider.overrideWithValue(client_),
            dbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(gateway, [](DbGateway*) {})),
        });
        router_ = container_->read(routerProvider);
        router_->registerPage(QStringLiteral("/login"), [](const RouteState&) -> QWidget* {
            auto* page = new QLabel(QStringLiteral("login"));
            page->setObjectName(QStringLiteral("loginPage"));
            return page;
        });
        takeNotices();
    }
    // Runs from the users to the used: closing a dialog may still call into the router or
    // notifier, and sharedAuth_ points at an object that the base frees last.
    void TearDown() override {
        closeDialogs();
        takeNotices();
        router_.reset();
        container_.reset();
        notifier_.reset();
        sharedAuth_.reset();
        AuthTest::TearDown();
    }

    // Signed in through the fake cloud, so the client holds a token.
    AuthUser signInOnline(UserRole role = UserRole::manager, const QString& name = QStringLiteral("Kasa Bir")) {
        // The account has to be in the fake cloud before the login asks for it. Id and e-mail are
        // fixed, so role and name are what a test can vary.
        Json account = cloudUser(QStringLiteral("u-1"), QStringLiteral("kasa@example.test"), userRoleName(role));
        account["name"] = toStd(name);
        cloud_.addAccount(account, kPassword);
        runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword));
        QApplication::processEvents();
        return *notifier_->currentUser();
    }
    // A local user signed in without the cloud (no token).
    AuthUser signInLocally(const QString& id = QStringLiteral("local-1")) {
        AuthUser user;
        user.id = id;
        user.name = QStringLiteral("Yerel Kasa");
        user.email = id + QStringLiteral("@example.test");
        user.role = UserRole::cashier;
        // The row is written before the notifier takes the user, so the session belongs to a user
        // the database knows.
        users_->insertUser(user, PasswordHashService(1000).hashPassword(kPassword), NewUserFields{id, {}, {}});
        runTask(notifier_->loginWithUser(user));
        QApplication::processEvents();
        return user;
    }

    // These do not keep their targets alive: sharedAuth_ and client_ are valid only until the
    // base's TearDown.
    std::shared_ptr<AuthService> sharedAuth_;
    std::shared_ptr<AppAuthNotifier> notifier_;
    std::shared_ptr<ApiClient> client_;
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<Router> router_;
};

}  // namespace korvala::testing
