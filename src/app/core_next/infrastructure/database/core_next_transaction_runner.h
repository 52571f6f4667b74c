#pragma once

#include <memory>

#include "domain/repositories/i_db_transaction_runner.h"
#include "platform/sqlite.h"

namespace korvala {

// The transaction runner of the core database: services that wrap several repository calls in
// transaction() get one core transaction, which the repositories join. Shares the connection
// of the core handle; never closes it.
class CoreNextTransactionRunner final : public IDbTransactionRunner {
public:
    explicit CoreNextTransactionRunner(std::shared_ptr<SqliteConnection> connection);

protected:
    void runTransaction(const std::function<void()>& body) override;

private:
    const std::shared_ptr<SqliteConnection> connection_;
};

}  // namespace korvala
