#include "infrastructure/repositories/sql_text.h"

#include <QStringList>

#include "config/turkish_normalization.h"

namespace korvala::sql_text {


QString placeholders(int count) {
    QStringList marks;
    marks.reserve(count);
    for (int i = 0; i < count; ++i) marks.append(QStringLiteral("?"));
    return marks.join(QChar(u','));
}

QString foldedColumn(const QString& column) { return QStringLiteral("search_fold(%1)").arg(column); }


QString containsPattern(const QString& text) { return QStringLiteral("%") + escapeLike(text) + QStringLiteral("%"); }

QString foldForSearch(const QString& text) { return TurkishNormalization::normalizeTurkish(text); }

Json valueToJson(const SqliteValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* text = std::get_if<QString>(&value)) return toStd(*text);
    if (const auto* blob = std::get_if<QByteArray>(&value)) return blob->toBase64().toStdString();
    return nullptr;
}

Json rowToJson(const SqliteRow& row) {
    Json map = Json::object();
    for (int i = 0; i < row.size(); ++i) map[toStd(row.name(i))] = valueToJson(row.at(i));
    return map;
}

SqliteValue toSqlValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return std::monostate{};
    case Json::value_t::boolean:
        return static_cast<std::int64_t>(value.get<bool>() ? 1 : 0);
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned:
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::binary:
    case Json::value_t::object:
    case Json::value_t::array:
        return dumpJson(value);
    }
    return std::monostate{};
}

}  // namespace korvala::sql_text
