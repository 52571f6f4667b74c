#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// A control message of the realtime socket: subscribe and ping from the shop, pong from the cloud.
struct RealtimeMessage {
    std::optional<QString> action;
    std::optional<QString> topic;
    std::optional<QString> correlationId;
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<QString> event;
    std::optional<Json> data;

    // Throws ArgumentError for a value of the wrong type.
    static RealtimeMessage fromMap(const Json& map);
    // In field order, absent fields left out.
    Json toMap() const;
    QString toJson() const { return dumpJson(toMap()); }

    static RealtimeMessage subscribe(const QString& topic, const QString& correlationId);
    static RealtimeMessage ping();

    bool operator==(const RealtimeMessage&) const = default;
};

// A notice pushed by the cloud; the data itself always comes with the next sync pass.
struct RealtimeEvent {
    QString id;
    QString type;
    QString tenantId;
    Timestamp timestamp;
    Json payload = Json::object();
    int version = 1;
    QString correlationId;

    // Throws ArgumentError for a value of the wrong type; a missing or unreadable time is now.
    static RealtimeEvent fromMap(const Json& map, const Clock& clock = SystemClock::instance());
    Json toMap() const;
    QString toJson() const { return dumpJson(toMap()); }
    QString toString() const;

    bool operator==(const RealtimeEvent&) const = default;
};

}  // namespace korvala
