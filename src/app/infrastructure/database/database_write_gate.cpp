/*
 * Holds database writes back while a backup runs or a cut-over is in progress. One process-wide
 * state keeps the backup flag, the maintenance lock and the sleeper, and waitForWriteLock polls
 * it: a backup is waited out, while a cut-over is handed to the lock's assertWritePermitted. The
 * free functions at the end look only at the lock, so a running backup does not count for them.
 */
#include "infrastructure/database/database_write_gate.h"

#include <cmath>

#include "infrastructure/database/database_exceptions.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

struct GateState {
    bool isBackupInProgress = false;
    std::shared_ptr<CutoffMaintenanceLock> lock;
    std::optional<QString> coreNextPathOverride;
    Sleeper* sleeper = nullptr;
};

GateState& gate() {
    static GateState state;
    return state;
}

// With no lock installed nothing is blocked; with one, any phase other than idle blocks.
bool lockBlocksWrites(const std::shared_ptr<CutoffMaintenanceLock>& lock) {
    return lock && lock->state().phase != CutoffMaintenancePhase::idle;
}

}  // namespace

bool DatabaseManager::isBackupInProgress() { return gate().isBackupInProgress; }
void DatabaseManager::setBackupInProgress(bool value) { gate().isBackupInProgress = value; }
std::shared_ptr<CutoffMaintenanceLock> DatabaseManager::globalCutoffMaintenanceLock() { return gate().lock; }
void DatabaseManager::setGlobalCutoffMaintenanceLock(std::shared_ptr<CutoffMaintenanceLock> lock) {
    gate().lock = std::move(lock);
}
std::optional<QString> DatabaseManager::coreNextDatabasePathOverride() { return gate().coreNextPathOverride; }
void DatabaseManager::setCoreNextDatabasePathOverride(std::optional<QString> path) {
    gate().coreNextPathOverride = std::move(path);
}

// The sleeper is borrowed and must outlive its use here; null goes back to the real one.
void DatabaseManager::setSleeper(Sleeper* sleeper) { gate().sleeper = sleeper; }
Sleeper& DatabaseManager::sleeper() { return gate().sleeper ? *gate().sleeper : RealSleeper::instance(); }

void DatabaseManager::waitForWriteLock(const QString& operation) {
    if (const auto lock = gate().lock; lockBlocksWrites(lock)) lock->assertWritePermitted(operation);
    // The last try throws instead of sleeping, so 600 tries give 599 sleeps of 50 ms, about 30
    // seconds, and 2 tries give a single sleep.
    const int tryLimit = inMemorySwitch() ? 2 : 600;
    int tries = 0;
    while (true) {
        // Read again on each turn because a lock can be installed or replaced during the wait; the
        // local copy keeps it alive while it is used.
        const auto lock = gate().lock;
        if (!gate().isBackupInProgress && !lockBlocksWrites(lock)) return;
        // The cut-over may have started while this write waited for a backup.
        if (lockBlocksWrites(lock)) lock->assertWritePermitted(operation);
        if (++tries >= tryLimit) throw DatabaseLockedException();
        sleeper().sleep(std::chrono::milliseconds(50));
    }
}

bool DatabaseManager::isDatabaseLocked(const std::exception& error) {
    if (dynamic_cast<const DatabaseLockedException*>(&error)) return true;
    if (const auto* sqlite = dynamic_cast<const SqliteError*>(&error); sqlite && sqlite->isLockError()) return true;
    // Errors that arrive as another type are recognised by their text, which is lowered first, so
    // the markers must be lower case.
    const QString text = QString::fromUtf8(error.what()).toLower();
    for (const char* marker : {"database is locked", "sqlite_error: 5", "sqlite_error: 261", "code 5", "code 261",
                               "sqlite_busy"}) {
        if (text.contains(QLatin1String(marker))) return true;
    }
    return false;
}

// A delay of 100 grows to 150, 225 and then 338 (337.5 rounded); 0 becomes 100, and 1713 stops at
// 2000.
int DatabaseManager::nextRetryDelayMs(int currentMs) {
    const int next = static_cast<int>(std::lround(currentMs * 1.5));
    return std::clamp(next, 100, 2000);
}

void assertCutoffMaintenanceWritePermitted(const QString& operation) {
    const auto lock = DatabaseManager::globalCutoffMaintenanceLock();
    if (lock) lock->assertWritePermitted(operation);
}

bool isCutoffMaintenanceWritePermitted() {
    return !lockBlocksWrites(DatabaseManager::globalCutoffMaintenanceLock());
}

CutoffMaintenanceState currentCutoffMaintenanceState() {
    const auto lock = DatabaseManager::globalCutoffMaintenanceLock();
    return lock ? lock->state() : CutoffMaintenanceState::idleState();
}

}  // namespace korvala
