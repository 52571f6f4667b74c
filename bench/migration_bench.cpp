// Migration of a shop file of about 200 000 legacy rows, full scope: rows per second, the time
// of each stage, and the ratio to writing the same core rows with raw prepared statements; then a
// whole start-up coordinator run on the same file: integrity check, backup, copy, reconciliation.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "infrastructure/bootstrap/core_next_bootstrap_coordinator.h"
#include "platform/shared_preferences.h"
#include "infrastructure/database/database_manager.h"
#include "platform/sqlite.h"

using namespace korvala;

namespace {

// Writes a synthetic legacy shop to a real SQLite file, migrates it with the engine while
// callbacks note stage times and row counts, then replays the resulting core rows with plain
// inserts as a yardstick. The same legacy file next goes through the start-up coordinator, which
// writes to a core file of its own. The engine's output feeds the replay, so that order is fixed,
// and the core databases are closed before the coordinator starts. A failed migration or
// coordinator run ends the program with 1, while the printed goals have no effect on the exit
// code.
constexpr int kCustomers = 5'000;
constexpr int kProducts = 20'000;
constexpr int kSales = 50'000;
constexpr int kOrders = 7'500;

// Runs an INSERT ... SELECT over a generated table n whose x counts from 1 to count; 3 gives 1, 2,
// 3. The first row doesn't depend on the limit, so a count of 0 still yields one row. The
// statement is substituted last, so QString::arg doesn't scan its text for place markers.
void fill(SqliteConnection& db, const char* sql, int count) {
    db.exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) %2")
                .arg(count)
                .arg(QString::fromUtf8(sql)));
}

// Builds the shop in one transaction, parents before the rows that name them, and returns the
// counted total. The inserts add 5 000 customers, 20 000 products, 50 000 sales, 75 000 sale
// items, 35 000 financial transactions, 7 500 orders and 7 500 order items: 200 000 rows. The
// literals 5000 and 20000 in the SQL repeat kCustomers and kProducts and must change with them, or
// references would miss rows or leave some unused.
std::int64_t writeLegacyShop(SqliteConnection& db) {
    SqliteTransaction transaction(db);
    fill(db, "INSERT INTO customers (id, name, phone, created_at, updated_at) SELECT 'c' || x, 'Müşteri ' || x, "
             "'0555' || x, '2026-01-01T10:00:00.000', '2026-01-01T10:00:00.000' FROM n", kCustomers);
    // Modulo binds tighter than the addition, so prices run from 10 to 99: product 95 costs 15 and
    // falls into "Reyon 15", one of 40 categories.
    fill(db, "INSERT INTO products (id, name, price, purchase_price, quantity, sku, category, created_at, updated_at) "
             "SELECT 'p' || x, 'Ürün ' || x, 10.0 + x % 90, 5.0, 100, 'BC' || x, 'Reyon ' || (x % 40), "
             "'2026-01-01T10:00:00.000', '2026-01-01T10:00:00.000' FROM n", kProducts);
    // Every second sale is on account of a customer, the others are cash without one.
    fill(db, "INSERT INTO sales (id, customer_id, receipt_no, total_amount, paid_amount, payment_method, created_at, "
             "updated_at) SELECT 's' || x, CASE x % 2 WHEN 0 THEN 'c' || (x % 5000 + 1) END, 'R' || x, 100.0, "
             "CASE x % 2 WHEN 0 THEN 40.0 ELSE 100.0 END, CASE x % 2 WHEN 0 THEN 'veresiye' ELSE 'cash' END, "
             "'2026-02-01T10:00:00.000', '2026-02-01T10:00:00.000' FROM n", kSales);
    // One line per sale that carries its full total of 100. The product number wraps around: sale
    // 19999 takes p20000, sale 20000 takes p1.
    fill(db, "INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, created_at) "
             "SELECT 'i' || x, 's' || x, 'p' || (x % 20000 + 1), 'Ürün', 1, 100.0, 100.0, '2026-02-01T10:00:00.000' FROM n",
         kSales);
    // A second line for the even-numbered sales: j1 belongs to s2, j25000 to s50000. Its price is
    // zero, so the lines still add up to the sale's total.
    fill(db, "INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, created_at) "
             "SELECT 'j' || x, 's' || (2 * x), 'p' || (x % 20000 + 1), 'Ürün', 1, 0.0, 0.0, '2026-02-01T10:00:00.000' "
             "FROM n", kSales / 2);
    // One entry for each sale on account, repeating its customer formula with 2 * x as the sale
    // number: ft3 refers to s6, and both name c7. The amounts agree with the sale, 100 = 40 paid +
    // 60 owed.
    fill(db, "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, reference_id, "
             "payment_method, created_at) SELECT 'ft' || x, 'sale', 'c' || ((2 * x) % 5000 + 1), 100.0, 40.0, 60.0, "
             "'s' || (2 * x), 'veresiye', '2026-02-01T10:00:00.000' FROM n", kSales / 2);
    // Two payments of 20 for every customer. Sales on account have even numbers and so reach only
    // odd-numbered customers, ten each: those owe 600 and pay 40, while the even-numbered ones
    // have payments without such debt.
    fill(db, "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, payment_method, "
             "created_at) SELECT 'pay' || x, 'payment', 'c' || (x % 5000 + 1), 20.0, 20.0, 0, 'cash', "
             "'2026-02-02T10:00:00.000' FROM n", 10'000);
    fill(db, "INSERT INTO orders (id, order_number, customer_id, total_amount, order_date, created_at, updated_at) "
             "SELECT 'o' || x, 'SIP-' || x, 'c' || (x % 5000 + 1), 50.0, '2026-02-03T10:00:00.000', "
             "'2026-02-03T10:00:00.000', '2026-02-03T10:00:00.000' FROM n", kOrders);
    // One line per order, 2 at 25, which equals the order's total of 50.
    fill(db, "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, created_at) "
             "SELECT 'oi' || x, 'o' || x, 'p' || (x % 20000 + 1), 'Ürün', 2, 25.0, '2026-02-03T10:00:00.000' FROM n", kOrders);
    transaction.commit();
    std::int64_t rows = 0;
    for (const char* table : {"customers", "products", "sales", "sale_items", "financial_transactions", "orders", "order_items"}) {
        rows += db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).value_or(0);
    }
    return rows;
}

