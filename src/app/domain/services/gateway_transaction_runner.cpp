#include "domain/services/gateway_transaction_runner.h"

#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway.h"
#include "platform/sqlite.h"

namespace korvala {

void GatewayTransactionRunner::runTransaction(const std::function<void()>& body) { gateway_.transaction(body); }

void EventHoldingTransactionRunner::runTransaction(const std::function<void()>& body) {
    inner_.transaction([&] {
        // A rerun after a lock error opens a new transaction; holding again is then needed and
        // holding a joined one is a no-op.
        if (SqliteTransaction* running = connection_().currentTransaction()) publisher_.holdUntilEnd(*running);
        body();
    });
}

}  // namespace korvala
