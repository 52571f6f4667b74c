#pragma once

#include <QByteArray>
// std::hash<QString> lives here; <QString> alone leaves the keyed maps below unusable.
#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/errors.h"

struct sqlite3;
struct sqlite3_stmt;
class QThread;

namespace korvala {

// A failed SQLite call. `code` is SQLite's extended result code; the error code and the retry
// flag follow from it (busy and locked may be retried, nothing else).
class SqliteError : public AppError {
public:
    SqliteError(QString message, int code);
    int code() const noexcept { return code_; }
    // The kind of failure an extended SQLite result code stands for.
    static AppErrorCode errorCodeFor(int sqliteCode) noexcept;
    // SQLITE_BUSY or SQLITE_LOCKED, in any extended form.
    bool isLockError() const noexcept;
    // SQLITE_CONSTRAINT, in any extended form.
    bool isConstraintError() const noexcept;
    // SQLITE_CORRUPT or SQLITE_NOTADB: the file itself is damaged or not a database.
    bool isDamagedFileError() const noexcept;
    // A UNIQUE or PRIMARY KEY constraint refused the write.
    bool isUniqueViolation() const noexcept;

private:
    int code_;
};

// A call on a connection that was closed ("database_closed").
class SqliteClosedError : public StateError {
public:
    SqliteClosedError() : StateError(QStringLiteral("database_closed")) {}
};

// One column value; monostate is SQL NULL.
using SqliteValue = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

// A statement refused by a connection's guards (wrong thread, nested event loop, a transaction
// SQLite already ended). Never a sign of a stale connection: reopening would hide the fault.
class SqliteAccessError : public StateError {
public:
    using StateError::StateError;
};

inline bool isNull(const SqliteValue& value) { return std::holds_alternative<std::monostate>(value); }

// Text for a LIKE pattern written with ESCAPE '\': `%`, `_` and `\` match only themselves.
QString escapeLike(const QString& text);

// A result row: columns in the statement's order, looked up by name.
class SqliteRow {
public:
    void append(QString name, SqliteValue value);
    int size() const { return static_cast<int>(names_.size()); }
    const QString& name(int index) const { return names_.at(static_cast<size_t>(index)); }
    const SqliteValue& at(int index) const { return values_.at(static_cast<size_t>(index)); }
    bool contains(const QString& column) const { return indexOf(column) >= 0; }
    // Missing column throws StateError: a typo in a column name is a bug, not data.
    const SqliteValue& value(const QString& column) const;
    bool isNull(const QString& column) const;
    // A REAL that is not a whole number within the 64-bit range throws StateError.
    std::optional<std::int64_t> int64(const QString& column) const;
    std::optional<double> real(const QString& column) const;
    std::optional<QString> text(const QString& column) const;
    std::optional<QByteArray> blob(const QString& column) const;
    // Convenience readers with a fallback for NULL.
    std::int64_t int64Or(const QString& column, std::int64_t fallback) const;
    double realOr(const QString& column, double fallback) const;
    QString textOr(const QString& column, const QString& fallback = {}) const;

private:
    int indexOf(const QString& column) const;
    std::vector<QString> names_;
    std::vector<SqliteValue> values_;
};

class SqliteConnection;

// A prepared statement; finalized by its destructor. Bind indexes start at 1.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    SqliteStatement& bind(int index, const SqliteValue& value);
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    SqliteStatement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, const QString& value);
    SqliteStatement& bind(int index, const char* value) { return bind(index, QString::fromUtf8(value)); }
    SqliteStatement& bind(int index, const QByteArray& value);
    SqliteStatement& bindNull(int index);
    template <typename T>
    SqliteStatement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bindNull(index);
    }
    // Named parameter (":name", "@name" or "$name", with its prefix).
    int parameterIndex(const QString& name) const;
    int parameterCount() const;

    // Advances; true while a row is available. Throws SqliteError on failure.
    bool step();
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int index) const;
    bool isNull(int index) const;
    std::int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    QString columnText(int index) const;
    QByteArray columnBlob(int index) const;
    SqliteValue columnValue(int index) const;
    SqliteRow row() const;
    // Times SQLite prepared this statement anew after a schema change, when its result
    // columns may have moved.
    int reprepareCount() const;

    sqlite3_stmt* handle() const { return statement_; }

private:
    SqliteConnection* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

class SqliteTransaction;

// One open SQLite database, bound to the thread that opened it. Every statement from another
// thread, or from a deeper event-loop level (a modal dialog, a nested wait) than the one that
// began the open transaction, throws StateError naming the file: such a statement would run
// unsynchronised or silently join a transaction that is not its own.
class SqliteConnection {
public:
    enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

    // Throws SqliteError when the file cannot be opened.
    explicit SqliteConnection(const QString& path, OpenMode mode = OpenMode::ReadWriteCreate);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    const QString& path() const { return path_; }
    bool isOpen() const { return database_ != nullptr; }
    // Unique among the connections this process opens, so per-connection memos never mistake
    // a new connection for an old one at the same address.
    std::uint64_t serial() const { return serial_; }
    // Closes now; later calls throw SqliteClosedError.
    void close();

