/*
 * Names a sync status for display or storage and derives a new sync state from an old one.
 * copyWith starts from a full copy and overlays what the caller set, so the original stays
 * untouched.
 */
#include "infrastructure/sync_v4/sync_state.h"

namespace korvala {

QString toString(SyncStatus status) {
    switch (status) {
        case SyncStatus::idle: return QStringLiteral("idle");
        case SyncStatus::syncing: return QStringLiteral("syncing");
        case SyncStatus::success: return QStringLiteral("success");
        case SyncStatus::error: return QStringLiteral("error");
    }
    // Reached just for a value outside the four enumerators, such as one cast from an integer.
    return QStringLiteral("idle");
}

int SyncState::parkedChangeCount() const {
    int count = 0;
    // Adds across types: product 2 and order 1 give 3, and an empty map gives 0.
    for (const int perType : parkedChanges) count += perType;
    return count;
}

SyncState SyncState::copyWith(const Changes& changes) const {
    SyncState next = *this;
    if (changes.status) next.status = *changes.status;
    if (changes.lastSyncedCount) next.lastSyncedCount = changes.lastSyncedCount;
    if (changes.lastSyncAt) next.lastSyncAt = changes.lastSyncAt;
    if (changes.pendingOutboxCount) next.pendingOutboxCount = *changes.pendingOutboxCount;
    if (changes.unresolvedConflictCount) next.unresolvedConflictCount = *changes.unresolvedConflictCount;
    if (changes.parkedChanges) next.parkedChanges = *changes.parkedChanges;
    if (changes.clearError) {
        next.lastError.reset();
        next.userFriendlyError.reset();
    } else {
        if (changes.lastError) next.lastError = changes.lastError;
        if (changes.userFriendlyError) next.userFriendlyError = changes.userFriendlyError;
    }
    return next;
}

}  // namespace korvala
