// Pull pages of 200 customer, product and financial-transaction changes through the standard
// ingestors, on a core file whose outbox holds 20 000 acknowledged sale and financial rows
// (with the sales' own lines), and the share of the two unreflected-delta readers in it.
// Then pages that mix three-line sales, refunds, orders, ledger movements, products and
// customers as a shop's day would, beside the same writes sent straight to sqlite3 in one
// transaction. Goal: 5 000 changes a second.
#include <string_view>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "core_next/infrastructure/sync/sync_v4_unreflected_delta_helper.h"
#include "platform/sqlite.h"
#include "platform/sqlite_search_fold.h"

namespace {

using korvala::Json;
using korvala::core_next::SyncPullChange;
using korvala::core_next::SyncPullResponseDto;
using korvala::core_next::SyncV4PullIngestionService;
using korvala::core_next::SyncV4UnreflectedDeltaHelper;

constexpr int kSales = 10'000;
constexpr int kTransactions = 10'000;
constexpr int kProducts = 1'000;
constexpr int kCustomers = 500;
// Changes per page, used both to build the pages and to work out changes_per_s.
constexpr int kPageSize = 200;

// Lets SQLITE_DONE and SQLITE_ROW through, so it serves sqlite3_step as well as sqlite3_exec. A
// failure aborts, because a half-filled file would give misleading figures.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite error %d: %s\n", rc, sqlite3_errmsg(db));
        std::abort();
    }
}

// Wraps any non-negative index onto the seeded ids, so callers can pass large seeds: product(1234)
// is p-234. The same holds for customer() with its 500 ids.
std::string product(int index) { return "p-" + std::to_string(index % kProducts); }
std::string customer(int index) { return "c-" + std::to_string(index % kCustomers); }

