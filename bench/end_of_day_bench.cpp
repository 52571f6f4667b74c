// The end-of-day reads of one day of 1 000 sales inside 50 000 sales of 4 lines, with orders and
// ledger rows, on a legacy and a core file. Beside them, in the same run, the main sales query by
// raw SQLite with the per-row local-date filter and with the range filter. Prints every figure
// and the ratio of all reads to the bare range query.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "bench_median_reporter.h"

namespace korvala {
namespace {

constexpr int kSales = 50'000;
constexpr int kSalesOnTheDay = 1'000;
constexpr int kLinesPerSale = 4;
const QString kDay = QStringLiteral("2025-03-10");

// Sale i: the last kSalesOnTheDay fall on the day, the others one per 10 minutes before it.
Timestamp saleTime(int i) {
    const Timestamp dayStart = Timestamp::fromLocal(2025, 3, 10, 8);
    if (i >= kSales - kSalesOnTheDay) return dayStart.plusMilliseconds(std::int64_t{i - (kSales - kSalesOnTheDay)} * 30'000);
    return dayStart.plusMilliseconds(-std::int64_t{kSales - i} * 600'000);
}

struct EndOfDayBenchShop {
    QTemporaryDir dir;
    EventPublisher events;
    std::unique_ptr<DatabaseManager> manager;
    std::shared_ptr<CoreAppDatabase> core;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::unique_ptr<EndOfDayRepository> repository;
    bool isCore = false;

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
        repository = std::make_unique<EndOfDayRepository>(*gateway);
    }
    SqliteConnection& db() { return isCore ? *core->targetDb() : manager->getDatabase(); }

    void fill() {
        SqliteConnection& c = db();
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
        SqliteStatement sale = c.prepare(isCore ? QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, "
                                                                 "total_cents, paid_cents, debt_cents, created_at) VALUES (?, ?, ?, 4000, 4000, ?, ?, ?)")
                                                : QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, total_amount, paid_amount, "
                                                                 "payment_method, created_at, updated_at) VALUES (?, ?, ?, 40, ?, ?, ?, ?)"));
        SqliteStatement line = c.prepare(isCore ? QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, "
                                                                 "unit_price_cents, vat_rate, total_cents) VALUES (?, ?, 'p', 'b', 'Fındık', 1000, 1, 1000)")
                                                : QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, "
                                                                 "unit_price, subtotal, created_at) VALUES (?, ?, 'p', 'Fındık', 1, 10, 10, 'x')"));
        // The legacy writer books every sale in the ledger too, referencing the sale.
        std::optional<SqliteStatement> booking;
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
        SqliteStatement order = c.prepare(isCore ? QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount_cents, "
                                                                  "order_date, actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus', ?, 5000, 0, ?, ?, ?)")
                                                 : QStringLiteral("INSERT INTO orders (id, order_number, customer_id, status, total_amount, "
                                                                  "actual_delivery_date, created_at, updated_at) VALUES (?, ?, 'cus', ?, 50, ?, ?, ?)"));
        for (int i = 0; i < kSales; ++i) {
            const QString id = QStringLiteral("s%1").arg(i);
            const Timestamp at = saleTime(i);
            const SqliteValue stored = isCore ? SqliteValue(at.epochMilliseconds()) : SqliteValue(at.toLocalIso());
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
            sale.reset();
            for (int l = 0; l < kLinesPerSale; ++l) {
                line.bind(1, QStringLiteral("%1-%2").arg(id).arg(l)).bind(2, id);
                line.step();
                line.reset();
            }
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
            if (i % 10 == 0) {
                ledger.bind(1, QStringLiteral("le-%1").arg(i)).bind(2, SqliteValue()).bind(3, stored);
                ledger.step();
                ledger.reset();
            }
            if (i % 25 == 0) {
                order.bind(1, QStringLiteral("o%1").arg(i)).bind(2, QStringLiteral("S-%1").arg(i))
                    .bind(3, i % 50 == 0 ? QStringLiteral("delivered") : QStringLiteral("pending"))
                    .bind(4, stored).bind(5, stored).bind(6, stored);
                order.step();
                order.reset();
            }
        }
        transaction.commit();
        c.execute(QStringLiteral("ANALYZE"));
    }

    std::size_t allFetches() {
        std::size_t rows = repository->fetchDirectSales(kDay).lines.size();
        rows += repository->fetchOrderBreakdown(kDay).deliveredOrders.size();
        rows += repository->fetchRefunds(kDay).movements.size();
        rows += static_cast<std::size_t>(repository->fetchTotals(kDay).revenue.value() > 0);
        rows += repository->fetchDailyTransactions(kDay).movements.size();
        return rows;
    }

    QString mainSalesQuery(const QString& where) const {
        const QString total = isCore ? QStringLiteral("s.total_cents, s.paid_cents, s.debt_cents")
                                     : QStringLiteral("s.total_amount, s.paid_amount, s.payment_method");
        return QStringLiteral("SELECT s.id, c.name, %1, s.created_at FROM sales s LEFT JOIN customers c ON c.id = s.customer_id "
                              "WHERE LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal', 'refund') AND %2 "
                              "ORDER BY s.created_at DESC")
            .arg(total, where);
    }
    std::size_t oldFilter() {
        return db().query(mainSalesQuery(EndOfDayRepository::sqlDate(QStringLiteral("s.created_at")) + QStringLiteral(" = ?")), {kDay}).size();
    }
    std::size_t rangeFilter() {
        DbArguments arguments;
        const QString where = DayBounds::of(kDay)->filter(QStringLiteral("s.created_at"), arguments);
        return db().query(mainSalesQuery(where), arguments).size();
    }
};

