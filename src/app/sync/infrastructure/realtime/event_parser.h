#pragma once

#include <QString>
#include <optional>

#include "domain/realtime/realtime_message.h"

namespace korvala {

// Reads the texts of the realtime socket. Never throws: anything unreadable is none.
class EventParser {
public:
    EventParser() = delete;

    static std::optional<RealtimeMessage> parseRawMessage(const QString& text);
    // Only an object that has `type`, `tenantId` and `payload`, each of the right type.
    static std::optional<RealtimeEvent> parseEvent(const QString& text);
};

}  // namespace korvala
