#pragma once

#include "domain/repositories/i_db_transaction_runner.h"
#include "infrastructure/database/db_executor.h"

namespace korvala {

// The way legacy repositories reach the database: the nine statements plus transactions
// (`transaction` of IDbTransactionRunner). Calls made inside a transaction find it by
// themselves; events published inside are delivered after the outermost commit.
class DbGateway : public DbExecutor, public IDbTransactionRunner {};

}  // namespace korvala
