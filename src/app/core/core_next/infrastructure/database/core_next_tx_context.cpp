/*
 * Hands core writes to DatabaseManager's write gate, keeping that dependency out of the template
 * header.
 */
#include "core_next/infrastructure/database/core_next_tx_context.h"

#include "infrastructure/database/database_manager.h"

namespace korvala {

void CoreNextTxContext::admitWrite() {
    DatabaseManager::waitForWriteLock(QStringLiteral("CoreNextTxContext.runInTransaction"));
}

}  // namespace korvala
