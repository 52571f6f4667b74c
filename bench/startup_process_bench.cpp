// Cold start of the program to its first application screen, as a ratio to the bare runner
// (the same program with a one-label library). Each run is a new process on a prepared home.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "domain/models/auth_user.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/services/auth_service.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace {

const QString kBuildDir = QStringLiteral(KORVALA_BUILD_DIR);

struct Home {
    QTemporaryDir dir;
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"home", "data", "config", "cache", "runtime"}) {
            QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
        }
        QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KORVALA_RUNNER_REPORT", "1");
        env.insert("KORVALA_API_BASE_URL", "http://127.0.0.1:9");
        return env;
    }
};

// A legacy database of about `megabytes` MB: rows with long texts.
void fillLegacyDatabase(const Home& home, int megabytes = 50) {
    const QString support = home.dir.filePath("data/Korvala");
    korvala::DatabaseManagerOptions options;
    options.applicationSupportFolder = [support] { return support; };
    options.inMemory = false;
    korvala::DatabaseManager manager(std::move(options));
    korvala::SqliteConnection& db = manager.getDatabase();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bench_filler (id INTEGER PRIMARY KEY, body TEXT)"));
    const QString body(2000, QLatin1Char('x'));
    db.exec(QStringLiteral("BEGIN"));
    const int rows = megabytes * 500;
    for (int row = 0; row < rows; ++row) db.execute(QStringLiteral("INSERT INTO bench_filler (body) VALUES (?)"), {body});
    db.exec(QStringLiteral("COMMIT"));
    manager.close();
}

// A real shop's shape, about 180 MB: 100 000 products with their search index, 20 000 sales of
// four lines each, 2 000 customers and 100 000 changes waiting in the outbox (a shop long offline).
qint64 fillRealShop(const Home& home) {
    const QString support = home.dir.filePath("data/Korvala");
    korvala::DatabaseManagerOptions options;
    options.applicationSupportFolder = [support] { return support; };
    options.inMemory = false;
    korvala::DatabaseManager manager(std::move(options));
    korvala::SqliteConnection& db = manager.getDatabase();
    const auto inOne = [&db](const char* sql) {
        db.exec(QStringLiteral("BEGIN"));
        db.exec(QString::fromUtf8(sql));
        db.exec(QStringLiteral("COMMIT"));
    };
    inOne("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
          "INSERT INTO products (id, name, description, brand, price, quantity, created_at, updated_at) "
          "SELECT '869' || printf('%010d', i), 'Ürün ' || (i % 997) || ' çeşit ' || i || ' şişe', "
          "'Açıklama ' || (i % 113), 'Marka ' || (i % 211), 10 + i % 90, 100, '2025-01-01T00:00:00.000', "
          "'2025-01-01T00:00:00.000' FROM n");
    inOne("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
          "INSERT INTO customers (id, name, phone, balance, created_at, updated_at) "
          "SELECT 'cust-' || i, 'MÜŞTERİ ' || i, '0555' || i, 0, '2025-01-01T00:00:00.000', "
          "'2025-01-01T00:00:00.000' FROM n");
    inOne("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
          "INSERT INTO sales (id, customer_id, total_amount, paid_amount, discount_amount, payment_method, status, "
          "created_at, updated_at, is_synced, created_by) SELECT 'sale-' || i, 'cust-' || (i % 2000 + 1), 80, 80, 0, "
          "'cash', 'completed', strftime('%Y-%m-%dT%H:%M:%S.000', '2025-01-01', '+' || (i * 26) || ' minutes'), "
          "'2025-06-01T10:00:00.000', 1, 'Kasiyer' FROM n");
    inOne("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000) "
          "INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, created_at) "
          "SELECT 'si-' || i, 'sale-' || ((i - 1) / 4 + 1), '869' || printf('%010d', (i * 7919) % 100000), "
          "'Ürün adı ' || i, 2, 10, 20, '2025-06-01T10:00:00.000' FROM n");
    inOne("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
          "INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, base_revision, state, "
          "attempts, created_at) SELECT 'mut-' || i, 'product', '869' || printf('%010d', i % 100000), 'UPSERT', "
          "'{\"id\":\"869' || printf('%010d', i % 100000) || '\",\"name\":\"Ürün ' || i || '\",\"note\":\"' || "
          "printf('%.600c', 'x') || '\"}', 0, 'PENDING', 0, '2025-06-01T10:00:00.000' FROM n");
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 size = QFileInfo(db.path()).size();
    manager.close();
    return size;
}

// A user signed in on the last run, so the start opens the shell instead of the sign-in page.
void storeSignedInUser(const Home& home) {
    korvala::AuthUser user;
    user.id = QStringLiteral("u-bench");
    user.name = QStringLiteral("Ayşe Kasiyer");
    user.email = QStringLiteral("kasa@example.test");
    user.role = korvala::UserRole::owner;
    korvala::SharedPreferences preferences(home.dir.filePath("data/Korvala/shared_preferences.json"));
    preferences.setString(korvala::AuthService::userJsonKey, korvala::dumpJson(user.toJson()));
}

// A line that is `line`, or begins with it and a space: "route /" must not match "route /login".
bool hasLine(const QByteArray& output, const QByteArray& line) {
    for (const QByteArray& seen : output.split('\n')) {
        if (seen == line || seen.startsWith(line + ' ')) return true;
    }
    return false;
}