// Names the stages the engine reports. The coordinator has a separate enumeration of its own,
// startup_migration::MigrationStage. With no default case, a compiler can warn when a new stage is
// left out here.
const char* stageName(MigrationStage stage) {
    switch (stage) {
        case MigrationStage::catalogAndCustomers: return "catalogue and customers";
        case MigrationStage::salesAndItems: return "sales and items";
        case MigrationStage::refundHistory: return "refunds";
        case MigrationStage::financialAndOutbox: return "ledger, outbox, orders";
        case MigrationStage::completion: return "completion";
    }
    return "?";
}

// The order is also the insert order of the replay: sales stand before their payments and items,
// orders before order_items, so a child row finds its parent if foreign keys are enforced.
const char* const kCoreTables[] = {"users", "categories", "customers", "products", "sales", "sale_payments", "sale_items",
                                   "ledger_entries", "cash_transactions", "sync_events", "orders", "order_items",
                                   "audit_events", "app_settings"};

// The same core rows through plain prepared statements in one transaction: the floor of the copy.
double rawWriteSeconds(SqliteConnection& migrated, SqliteConnection& fresh) {
    // The rows are loaded into memory before the timer starts, so the figure covers writing alone.
    std::map<QString, std::vector<SqliteRow>> rows;
    for (const char* table : kCoreTables) {
        rows[QString::fromLatin1(table)] = migrated.query(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table)));
    }
    // Empties tables that may already hold rows in a newly created core file, since those could
    // clash with the keys of the copied ones.
    fresh.exec(QStringLiteral("DELETE FROM app_settings; DELETE FROM customers; DELETE FROM users"));
    QElapsedTimer timer;
    timer.start();
    SqliteTransaction transaction(fresh);
    for (const char* name : kCoreTables) {
        const std::vector<SqliteRow>& list = rows[QString::fromLatin1(name)];
        // The column list below comes from the first row, and calling front() on an empty vector
        // is undefined.
        if (list.empty()) continue;
        QStringList columns;
        QStringList marks;
        for (int index = 0; index < list.front().size(); ++index) {
            columns << list.front().name(index);
            marks << QStringLiteral("?");
        }
        // Prepared once per table and reused for its rows. The columns are named explicitly, so a
        // value reaches its column by name and not by position in the table.
        SqliteStatement insert(fresh, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(QString::fromLatin1(name), columns.join(u','), marks.join(u',')));
        for (const SqliteRow& row : list) {
            // SQLite numbers parameters from 1, while row cells start at 0.
            for (int index = 0; index < row.size(); ++index) insert.bind(index + 1, row.at(index));
            insert.step();
            // A statement that has been stepped must be reset before SQLite accepts new bindings.
            insert.reset();
        }
    }
    // The commit lies inside the measured time, as it does in the engine's whole run, so the ratio
    // compares like with like.
    transaction.commit();
    return timer.nsecsElapsed() / 1e9;
}

