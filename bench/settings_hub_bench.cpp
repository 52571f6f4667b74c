// The settings hub offscreen at 1280x720 with every entry visible (a sysadmin, every entry's
// opener registered): its first build to the first paint, and one keystroke in the search to
// the rebuilt sections painted, each beside the bare evaluation of the entry table for the
// same input in the same run. Goals: first paint at most 100 ms, a keystroke at most 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <map>

#include "bench_shops.h"
#include "config/router.h"
#include "domain/models/auth_user.h"
#include "infrastructure/repositories/sqlite_business_profile_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/controllers/settings_hub_model.h"
#include "presentation/pages/settings_page.h"
#include "providers/auth_providers.h"
#include "providers/settings_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {
namespace {

// The query typed a letter at a time: "yede" then "yedek".
const QString kShortQuery = QStringLiteral("yede");
const QString kLongQuery = QStringLiteral("yedek");

// Members are released in reverse order of declaration: the router and the container go before the
// settings, and the shop, whose gateway both repositories are built on, goes last. Keep that order
// when adding a member.
struct Hub {
    bench::LegacyShop shop{nullptr};
    std::shared_ptr<SharedPreferences> preferences;
    std::shared_ptr<SettingsNotifier> settings;
    std::shared_ptr<const AuthUser> user;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<Router> router;

    Hub() {
        preferences = std::make_shared<SharedPreferences>(shop.dir.filePath(QStringLiteral("shared_preferences.json")));
        SettingsNotifier::Options options;
        options.settings = std::make_shared<SqliteSettingsRepository>(*shop.gateway);
        options.profiles = std::make_shared<SqliteBusinessProfileRepository>(*shop.gateway);
        options.preferences = preferences;
        settings = std::make_shared<SettingsNotifier>(std::move(options));
        // The load has to come before any call to input(), which reads the business name through
        // state().value().
        settings->loadSettings();
        AuthUser admin;
        admin.id = QStringLiteral("u-bench");
        admin.name = QStringLiteral("Gülay Işık");
        admin.role = UserRole::sysadmin;
        user = std::make_shared<const AuthUser>(admin);
        // The overrides hand the bench's own user, preferences and settings to whatever reads
        // these three providers through the container, so the pages and the model inputs draw on
        // the same objects.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            currentUserProvider.overrideWithValue(user), sharedPreferencesProvider.overrideWithValue(preferences),
            settingsNotifierProvider.notifier.overrideWithValue(settings)});
        const std::shared_ptr<SettingsEntryRegistry> registry = container->read(settingsEntryRegistryProvider);
        // The openers do nothing when called. They are registered because input() asks the
        // registry hasOpener() for a key, and BM_FirstPaint aborts unless the full set of titles
        // shows.
        for (const SettingsEntry& entry : settingsHubEntries()) registry->registerAction(entry.key, [](QWidget*) {});
        registry->registerAction(accountEntryKey, [](QWidget*) {});
        router = container->read(routerProvider);
    }

    // Builds by hand the input for the bare evaluation, with fixed theme and font labels. The user
    // is passed as a plain pointer that Hub keeps owning, so the result must not outlive the Hub.
    SettingsHubInput input(const QString& query) const {
        SettingsHubInput made;
        made.user = user.get();
        made.businessName = settings->state().value()->businessName;
        made.query = query;
        made.themeLabel = QStringLiteral("Aydınlık Tema");
        made.fontScaleLabel = QStringLiteral("Normal (%100)");
        const std::shared_ptr<SettingsEntryRegistry> registry = container->read(settingsEntryRegistryProvider);
        // The registry is captured by value as a shared pointer, so the callback still holds it
        // after this function has returned.
        made.hasOpener = [registry](const QString& key) { return registry->hasOpener(key); };
        return made;
    }
};

// Built on the first call, which comes from a running benchmark and so after main has created the
// QApplication. A namespace-scope object would be constructed before main. The four benchmarks
// share this one instance.
Hub& hub() {
    static Hub instance;
    return instance;
}

// grab() renders the widget into a pixmap before it returns, so the painting falls inside the
// timed iteration instead of waiting for a later paint event.
void paint(QWidget& page) { benchmark::DoNotOptimize(page.grab()); }

// The page is local to the loop body, so each iteration pays for construction, layout and
// painting, and also for the page's destruction.
void BM_FirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        SettingsPage page(*hub().container, *hub().router);
        page.resize(1280, 720);
        page.show();
        QApplication::processEvents();
        // Guards the meaning of the figure: if an entry were hidden, a smaller page would be
        // timed, so the program stops instead of reporting it.
        if (page.view().titles().size() != 19) std::abort();
        paint(page);
    }
}

