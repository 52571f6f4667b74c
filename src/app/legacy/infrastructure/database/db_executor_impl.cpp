/*
 * Turns table names, column names and value lists into SQL text with placeholders and runs it on
 * the connection through its cached statements. Table and column names pass checkedIdentifier
 * because they become part of the text, while values are bound in the order of their placeholders.
 * Each write calls checkLock before anything else; the transaction subclass overrides that with an
 * empty check. Reads skip it, so they go on while writes are refused.
 */
#include "infrastructure/database/db_executor_impl.h"


#include "infrastructure/database/database_manager.h"

namespace korvala {
namespace {

bool isWordStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

bool isWordChar(QChar c) { return isWordStart(c) || (c.unicode() >= u'0' && c.unicode() <= u'9'); }

// Checked by hand on the hot write path; accepts exactly what ^[A-Za-z_][A-Za-z0-9_]*$ did,
// including its one trailing newline.
const QString& checkedIdentifier(const QString& name) {
    // The newline is left out of the check but stays in the returned name, where SQL reads it as
    // white space. "sales\n" passes; "sales\n\n" and a lone "\n" do not.
    qsizetype end = name.size();
    if (end > 0 && name.at(end - 1) == u'\n') --end;
    bool valid = end > 0 && isWordStart(name.at(0));
    for (qsizetype i = 1; valid && i < end; ++i) valid = isWordChar(name.at(i));
    if (!valid) throw ArgumentError(QStringLiteral("invalid_identifier"));
    return name;
}

// Each clause starts with a space because it is put straight after INSERT: with ignore the text
// becomes "INSERT OR IGNORE INTO", without an algorithm "INSERT INTO".
QString conflictClause(std::optional<ConflictAlgorithm> algorithm) {
    if (!algorithm) return {};
    switch (*algorithm) {
        case ConflictAlgorithm::rollback: return QStringLiteral(" OR ROLLBACK");
        case ConflictAlgorithm::abort: return QStringLiteral(" OR ABORT");
        case ConflictAlgorithm::fail: return QStringLiteral(" OR FAIL");
        case ConflictAlgorithm::ignore: return QStringLiteral(" OR IGNORE");
        case ConflictAlgorithm::replace: return QStringLiteral(" OR REPLACE");
    }
    return {};
}

// Keeps the order of the pairs, which is also the order in which insert and update write their
// columns. The placeholders carry no names, so the two orders must stay the same.
DbArguments valuesOf(const DbValues& values) {
    DbArguments arguments;
    arguments.reserve(values.size());
    for (const auto& [column, value] : values) arguments.push_back(value);
    return arguments;
}

}  // namespace

void DbExecutorImpl::checkLock() { DatabaseManager::waitForWriteLock(); }

DbRows DbExecutorImpl::query(const QString& table, const DbQueryOptions& options) {
    QString columns = QStringLiteral("*");
    // An empty column list counts as no list and selects every column.
    if (options.columns && !options.columns->isEmpty()) {
        QStringList names;
        for (const QString& column : *options.columns) names << checkedIdentifier(column);
        columns = names.join(QStringLiteral(", "));
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, checkedIdentifier(table));
    // Appended as written, without an identifier check, so changing values belong in whereArgs.
    // Appending after arg() has run also keeps a "%1" inside the clause from being replaced.
    if (!options.where.isEmpty()) sql += QStringLiteral(" WHERE ") + options.where;
    if (!options.orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + options.orderBy;
    DbArguments arguments = options.whereArgs;
    // SQLite takes OFFSET only after LIMIT, and a negative limit means no limit. With where "id >
    // ?", argument 7 and offset 20 alone, the text ends in "LIMIT ? OFFSET ?" and the bound values
    // are 7, -1, 20.
    if (options.limit || options.offset) {
        sql += QStringLiteral(" LIMIT ?");
        arguments.push_back(static_cast<std::int64_t>(options.limit.value_or(-1)));
    }
    if (options.offset) {
        sql += QStringLiteral(" OFFSET ?");
        arguments.push_back(static_cast<std::int64_t>(*options.offset));
    }
    return connection_.queryCached(sql, arguments);
}

DbRows DbExecutorImpl::rawQuery(const QString& sql, const DbArguments& arguments) {
    // No gate here: a statement that writes must go through one of the raw write methods instead.
    return connection_.queryCached(sql, arguments);
}

std::int64_t DbExecutorImpl::insert(const QString& table, const DbValues& values,
                                    std::optional<ConflictAlgorithm> conflictAlgorithm) {
    checkLock();
    QString sql;
    // SQL has no form with an empty column list, so a row made only of defaults needs its own
    // statement.
    if (values.empty()) {
        sql = QStringLiteral("INSERT%1 INTO %2 DEFAULT VALUES").arg(conflictClause(conflictAlgorithm), checkedIdentifier(table));
    } else {
        QStringList columns;
        QStringList placeholders;
        for (const auto& [column, value] : values) {
            columns << checkedIdentifier(column);
            placeholders << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT%1 INTO %2 (%3) VALUES (%4)")
                  .arg(conflictClause(conflictAlgorithm), checkedIdentifier(table), columns.join(QStringLiteral(", ")),
                       placeholders.join(QStringLiteral(", ")));
    }
    connection_.executeCached(sql, valuesOf(values));
    // SQLite does not move its last row id when OR IGNORE skips the row, so this number does not
    // tell whether a row was added.
    return connection_.lastInsertRowId();
}

int DbExecutorImpl::update(const QString& table, const DbValues& values, const QString& where,
                           const DbArguments& whereArgs) {
    checkLock();
    // Comes after the gate, so while writes are refused the caller sees the gate's error first.
    if (values.empty()) throw ArgumentError(QStringLiteral("empty_update"));
    QStringList assignments;
    for (const auto& [column, value] : values) assignments << checkedIdentifier(column) + QStringLiteral(" = ?");
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(checkedIdentifier(table), assignments.join(QStringLiteral(", ")));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    // The SET placeholders come before those of WHERE in the text, so the new values must be bound
    // first. An empty where changes every row.
    DbArguments arguments = valuesOf(values);
    arguments.insert(arguments.end(), whereArgs.begin(), whereArgs.end());
    return connection_.executeCached(sql, arguments);
}

int DbExecutorImpl::deleteRows(const QString& table, const QString& where, const DbArguments& whereArgs) {
    checkLock();
    QString sql = QStringLiteral("DELETE FROM %1").arg(checkedIdentifier(table));
    // An empty where leaves the clause out and deletes every row of the table.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return connection_.executeCached(sql, whereArgs);
}

std::int64_t DbExecutorImpl::rawInsert(const QString& sql, const DbArguments& arguments) {
    checkLock();
    connection_.executeCached(sql, arguments);
    return connection_.lastInsertRowId();
}

int DbExecutorImpl::rawUpdate(const QString& sql, const DbArguments& arguments) {
    checkLock();
    return connection_.executeCached(sql, arguments);
}

int DbExecutorImpl::rawDelete(const QString& sql, const DbArguments& arguments) {
    checkLock();
    return connection_.executeCached(sql, arguments);
}

void DbExecutorImpl::execute(const QString& sql) {
    checkLock();
    connection_.exec(sql);
}

}  // namespace korvala
