#pragma once

#include <QString>
#include <vector>

namespace korvala {

class SqliteConnection;

// The core schema at version 9, its upgrade ladder from versions 1 to 8 and the repairs run at
// every open. Nothing here opens, closes or begins a transaction: the statements run on the
// connection the caller gives, inside whatever transaction the caller holds.
class CoreSchemaDefinitions {
public:
    static constexpr int schemaVersion = 9;

    // 32 CREATE TABLE statements and the outbox trigger, in creation order.
    static const std::vector<QString>& creationStatements();
    // The 46 CREATE INDEX statements, in creation order.
    static const std::vector<QString>& indexStatements();

    // Brings a file from `oldVersion` (1 to 8) to `newVersion`; the caller sets user_version.
    // Throws SqliteError when a step fails.
    static void migrate(SqliteConnection& executor, int oldVersion, int newVersion);
    // Repairs missing columns and indexes, the sold-quantity projection, the outbox trigger and
    // queued base revisions. Safe to repeat. Throws only for the column and index repairs.
    static void ensureProjections(SqliteConnection& executor);

    // Table shapes the ladder creates and later steps replace.
    static QString stockMovementsVersion5Statement();
    static QString terminalPaymentIntentsVersion7Statement();
    static QString terminalPaymentIntentsVersion9Statement();
    static QString ledgerEntriesRebuildStatement();
};

// The version-9 step; also the first repair of every open.
void applyCoreV9SchemaUpgrade(SqliteConnection& executor);
// True when a table (not a view) of exactly that name exists.
bool coreTableExists(SqliteConnection& executor, const QString& table);
// CREATE INDEX IF NOT EXISTS when the table exists. The names are code constants; anything
// that is not a plain identifier is refused with ArgumentError.
void coreSafeCreateIndex(SqliteConnection& executor, const QString& index, const QString& table,
                         const QString& columns);
// ALTER TABLE ADD COLUMN when the table exists and lacks the column (the definition's first word).
void coreSafeAddColumn(SqliteConnection& executor, const QString& table, const QString& definition);

// "CREATE INDEX IF NOT EXISTS <index> ON <table> (<columns>);"
QString createIndexStatement(const QString& index, const QString& table, const QString& columns);

}  // namespace korvala
