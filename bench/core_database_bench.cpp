// Open of an existing core file and the balance reconciliation, each beside the same SQL sent
// straight to sqlite3 (captured from the handle's own connection), so the wrapper's cost shows.
#include <string_view>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "platform/sqlite_search_fold.h"

namespace {

constexpr int kCustomers = 10'000;
constexpr int kReconcileRowsPerCustomer = 50;  // 500 000 ledger rows
// Multiplied by kCustomers, this gives the open benchmark's file 10 000 * 40 = 400 000 ledger
// rows.
constexpr int kOpenRowsPerCustomer = 40;       // about 50 MB on disk

// Gate for traceStatement, which stays attached to its connections after a capture ends. Flag and
// list are plain globals without a lock, so the traced statements must run on the thread that
// flips the flag.
bool capturing = false;
std::vector<std::string> captured;

int traceStatement(unsigned, void*, void* statement, void* text) {
    if (!capturing) return 0;
    // A trigger's run is reported as "-- TRIGGER <name>" on its firing statement, whose expanded
    // text is the firing statement's own: it replays by itself.
    if (text && std::string_view(static_cast<const char*>(text)).rfind("--", 0) == 0) return 0;
    // The expanded text has the bound values written in place of the ? marks, so it can be
    // replayed without binding. It is null when memory runs out or the text passes SQLite's length
    // limit; that statement is then left out, and sqlite3_free accepts the null.
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql) captured.emplace_back(sql);
    sqlite3_free(sql);
    return 0;
}

// SQLite calls this inside sqlite3_open_v2, before the opener gets its handle, so even the first
// statement of an open is traced. A result other than SQLITE_OK would make that open fail.
int installTrace(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
    return SQLITE_OK;
}

// Accepts SQLITE_DONE and SQLITE_ROW too, so results of sqlite3_step can be passed as they are.
// Everything else ends the process, since timings taken after a failed statement would mean
// nothing.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite error %d: %s\n", rc, sqlite3_errmsg(db));
        std::abort();
    }
}

void replay(sqlite3* db, const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::vector<std::string> openStatements;
    std::vector<std::string> reconcileStatements;

    explicit Fixture(int rowsPerCustomer) {
        // This must come before the first open, because auto extensions run only for connections
        // opened after they are registered. The list is process-wide and ignores a repeated entry,
        // so the second fixture may register again. The benchmarks' own sqlite3 handles get the
        // callback too, so both sides pay for it.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(installTrace));
        path = QDir(dir.path()).filePath(QStringLiteral("korvala_core_v2.db"));
        auto database = korvala::CoreAppDatabase::open(path);
        fill(database->targetDb()->handle(), rowsPerCustomer);
        // fill() leaves the balances out, so this first pass brings them in line with the ledger.
        // The pass captured below then starts from settled balances.
        korvala::LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(*database->targetDb());
        database->targetDb()->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));

        captured.clear();
        capturing = true;
        korvala::LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(*database->targetDb());
        capturing = false;
        // Copies the list before it is cleared for the next capture.
        reconcileStatements = captured;
        database->close();

        captured.clear();
        capturing = true;
        // The database was closed above, so this is a fresh open of an existing file. Statements
        // run by close() fall inside the capture as well.
        korvala::CoreAppDatabase::open(path)->close();
        capturing = false;
        openStatements = captured;
        std::printf("core file: %.1f MB, %d customers, %d ledger rows, %zu statements per open\n",
                    static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0), kCustomers,
                    kCustomers * rowsPerCustomer, openStatements.size());
    }

    // One transaction around all the inserts saves a commit per row, and the two prepared
    // statements are reused by resetting them after each step.
    static void fill(sqlite3* db, int rowsPerCustomer) {
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* customer = nullptr;
        sqlite3_stmt* entry = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO customers (id, name, phone, updated_at) VALUES (?, ?, ?, 1)", -1,
                                 &customer, nullptr), db);
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                 "balance_after_cents, description, created_at) VALUES (?, ?, ?, ?, ?, 0, ?, ?)",
                                 -1, &entry, nullptr), db);
        const char* types[] = {"DEBIT", "debit_sale", "PAYMENT", "COLLECTION", "REFUND", "SALE_PAID"};
        // Goes up by one for each ledger row across all customers, so no two rows share a
        // created_at and each customer's rows keep their order. With 40 rows each, customer 1
        // starts at the base plus 40.
        long long created = 1'700'000'000'000;
        for (int c = 0; c < kCustomers; ++c) {
            const std::string id = "cust-" + std::to_string(c);
            const std::string name = "Müşteri " + std::to_string(c);
            sqlite3_bind_text(customer, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(customer, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(customer, 3, "0532 000 00 00", -1, SQLITE_STATIC);
            check(sqlite3_step(customer), db);
            sqlite3_reset(customer);
            for (int r = 0; r < rowsPerCustomer; ++r) {
                const std::string rowId = "l-" + std::to_string(c) + "-" + std::to_string(r);
                const std::string sale = "s-" + std::to_string(c) + "-" + std::to_string(r);
                sqlite3_bind_text(entry, 1, rowId.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(entry, 2, id.c_str(), -1, SQLITE_TRANSIENT);
                // Only sale debits carry a sale reference and a description, as in a shop's ledger.
                const bool fromSale = r % 6 < 2;
                if (fromSale) {
                    sqlite3_bind_text(entry, 3, sale.c_str(), -1, SQLITE_TRANSIENT);
                } else {
                    // sqlite3_reset keeps the old bindings, so without this null the row would
                    // repeat the sale reference of the last sale debit.
                    sqlite3_bind_null(entry, 3);
                }
                // The first two types are the ones fromSale picks out, so the order of the array
                // matters. With 50 rows per customer, 18 are sale debits: two in each of eight
                // full rounds, plus rows 48 and 49.
                sqlite3_bind_text(entry, 4, types[r % 6], -1, SQLITE_STATIC);
                // Amounts run from 100 to 50 099 and are the same on each run: customer 2, row 3
                // gives 100 + (74 + 33) = 207.
                sqlite3_bind_int64(entry, 5, 100 + (c * 37 + r * 11) % 50'000);
                sqlite3_bind_text(entry, 6, fromSale ? "Veresiye satış" : "", -1, SQLITE_STATIC);
                sqlite3_bind_int64(entry, 7, created++);
                check(sqlite3_step(entry), db);
                sqlite3_reset(entry);
            }
        }
        sqlite3_finalize(customer);
        sqlite3_finalize(entry);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
};

// Built on first use, before the caller's timed loop starts, and kept until the process ends, so
// repeated runs of a benchmark share one file.
Fixture& openFixture() {
    static Fixture instance(kOpenRowsPerCustomer);
    return instance;
}

// A file of its own, so spoiling and rewriting balances never touches the one the open benchmarks
// read.
Fixture& reconcileFixture() {
    static Fixture instance(kReconcileRowsPerCustomer);
    return instance;
}

void BM_OpenExistingCoreFile(benchmark::State& state) {
    Fixture& f = openFixture();
    for (auto _ : state) korvala::CoreAppDatabase::open(f.path)->close();
}
BENCHMARK(BM_OpenExistingCoreFile)->Unit(benchmark::kMillisecond);

void BM_OpenExistingCoreFile_DirectSqlite(benchmark::State& state) {
    Fixture& f = openFixture();
    const QByteArray path = f.path.toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                              nullptr), db);
        // The captured open calls this process's own SQL functions.
        korvala::registerSearchFold(db);
        // Opening, registering, replaying and closing are all timed, to match the open and close
        // of the wrapped benchmark.
        replay(db, f.openStatements);
        sqlite3_close_v2(db);
    }
}
BENCHMARK(BM_OpenExistingCoreFile_DirectSqlite)->Unit(benchmark::kMillisecond);

