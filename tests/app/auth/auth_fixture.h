#pragma once

#include <QTcpServer>
#include <chrono>
#include <memory>

#include "app/infrastructure/accounts/accounts_fixture.h"
#include "app/infrastructure/network/cloud_test_support.h"
#include "domain/exceptions/auth_exception.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/auth_service_user_ops.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {

inline const QString kPassword = QStringLiteral("Gizli-Parola-42");

// The message of the AuthException a task failed with; empty when it succeeded.
template <class T>
QString authFailureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const AuthException& failure) {
        return failure.message();
    }
    return {};
}

// A port nothing listens on.
inline quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The sign-in service on a real legacy file, a real preferences file and secret store, the
// fake cloud on 127.0.0.1 and a telemetry file, with a pinned clock and a cheap hash.
class AuthTest : public AccountsDbTest {
protected:
    void SetUp() override {
        AccountsDbTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        preferences_ = std::make_unique<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        keys_ = std::make_unique<KeyFileSecretKeySource>(file(QStringLiteral("secure_storage.key")));
        secrets_ = std::make_unique<SecureTokenStorage>(*preferences_, *keys_);
        telemetry_ = std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl")), clock_);
        users_ = std::make_shared<SqliteUserRepository>(*gateway_, clock_);
        // Out of a busy machine's reach; a test of a time-out sets its own.
        api_ = std::make_unique<ApiClient>(cloud_.baseUrl(), std::chrono::minutes(2));
        auth_ = makeService(*api_);
    }
    void TearDown() override {
        auth_.reset();
        api_.reset();
        AccountsDbTest::TearDown();
    }

    std::unique_ptr<AuthService> makeService(ApiClient& api) {
        return std::make_unique<AuthService>(api, *preferences_, *secrets_, [this] { return users_; }, *telemetry_,
                                             clock_, 1000);
    }

    // A client of a cloud that refuses every connection.
    std::unique_ptr<ApiClient> offlineClient() {
        return std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort()),
                                           std::chrono::milliseconds(1500));
    }

    static Json cloudUser(const QString& id = QStringLiteral("u-1"), const QString& email = QStringLiteral("kasa@example.test"),
                          const QString& role = QStringLiteral("manager")) {
        return Json{{"id", toStd(id)}, {"email", toStd(email)}, {"name", "Kasa Bir"}, {"role", toStd(role)},
                    {"company_id", toStd(FakeCloud::kCompanyId)}, {"is_active", true}};
    }

    // A local user with a password and, when `verifiedDaysAgo` is set, an online check then.
    void addLocalUser(const QString& id, const QString& username, UserRole role, std::optional<double> verifiedDaysAgo) {
        AuthUser user;
        user.id = id;
        user.name = username;
        user.email = username + QStringLiteral("@example.test");
        user.role = role;
        users_->insertUser(user, PasswordHashService(1000).hashPassword(kPassword), NewUserFields{username, {}, {}});
        if (verifiedDaysAgo) {
            const auto micros = static_cast<std::int64_t>(*verifiedDaysAgo * 24 * 3600 * 1e6);
            preferences_->setString(AuthService::verifiedAtPrefix + id, clock_.now().plusMicroseconds(-micros).toUtcIso());
        }
    }

    QByteArray preferencesFile() { return readFile(file(QStringLiteral("shared_preferences.json"))); }
    QByteArray telemetryFile() { return readFile(file(QStringLiteral("telemetry.jsonl"))); }

    FakeCloud cloud_;
    std::unique_ptr<SharedPreferences> preferences_;
    std::unique_ptr<KeyFileSecretKeySource> keys_;
    std::unique_ptr<SecureTokenStorage> secrets_;
    std::unique_ptr<TelemetryService> telemetry_;
    std::shared_ptr<SqliteUserRepository> users_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<AuthService> auth_;
};

}  // namespace korvala::testing
