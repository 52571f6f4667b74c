#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace korvala {

class SqliteConnection;

// Stored columns of one table computed from its other columns, which lists read instead of
// computing them for every row per page. Writers fill them themselves; plain-SQL triggers fill
// them for every other writer (the connection's own SQL functions stay out of stored SQL), and
// the owner fills rows written before the columns existed.
struct StoredTextColumns {
    struct Column {
        QString name;
        // Plain SQL over the row `NEW`, as the triggers compute it.
        QString plainSql;
    };

    QString table;
    std::vector<Column> columns;
    // The source columns: a change to any of them that leaves the stored ones as they were
    // gets the stored ones from the trigger.
    QStringList watched;
    QString insertTrigger;
    QString updateTrigger;
    QString indexName;
    // The index's column list, "(a, b)".
    QString indexColumns;

    // Adds what is missing: columns, triggers (rewritten only when their text differs, so a
    // file that has it all is left byte for byte) and the index. Inside the caller's transaction.
    void install(SqliteConnection& db) const;
    // install() and then the rows still to be filled given `fill` ("a = f(x), b = g(y)", SQL over
    // the row), in one transaction that joins the caller's. A table not there yet is left to its
    // creator. False when a step failed, logged under `owner`.
    bool ensureFilled(SqliteConnection& db, const QString& fill, const QString& owner) const;
    // Whether the table has every column and the index.
    bool present(SqliteConnection& db) const;
    // "a IS NULL OR b IS NULL": rows still to be filled.
    QString unfilledCondition() const;

    QString insertTriggerSql() const;
    QString updateTriggerSql() const;
};

}  // namespace korvala
