#include "infrastructure/database/schema/migrations/database_migrations.h"

#include <QDebug>

#include "infrastructure/database/schema/database_triggers.h"
#include "infrastructure/database/schema/migrations/migration_support.h"
#include "infrastructure/database/schema/migrations/migrations_v2_v30.h"
#include "infrastructure/database/schema/migrations/migrations_v31_v49.h"
#include "infrastructure/database/schema/migrations/migrations_v50_plus.h"
#include "infrastructure/database/schema/migrations/printing_data_migration.h"
#include "infrastructure/database/schema/migrations/shared_prefs_move.h"
#include "platform/errors.h"
#include "platform/sqlite.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

const char* const kCreateHistory =
    "CREATE TABLE IF NOT EXISTS app_migration_history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "version INTEGER NOT NULL, migrated_at TEXT NOT NULL, status TEXT NOT NULL, error_message TEXT)";

QString errorText(const std::exception& error) {
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) return appError->message();
    return QString::fromUtf8(error.what());
}

// Kept only when the transaction had already ended by itself; otherwise the roll-back
// removes it with everything else.
void recordFailure(SqliteConnection& db, int newVersion, const QString& error, const Clock& clock) {
    try {
        DatabaseTriggers::createTriggers(db);
    } catch (const std::exception& failure) {
        // Already reporting a failed step; the next open creates the triggers again.
        qDebug().noquote() << "[DatabaseMigrations] triggers not restored:" << failure.what();
    }
    try {
        db.execute(QStringLiteral("INSERT INTO app_migration_history (version, migrated_at, status, error_message) "
                                  "VALUES (?, ?, 'failed', ?)"),
                   {std::int64_t{newVersion}, clock.now().toLocalIso(), error});
    } catch (const std::exception& failure) {
        qDebug().noquote() << "[DatabaseMigrations] failure of version" << newVersion << "not recorded:" << failure.what();
    }
}

// What a new file has and no step gives a file that is past the step's version: the customer
// search columns (every customer write and the open fill them) and three lookup indexes.
void addWhatNoStepAdds(const MigrationSupport& support, int newVersion) {
    support.alone(newVersion, MigrationSupport::addColumn("customers", "normalized_name TEXT"));
    support.alone(newVersion, MigrationSupport::addColumn("customers", "normalized_email TEXT"));
    support.alone(newVersion, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_products_active_lookup ON "
                                             "products(is_deleted, is_active, category)"));
    support.alone(newVersion, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customers_active_lookup ON "
                                             "customers(is_deleted, is_active)"));
    support.alone(newVersion, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_outbox_v4_entity ON "
                                             "sync_outbox_v4(entity_type, entity_id, state)"));
}

}  // namespace

void DatabaseMigrations::onUpgrade(SqliteConnection& db, int oldVersion, int newVersion,
                                   const MigrationContext& context) {
    if (!db.currentTransaction()) throw StateError(QStringLiteral("migration_needs_transaction"));
    // With enforcement on, the table rebuild would cascade its drops into the line items.
    if (db.queryInt64(QStringLiteral("PRAGMA foreign_keys")).value_or(0) != 0) {
        throw StateError(QStringLiteral("migration_needs_foreign_keys_off"));
    }
    const Clock& clock = context.clock ? *context.clock : SystemClock::instance();
    const MigrationSupport support(db, clock);

    db.exec(QLatin1String(kCreateHistory));
    // Steps 59 and 62 rewrite ledger rows: neither the immutability nor the balance triggers
    // may act until the ladder is done.
    DatabaseTriggers::dropTriggers(db);

    try {
        runMigrationsV2ToV30(support, oldVersion);
        runMigrationsV31ToV49(support, oldVersion, newVersion);
        runMigrationsV50Plus(support, oldVersion, newVersion);
        addWhatNoStepAdds(support, newVersion);
    } catch (const std::exception& error) {
        recordFailure(db, newVersion, errorText(error), clock);
        throw;
    }

    if (oldVersion < 22 && context.preferences) {
        RandomUuidSource randomUuids;
        migrateSharedPrefsToSqlite(db, context.preferences, clock, context.uuids ? *context.uuids : randomUuids);
    }
    if (oldVersion < 47 && newVersion >= 47) migratePrintingDevicesAndRoutes(db, clock);
    DatabaseTriggers::createTriggers(db);
}

}  // namespace korvala
