// The users page offscreen at 1280x720 with 200 accounts (the legacy store on a real file,
// the fake cloud's portal answering at once), from opening to the painted grid, beside the
// bare account read it runs in the same process (the grid in sight, not the tiles still to
// come below it, nor the page's teardown); one switch in the permissions sheet to the
// redrawn counter. Goals: opening at most 150 ms and at most 1.5x the bare read; a switch at
// most 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_median_reporter.h"
#include "config/router.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/events/event_publisher.h"
#include "domain/models/permission.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/auth_service_user_ops.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/pages/settings/widgets/permissions_sheet.h"
#include "presentation/pages/settings/widgets/user_management_page.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala {
namespace {

using testing::FakeCloud;
using testing::runTask;

// The signed-in owner comes on top of these, so the checks below expect kUsers + 1 = 201 accounts.
constexpr int kUsers = 200;
// Used for the local accounts, through one hash, and for the owner's account in the cloud.
const QString kPassword = QStringLiteral("Bench-Parola-42");

// One shop: 200 local accounts, the same 200 on the portal, an owner signed in online.
struct Shop {
    // The order of the members counts: later ones are built from earlier ones (the gateway from
    // the manager and events, the token storage from preferences and keys), and destruction would
    // run the other way round, with the folder last.
    QTemporaryDir folder;
    FakeCloud cloud;
    std::unique_ptr<DatabaseManager> manager;
    EventPublisher events;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::shared_ptr<SqliteUserRepository> users;
    std::shared_ptr<SharedPreferences> preferences;
    std::unique_ptr<KeyFileSecretKeySource> keys;
    std::unique_ptr<SecureTokenStorage> secrets;
    std::unique_ptr<TelemetryService> telemetry;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<AppAuthNotifier> session;
    std::unique_ptr<ProviderContainer> container;

    // Builds the shop from the bottom up: files, database, services, accounts, sign-in, and the
    // container last. It returns true only if the owner is signed in at the end.
    bool open() {
        if (!folder.isValid() || !cloud.listen()) return false;
        DatabaseManagerOptions options;
        const QString root = folder.path();
        // The lambda holds its own copy of the path, so it does not depend on the local variable
        // after open() returns.
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        gateway = std::make_unique<DbGatewayImpl>(*manager, events);
        users = std::make_shared<SqliteUserRepository>(*gateway);
        preferences = std::make_shared<SharedPreferences>(folder.filePath("shared_preferences.json"));
        keys = std::make_unique<KeyFileSecretKeySource>(folder.filePath("secure_storage.key"));
        secrets = std::make_unique<SecureTokenStorage>(*preferences, *keys);
        telemetry = std::make_unique<TelemetryService>(folder.filePath("telemetry.jsonl"));
        api = std::make_shared<ApiClient>(cloud.baseUrl());
        // A local copy for the lambda below to capture: the service's store function then shares
        // ownership of the repository and does not need this struct's pointer.
        const std::shared_ptr<SqliteUserRepository> store = users;
        auth = std::make_shared<AuthService>(*api, *preferences, *secrets, [store] { return store; }, *telemetry,
                                             SystemClock::instance(), 1000);
        session = std::make_shared<AppAuthNotifier>(auth);
        // Hashed once outside the loop; all 200 accounts share the result, so the setup does not
        // pay for 200 hashes.
        const QString hash = PasswordHashService(1000).hashPassword(kPassword);
        for (int i = 0; i < kUsers; ++i) {
            AuthUser user;
            // Padded to three digits, "u-000" to "u-199", which also makes each email unique.
            user.id = QStringLiteral("u-%1").arg(i, 3, 10, QLatin1Char('0'));
            user.name = QStringLiteral("Çalışan %1 Şahin").arg(i);
            user.email = user.id + QStringLiteral("@example.test");
            // Every third account is a manager: indexes 0, 3 up to 198, so 67 managers and 133
            // cashiers.
            user.role = i % 3 == 0 ? UserRole::manager : UserRole::cashier;
            user.permissions = Permissions::codesForRole(user.role);
            // Each account goes into the local store and, below, to the portal under the same id.
            // The checks for 201 accounts hold only if the two sources count as one and not as
            // 400.
            users->insertUser(user, hash);
            cloud.portalUsers().push_back(Json{{"id", toStd(user.id)}, {"name", toStd(user.name)},
                                               {"email", toStd(user.email)}, {"role", toStd(userRoleName(user.role))}});
        }
        // The owner is added as an account that can sign in, not as one of the portal's listed
        // users. This has to happen before the login below.
        cloud.addAccount(Json{{"id", "owner"}, {"email", "owner@example.test"}, {"name", "Dükkan Sahibi"}, {"role", "owner"},
                              {"company_id", toStd(FakeCloud::kCompanyId)}, {"is_active", true}},
                         kPassword);
        runTask(session->login(QStringLiteral("owner@example.test"), kPassword));
        // The provider takes a shared_ptr, but the gateway belongs to the unique_ptr above. The
        // empty deleter below leaves it there; the default one would delete it a second time.
        DbGateway* shared = gateway.get();
        // Hands the page the objects built here, so it works on the same service, session and
        // store as the bare read.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            authServiceProvider.overrideWithValue(auth),
            authNotifierProvider.notifier.overrideWithValue(session),
            sharedPreferencesProvider.overrideWithValue(preferences),
            apiClientProvider.overrideWithValue(api),
            dbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(shared, [](DbGateway*) {})),
        });
        return session->currentUser().has_value();
    }
};