EndOfDayBenchShop& shopOf(bool core) {
    static EndOfDayBenchShop legacy(false);
    static EndOfDayBenchShop coreShop(true);
    return core ? coreShop : legacy;
}

void BM_AllFetches(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(shop.allFetches());
    state.counters["sales"] = static_cast<double>(shop.repository->fetchDirectSales(kDay).lines.size());
}
void BM_Bare_OldFilter(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    std::size_t rows = 0;
    for (auto _ : state) rows = shop.oldFilter();
    state.counters["rows"] = static_cast<double>(rows);
}
void BM_Bare_RangeFilter(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    std::size_t rows = 0;
    for (auto _ : state) rows = shop.rangeFilter();
    state.counters["rows"] = static_cast<double>(rows);
}

// Each read alone, to see where the time of all reads goes.
void BM_EachFetch(benchmark::State& state) {
    EndOfDayBenchShop& shop = shopOf(state.range(0) != 0);
    EndOfDayRepository& repository = *shop.repository;
    for (auto _ : state) {
        switch (state.range(1)) {
            case 0: benchmark::DoNotOptimize(repository.fetchDirectSales(kDay).lines.size()); break;
            case 1: benchmark::DoNotOptimize(repository.fetchOrderBreakdown(kDay).deliveredCount); break;
            case 2: benchmark::DoNotOptimize(repository.fetchRefunds(kDay).movements.size()); break;
            case 3: benchmark::DoNotOptimize(repository.fetchTotals(kDay).revenue.value()); break;
            default: benchmark::DoNotOptimize(repository.fetchDailyTransactions(kDay).movements.size()); break;
        }
    }
}

BENCHMARK(BM_EachFetch)->ArgNames({"core", "read"})->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllFetches)->ArgName("core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_OldFilter)->ArgName("core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_RangeFilter)->ArgName("core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void printEndOfDayRatios() {
    const auto& figures = bench::medians();
    for (const char* file : {"core:0", "core:1"}) {
        const auto all = figures.find(std::string("BM_AllFetches/") + file);
        const auto old = figures.find(std::string("BM_Bare_OldFilter/") + file);
        const auto range = figures.find(std::string("BM_Bare_RangeFilter/") + file);
        if (all == figures.end() || old == figures.end() || range == figures.end() || range->second <= 0) continue;
        std::printf("%s file: all reads %.2f ms, old per-row filter %.2f ms, range filter %.2f ms, reads/range %.2f\n",
                    std::string(file) == "core:1" ? "core" : "legacy", all->second, old->second, range->second,
                    all->second / range->second);
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    korvala::bench::runWithMedians(argc, argv, korvala::printEndOfDayRatios, [] {});
    return 0;
}
