#pragma once

#include <functional>

#include "domain/repositories/i_db_transaction_runner.h"

namespace korvala {

class DbGateway;
class EventPublisher;
class SqliteConnection;

// The legacy gateway as a transaction runner, so services written against
// IDbTransactionRunner run on the legacy database unchanged.
class GatewayTransactionRunner final : public IDbTransactionRunner {
public:
    // The gateway must outlive the runner.
    explicit GatewayTransactionRunner(DbGateway& gateway) : gateway_(gateway) {}

protected:
    void runTransaction(const std::function<void()>& body) override;

private:
    DbGateway& gateway_;
};

// Wraps a runner so that domain events published inside its transactions reach listeners only
// after the outermost commit and are dropped on rollback. `connection` names the connection the
// inner runner opens its transaction on (it may change after a reset, hence a function).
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
