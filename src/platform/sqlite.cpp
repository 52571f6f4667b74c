/*
 * Wraps SQLite's C interface in connections, statements, rows and transaction guards that throw
 * typed errors. A connection runs SQL through fresh statements or through cached ones keyed by
 * their text, and rows are copies that outlive the statement. Preparing and stepping first pass
 * checkAccess(), which ties a connection to its thread and an open transaction to the event loop
 * level it began on. Guards form a stack on the connection: the outermost issues BEGIN and COMMIT,
 * inner ones use savepoints or join it, and they commit innermost first, handing their callbacks
 * outward.
 */
#include "platform/sqlite.h"
#include "platform/sqlite_value_text.h"

#include <sqlite3.h>

#include "platform/sqlite_search_fold.h"

#include <QDebug>
#include <QThread>
#include <atomic>
#include <cmath>

namespace korvala {

namespace {

// Connections may be opened on several threads at once. Relaxed order is enough, because the
// number has to be unique and orders no other memory.
std::atomic<std::uint64_t> nextConnectionSerial{1};

// An open that fails for lack of memory leaves no handle to ask, so the text then comes from the
// code alone.
QString errorText(sqlite3* db, int code) {
    if (db) return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(code));
}

void bindValue(sqlite3_stmt* statement, int index, const SqliteValue& value, int& rc) {
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(statement, index);
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(statement, index, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(statement, index, *d);
    } else if (const auto* s = std::get_if<QString>(&value)) {
        // This buffer dies at the end of the branch, so SQLITE_TRANSIENT makes SQLite take its own
        // copy of the bytes.
        const QByteArray utf8 = s->toUtf8();
        rc = sqlite3_bind_text64(statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (const auto* b = std::get_if<QByteArray>(&value)) {
        // An empty array binds as a blob of length zero, not as NULL, since constData() is not
        // null even then.
        rc = sqlite3_bind_blob64(statement, index, b->constData(), static_cast<sqlite3_uint64>(b->size()),
                                 SQLITE_TRANSIENT);
    }
}

}  // namespace

// Makes text match literally inside a LIKE pattern: 50%_a becomes 50\%\_a. The SQL must say ESCAPE
// '\', because SQLite has no default escape character. The backslash is escaped too, or it would
// swallow the character after it.
QString escapeLike(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QChar(u'%') || c == QChar(u'_') || c == QChar(u'\\')) escaped.append(QChar(u'\\'));
        escaped.append(c);
    }
    return escaped;
}

SqliteError::SqliteError(QString message, int code)
    : AppError(errorCodeFor(code), std::move(message)), code_(code) {}

AppErrorCode SqliteError::errorCodeFor(int sqliteCode) noexcept {
    // An extended code carries its primary code in the low byte: SQLITE_IOERR_READ is 266, and 266
    // & 0xff gives 10, SQLITE_IOERR.
    switch (sqliteCode & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return AppErrorCode::lockedBusy;
        case SQLITE_CONSTRAINT:
            return AppErrorCode::constraint;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return AppErrorCode::corruptFile;
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return AppErrorCode::io;
        case SQLITE_INTERRUPT:
            return AppErrorCode::cancelled;
        case SQLITE_NOTFOUND:
            return AppErrorCode::notFound;
        default:
            return AppErrorCode::unknown;
    }
}

bool SqliteError::isLockError() const noexcept {
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool SqliteError::isConstraintError() const noexcept { return (code_ & 0xff) == SQLITE_CONSTRAINT; }

bool SqliteError::isDamagedFileError() const noexcept {
    const int primary = code_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Compares the full extended code. The low byte would not do: SQLITE_CONSTRAINT_UNIQUE is 2067,
// whose low byte 19 is shared with NOT NULL and foreign key failures.
bool SqliteError::isUniqueViolation() const noexcept {
    return code_ == SQLITE_CONSTRAINT_UNIQUE || code_ == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// ---- SqliteRow

void SqliteRow::append(QString name, SqliteValue value) {
    names_.push_back(std::move(name));
    values_.push_back(std::move(value));
}

// Names match exactly, case included, and the first match wins: when a join yields two columns
// called id, the second cannot be reached by name.
int SqliteRow::indexOf(const QString& column) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == column) return static_cast<int>(i);
    }
    return -1;
}

