// The audit centre on a trail of 100 000 events in a real legacy file: its load (the chain
// check on a worker plus the first filtered page) beside bare sqlite3 reading the same rows and
// OpenSSL hashing them in one loop, the UI thread's worst stall during the load, and a filter
// change on the loaded trail. Prints the figures and the goals; asserts nothing.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "bench_median_reporter.h"
#include "domain/models/audit_event.h"
#include "infrastructure/database/database_manager.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/audit_center_model.h"
#include "presentation/controllers/audit_controller.h"
#include "providers/database_providers.h"

using namespace korvala;

namespace {

// Members go in reverse order: first the container, then the manager it points to without owning,
// and last the folder that holds the database file.
struct Shop {
    QTemporaryDir folder;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<ProviderContainer> container;
};

// The registered benchmarks are free functions and reach the fixture through this pointer, so main
// sets it before the run starts.
Shop* shop = nullptr;

const char* const kTypes[] = {"price_changed", "product_updated", "sale_created", "customer_updated", "payment_recorded"};

// The chain written the way the repository writes it, in one transaction.
void seed(SqliteConnection& db, int count) {
    SqliteTransaction transaction(db);
    // Empty only while the first event is built; that event starts the chain and has no previous
    // hash.
    std::optional<QString> previous;
    const Timestamp start = Timestamp::fromLocal(2025, 1, 2, 8);
    for (int index = 0; index < count; ++index) {
        AuditEvent event;
        // Padded to six digits, so the ids sort as text in the order of the index: 42 gives
        // ev-000042.
        event.id = QStringLiteral("ev-%1").arg(index, 6, 10, QLatin1Char('0'));
        // The five types take turns, so a filter on one of them matches a fifth of the trail, 20
        // 000 of 100 000 events.
        event.eventType = QString::fromLatin1(kTypes[index % 5]);
        event.entityType = QStringLiteral("product");
        event.entityId = QStringLiteral("p-%1").arg(index % 900);
        event.userId = QStringLiteral("u-%1").arg(index % 4);
        event.userName = QStringLiteral("Kasiyer %1").arg(index % 4);
        event.oldValue = QStringLiteral("₺10.00");
        event.newValue = QStringLiteral("₺12.50");
        // One event a minute. The multiplication must be 64-bit: the last offset, 60 000 x 99 999,
        // is about 6 billion ms and would overflow a 32-bit int.
        event.timestamp = start.plusMilliseconds(60'000LL * index);
        event.deviceId = QStringLiteral("3f2a9c1e-7b4d-4e8a-9c0f-1a2b3c4d5e6f");
        event.notes = QStringLiteral("Fiyat güncellendi: Ürün %1").arg(index % 900);
        event.previousHash = previous;
        // Taken after the other fields are set, the link to the previous event included; the
        // result becomes the next event's previousHash.
        event.recordHash = event.computeRecordHash();
        previous = event.recordHash;
        const auto text = [](const std::optional<QString>& value) { return value ? SqliteValue(*value) : SqliteValue(); };
        db.executeCached(QStringLiteral("INSERT INTO audit_events (id, event_type, entity_type, entity_id, user_id, user_name, "
                                        "old_value, new_value, timestamp, device_id, notes, previous_hash, record_hash) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                         {event.id, event.eventType, event.entityType, text(event.entityId), text(event.userId),
                          text(event.userName), text(event.oldValue), text(event.newValue), event.timestampText(),
                          text(event.deviceId), text(event.notes), text(event.previousHash), *event.recordHash});
    }
    transaction.commit();
}

// Every row read with bare sqlite3 and each one's columns hashed with SHA-256.
int rawReadAndHash(const QString& path) {
    // A connection of its own, opened read-only, so opening and closing the file count in the bare
    // figure too.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM audit_events ORDER BY timestamp, id", -1, &statement, nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Initialised again for each row, so every row gets its own digest while one context
        // serves them all.
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // The text is asked for before its length: sqlite3_column_bytes then gives the size of
            // this UTF-8 form. The pointer holds only until the next step, so the bytes are hashed
            // at once.
            const unsigned char* text = sqlite3_column_text(statement, column);
            // A NULL column comes back as a null pointer and adds nothing to the digest, as with
            // the first event's previous_hash.
            if (text) EVP_DigestUpdate(context, text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        }
        EVP_DigestFinal_ex(context, digest, &length);
        ++rows;
    }
    EVP_MD_CTX_free(context);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Runs the model's load to its end while a 1 ms timer ticks; the time until the list showed,
// the whole load's time and the worst lateness of a tick.
struct LoadFigures {
    double listMs = 0;
    double totalMs = 0;
    double worstStallMs = 0;
};

// The load runs on this thread's event loop beside the ticker. Whatever holds the thread delays
// the next tick, and the longest gap between two ticks becomes the stall.
LoadFigures timedLoad(AuditCenterModel& model) {
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 worst = 0;
    double listMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - lastTick);
        lastTick = now;
    });
    model.setListener([&] {
        // Zero means not shown yet, so only the first notification with the model no longer busy
        // sets the time.
        if (!model.state().isBusy && listMs == 0) listMs = clock.nsecsElapsed() / 1e6;
    });
    bool isDone = false;
    // Declared outside the timer's callback, so the task object outlives the callback that starts
    // it.
    QCoro::Task<> running;
    clock.start();
    ticker.start(1);
    QTimer::singleShot(0, [&] {
        // The gap is counted from here, so the wait before the load began is not taken for a
        // stall.
        lastTick = clock.nsecsElapsed();
        // The lambda captures nothing and takes pointers as parameters: parameters are kept in the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension.
        running = [](AuditCenterModel* shown, bool* done, QEventLoop* waiting) -> QCoro::Task<> {
            co_await shown->load();
            *done = true;
            waiting->quit();
        }(&model, &isDone, &loop);
    });
    // The zero timer fires only from a running loop, so the load starts inside exec and ends it
    // through quit.
    if (!isDone) loop.exec();
    const double totalMs = clock.nsecsElapsed() / 1e6;
    // The listener refers to this function's locals, and the model lives on after the return, so
    // it must be taken off here.
    model.setListener({});
    // The timer's own 1 ms is taken out: a longest gap of 9 ms counts as a stall of 8 ms.
    return {listMs, totalMs, std::max(0.0, worst / 1e6 - 1.0)};
}

