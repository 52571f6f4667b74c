// The print queue: 1 000 receipt jobs over three raw TCP printers with a trivial renderer,
// from enqueue to delivered, and the queue's own statements beside the same statements
// through bare sqlite3. Prints the repository / bare SQL ratio at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <qcorotask.h>

#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/printing/printing_runtime.h"
#include "infrastructure/printing/tcp_print_transport.h"
#include "infrastructure/repositories/sqlite_printing_repository.h"

namespace korvala {
namespace {

constexpr int jobCount = 1000;
// Jobs are dealt out by index modulo this count, so of 1000 jobs printer 0 gets 334 and the other
// two 333 each.
constexpr int printerCount = 3;

// Accepts every document and passes the payload on as UTF-8, so rendering costs next to nothing
// and the time measured is that of the queue and the transport.
class PayloadRenderer final : public PrintRenderer {
public:
    bool supports(PrintDocumentKind, const QString&) const override { return true; }
    RenderedPrintDocument render(const PrintJobRecord& job) const override { return {job.payloadJson.toUtf8()}; }
};

// Takes every byte and forgets it.
class SinkPrinter {
public:
    SinkPrinter() {
        // Port 0 lets the system pick a free port, which port() reads back for the printer's
        // profile.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Drains all waiting connections, since several may have arrived by the time the
            // signal is handled.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                // The socket is deleted later because it is still emitting its own signal here.
                // Without this, closed sockets would pile up until the server is destroyed.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
};

// A printing database in a temporary folder, with the layers above it. Member order matters: the
// gateway is built from the manager and the events, and the repository from the gateway.
// Destruction runs the other way, so the folder goes last.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseManager> manager;
    EventPublisher events;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::shared_ptr<SqlitePrintingRepository> repository;

