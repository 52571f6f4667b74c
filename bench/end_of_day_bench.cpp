// The end-of-day reads of one day of 1 000 sales inside 50 000 sales of 4 lines, with orders,
// ledger rows and cash expenses, on a legacy and a core file. Beside them, in the same run, the
// main sales query by raw SQLite with the per-row local-date filter and with the range filter;
// the whole closing report beside every statement it ran, replayed on the raw connection; and a
// drawer count's save beside a bare upsert and outbox insert. The reports' full load of a month
// and the home dashboard on the same shop beside their statements replayed bare, and the core
// debt aging of 5 000 debtors beside one grouped query. Prints every figure and ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"
#include "core_next/infrastructure/services/dashboard_service.h"
#include "domain/services/report_service.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/sqlite_dashboard_repository.h"
#include "infrastructure/repositories/sqlite_report_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "bench_median_reporter.h"

namespace korvala {
namespace {

// Fills a legacy and a core shop with the same sales and times the report, dashboard and save
// paths on them against floors run on the raw connection. A StatementRecorder notes the SQL of one
// run, and the replay then repeats that list without the mapping around it. Benchmarks get their
// shop from shopOf, let the recording happen before timing, and hand both sides to runPaired under
// a key such as "report/core". printEndOfDayRatios finds the figures by these keys and by the
// registered names, so the two places must change together.
constexpr int kSales = 50'000;
constexpr int kSalesOnTheDay = 1'000;
constexpr int kLinesPerSale = 4;
const QString kDay = QStringLiteral("2025-03-10");

// Sale i: the last kSalesOnTheDay fall on the day, the others one per 10 minutes before it.
Timestamp saleTime(int i) {
    // Sale 49,000 falls at 08:00 and sale 49,999 at 16:19:30, 30 seconds apart. Sale 48,999 is
    // 1,001 steps of ten minutes back, almost seven days, so no earlier sale shares the day.
    const Timestamp dayStart = Timestamp::fromLocal(2025, 3, 10, 8);
    if (i >= kSales - kSalesOnTheDay) return dayStart.plusMilliseconds(std::int64_t{i - (kSales - kSalesOnTheDay)} * 30'000);
    // The 64-bit operand is needed: for sale 0 the product is 50,000 * 600,000 = 30,000,000,000,
    // beyond a 32-bit int.
    return dayStart.plusMilliseconds(-std::int64_t{kSales - i} * 600'000);
}

// Passes every call to the shop's gateway and notes each read statement, so the report's own
// statements can be replayed bare.
class StatementRecorder final : public DbGateway {
public:
    // Keeps a reference and owns nothing, so the inner gateway must outlive the recorder.
    explicit StatementRecorder(DbGateway& inner) : inner_(inner) {}
    // The SQL and its arguments in the order they ran. An empty list is also the sign that nothing
    // has been recorded yet, which the replays test.
    std::vector<std::pair<QString, DbArguments>> reads;
    // Off by default, so reads outside the one recorded run pass through without growing the list.
    bool recording = false;

    // A read by table name brings no SQL text with it and is passed on without an entry in reads.
    DbRows query(const QString& table, const DbQueryOptions& options) override { return inner_.query(table, options); }
    DbRows rawQuery(const QString& sql, const DbArguments& arguments) override {
        if (recording) reads.emplace_back(sql, arguments);
        return inner_.rawQuery(sql, arguments);
    }
    // Rows go straight from the inner gateway to the caller's callback; just the statement is
    // noted, not what it returned.
    int rawQueryEach(const QString& sql, const DbArguments& arguments,
                     const std::function<void(const SqliteStatement&)>& onRow) override {
        if (recording) reads.emplace_back(sql, arguments);
        return inner_.rawQueryEach(sql, arguments, onRow);
    }
    std::int64_t insert(const QString& table, const DbValues& values, std::optional<ConflictAlgorithm> conflict) override {
        return inner_.insert(table, values, conflict);
    }
    int update(const QString& table, const DbValues& values, const QString& where, const DbArguments& whereArgs) override {
        return inner_.update(table, values, where, whereArgs);
    }
    int deleteRows(const QString& table, const QString& where, const DbArguments& whereArgs) override {
        return inner_.deleteRows(table, where, whereArgs);
    }
    std::int64_t rawInsert(const QString& sql, const DbArguments& arguments) override { return inner_.rawInsert(sql, arguments); }
    int rawUpdate(const QString& sql, const DbArguments& arguments) override { return inner_.rawUpdate(sql, arguments); }
    int rawDelete(const QString& sql, const DbArguments& arguments) override { return inner_.rawDelete(sql, arguments); }
    void execute(const QString& sql) override { inner_.execute(sql); }
    // Hands out the real connection, so a statement run directly on it bypasses the list.
    SqliteConnection& sqliteConnection() override { return inner_.sqliteConnection(); }

protected:
    // The inner gateway opens the transaction, but calls the body makes on this object still come
    // through here, so its raw reads are noted too.
    void runTransaction(const std::function<void()>& body) override { inner_.transaction(body); }

private:
    DbGateway& inner_;
};

// One shop on one file, with its readers in pairs: a plain one that is timed and a twin over a
// recorder that supplies the statements for the floor. Members are destroyed in reverse order, so
// readers go before recorders, recorders before the gateway, the gateway before the database, and
// the folder last.
struct EndOfDayBenchShop {
    QTemporaryDir dir;
    EventPublisher events;
    // Set on the legacy file, where core stays null; on the core file it is the other way round.
    // Code that needs the connection goes through db(), which picks the right one.
    std::unique_ptr<DatabaseManager> manager;
    std::shared_ptr<CoreAppDatabase> core;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::unique_ptr<EndOfDayRepository> repository;
    // The recorders are separate because a replay records just when its list is empty; two reports
    // on one recorder would leave the second replaying the first one's statements.
    std::unique_ptr<StatementRecorder> recorder;
    std::unique_ptr<EndOfDayRepository> recordedRepository;
    std::unique_ptr<StatementRecorder> reportRecorder;
    std::shared_ptr<SqliteReportRepository> reports;
    std::unique_ptr<ReportService> reportService;
    std::unique_ptr<ReportService> recordedReportService;
    std::unique_ptr<StatementRecorder> dashboardRecorder;
    std::unique_ptr<StatementRecorder> fetchRecorder;
    std::unique_ptr<EndOfDayRepository> recordedFetches;
    std::unique_ptr<StatementRecorder> daySalesRecorder;
    std::unique_ptr<EndOfDayRepository> recordedDaySales;
    std::unique_ptr<DashboardService> dashboard;
    // Stays null on the core file, whose dashboard reads the core database without a DbGateway
    // that could be recorded.
    std::unique_ptr<DashboardService> recordedDashboard;
    bool isCore = false;
    // Raised by both kinds of save, so it never repeats a value within a shop: the amounts differ
    // from save to save and the outbox ids stay unique.
    int saves = 0;

    // The order matters: the rows go in first, then the day rows are worked out, then the readers
    // are made and one full report is run, and last the outbox tables are put in place. Work done
    // here is setup and stays out of the paired timings.
    explicit EndOfDayBenchShop(bool coreFile) : isCore(coreFile) {
        if (coreFile) {
            core = CoreAppDatabase::open(dir.filePath(QStringLiteral("core.db")));
            gateway = std::make_unique<DbGatewayImpl>(*core->targetDb(), events);
        } else {
            DatabaseManagerOptions options;
            const QString root = dir.path();
            options.applicationSupportFolder = [root] { return root; };
            options.inMemory = false;
            manager = std::make_unique<DatabaseManager>(std::move(options));
            gateway = std::make_unique<DbGatewayImpl>(*manager, events);
        }
        fill();
        // A running shop's day rows were worked out by its start; the open only marked them.
        SqliteReportRepository(*gateway).rebuildReportDays();
        repository = std::make_unique<EndOfDayRepository>(*gateway);
        recorder = std::make_unique<StatementRecorder>(*gateway);
        recordedRepository = std::make_unique<EndOfDayRepository>(*recorder);
        reportRecorder = std::make_unique<StatementRecorder>(*gateway);
        reports = std::make_shared<SqliteReportRepository>(*gateway);
        reportService = std::make_unique<ReportService>(reports);
        recordedReportService = std::make_unique<ReportService>(std::make_shared<SqliteReportRepository>(*reportRecorder));
        // The days the fill marked are worked out by the first read, as a shop's first report does: the
        // statements recorded are then a report's own, not that one-time work.
        reportService->getFullReport(march());
        dashboardRecorder = std::make_unique<StatementRecorder>(*gateway);
        fetchRecorder = std::make_unique<StatementRecorder>(*gateway);
        recordedFetches = std::make_unique<EndOfDayRepository>(*fetchRecorder);
        daySalesRecorder = std::make_unique<StatementRecorder>(*gateway);
        recordedDaySales = std::make_unique<EndOfDayRepository>(*daySalesRecorder);
        if (coreFile) {
            // A plain pointer for the callback to capture; it stays valid because the gateway is a
            // member that lives as long as the dashboard does.
            DbGatewayImpl* days = gateway.get();
            dashboard = std::make_unique<DashboardService>(CoreNextDashboardRepository::fromCoreAppDatabase(
                *core, [days](const DayBounds& day) { return EndOfDayRepository(*days).fetchOrderBreakdown(day); }));
        } else {
            dashboard = std::make_unique<DashboardService>(std::make_shared<SqliteDashboardRepository>(*gateway));
            recordedDashboard = std::make_unique<DashboardService>(std::make_shared<SqliteDashboardRepository>(*dashboardRecorder));
        }
        // The outbox tables as a running shop has them, before anything is timed.
        SyncOutboxV4::ensureSchema(*gateway);
    }
    // The raw connection under the gateway, used by the fill, the replays and the bare saves.
    SqliteConnection& db() { return isCore ? *core->targetDb() : manager->getDatabase(); }

    // Writes both kinds of file from one loop. The core file takes amounts in whole cents and
    // times as epoch milliseconds, the legacy file decimal amounts and local ISO text, so 4000 in
    // one is 40 in the other.
    void fill() {
        SqliteConnection& c = db();
        // One transaction for the whole fill; with a commit per row, some 300,000 inserts would
        // take far longer.
        SqliteTransaction transaction(c);
        if (isCore) {
            c.execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES ('cus', 'Ayşe', 0)"));
            c.execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, stock_quantity, updated_at) "
                                     "VALUES ('p', 'b', 'Fındık', 1000, 1000000, 0)"));
        } else {
            c.execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('cus', 'Ayşe', 'x', 'x')"));
            c.execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                     "VALUES ('p', 'Fındık', 10, 1000000, 'x', 'x')"));
        }
        // The two texts differ in their parameters: the core one takes six, with paid and debt
        // amounts, the legacy one seven, with a payment method and two times. The bind chains in
        // the loop must follow this.
        SqliteStatement sale = c.prepare(isCore ? QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, "
                                                                 "total_cents, paid_cents, debt_cents, created_at) VALUES (?, ?, ?, 4000, 4000, ?, ?, ?)")
                                                : QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, total_amount, paid_amount, "
                                                                 "payment_method, created_at, updated_at) VALUES (?, ?, ?, 40, ?, ?, ?, ?)"));
        // Both take just the line id and the sale id, so one bind serves them. Four lines of 1000
        // cents make the 4000 of the sale.
        SqliteStatement line = c.prepare(isCore ? QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, "
                                                                 "unit_price_cents, vat_rate, total_cents) VALUES (?, ?, 'p', 'b', 'Fındık', 1000, 1, 1000)")
                                                : QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, "
                                                                 "unit_price, subtotal, created_at) VALUES (?, ?, 'p', 'Fındık', 1, 10, 10, 'x')"));
        // The legacy writer books every sale in the ledger too, referencing the sale.
        std::optional<SqliteStatement> booking;
        // Empty on the core file, and the loop tests it before binding; payment and drawer below
        // work the same way the other way round.
        if (!isCore) {
            booking.emplace(c.prepare(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                                     "reference_id, payment_method, created_at) VALUES (?, 'sale', 'cus', 40, 40, ?, 'cash', ?)")));
        }
        // Payment rows are the core file's only.
        std::optional<SqliteStatement> payment;
        if (isCore) {
            payment.emplace(c.prepare(QStringLiteral(
                "INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) VALUES (?, ?, ?, 4000, 0)")));
        }
        SqliteStatement ledger = c.prepare(isCore ? QStringLiteral("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, "
                                                                   "entry_type, amount_cents, balance_after_cents, description, created_at) "
                                                                   "VALUES (?, 'cus', ?, 'COLLECTION', 1000, 0, 'Tahsilat [pm:cash]', ?)")
                                                  : QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                                                   "reference_id, payment_method, created_at) VALUES (?, 'payment', 'cus', 10, 10, ?, 'cash', ?)"));
        // Six parameters in the same order in both texts, so the loop binds an order without
        // asking which file it is.
        SqliteStatement order = c.prepare(isCore ? QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount_cents, "
                                                                  "order_date, actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus', ?, 5000, 0, ?, ?, ?)")
                                                 : QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount, "
                                                                  "actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus', ?, 50, ?, ?, ?)"));
        // The core text has a third parameter for its separate expense date; the legacy one has
        // two.
        SqliteStatement expense = c.prepare(isCore ? QStringLiteral("INSERT INTO cash_expenses (id, amount_cents, category, description, "
                                                                    "expense_date, created_at) VALUES (?, 1500, 'Genel', 'çay', ?, ?)")
                                                   : QStringLiteral("INSERT INTO cash_expenses (id, amount, category, description, created_at, "
                                                                    "is_deleted) VALUES (?, 15, 'Genel', 'çay', ?, 0)"));
        std::optional<SqliteStatement> drawer;
        if (isCore) {
            drawer.emplace(c.prepare(QStringLiteral("INSERT INTO cash_transactions (id, type, amount_cents, category, description, "
                                                    "created_at) VALUES (?, 'EXPENSE', 1500, 'EXPENSE', '[Genel] çay', ?)")));
        }
        for (int i = 0; i < kSales; ++i) {
            const QString id = QStringLiteral("s%1").arg(i);
            const Timestamp at = saleTime(i);
            // Picks the stored form of the time once, so the binds below can share it for either
            // file.
            const SqliteValue stored = isCore ? SqliteValue(at.epochMilliseconds()) : SqliteValue(at.toLocalIso());
            // Every seventh sale is left unpaid. Of the thousand sales on the day that is 143,
            // from 49,000 to 49,994, and 857 are paid.
            const bool onAccount = i % 7 == 0;
            if (isCore) {
                sale.bind(1, id).bind(2, QStringLiteral("R-%1").arg(i)).bind(3, QStringLiteral("cus"))
                    .bind(4, std::int64_t{onAccount ? 0 : 4000}).bind(5, std::int64_t{onAccount ? 4000 : 0}).bind(6, stored);
            } else {
                sale.bind(1, id).bind(2, QStringLiteral("R-%1").arg(i)).bind(3, QStringLiteral("cus"))
                    .bind(4, onAccount ? 0.0 : 40.0).bind(5, onAccount ? QStringLiteral("veresiye") : QStringLiteral("cash"))
                    .bind(6, stored).bind(7, stored);
            }
            sale.step();
            // A stepped statement has to be reset before it can be bound and run for the next row;
            // each statement in this loop follows the same bind, step, reset order.
            sale.reset();
            for (int l = 0; l < kLinesPerSale; ++l) {
                line.bind(1, QStringLiteral("%1-%2").arg(id).arg(l)).bind(2, id);
                line.step();
                line.reset();
            }
            // Sales on account get no payment row. Among the paid ones odd numbers are cash and
            // even ones credit card.
            if (payment && !onAccount) {
                payment->bind(1, QStringLiteral("pay-%1").arg(i)).bind(2, id).bind(3, i % 2 ? QStringLiteral("cash") : QStringLiteral("creditCard"));
                payment->step();
                payment->reset();
            }
            if (booking) {
                booking->bind(1, QStringLiteral("ft-%1").arg(i)).bind(2, id).bind(3, stored);
                booking->step();
                booking->reset();
            }
            // Every tenth sale brings a collection at the same moment, 100 of them on the day,
            // bound to an empty reference and so tied to no sale.
            if (i % 10 == 0) {
                ledger.bind(1, QStringLiteral("le-%1").arg(i)).bind(2, SqliteValue()).bind(3, stored);
                ledger.step();
                ledger.reset();
            }
            // Every fiftieth sale brings an expense, 20 on the day.
            if (i % 50 == 0) {
                expense.bind(1, QStringLiteral("exp-%1").arg(i)).bind(2, stored);
                // Binding a third value to the legacy statement would be out of range, as it has
                // no such parameter.
                if (isCore) expense.bind(3, stored);
                expense.step();
                expense.reset();
                if (drawer) {
                    // The same id as the expense row, so on the core file the two rows of one
                    // expense can be matched.
                    drawer->bind(1, QStringLiteral("exp-%1").arg(i)).bind(2, stored);
                    drawer->step();
                    drawer->reset();
                }
            }
            // Every twenty-fifth sale brings an order: 40 on the day, 20 delivered and 20 pending.
            if (i % 25 == 0) {
                order.bind(1, QStringLiteral("o%1").arg(i)).bind(2, QStringLiteral("S-%1").arg(i))
                    .bind(3, i % 50 == 0 ? QStringLiteral("delivered") : QStringLiteral("pending"))
                    .bind(4, stored).bind(5, stored).bind(6, stored);
                order.step();
                order.reset();
            }
        }
        // A count for every day before, the customer in debt.
        for (int d = 1; d <= 9; ++d) {
            // The zero is written into the text, so this form holds for single-digit days only;
            // the loop ends at 9, the day before the measured one.
            const QString day = QStringLiteral("2025-03-0%1").arg(d);
            if (isCore) {
                c.execute(QStringLiteral("INSERT INTO cash_counts (id, count_date, opening_balance_cents, expected_amount_cents, "
                                         "actual_amount_cents, difference_cents, created_at) VALUES (?, ?, 0, 10000, 10000, 0, 0)"),
                          {QStringLiteral("count_") + day, Timestamp::fromLocal(2025, 3, d).epochMilliseconds()});
                c.execute(QStringLiteral("UPDATE customers SET balance_cents = -123400"));
            } else {
                c.execute(QStringLiteral("INSERT INTO cash_counts (id, date, opening_balance, counted_cash, expected_cash, difference, "
                                         "created_at, updated_at) VALUES (?, ?, 0, 100, 100, 0, 'x', 'x')"),
                          {QStringLiteral("count_") + day, day});
                c.execute(QStringLiteral("UPDATE customers SET balance = -1234"));
            }
        }
        transaction.commit();
        // Gathers the table statistics SQLite's planner uses to choose indexes, so it comes after
        // the rows are in.
        c.execute(QStringLiteral("ANALYZE"));
    }

    std::size_t report() { return repository->getReport(QDate(2025, 3, 10)).movements.size(); }
    // Every read statement one report runs, in its order, on the raw connection in one read
    // transaction, each value of each row fetched.
    std::size_t bareReport() {
        // Records on the first call only. The benchmark makes one call before it starts timing, so
        // the recording run is never part of the floor.
        if (recorder->reads.empty()) {
            recorder->recording = true;
            recordedRepository->getReport(QDate(2025, 3, 10));
            recorder->recording = false;
        }
        SqliteConnection& c = db();
        // A deferred transaction takes no write lock; its first read fixes the snapshot that the
        // remaining statements share.
        SqliteTransaction snapshot(c, SqliteTransaction::Mode::Deferred);
        std::size_t rows = 0;
        for (const auto& [sql, arguments] : recorder->reads) {
            rows += static_cast<std::size_t>(c.queryEachCached(sql, arguments, [](const SqliteStatement& row) {
                // SQLite hands over column values on request, so without this loop the floor would
                // leave out the cost of fetching them.
                for (int column = 0; column < row.columnCount(); ++column) benchmark::DoNotOptimize(row.columnValue(column));
            }));
        }
        snapshot.commit();
        return rows;
    }

    // What `recorder` saw of one `run`, replayed on the raw connection in one read transaction.
    std::size_t replay(StatementRecorder& statements, const std::function<void()>& run) {
        // The run is called just while the list is empty, and it must read through this same
        // recorder, or nothing is noted and the floor comes out as zero rows.
        if (statements.reads.empty()) {
            statements.recording = true;
            run();
            statements.recording = false;
        }
        SqliteConnection& c = db();
        SqliteTransaction snapshot(c, SqliteTransaction::Mode::Deferred);
        std::size_t rows = 0;
        for (const auto& [sql, arguments] : statements.reads) {
            rows += static_cast<std::size_t>(c.queryEachCached(sql, arguments, [](const SqliteStatement& row) {
                for (int column = 0; column < row.columnCount(); ++column) benchmark::DoNotOptimize(row.columnValue(column));
            }));
        }
        snapshot.commit();
        return rows;
    }
    // Also the period of the warming report in the constructor, so the days the timed reports read
    // have already been worked out.
    static DateRange march() { return DateRange::custom(QDate(2025, 3, 1), QDate(2025, 3, 31)); }
    std::size_t fullReport() { return reportService->getFullReport(march()).daily.size(); }
    std::size_t bareFullReport() {
        return replay(*reportRecorder, [this] { recordedReportService->getFullReport(march()); });
    }
    std::size_t dashboardLoad() { return dashboard->getDashboardData().recentSales.size(); }
    std::size_t bareDashboardLoad() {
        // For the legacy file only, since recordedDashboard is null on the core one;
        // BM_DashboardLoad returns before this call there.
        return replay(*dashboardRecorder, [this] { recordedDashboard->getDashboardData(); });
    }

    // A count of the day saved again, as the screen does after every change of a figure.
    void saveCount() {
        // The counted amount grows by one cent a save, 100001 for the first, so each save changes
        // the stored row. Expected 101250 and opening 20000 stay the same.
        repository->saveCashCount(MoneyCents(100000 + ++saves), kDay, MoneyCents(101250), MoneyCents(20000));
    }
    // The same count's upsert and its outbox row (and, on the core file, its event), written bare.
    void bareSaveCount() {
        SqliteConnection& c = db();
        // Puts the count and its outbox rows into one commit, so the floor pays for a single one.
        SqliteTransaction transaction(c);
        const QString now = Timestamp::fromLocal(2025, 3, 10, 21).toLocalIso();
        if (isCore) {
            // The id is the same at each call: the first inserts, and later ones meet the conflict
            // and update, as repeated saves of one count do. The difference stays at -1250, the
            // value for a count of exactly 100000.
            c.executeCached(QStringLiteral("INSERT INTO cash_counts (id, count_date, opening_balance_cents, expected_amount_cents, "
                                           "actual_amount_cents, difference_cents, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, NULL, ?) "
                                           "ON CONFLICT(id) DO UPDATE SET count_date = excluded.count_date, "
                                           "opening_balance_cents = excluded.opening_balance_cents, "
                                           "expected_amount_cents = excluded.expected_amount_cents, "
                                           "actual_amount_cents = excluded.actual_amount_cents, "
                                           "difference_cents = excluded.difference_cents, notes = excluded.notes"),
                            {QStringLiteral("bare_") + kDay, Timestamp::fromLocal(2025, 3, 10).epochMilliseconds(), std::int64_t{20000},
                             std::int64_t{101250}, std::int64_t{100000 + ++saves}, std::int64_t{-1250}, std::int64_t{0}});
        } else {
            // The bare row has its own id and is dated the next day, so it doesn't share a date
            // with the count saveCount writes for kDay. The counter raised here gives 1000.01 at
            // the first save.
            c.executeCached(QStringLiteral("INSERT INTO cash_counts (id, date, opening_balance, counted_cash, expected_cash, difference, "
                                           "notes, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?) "
                                           "ON CONFLICT(id) DO UPDATE SET opening_balance = excluded.opening_balance, "
                                           "counted_cash = excluded.counted_cash, expected_cash = excluded.expected_cash, "
                                           "difference = excluded.difference, notes = excluded.notes, updated_at = excluded.updated_at"),
                            {QStringLiteral("bare_") + kDay, QStringLiteral("2025-03-11"), 200.0, (100000 + ++saves) / 100.0, 1012.5,
                             -12.5, now, now});
        }
        // The counter was raised by the upsert above, so the mutation id is new at each call; with
        // an unraised counter the id would repeat.
        c.executeCached(QStringLiteral("INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, "
                                       "base_revision, state, attempts, created_at) VALUES (?, 'cash_count', ?, 'UPSERT', ?, 0, "
                                       "'PENDING', 0, ?)"),
                        {QStringLiteral("m-%1").arg(saves), QStringLiteral("bare_") + kDay,
                         QStringLiteral(R"({"id":"bare","date":"2025-03-10","counted_cash":1000.0})"), now});
        // The core file's own outbox holds every change too.
        if (isCore) {
            c.executeCached(QStringLiteral("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                                           "base_revision, client_timestamp, sync_state, attempts, causal_sequence) "
                                           "VALUES (?, 'cash_count', ?, 'UPSERT', ?, 0, 0, 'PENDING', 0, 0)"),
                            {QStringLiteral("e-%1").arg(saves), QStringLiteral("bare_") + kDay,
                             QStringLiteral(R"({"id":"bare","date":"2025-03-10","counted_cash":1000.0})")});
        }
        transaction.commit();
    }

    // Takes the repository as a parameter so that the timed reads and the recorded ones are the
    // same five calls in the same order. The sum has no meaning of its own; it just gives the
    // benchmark a result to keep.
    static std::size_t fetchAll(EndOfDayRepository& reads) {
        std::size_t rows = reads.fetchDirectSales(kDay).lines.size();
        rows += reads.fetchOrderBreakdown(kDay).deliveredOrders.size();
        rows += reads.fetchRefunds(kDay).movements.size();
        // Revenue is an amount, not a list, so it adds 1 when positive and 0 otherwise.
        rows += static_cast<std::size_t>(reads.fetchTotals(kDay).revenue.value() > 0);
        rows += reads.fetchDailyTransactions(kDay).movements.size();
        return rows;
    }
    std::size_t allFetches() { return fetchAll(*repository); }
    // The floor of the five reads: every statement they ran, replayed on the raw connection.
    std::size_t bareAllFetches() {
        return replay(*fetchRecorder, [this] { fetchAll(*recordedFetches); });
    }

    // The report's reads of the day's sales: the counter sales, their totals and the refunds.
    std::size_t daySales() {
        // One call fills all three parts of the reading, while fetchAll asks for sales, refunds
        // and totals separately.
        const DaySalesReading reading = repository->fetchDaySales(kDay);
        return reading.sales.lines.size() + reading.refunds.movements.size() + std::size_t(reading.totals.revenue.value() > 0);
    }
    // Their floor: the one range query over the day's sales with every column they take, raw.
    std::size_t daySalesFloor() {
        if (daySalesRecorder->reads.empty()) {
            daySalesRecorder->recording = true;
            recordedDaySales->fetchDaySales(kDay);
            daySalesRecorder->recording = false;
            // Keeps just the statements that read the sales table under the alias s. The match is
            // on literal text, trailing space included: if the repository's SQL changed its alias,
            // the list would end up empty and the floor would read nothing.
            std::erase_if(daySalesRecorder->reads,
                          [](const auto& read) { return !read.first.contains(QStringLiteral("FROM sales s ")); });
        }
        // The list is already filled, so the replay has nothing to record and the run can be
        // empty.
        return replay(*daySalesRecorder, [] {});
    }

    // The condition is pasted in as SQL text and its parameters are bound by the caller. COALESCE
    // matters for sales without a status: NULL NOT IN (...) is not true, so they would drop out.
    // The left join keeps sales that have no customer.
    QString mainSalesQuery(const QString& where) const {
        const QString total = isCore ? QStringLiteral("s.total_cents, s.paid_cents, s.debt_cents")
                                     : QStringLiteral("s.total_amount, s.paid_amount, s.payment_method");
        return QStringLiteral("SELECT s.id, c.name, %1, s.created_at FROM sales s LEFT JOIN customers c ON c.id = s.customer_id "
                              "WHERE LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal', 'refund') AND %2 "
                              "ORDER BY s.created_at DESC")
            .arg(total, where);
    }
    std::size_t oldFilter() {
        // The date function is applied to the column of each candidate row, so a plain index on
        // created_at can't narrow the search to the day.
        return db().query(mainSalesQuery(EndOfDayRepository::sqlDate(QStringLiteral("s.created_at")) + QStringLiteral(" = ?")), {kDay}).size();
    }
    std::size_t rangeFilter() {
        DbArguments arguments;
        // The filter call fills the arguments as it builds the text, so it has its own statement
        // ahead of the query; inside one call the order of the two would not be fixed.
        const QString where = DayBounds::of(kDay)->filter(QStringLiteral("s.created_at"), arguments);
        return db().query(mainSalesQuery(where), arguments).size();
    }
};

