#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace korvala {

// Insertion order is kept: payload key orders and hash inputs depend on it.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Parses JSON text; throws ArgumentError("invalid_json") on malformed input and
// ArgumentError("json_nesting_too_deep") past kMaxNestingDepth levels of arrays and objects.
Json parseJson(const QByteArray& text);
Json parseJson(const QString& text);
// Like parseJson, but a miss (malformed or too deep) is an empty optional.
std::optional<Json> tryParseJson(const QByteArray& text);

// An object read with its members nested past kMaxNestingDepth left out: those are never built,
// so nothing recurses on them, and their keys are named in file order.
struct JsonObjectWithinLimit {
    Json object;
    QStringList tooDeepKeys;
};
// A miss (malformed, or not an object) is an empty optional.
std::optional<JsonObjectWithinLimit> tryParseJsonObjectWithinLimit(const QByteArray& text);

// Compact text, UTF-8, no escaping of non-ASCII characters.
QString dumpJson(const Json& value);
QByteArray dumpJsonBytes(const Json& value);

// Reads a string member as QString; a missing key or a non-string gives the fallback.
QString jsonString(const Json& object, const char* key, const QString& fallback = {});
// A string value as QString; a non-string gives the fallback.
QString jsonToQString(const Json& value, const QString& fallback = {});

}  // namespace korvala
