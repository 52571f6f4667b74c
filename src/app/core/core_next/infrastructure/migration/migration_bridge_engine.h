#pragma once

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core_next/infrastructure/migration/migration_bridge_models.h"
#include "platform/timestamp.h"

namespace korvala {

class CoreAppDatabase;
class SqliteConnection;
class SqliteRow;

namespace migration_bridge {
struct MigrationRun;
}

// The stages of a run, in their order; reported between them.
enum class MigrationStage { catalogAndCustomers, salesAndItems, refundHistory, financialAndOutbox, completion };

struct MigrationBridgeOptions {
    const Clock* clock = &SystemClock::instance();
    // Called after every core row written, inside the transaction; must not wait.
    std::function<void(std::int64_t rowsWritten)> afterRowWritten;
    // Called as each stage starts, inside the transaction; must not wait or spin an event loop.
    std::function<void(MigrationStage)> onStage;
};

// Copies a shop's legacy database into the core database in one core transaction and reports
// what moved. The legacy database is only read, inside one read transaction, so the copy is
// one consistent state. Synchronous; one engine per run, on the thread that owns both
// connections (a large file runs on a worker, see MigrationBridgeWorker).
class MigrationBridgeEngine {
public:
    explicit MigrationBridgeEngine(std::shared_ptr<CoreAppDatabase> targetDb, MigrationBridgeOptions options = {});

    // Every failure after the snapshot becomes a failed report with the core file unchanged;
    // only a failing snapshot ("<legacyFilePath>.backup", made when that file exists) throws.
    MigrationReport migrateFromLegacy(SqliteConnection& legacyDb, bool fullScope,
                                      const std::optional<QString>& legacyFilePath, const QString& tenantId);

    // The lira value is authoritative; the kuruş shadow only fills in where the lira value is
    // missing or rounds to zero.
    static std::int64_t resolveAmountCents(std::optional<double> lira, std::optional<double> minor);

private:
    using MigrationRun = migration_bridge::MigrationRun;

    void runSteps(const MigrationRun& run, const QString& tenantId, MigrationReport& report);
    void stage(MigrationStage stage) const;

    CatalogMigrationResult migrateCatalogAndCustomers(std::vector<CustomerDiscrepancy>& discrepancies,
                                                      const MigrationRun& run);
    SalesMigrationResult migrateSalesAndItems(const MigrationRun& run, const QHash<QString, QString>& productBarcodeMap,
                                              const QSet<QString>& customerIds, QSet<QString>& productIds);
    int migrateRefundHistory(const MigrationRun& run, QSet<QString>& validSalesSet);
    FinancialMigrationResult migrateFinancialAndOutbox(const MigrationRun& run, const QSet<QString>& customerIds,
                                                       QSet<QString>& productIds, const QSet<QString>& validSalesSet);
    // The customer ledger with running balances, tombstones and customer-less cash.
    void migrateLedger(const MigrationRun& run, const QSet<QString>& customerIds, const QSet<QString>& validSalesSet,
                       FinancialMigrationResult& result);
    enum class AnonymousMovement { cash, card, skipped };
    // Writes a customer-less movement as the core checkout would, or leaves it out with the
    // reason added to `skipped`.
    AnonymousMovement migrateAnonymousMovement(const MigrationRun& run, std::int64_t totalCents, std::int64_t createdAtMs,
                                               const SqliteRow& row, const QSet<QString>& validSalesSet,
                                               std::vector<MovementDiscrepancy>& skipped);
    void recordMigrationCompletion(const MigrationRun& run, const QString& tenantId);

    const std::shared_ptr<CoreAppDatabase> targetDb_;
    const MigrationBridgeOptions options_;
};

}  // namespace korvala