// Both shops are built at the first call, whichever one is asked for, so a run filtered to the
// legacy file still fills the core one. They live to the end of the process, and saves made by one
// benchmark remain for the next.
EndOfDayBenchShop& shopOf(bool core) {
    static EndOfDayBenchShop legacy(false);
    static EndOfDayBenchShop coreShop(true);
    return core ? coreShop : legacy;
}

void BM_AllFetches(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(shop.allFetches());
    // Read after the loop, so the extra fetch is not timed.
    state.counters["sales"] = static_cast<double>(shop.repository->fetchDirectSales(kDay).lines.size());
}
void BM_Bare_OldFilter(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    std::size_t rows = 0;
    for (auto _ : state) rows = shop.oldFilter();
    // Both filter benchmarks report their rows, so a difference between the two conditions shows
    // in the output.
    state.counters["rows"] = static_cast<double>(rows);
}
void BM_Bare_RangeFilter(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    std::size_t rows = 0;
    for (auto _ : state) rows = shop.rangeFilter();
    state.counters["rows"] = static_cast<double>(rows);
}

// The five reads beside their own statements replayed raw, in turn: what the reads cost beyond
// the statements they must run.
void BM_AllFetchesBesideTheirStatements(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    // Makes the recording happen now; otherwise the first timed floor would include a full run of
    // the reads.
    shop.bareAllFetches();
    // The key is what printEndOfDayRatios looks up: the ratios stand under "fetches/core" and the
    // bare times under the same key followed by " bare_ms".
    bench::runPaired(state, std::string("fetches/") + (shop.isCore ? "core" : "legacy"),
                     [&] { benchmark::DoNotOptimize(shop.allFetches()); }, [&] { benchmark::DoNotOptimize(shop.bareAllFetches()); });
    state.counters["statements"] = static_cast<double>(shop.fetchRecorder->reads.size());
}