// The input is made once before the loop, leaving only evaluation and arrangement in the time. The
// empty query matches the untouched search field of BM_FirstPaint.
void BM_FirstPaintModel(benchmark::State& state) {
    const SettingsHubInput input = hub().input(QString());
    for (auto _ : state) {
        const SettingsHubView view = evaluateSettingsHub(input);
        benchmark::DoNotOptimize(arrangeSettingsHub(view, 1232));
    }
}

// Building and showing the page happen before the loop and are not timed. No events are processed
// inside it, so the figure covers what setText() and the grab do before they return.
void BM_Keystroke(benchmark::State& state) {
    SettingsPage page(*hub().container, *hub().router);
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    bool isLong = false;
    for (auto _ : state) {
        // QLineEdit emits no textChanged when the text stays the same, so the query must differ
        // each time. The first iteration sets "yedek", the second "yede", the third "yedek" again.
        isLong = !isLong;
        page.searchField()->setText(isLong ? kLongQuery : kShortQuery);
        paint(page);
    }
    // An odd number of iterations ends on "yedek" and an even one on "yede"; either way exactly
    // one title has to be left.
    if (page.view().titles().size() != 1) std::abort();
}

// Both inputs are prepared up front and alternate in the same order as in BM_Keystroke, so the two
// figures cover the same queries.
void BM_KeystrokeModel(benchmark::State& state) {
    const SettingsHubInput shortInput = hub().input(kShortQuery);
    const SettingsHubInput longInput = hub().input(kLongQuery);
    bool isLong = false;
    for (auto _ : state) {
        isLong = !isLong;
        const SettingsHubView view = evaluateSettingsHub(isLong ? longInput : shortInput);
        benchmark::DoNotOptimize(arrangeSettingsHub(view, 1232));
    }
}

BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FirstPaintModel)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_KeystrokeModel)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Leaves the normal console table to the base class, collects one figure per benchmark as the runs
// are reported, and prints the goals once at the end.
class GoalReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.run_name.str();
            // The benchmark name carries its settings after a slash, as in
            // "BM_Keystroke/min_time:1.000". Cutting there gives the bare function name that
            // Finalize() looks up; a name without a slash stays whole.
            name = name.substr(0, name.find('/'));
            // The median when repeated, else the only run.
            if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !figures_.count(name))) {
                // With repetitions the first plain run fills the slot, later plain runs are passed
                // over, and the median then overwrites it. Times arrive in the unit of their
                // benchmark: 250 microseconds are stored as 250 / 1e3 = 0.25 ms.
                figures_[name] = run.GetAdjustedRealTime() / unitsPerMillisecond(run.time_unit);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The keys are the function names as text, so renaming a benchmark means changing its
        // string here too. The ratios below print 0 when the model has no figure to divide by.
        const double first = figures_["BM_FirstPaint"];
        const double firstModel = figures_["BM_FirstPaintModel"];
        const double key = figures_["BM_Keystroke"];
        const double keyModel = figures_["BM_KeystrokeModel"];
        std::printf("\nsettings hub, every entry visible, offscreen at 1280x720\n");
        std::printf("first build to first paint: %8.3f ms (goal at most 100 ms: %s)\n", first,
                    first <= 100 ? "met" : "missed");
        std::printf("  entry table alone:         %8.4f ms, ratio %.0f\n", firstModel,
                    firstModel > 0 ? first / firstModel : 0.0);
        std::printf("keystroke to painted hub:   %8.3f ms (goal at most 16 ms: %s)\n", key, key <= 16 ? "met" : "missed");
        std::printf("  entry table alone:         %8.4f ms, ratio %.0f\n", keyModel, keyModel > 0 ? key / keyModel : 0.0);
    }

private:
    // Tells how many of the given unit make one millisecond, to be used as a divisor: 2 seconds
    // become 2 / 1e-3 = 2000 ms.
    static double unitsPerMillisecond(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond:
                return 1e6;
            case benchmark::kMicrosecond:
                return 1e3;
            case benchmark::kMillisecond:
                return 1.0;
            case benchmark::kSecond:
                return 1e-3;
        }
        return 1.0;
    }
    std::map<std::string, double> figures_;
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the QApplication is constructed, so the variable has to
    // be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    korvala::GoalReporter reporter;
    // Passing the reporter puts it in place of the default console one; the library calls its
    // ReportRuns() as results come in and Finalize() after the last.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
