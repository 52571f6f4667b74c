// Online and offline sign-in with the production password-hash cost, beside one PBKDF2 hash
// alone. Sign-in runs on the UI thread, so its figures are what a cashier waits.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

using namespace korvala;
using korvala::testing::FakeCloud;
using korvala::testing::runTask;

namespace {

// An odd count gives the median a true middle value: with 7 rounds it is index 7 / 2 = 3 of the
// sorted times.
constexpr int kRounds = 7;
const QString kPassword = QStringLiteral("Gizli-Parola-42");

// Takes a copy because it sorts. The list must not be empty, and an even count would give the
// upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times each round on its own and takes the median, so a single slow round, such as a cold first
// one, does not shift the result. The callable has to finish its work before it returns, or that
// work goes uncounted.
template <class F>
double medianMs(F&& run) {
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// Listens on a loopback port chosen by the system and gives it up again, so that a connection to
// it is refused at once instead of waiting for a timeout. The number is read before close(), after
// which serverPort() returns 0.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Declared ahead of the database manager so that it is destroyed after it: the folder is
    // deleted only once the manager is gone.
    QTemporaryDir folder;
    FakeCloud cloud;
    if (!folder.isValid() || !cloud.listen()) return 1;
    cloud.addAccount(Json{{"id", "u-1"}, {"email", "kasa@example.test"}, {"name", "Kasa"}, {"role", "cashier"}}, kPassword);

    DatabaseManagerOptions options;
    const QString root = folder.path();
    // The path is captured by value, so the callback does not depend on the local variable.
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    EventPublisher events;
    DbGatewayImpl gateway(manager, events);
    // Both sign-in services get this one repository, along with the same preferences and token
    // storage. They differ only in the API client.
    auto users = std::make_shared<SqliteUserRepository>(gateway);
    SharedPreferences preferences(folder.filePath("shared_preferences.json"));
    KeyFileSecretKeySource keys(folder.filePath("secure_storage.key"));
    SecureTokenStorage secrets(preferences, keys);
    TelemetryService telemetry(folder.filePath("telemetry.jsonl"));
    ApiClient online(cloud.baseUrl());
    // Keeps the form of a real base address but points at the closed port, so each request fails
    // to connect.
    ApiClient offline(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort()));
    AuthService onlineAuth(online, preferences, secrets, [users] { return users; }, telemetry);
    AuthService offlineAuth(offline, preferences, secrets, [users] { return users; }, telemetry);

    const PasswordHashService hasher;
    // The baseline uses the same password as both sign-ins, which shows how much of their time is
    // hashing.
    const double hashMs = medianMs([&] { hasher.hashPassword(kPassword); });
    const double onlineMs = medianMs([&] { runTask(onlineAuth.login(QStringLiteral("kasa@example.test"), kPassword)); });
    // Runs after the online rounds on the same local storage. Nothing in main adds a local user
    // itself, so keep the online sign-in first.
    const double offlineMs = medianMs([&] { runTask(offlineAuth.login(QStringLiteral("kasa@example.test"), kPassword)); });

    // PBKDF2 time grows in step with the iteration count, so this figure compares only with one
    // taken at the same count.
    std::printf("one PBKDF2 hash (%d iterations): %.1f ms (median of %d)\n", PasswordHashService::defaultIterations,
                hashMs, kRounds);
    std::printf("online sign-in against the fake cloud: %.1f ms (median of %d)\n", onlineMs, kRounds);
    std::printf("offline sign-in from the local users: %.1f ms (median of %d)\n", offlineMs, kRounds);
    // A figure is read, never asserted: a busy machine must not fail the run that prints it.
    std::printf("goal: each sign-in under 500 ms: %s\n", onlineMs < 500 && offlineMs < 500 ? "met" : "missed");
    return 0;
}
