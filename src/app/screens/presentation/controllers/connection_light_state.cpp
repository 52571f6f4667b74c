/*
 * Maps the realtime status and the sync state to one light, testing the gravest condition first
 * and returning at the first match. It keeps no state, so equal inputs give equal looks, and
 * reordering the tests changes which condition wins.
 */
#include "presentation/controllers/connection_light_state.h"

#include <QStringList>

namespace korvala {

ConnectionLightLook ConnectionLightLook::of(RealtimeStatus realtime, const SyncState& sync) {
    const QString offline = QStringLiteral("Çevrimdışı");
    if (realtime == RealtimeStatus::disconnected) return {offline, offline, Symbol::cloudOff, Tone::offline};
    // The realtime link may be up here; the label still reads offline and the tooltip alone tells
    // the two cases apart.
    if (sync.status == SyncStatus::error) return {QStringLiteral("Bağlantı sorunu"), offline, Symbol::cloudOff, Tone::offline};
    if (sync.status == SyncStatus::syncing) {
        const QString syncing = QStringLiteral("Eşitleniyor");
        return {syncing, syncing, Symbol::syncArrows, Tone::syncing};
    }
    const bool isConnecting = realtime == RealtimeStatus::connecting || realtime == RealtimeStatus::reconnecting;
    if (isConnecting || sync.pendingOutboxCount > 0) {
        // Pending work takes the tooltip over the connection: reconnecting with 3 pending shows "3
        // bekleyen işlem".
        const QString tip = sync.pendingOutboxCount > 0
                                ? QString::number(sync.pendingOutboxCount) + QStringLiteral(" bekleyen işlem")
                                : QStringLiteral("Bağlanıyor");
        return {tip, QStringLiteral("Bekliyor"), Symbol::cloudUpload, Tone::waiting};
    }
    const QString connected = QStringLiteral("Bağlı");
    // Parked changes leave label, symbol and tone as connected; they add a second tooltip line
    // listing every key with its count.
    if (sync.parkedChangeCount() == 0) return {connected, connected, Symbol::cloudDone, Tone::connected};
    QStringList types;
    for (auto it = sync.parkedChanges.cbegin(); it != sync.parkedChanges.cend(); ++it) {
        types << it.key() + u' ' + QString::number(it.value());
    }
    const QString tip = connected + u'\n' + QString::number(sync.parkedChangeCount()) +
                        QStringLiteral(" sunucu değişikliği bekletiliyor: ") + types.join(QStringLiteral(", "));
    return {tip, connected, Symbol::cloudDone, Tone::connected};
}

}  // namespace korvala
