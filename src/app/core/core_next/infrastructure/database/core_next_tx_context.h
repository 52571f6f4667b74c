#pragma once

#include <type_traits>

#include "platform/sqlite.h"

namespace korvala {

// The ambient core transaction. The connection wrapper keeps the stack of open transactions,
// so "ambient" means: a transaction is open on this connection. Work is synchronous on the main
// thread, so an open transaction always belongs to the current call chain.
class CoreNextTxContext {
public:
    // Where reads and single statements go: the connection, which carries its open transaction
    // when there is one, so a read inside another write sees its uncommitted rows.
    static SqliteConnection& executor(SqliteConnection& fallback) { return fallback; }

    // The transaction a body runs in, or nullptr outside one (for onCommit/onRollback).
    static SqliteTransaction* currentTransaction(SqliteConnection& connection) {
        return connection.currentTransaction();
    }

    // Runs `body(executor)` in one transaction: "BEGIN IMMEDIATE", or a savepoint inside an open
    // one. Commit on return; on an exception the body's own writes are undone and the exception
    // propagates, so a caller that catches it commits none of them. The outermost call first
    // passes the write gate, as every legacy write does: while the cut-over maintenance lock is
    // held or files are being replaced it throws before anything is opened.
    template <typename Body>
    static auto runInTransaction(SqliteConnection& executor, Body&& body)
        -> std::invoke_result_t<Body&, SqliteConnection&> {
        if (!executor.currentTransaction()) admitWrite();
        return runUngated(executor, std::forward<Body>(body));
    }

    // The same without the gate, for the cut-over's own copy into the core file, which runs
    // while the lock keeps everything else out.
    template <typename Body>
    static auto runMaintenanceTransaction(SqliteConnection& executor, Body&& body)
        -> std::invoke_result_t<Body&, SqliteConnection&> {
        return runUngated(executor, std::forward<Body>(body));
    }

    // Throws CutoffMaintenanceActiveException or DatabaseLockedException when writes are shut.
    static void admitWrite();

private:
    template <typename Body>
    static auto runUngated(SqliteConnection& executor, Body&& body) -> std::invoke_result_t<Body&, SqliteConnection&> {
        using Result = std::invoke_result_t<Body&, SqliteConnection&>;
        SqliteTransaction transaction(executor, SqliteTransaction::Mode::Immediate);
        if constexpr (std::is_void_v<Result>) {
            body(executor);
            transaction.commit();
        } else {
            Result result = body(executor);
            transaction.commit();
            return result;
        }
    }
};

}  // namespace korvala
