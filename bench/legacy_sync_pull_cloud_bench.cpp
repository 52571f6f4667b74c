// Pull ingestion of 10 000 changes (products, customers, sales with three items, ledger rows)
// in pages of 200 from the fake cloud into a v66 file, beside the same rows written by plain
// statements in transactions of 200; then a push of 5 000 outbox rows.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "infrastructure/sync_v4/sync_v4_service.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

using namespace korvala;
using korvala::testing::FakeCloud;
using korvala::testing::FakeSyncService;
using korvala::testing::runTask;

namespace {

// Four kinds of 2500 make the 10 000 changes. The sales refer to products and customers by index
// below this number, so the kinds have to keep a common count.
constexpr int kPerKind = 2500;
constexpr int kPushRows = 5000;

// Pads to five digits, so ("p", 7) gives p-00007. Payloads that refer to another row build its id
// from the same prefix and index, which is what ties sales to products and customers.
QString id(const char* prefix, int index) { return QStringLiteral("%1-%2").arg(QString::fromLatin1(prefix)).arg(index, 5, 10, QLatin1Char('0')); }

Json productPayload(int i) { return Json{{"name", toStd(QStringLiteral("Ürün %1").arg(i))}, {"price", 12.5}, {"quantity", 1000}, {"category", "Genel"}}; }
Json customerPayload(int i) { return Json{{"name", toStd(QStringLiteral("Müşteri %1").arg(i))}, {"phone", "05551112233"}}; }
Json salePayload(int i) {
    Json items = Json::array();
    for (int line = 0; line < 3; ++line)
        items.push_back(Json{{"id", toStd(id("si", i * 3 + line))}, {"product_id", toStd(id("p", (i + line) % kPerKind))},
                             {"quantity", 1}, {"unit_price", 12.5}});
    return Json{{"customer_id", toStd(id("c", i))}, {"total_amount", 37.5}, {"paid_amount", 37.5}, {"payment_method", "cash"},
                {"created_at", "2026-06-01T10:00:00.000Z"}, {"items", items}};
}
Json ledgerPayload(int i) {
    return Json{{"type", "payment"}, {"customer_id", toStd(id("c", i))}, {"amount", 10.0}, {"paid_amount", 10.0},
                {"created_at", "2026-06-01T10:00:00.000Z"}};
}

std::unique_ptr<DatabaseManager> managerAt(const QString& root) {
    QDir().mkpath(root);
    DatabaseManagerOptions options;
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    auto manager = std::make_unique<DatabaseManager>(std::move(options));
    // Opens the database right away, so creating the file is done before a caller starts its
    // timer.
    manager->getDatabase();
    return manager;
}

std::shared_ptr<SharedPreferences> preferencesAt(const QString& root) {
    auto preferences = std::make_shared<SharedPreferences>(QDir(root).filePath(QStringLiteral("shared_preferences.json")));
    // These values are stored before a service is built on the preferences, so they are settled by
    // the time the timing starts. The pull and the push get the same set.
    for (const char* flag : {"sync_v4_legacy_snapshot_v1", "sync_v4_unsynced_product_recovery_v1", "v4_order_status_catchup_sync_v3"})
        preferences->setBool(QString::fromLatin1(flag), true);
    preferences->setInt(QStringLiteral("sync_v4_company_version"), 1000);
    return preferences;
}

// The same rows by plain prepared statements, 200 changes to a transaction.
double rawIngestMs(SqliteConnection& db) {
    QElapsedTimer timer;
    timer.start();
    const QString now = QStringLiteral("2026-06-01T10:00:00.000Z");
    int inTransaction = 0;
    std::unique_ptr<SqliteTransaction> transaction = std::make_unique<SqliteTransaction>(db);
    // Called as the step of each loop, so it counts changes and not statements: a sale with its
    // lines and stock updates is seven statements but one change. The count carries on from loop
    // to loop, so with 2500 products the thirteenth transaction holds 100 products and 100
    // customers.
    const auto next = [&] {
        if (++inTransaction < 200) return;
        // The commit has to come before the next transaction is created, because SQLite does not
        // allow one BEGIN inside another.
        transaction->commit();
        transaction = std::make_unique<SqliteTransaction>(db);
        inTransaction = 0;
    };
    // Products and customers go in first because the sales name them, and the stock updates need
    // product rows to change.
    for (int i = 0; i < kPerKind; ++i, next())
        db.executeCached(QStringLiteral("INSERT INTO products (id, name, price, price_minor, quantity, category, created_at, updated_at, is_synced) "
                                  "VALUES (?, ?, 12.5, 1250, 1000, 'Genel', ?, ?, 1)"),
                   {id("p", i), QStringLiteral("Ürün %1").arg(i), now, now});
    for (int i = 0; i < kPerKind; ++i, next())
        db.executeCached(QStringLiteral("INSERT INTO customers (id, name, phone, created_at, updated_at, is_synced) VALUES (?, ?, '05551112233', ?, ?, 1)"),
                   {id("c", i), QStringLiteral("Müşteri %1").arg(i), now, now});
    for (int i = 0; i < kPerKind; ++i, next()) {
        // The minor columns hold the same money in hundredths, written as constants: 37.5 is 3750
        // and 12.5 is 1250. They have to be changed together with the payloads.
        db.executeCached(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, total_amount_minor, paid_amount, paid_amount_minor, "
                                  "payment_method, created_at, updated_at, is_synced) VALUES (?, ?, 37.5, 3750, 37.5, 3750, 'cash', ?, ?, 1)"),
                   {id("rs", i), id("c", i), now, now});
        for (int line = 0; line < 3; ++line) {
            db.executeCached(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, unit_price_minor, "
                                      "subtotal, subtotal_minor, created_at) VALUES (?, ?, ?, 'x', 1, 12.5, 1250, 12.5, 1250, ?)"),
                       {id("rsi", i * 3 + line), id("rs", i), id("p", (i + line) % kPerKind), now});
            // One unit is taken per sale line. As each product is sold three times, its quantity
            // goes from 1000 to 997.
            db.executeCached(QStringLiteral("UPDATE products SET quantity = quantity - 1, updated_at = ? WHERE id = ?"), {now, id("p", (i + line) % kPerKind)});
        }
    }
    for (int i = 0; i < kPerKind; ++i, next())
        db.executeCached(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, amount_minor, paid_amount, paid_amount_minor, "
                                  "created_at, is_synced) VALUES (?, 'payment', ?, 10, 1000, 10, 1000, ?, 1)"),
                   {id("rft", i), id("c", i), now});
    // The 10 000 changes fill exactly 50 transactions, so the last call of next() has just opened
    // an empty one, which is closed here. With another count this commit would carry the remaining
    // rows.
    transaction->commit();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    FakeCloud cloud;
    // Without a folder or a listening cloud there is nothing to measure, so the program ends with
    // an error code and prints no figures.
    if (!folder.isValid() || !cloud.listen()) return 1;
    // The mutation id is the entity id with a prefix. It is unique because the four kinds use
    // different id prefixes: p, c, s and ft.
    const auto add = [&](const char* type, const QString& entityId, Json payload) {
        cloud.sync().append(FakeCloud::kCompanyId, FakeSyncService::Change{0, QStringLiteral("m-") + entityId, QStringLiteral("other"),
                                                                           QString::fromLatin1(type), entityId, QStringLiteral("UPSERT"),
                                                                           std::move(payload), {}});
    };
    // The order matters: a sale is appended after the products and the customer it names.
    for (int i = 0; i < kPerKind; ++i) add("product", id("p", i), productPayload(i));
    for (int i = 0; i < kPerKind; ++i) add("customer", id("c", i), customerPayload(i));
    for (int i = 0; i < kPerKind; ++i) add("sale", id("s", i), salePayload(i));
    for (int i = 0; i < kPerKind; ++i) add("financial_transaction", id("ft", i), ledgerPayload(i));

    const QString pullRoot = folder.filePath(QStringLiteral("pull"));
    auto manager = managerAt(pullRoot);
    auto preferences = preferencesAt(pullRoot);
    DbExecutorImpl(manager->getDatabase()).rawUpdate(QStringLiteral("UPDATE settings SET business_name = 'Bench'"));
    // Starts the cursor at zero, ahead of all the changes appended above.
    DbExecutorImpl(manager->getDatabase()).rawInsert(QStringLiteral("INSERT OR REPLACE INTO sync_cursor_v4 (key, cursor) VALUES ('global', 0)"));
    auto client = std::make_shared<ApiClient>(cloud.baseUrl());
    client->setJwtToken(cloud.issueToken());
    SyncV4Service::Options options;
    options.client = client;
    options.preferences = preferences;
    // A plain pointer, so the manager must stay alive for as long as a service built from these
    // options runs.
    options.database = manager.get();
    options.supportDirectory = pullRoot;

    QElapsedTimer timer;
    timer.start();
    // The service is a temporary that lives until the end of this statement, which covers the
    // whole of runTask().
    const SyncV4Result pulled = runTask(SyncV4Service(options).sync());
    const double pullMs = timer.nsecsElapsed() / 1e6;
    // A pull that fetched fewer or more changes would make the rate and the ratio meaningless, so
    // the run stops before printing them.
    if (pulled.pulled != 4 * kPerKind) {
        std::fprintf(stderr, "pulled %d\n", pulled.pulled);
        return 1;
    }
    // A database in a folder of its own, so the plain rows do not meet the pulled ones, which
    // share the product and customer ids.
    auto rawManager = managerAt(folder.filePath(QStringLiteral("raw")));
    const double rawMs = rawIngestMs(rawManager->getDatabase());
    // Changes per second from milliseconds: 10 000 changes in 2000 ms give 5000, so the goal is
    // met at two seconds or less.
    const double rate = 4 * kPerKind / (pullMs / 1000.0);
    std::printf("pull of %d changes in pages of 200: %.0f ms, %.0f changes/s (goal at least 5000)\n", 4 * kPerKind, pullMs, rate);
    std::printf("same rows by plain statements in transactions of 200: %.0f ms\n", rawMs);
    std::printf("ratio pull / plain statements: %.2f\n", pullMs / rawMs);

    const QString pushRoot = folder.filePath(QStringLiteral("push"));
    auto pushManager = managerAt(pushRoot);
    auto pushPreferences = preferencesAt(pushRoot);
    {
        // The block ends the transaction object and the executors before the service starts to
        // work on the same database.
        DbExecutorImpl executor(pushManager->getDatabase());
        executor.rawUpdate(QStringLiteral("UPDATE settings SET business_name = 'Bench'"));
        // The cursor begins at the cloud's latest revision, so the 10 000 changes of the first
        // half are not fetched into this database and do not weigh on the push time.
        executor.rawInsert(QStringLiteral("INSERT OR REPLACE INTO sync_cursor_v4 (key, cursor) VALUES ('global', %1)").arg(cloud.sync().latestRevision(FakeCloud::kCompanyId)));
        // All the outbox rows go in under one commit, before the timer is restarted.
        SqliteTransaction transaction(pushManager->getDatabase());
        TransactionExecutorImpl inTransaction(transaction);
        for (int i = 0; i < kPushRows; ++i)
            SyncOutboxV4::enqueue(inTransaction, id("pc", i), QStringLiteral("customer"), QStringLiteral("UPSERT"), customerPayload(i));
        transaction.commit();
    }
    // Only these three fields change; the client, with its token, is the one used for the pull.
    options.preferences = pushPreferences;
    options.database = pushManager.get();
    options.supportDirectory = pushRoot;
    timer.restart();
    const SyncV4Result pushed = runTask(SyncV4Service(options).sync());
    const double pushMs = timer.nsecsElapsed() / 1e6;
    // The acknowledged count is printed and not checked, so compare it with 5000 before relying on
    // the time.
    std::printf("push of %d outbox rows in rounds of 100: %.0f ms (%d acknowledged; the pass also pulls them back)\n", kPushRows,
                pushMs, pushed.synced);
    return 0;
}