// One file and one revision counter shared by both benchmarks. Members are destroyed in reverse
// order, so the database goes before the temporary directory that holds its file.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<korvala::CoreAppDatabase> database;
    // Last revision handed out. It starts above the seeded events' base revisions, which end at 10
    // 000, and never goes back: both page builders raise it, so pages keep moving forward when the
    // library runs a benchmark again.
    std::int64_t revision = 100'000;

    Fixture() {
        database = korvala::CoreAppDatabase::open(QDir(dir.path()).filePath(QStringLiteral("korvala_core_v2.db")));
        sqlite3* db = database->targetDb()->handle();
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (int index = 0; index < kProducts; ++index) {
            const std::string sql = "INSERT INTO products (id, barcode, name, price_cents, stock_quantity, updated_at) VALUES ('" +
                                    product(index) + "', '" + product(index) + "', 'Ürün', 1000, 50, 1)";
            check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
        }
        for (int index = 0; index < kCustomers; ++index) {
            const std::string sql = "INSERT INTO customers (id, name, updated_at) VALUES ('" + customer(index) + "', 'Müşteri', 1)";
            check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
        }
        sqlite3_stmt* event = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, "
                                     "client_timestamp, sync_state) VALUES (?, ?, ?, 'UPSERT', ?, ?, ?, 'SYNCED')",
                                 -1, &event, nullptr),
              db);
        // Adds one acknowledged outbox row. The "ev-" string is a temporary that dies at the end
        // of its bind line, so SQLITE_TRANSIENT is needed there to make SQLite copy it. The type
        // is a literal and can stay SQLITE_STATIC.
        const auto addEvent = [&](const std::string& id, const char* type, const std::string& payload, int row) {
            sqlite3_bind_text(event, 1, ("ev-" + id).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(event, 2, type, -1, SQLITE_STATIC);
            sqlite3_bind_text(event, 3, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(event, 4, payload.c_str(), -1, SQLITE_TRANSIENT);
            // Both loops count from 0, so a sale and a financial row with the same number share a
            // base revision and a timestamp.
            sqlite3_bind_int64(event, 5, 1 + row);
            sqlite3_bind_int64(event, 6, 1'700'000'000'000 + row);
            check(sqlite3_step(event), db);
            sqlite3_reset(event);
        };
        // Sales walk through products and customers evenly. Sale 1 takes p-3, p-4 and p-5 for c-1,
        // and over 10 000 sales each product appears in 30 lines and each customer in 20 sales.
        for (int sale = 0; sale < kSales; ++sale) {
            const std::string id = "s-" + std::to_string(sale);
            std::string items;
            // The sale and its three lines go into one string; sqlite3_exec runs them in order, so
            // the sale row exists before the lines that point to it.
            std::string sql = "INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, total_cents, paid_cents, created_at) "
                              "VALUES ('" + id + "', 'R-" + id + "', '" + customer(sale) + "', 3000, 3000, 3000, 1);";
            for (int line = 0; line < 3; ++line) {
                const std::string productId = product(sale * 3 + line);
                sql += "INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, "
                       "vat_rate, total_cents) VALUES ('" + id + "-" + std::to_string(line) + "', '" + id + "', '" + productId +
                       "', '" + productId + "', 'Ürün', 1000, 1, 20, 1000);";
                // The payload's items name the same products and quantities as the sale_items
                // rows, so the outbox and the tables tell the same story.
                items += std::string(line ? "," : "") + "{\"product_id\":\"" + productId + "\",\"quantity\":1}";
            }
            check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
            addEvent(id, "sale", "{\"id\":\"" + id + "\",\"customer_id\":\"" + customer(sale) +
                                     "\",\"total_amount\":30.0,\"paid_amount\":30.0,\"items\":[" + items + "]}", sale);
        }
        // These exist only as outbox rows, 20 for each customer; no table row is written beside
        // them.
        for (int row = 0; row < kTransactions; ++row) {
            const std::string id = "ft-local-" + std::to_string(row);
            addEvent(id, "financial_transaction",
                     "{\"id\":\"" + id + "\",\"type\":\"collection\",\"customer_id\":\"" + customer(row) +
                         "\",\"amount\":10.0,\"paid_amount\":10.0}", row);
        }
        sqlite3_finalize(event);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }

    // A third each of customers, products and ledger movements, new and known ids mixed.
    SyncPullResponseDto page() {
        SyncPullResponseDto reply;
        for (int index = 0; index < kPageSize; ++index) {
            SyncPullChange change;
            change.revision = ++revision;
            change.mutationId = QStringLiteral("m-%1").arg(change.revision);
            change.deviceId = QStringLiteral("other-till");
            change.createdAt = QStringLiteral("2025-03-10T09:00:00.000Z");
            const int seed = static_cast<int>(change.revision);
            // Over 200 changes this gives 67 customers, 67 products and 66 ledger movements.
            switch (index % 3) {
            case 0:
                change.entityType = QStringLiteral("customer");
                change.entityId = QString::fromStdString(customer(seed * 7 + (seed % 2 ? kCustomers : 0)));
                change.payload = Json{{"name", "Müşteri"}, {"phone", "0555"}, {"balance_cents", -100}, {"credit_limit", 500.0}};
                break;
            case 1:
                change.entityType = QStringLiteral("product");
                // Changes of one kind lie three revisions apart, so the product number moves by 39
                // each time. As 39 shares no factor with 1 000, the 67 products of a page are all
                // different. Revision 100 002 gives 1 300 026, which is p-26.
                change.entityId = QString::fromStdString(product(seed * 13));
                // The barcode repeats the id, as in the seeded rows, so the change describes the
                // product that is already there.
                change.payload = Json{{"barcode", product(seed * 13)}, {"name", "Ürün"}, {"price", 12.5}, {"stock_quantity", 40},
                                      {"category", "Genel"}, {"unit", "adet"}};
                break;
            default:
                change.entityType = QStringLiteral("financial_transaction");
                change.entityId = QStringLiteral("ft-remote-%1").arg(change.revision);
                // Odd revisions are a debt of 25.0 with nothing paid, even ones a collection paid
                // in full, so both directions of a balance are exercised.
                change.payload = Json{{"customer_id", customer(seed * 11)}, {"type", seed % 2 ? "manual_debt" : "collection"},
                                      {"amount", 25.0}, {"paid_amount", seed % 2 ? 0.0 : 25.0}, {"debt_amount", seed % 2 ? 25.0 : 0.0},
                                      {"customer_balance_cents", -2500}};
                break;
            }
            reply.changes.push_back(change);
        }
        // The cursor is the revision of the page's last change, so the next page starts right
        // after it.
        reply.nextCursor = revision;
        return reply;
    }

    // The helper calls a page makes, timed alone on one transaction.
    qint64 helperNanoseconds(const SyncPullResponseDto& reply) {
        QElapsedTimer clock;
        clock.start();
        database->transaction([&](korvala::SqliteConnection& connection) {
            for (const SyncPullChange& change : reply.changes) {
                if (change.entityType == QLatin1String("product")) {
                    SyncV4UnreflectedDeltaHelper::calculateUnreflectedSoldQty(connection, change.entityId, change.revision, change.createdAt);
                } else if (change.entityType == QLatin1String("financial_transaction")) {
                    // A ledger movement's own id is not a customer, so the customer is taken from
                    // the payload. A customer change uses its entity id directly.
                    SyncV4UnreflectedDeltaHelper::calculateUnreflectedCustomerDelta(
                        connection, QString::fromStdString(change.payload["customer_id"].get<std::string>()));
                } else {
                    SyncV4UnreflectedDeltaHelper::calculateUnreflectedCustomerDelta(connection, change.entityId);
                }
            }
            return 0;
        });
        return clock.nsecsElapsed();
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Times each page twice: the library's timer gives the reported figure, and a separate clock gives
// the total that the helper's time is divided by.
void BM_CatalogueAndLedgerPages(benchmark::State& state) {
    Fixture& bench = fixture();
    SyncV4PullIngestionService engine(bench.database, QStringLiteral("this-till"));
    qint64 pageTime = 0;
    qint64 helperTime = 0;
    std::int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SyncPullResponseDto reply = bench.page();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        engine.ingestPull(reply);
        pageTime += clock.nsecsElapsed();
        state.PauseTiming();
        // Runs after the page has been ingested and with the library's timer paused, so it adds
        // nothing to the reported time. The share is therefore a comparison of two separate runs,
        // not a measurement inside ingestPull.
        helperTime += bench.helperNanoseconds(reply);
        ++pages;
        state.ResumeTiming();
    }
    // kIsRate divides the count by the time the library measured, which leaves the paused parts
    // out.
    state.counters["changes_per_s"] = benchmark::Counter(static_cast<double>(pages * kPageSize), benchmark::Counter::kIsRate);
    // 3 ms of helper time against 12 ms of ingesting reads as 25. The test avoids a division by
    // zero.
    state.counters["helper_share_pct"] = pageTime ? 100.0 * static_cast<double>(helperTime) / static_cast<double>(pageTime) : 0.0;
}
BENCHMARK(BM_CatalogueAndLedgerPages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Switched on for a single page in rawFigure; outside that window the callback returns at once.
bool capturing = false;
std::vector<std::string> captured;

int traceStatement(unsigned, void*, void* statement, void* text) {
    if (!capturing) return 0;
    // A trigger's run is reported as "-- TRIGGER <name>" on its firing statement: replayed, that
    // statement would run twice, and the triggers run by themselves on the copy.
    if (text && std::string_view(static_cast<const char*>(text)).rfind("--", 0) == 0) return 0;
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql) {
        const std::string text(sql);
        // Keeps only the writes. Reads are dropped, and so are BEGIN and COMMIT, which must not be
        // replayed: rawFigure opens its own transaction, and SQLite refuses a BEGIN inside
        // another. The match is on the first letters and in capitals, so "INSERT OR REPLACE" is
        // kept and a statement starting with "WITH" is not.
        if (text.rfind("INSERT", 0) == 0 || text.rfind("UPDATE", 0) == 0 || text.rfind("DELETE", 0) == 0) captured.push_back(text);
    }
    sqlite3_free(sql);
    return 0;
}

// Of 200: 60 sales of three lines, 10 refunds, 20 orders, 50 ledger movements, 30 products
// and 30 customers, all from another till.
SyncPullResponseDto shopDay(Fixture& bench) {
    SyncPullResponseDto reply;
    for (int index = 0; index < kPageSize; ++index) {
        SyncPullChange change;
        change.revision = ++bench.revision;
        change.mutationId = QStringLiteral("m-%1").arg(change.revision);
        change.deviceId = QStringLiteral("other-till");
        change.createdAt = QStringLiteral("2025-03-10T09:00:00.000Z");
        const int seed = static_cast<int>(change.revision);
        // The page is ten rounds of 20 slots, and the bounds below cut each round into 6 sales, 1
        // refund, 2 orders, 5 ledger movements, 3 products and 3 customers. Changing one bound
        // shifts the share of its neighbour too.
        const int slot = index % 20;
        // Builds lines with ids made from the revision, so no two changes share a line id. Seed
        // 100 001 with three lines gives l-100001-0 to l-100001-2 for p-3, p-4 and p-5.
        const auto lines = [&](int count) {
            Json items = Json::array();
            for (int line = 0; line < count; ++line) {
                items.push_back(Json{{"id", "l-" + std::to_string(seed) + "-" + std::to_string(line)}, {"product_id", product(seed * 3 + line)},
                                     {"product_name", "Ürün"}, {"quantity", 1}, {"unit_price", 10.0}, {"subtotal", 10.0}});
            }
            return items;
        };
        if (slot < 6) {
            change.entityType = QStringLiteral("sale");
            change.entityId = QStringLiteral("rs-%1").arg(seed);
            // The total matches three lines of 10.0 each, as the order's 20.0 below matches its
            // two.
            change.payload = Json{{"total_amount", 30.0}, {"paid_amount", 30.0}, {"payment_method", "cash"},
                                  {"idempotency_key", "k-" + std::to_string(seed)}, {"items", lines(3)}};
        } else if (slot < 7) {
            change.entityType = QStringLiteral("refund");
            change.entityId = QStringLiteral("rr-%1").arg(seed);
            change.payload = Json{{"items", lines(1)}};
        } else if (slot < 9) {
            change.entityType = QStringLiteral("order");
            // An order is taken, then changed a few times over the next pages.
            change.entityId = QStringLiteral("ro-%1").arg(seed / 60);
            change.payload = Json{{"order_number", "S-" + std::to_string(seed / 60)}, {"status", "created"}, {"total_amount", 20.0},
                                  {"items", lines(2)}};
        } else if (slot < 14) {
            change.entityType = QStringLiteral("financial_transaction");
            change.entityId = QStringLiteral("rf-%1").arg(seed);
            change.payload = Json{{"customer_id", customer(seed * 11)}, {"type", "collection"}, {"amount", 25.0}, {"paid_amount", 25.0}};
        } else if (slot < 17) {
            change.entityType = QStringLiteral("product");
            change.entityId = QString::fromStdString(product(seed * 13));
            change.payload = Json{{"barcode", product(seed * 13)}, {"name", "Ürün"}, {"price", 12.5}, {"stock_quantity", 40}};
        } else {
            change.entityType = QStringLiteral("customer");
            change.entityId = QString::fromStdString(customer(seed * 7));
            change.payload = Json{{"name", "Müşteri"}, {"phone", "0555"}};
        }
        reply.changes.push_back(change);
    }
    reply.nextCursor = bench.revision;
    return reply;
}

// What one page costs in plain sqlite3: the number of writes replayed and the mean time of a
// round.
struct RawFigure {
    std::size_t writes = 0;
    double nanosecondsPerPage = 0;
};

RawFigure rawFigure(Fixture& bench, SyncV4PullIngestionService& engine) {
    sqlite3* db = bench.database->targetDb()->handle();
    // One page's writes, captured once, are what the raw figure replays: on a copy of the
    // file as it was before that page, in one transaction, rolled back after each round.
    const std::string before = QDir(bench.dir.path()).filePath(QStringLiteral("before.db")).toStdString();
    // This has to run before the page is ingested, or the copy would already hold the rows that
    // the replay inserts. VACUUM INTO refuses a target that already has content, so this function
    // can run only once per fixture.
    check(sqlite3_exec(db, ("VACUUM INTO '" + before + "'").c_str(), nullptr, nullptr, nullptr), db);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
    captured.clear();
    capturing = true;
    engine.ingestPull(shopDay(bench));
    capturing = false;
    const std::vector<std::string> writes = captured;
    sqlite3* copy = nullptr;
    check(sqlite3_open(before.c_str(), &copy), copy);
    // The captured writes call this process's own SQL functions.
    korvala::registerSearchFold(copy);
    // These settings belong to the connection and are not carried over by the copy, apart from
    // WAL. They must come before the first BEGIN, since SQLite ignores a foreign_keys change
    // inside a transaction.
    check(sqlite3_exec(copy, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr), copy);
    qint64 raw = 0;
    constexpr int kRawRounds = 10;
    for (int round = 0; round < kRawRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        check(sqlite3_exec(copy, "BEGIN", nullptr, nullptr, nullptr), copy);
        for (const std::string& sql : writes) check(sqlite3_exec(copy, sql.c_str(), nullptr, nullptr, nullptr), copy);
        // The clock stops before the ROLLBACK, so a round counts the BEGIN and the writes, and
        // neither a commit nor the undoing.
        raw += clock.nsecsElapsed();
        // Puts the copy back as it was, so that each of the ten rounds writes the same rows into
        // the same state.
        check(sqlite3_exec(copy, "ROLLBACK", nullptr, nullptr, nullptr), copy);
    }
    sqlite3_close(copy);
    // An empty mask removes the callback, so the timed pages that follow run without it.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return {writes.size(), static_cast<double>(raw) / kRawRounds};
}

void BM_ShopDayPages(benchmark::State& state) {
    Fixture& bench = fixture();
    SyncV4PullIngestionService engine(bench.database, QStringLiteral("this-till"));
    // The library may call this function several times while it looks for an iteration count. The
    // static makes the copy and the raw measurement happen on the first call only, before the
    // timed loop.
    static const RawFigure raw = rawFigure(bench, engine);
    qint64 wrapped = 0;
    std::int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SyncPullResponseDto reply = shopDay(bench);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        engine.ingestPull(reply);
        wrapped += clock.nsecsElapsed();
        ++pages;
    }
    state.counters["changes_per_s"] = benchmark::Counter(static_cast<double>(pages * kPageSize), benchmark::Counter::kIsRate);
    state.counters["raw_writes_per_page"] = static_cast<double>(raw.writes);
    // Mean time of a wrapped page over the mean raw round: 24 ms against 8 ms gives 3.0. A raw
    // figure of zero reports 0.0 instead of dividing.
    state.counters["ratio_to_raw"] =
        raw.nanosecondsPerPage > 0 ? (static_cast<double>(wrapped) / static_cast<double>(pages)) / raw.nanosecondsPerPage : 0.0;
}
BENCHMARK(BM_ShopDayPages)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
