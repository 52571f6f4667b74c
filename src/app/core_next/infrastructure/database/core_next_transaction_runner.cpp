/*
 * Runs a caller's body in a transaction on the shared core connection, by way of
 * CoreNextTxContext.
 */
#include "core_next/infrastructure/database/core_next_transaction_runner.h"

#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "platform/errors.h"

namespace korvala {

CoreNextTransactionRunner::CoreNextTransactionRunner(std::shared_ptr<SqliteConnection> connection)
    : connection_(std::move(connection)) {
    // Refusing null here lets runTransaction() dereference the pointer unchecked; the member is
    // const, so it cannot become null later.
    if (!connection_) throw ArgumentError(QStringLiteral("core_database_connection_missing"));
}

void CoreNextTransactionRunner::runTransaction(const std::function<void()>& body) {
    CoreNextTxContext::runInTransaction(*connection_, [&body](SqliteConnection&) { body(); });
}

}  // namespace korvala
