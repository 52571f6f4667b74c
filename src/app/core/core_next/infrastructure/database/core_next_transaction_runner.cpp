/*
 * Wraps a caller's body in one immediate SQLite transaction and ties event delivery to how that
 * transaction ends. Both entry points share one path and differ only in the nesting mode they
 * pass.
 */
#include "core_next/infrastructure/database/core_next_transaction_runner.h"

#include "domain/events/event_publisher.h"
#include "platform/errors.h"

namespace korvala {

CoreNextTransactionRunner::CoreNextTransactionRunner(std::shared_ptr<SqliteConnection> connection,
                                                     std::shared_ptr<EventPublisher> publisher)
    : connection_(std::move(connection)), publisher_(std::move(publisher)) {
    // Checked once here, because run() dereferences both pointers without a test.
    if (!connection_) throw ArgumentError(QStringLiteral("core_database_connection_missing"));
    if (!publisher_) throw ArgumentError(QStringLiteral("event_publisher_missing"));
}

void CoreNextTransactionRunner::runTransaction(const std::function<void()>& body) {
    run(body, SqliteTransaction::Nesting::Savepoints);
}

void CoreNextTransactionRunner::runWholeTransaction(const std::function<void()>& body) {
    run(body, SqliteTransaction::Nesting::Whole);
}

void CoreNextTransactionRunner::run(const std::function<void()>& body, SqliteTransaction::Nesting nesting) {
    SqliteTransaction transaction(*connection_, SqliteTransaction::Mode::Immediate, nesting);
    // Must precede the body, so that events it publishes are already held. An exception from the
    // body skips commit().
    publisher_->holdUntilEnd(transaction);
    body();
    transaction.commit();
}

}  // namespace korvala
