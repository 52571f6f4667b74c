// The wizard's whole save (registration, sign-in, PIN hash, profile, settings, set-up mode)
// against the fake cloud, which answers at once, with the production hash cost. The save
// hashes twice on the UI thread (the PIN, and the sign-in's local copy of the password), so
// beside the total it prints the longest stretch the event loop could not turn.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "domain/events/event_publisher.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/network/api_account_cloud.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/onboarding_controller.h"
#include "support/fake_cloud/fake_bootstrap.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_registration.h"
#include "support/run_task.h"

using namespace korvala;
using korvala::testing::FakeBootstrap;
using korvala::testing::FakeCloud;
using korvala::testing::FakeRegistration;
using korvala::testing::runTask;

namespace {

// An odd count, so the median is a measured round: of 7 sorted values it is index 3, with three on
// either side.
constexpr int kRounds = 7;

// Takes its values by copy, so sorting leaves the caller's list in round order. The list must not
// be empty, as the middle element is read without a check.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

OnboardingState wizardRecord(int round) {
    BusinessInfo business;
    business.businessName = QStringLiteral("Çınar Kuruyemiş");
    business.ownerName = QStringLiteral("Ayşe Öztürk");
    business.phone = QStringLiteral("05321112233");
    business.city = QStringLiteral("Giresun");
    business.district = QStringLiteral("Bulancak");
    business.businessType = QStringLiteral("Fındıkçı");
    AdminInfo admin{QStringLiteral("Mehmet Işık"), QStringLiteral("yonetici%1@cinar.test").arg(round), QStringLiteral("482913"),
                    QStringLiteral("Gizli*Şifre9")};
    return OnboardingState{}.withBusiness(business).withAdmin(admin).withInitialData({SetupMode::standard});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Declared before everything that keeps files in it, so it is destroyed last and the folder is
    // removed only after its users are gone.
    QTemporaryDir folder;
    FakeCloud cloud;
    if (!folder.isValid() || !cloud.listen()) return 1;
    FakeRegistration registration(cloud);
    FakeBootstrap shops(cloud, registration);

    DatabaseManagerOptions options;
    const QString root = folder.path();
    options.applicationSupportFolder = [root] { return root; };
    // The database goes to a file instead of memory, so the measured save includes real file
    // writes.
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    EventPublisher events;
    DbGatewayImpl gateway(manager, events);
    auto users = std::make_shared<SqliteUserRepository>(gateway);
    auto preferences = std::make_shared<SharedPreferences>(folder.filePath("shared_preferences.json"));
    KeyFileSecretKeySource keys(folder.filePath("secure_storage.key"));
    SecureTokenStorage secrets(*preferences, keys);
    TelemetryService telemetry(folder.filePath("telemetry.jsonl"));
    // The address is read only after listen() has succeeded. This one client serves both the
    // sign-in service and the registration calls.
    auto api = std::make_shared<ApiClient>(cloud.baseUrl());
    auto auth = std::make_shared<AuthService>(*api, *preferences, secrets, [users] { return users; }, telemetry);
    auto session = std::make_shared<AppAuthNotifier>(auth);

    OnboardingController::Options wiring;
    wiring.cloud = std::make_shared<ApiAccountCloud>(api);
    wiring.preferences = preferences;
    wiring.profiles = std::make_shared<SqliteBusinessProfileRepository>(gateway);
    wiring.settings = std::make_shared<SqliteSettingsRepository>(gateway);
    wiring.hashes = std::make_shared<const PasswordHashService>();
    // The coroutine reaches the session through the closure's capture, so the closure has to stay
    // alive while the login is suspended. The two strings are parameters by value and live in the
    // coroutine itself.
    wiring.signIn = [session](QString username, QString password) -> QCoro::Task<> {
        co_await session->login(std::move(username), std::move(password));
    };
    // Asked anew on each call, because the user exists only once the sign-in step has run. Empty
    // both when nobody is signed in and when the user has no company.
    wiring.companyId = [session]() -> std::optional<QString> {
        const std::optional<AuthUser> user = session->currentUser();
        return user ? user->companyId : std::nullopt;
    };
    // Both seeding hooks finish at once without writing anything, so no catalogue work enters the
    // figure.
    wiring.seedDemo = [](DemoSeedRequest) -> QCoro::Task<> { co_return; };
    wiring.seedStarterCatalog = [](std::optional<QString>) -> QCoro::Task<int> { co_return 0; };
    OnboardingController controller(std::move(wiring));

    // A tick every 5 ms: the widest gap between ticks (or from the last one to the end) is the
    // longest the window stood still.
    QTimer ticker;
    // Even an idle loop shows gaps of about 5 ms, so a printed stretch near that value means
    // nothing blocked.
    ticker.setInterval(5);
    QElapsedTimer sinceTick;
    double widestGapMs = 0;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        widestGapMs = std::max(widestGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });

    std::vector<double> totals;
    std::vector<double> gaps;
    for (int round = 0; round < kRounds; ++round) {
        const OnboardingState record = wizardRecord(round);
        // The gap and its clock restart before the ticker does, so the first tick measures from
        // this round's start and no earlier round leaks in.
        widestGapMs = 0;
        sinceTick.start();
        ticker.start();
        QElapsedTimer timer;
        timer.start();
        const QStringList codes = runTask(controller.saveOnboardingData([](const QString&) {}, record));
        // Nanoseconds to milliseconds: 850 000 000 becomes 850.0.
        totals.push_back(timer.nsecsElapsed() / 1e6);
        // The stretch from the last tick to the save's end counts too.
        widestGapMs = std::max(widestGapMs, sinceTick.nsecsElapsed() / 1e6);
        // Stopped before the check below can return, so no tick falls between rounds.
        ticker.stop();
        gaps.push_back(widestGapMs);
        // A save that ended early would look fast, so a round without its ten codes or without a
        // signed-in user ends the run instead of entering the medians.
        if (codes.size() != 10 || !session->currentUser()) {
            std::printf("round %d did not complete\n", round);
            return 1;
        }
    }
    const double total = median(totals);
    std::printf("wizard save against the fake cloud: %.1f ms (median of %d, %d shops registered)\n", total, kRounds,
                registration.registrations());
    std::printf("longest stretch without an event-loop turn during a save: %.1f ms (median of %d)\n", median(gaps), kRounds);
    // A figure is read, never asserted: a busy machine must not fail the run that prints it.
    std::printf("PBKDF2 iterations per hash: %d; goal: the save under 1000 ms: %s\n", PasswordHashService::defaultIterations,
                total < 1000 ? "met" : "missed");
    return 0;
}
