/*
 * Drives a complete migration run: backup, tenant check, source audit, the copying stages and the
 * closing settings, all gathered into one report. migrateFromLegacy opens a read transaction on
 * the legacy side and a maintenance transaction on the core side, and runSteps works inside both.
 * Each stage hands on what the next one needs, namely the barcode map, the known customer and
 * product ids and the valid sales, so the stages cannot be reordered. Errors raised inside the run
 * end up as text in the report.
 */
#include "core_next/infrastructure/migration/migration_bridge_engine.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cmath>

#include "domain/models/money_cents.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "core_next/infrastructure/migration/cutover_source_audit.h"
#include "core_next/infrastructure/migration/migration_bridge_support.h"
#include "domain/services/tenant_identity_resolver.h"
#include "platform/errors.h"

namespace korvala {

using namespace migration_bridge;

namespace {

// StateError and ArgumentError are tested before AppError, so they get their prefix even if they
// are AppErrors as well. A StateError with "migration_tenant_mismatch" is reported as "Bad state:
// migration_tenant_mismatch".
QString failureText(const std::exception& error) {
    if (const auto* state = dynamic_cast<const StateError*>(&error)) return QStringLiteral("Bad state: ") + state->message();
    if (const auto* argument = dynamic_cast<const ArgumentError*>(&error)) {
        return QStringLiteral("Invalid argument(s): ") + argument->message();
    }
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

// Keeps one shop's data out of another shop's core database. A core without a stored tenant_id
// accepts any tenant that is not blank; recordMigrationCompletion then stores that tenant, which
// binds later runs to it.
void checkTenant(SqliteConnection& core, const QString& tenantId) {
    if (tenantId.trimmed().isEmpty()) throw StateError(QStringLiteral("migration_tenant_required"));
    const auto stored = core.queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = 'tenant_id'"));
    if (stored && !TenantIdentityResolver::matches(stored->text(QStringLiteral("value")), tenantId)) {
        throw StateError(QStringLiteral("migration_tenant_mismatch"));
    }
}

// Joins all issues into a single error instead of stopping at the first, so the source can be
// reconciled in one pass.
void auditSource(SqliteConnection& legacy) {
    const std::vector<CutoverSourceIssue> issues = CutoverSourceAudit::inspect(legacy);
    if (issues.empty()) return;
    QStringList texts;
    for (const CutoverSourceIssue& issue : issues) texts << issue.toString();
    throw StateError(QStringLiteral("Kaynak veri uzlaştırılmadan geçiş yapılamaz: ") + texts.join(QStringLiteral("; ")));
}

// The statement must return a column named id. Reading through the run's core connection makes
// rows written earlier in the same, still open transaction visible.
QSet<QString> coreIds(SqliteConnection& core, const QString& sql) {
    QSet<QString> ids;
    for (const SqliteRow& row : core.query(sql)) ids.insert(row.textOr(QStringLiteral("id")));
    return ids;
}

}  // namespace

MigrationBridgeEngine::MigrationBridgeEngine(std::shared_ptr<CoreAppDatabase> targetDb, MigrationBridgeOptions options)
    : targetDb_(std::move(targetDb)), options_(std::move(options)) {}

// Chooses between two records of one amount. Lira 12.50 with minor 1300 gives 1250; lira 0 or
// missing with minor 1300 gives 1300; if both are missing the result is 0.
std::int64_t MigrationBridgeEngine::resolveAmountCents(std::optional<double> lira, std::optional<double> minor) {
    const std::int64_t liraKurus = lira ? MoneyCents::fromLira(*lira).value() : 0;
    // NaN and infinity count as no shadow, whereas a finite but too large one throws below. That
    // check comes before the choice, so an oversized shadow throws even where the lira value would
    // have been used.
    if (!minor || !std::isfinite(*minor)) return liraKurus;
    // Beyond ±2^63 the cast would be undefined; such a shadow is no amount at all.
    if (std::fabs(*minor) >= 9.2e18) throw ArgumentError(QStringLiteral("amount_out_of_range"));
    // Fractions of a kuruş are dropped toward zero: 1300.9 becomes 1300, and 0.7 becomes 0, which
    // then counts as no shadow.
    const auto minorKurus = static_cast<std::int64_t>(std::trunc(*minor));
    return liraKurus == 0 && minorKurus != 0 ? minorKurus : liraKurus;
}

// The report is filled while the stages run. After a failure it can therefore hold counts from
// stages whose rows did not stay in core, so isSuccess has to be read before any count.
MigrationReport MigrationBridgeEngine::migrateFromLegacy(SqliteConnection& legacyDb, bool fullScope,
                                                         const std::optional<QString>& legacyFilePath,
                                                         const QString& tenantId) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    // A missing, empty or stale path means no backup, and the run goes on without one. The
    // snapshot stands outside the try block so that its failure reaches the caller before anything
    // is written to core.
    if (legacyFilePath && !legacyFilePath->isEmpty() && QFileInfo(*legacyFilePath).isFile()) {
        SqliteSnapshot::create(legacyDb, *legacyFilePath + QStringLiteral(".backup"));
    }

