/*
 * Builds the bodies and paths of the sync requests and reads the revision out of a reset's answer.
 * Nothing is sent from here: the functions keep no state and only turn values into JSON or text,
 * throwing when the input breaks a limit or has the wrong form.
 */
#include "infrastructure/sync_v4/sync_requests.h"

#include <QUrl>
#include <QUrlQuery>

#include "infrastructure/sync_v4/sync_value_rules.h"

namespace korvala {

namespace {

QString withQuery(const QString& path, const QList<QPair<QString, QString>>& items) {
    QUrlQuery query;
    // Encoded before QUrlQuery sees them: it would leave "+" and its own delimiters ambiguous.
    for (const auto& [key, value] : items) query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

}  // namespace

Json SyncRequests::pushBody(const QString& deviceId, const DbRows& outboxRows) {
    // Checked before any payload is parsed. Too many rows are refused, not cut short, so the
    // caller has to split the outbox into batches.
    if (outboxRows.size() > static_cast<size_t>(kMaxPushMutations))
        throw ArgumentError(QStringLiteral("too_many_mutations"));
    // Created explicitly as an array, so that no rows serialise as [] and not as null.
    Json mutations = Json::array();
    for (const SqliteRow& row : outboxRows) {
        std::optional<Json> payload = tryParseJson(row.textOr(QStringLiteral("payload")).toUtf8());
        // One unreadable payload fails the whole batch instead of being skipped. Valid JSON that
        // is not an object, such as [1], is refused as well.
        if (!payload || !payload->is_object()) throw ArgumentError(QStringLiteral("invalid_outbox_payload"));
        mutations.push_back(Json{{"mutation_id", toStd(row.textOr(QStringLiteral("mutation_id")))},
                                 {"entity_type", toStd(row.textOr(QStringLiteral("entity_type")))},
                                 {"entity_id", toStd(row.textOr(QStringLiteral("entity_id")))},
                                 {"operation", toStd(row.textOr(QStringLiteral("operation")))},
                                 {"base_revision", row.int64Or(QStringLiteral("base_revision"), 0)},
                                 {"payload", std::move(*payload)}});
    }
    return Json{{"device_id", toStd(deviceId)}, {"mutations", std::move(mutations)}};
}

// Cursor 120 and device "a b" give /api/v4/sync/pull?cursor=120&limit=…&device_id=a%20b, with
// kPullLimit as the limit.
QString SyncRequests::pullPath(std::int64_t cursor, const QString& deviceId) {
    return withQuery(QStringLiteral("/api/v4/sync/pull"), {{QStringLiteral("cursor"), QString::number(cursor)},
                                                           {QStringLiteral("limit"), QString::number(kPullLimit)},
                                                           {QStringLiteral("device_id"), deviceId}});
}

QString SyncRequests::bootstrapPath(const QString& deviceId) {
    return withQuery(QStringLiteral("/api/v4/sync/bootstrap"), {{QStringLiteral("device_id"), deviceId}});
}

Json SyncRequests::resetBody(const QString& deviceId) { return Json{{"device_id", toStd(deviceId)}}; }

std::int64_t SyncRequests::resetRevision(const Json& answer, const QString& refusal) {
    const std::int64_t revision = SyncValueRules::syncInt(SyncValueRules::member(answer, "reset_revision"));
    // The smallest accepted revision is 1; 0 or less means the reset was not confirmed, and the
    // caller's own text becomes the error.
    if (revision <= 0) throw StateError(refusal);
    return revision;
}

}  // namespace korvala
