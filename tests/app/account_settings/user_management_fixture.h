/*
 * Puts a fresh sign-in service, notifier, provider container and router on top of the base
 * fixture's files and fake cloud, and adds helpers to sign in, plant accounts and read the audit
 * log. `store_` is the shared point: the service, `store()` and `stored()` all go through it, so
 * swapping it moves them together. Tests sign in first and then use `controller()`, or build a
 * page from `container_` and `router_`.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "account_settings_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/repositories/core_next_user_repository.h"
#include "domain/models/permission.h"
#include "presentation/controllers/user_management_controller.h"

namespace korvala::testing {

// The users page's world on real files: the sign-in service over the legacy users (or, once
// `useCoreStore` ran, the core users), its notifier and the audit log on the legacy file, the
// fake cloud with its portal users on 127.0.0.1.
class UserManagementTest : public AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        store_ = users_;
        // The callback looks at `isStoreLocked_` and `store_` when it is called, so a test can
        // lock or swap the store after setup. It captures `this`, so the service must not be used
        // once the fixture is gone.
        service_ = std::make_shared<AuthService>(*api_, *preferences_, *secrets_,
                                                 [this] {
                                                     // As the database refuses while a backup holds it.
                                                     if (isStoreLocked_) throw std::runtime_error("Database is temporarily locked for backup");
                                                     return store_;
                                                 },
                                                 *telemetry_, clock_, 1000);
        notifier_ = std::make_shared<AppAuthNotifier>(service_);
        DbGateway* gateway = gateway_.get();
        // The empty deleters mark borrowed objects: the base fixture owns the preferences, API
        // client and gateway, and a normal deleter would free them a second time. The container
        // must therefore be gone before the base tears down.
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            authServiceProvider.overrideWithValue(service_),
            authNotifierProvider.notifier.overrideWithValue(notifier_),
            sharedPreferencesProvider.overrideWithValue(
                std::shared_ptr<SharedPreferences>(preferences_.get(), [](SharedPreferences*) {})),
            apiClientProvider.overrideWithValue(std::shared_ptr<ApiClient>(api_.get(), [](ApiClient*) {})),
            dbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(gateway, [](DbGateway*) {})),
        });
        router_ = container_->read(routerProvider);
        takeNotices();
    }
    // Releases users before what they use: dialogs, router and container first, then notifier,
    // service and store, and the base fixture's objects last.
    void TearDown() override {
        closeDialogs();
        takeNotices();
        router_.reset();
        container_.reset();
        notifier_.reset();
        service_.reset();
        store_.reset();
        // The repository in `store_` was built on `*core_`, so it is released above, before the
        // database. The folders are static state and would otherwise still point into this test's
        // directory when the next test runs.
        if (core_) {
            core_.reset();
            CoreAppDatabase::closeAllActiveConnections();
            CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
        }
        AuthTest::TearDown();
    }

    // Call it before signing in or storing anyone: only the pointer is swapped, and accounts
    // already in the legacy store are not carried over.
    void useCoreStore() {
        // Copied into both lambdas by value, because they are kept after this function returns.
        const QString root = path();
        CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                     [root] { return root + QStringLiteral("/support"); }});
        core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        store_ = CoreNextUserRepository::fromCoreAppDatabase(*core_);
    }

    UserManagementController& controller() { return *container_->read(userManagementControllerProvider); }

    // Signed in through the fake cloud, so every change also goes to the portal.
    AuthUser signInOnline(UserRole role, const QString& id = QStringLiteral("actor")) {
        const QString email = id + QStringLiteral("@example.test");
        Json account = cloudUser(id, email, userRoleName(role));
        account["name"] = toStd(QStringLiteral("Yetkili ") + id);
        cloud_.addAccount(account, kPassword);
        runTask(notifier_->login(email, kPassword));
        QApplication::processEvents();
        // Assumes that the login succeeded; there is no user to dereference otherwise.
        return *notifier_->currentUser();
    }
    // A session of this role without the cloud; the actor is stored locally too.
    AuthUser signInLocally(UserRole role, const QString& id = QStringLiteral("actor")) {
        AuthUser actor = person(id, role);
        // Inserts only when the id has no password hash yet, so signing in twice does not add the
        // account again. An account already stored keeps its stored role, while the session gets
        // the one passed in.
        if (!store_->getPasswordHash(id)) store_->insertUser(actor, PasswordHashService(1000).hashPassword(kPassword));
        runTask(notifier_->loginWithUser(actor));
        QApplication::processEvents();
        return actor;
    }

    static AuthUser person(const QString& id, UserRole role) {
        AuthUser user;
        user.id = id;
        user.name = QStringLiteral("Kişi ") + id;
        user.email = id + QStringLiteral("@example.test");
        user.role = role;
        user.permissions = Permissions::codesForRole(role);
        return user;
    }
    // Writes directly to the store, so no portal request and no audit row results.
    void store(const AuthUser& user) { store_->insertUser(user, PasswordHashService(1000).hashPassword(kPassword)); }
    // Returns a copy, or nothing for an unknown id; callers that dereference it at once must know
    // that the account exists.
    std::optional<AuthUser> stored(const QString& id) {
        for (const AuthUser& user : store_->findAll()) {
            if (user.id == id) return user;
        }
        return std::nullopt;
    }

    struct AuditRow {
        QString userName;
        QString action;
        QString details;
    };
    std::vector<AuditRow> auditRows() {
        std::vector<AuditRow> rows;
        // The audit log is read through the base fixture's database on either store. Ordering by
        // `rowid` gives the order of writing, and NULL columns become empty strings.
        for (const SqliteRow& row : db().query(QStringLiteral("SELECT user_name, action, details FROM audit_logs ORDER BY rowid"))) {
            rows.push_back(AuditRow{row.text(QStringLiteral("user_name")).value_or(QString()),
                                    row.text(QStringLiteral("action")).value_or(QString()),
                                    row.text(QStringLiteral("details")).value_or(QString())});
        }
        return rows;
    }

    std::shared_ptr<IUserRepository> store_;
    // The users store cannot be reached while set.
    bool isStoreLocked_ = false;
    std::shared_ptr<AuthService> service_;
    std::shared_ptr<AppAuthNotifier> notifier_;
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<Router> router_;
    // Null unless `useCoreStore` ran; `TearDown` uses this to decide whether there are core
    // connections and folders to reset.
    std::shared_ptr<CoreAppDatabase> core_;
};

}  // namespace korvala::testing
