#pragma once

#include <memory>

#include "app/domain/services/legacy_service_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/migration/migration_bridge_engine.h"

namespace korvala::testing {

inline const QString kTenant = QStringLiteral("comp-1700000000000-abcdef12");

// A real v66 legacy file behind the landed legacy services and repositories, and an empty
// core file beside it, both in a temporary folder.
class MigrationTest : public LegacyServiceTest {
protected:
    void SetUp() override {
        LegacyServiceTest::SetUp();
        const QString root = path();
        CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                     [root] { return root + QStringLiteral("/support"); }});
        core_ = CoreAppDatabase::open(corePath());
        db();  // the legacy file exists from here on
    }
    void TearDown() override {
        core_.reset();
        CoreAppDatabase::closeAllActiveConnections();
        CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
        LegacyServiceTest::TearDown();
    }

    QString corePath() const { return file(QStringLiteral("core.db")); }
    SqliteConnection& core() { return *core_->targetDb(); }

    MigrationReport migrate(bool fullScope = true, const QString& tenant = kTenant, MigrationBridgeOptions options = {}) {
        if (options.clock == &SystemClock::instance()) options.clock = &clock_;
        MigrationBridgeEngine engine(core_, std::move(options));
        return engine.migrateFromLegacy(db(), fullScope, std::nullopt, tenant);
    }

    // Runs a statement on the legacy file with the ledger's immutability triggers in place.
    void legacy(const QString& sql, const std::vector<SqliteValue>& values = {}) { db().execute(sql, values); }

    std::int64_t coreCount(const QString& table, const QString& where = QStringLiteral("1")) {
        return core().queryInt64(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).value_or(-1);
    }
    SqliteRow coreRow(const QString& table, const QString& id, const QString& key = QStringLiteral("id")) {
        const auto row = core().queryOne(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, key), {id});
        if (!row) ADD_FAILURE() << "no core row " << table.toStdString() << " " << id.toStdString();
        return row.value_or(SqliteRow());
    }
    // Rows the migration adds; a fresh core file already holds its own default rows.
    std::int64_t migratedRowCount() {
        std::int64_t total = 0;
        for (const char* table : {"users", "categories", "customers", "products", "sales", "sale_items", "sale_payments",
                                  "ledger_entries", "cash_transactions", "sync_events", "orders", "order_items",
                                  "customer_installment_plans", "customer_installments", "cash_counts", "cash_expenses",
                                  "audit_events", "warehouses", "gib_invoices"}) {
            total += coreCount(QString::fromLatin1(table));
        }
        return total + coreCount(QStringLiteral("app_settings"),
                                 QStringLiteral("key IN ('tenant_id', 'legacy_migration_completed', 'business_name', "
                                                "'business_tax_id', 'legacy_sync_pull_cursor')"));
    }

    // A ledger posting straight into the legacy table; its triggers keep the balance.
    void posting(const QString& id, const QString& type, const QString& customer, double amount, double paid, double debt,
                 const QString& createdAt = QStringLiteral("2026-03-01T10:00:00.000"), const QString& reference = {},
                 const QString& method = QStringLiteral("cash")) {
        legacy(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                              "reference_id, payment_method, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {id, type, customer.isEmpty() ? SqliteValue() : SqliteValue(customer), amount, paid, debt,
                reference.isEmpty() ? SqliteValue() : SqliteValue(reference), method, createdAt});
    }
    void saleRow(const QString& id, double total, double paid, const QString& method = QStringLiteral("cash"),
                 const QString& customer = {}, const QString& status = QStringLiteral("completed")) {
        legacy(QStringLiteral("INSERT INTO sales (id, customer_id, receipt_no, total_amount, paid_amount, payment_method, "
                              "status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, '2026-03-01T10:00:00.000', "
                              "'2026-03-01T10:00:00.000')"),
               {id, customer.isEmpty() ? SqliteValue() : SqliteValue(customer), QStringLiteral("R-") + id, total, paid,
                method, status});
    }

    std::shared_ptr<CoreAppDatabase> core_;
};

}  // namespace korvala::testing
