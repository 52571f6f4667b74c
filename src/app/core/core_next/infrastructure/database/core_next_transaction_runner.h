#pragma once

#include <memory>

#include "domain/repositories/i_db_transaction_runner.h"
#include "platform/sqlite.h"

namespace korvala {

class EventPublisher;

// The transaction runner of the core database: services that wrap several repository calls in
// transaction() get one core transaction (a savepoint when nested), which the repositories
// join. Domain events published inside reach listeners after the outermost commit only. Shares
// the connection of the core handle; never closes it.
class CoreNextTransactionRunner final : public IDbTransactionRunner {
public:
    CoreNextTransactionRunner(std::shared_ptr<SqliteConnection> connection, std::shared_ptr<EventPublisher> publisher);

protected:
    void runTransaction(const std::function<void()>& body) override;
    void runWholeTransaction(const std::function<void()>& body) override;

private:
    void run(const std::function<void()>& body, SqliteTransaction::Nesting nesting);

    const std::shared_ptr<SqliteConnection> connection_;
    const std::shared_ptr<EventPublisher> publisher_;
};

}  // namespace korvala
