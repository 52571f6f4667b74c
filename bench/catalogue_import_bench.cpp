// A catalogue becoming products, beside the bare write of the same rows, in one run:
// - importing a ZIP of a 20 000-row workbook and 2 000 pictures into a legacy v66 file and into
//   a core v9 file (preparation, parsing and the write each on its worker thread), end to end
//   in rows per second (goal: at least 1 000), with the time of each phase;
// - the same rows, with their outbox or sync rows, written by raw sqlite3 in one transaction on
//   a file of the same schema; the import's database phase against it (goal: at most 3 times);
// - the longest stall of a 1 ms timer on the UI thread while the import runs (goal: none over 50 ms).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>
#include <sqlite3.h>

#include "bench_median_reporter.h"
#include "catalogue_bench_files.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/services/dataset_import_executor.h"
#include "infrastructure/database/database_manager.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {
namespace {

// Used by the archive, the raw writer and the rate counters alike, so that both sides of the
// comparison handle the same number of rows.
const int kRows = bench::sizedForRun(20000);
const int kPictures = bench::sizedForRun(2000);

// One folder for the whole process, made on the first call and removed with its content when the
// statics are destroyed at exit.
QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

QString barcodeOf(int row) { return QString::number(bench::catalogueBarcode(row)); }

// The lambda initialises a static, so the archive is written on the first call only and later
// calls return its path at once.
const QString& catalogueArchive() {
    static const QString path = [] {
        const QString file = scratch().filePath(QStringLiteral("katalog.zip"));
        const QByteArray workbook = bench::catalogueWorkbook(scratch().filePath(QStringLiteral("exports")), kRows);
        if (!bench::writeCatalogueArchive(file, bench::catalogueEntries(workbook, kPictures), false)) {
            std::fprintf(stderr, "could not write the catalogue archive\n");
        }
        return file;
    }();
    return path;
}

// One fresh, empty shop file of each kind per run.
QString freshDatabase(DatasetImportTarget::Engine engine, const QString& folder) {
    if (engine == DatasetImportTarget::Engine::core) {
        const QString file = QDir(folder).filePath(QStringLiteral("core.db"));
        // Opened just to create the file, then closed, so that the code being measured works
        // through its own connection.
        CoreAppDatabase::open(file)->close();
        return file;
    }
    DatabaseManagerOptions options;
    options.applicationSupportFolder = [folder] { return folder; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    manager.getDatabase();
    // The path is asked for while the manager is still open; the file itself stays behind after
    // close().
    const QString file = manager.getLegacyDatabasePath();
    manager.close();
    return file;
}

// Carries measurements from the benchmark runs to printGoals(), which runs outside any benchmark
// state. The worst stall is the maximum over all imports, while the phase and database times are
// overwritten by each import and so show the latest one.
struct Figures {
    double worstStallMs = 0;
    std::map<QString, double> phaseMs;  // first status word of a phase → milliseconds spent in it
    double databaseMs = 0;
};

Figures& figuresOf(DatasetImportTarget::Engine engine) {
    // Missing engines start with zeros. References into a std::map survive later insertions, so
    // BM_Import can hold one while the other engine's entry is added.
    static std::map<DatasetImportTarget::Engine, Figures> figures;
    return figures[engine];
}

// Runs one import to its end on the calling thread while measuring it. The coroutine and a 1 ms
// timer share a local event loop: the progress callback splits the time into phases, the timer
// finds stalls, and the figures are stored before any failure is thrown on.
DatasetImportExecutor::Result importWatched(DatasetImportExecutor& executor, Figures& figures) {
    std::optional<DatasetImportExecutor::Result> value;
    std::exception_ptr failure;
    bool isDone = false;
    QEventLoop loop;
    const QString& archive = catalogueArchive();  // written once, before the clocks start
    QElapsedTimer sincePhase;
    QElapsedTimer sinceStart;
    QString phase;
    // Negative means that no database status has been seen yet; the import then leaves databaseMs
    // as it was.
    double databaseStartMs = -1;
    // A phase lasts as long as the first word of the status stays the same. Its time is booked
    // when the word changes, so statuses that differ only after the first space extend the running
    // phase. A word that returns later in the same import replaces its earlier time.
    CatalogProgress progress = [&](double, const QString& status) {
        const QString word = status.section(u' ', 0, 0);
        if (word == phase) return;
        if (!phase.isEmpty()) figures.phaseMs[phase] = sincePhase.nsecsElapsed() / 1e6;
        // Only the first such status sets the start; later ones must not move it, or the database
        // time would come out too short.
        if (status.startsWith(QStringLiteral("Veritabanı kayıt")) && databaseStartMs < 0) databaseStartMs = sinceStart.nsecsElapsed() / 1e6;
        phase = word;
        sincePhase.restart();
    };
    // Takes the task by value so that it lives in this coroutine's frame across suspension. The
    // locals are captured by reference, which holds because importWatched() does not return before
    // isDone is set.
    auto capture = [&](QCoro::Task<DatasetImportExecutor::Result> inner) -> QCoro::Task<> {
        try {
            value = co_await std::move(inner);
        } catch (...) {
            // Kept for later instead of escaping: the loop still has to be quit, and the caller
            // gets the exception from importWatched() itself.
            failure = std::current_exception();
        }
        isDone = true;
        loop.quit();
    };
    QTimer ticker;
    QElapsedTimer sinceTick;
    double worst = 0;
    ticker.setTimerType(Qt::PreciseTimer);
    // Measures the gap between two ticks. While the UI thread is busy no tick is delivered, so 30
    // ms of blocking work shows up as a gap of at least 30 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worst = std::max(worst, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    sinceTick.start();
    sincePhase.start();
    sinceStart.start();
    // Started before the import, so that work the import does on this thread before it first
    // suspends also counts as a stall.
    ticker.start(1);
    QCoro::Task<DatasetImportExecutor::Result> import = executor.importFromFile(archive, progress, {}, false);
    capture(std::move(import));
    // quit() has no effect on a loop that is not running. If the import finished without
    // suspending, exec() would never return, hence the flag.
    if (!isDone) loop.exec();
    ticker.stop();
    // The last phase has no following status to close it, so it is booked here.
    if (!phase.isEmpty()) figures.phaseMs[phase] = sincePhase.nsecsElapsed() / 1e6;
    // The time since the last tick counts as well; otherwise a stall right at the end, with no
    // tick after it, would go unseen.
    figures.worstStallMs = std::max({figures.worstStallMs, worst, sinceTick.nsecsElapsed() / 1e6});
    // Runs from the first database status to the end of the import, so whatever the import does
    // after the write is included.
    if (databaseStartMs >= 0) figures.databaseMs = sinceStart.nsecsElapsed() / 1e6 - databaseStartMs;
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
}

void BM_Import(benchmark::State& state, DatasetImportTarget::Engine engine) {
    // Called for its side effect: the archive is built before the timed loop starts.
    catalogueArchive();
    int round = 0;
    Figures& figures = figuresOf(engine);
    for (auto _ : state) {
        state.PauseTiming();
        // The folder name is unique per engine and round. The round starts at 0 again whenever the
        // library calls this function anew, so the removal at the end of each iteration is what
        // keeps the next database empty.
        const QString folder = scratch().filePath(QStringLiteral("import_%1_%2").arg(static_cast<int>(engine)).arg(round++));
        QDir().mkpath(folder);
        DatasetImportExecutor executor({engine, freshDatabase(engine, folder)}, QDir(folder).filePath(QStringLiteral("product_images")),
                                       SystemClock::instance());
        state.ResumeTiming();
        const DatasetImportExecutor::Result result = importWatched(executor, figures);
        // A short import would look fast, so a run that did not store every row is marked as an
        // error.
        if (result.value(QStringLiteral("success")) != kRows) state.SkipWithError("rows missing");
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["worst_stall_ms"] = figures.worstStallMs;
    state.counters["database_ms"] = figures.databaseMs;
}

void execute(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The floor: the same rows and one outbox or sync row each, bare sqlite3, one transaction.
void BM_RawWrite(benchmark::State& state, DatasetImportTarget::Engine engine) {
    const bool isCore = engine == DatasetImportTarget::Engine::core;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = scratch().filePath(QStringLiteral("raw_%1_%2").arg(static_cast<int>(engine)).arg(round++));
        QDir().mkpath(folder);
        const QByteArray file = QFile::encodeName(freshDatabase(engine, folder));
        sqlite3* db = nullptr;
        sqlite3_open(file.constData(), &db);
        // synchronous and foreign_keys belong to the connection and not to the file, so they have
        // to be set again here. With WAL and FULL the commit is synced to disk, which makes the
        // floor pay for durability.
        execute(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
        // From here the clock covers preparing the statements, building the payloads, the inserts
        // and the commit, but not creating the file.
        state.ResumeTiming();
        execute(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* product = nullptr;
        sqlite3_stmt* outbox = nullptr;
        // Both statements number their parameters alike: 1 id, 2 name, 3 price in cents, 4 stock,
        // 5 image, 6 time. The loop can therefore bind them the same way for either schema; only
        // parameter 6 differs in type. The legacy table stores the price twice, so row 1 with 1001
        // cents becomes 10.01 and 1001.
        sqlite3_prepare_v2(db,
                           isCore ? "INSERT INTO products (id, barcode, name, category_id, price_cents, vat_rate, stock_quantity, "
                                    "image_url, updated_at) VALUES (?1, ?1, ?2, NULL, ?3, 20, ?4, ?5, ?6)"
                                  : "INSERT INTO products (id, name, description, brand, price, price_minor, quantity, category, "
                                    "vat, is_synced, created_at, updated_at, image_url) "
                                    "VALUES (?1, ?2, 'Yöre', 'Yöre', ?3 / 100.0, ?3, ?4, 'Kuruyemiş', 20, 0, ?6, ?6, ?5)",
                           -1, &product, nullptr);
        // Here too the parameters match across schemas: 1 event id, 2 product id, 3 payload. The
        // product id equals the barcode, as in the product row.
        sqlite3_prepare_v2(db,
                           isCore ? "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                                    "base_revision, client_timestamp, sync_state, attempts, causal_sequence) "
                                    "VALUES (?1, 'product', ?2, 'UPSERT', ?3, 0, 0, 'PENDING', 0, 0)"
                                  : "INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, "
                                    "base_revision, state, attempts, created_at) VALUES (?1, 'product', ?2, 'UPSERT', ?3, 0, "
                                    "'PENDING', 0, '2025-01-01T10:00:00.000')",
                           -1, &outbox, nullptr);
        for (int row = 1; row <= kRows; ++row) {
            const QByteArray id = barcodeOf(row).toUtf8();
            const QByteArray name = QStringLiteral("Kavrulmuş Fındık İçi %1 gr").arg(row).toUtf8();
            const QByteArray image = QStringLiteral("https://ornek.invalid/%1.jpg").arg(row).toUtf8();
            Json payload = Json::object();
            payload["id"] = id.toStdString();
            payload["name"] = name.toStdString();
            payload["price_cents"] = 1000 + row;
            payload["quantity"] = row % 50;
            payload["image_url"] = image.toStdString();
            const std::string text = payload.dump();
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the
            // lifetime of these per-row buffers.
            sqlite3_bind_text(product, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(product, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(product, 3, 1000 + row);
            sqlite3_bind_double(product, 4, (row % 50) + 0.25);
            sqlite3_bind_text(product, 5, image.constData(), -1, SQLITE_TRANSIENT);
            if (isCore) {
                sqlite3_bind_int64(product, 6, 1735725600000);
            } else {
                // A string literal lives as long as the program, so it needs no copy.
                sqlite3_bind_text(product, 6, "2025-01-01T10:00:00.000", -1, SQLITE_STATIC);
            }
            sqlite3_step(product);
            // A stepped statement must be reset before it can be bound again. Reset keeps the old
            // bindings, but the next row overwrites each of them.
            sqlite3_reset(product);
            const QByteArray event = QStringLiteral("ev-%1").arg(row).toUtf8();
            sqlite3_bind_text(outbox, 1, event.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(outbox, 2, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(outbox, 3, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(outbox);
            sqlite3_reset(outbox);
        }
        // Statements go before the connection: sqlite3_close() refuses to close while one is still
        // open.
        sqlite3_finalize(product);
        sqlite3_finalize(outbox);
        // Still on the clock, since the commit is where the rows are synced to disk.
        execute(db, "COMMIT");
        // Closing the last connection checkpoints the WAL into the main file. That and the removal
        // of the folder stay outside the measured time.
        state.PauseTiming();
        sqlite3_close(db);
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Joins the median times, looked up by benchmark name, with the figures gathered during the
// imports. A benchmark filtered out on the command line has no median, so its lines are skipped.
void printGoals() {
    const auto& medians = bench::medians();
    for (const auto& [engine, label] : {std::pair{DatasetImportTarget::Engine::legacy, "v66"},
                                       std::pair{DatasetImportTarget::Engine::core, "v9"}}) {
        const Figures& figures = figuresOf(engine);
        // The key must equal the registered name plus the "/real_time" that UseRealTime() appends;
        // renaming one side alone makes the line vanish silently.
        const auto total = medians.find(std::string("catalogue_import/") + label + "/real_time");
        const auto raw = medians.find(std::string("catalogue_import/raw_") + label + "/real_time");
        std::printf("\ninto %s:\n", label);
        for (const auto& [phase, ms] : figures.phaseMs) std::printf("  phase %-22s %9.1f ms\n", phase.toUtf8().constData(), ms);
        if (total != medians.end()) {
            // The median is in milliseconds: 20 000 rows in 8 000 ms give 20 000 / 8.0 = 2 500
            // rows per second.
            std::printf("  %-28s %9.0f rows/s (goal >= 1000)\n", "end to end", kRows / (total->second / 1000.0));
        }
        // Sets the latest import's database phase against the median raw write: 900 ms against 400
        // ms prints 2.25x. The second condition drops the line when no database phase was
        // recorded.
        if (raw != medians.end() && figures.databaseMs > 0) {
            std::printf("  %-28s %9.1f ms against %9.1f ms raw: %.2fx (goal <= 3x)\n", "database phase", figures.databaseMs,
                        raw->second, figures.databaseMs / raw->second);
        }
        std::printf("  %-28s %9.1f ms (goal <= 50 ms)\n", "worst UI-thread stall", figures.worstStallMs);
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Qt reads the platform while constructing the application, so this has to come first; it lets
    // the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    using korvala::DatasetImportTarget;
    for (const auto& [engine, label] : {std::pair{DatasetImportTarget::Engine::legacy, "v66"},
                                       std::pair{DatasetImportTarget::Engine::core, "v9"}}) {
        // The engine is passed on as the extra argument of BM_Import. The labels are the ones
        // printGoals() uses to find the medians again.
        benchmark::RegisterBenchmark((std::string("catalogue_import/") + label).c_str(), korvala::BM_Import, engine)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("catalogue_import/raw_") + label).c_str(), korvala::BM_RawWrite, engine)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    korvala::bench::runWithMedians(argc, argv, korvala::printGoals, [] {});
    return 0;
}