// The day's sales reads of the closing report beside the one range query they make.
void BM_DaySalesBesideOnePass(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    shop.daySalesFloor();
    bench::runPaired(state, std::string("day sales/") + (shop.isCore ? "core" : "legacy"),
                     [&] { benchmark::DoNotOptimize(shop.daySales()); }, [&] { benchmark::DoNotOptimize(shop.daySalesFloor()); });
    state.counters["sales statements"] = static_cast<double>(shop.daySalesRecorder->reads.size());
}

// Each read alone, to see where the time of all reads goes.
void BM_EachFetch(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    EndOfDayRepository& repository = *shop.repository;
    for (auto _ : state) {
        // The second argument picks the read, 0 to 4, in the order fetchAll makes them; 4 falls to
        // the default.
        switch (state.range(1)) {
            case 0: benchmark::DoNotOptimize(repository.fetchDirectSales(kDay).lines.size()); break;
            case 1: benchmark::DoNotOptimize(repository.fetchOrderBreakdown(kDay).deliveredCount); break;
            case 2: benchmark::DoNotOptimize(repository.fetchRefunds(kDay).movements.size()); break;
            case 3: benchmark::DoNotOptimize(repository.fetchTotals(kDay).revenue.value()); break;
            default: benchmark::DoNotOptimize(repository.fetchDailyTransactions(kDay).movements.size()); break;
        }
    }
}

