/*
 * Translates notification event keys to and from their wire texts and short aliases through a
 * single table, kRows. Lookups by key go through rowOf, while lookups by text scan the table and
 * compare exactly, including case. Unknown text gives an empty result.
 */
#include "domain/notifications/notification_event_key.h"

namespace korvala {

namespace {

struct KeyRow {
    NotificationEventKey key;
    const char* wire;
    const char* alias;  // nullptr: none
};

// Each key needs one row here. Wire texts and aliases must stay distinct from one another, because
// the text lookups return the first match.
constexpr KeyRow kRows[] = {
    {NotificationEventKey::saleCreated, "sale_created", "sale"},
    {NotificationEventKey::debtCreated, "debt_created", "debt"},
    {NotificationEventKey::collectionRecorded, "collection_recorded", "collection"},
    {NotificationEventKey::orderCreated, "order_created", "order"},
    {NotificationEventKey::orderPreparing, "order_preparing", nullptr},
    {NotificationEventKey::orderReady, "order_ready", nullptr},
    {NotificationEventKey::orderShipped, "order_shipped", nullptr},
    {NotificationEventKey::orderDelivered, "order_delivered", nullptr},
    {NotificationEventKey::orderCancelled, "order_cancelled", nullptr},
    {NotificationEventKey::balanceReminder, "balance_reminder", nullptr},
    {NotificationEventKey::hazelnutEscrowCreated, "hazelnut_escrow_created", nullptr},
    {NotificationEventKey::hazelnutPriceCut, "hazelnut_price_cut", nullptr},
};

const KeyRow& rowOf(NotificationEventKey key) {
    for (const KeyRow& row : kRows) {
        if (row.key == key) return row;
    }
    // A key without a row would be reported as saleCreated, wire text and alias included, so a new
    // enumerator must get its row.
    return kRows[0];
}

}  // namespace

QString wireValue(NotificationEventKey key) { return QString::fromLatin1(rowOf(key).wire); }

std::optional<QString> aliasOf(NotificationEventKey key) {
    const char* alias = rowOf(key).alias;
    if (!alias) return std::nullopt;
    return QString::fromLatin1(alias);
}

std::optional<NotificationEventKey> notificationEventKeyFromWire(const QString& text) {
    for (const KeyRow& row : kRows) {
        if (text == QLatin1String(row.wire)) return row.key;
    }
    return std::nullopt;
}

std::optional<NotificationEventKey> notificationEventKeyFromWireOrAlias(const QString& text) {
    for (const KeyRow& row : kRows) {
        // The null test comes first because most rows have no alias to compare. "sale" finds
        // saleCreated here, but nothing in notificationEventKeyFromWire.
        if (text == QLatin1String(row.wire) || (row.alias && text == QLatin1String(row.alias))) return row.key;
    }
    return std::nullopt;
}

}  // namespace korvala
