// One automatic reminder check's selection on a legacy file of 20 000 customers (4 000 of them
// debtors over the minimum) and 100 000 sms_logs rows, beside the bare findAll of the same
// customers in the same run. Prints both and their ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/services/debt_reminder_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "bench_median_reporter.h"

namespace korvala {
namespace {

constexpr int kCustomers = 20'000;
constexpr int kLogRows = 100'000;

// Customers and log rows both take their numbers from here, which is what ties a log row to a
// customer.
QString phoneOf(int index) { return QStringLiteral("0532 %1").arg(index, 7, 10, QChar(u'0')); }

// Members are declared in the order they build on each other. Destruction runs backwards, so the
// service and the repository go before the gateway, the gateway before the manager, and the folder
// with the database file is removed last.
struct ReminderBenchShop {
    QTemporaryDir dir;
    EventPublisher events;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::shared_ptr<SqliteCustomerRepository> customers;
    std::unique_ptr<DebtReminderService> service;
    Settings settings;

    ReminderBenchShop() {
        DatabaseManagerOptions options;
        const QString root = dir.path();
        // The lambda keeps its own copy of the path, because the options are moved into the
        // manager and outlast this local variable.
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        gateway = std::make_unique<DbGatewayImpl>(*manager, events);
        fill(manager->getDatabase());
        customers = std::make_shared<SqliteCustomerRepository>(*gateway);
        DebtReminderService::Collaborators parts;
        parts.customers = customers;
        parts.smsLogs = std::make_shared<SmsLogRepository>(*manager);
        service = std::make_unique<DebtReminderService>(std::move(parts));
        settings.smsAutoDebtReminderEnabled = true;
        settings.smsAutoDebtReminderDays = 0;
        settings.autoDebtReminderRepeatDays = 7;
    }

    static void fill(SqliteConnection& db) {
        // One transaction spans all 120 000 inserts. Without it SQLite would commit each row
        // separately and the setup would take far longer.
        SqliteTransaction transaction(db);
        SqliteStatement customer = db.prepare(QStringLiteral(
            "INSERT INTO customers (id, name, phone, balance, created_at, updated_at) VALUES (?, ?, ?, ?, 'x', 'x')"));
        for (int index = 0; index < kCustomers; ++index) {
            // Each fifth customer, starting with 0, owes 250, stored as a negative balance. That
            // makes 20 000 / 5 = 4 000 debtors.
            customer.bind(1, QStringLiteral("cust-%1").arg(index))
                .bind(2, QStringLiteral("Müşteri %1").arg(index))
                .bind(3, phoneOf(index))
                .bind(4, index % 5 == 0 ? -250.0 : 0.0);
            customer.step();
            // SQLite needs a statement reset after a step before new values can be bound, which
            // lets one prepared statement serve all rows.
            customer.reset();
        }
        // A year of notices: every fourth a reminder, some of them to the debtors.
        SqliteStatement row = db.prepare(QStringLiteral(
            "INSERT INTO sms_logs (id, phone, event_type, message, status, created_at) VALUES (?, ?, ?, 'm', ?, ?)"));
        // Read once, so all rows are dated back from the same instant.
        const Timestamp now = SystemClock::instance().now();
        for (int index = 0; index < kLogRows; ++index) {
            // Each customer has five rows, 20 000 apart. As 20 000 divides by 4, they are all
            // reminders or all sale notices: customer 0 has rows 0, 20 000, 40 000, 60 000 and 80
            // 000, all reminders. Among debtors only those with an index divisible by 20 have
            // reminders, 1 000 in all.
            const bool isReminder = index % 4 == 0;
            // The age in days is index % 365, so customer 0's rows are 0, 290, 215, 140 and 65
            // days old. The factor is widened to 64 bits first, because 364 days are 31 449 600
            // 000 ms, too many for a 32-bit int.
            row.bind(1, QStringLiteral("log-%1").arg(index))
                .bind(2, phoneOf(index % kCustomers))
                .bind(3, isReminder ? QStringLiteral("balance_reminder") : QStringLiteral("sale_created"))
                .bind(4, index % 3 == 0 ? QStringLiteral("failed") : QStringLiteral("queued"))
                .bind(5, now.plusMilliseconds(-std::int64_t{index % 365} * 86'400'000).toLocalIso());
            row.step();
            row.reset();
        }
        transaction.commit();
    }
};

// Both benchmarks use this one shop and fetch it before their loops, so they read the same rows
// and filling the database is not timed.
ReminderBenchShop& shop() {
    static ReminderBenchShop instance;
    return instance;
}

void BM_ReminderSelection(benchmark::State& state) {
    ReminderBenchShop& reminders = shop();
    std::size_t due = 0;
    // Only the number of debtors found is kept. It is reported as a counter, so a selection that
    // came back empty shows beside its time.
    for (auto _ : state) due = reminders.service->getEligibleDebtors(reminders.settings).size();
    state.counters["due"] = static_cast<double>(due);
}

void BM_Bare_FindAll(benchmark::State& state) {
    ReminderBenchShop& reminders = shop();
    for (auto _ : state) benchmark::DoNotOptimize(reminders.customers->findAll().size());
}

BENCHMARK(BM_ReminderSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_FindAll)->Unit(benchmark::kMillisecond);

void printReminderRatio() {
    const auto& figures = bench::medians();
    const auto selection = figures.find("BM_ReminderSelection");
    const auto bare = figures.find("BM_Bare_FindAll");
    // Without both medians, or with a bare figure of zero, there is no ratio to form, so nothing
    // is printed.
    if (selection == figures.end() || bare == figures.end() || bare->second <= 0) return;
    std::printf("selection %.1f ms, bare findAll %.1f ms, ratio %.2f\n", selection->second, bare->second,
                selection->second / bare->second);
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    korvala::bench::runWithMedians(argc, argv, korvala::printReminderRatio, [] {});
    return 0;
}
