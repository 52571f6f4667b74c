#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/timestamp.h"

namespace korvala {

class SqliteConnection;

// Shared tools of the upgrade steps: the error guard, the history row and schema look-ups.
// Every function runs on the caller's open transaction and issues no BEGIN or COMMIT.
class MigrationSupport {
public:
    MigrationSupport(SqliteConnection& db, const Clock& clock) : db_(db), clock_(clock) {}

    SqliteConnection& db() const { return db_; }
    const Clock& clock() const { return clock_; }

    // Any error ends the upgrade.
    void unguarded(const QString& sql) const;
    // A tolerated error skips this statement only.
    void alone(int version, const QString& sql) const;
    // A tolerated error ends the group; the statements after it do not run.
    void group(int version, std::initializer_list<QString> statements) const;
    // Runs `work` under one guard (a group written as code).
    void guarded(int version, const std::function<void()>& work) const;

    // "ALTER TABLE <table> ADD COLUMN <definition>".
    static QString addColumn(const char* table, const char* definition);
    // "CREATE INDEX IF NOT EXISTS <name> ON <on>".
    static QString createIndex(const char* name, const char* on);
    // Each column under its own guard: a column that a file already has must not keep the others
    // from being added, since later steps and every writer rely on all of them.
    void addColumnsAlone(int version, const char* table, std::initializer_list<const char*> definitions) const;

    // The step's last statement: one "success" row in app_migration_history.
    void recordSuccess(int version) const;

    std::vector<QString> columns(const QString& table) const;
    bool hasColumn(const QString& table, const QString& column) const;
    bool hasTable(const QString& table) const;

    // Local ISO text without zone; UTC with "Z" where `utc`.
    QString now(bool utc = false) const;

private:
    SqliteConnection& db_;
    const Clock& clock_;
};

// Lets a tolerated error pass and throws any other again. Always prints the debug line.
// Must be called inside a catch block: it rethrows the error being handled.
void handleMigrationError(const std::exception& error, int version);

// Whether the error text is one the guard passes over.
bool isToleratedMigrationError(const QString& message);

// An SQL identifier in double quotes, inner quotes doubled: a name read out of a file can then
// never end the identifier and change the statement.
QString quoteIdentifier(const QString& name);

// Lira to kuruş as the steps write it in SQL: halves away from zero, NULL stays NULL.
QString kurusSql(const QString& liraColumn);

}  // namespace korvala