// Bridges the coroutine to the blocking caller: stores the result, then stops the loop. The
// coordinator, result and loop are held by reference and must live until it finishes; the callback
// is taken by value and moved on.
QCoro::Task<> runCoordinator(CoreNextBootstrapCoordinator& coordinator,
                             std::function<void(const MigrationProgress&)> onProgress, BootstrapCoordinatorResult& result,
                             QEventLoop& loop) {
    QCoro::Task<BootstrapCoordinatorResult> running = coordinator.coordinate(std::move(onProgress));
    result = co_await std::move(running);
    loop.quit();
}

// Stage marks of the coordinator: each stage lasts until the next one is reported.
int benchCoordinator(DatabaseManager& manager, const QTemporaryDir& root) {
    // Gives this run its own core file, so it doesn't meet the core.db the engine has already
    // filled. It has to be set before the coordinator starts.
    DatabaseManager::setCoreNextDatabasePathOverride(root.filePath(QStringLiteral("coordinated.db")));
    auto preferences = std::make_shared<SharedPreferences>(root.filePath(QStringLiteral("shared_preferences.json")));
    CoreNextBootstrapCoordinatorOptions options;
    options.runner = makeMigrationBridgeRunner(QStringLiteral("comp-1700000000000-abcdef12"));
    options.backupsFolder = root.filePath(QStringLiteral("KorvalaBackups"));
    CoreNextBootstrapCoordinator coordinator(manager, preferences, std::move(options));
    using Stage = startup_migration::MigrationStage;
    std::map<Stage, qint64> firstSeen;
    QElapsedTimer timer;
    timer.start();
    BootstrapCoordinatorResult result;
    QEventLoop loop;
    // emplace keeps the first time seen for a stage: progress reports for the same stage at 1.0 s
    // and 1.5 s leave 1.0 s.
    runCoordinator(
        coordinator, [&](const MigrationProgress& step) { firstSeen.emplace(step.stage, timer.nsecsElapsed()); }, result,
        loop);
    // The coroutine may already have finished by the time the call returns. Its quit() then came
    // before exec() and has no effect, so entering the loop would wait forever; a filled result
    // means there is nothing to wait for.
    if (!result.isSuccess && !result.error) loop.exec();
    const qint64 totalNs = timer.nsecsElapsed();
    if (!result.isSuccess) {
        std::printf("coordinator failed: %s\n", qPrintable(result.error.value_or(QString())));
        return 1;
    }
    // Seconds between the first reports of two stages: backup at 0.4 s and copy at 0.9 s make a
    // backup of 0.5 s. at() throws for a stage that was never reported, so a successful run must
    // have reported the five used below.
    const auto span = [&](Stage from, Stage to) { return (firstSeen.at(to) - firstSeen.at(from)) / 1e9; };
    const double integrity = span(Stage::sourceVerifying, Stage::backupPreparing);
    const double backup = span(Stage::backupPreparing, Stage::dataMigrating);
    const double copy = span(Stage::dataMigrating, Stage::reconciliation);
    const double reconciliation = span(Stage::reconciliation, Stage::completed);
    std::printf("coordinator run: %.3f s\n", totalNs / 1e9);
    std::printf("  %-24s %.3f s\n  %-24s %.3f s\n  %-24s %.3f s\n  %-24s %.3f s\n", "integrity check", integrity,
                "backup", backup, "copy", copy, "reconciliation", reconciliation);
    std::printf("reconciliation / copy: %.2f (goal <= 0.33)\n", reconciliation / copy);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Declared first and therefore destroyed last, so the folder is removed only after the manager
    // and the databases inside it are gone.
    QTemporaryDir root;
    DatabaseManagerOptions options;
    const QString folder = root.path();
    options.applicationSupportFolder = [folder] { return folder; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    SqliteConnection& legacy = manager.getDatabase();
    const std::int64_t legacyRows = writeLegacyShop(legacy);

    auto core = CoreAppDatabase::open(root.filePath(QStringLiteral("core.db")));
    QElapsedTimer timer;
    std::vector<std::pair<MigrationStage, qint64>> marks;
    std::int64_t written = 0;
    MigrationBridgeOptions engineOptions;
    engineOptions.onStage = [&](MigrationStage stage) { marks.emplace_back(stage, timer.nsecsElapsed()); };
    // Each call overwrites the previous figure, so the count is taken as a running total and the
    // last one is printed.
    engineOptions.afterRowWritten = [&written](std::int64_t rows) { written = rows; };
    MigrationBridgeEngine engine(core, engineOptions);
    // The callbacks read this timer, so it must be running before the migration begins.
    timer.start();
    const MigrationReport report = engine.migrateFromLegacy(legacy, true, std::nullopt, QStringLiteral("comp-1700000000000-abcdef12"));
    const qint64 totalNs = timer.nsecsElapsed();
    if (!report.isSuccess) {
        std::printf("migration failed: %s\n", qPrintable(report.errorMessage.value_or(QString())));
        return 1;
    }

    std::printf("legacy rows read: %lld, core rows written: %lld\n", static_cast<long long>(legacyRows),
                static_cast<long long>(written));
    std::printf("whole run: %.3f s, %.0f legacy rows/s, %.0f core rows/s\n", totalNs / 1e9, legacyRows / (totalNs / 1e9),
                written / (totalNs / 1e9));
    for (size_t index = 0; index < marks.size(); ++index) {
        // A stage lasts until the next mark, the last one until the end of the run: marks at 0.1 s
        // and 0.6 s in a run of 1.0 s give 0.5 s and 0.4 s.
        const qint64 end = index + 1 < marks.size() ? marks[index + 1].second : totalNs;
        std::printf("  %-24s %.3f s\n", stageName(marks[index].first), (end - marks[index].second) / 1e9);
    }
    std::printf("  (the last figure includes the commit)\n");

    auto fresh = CoreAppDatabase::open(root.filePath(QStringLiteral("raw.db")));
    const double raw = rawWriteSeconds(*core->targetDb(), *fresh->targetDb());
    // The ratio sets the whole migration, reading included, against the writes alone: 3.0 s over
    // 1.2 s prints 2.50x.
    std::printf("raw prepared statements, same rows, one transaction: %.3f s; ratio %.2fx (goal <= 3x)\n", raw,
                (totalNs / 1e9) / raw);
    std::printf("%s\n", totalNs > 1'000'000'000 ? "over a second: start-up runs it on MigrationBridgeWorker"
                                                 : "under a second: a worker is still used for large files");
    // Both handles are released and remaining core connections closed before the coordinator opens
    // its own file. The legacy connection stays with the manager, which the coordinator needs.
    core.reset();
    fresh.reset();
    CoreAppDatabase::closeAllActiveConnections();
    return benchCoordinator(manager, root);
}
