#pragma once

#include <QString>

#include "infrastructure/realtime/realtime_status.h"
#include "infrastructure/sync_v4/sync_state.h"

namespace korvala {

// What the connection light shows; the first matching row of its table decides.
struct ConnectionLightLook {
    enum class Symbol { cloudOff, syncArrows, cloudUpload, cloudDone };
    enum class Tone { offline, syncing, waiting, connected };

    QString toolTip;
    QString label;
    Symbol symbol = Symbol::cloudOff;
    Tone tone = Tone::offline;

    bool operator==(const ConnectionLightLook&) const = default;

    static ConnectionLightLook of(RealtimeStatus realtime, const SyncState& sync);
};

}  // namespace korvala