    // Runs one or more statements without parameters.
    void exec(const QString& sql);
    SqliteStatement prepare(const QString& sql);
    // Runs one statement with positional parameters; returns the changed row count.
    int execute(const QString& sql, const std::vector<SqliteValue>& parameters = {});
    std::vector<SqliteRow> query(const QString& sql, const std::vector<SqliteValue>& parameters = {});
    std::optional<SqliteRow> queryOne(const QString& sql, const std::vector<SqliteValue>& parameters = {});
    // First column of the first row; empty when there is no row or it is NULL.
    std::optional<std::int64_t> queryInt64(const QString& sql, const std::vector<SqliteValue>& parameters = {});
    std::optional<QString> queryText(const QString& sql, const std::vector<SqliteValue>& parameters = {});
    // The same three through a statement prepared once per connection and kept until close(),
    // for hot paths that run one SQL text many times. Not reentrant for the same text.
    int executeCached(const QString& sql, const std::vector<SqliteValue>& parameters = {});
    std::vector<SqliteRow> queryCached(const QString& sql, const std::vector<SqliteValue>& parameters = {});
    std::optional<SqliteRow> queryOneCached(const QString& sql, const std::vector<SqliteValue>& parameters = {});
    // Hands each result row's statement to `onRow`, building no row record; returns the count.
    int queryEachCached(const QString& sql, const std::vector<SqliteValue>& parameters,
                        const std::function<void(const SqliteStatement&)>& onRow);
    // Finalizes every cached statement, e.g. when the connection is handed off but stays open.
    void clearStatementCache();
    // Number of statements the cache holds now.
    std::size_t cachedStatementCount() const { return statementCache_.size(); }
    // Beyond this many distinct texts the cache starts afresh, so SQL built with inlined
    // values cannot grow it without bound.
    static constexpr std::size_t kStatementCacheLimit = 256;

    std::int64_t lastInsertRowId() const;
    int changes() const;
    int userVersion();
    void setUserVersion(int version);
    bool tableExists(const QString& table);
    std::vector<QString> columnNames(const QString& table);
    void setBusyTimeout(int milliseconds);

    // The innermost open transaction guard of this connection, or nullptr.
    SqliteTransaction* currentTransaction() const;
    bool inTransaction() const { return !transactions_.empty(); }

    sqlite3* handle() const;
    QString lastErrorMessage() const;

private:
    friend class SqliteTransaction;
    friend class SqliteStatement;
    [[noreturn]] void throwError(int code, const QString& context) const;
    // The thread and loop-level guard, plus a transaction that SQLite ended on its own.
    void checkAccess() const;
    [[noreturn]] void refuseAccess(const char* reason) const;
    SqliteStatement& cachedStatement(const QString& sql, const std::vector<SqliteValue>& parameters);

    QString path_;
    const std::uint64_t serial_;
    sqlite3* database_ = nullptr;
    QThread* const owner_;
    std::vector<SqliteTransaction*> transactions_;
    // QThread::loopLevel() when the outermost open transaction began.
    int transactionLoopLevel_ = 0;
    std::unordered_map<QString, std::unique_ptr<SqliteStatement>> statementCache_;
};

// Guard of a transaction. The outermost guard of a connection begins it; a guard made while
// one is open is a SAVEPOINT inside it. Destroyed without commit(), a guard undoes its own
// writes only (the whole transaction when outermost); the failure that caused it goes on to
// the caller, who may catch it and commit the rest. A nested commit() keeps its writes for
// the enclosing guard; only the outermost commit makes them durable.
class SqliteTransaction {
public:
    enum class Mode { Deferred, Immediate, Exclusive };
    // `Whole`, on the outermost guard: the guards nested in it open no savepoint and join it,
    // for work that never goes on past a failure (a savepoint copies every page it touches
    // again). A nested guard that fails then spoils the whole: the outermost commit() rolls
    // everything back and throws, so a caller that catches the failure commits none of it.
    enum class Nesting { Savepoints, Whole };

    // The mode and the nesting apply to the outermost guard only.
    explicit SqliteTransaction(SqliteConnection& connection, Mode mode = Mode::Immediate,
                               Nesting nesting = Nesting::Savepoints);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Throws when called on a guard that is not the innermost open one.
    void commit();
    void rollback();

    bool isOutermost() const { return outer_ == nullptr; }
    // The enclosing guard, or nullptr when outermost.
    SqliteTransaction* outer() const { return outer_; }
    SqliteConnection& connection() const { return connection_; }
    // The guard that began the transaction (this one when outermost).
    SqliteTransaction& root();

    // After the outermost commit, when this guard's writes are part of it; in registration order.
    void onCommit(std::function<void()> callback);
    // Once this guard's writes are undone: by its own rollback or an enclosing one.
    void onRollback(std::function<void()> callback);
    // When this guard itself ends (a nested guard at its release or rollback), with whether it
    // committed. For holders that hand their state to the enclosing guard.
    void onEnd(std::function<void(bool committed)> callback);
    // Callbacks are caught when they throw, so the others still run.

private:
    void popFromConnection();
    void finish(bool committed);

    SqliteConnection& connection_;
    SqliteTransaction* const outer_;
    // Nested in a `Whole` transaction: no savepoint of its own.
    const bool isJoined_;
    const bool isWhole_;
    const QString savepoint_;
    bool done_ = false;
    // On the outermost guard: a joined guard failed, so nothing of it may commit.
    bool isSpoiled_ = false;
    std::vector<std::function<void()>> commitCallbacks_;
    std::vector<std::function<void()>> rollbackCallbacks_;
    std::vector<std::function<void(bool)>> endCallbacks_;
};

}  // namespace korvala
