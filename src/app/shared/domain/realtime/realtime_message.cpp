#include "domain/realtime/realtime_message.h"

#include "platform/errors.h"

namespace korvala {

namespace {

std::optional<QString> optionalText(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw ArgumentError(QStringLiteral("realtime_field_type: ") + QString::fromLatin1(key));
    return fromStd(found->get<std::string>());
}

QString text(const Json& map, const char* key) { return optionalText(map, key).value_or(QString()); }

}  // namespace

RealtimeMessage RealtimeMessage::fromMap(const Json& map) {
    if (!map.is_object()) throw ArgumentError(QStringLiteral("realtime_message_not_object"));
    RealtimeMessage message;
    message.action = optionalText(map, "action");
    message.topic = optionalText(map, "topic");
    message.correlationId = optionalText(map, "correlationId");
    message.status = optionalText(map, "status");
    message.message = optionalText(map, "message");
    message.event = optionalText(map, "event");
    const auto data = map.find("data");
    if (data != map.end() && !data->is_null()) {
        if (!data->is_object()) throw ArgumentError(QStringLiteral("realtime_field_type: data"));
        message.data = *data;
    }
    return message;
}

Json RealtimeMessage::toMap() const {
    Json map = Json::object();
    const auto put = [&map](const char* key, const std::optional<QString>& value) {
        if (value) map[key] = toStd(*value);
    };
    put("action", action);
    put("topic", topic);
    put("correlationId", correlationId);
    put("status", status);
    put("message", message);
    put("event", event);
    if (data) map["data"] = *data;
    return map;
}

RealtimeMessage RealtimeMessage::subscribe(const QString& topic, const QString& correlationId) {
    RealtimeMessage message;
    message.action = QStringLiteral("subscribe");
    message.topic = topic;
    message.correlationId = correlationId;
    return message;
}

RealtimeMessage RealtimeMessage::ping() {
    RealtimeMessage message;
    message.action = QStringLiteral("ping");
    return message;
}

RealtimeEvent RealtimeEvent::fromMap(const Json& map, const Clock& clock) {
    if (!map.is_object()) throw ArgumentError(QStringLiteral("realtime_event_not_object"));
    RealtimeEvent event;
    event.id = text(map, "id");
    event.type = text(map, "type");
    event.tenantId = text(map, "tenantId");
    event.correlationId = text(map, "correlationId");
    const std::optional<QString> time = optionalText(map, "timestamp");
    const std::optional<Timestamp> parsed = time ? Timestamp::parse(*time) : std::nullopt;
    event.timestamp = parsed.value_or(clock.now());
    const auto payload = map.find("payload");
    if (payload != map.end() && !payload->is_null()) {
        if (!payload->is_object()) throw ArgumentError(QStringLiteral("realtime_field_type: payload"));
        event.payload = *payload;
    }
    const auto version = map.find("version");
    if (version != map.end() && !version->is_null()) {
        if (!version->is_number_integer()) throw ArgumentError(QStringLiteral("realtime_field_type: version"));
        event.version = version->get<int>();
    }
    return event;
}

Json RealtimeEvent::toMap() const {
    return Json{{"id", toStd(id)},           {"type", toStd(type)},       {"tenantId", toStd(tenantId)},
                {"timestamp", toStd(timestamp.toUtcIso())}, {"payload", payload}, {"version", version},
                {"correlationId", toStd(correlationId)}};
}

QString RealtimeEvent::toString() const {
    return QStringLiteral("RealtimeEvent(id: %1, type: %2, tenantId: %3, correlationId: %4)").arg(id, type, tenantId, correlationId);
}

}  // namespace korvala