    Shop() {
        DatabaseManagerOptions options;
        const QString root = dir.path();
        // Captures the path by value, because the options are moved into the manager and the local
        // string ends with this constructor.
        options.applicationSupportFolder = [root] { return root; };
        // A real file makes commits pay for disk writes, and lets the bare SQL benchmark open the
        // same database by its path.
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        gateway = std::make_unique<DbGatewayImpl>(*manager, events);
        repository = std::make_shared<SqlitePrintingRepository>(
            *gateway, SystemClock::instance(), PrintingAutoProvisioner(SystemClock::instance(), {}));
    }
    // Index 1 becomes printer "p1", the id under which the benchmarks queue their jobs.
    void addPrinter(int index, quint16 port) {
        PrinterDeviceProfile device;
        device.id = QStringLiteral("p%1").arg(index);
        device.name = device.id;
        device.transportConfig = Json{{"host", "127.0.0.1"}, {"port", port}};
        device.createdAt = device.updatedAt = SystemClock::instance().now();
        repository->saveDevice(device);
    }
    // Attempts refer to jobs through job_id, so they are deleted first. The printers stay, so one
    // set-up serves all iterations.
    void clearJobs() { manager->getDatabase().exec(QStringLiteral("DELETE FROM print_job_attempts; DELETE FROM print_jobs;")); }
};

// Forty characters repeated eight times, 320 bytes in UTF-8. The repository and bare SQL
// benchmarks both store this text, so their rows carry the same load.
const QString payload = QStringLiteral("FIS 0001 | Cay 2 x 15,00 | Toplam 30,00\n").repeated(8);

// Measures the whole path: queue all jobs, then let the runtime work until each is delivered over
// TCP. The printers live on this same thread, so they accept and read only while an event loop
// runs.
void BM_QueueEndToEnd(benchmark::State& state) {
    Shop shop;
    std::vector<std::unique_ptr<SinkPrinter>> printers;
    for (int i = 0; i < printerCount; ++i) {
        printers.push_back(std::make_unique<SinkPrinter>());
        shop.addPrinter(i, printers.back()->port());
    }
    auto coordinator = std::make_shared<PrintQueueCoordinator>(
        shop.repository, std::vector<std::shared_ptr<const PrintRenderer>>{std::make_shared<PayloadRenderer>()},
        std::vector<std::shared_ptr<PrintTransport>>{std::make_shared<TcpPrintTransport>()});
    auto runtime = std::make_shared<PrintingRuntime>(shop.repository, coordinator);
    for (auto _ : state) {
        // Clearing the last iteration's jobs is kept out of the measured time.
        state.PauseTiming();
        shop.clearJobs();
        state.ResumeTiming();
        for (int i = 0; i < jobCount; ++i) {
            shop.repository->enqueueForDevice(QStringLiteral("p%1").arg(i % printerCount), PrintDocumentKind::receipt,
                                              payload);
        }
        // One pass need not finish the queue, so the database itself is asked whether anything is
        // left. The loop ends only when every job is delivered; a count without a value is taken
        // as 0.
        while (shop.manager->getDatabase()
                   .queryInt64(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE state <> 'delivered'"))
                   .value_or(0) > 0) {
            // Runs an event loop until the task completes, which also lets the sink printers take
            // their bytes.
            QCoro::waitFor(runtime->processNow());
        }
    }
    // Three iterations of 1000 jobs count as 3000 items, from which the library derives the rate.
    state.SetItemsProcessed(state.iterations() * jobCount);
    runtime->dispose();
}

// Takes each job through its states by repository calls alone, with no renderer or transport, to
// compare with the bare SQL below. The printer's port is only stored; nothing here connects to it.
void BM_Repository_QueueStatements(benchmark::State& state) {
    Shop shop;
    shop.addPrinter(0, 9100);
    for (auto _ : state) {
        state.PauseTiming();
        shop.clearJobs();
        state.ResumeTiming();
        for (int i = 0; i < jobCount; ++i) {
            shop.repository->enqueueForDevice(QStringLiteral("p0"), PrintDocumentKind::receipt, payload);
            // Every earlier job is already delivered, so the one just queued is the only one
            // waiting.
            const auto job = shop.repository->claimNext(QStringLiteral("p0"));
            shop.repository->markRendered(job->id, QStringLiteral("c"));
            shop.repository->markDelivered(job->id, QStringLiteral("{}"));
        }
    }
    state.SetItemsProcessed(state.iterations() * jobCount);
}

// A prepared statement, compiled once and run many times. It owns its handle, so it must be
// destroyed before the database is closed. The binding calls return the statement itself, so
// values and run() chain in one line; indexes start at 1.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    Statement& text(int index, const QByteArray& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value may be a temporary. The
        // length is passed along, so no end mark is needed.
        sqlite3_bind_text(handle, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int index, sqlite3_int64 value) {
        sqlite3_bind_int64(handle, index, value);
        return *this;
    }
    // Steps through all rows, reading every column as the repository does.
    void run() {
        while (sqlite3_step(handle) == SQLITE_ROW) {
            // DoNotOptimize keeps the compiler from dropping reads whose results nobody uses.
            // Statements without rows never enter this loop.
            for (int c = 0; c < sqlite3_column_count(handle); ++c) benchmark::DoNotOptimize(sqlite3_column_text(handle, c));
        }
        // A reset makes the statement ready to run again but keeps its values. Clearing them sets
        // every parameter to NULL, so each run has to bind all of them anew.
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
    }
};

// Sends the steps of the repository benchmark straight to sqlite3, as the baseline for the ratio.
// Shop is used only to create the file, its tables and the printer.
void BM_BareSql_QueueStatements(benchmark::State& state) {
    Shop shop;
    shop.addPrinter(0, 9100);
    const QString path = shop.manager->getLegacyDatabasePath();
    // Closed before the bare connection opens, so that no second connection competes for locks on
    // the file.
    shop.manager->close();
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // synchronous and foreign_keys belong to the connection and not to the file, so the new handle
    // has to set them. With FULL, every commit waits for the log to reach the disk.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    {
        // The block around the statements finalizes them before sqlite3_close, which refuses to
        // close while any are left. BEGIN IMMEDIATE takes the write lock at once, not at the first
        // write.
        Statement begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT");
        Statement device(db, "SELECT * FROM printer_devices WHERE id = ? AND enabled = 1 LIMIT 1");
        Statement profile(db, "SELECT * FROM print_design_profiles WHERE kind = ? AND is_default = 1 LIMIT 1");
        Statement insertJob(db,
                            "INSERT INTO print_jobs (id, kind, payload_json, copies, design_profile_id, "
                            "design_snapshot_json, device_id, transport_snapshot_json, capability_snapshot_json, "
                            "renderer_version, state, attempt_count, created_at, updated_at, next_attempt_at, "
                            "error_code, error_message, rendered_checksum, delivery_observation_json) VALUES "
                            "(?, 'receipt', ?, 1, 'receipt-default-v1', '{}', 'p0', ?, '{}', 'escpos-v1', 'queued', "
                            "0, ?, ?, NULL, NULL, NULL, NULL, NULL)");
        // Picks the job with the fewest attempts, then the oldest: a job never tried goes before
        // an older one tried once. Jobs whose next attempt lies in the future are passed over.
        Statement select(db,
                         "SELECT id, state, attempt_count FROM print_jobs WHERE device_id = ? AND state IN (?, ?) AND "
                         "(next_attempt_at IS NULL OR next_attempt_at <= ?) ORDER BY attempt_count ASC, created_at ASC "
                         "LIMIT 1");
        // The state in the WHERE clause makes this a guarded step: a job that has left the
        // expected state is not changed. The two later job updates work the same way.
        Statement claim(db,
                        "UPDATE print_jobs SET state = 'rendering', attempt_count = ?, updated_at = ?, next_attempt_at "
                        "= NULL, error_code = NULL, error_message = NULL WHERE id = ? AND state = ?");
        Statement attempt(db, "INSERT INTO print_job_attempts (job_id, attempt_no, started_at) VALUES (?, ?, ?)");
        Statement reread(db, "SELECT * FROM print_jobs WHERE id = ? LIMIT 1");
        Statement rendered(db,
                           "UPDATE print_jobs SET rendered_checksum = ?, updated_at = ?, state = ? WHERE id = ? AND "
                           "state = ?");
        Statement delivered(db,
                            "UPDATE print_jobs SET delivery_observation_json = ?, updated_at = ?, state = ? WHERE id "
                            "= ? AND state = ?");
        Statement close(db,
                        "UPDATE print_job_attempts SET completed_at = ?, outcome = ? WHERE job_id = ? AND "
                        "completed_at IS NULL");
        const QByteArray body = payload.toUtf8();
        // Counts on across iterations, so ids run from 1 to 3000 without a repeat.
        int serial = 0;
        for (auto _ : state) {
            state.PauseTiming();
            sqlite3_exec(db, "DELETE FROM print_job_attempts; DELETE FROM print_jobs;", nullptr, nullptr, nullptr);
            state.ResumeTiming();
            for (int i = 0; i < jobCount; ++i) {
                const QByteArray id = QByteArray::number(++serial);
                const QByteArray now = SystemClock::instance().now().toLocalIso().toUtf8();
                // First transaction, queueing: look up the printer and the default design, then
                // insert the job with no attempts.
                begin.run();
                device.text(1, "p0").run();
                profile.text(1, "receipt").run();
                insertJob.text(1, id).text(2, body).text(3, R"({"kind":"tcp","config":{}})").text(4, now).text(5, now).run();
                commit.run();
                // Second transaction, claiming: the job goes from queued to rendering and its
                // first attempt is opened. The selected row is only read; the id is already known,
                // as no other job is waiting.
                begin.run();
                select.text(1, "p0").text(2, "queued").text(3, "retryWait").text(4, now).run();
                claim.integer(1, 1).text(2, now).text(3, id).text(4, "queued").run();
                attempt.text(1, id).integer(2, 1).text(3, now).run();
                reread.text(1, id).run();
                commit.run();
                // Outside any transaction, so SQLite commits it by itself. Each job thus costs
                // four commits, 4000 per iteration.
                rendered.text(1, "c").text(2, now).text(3, "sending").text(4, id).text(5, "rendering").run();
                // Last transaction: the job becomes delivered and its open attempt is closed
                // together, so neither is stored without the other.
                begin.run();
                delivered.text(1, "{}").text(2, now).text(3, "delivered").text(4, id).text(5, "sending").run();
                close.text(1, now).text(2, "delivered").text(3, id).run();
                commit.run();
            }
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * jobCount);
}

// The fixed count of three replaces the library's own choice of iterations. The unit matters
// beyond the display: the summary divides this time by 1000 to get seconds.
BENCHMARK(BM_QueueEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Repository_QueueStatements)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSql_QueueStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints the usual table and keeps each benchmark's time, so that the summary can compare them
// after all have run.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // A later run of the same name replaces the earlier time.
        for (const Run& run : runs) perIteration_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void printSummary() const {
        // Searches by prefix because the library adds settings to the name, as in
        // "BM_QueueEndToEnd/iterations:3". A benchmark left out by a filter gives 0.
        const auto find = [this](const std::string& prefix) {
            for (const auto& [name, time] : perIteration_) {
                if (name.rfind(prefix, 0) == 0) return time;
            }
            return 0.0;
        };
        const double endToEnd = find("BM_QueueEndToEnd");
        const double repository = find("BM_Repository_QueueStatements");
        const double bare = find("BM_BareSql_QueueStatements");
        // At 2500 ms per iteration, 1000 jobs make 400 per second. The check skips the line when
        // the benchmark did not run.
        if (endToEnd > 0) std::printf("print jobs per second, enqueue to delivered: %.0f\n", jobCount / (endToEnd / 1000));
        // With 900 ms for the repository and 600 ms for bare SQL the ratio is 1.50. The check also
        // avoids dividing by zero.
        if (bare > 0) std::printf("ratio QueueStatements repository / bare SQL = %.2f\n", repository / bare);
    }

private:
    std::map<std::string, double> perIteration_;
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the library's own flags, such as a filter, out of the arguments; it has to come before
    // the run.
    benchmark::Initialize(&argc, argv);
    korvala::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only after the run does the reporter hold the times.
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
