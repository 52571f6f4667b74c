/*
 * Decodes a socket text in two stages, first to a JSON object and then through the model's
 * fromMap, turning a failure of either into an empty result.
 */
#include "infrastructure/realtime/event_parser.h"

namespace korvala {

std::optional<RealtimeMessage> EventParser::parseRawMessage(const QString& text) {
    const std::optional<Json> decoded = tryParseJson(text.toUtf8());
    if (!decoded || !decoded->is_object()) return std::nullopt;
    try {
        return RealtimeMessage::fromMap(*decoded);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<RealtimeEvent> EventParser::parseEvent(const QString& text) {
    const std::optional<Json> decoded = tryParseJson(text.toUtf8());
    if (!decoded || !decoded->is_object()) return std::nullopt;
    // Tests presence only: a key that holds null passes here, and its value is left to fromMap.
    for (const char* key : {"type", "tenantId", "payload"})
        if (!decoded->contains(key)) return std::nullopt;
    try {
        return RealtimeEvent::fromMap(*decoded);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace korvala
