/*
 * Cuts ids down to short upper-case labels: order numbers pass whole, known prefixes shrink to one
 * letter plus a tail, and other ids are cut at the front.
 */
#include "config/id_shortener.h"

#include <QRegularExpression>
#include <utility>

namespace korvala {

QString IdShortener::toShortId(const QString& id) {
    const QString lower = id.toLower();
    static const QRegularExpression orderNumber(QStringLiteral("^sp-[0-9]{6,}$"));
    if (orderNumber.match(lower).hasMatch()) return id.toUpper();

    static const std::pair<const char*, const char*> prefixes[] = {
        {"sale-", "S-"},  {"sale_", "S-"},  {"order-", "O-"}, {"order_", "O-"},
        {"ord-", "O-"},   {"ord_", "O-"},   {"trans-", "T-"}, {"trans_", "T-"},
    };
    for (const auto& [prefix, shortPrefix] : prefixes) {
        if (!lower.startsWith(QLatin1String(prefix))) continue;
        static const QRegularExpression separator(QStringLiteral("[-_]"));
        QString rest = id.mid(id.indexOf(separator) + 1);
        if (rest.size() > 6) rest = rest.right(6);
        return QLatin1String(shortPrefix) + rest.toUpper();
    }
    // Eight characters also fit a prefixed result, two plus six, so "S-ABC123" comes back
    // unchanged from a second call.
    return id.left(8).toUpper();
}

}  // namespace korvala
