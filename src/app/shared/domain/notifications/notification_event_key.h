#pragma once

#include <QString>
#include <array>
#include <optional>

namespace korvala {

// The events a customer notice can follow. The wire values are the template list's ids, the
// WhatsApp outbox's event_key and the sms_logs event_type: never change them.
enum class NotificationEventKey {
    saleCreated,
    debtCreated,
    collectionRecorded,
    orderCreated,
    orderPreparing,
    orderReady,
    orderShipped,
    orderDelivered,
    orderCancelled,
    balanceReminder,
    hazelnutEscrowCreated,
    hazelnutPriceCut,
};

inline constexpr std::array kNotificationEventKeys{
    NotificationEventKey::saleCreated,           NotificationEventKey::debtCreated,
    NotificationEventKey::collectionRecorded,    NotificationEventKey::orderCreated,
    NotificationEventKey::orderPreparing,        NotificationEventKey::orderReady,
    NotificationEventKey::orderShipped,          NotificationEventKey::orderDelivered,
    NotificationEventKey::orderCancelled,        NotificationEventKey::balanceReminder,
    NotificationEventKey::hazelnutEscrowCreated, NotificationEventKey::hazelnutPriceCut,
};

QString wireValue(NotificationEventKey key);
// The short name older template lists stored the key under; none for most keys.
std::optional<QString> aliasOf(NotificationEventKey key);
// The key of a wire value; aliases are not keys.
std::optional<NotificationEventKey> notificationEventKeyFromWire(const QString& text);
// The key a wire value or an alias names.
std::optional<NotificationEventKey> notificationEventKeyFromWireOrAlias(const QString& text);

}  // namespace korvala