void BM_RawReadAndHash(benchmark::State& state) {
    const QString path = shop->manager->getLegacyDatabasePath();
    for (auto _ : state) benchmark::DoNotOptimize(rawReadAndHash(path));
}

// The worst over every run of BM_CentreLoad, repetitions included; unlike the times, it is no
// median.
double worstStallMs = 0;

void BM_CentreLoad(benchmark::State& state) {
    for (auto _ : state) {
        // A new model each time, so no iteration starts with a trail already loaded. Building it
        // stays outside the reported time.
        AuditCenterModel model(shop->container->read(auditControllerProvider));
        model.setType(QStringLiteral("price_changed"));
        const LoadFigures figures = timedLoad(model);
        worstStallMs = std::max(worstStallMs, figures.worstStallMs);
        // The library wants seconds, the figures are in milliseconds.
        state.SetIterationTime(figures.totalMs / 1000.0);
    }
}

void BM_FilterChange(benchmark::State& state) {
    AuditCenterModel model(shop->container->read(auditControllerProvider));
    // Loaded once untimed, so the iterations start from a trail that is already there.
    timedLoad(model);
    int turn = 0;
    for (auto _ : state) {
        // Moves on before each load, so the filter always differs from the last one; the first
        // turn takes product_updated.
        model.setType(QString::fromLatin1(kTypes[++turn % 5]));
        const LoadFigures figures = timedLoad(model);
        // Only the time until the list showed counts here, though the loop still waits for the
        // whole load to end.
        state.SetIterationTime(figures.listMs / 1000.0);
    }
}

BENCHMARK(BM_RawReadAndHash)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
// Manual time makes the library take what SetIterationTime was given instead of its own clock.
BENCHMARK(BM_CentreLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Shop built;
    DatabaseManagerOptions options;
    const QString root = built.folder.path();
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    built.manager = std::make_unique<DatabaseManager>(std::move(options));
    const int events = bench::sizedForRun(100'000);
    seed(built.manager->getDatabase(), events);
    // Moves the seeded rows from the write-ahead log into the main file and empties the log, so
    // the runs do not start with a long log to read through.
    built.manager->getDatabase().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    DatabaseManager* manager = built.manager.get();
    // The deleter does nothing, since built.manager stays the owner.
    built.container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{databaseManagerProvider.overrideWithValue(
        std::shared_ptr<DatabaseManager>(manager, [](DatabaseManager*) {}))});
    shop = &built;
    std::printf("audit trail: %d events\n", events);

    bench::runWithMedians(
        argc, argv,
        [] {
            // In ms, the unit of every run here; names carry the repetition suffixes.
            const auto figure = [](const std::string& name) {
                for (const auto& [run, time] : bench::medians()) {
                    // An exact name or one followed by a slash, so a benchmark whose name merely
                    // begins the same way is not picked up.
                    if (run == name || run.rfind(name + "/", 0) == 0) return time;
                }
                return 0.0;
            };
            const double raw = figure("BM_RawReadAndHash");
            const double load = figure("BM_CentreLoad");
            const double filter = figure("BM_FilterChange");
            // A benchmark left out of the run has the figure 0; the check avoids dividing by it.
            const double ratio = raw > 0 ? load / raw : 0;
            std::printf("raw sqlite3 + SHA-256:       %8.1f ms\n", raw);
            std::printf("centre load (check + page):  %8.1f ms  = %.2fx raw (goal <= 1.50x)%s\n", load, ratio,
                        ratio > 1.5 ? "  GOAL MISSED" : "");
            std::printf("UI thread's worst stall:     %8.1f ms  (goal <= 50 ms)%s\n", worstStallMs,
                        worstStallMs > 50 ? "  GOAL MISSED" : "");
            std::printf("filter change, list shown:   %8.1f ms  (goal <= 100 ms)%s\n", filter,
                        filter > 100 ? "  GOAL MISSED" : "");
        },
        [] { shop->container.reset(); });
    return 0;
}
