/*
 * Defines the states of the realtime connection, their text names and a notifier that holds the
 * current one. The notifier starts as disconnected and changes only through set.
 */
#pragma once

#include <QString>

#include "platform/state/state_notifier.h"

namespace korvala {

enum class RealtimeStatus { disconnected, connecting, connected, reconnecting };

inline QString toString(RealtimeStatus status) {
    switch (status) {
        case RealtimeStatus::disconnected: return QStringLiteral("disconnected");
        case RealtimeStatus::connecting: return QStringLiteral("connecting");
        case RealtimeStatus::connected: return QStringLiteral("connected");
        case RealtimeStatus::reconnecting: return QStringLiteral("reconnecting");
    }
    // Reached only by a value outside the enumerators. With no default in the switch, compilers
    // can warn when a new status lacks a case.
    return QStringLiteral("disconnected");
}

// The realtime connection's status as the screens see it.
class ConnectionStateNotifier final : public StateNotifier<RealtimeStatus> {
public:
    ConnectionStateNotifier() : StateNotifier(RealtimeStatus::disconnected) {}
    void set(RealtimeStatus status) { setState(status); }
};

}  // namespace korvala
