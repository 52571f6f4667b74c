#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "platform/timestamp.h"

namespace korvala {

enum class SyncStatus { idle, syncing, success, error };

QString toString(SyncStatus status);

// The sync outcome the screens watch.
struct SyncState {
    SyncStatus status = SyncStatus::idle;
    // Mutations acknowledged (legacy) or changes applied (core) by the last good pass.
    std::optional<int> lastSyncedCount;
    std::optional<QString> lastError;
    std::optional<QString> userFriendlyError;
    std::optional<Timestamp> lastSyncAt;
    int pendingOutboxCount = 0;
    int unresolvedConflictCount = 0;
    // Pulled changes the last good pass left waiting, by entity type (a type this build does
    // not know, a change held back by local edits or refused for a data reason).
    QMap<QString, int> parkedChanges;

    // All parked changes, whatever their type.
    int parkedChangeCount() const;

    struct Changes {
        std::optional<SyncStatus> status{};
        std::optional<int> lastSyncedCount{};
        std::optional<QString> lastError{};
        std::optional<QString> userFriendlyError{};
        std::optional<Timestamp> lastSyncAt{};
        std::optional<int> pendingOutboxCount{};
        std::optional<int> unresolvedConflictCount{};
        std::optional<QMap<QString, int>> parkedChanges{};
        // Drops both error texts, winning over any given here.
        bool clearError = false;
    };
    // A missing field keeps its value, so the last count and time can never be cleared here.
    [[nodiscard]] SyncState copyWith(const Changes& changes) const;

    bool operator==(const SyncState&) const = default;
};

}  // namespace korvala