// The closing report beside every statement it ran, replayed on the raw connection.
void BM_GetReportBesideItsStatements(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    shop.bareReport();
    std::size_t movements = 0;
    bench::runPaired(state, std::string("report/") + (shop.isCore ? "core" : "legacy"), [&] { movements = shop.report(); },
              [&] { benchmark::DoNotOptimize(shop.bareReport()); });
    state.counters["movements"] = static_cast<double>(movements);
    // How many statements one report needs, which tells a slow statement apart from one run too
    // often.
    state.counters["statements"] = static_cast<double>(shop.recorder->reads.size());
}
// A count's save beside its bare upsert and outbox row.
void BM_SaveCashCountBesideBareUpsert(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    // Both sides raise the same counter, so their amounts are never equal, but the rows they write
    // have different ids.
    bench::runPaired(state, std::string("save/") + (shop.isCore ? "core" : "legacy"), [&] { shop.saveCount(); },
              [&] { shop.bareSaveCount(); });
}

// The reports' full load of March beside its statements bare.
void BM_FullReportBesideItsStatements(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    shop.bareFullReport();
    bench::runPaired(state, std::string("full/") + (shop.isCore ? "core" : "legacy"), [&] { benchmark::DoNotOptimize(shop.fullReport()); },
              [&] { benchmark::DoNotOptimize(shop.bareFullReport()); });
    state.counters["statements"] = static_cast<double>(shop.reportRecorder->reads.size());
}
// The home dashboard; on the legacy file beside its statements bare.
void BM_DashboardLoad(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    // No recorded twin exists for the core file, so the load is timed alone. The benchmark is
    // registered with manual time, so this branch must report each iteration itself.
    if (shop.isCore) {
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(shop.dashboardLoad());
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return;
    }
    shop.bareDashboardLoad();
    bench::runPaired(state, "dashboard/legacy", [&] { benchmark::DoNotOptimize(shop.dashboardLoad()); },
              [&] { benchmark::DoNotOptimize(shop.bareDashboardLoad()); });
}

