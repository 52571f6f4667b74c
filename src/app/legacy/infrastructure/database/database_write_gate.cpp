/*
 * Keeps the process-wide state that decides whether a write to the legacy database may start, and
 * the checks that read it. waitForWriteLock asks the cut-over lock first, then the backup flag,
 * then the catalogue import flag, and throws at the first that refuses. CatalogImportWriteHold
 * raises the import flag when acquired and clears it on release, so the flag follows the life of
 * the hold. The free functions look at the cut-over lock alone.
 */
#include "infrastructure/database/database_write_gate.h"

#include <atomic>
#include <cmath>

#include "infrastructure/database/database_exceptions.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

struct GateState {
    // Set by whichever thread copies or replaces the files; read by writers on any thread.
    std::atomic<bool> isBackupInProgress = false;
    std::atomic<bool> isCatalogImportWriting = false;
    std::shared_ptr<CutoffMaintenanceLock> lock;
    std::optional<QString> coreNextPathOverride;
    Sleeper* sleeper = nullptr;
};

// Built on first use; C++ makes other threads wait for that construction, so callers need no
// start-up order.
GateState& gate() {
    static GateState state;
    return state;
}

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

// The pointer is not owned: a sleeper set here must stay alive until it is replaced. Null brings
// back the real one.
void DatabaseManager::setSleeper(Sleeper* sleeper) { gate().sleeper = sleeper; }
Sleeper& DatabaseManager::sleeper() { return gate().sleeper ? *gate().sleeper : RealSleeper::instance(); }

// Refuses at once instead of polling: the flag is held only while files are replaced, by a
// stretch of work that a pause on this thread cannot shorten (or that runs on this very thread).
void DatabaseManager::waitForWriteLock(const QString& operation) {
    // The local copy keeps the lock object alive through the call, even if the global one is
    // replaced meanwhile.
    if (const auto lock = gate().lock; lockBlocksWrites(lock)) lock->assertWritePermitted(operation);
    if (gate().isBackupInProgress.load()) throw DatabaseLockedException();
    if (gate().isCatalogImportWriting.load()) throw CatalogImportActiveException();
}

bool DatabaseManager::isDatabaseLocked(const std::exception& error) {
    return errorCodeOf(error) == AppErrorCode::lockedBusy;
}

// Grows the pause by half and keeps it within 100 to 2000 ms: 0 gives 100, 100 gives 150, 225
// gives 338 (337.5 rounded), and 1713 gives 2570, cut to 2000.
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

std::shared_ptr<CatalogImportWriteHold> CatalogImportWriteHold::acquire(const QString& operation) {
    // Asked before the other gates, so a second import gets its own message whatever else is
    // blocking.
    if (gate().isCatalogImportWriting.load()) throw StateError(kSecondImport);
    if (const auto lock = gate().lock; lockBlocksWrites(lock)) lock->assertWritePermitted(operation);
    if (gate().isBackupInProgress.load()) throw DatabaseLockedException();
    bool expected = false;
    // Two threads can both pass the load above; the exchange lets one of them through and gives
    // the other the same error.
    if (!gate().isCatalogImportWriting.compare_exchange_strong(expected, true)) throw StateError(kSecondImport);
    return std::shared_ptr<CatalogImportWriteHold>(new CatalogImportWriteHold());
}

bool CatalogImportWriteHold::isHeld() { return gate().isCatalogImportWriting.load(); }

void CatalogImportWriteHold::release() {
    // Only the first release clears the shared flag. Without this, the destructor of a hold
    // released earlier could clear the flag of a newer import.
    if (!isReleased_.exchange(true)) gate().isCatalogImportWriting.store(false);
}

CatalogImportWriteHold::~CatalogImportWriteHold() { release(); }

}  // namespace korvala
