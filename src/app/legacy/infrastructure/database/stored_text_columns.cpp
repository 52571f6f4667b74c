#include "infrastructure/database/stored_text_columns.h"

#include <QDebug>

#include "platform/sqlite.h"

namespace korvala {
namespace {

// A trigger already stored with this very text is left alone.
void replaceTrigger(SqliteConnection& db, const QString& name, const QString& createSql) {
    if (db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name}) ==
        createSql) {
        return;
    }
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
    db.exec(createSql);
}

}  // namespace

QString StoredTextColumns::unfilledCondition() const {
    QStringList missing;
    for (const Column& column : columns) missing << QStringLiteral("%1 IS NULL").arg(column.name);
    return missing.join(QStringLiteral(" OR "));
}

// A writer that filled every column is trusted; one that left them empty gets them here.
QString StoredTextColumns::insertTriggerSql() const {
    QStringList missing;
    QStringList assignments;
    for (const Column& column : columns) {
        missing << QStringLiteral("NEW.%1 IS NULL").arg(column.name);
        assignments << QStringLiteral("%1 = %2").arg(column.name, column.plainSql);
    }
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN %3 BEGIN UPDATE %2 SET %4 WHERE rowid = NEW.rowid; END")
        .arg(insertTrigger, table, missing.join(QStringLiteral(" OR ")), assignments.join(QStringLiteral(", ")));
}

// A writer that changed a source text without touching the stored ones gets them here.
QString StoredTextColumns::updateTriggerSql() const {
    QStringList changed;
    for (const QString& column : watched) changed << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(column);
    QStringList kept;
    QStringList assignments;
    for (const Column& column : columns) {
        kept << QStringLiteral("NEW.%1 IS OLD.%1").arg(column.name);
        assignments << QStringLiteral("%1 = %2").arg(column.name, column.plainSql);
    }
    return QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN (%4) AND %5 BEGIN UPDATE %3 SET %6 WHERE "
                          "rowid = NEW.rowid; END")
        .arg(updateTrigger, watched.join(QStringLiteral(", ")), table, changed.join(QStringLiteral(" OR ")),
             kept.join(QStringLiteral(" AND ")), assignments.join(QStringLiteral(", ")));
}

void StoredTextColumns::install(SqliteConnection& db) const {
    QStringList existing;
    for (const SqliteRow& row : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        existing << row.textOr(QStringLiteral("name"));
    }
    for (const Column& column : columns) {
        if (!existing.contains(column.name)) {
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(table, column.name));
        }
    }
    replaceTrigger(db, insertTrigger, insertTriggerSql());
    replaceTrigger(db, updateTrigger, updateTriggerSql());
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 %3").arg(indexName, table, indexColumns));
}

bool StoredTextColumns::ensureFilled(SqliteConnection& db, const QString& fill, const QString& owner) const {
    try {
        if (!db.tableExists(table)) return true;
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        install(db);
        db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, fill, unfilledCondition()));
        transaction.commit();
        return true;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("[%1] not in place:").arg(owner) << error.what();
        return false;
    }
}

bool StoredTextColumns::present(SqliteConnection& db) const {
    QStringList existing;
    for (const SqliteRow& row : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        existing << row.textOr(QStringLiteral("name"));
    }
    for (const Column& column : columns) {
        if (!existing.contains(column.name)) return false;
    }
    return db.queryText(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?"), {indexName})
        .has_value();
}

}  // namespace korvala
