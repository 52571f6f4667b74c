/*
 * Turns statuses, search text and column names into SQL fragments with the arguments to bind, and
 * converts values between SQLite and JSON. The live counts take two steps: one function builds the
 * statement and its arguments in matching order, and the other hands them to the caller's query
 * function and spreads the resulting row over the caller's list. Nothing here opens a connection
 * or keeps state between calls.
 */
#include "infrastructure/repositories/sql_text.h"

#include <QStringList>
#include <algorithm>

#include "config/turkish_normalization.h"

namespace korvala::sql_text {


QString placeholders(int count) {
    QStringList marks;
    marks.reserve(count);
    for (int i = 0; i < count; ++i) marks.append(QStringLiteral("?"));
    return marks.join(QChar(u','));
}

// The name goes into the SQL text as it is, so it must be a fixed column name and never user
// input.
QString foldedColumn(const QString& column) { return QStringLiteral("search_fold(%1)").arg(column); }

// Arguments are bound by position, so they are added in the order their marks appear: the equality
// counts first, then the ranges. Statuses b, a give the arguments b, a for s0 and s1, then a, a,
// b, b for below a, between a and b, and above b.
LiveStatusCounts liveOrderStatusCounts(const std::vector<QString>& statuses) {
    const QString count = QStringLiteral("(SELECT COUNT(*) FROM orders WHERE COALESCE(is_deleted, 0) = 0 AND %1)");
    LiveStatusCounts statement;
    QStringList columns;
    for (const QString& status : statuses) {
        columns << count.arg(QStringLiteral("status = ?")) + QStringLiteral(" AS s%1").arg(columns.size());
        statement.args.emplace_back(status);
    }
    // The other statuses lie before, between and after these in the index's byte order.
    std::vector<QByteArray> bounds;
    // Sorted as UTF-8 bytes because QString compares UTF-16 units, which can order characters
    // differently from SQLite's byte comparison.
    for (const QString& status : statuses) bounds.push_back(status.toUtf8());
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    // Both files hold a status on every order.
    QStringList others;
    if (bounds.empty()) {
        others << count.arg(QStringLiteral("status IS NOT NULL"));
    } else {
        others << count.arg(QStringLiteral("status < ?"));
        statement.args.emplace_back(QString::fromUtf8(bounds.front()));
        for (std::size_t i = 1; i < bounds.size(); ++i) {
            others << count.arg(QStringLiteral("status > ? AND status < ?"));
            statement.args.emplace_back(QString::fromUtf8(bounds[i - 1]));
            statement.args.emplace_back(QString::fromUtf8(bounds[i]));
        }
        others << count.arg(QStringLiteral("status > ?"));
        statement.args.emplace_back(QString::fromUtf8(bounds.back()));
    }
    columns << others.join(QStringLiteral(" + ")) + QStringLiteral(" AS others");
    statement.sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
    return statement;
}

// The list needs its first entry, and the statuses after it must be distinct, since each one's
// count is added to the total. When the query gives no row, the counts stay as they were.
void readLiveStatusCounts(const std::function<std::vector<SqliteRow>(const LiveStatusCounts&)>& query,
                          std::vector<std::pair<QString, std::int64_t>>& counts) {
    std::vector<QString> statuses;
    for (std::size_t i = 1; i < counts.size(); ++i) statuses.push_back(counts[i].first);
    for (const SqliteRow& row : query(liveOrderStatusCounts(statuses))) {
        counts.front().second = row.int64Or(QStringLiteral("others"), 0);
        for (std::size_t i = 1; i < counts.size(); ++i) {
            // Entry i reads column i - 1, as the first entry has no column. With others 2, s0 3
            // and s1 4 the total ends at 9.
            counts[i].second = row.int64Or(QStringLiteral("s%1").arg(i - 1), 0);
            counts.front().second += counts[i].second;
        }
    }
}


// The outer percent signs are added after escaping, so they remain wildcards.
QString containsPattern(const QString& text) { return QStringLiteral("%") + escapeLike(text) + QStringLiteral("%"); }

QString foldForSearch(const QString& text) { return TurkishNormalization::normalizeTurkish(text); }

// Base64 text goes back through toSqlValue as text, not as a blob.
Json valueToJson(const SqliteValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* text = std::get_if<QString>(&value)) return toStd(*text);
    if (const auto* blob = std::get_if<QByteArray>(&value)) return blob->toBase64().toStdString();
    return nullptr;
}

// Columns sharing a name share one key, and the last one wins.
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
