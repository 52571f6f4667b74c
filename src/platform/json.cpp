#include "platform/json.h"

#include "platform/errors.h"
#include "platform/nesting_limit.h"

namespace korvala {

namespace {

// Scanned before parsing: every later dump or copy of the value recurses once per level.
bool isJsonNestedTooDeep(const QByteArray& text) {
    // Brackets inside strings do not nest; an escaped quote does not end the string.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNestingDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

Json parseJson(const QByteArray& text) {
    if (isJsonNestedTooDeep(text)) throw ArgumentError(QStringLiteral("json_nesting_too_deep"));
    auto parsed = tryParseJson(text);
    if (!parsed) throw ArgumentError(QStringLiteral("invalid_json"));
    return std::move(*parsed);
}

Json parseJson(const QString& text) { return parseJson(text.toUtf8()); }

std::optional<Json> tryParseJson(const QByteArray& text) {
    if (isJsonNestedTooDeep(text)) return std::nullopt;
    Json value = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<JsonObjectWithinLimit> tryParseJsonObjectWithinLimit(const QByteArray& text) {
    if (!isJsonNestedTooDeep(text)) {
        std::optional<Json> parsed = tryParseJson(text);
        if (!parsed || !parsed->is_object()) return std::nullopt;
        return JsonObjectWithinLimit{std::move(*parsed), {}};
    }
    // The callback is told how many containers are open around each event; a container that
    // would be one level too many is refused, and the parser then skips its content unbuilt.
    QStringList tooDeep;
    QString member;
    const Json::parser_callback_t keepWithinLimit = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1) member = jsonToQString(parsed);
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (!opens || depth < kMaxNestingDepth) return true;
        if (tooDeep.isEmpty() || tooDeep.last() != member) tooDeep.append(member);
        return false;
    };
    Json value = Json::parse(text.constData(), text.constData() + text.size(), keepWithinLimit, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    // What was built of such a member is cut at the limit: it goes whole.
    for (const QString& key : tooDeep) value.erase(toStd(key));
    return JsonObjectWithinLimit{std::move(value), std::move(tooDeep)};
}

QByteArray dumpJsonBytes(const Json& value) {
    // Replacement keeps a stray invalid byte from throwing halfway through a write.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString dumpJson(const Json& value) { return QString::fromUtf8(dumpJsonBytes(value)); }

QString jsonString(const Json& object, const char* key, const QString& fallback) {
    if (!object.is_object()) return fallback;
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    return jsonToQString(*found, fallback);
}

QString jsonToQString(const Json& value, const QString& fallback) {
    if (!value.is_string()) return fallback;
    return QString::fromStdString(value.get_ref<const std::string&>());
}

}  // namespace korvala