// 5 000 debtors on a core file, each with three debts, aged beside one grouped query.
struct AgingShop {
    // First again, so the folder is removed after the database in it has closed.
    QTemporaryDir dir;
    EventPublisher events;
    std::shared_ptr<CoreAppDatabase> core;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::unique_ptr<SqliteReportRepository> reports;

    AgingShop() {
        core = CoreAppDatabase::open(dir.filePath(QStringLiteral("aging.db")));
        gateway = std::make_unique<DbGatewayImpl>(*core->targetDb(), events);
        SqliteConnection& c = *core->targetDb();
        SqliteTransaction transaction(c);
        SqliteStatement customer = c.prepare(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES (?, ?, ?, 0)"));
        SqliteStatement debit = c.prepare(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, "
                                                         "balance_after_cents, description, created_at) VALUES (?, ?, 'SALE', ?, 0, '', ?)"));
        const std::int64_t now = Timestamp::fromLocal(2025, 3, 10, 12).epochMilliseconds();
        for (int i = 0; i < 5'000; ++i) {
            const QString id = QStringLiteral("d%1").arg(i);
            // Balances run from -1000 to -5999 cents, while the three entries of a customer add up
            // to 1800, so for most customers the entries and the balance differ.
            customer.bind(1, id).bind(2, id).bind(3, std::int64_t{-(1000 + i)});
            customer.step();
            customer.reset();
            for (int d = 0; d < 3; ++d) {
                // Entries are 0, 40 and 80 days old. The multiplication starts from a 64-bit value
                // because 80 days are 6,912,000,000 milliseconds, more than an int holds.
                debit.bind(1, id + QStringLiteral("-%1").arg(d)).bind(2, id).bind(3, std::int64_t{600})
                    .bind(4, now - std::int64_t{d} * 40 * 86'400'000);
                debit.step();
                debit.reset();
            }
        }
        transaction.commit();
        c.execute(QStringLiteral("ANALYZE"));
        reports = std::make_unique<SqliteReportRepository>(*gateway);
    }
    std::size_t bare() {
        // One pass over the 15,000 entries, one row per customer; it does no ageing, so the
        // wrapped side is measured against the least work that still reads them all.
        return static_cast<std::size_t>(core->targetDb()->queryEachCached(
            QStringLiteral("SELECT customer_id, SUM(amount_cents) FROM ledger_entries GROUP BY customer_id"), {},
            [](const SqliteStatement& row) { benchmark::DoNotOptimize(row.columnValue(1)); }));
    }
};
AgingShop& agingShop() {
    static AgingShop shop;
    return shop;
}
void BM_CoreDebtAgingBesideOneGroupedQuery(benchmark::State& state) {
    // Fetched before the pairing starts, so filling the file is not timed.
    AgingShop& shop = agingShop();
    bench::runPaired(state, "aging/core", [&] { benchmark::DoNotOptimize(shop.reports->getDebtAging().size()); },
              [&] { benchmark::DoNotOptimize(shop.bare()); });
}