// Milliseconds from the process start to `line` on its standard output.
double timeToLine(const QString& program, const Home& home, const QByteArray& line) {
    QProcess process;
    process.setProcessEnvironment(home.environment());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray seen;
    double elapsed = -1;
    while (clock.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(5);
        seen += process.readAllStandardOutput();
        if (hasLine(seen, line)) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return elapsed;
}

// Each run's milliseconds under a key, for the medians printed at the end.
std::map<std::string, std::vector<double>>& samples() {
    static std::map<std::string, std::vector<double>> byKey;
    return byKey;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void runStart(benchmark::State& state, const QString& program, bool isLargeHome, const QByteArray& line,
              bool isSignedIn = false, const char* key = nullptr, int megabytes = 50) {
    Home home;
    if (isLargeHome) fillLegacyDatabase(home, megabytes);
    if (isSignedIn) storeSignedInUser(home);
    for (auto _ : state) {
        const double ms = timeToLine(program, home, line);
        if (ms < 0) {
            state.SkipWithError("the program never reached its first screen");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        if (key) samples()[key].push_back(ms);
    }
}

// The window's first frame, at whatever size the screen leaves it.
void BM_BareRunner(benchmark::State& state) {
    runStart(state, kBuildDir + "/bench_bare/korvalaos", false, "shown", false, "bare");
}
void BM_AppFreshHome(benchmark::State& state) {
    runStart(state, kBuildDir + "/korvalaos", false, "shown");
}
void BM_AppWith50MbLegacyDatabase(benchmark::State& state) {
    runStart(state, kBuildDir + "/korvalaos", true, "shown");
}

// The frame in place: the root with its style sheet, the router, and the first route settled.
void BM_AppFreshHomeToSignInPage(benchmark::State& state) {
    runStart(state, kBuildDir + "/korvalaos", false, "route /login", false, "login");
}
void BM_AppSignedInToShell(benchmark::State& state) {
    runStart(state, kBuildDir + "/korvalaos", false, "route /", true);
}

// Each repetition starts the program on `shop` to its sign-in page, the time kept as `sample`.
void timeToSignInPage(benchmark::State& state, const Home& shop, const char* sample) {
    for (auto _ : state) {
        const double ms = timeToLine(kBuildDir + "/korvalaos", shop, "route /login");
        if (ms < 0) {
            state.SkipWithError("the program never reached its first screen");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        samples()[sample].push_back(ms);
    }
}

// A shop's file grown to 200 MB: the sign-in page must not wait for checks that grow with it.
// One shop for every repetition, as a shop starts day after day; its very first start on this
// computer, which makes the new engine's file once, is timed apart.
void BM_AppWith200MbShopFileToSignInPage(benchmark::State& state) {
    static const std::unique_ptr<Home> shop = [] {
        auto made = std::make_unique<Home>();
        fillLegacyDatabase(*made, 200);
        samples()["login200first"].push_back(timeToLine(kBuildDir + "/korvalaos", *made, "route /login"));
        return made;
    }();
    timeToSignInPage(state, *shop, "login200");
}

// The real shop's shape to the sign-in page: what grows with the file (the full integrity and
// foreign-key checks of every page) must come after the first route.
qint64 g_realShopBytes = 0;

void BM_AppWithRealShopToSignInPage(benchmark::State& state) {
    static const std::unique_ptr<Home> shop = [] {
        auto made = std::make_unique<Home>();
        g_realShopBytes = fillRealShop(*made);
        samples()["realfirst"].push_back(timeToLine(kBuildDir + "/korvalaos", *made, "route /login"));
        return made;
    }();
    timeToSignInPage(state, *shop, "real");
}

BENCHMARK(BM_BareRunner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_AppFreshHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_AppWith50MbLegacyDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_AppFreshHomeToSignInPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_AppSignedInToShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Building the 200 MB file takes a while and a lot of disk: only when asked, never in the smoke run.
    if (qEnvironmentVariableIntValue("KORVALA_BENCH_LARGE_SHOP") > 0) {
        benchmark::RegisterBenchmark("BM_AppWith200MbShopFileToSignInPage", BM_AppWith200MbShopFileToSignInPage)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(7);
        benchmark::RegisterBenchmark("BM_AppWithRealShopToSignInPage", BM_AppWithRealShopToSignInPage)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(7);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double bare = median(samples()["bare"]);
    const double login = median(samples()["login"]);
    if (bare > 0 && login > 0) {
        std::printf("sign-in page: median %.0f ms, bare runner window: median %.0f ms, ratio %.2f\n", login, bare, login / bare);
    }
    const double login200 = median(samples()["login200"]);
    if (bare > 0 && login200 > 0) {
        std::printf("sign-in page with a 200 MB shop file: median %.0f ms (goal 1000), bare runner window: median %.0f ms;"
                    " the shop's first start on this computer %.0f ms\n",
                    login200, bare, median(samples()["login200first"]));
    }
    const double real = median(samples()["real"]);
    if (bare > 0 && real > 0) {
        std::printf("sign-in page with a real shop's shape (%.0f MB): median %.0f ms (goal 1000), bare runner window: "
                    "median %.0f ms, ratio %.1f; the shop's first start on this computer %.0f ms\n",
                    static_cast<double>(g_realShopBytes) / (1024 * 1024), real, bare, real / bare,
                    median(samples()["realfirst"]));
    }
    benchmark::Shutdown();
    return 0;
}