const SqliteValue& SqliteRow::value(const QString& column) const {
    const int index = indexOf(column);
    // Throwing keeps a misspelled column from looking like a NULL value.
    if (index < 0) throw StateError(QStringLiteral("unknown_column:") + column);
    return values_[static_cast<size_t>(index)];
}

bool SqliteRow::isNull(const QString& column) const { return korvala::isNull(value(column)); }

// Reads a value as an integer where nothing is lost: 3.0 gives 3 and the text "42" gives 42. NULL,
// blobs and other text give none, while a number such as 2.5 throws.
std::optional<std::int64_t> sqliteValueInt64(const SqliteValue& v, const QString& column) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // The range runs from -2^63 up to but not including 2^63. INT64_MAX has no exact double, and
    // 2^63 itself no longer fits the integer.
    if (const auto* d = std::get_if<double>(&v)) {
        // Cutting 2.5 to 2, or casting beyond the range, would change the stored value.
        if (!std::isfinite(*d) || *d != std::trunc(*d) || *d < -9223372036854775808.0 || *d >= 9223372036854775808.0) {
            throw StateError(QStringLiteral("not_an_integer:") + column);
        }
        return static_cast<std::int64_t>(*d);
    }
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const qlonglong parsed = s->toLongLong(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

std::optional<std::int64_t> SqliteRow::int64(const QString& column) const { return sqliteValueInt64(value(column), column); }

// Accepts integers and numeric text as well; an integer beyond 2^53 may be rounded. NULL, blobs
// and other text give none.
std::optional<double> SqliteRow::real(const QString& column) const {
    const SqliteValue& v = value(column);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const double parsed = s->toDouble(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

std::optional<QString> sqliteValueText(const SqliteValue& v) {
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return QString::number(*i);
    // Seventeen significant digits bring the same double back when parsed, at the price of longer
    // text: 0.1 becomes 0.10000000000000001.
    if (const auto* d = std::get_if<double>(&v)) return QString::number(*d, 'g', 17);
    if (const auto* b = std::get_if<QByteArray>(&v)) return QString::fromUtf8(*b);
    return std::nullopt;
}

std::optional<QString> SqliteRow::text(const QString& column) const { return sqliteValueText(value(column)); }

std::optional<QByteArray> SqliteRow::blob(const QString& column) const {
    const SqliteValue& v = value(column);
    if (const auto* b = std::get_if<QByteArray>(&v)) return *b;
    // Text is given as its UTF-8 bytes; numbers and NULL have no blob form and give none.
    if (const auto* s = std::get_if<QString>(&v)) return s->toUtf8();
    return std::nullopt;
}

// The fallback covers NULL and text that is no number. An unknown column or a fractional number
// still throws.
std::int64_t SqliteRow::int64Or(const QString& column, std::int64_t fallback) const {
    return int64(column).value_or(fallback);
}
double SqliteRow::realOr(const QString& column, double fallback) const { return real(column).value_or(fallback); }
QString SqliteRow::textOr(const QString& column, const QString& fallback) const {
    return text(column).value_or(fallback);
}

// ---- SqliteStatement

SqliteStatement::SqliteStatement(SqliteConnection& connection, const QString& sql) : connection_(&connection) {
    // A closed connection, a wrong thread or a lost transaction is reported here, before SQLite
    // sees the SQL.
    sqlite3* db = connection.handle();
    connection.checkAccess();
    const QByteArray utf8 = sql.toUtf8();
    // The null last argument means that text after the first statement is ignored; a script of
    // several statements has to go through exec().
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &statement_, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run for a constructor that throws, so the handle is released
        // here; finalizing null does nothing.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        connection.throwError(rc, QStringLiteral("prepare"));
    }
    // Blank text or a lone comment compiles without an error but yields no statement to step.
    if (!statement_) throw SqliteError(QStringLiteral("empty_statement"), SQLITE_MISUSE);
}

SqliteStatement::~SqliteStatement() {
    if (statement_) sqlite3_finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : connection_(other.connection_), statement_(other.statement_) {
    // Without this both objects would finalize the same statement.
    other.statement_ = nullptr;
}

// Indexes start at 1. SQLite refuses a bind on a statement that was stepped and not reset, so
// reuse needs reset() first, as in cachedStatement().
SqliteStatement& SqliteStatement::bind(int index, const SqliteValue& value) {
    int rc = SQLITE_OK;
    bindValue(statement_, index, value, rc);
    if (rc != SQLITE_OK) connection_->throwError(rc, QStringLiteral("bind"));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) { return bind(index, SqliteValue{value}); }
SqliteStatement& SqliteStatement::bind(int index, double value) { return bind(index, SqliteValue{value}); }
SqliteStatement& SqliteStatement::bind(int index, const QString& value) { return bind(index, SqliteValue{value}); }
SqliteStatement& SqliteStatement::bind(int index, const QByteArray& value) { return bind(index, SqliteValue{value}); }
SqliteStatement& SqliteStatement::bindNull(int index) { return bind(index, SqliteValue{}); }

// The name includes its prefix, as in ":id"; 0 means the statement has no such parameter.
int SqliteStatement::parameterIndex(const QString& name) const {
    return sqlite3_bind_parameter_index(statement_, name.toUtf8().constData());
}

int SqliteStatement::parameterCount() const { return sqlite3_bind_parameter_count(statement_); }

// True leaves a row ready for the column readers until the next step or reset; false means the
// statement has run to its end.
bool SqliteStatement::step() {
    connection_->checkAccess();
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement's own code is the detailed one; reset so it can be retried.
    sqlite3_reset(statement_);
    // throwError() does not return, which is why no value follows.
    connection_->throwError(rc, QStringLiteral("step"));
}

void SqliteStatement::reset() { sqlite3_reset(statement_); }
void SqliteStatement::clearBindings() { sqlite3_clear_bindings(statement_); }

int SqliteStatement::columnCount() const { return sqlite3_column_count(statement_); }

QString SqliteStatement::columnName(int index) const {
    return QString::fromUtf8(sqlite3_column_name(statement_, index));
}

bool SqliteStatement::isNull(int index) const { return sqlite3_column_type(statement_, index) == SQLITE_NULL; }

std::int64_t SqliteStatement::columnInt64(int index) const { return sqlite3_column_int64(statement_, index); }

double SqliteStatement::columnDouble(int index) const { return sqlite3_column_double(statement_, index); }

QString SqliteStatement::columnText(int index) const {
    // The text is fetched before its length: the fetch may convert the value to UTF-8, and the
    // length must count the converted bytes. Passing the length also keeps embedded zero
    // characters.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    const int bytes = sqlite3_column_bytes(statement_, index);
    if (!text) return {};
    return QString::fromUtf8(text, bytes);
}

QByteArray SqliteStatement::columnBlob(int index) const {
    const void* data = sqlite3_column_blob(statement_, index);
    const int bytes = sqlite3_column_bytes(statement_, index);
    // NULL and an empty blob look the same here; isNull() tells them apart.
    if (!data || bytes <= 0) return QByteArray();
    return QByteArray(static_cast<const char*>(data), bytes);
}

SqliteValue SqliteStatement::columnValue(int index) const {
    // The type is asked before the value is read, because a converting read leaves the reported
    // type undefined. It is the type of this one value, which in SQLite may differ from row to row
    // within a column.
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_INTEGER: return columnInt64(index);
        case SQLITE_FLOAT: return columnDouble(index);
        case SQLITE_TEXT: return columnText(index);
        case SQLITE_BLOB: return columnBlob(index);
        default: return std::monostate{};
    }
}

SqliteRow SqliteStatement::row() const {
    SqliteRow result;
    const int count = columnCount();
    for (int i = 0; i < count; ++i) result.append(columnName(i), columnValue(i));
    return result;
}

// The final 0 leaves the counter running, so the result is a total over the statement's life.
int SqliteStatement::reprepareCount() const { return sqlite3_stmt_status(statement_, SQLITE_STMTSTATUS_REPREPARE, 0); }

// ---- SqliteConnection

SqliteConnection::SqliteConnection(const QString& path, OpenMode mode)
    : path_(path),
      serial_(nextConnectionSerial.fetch_add(1, std::memory_order_relaxed)),
      owner_(QThread::currentThread()) {
    // The owner-thread guard replaces SQLite's own mutex.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    switch (mode) {
        case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
        case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &database_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually provides a handle even when opening fails. The message must be copied
        // before the close, and the close must happen here because the destructor will not run.
        const QString message = errorText(database_, rc);
        sqlite3_close_v2(database_);
        database_ = nullptr;
        throw SqliteError(QStringLiteral("open failed (%1): %2").arg(path, message), rc);
    }
    sqlite3_extended_result_codes(database_, 1);
    // Every connection waits out another's short hold (a checkpoint, a worker's snapshot copy)
    // instead of failing at once; a caller that must not wait sets its own.
    sqlite3_busy_timeout(database_, 30'000);
    registerSearchFold(database_);
}

SqliteConnection::~SqliteConnection() { close(); }

void SqliteConnection::close() {
    if (!database_) return;
    // Cached statements go first, or they would keep the database open behind the closed handle.
    statementCache_.clear();
    // close_v2 defers the real close until stray statements are finalized.
    sqlite3_close_v2(database_);
    database_ = nullptr;
}

sqlite3* SqliteConnection::handle() const {
    if (!database_) throw SqliteClosedError();
    return database_;
}

QString SqliteConnection::lastErrorMessage() const {
    return database_ ? QString::fromUtf8(sqlite3_errmsg(database_)) : QString();
}

// Must run right after the failing call, since another call on the connection can overwrite the
// stored error.
void SqliteConnection::throwError(int code, const QString& context) const {
    const int extended = database_ ? sqlite3_extended_errcode(database_) : code;
    const QString message = database_ ? QString::fromUtf8(sqlite3_errmsg(database_))
                                      : QString::fromUtf8(sqlite3_errstr(code));
    // When the connection has no error recorded, the caller's code stands in for it.
    throw SqliteError(context + QStringLiteral(": ") + message, extended != 0 ? extended : code);
}

void SqliteConnection::checkAccess() const {
    if (QThread::currentThread() != owner_) refuseAccess("sqlite_wrong_thread");
    // Outside a transaction the thread check is the whole rule.
    if (transactions_.empty() || !database_) return;
    // With a transaction begun at loop level 1, a slot run by a nested event loop sees level 2 and
    // is refused; its writes would otherwise end up in a transaction it knows nothing about.
    if (owner_->loopLevel() > transactionLoopLevel_) refuseAccess("sqlite_nested_event_loop");
    // SQLite rolls a whole transaction back by itself on some failures (full disk, I/O);
    // a statement after that would commit on its own instead of with the transaction.
    if (sqlite3_get_autocommit(database_)) refuseAccess("sqlite_transaction_lost");
}

void SqliteConnection::refuseAccess(const char* reason) const {
    throw SqliteAccessError(QLatin1String(reason) + QStringLiteral(": ") + path_);
}

// Runs the statements of a script in order and stops at the first failure. Those before it stay in
// effect unless an enclosing transaction is rolled back.
void SqliteConnection::exec(const QString& sql) {
    checkAccess();
    char* error = nullptr;
    const int rc = sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite allocated this text, so SQLite must free it, and only after the message has been
        // copied.
        sqlite3_free(error);
        throw SqliteError(QStringLiteral("exec: ") + message, sqlite3_extended_errcode(database_));
    }
}

SqliteStatement SqliteConnection::prepare(const QString& sql) { return SqliteStatement(*this, sql); }

static void bindAll(SqliteStatement& statement, const std::vector<SqliteValue>& parameters) {
    // The first value goes to parameter 1. Parameters without a value read as NULL, and a value
    // too many fails with a range error.
    for (size_t i = 0; i < parameters.size(); ++i) statement.bind(static_cast<int>(i) + 1, parameters[i]);
}

namespace {

// The names are read after the first step: a statement SQLite prepared anew may have moved its
// columns, and stays as it is for the rest of the result.
std::vector<SqliteRow> readAll(SqliteStatement& statement) {
    std::vector<SqliteRow> rows;
    std::vector<QString> names;
    while (statement.step()) {
        if (rows.empty()) {
            for (int i = 0; i < statement.columnCount(); ++i) names.push_back(statement.columnName(i));
        }
        SqliteRow row;
        for (std::size_t i = 0; i < names.size(); ++i) row.append(names[i], statement.columnValue(static_cast<int>(i)));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

int SqliteConnection::execute(const QString& sql, const std::vector<SqliteValue>& parameters) {
    SqliteStatement statement = prepare(sql);
    bindAll(statement, parameters);
    // Rows are dropped but still stepped through, so a statement with RETURNING runs to its end.
    while (statement.step()) {
    }
    // SQLite counts the last INSERT, UPDATE or DELETE; after another kind of statement, such as
    // CREATE TABLE, the number is still that of the earlier write.
    return changes();
}

std::vector<SqliteRow> SqliteConnection::query(const QString& sql, const std::vector<SqliteValue>& parameters) {
    SqliteStatement statement = prepare(sql);
    bindAll(statement, parameters);
    return readAll(statement);
}

// The reference holds until the cache is emptied, which a call with new SQL also does once the
// limit is reached. One SQL text has one statement, so two readers cannot use it at the same time.
SqliteStatement& SqliteConnection::cachedStatement(const QString& sql, const std::vector<SqliteValue>& parameters) {
    auto found = statementCache_.find(sql);
    if (found == statementCache_.end()) {
        // A full cache is emptied as a whole; the statements are prepared again when they are next
        // used.
        if (statementCache_.size() >= kStatementCacheLimit) statementCache_.clear();
        found = statementCache_.emplace(sql, std::make_unique<SqliteStatement>(*this, sql)).first;
    }
    SqliteStatement& statement = *found->second;
    // The reset has to precede the binding. Clearing then removes the last caller's values, so a
    // shorter parameter list leaves NULL and not an old value.
    statement.reset();
    statement.clearBindings();
    bindAll(statement, parameters);
    return statement;
}

namespace {

// Leaves a cached statement reset, so it holds no read lock between uses.
struct ResetOnExit {
    SqliteStatement& statement;
    // Runs on exceptions too, so a failing step or row callback leaves the statement ready for its
    // next use.
    ~ResetOnExit() { statement.reset(); }
};

}  // namespace

void SqliteConnection::clearStatementCache() { statementCache_.clear(); }

int SqliteConnection::executeCached(const QString& sql, const std::vector<SqliteValue>& parameters) {
    SqliteStatement& statement = cachedStatement(sql, parameters);
    ResetOnExit guard{statement};
    while (statement.step()) {
    }
    return changes();
}

std::vector<SqliteRow> SqliteConnection::queryCached(const QString& sql, const std::vector<SqliteValue>& parameters) {
    SqliteStatement& statement = cachedStatement(sql, parameters);
    ResetOnExit guard{statement};
    return readAll(statement);
}

int SqliteConnection::queryEachCached(const QString& sql, const std::vector<SqliteValue>& parameters,
                                      const std::function<void(const SqliteStatement&)>& onRow) {
    SqliteStatement& statement = cachedStatement(sql, parameters);
    ResetOnExit guard{statement};
    int count = 0;
    while (statement.step()) {
        // The callback sees the live statement and must copy what it wants to keep. It must not
        // run the same SQL through the cache, which would reset and rebind this statement in the
        // middle of the read.
        onRow(statement);
        ++count;
    }
    return count;
}

std::optional<SqliteRow> SqliteConnection::queryOneCached(const QString& sql, const std::vector<SqliteValue>& parameters) {
    SqliteStatement& statement = cachedStatement(sql, parameters);
    ResetOnExit guard{statement};
    if (!statement.step()) return std::nullopt;
    // The row is copied before the guard resets the statement and its column values go away.
    return statement.row();
}

std::optional<SqliteRow> SqliteConnection::queryOne(const QString& sql, const std::vector<SqliteValue>& parameters) {
    SqliteStatement statement = prepare(sql);
    bindAll(statement, parameters);
    if (!statement.step()) return std::nullopt;
    return statement.row();
}

std::optional<std::int64_t> SqliteConnection::queryInt64(const QString& sql,
                                                         const std::vector<SqliteValue>& parameters) {
    SqliteStatement statement = prepare(sql);
    bindAll(statement, parameters);
    // No row and a NULL give the same answer: SELECT MAX(id) on an empty table returns one row
    // holding NULL, which reads as none.
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return statement.columnInt64(0);
}

std::optional<QString> SqliteConnection::queryText(const QString& sql, const std::vector<SqliteValue>& parameters) {
    SqliteStatement statement = prepare(sql);
    bindAll(statement, parameters);
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return statement.columnText(0);
}

std::int64_t SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(handle()); }
int SqliteConnection::changes() const { return sqlite3_changes(handle()); }

int SqliteConnection::userVersion() { return static_cast<int>(queryInt64(QStringLiteral("PRAGMA user_version")).value_or(0)); }

void SqliteConnection::setUserVersion(int version) {
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Finds ordinary tables by the spelling used when they were created; views and temporary tables
// are not found.
bool SqliteConnection::tableExists(const QString& table) {
    return queryInt64(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .has_value();
}

// Generated and hidden columns are listed as well, and an unknown table gives an empty list
// instead of an error.
std::vector<QString> SqliteConnection::columnNames(const QString& table) {
    std::vector<QString> names;
    // table_xinfo takes the name as an argument, so no SQL is built from it.
    for (const SqliteRow& row : query(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), {table})) {
        names.push_back(row.textOr(QStringLiteral("name")));
    }
    return names;
}

// Replaces the wait set on opening; zero or less makes a locked database fail at once.
void SqliteConnection::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(handle(), milliseconds); }

SqliteTransaction* SqliteConnection::currentTransaction() const {
    return transactions_.empty() ? nullptr : transactions_.back();
}

// ---- SqliteTransaction

namespace {

// BEGIN takes no lock until the first read or write. BEGIN IMMEDIATE claims the write lock at the
// start, so a busy database shows there and not halfway through the work.
const char* beginStatement(SqliteTransaction::Mode mode) {
    switch (mode) {
        case SqliteTransaction::Mode::Deferred: return "BEGIN";
        case SqliteTransaction::Mode::Immediate: return "BEGIN IMMEDIATE";
        case SqliteTransaction::Mode::Exclusive: return "BEGIN EXCLUSIVE";
    }
    return "BEGIN IMMEDIATE";
}

// Runs after the transaction has ended, so an exception from a callback is logged: it must not
// look like a failed commit or keep the later callbacks from running.
template <typename Callbacks, typename... Args>
void runCallbacks(Callbacks callbacks, Args... args) {
    for (auto& callback : callbacks) {
        try {
            callback(args...);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[SqliteTransaction] callback failed:" << error.what();
        }
    }
}

}  // namespace

// Below a whole guard, each inner guard joins: with W whole, A inside W joins W, and B inside A
// joins because A did, and neither issues SQL. Otherwise an inner guard sets a savepoint numbered
// by the stack's size, so the first level down is korvala_sp_1 and the next korvala_sp_2. Asking
// for Whole has an effect on the outermost guard only.
SqliteTransaction::SqliteTransaction(SqliteConnection& connection, Mode mode, Nesting nesting)
    : connection_(connection),
      outer_(connection.currentTransaction()),
      isJoined_(outer_ && (outer_->isWhole_ || outer_->isJoined_)),
      isWhole_(!outer_ && nesting == Nesting::Whole),
      savepoint_(outer_ && !isJoined_ ? QStringLiteral("korvala_sp_%1").arg(connection.transactions_.size())
                                      : QString()) {
    // Prepared once per connection: a sale opens several of these.
    if (isJoined_) {
        // A joined guard runs no SQL that would make this check for it.
        connection.checkAccess();
    } else if (outer_) {
        connection.executeCached(QStringLiteral("SAVEPOINT ") + savepoint_);
    } else {
        connection.executeCached(QLatin1String(beginStatement(mode)));
        connection.transactionLoopLevel_ = connection.owner_->loopLevel();
    }
    // Pushed after the SQL has succeeded: if BEGIN or SAVEPOINT throws, the destructor does not
    // run and a pointer to this guard would stay on the stack.
    connection.transactions_.push_back(this);
}

SqliteTransaction::~SqliteTransaction() {
    if (done_) return;
    // Leaving the scope without commit() undoes the work. An exception must not get out of here,
    // since it would end the program.
    try {
        rollback();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SqliteTransaction] rollback failed:" << error.what();
    }
}

// Only an outermost guard can be whole, so from a joined guard this climbs to the whole one that
// will commit or undo its writes.
SqliteTransaction& SqliteTransaction::root() {
    SqliteTransaction* tx = this;
    while (tx->outer_) tx = tx->outer_;
    return *tx;
}

// Held back until the outermost guard commits; dropped if this guard or one around it rolls back.
void SqliteTransaction::onCommit(std::function<void()> callback) { commitCallbacks_.push_back(std::move(callback)); }

void SqliteTransaction::onRollback(std::function<void()> callback) {
    rollbackCallbacks_.push_back(std::move(callback));
}

// Unlike the other two kinds, these run as soon as this guard ends, with its own result, even
// though an enclosing guard may still roll back.
void SqliteTransaction::onEnd(std::function<void(bool)> callback) { endCallbacks_.push_back(std::move(callback)); }

void SqliteTransaction::commit() {
    if (done_) throw StateError(QStringLiteral("transaction_finished"));
    // Ending an outer guard first would release the savepoint of one that is still open.
    if (connection_.currentTransaction() != this) throw StateError(QStringLiteral("transaction_not_innermost"));
    // No SQL runs here: the writes become permanent when the whole guard commits.
    if (isJoined_) {
        finish(true);
        return;
    }
    // A joined guard rolled back and has no savepoint of its own to undo just its part, so
    // everything is undone and the caller is told by the exception.
    if (isSpoiled_) {
        rollback();
        throw StateError(QStringLiteral("transaction_spoiled_by_failed_step"));
    }
    try {
        // If SQLite has already ended the transaction, the access check throws here, so lost
        // writes are not reported as committed. The handler ends the guard and passes on the
        // original error.
        connection_.executeCached(outer_ ? QStringLiteral("RELEASE ") + savepoint_ : QStringLiteral("COMMIT"));
    } catch (...) {
        rollback();
        throw;
    }
    finish(true);
}

// Does nothing on a finished guard, so an explicit call followed by the destructor is fine.
void SqliteTransaction::rollback() {
    if (done_) return;
    if (isJoined_) {
        // Its writes are undone with the whole, which can no longer commit.
        root().isSpoiled_ = true;
        finish(false);
        return;
    }
    // A failed COMMIT or a failing statement may already have ended the transaction; there is
    // nothing left to undo then.
    if (connection_.isOpen() && !sqlite3_get_autocommit(connection_.handle())) {
        try {
            if (outer_) {
                // ROLLBACK TO undoes the writes but leaves the savepoint in place; RELEASE removes
                // it, so SQLite's nesting matches the guard stack again.
                connection_.executeCached(QStringLiteral("ROLLBACK TO ") + savepoint_);
                connection_.executeCached(QStringLiteral("RELEASE ") + savepoint_);
            } else {
                connection_.executeCached(QStringLiteral("ROLLBACK"));
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << "[SqliteTransaction] rollback failed:" << error.what();
        }
    }
    // Reached even when the SQL failed, so the guard still leaves the stack and its callbacks
    // learn of the end.
    finish(false);
}

void SqliteTransaction::popFromConnection() {
    auto& stack = connection_.transactions_;
    // Guards left open inside this one (a bug) end with it.
    while (!stack.empty()) {
        SqliteTransaction* top = stack.back();
        stack.pop_back();
        if (top == this) break;
        // Marks the inner guard as finished, so its destructor does not try to roll back a
        // savepoint that has gone.
        top->done_ = true;
    }
}

void SqliteTransaction::finish(bool committed) {
    done_ = true;
    // Off the stack before any callback runs, so a callback that opens a transaction does not nest
    // inside a finished guard.
    popFromConnection();
    runCallbacks(std::move(endCallbacks_), committed);
    endCallbacks_.clear();
    // If an inner guard commits and the outer one later rolls back, the inner rollback callbacks
    // run with the outer's and its commit callbacks do not.
    if (committed && outer_) {
        // The writes now belong to the enclosing guard, and so do their callbacks.
        for (auto& callback : commitCallbacks_) outer_->commitCallbacks_.push_back(std::move(callback));
        for (auto& callback : rollbackCallbacks_) outer_->rollbackCallbacks_.push_back(std::move(callback));
    } else if (isJoined_) {
        // Undone only when the whole rolls back, which a spoiled whole always does.
        for (auto& callback : rollbackCallbacks_) outer_->rollbackCallbacks_.push_back(std::move(callback));
    } else {
        // Reached by an outermost guard with either result, and by a savepoint guard that rolled
        // back: its rollback callbacks run now, while the enclosing transaction goes on.
        runCallbacks(std::move(committed ? commitCallbacks_ : rollbackCallbacks_));
    }
    commitCallbacks_.clear();
    rollbackCallbacks_.clear();
}

}  // namespace korvala
