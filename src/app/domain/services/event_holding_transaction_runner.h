#pragma once

#include <functional>

#include "domain/repositories/i_db_transaction_runner.h"

namespace korvala {

class EventPublisher;
class SqliteConnection;

// Wraps a runner that does not hold events itself (the core database's) so that domain events
// published inside its transactions reach listeners only after the outermost commit and are
// dropped on rollback, as the legacy gateway does. `connection` names the connection the inner
// runner opens its transaction on (a function, as it may change after a reset).
class EventHoldingTransactionRunner final : public IDbTransactionRunner {
public:
    using ConnectionAccess = std::function<SqliteConnection&()>;

    // `inner` and `publisher` must outlive the runner.
    EventHoldingTransactionRunner(IDbTransactionRunner& inner, ConnectionAccess connection, EventPublisher& publisher)
        : inner_(inner), connection_(std::move(connection)), publisher_(publisher) {}

protected:
    void runTransaction(const std::function<void()>& body) override;

private:
    IDbTransactionRunner& inner_;
    const ConnectionAccess connection_;
    EventPublisher& publisher_;
};

}  // namespace korvala
