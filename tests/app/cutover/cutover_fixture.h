/*
 * Builds the throwaway shop that the cut-over tests run against: a legacy SQLite file, a core file
 * beside it and a preferences store, under one temporary folder. The two shop writers give
 * customers the same ids in both files, so a default shop holds three on either side and the
 * gate's comparison passes. Tests then bend one side with the raw SQL helpers, or take a snapshot
 * to serve as backup proof. The helpers work through local connections, so no handle is kept in
 * the fixture between calls.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "app/core_next/core_database_test_support.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "support/temp_dir.h"

namespace korvala::testing {

// The start-up's generator: the real overrides over the opened core file.
inline QCoro::Task<std::optional<std::vector<ProviderOverride>>> realOverrides(RoutingOverrideRequest request) {
    // The sales flag is passed straight through; the gate tests count 19 overrides with it on and
    // 15 with it off.
    co_return DualDatabaseRoutingCoordinator::createRepositoryOverrides(CoreAppDatabase::open(request.targetDbPath),
                                                                        request.enableSalesEngine);
}

// A databases folder with a small legacy shop, the core file beside it and a preferences file.
class CutoverTest : public CoreDatabaseTest {
protected:
    void SetUp() override {
        CoreDatabaseTest::SetUp();
        // SQLite creates a missing file but not a missing folder, so this must come before the
        // first helper that opens a database here.
        QDir().mkpath(databases());
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }

    QString databases() const { return file(QStringLiteral("databases")); }
    QString legacyPath() const { return databases() + QStringLiteral("/korvala_pos.db"); }
    QString corePath() const { return databases() + QStringLiteral("/korvala_core_v2.db"); }

    // Customers, products, sales and refunds in the legacy shapes the cut-over reads.
    void writeLegacyShop(int customers = 3) {
        SqliteConnection db(legacyPath());
        db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS customers (id TEXT PRIMARY KEY, name TEXT, balance REAL DEFAULT 0);"
            "CREATE TABLE IF NOT EXISTS products (id TEXT PRIMARY KEY, name TEXT, stock_quantity REAL DEFAULT 0);"
            "CREATE TABLE IF NOT EXISTS sales (id TEXT PRIMARY KEY, customer_id TEXT, total_amount REAL);"
            "CREATE TABLE IF NOT EXISTS refunds (id TEXT PRIMARY KEY, sale_id TEXT, amount REAL);"
            "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT);"));
        // Three customers become c0, c1 and c2 with balances 0, 12.5 and 25. The tables tolerate a
        // second call on the same file but these plain inserts do not, because c0 would be a
        // duplicate key.
        for (int index = 0; index < customers; ++index) {
            db.execute(QStringLiteral("INSERT INTO customers (id, name, balance) VALUES (?, ?, ?)"),
                       {QStringLiteral("c%1").arg(index), QStringLiteral("Müşteri %1").arg(index), 12.5 * index});
        }
    }
    void onLegacy(const QString& sql) {
        SqliteConnection db(legacyPath());
        db.exec(sql);
    }

    // A core file of the current schema, stamped for `tenant` when given, with `customers` customers.
    void writeCore(const std::optional<QString>& tenant = QStringLiteral("comp-1700000000000-0a1b2c3d"), int customers = 3) {
        auto database = CoreAppDatabase::open(corePath());
        auto& db = *database->targetDb();
        if (tenant) {
            db.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES ('tenant_id', ?, 1)"),
                       {*tenant});
        }
        // Existing ids are skipped, so a later call with 5 adds just c3 and c4 to a file that has
        // three. Balances stay 0, so the two shops agree in customer count and not in balance.
        for (int index = 0; index < customers; ++index) {
            db.execute(QStringLiteral("INSERT OR IGNORE INTO customers (id, name, balance_cents, updated_at) "
                                      "VALUES (?, ?, 0, 1)"),
                       {QStringLiteral("c%1").arg(index), QStringLiteral("Müşteri %1").arg(index)});
        }
        // Closed by hand so that tests counting open descriptors of the core file do not find this
        // one.
        database->close();
    }
    void onCore(const QString& sql) {
        SqliteConnection db(corePath(), SqliteConnection::OpenMode::ReadWrite);
        db.exec(sql);
    }

    // A verified snapshot of the legacy file.
    QString snapshotLegacy(const QString& destination) {
        SqliteConnection db(legacyPath(), SqliteConnection::OpenMode::ReadOnly);
        return SqliteSnapshot::create(db, destination).path;
    }

    // Open descriptors of this process that name `path`.
    static int openDescriptorsOf(const QString& path) {
        int count = 0;
        // The links under /proc/self/fd show resolved paths, so the given path has to be resolved
        // before the two can be compared. This relies on Linux.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
            if (QFile::symLinkTarget(entry.absoluteFilePath()) == canonical) ++count;
        }
        return count;
    }

    std::shared_ptr<SharedPreferences> preferences_;
};

}  // namespace korvala::testing
