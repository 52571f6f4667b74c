#include "domain/services/event_holding_transaction_runner.h"

#include "domain/events/event_publisher.h"
#include "platform/sqlite.h"

namespace korvala {

void EventHoldingTransactionRunner::runTransaction(const std::function<void()>& body) {
    inner_.transaction([&] {
        // Holding a transaction that is already held (a joined one) is a no-op.
        if (SqliteTransaction* running = connection_().currentTransaction()) publisher_.holdUntilEnd(*running);
        body();
    });
}

}  // namespace korvala