    MigrationReport report;
    try {
        SqliteConnection& core = *targetDb_->targetDb();
        checkTenant(core, tenantId);
        // One read transaction: the audit and every step see the same legacy state.
        SqliteTransaction legacyRead(legacyDb, SqliteTransaction::Mode::Deferred);
        // The audit runs before the core transaction opens, so a source with open issues is
        // refused without a single core row being written. The narrow scope skips it.
        if (fullScope) auditSource(legacyDb);
        // Everything runSteps does happens inside this callback, so an exception from any stage
        // leaves through the transaction. The clock is dereferenced here and must not be null when
        // a caller replaces the default.
        CoreNextTxContext::runMaintenanceTransaction(core, [&](SqliteConnection& connection) {
            CoreRowWriter writer(connection, options_.afterRowWritten);
            const MigrationRun run{legacyDb, writer, *options_.clock, fullScope};
            runSteps(run, tenantId, report);
        });
        legacyRead.commit();
        report.isSuccess = true;
    } catch (const std::exception& error) {
        report.isSuccess = false;
        report.errorMessage = failureText(error);
        qWarning().noquote() << "[MigrationBridgeEngine] migration failed:" << *report.errorMessage;
    }
    // The clock was started before the snapshot, so the time includes the backup, and it is set
    // for failed runs as well.
    report.elapsedMilliseconds = stopwatch.elapsed();
    return report;
}

// Runs the stages in their fixed order and copies their counts into the report. Only the refund
// stage is conditional here; the other stages receive the scope through the run and decide for
// themselves what to leave out.
void MigrationBridgeEngine::runSteps(const MigrationRun& run, const QString& tenantId, MigrationReport& report) {
    stage(MigrationStage::catalogAndCustomers);
    const CatalogMigrationResult catalog = migrateCatalogAndCustomers(report.customerDiscrepancies, run);
    report.productCount = catalog.pCount;
    report.customerCount = catalog.cCount;
    report.categoryCount = catalog.catCount;
    report.userCount = catalog.uCount;

    // The ids are read back from core rather than from the legacy file, so they also cover rows
    // core held before this run. Later stages use them to tell whether a reference can be kept.
    // productIds is not const because later stages may add placeholder products to it.
    const QSet<QString> customerIds = coreIds(run.core(), QStringLiteral("SELECT id FROM customers"));
    QSet<QString> productIds = coreIds(run.core(), QStringLiteral("SELECT id FROM products"));

    stage(MigrationStage::salesAndItems);
    SalesMigrationResult sales = migrateSalesAndItems(run, catalog.productBarcodeMap, customerIds, productIds);
    report.saleCount = sales.sCount;
    report.saleItemCount = sales.itemCount;

    if (run.fullScope) {
        stage(MigrationStage::refundHistory);
        // The set of valid sales is passed on modifiable and read again by the financial stage, so
        // the refunds have to come first.
        migrateRefundHistory(run, sales.validSalesSet);
    }

    stage(MigrationStage::financialAndOutbox);
    FinancialMigrationResult financial = migrateFinancialAndOutbox(run, customerIds, productIds, sales.validSalesSet);
    report.skippedMovements = std::move(financial.skippedMovements);
    report.ledgerEntryCount = financial.lCount;
    report.cashMovementCount = financial.cashTxCount;
    report.outboxEventCount = financial.syncCount;
    report.orderCount = financial.orderCount;
    report.instalmentCount = financial.instCount;
    report.auditEventCount = financial.auditCount;

    stage(MigrationStage::completion);
    recordMigrationCompletion(run, tenantId);
}

// An unset callback is skipped. An exception thrown by the callback is not caught here and ends
// the run like any failing stage.
void MigrationBridgeEngine::stage(MigrationStage stage) const {
    if (options_.onStage) options_.onStage(stage);
}

// Runs last, so the settings it writes appear only together with the migrated data. The business
// name comes from settings, with business_profile as the fallback.
void MigrationBridgeEngine::recordMigrationCompletion(const MigrationRun& run, const QString& tenantId) {
    std::optional<QString> name;
    std::optional<QString> taxId;
    if (legacyTableExists(run.legacy, QStringLiteral("settings"))) {
        if (const auto row = run.legacy.queryOne(QStringLiteral("SELECT * FROM settings LIMIT 1"))) {
            name = textOf(*row, QStringLiteral("business_name"));
            taxId = textOf(*row, QStringLiteral("business_tax_id"));
        }
    }
    // The fallback depends on the name alone, and then takes name and tax number from the same
    // row.
    if (!name && legacyTableExists(run.legacy, QStringLiteral("business_profile"))) {
        if (const auto row = run.legacy.queryOne(QStringLiteral("SELECT * FROM business_profile LIMIT 1"))) {
            name = textOf(*row, QStringLiteral("name"));
            taxId = textOf(*row, QStringLiteral("tax_number"));
        }
    }
    // OR REPLACE lets a repeated run refresh these settings. A name or tax id that was not found
    // is not written at all, so a value already in core survives.
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)");
    const QString table = QStringLiteral("app_settings");
    if (name) run.writer.write(sql, {QStringLiteral("business_name"), *name, run.nowMs()}, table, QStringLiteral("business_name"));
    if (taxId) run.writer.write(sql, {QStringLiteral("business_tax_id"), *taxId, run.nowMs()}, table, QStringLiteral("business_tax_id"));
    run.writer.write(sql, {QStringLiteral("tenant_id"), TenantIdentityResolver::normalize(tenantId), run.nowMs()}, table,
                     QStringLiteral("tenant_id"));
    // Without full scope the ledger, refunds and orders stayed behind: the move is not complete.
    if (run.fullScope) {
        run.writer.write(sql, {QStringLiteral("legacy_migration_completed"), QStringLiteral("true"), run.nowMs()}, table,
                         QStringLiteral("legacy_migration_completed"));
    }
}

}  // namespace korvala
