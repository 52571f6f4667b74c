/*
 * Settles the outbox rows an interrupted run left behind, using two updates in one transaction and
 * returning how many rows each changed.
 */
#include "infrastructure/bootstrap/crash_recovery_manager.h"

#include <QDebug>

#include "infrastructure/database/db_gateway.h"

namespace korvala {

CrashRecoverySummary CrashRecoveryManager::recoverInterruptedSyncJobs() {
    CrashRecoverySummary summary;
    db_.transaction([&] {
        // The two conditions cannot meet in one row: a "SENDING" row with 5 attempts is
        // dead-lettered here, one with 4 is requeued below.
        summary.deadLettered = db_.rawUpdate(
            QStringLiteral("UPDATE sync_outbox_v4 SET state = 'DEAD_LETTER' WHERE attempts >= ? AND state IN "
                           "('PENDING', 'SENDING', 'REJECTED', 'FAILED')"),
            {maxAttempts});
        summary.requeued = db_.rawUpdate(
            QStringLiteral("UPDATE sync_outbox_v4 SET state = 'PENDING' WHERE state = 'SENDING' AND attempts < ?"),
            {maxAttempts});
    });
    qDebug().noquote() << "[CrashRecoveryManager] dead-lettered" << summary.deadLettered << "requeued" << summary.requeued;
    return summary;
}

}  // namespace korvala
