/*
 * Chooses the texts, symbol and tone of the connection light from the realtime status and the sync
 * state. The first matching check wins, so their order is the priority: disconnected, sync error,
 * syncing, waiting, and connected when nothing else applies.
 */
#include "presentation/controllers/connection_light_state.h"

namespace korvala {

ConnectionLightLook ConnectionLightLook::of(RealtimeStatus realtime, const SyncState& sync) {
    const QString offline = QStringLiteral("Çevrimdışı");
    if (realtime == RealtimeStatus::disconnected) return {offline, offline, Symbol::cloudOff, Tone::offline};
    if (sync.status == SyncStatus::error) return {QStringLiteral("Bağlantı sorunu"), offline, Symbol::cloudOff, Tone::offline};
    if (sync.status == SyncStatus::syncing) {
        const QString syncing = QStringLiteral("Eşitleniyor");
        return {syncing, syncing, Symbol::syncArrows, Tone::syncing};
    }
    const bool isConnecting = realtime == RealtimeStatus::connecting || realtime == RealtimeStatus::reconnecting;
    if (isConnecting || sync.pendingOutboxCount > 0) {
        // The count goes before the connection step: reconnecting with 3 changes pending shows "3
        // bekleyen işlem", and "Bağlanıyor" appears only with none pending.
        const QString tip = sync.pendingOutboxCount > 0
                                ? QString::number(sync.pendingOutboxCount) + QStringLiteral(" bekleyen işlem")
                                : QStringLiteral("Bağlanıyor");
        return {tip, QStringLiteral("Bekliyor"), Symbol::cloudUpload, Tone::waiting};
    }
    const QString connected = QStringLiteral("Bağlı");
    return {connected, connected, Symbol::cloudDone, Tone::connected};
}

}  // namespace korvala
