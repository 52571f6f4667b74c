/*
 * Runs SQL for the numbered upgrade steps and decides which failures a step may survive. Single
 * statements, groups and code blocks pass through one guard, which hands a caught exception to the
 * error handler; that handler compares the message with a short list of harmless texts and
 * rethrows the rest. There is no savepoint, so whatever ran before a tolerated error stays in
 * place.
 */
#include "infrastructure/database/schema/migrations/migration_support.h"

#include <QDebug>

#include "platform/errors.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// Steps 30 to 43 wrote their history rows in UTC; the others in local time.
bool writesUtcHistory(int version) { return version >= 30 && version <= 43; }

QString migrationErrorText(const std::exception& error) {
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) return appError->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

// Matches parts of the message in lower case, so "duplicate column name: image_url" passes, while
// "UNIQUE constraint failed" does not and ends the upgrade.
bool isToleratedMigrationError(const QString& message) {
    const QString lower = message.toLower();
    return lower.contains(QLatin1String("duplicate column")) || lower.contains(QLatin1String("already exists")) ||
           lower.contains(QLatin1String("no such table")) || lower.contains(QLatin1String("no such column"));
}

void handleMigrationError(const std::exception& error, int version) {
    const QString text = migrationErrorText(error);
    qDebug().noquote() << QStringLiteral("Migration warning/error at version %1: %2").arg(version).arg(text);
    // The bare throw keeps the exception's original type; `throw error` would slice it to
    // std::exception.
    if (!isToleratedMigrationError(text)) throw;
}

// For example, a"b becomes "a""b".
QString quoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// ROUND is needed because CAST cuts off the fraction: 0.29 * 100 is 28.999... in floating point
// and would become 28 instead of 29. The text goes in unquoted and unbracketed, so pass a column,
// not a sum.
QString kurusSql(const QString& liraColumn) {
    return QStringLiteral("CAST(ROUND(%1 * 100) AS INTEGER)").arg(liraColumn);
}

void MigrationSupport::unguarded(const QString& sql) const { db_.exec(sql); }

void MigrationSupport::alone(int version, const QString& sql) const {
    guarded(version, [&] { db_.exec(sql); });
}

void MigrationSupport::group(int version, std::initializer_list<QString> statements) const {
    guarded(version, [&] {
        for (const QString& sql : statements) db_.exec(sql);
    });
}

void MigrationSupport::guarded(int version, const std::function<void()>& work) const {
    try {
        work();
    } catch (const std::exception& error) {
        handleMigrationError(error, version);
    }
}

QString MigrationSupport::addColumn(const char* table, const char* definition) {
    // The definition is read as UTF-8 because defaults can hold Turkish letters.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QLatin1String(table), QString::fromUtf8(definition));
}

QString MigrationSupport::createIndex(const char* name, const char* on) {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2").arg(QLatin1String(name), QLatin1String(on));
}

void MigrationSupport::addColumnsAlone(int version, const char* table,
                                       std::initializer_list<const char*> definitions) const {
    for (const char* definition : definitions) alone(version, addColumn(table, definition));
}

// Not guarded, so a failed insert ends the upgrade. "success" means the step ran to its end,
// possibly with tolerated errors. Step 43 is stamped in UTC, step 44 in local time.
void MigrationSupport::recordSuccess(int version) const {
    db_.execute(QStringLiteral("INSERT INTO app_migration_history (version, migrated_at, status) VALUES (?, ?, ?)"),
                {std::int64_t{version}, now(writesUtcHistory(version)), QStringLiteral("success")});
}

std::vector<QString> MigrationSupport::columns(const QString& table) const { return db_.columnNames(table); }

bool MigrationSupport::hasColumn(const QString& table, const QString& column) const {
    for (const QString& name : db_.columnNames(table)) {
        if (name == column) return true;
    }
    return false;
}

bool MigrationSupport::hasTable(const QString& table) const { return db_.tableExists(table); }

QString MigrationSupport::now(bool utc) const {
    const Timestamp time = clock_.now();
    return utc ? time.toUtcIso() : time.toLocalIso();
}

}  // namespace korvala