// Argument 0 is the legacy file and 1 the core one. Manual time adds "/manual_time" to the
// benchmark's name, and the lookups at the end of the run spell that out.
BENCHMARK(BM_FullReportBesideItsStatements)->ArgName("core")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardLoad)->ArgName("core")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreDebtAgingBesideOneGroupedQuery)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetReportBesideItsStatements)->ArgName("core")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// In microseconds, unlike the others; the printing of the save figure relies on it.
BENCHMARK(BM_SaveCashCountBesideBareUpsert)->ArgName("core")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
// Two files times five reads make ten runs.
BENCHMARK(BM_EachFetch)->ArgNames({"core", "read"})->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DaySalesBesideOnePass)->ArgName("core")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Has no manual time, so its name ends at "core:0" or "core:1" and is looked up without the
// suffix.
BENCHMARK(BM_AllFetches)->ArgName("core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllFetchesBesideTheirStatements)->ArgName("core")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_OldFilter)->ArgName("core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_RangeFilter)->ArgName("core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void printEndOfDayRatios() {
    const auto& figures = bench::medians();
    // Takes the upper of the two middle values when the count is even: 1, 2, 3, 4 gives 3. An
    // empty list gives 0 instead of reading past its end.
    const auto middle = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    for (const char* name : {"dashboard/legacy", "aging/core"}) {
        const auto ratio = bench::pairedRatios().find(name);
        const auto bare = bench::pairedRatios().find(std::string(name) + " bare_ms");
        // Skips a pair that did not run, so a filtered run prints just the figures it has; the
        // lookups below follow the same rule.
        if (ratio == bench::pairedRatios().end() || bare == bench::pairedRatios().end()) continue;
        std::printf("%s: bare %.2f ms, wrapped/bare %.2f\n", name, middle(bare->second), middle(ratio->second));
    }
    const auto coreDashboard = figures.find("BM_DashboardLoad/core:1/manual_time");
    if (coreDashboard != figures.end()) std::printf("dashboard/core: %.2f ms\n", coreDashboard->second);
    const auto aging = figures.find("BM_CoreDebtAgingBesideOneGroupedQuery/manual_time");
    if (aging != figures.end()) std::printf("aging/core of 5 000 debtors: %.2f ms\n", aging->second);
    for (const char* file : {"core:0", "core:1"}) {
        const auto all = figures.find(std::string("BM_AllFetches/") + file);
        const auto old = figures.find(std::string("BM_Bare_OldFilter/") + file);
        const auto range = figures.find(std::string("BM_Bare_RangeFilter/") + file);
        // The range filter is the divisor in the ratios below, so a zero there skips the file.
        if (all == figures.end() || old == figures.end() || range == figures.end() || range->second <= 0) continue;
        const std::string name = std::string(file) == "core:1" ? "core" : "legacy";
        std::printf("%s file: all reads %.2f ms (goal <= 150), old per-row filter %.2f ms, range filter %.2f ms, reads/range %.2f "
                    "(goal <= 1.3)\n",
                    name.c_str(), all->second, old->second, range->second, all->second / range->second);
        // The floor: the five reads' own statements, raw, measured in turn with the reads.
        const auto paired = bench::pairedRatios().find("fetches/" + name);
        const auto floor = bench::pairedRatios().find("fetches/" + name + " bare_ms");
        if (paired == bench::pairedRatios().end() || floor == bench::pairedRatios().end()) continue;
        const double floorMs = middle(floor->second);
        // reads/floor is the median of the paired ratios, not the quotient of the two printed
        // times, so the two can differ slightly.
        std::printf("%s file: the five reads' statements raw (floor) %.2f ms, floor/range %.2f, reads/floor %.2f\n", name.c_str(),
                    floorMs, floorMs / range->second, middle(paired->second));
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    for (const char* file : {"legacy", "core"}) {
        const auto reads = bench::pairedRatios().find(std::string("day sales/") + file);
        const auto onePass = bench::pairedRatios().find(std::string("day sales/") + file + " bare_ms");
        // Paired results are keyed by file name but benchmark names carry the argument, so "core"
        // becomes 1 and "legacy" 0.
        const auto readsFigure = figures.find(std::string("BM_DaySalesBesideOnePass/core:") + (std::string(file) == "core" ? "1" : "0") +
                                              "/manual_time");
        if (reads != bench::pairedRatios().end() && onePass != bench::pairedRatios().end() && readsFigure != figures.end()) {
            std::printf("%s file: the day's sales reads %.2f ms, one range query with every column (floor) %.2f ms, "
                        "reads/floor %.2f (goal <= 1.2)\n",
                        file, readsFigure->second, median(onePass->second), median(reads->second));
        }
        const auto report = figures.find(std::string("BM_GetReportBesideItsStatements/core:") + (std::string(file) == "core" ? "1" : "0") +
                                         "/manual_time");
        const auto ratio = bench::pairedRatios().find(std::string("report/") + file);
        const auto bare = bench::pairedRatios().find(std::string("report/") + file + " bare_ms");
        if (report != figures.end() && ratio != bench::pairedRatios().end() && bare != bench::pairedRatios().end()) {
            std::printf("%s file: report %.2f ms (goal <= 200), its statements bare %.2f ms, report/bare %.2f (goal <= 1.3)\n", file,
                        report->second, median(bare->second), median(ratio->second));
        }
        const auto full = bench::pairedRatios().find(std::string("full/") + file);
        const auto fullBare = bench::pairedRatios().find(std::string("full/") + file + " bare_ms");
        const auto fullFigure = figures.find(std::string("BM_FullReportBesideItsStatements/core:") +
                                             (std::string(file) == "core" ? "1" : "0") + "/manual_time");
        if (full != bench::pairedRatios().end() && fullBare != bench::pairedRatios().end() && fullFigure != figures.end()) {
            std::printf("%s file: reports' full load of a month %.2f ms (goal <= 300), bare %.2f ms, full/bare %.2f (goal <= 1.3)\n",
                        file, fullFigure->second, median(fullBare->second), median(full->second));
        }
        const auto save = figures.find(std::string("BM_SaveCashCountBesideBareUpsert/core:") + (std::string(file) == "core" ? "1" : "0") +
                                       "/manual_time");
        const auto saveRatio = bench::pairedRatios().find(std::string("save/") + file);
        const auto saveBare = bench::pairedRatios().find(std::string("save/") + file + " bare_ms");
        if (save != figures.end() && saveRatio != bench::pairedRatios().end() && saveBare != bench::pairedRatios().end()) {
            // The save figure is already in microseconds, its registered unit, while the bare
            // times are kept in milliseconds, hence the factor of 1000: 0.25 ms prints as 250.0
            // us.
            std::printf("%s file: count save %.1f us, bare upsert and outbox %.1f us, save/bare %.2f (goal <= 1.5)\n", file,
                        save->second, median(saveBare->second) * 1000.0, median(saveRatio->second));
        }
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    korvala::bench::runWithMedians(argc, argv, korvala::printEndOfDayRatios, [] {});
    return 0;
}