// The first benchmark to call this pays for the setup, before its timed loop starts. The later
// ones get the same shop with the same accounts, and it is kept until the process ends.
Shop& shop() {
    static Shop* const opened = [] {
        auto* made = new Shop;
        if (!made->open()) std::fprintf(stderr, "the shop did not open\n");
        return made;
    }();
    return *opened;
}

void BM_OpenPage(benchmark::State& state) {
    Shop& s = shop();
    // Read once before the loop, so that creating the router is not counted as part of opening a
    // page.
    const std::shared_ptr<Router> router = s.container->read(routerProvider);
    for (auto _ : state) {
        // On the heap and not a local, so that the page can be destroyed at a chosen point, while
        // the clock is stopped.
        auto page = std::make_unique<UserManagementPage>(*s.container, *router);
        page->resize(1280, 720);
        page->show();
        while (page->load() == UserManagementPage::Load::loading) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Draws at once, inside the timed part; a queued update would be drawn only after the
        // clock had stopped.
        page->repaint();
        // The tiles below the first screens come over the next turns; the grid in sight is
        // what is timed. Nor is the page's teardown part of its opening.
        state.PauseTiming();
        // Only a lower bound, as the other tiles may still be on their way. isGrid() makes sure
        // that it is the grid that was timed and not another view.
        if (page->tiles().size() < std::size_t(UserManagementPage::minimumFirstTiles) || !page->isGrid()) state.SkipWithError("grid not shown");
        while (!page->isComplete()) QApplication::processEvents();
        // Counted only once the page is complete: 200 accounts and the owner.
        if (page->tiles().size() != std::size_t(kUsers + 1)) state.SkipWithError("tiles missing");
        // Must stay before ResumeTiming(), or the teardown would be counted in the round.
        page.reset();
        state.ResumeTiming();
    }
}

// Runs the read through the same AuthService that the container gives the page, so the ratio in
// report() shows what the page adds to it.
void BM_BareGetUsers(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        const std::vector<AuthUser> users = runTask(s.auth->userOps().getUsers());
        if (users.size() != std::size_t(kUsers + 1)) state.SkipWithError("accounts missing");
    }
}

// Page and sheet are opened once before the loop; a round times one click and the repaint after
// it.
void BM_ToggleSwitch(benchmark::State& state) {
    Shop& s = shop();
    const std::shared_ptr<Router> router = s.container->read(routerProvider);
    UserManagementPage page(*s.container, *router);
    page.resize(1280, 720);
    page.show();
    while (page.load() == UserManagementPage::Load::loading) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    page.showPermissionsSheet(page.users().at(1));
    // Null if no dialog is open or it is of another type. The benchmark then ends with an error
    // before the sheet is used.
    auto* sheet = qobject_cast<PermissionsSheet*>(page.openDialog());
    if (!sheet) {
        state.SkipWithError("no sheet");
        return;
    }
    // Lets the sheet's waiting show and layout events run now, so they do not fall into the first
    // round.
    QApplication::processEvents();
    QCheckBox* reports = sheet->switchFor(QStringLiteral("reports:view"));
    for (auto _ : state) {
        // Read anew in each round: the same switch goes on and off in turn, so the text has to
        // differ from the one just before, not from a fixed value.
        const QString before = sheet->counter()->text();
        reports->click();
        sheet->repaint();
        if (sheet->counter()->text() == before) state.SkipWithError("counter not redrawn");
    }
    // Closes the sheet by its cancel path while the page, a local here, still exists.
    sheet->reject();
}

// These function names are the keys that report() reads, so they have to change together.
BENCHMARK(BM_OpenPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGetUsers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleSwitch)->Unit(benchmark::kMillisecond);

void report() {
    const double opening = bench::medians()["BM_OpenPage"];
    const double bare = bench::medians()["BM_BareGetUsers"];
    const double toggle = bench::medians()["BM_ToggleSwitch"];
    // 120 ms over a read of 100 ms is 1.20x and meets both goals; over a read of 60 ms it is 2.00x
    // and missed, though under 150 ms. A bare time of 0 gives 0 and avoids the division.
    const double ratio = bare > 0 ? opening / bare : 0.0;
    std::printf("\nusers page offscreen at 1280x720, %d accounts\n", kUsers);
    std::printf("%-34s %8.3f ms beside the bare read %8.3f ms, %5.2fx (goal at most 150 ms and 1.5x: %s)\n",
                "opening to painted grid", opening, bare, ratio, opening <= 150 && ratio <= 1.5 ? "met" : "missed");
    // The share of the goal used up: 4 ms prints 0.25x, and anything above 1.00x is missed.
    std::printf("%-34s %8.3f ms, %5.2fx of the goal (goal at most 16 ms: %s)\n", "switch to redrawn counter", toggle,
                toggle / 16.0, toggle <= 16 ? "met" : "missed");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Qt reads this while the QApplication is constructed, so setting it later would have no
    // effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    app.setStyleSheet(korvala::AppStyleSheet::build(korvala::PosColorPalette::light(), 1.0));
    // Comes last, as the benchmarks create widgets and need the application and its style in
    // place.
    korvala::bench::runWithMedians(argc, argv, korvala::report, [] {});
    return 0;
}