// Each iteration first spoils every cached balance (untimed), so all 10 000 are rewritten.
void BM_ReconcileAllBalances(benchmark::State& state) {
    Fixture& f = reconcileFixture();
    auto database = korvala::CoreAppDatabase::open(f.path);
    korvala::SqliteConnection& db = *database->targetDb();
    // Argument 0 skips the spoiling and times the call on balances an earlier pass has already
    // settled; argument 1 times it with each balance one cent off.
    const bool spoil = state.range(0) != 0;
    int changed = 0;
    for (auto _ : state) {
        if (spoil) {
            state.PauseTiming();
            db.exec(QStringLiteral("UPDATE customers SET balance_cents = balance_cents + 1"));
            state.ResumeTiming();
        }
        // Only the last iteration's count reaches the counter below.
        changed = korvala::LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(db);
    }
    state.counters["customers_changed"] = changed;
    database->close();
}
BENCHMARK(BM_ReconcileAllBalances)->Arg(0)->Arg(1)->ArgName("spoiled")->Unit(benchmark::kMillisecond);

void BM_ReconcileAllBalances_DirectSqlite(benchmark::State& state) {
    Fixture& f = reconcileFixture();
    const QByteArray path = f.path.toUtf8();
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the file must already exist, which the fixture call above
    // ensures.
    check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    korvala::registerSearchFold(db);
    // The synchronous setting belongs to the connection and is not stored in the file, so it has
    // to be set here. With WAL, FULL syncs the log at each commit, and that is part of the time
    // measured.
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr), db);
    const bool spoil = state.range(0) != 0;
    for (auto _ : state) {
        if (spoil) {
            state.PauseTiming();
            check(sqlite3_exec(db, "UPDATE customers SET balance_cents = balance_cents + 1", nullptr, nullptr, nullptr), db);
            state.ResumeTiming();
        }
        replay(db, f.reconcileStatements);
    }
    sqlite3_close_v2(db);
}
BENCHMARK(BM_ReconcileAllBalances_DirectSqlite)->Arg(0)->Arg(1)->ArgName("spoiled")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
