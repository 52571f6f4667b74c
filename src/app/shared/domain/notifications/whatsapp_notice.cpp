#include "domain/notifications/whatsapp_notice.h"

#include <QStringList>

namespace korvala {

QStringList whatsAppParameterNames(NotificationEventKey key, const TemplateVariables& variables) {
    switch (key) {
    case NotificationEventKey::saleCreated:
    case NotificationEventKey::orderReady:
    case NotificationEventKey::orderShipped:
        return {QStringLiteral("customer"), QStringLiteral("id"), QStringLiteral("amount"), QStringLiteral("business")};
    case NotificationEventKey::debtCreated:
        return {QStringLiteral("customer"), QStringLiteral("id"), QStringLiteral("balance"),
                QStringLiteral("business")};
    case NotificationEventKey::collectionRecorded:
        return {QStringLiteral("customer"), QStringLiteral("amount"), QStringLiteral("debt"),
                QStringLiteral("business")};
    case NotificationEventKey::orderCreated:
    case NotificationEventKey::orderDelivered:
        return {QStringLiteral("customer"), QStringLiteral("id"), QStringLiteral("amount"), QStringLiteral("paid"),
                QStringLiteral("business")};
    case NotificationEventKey::hazelnutEscrowCreated:
        return {QStringLiteral("customer"),
                variables.contains(QStringLiteral("receipt_no")) ? QStringLiteral("receipt_no") : QStringLiteral("id"),
                QStringLiteral("net_kg"), QStringLiteral("total_escrow_kg"), QStringLiteral("business")};
    case NotificationEventKey::hazelnutPriceCut:
        return {QStringLiteral("customer"), QStringLiteral("cut_kg"), QStringLiteral("effective_price"),
                QStringLiteral("total_amount"), QStringLiteral("business")};
    case NotificationEventKey::orderPreparing:
    case NotificationEventKey::orderCancelled:
    case NotificationEventKey::balanceReminder:
        return {QStringLiteral("customer"), QStringLiteral("id"), QStringLiteral("business")};
    }
    return {};
}

Json whatsAppRequestOf(const WhatsAppNotice& notice) {
    Json parameters = Json::array();
    for (const QString& name : whatsAppParameterNames(notice.eventType, notice.variables)) {
        parameters.push_back(toStd(notice.variables.valueOr(name)));
    }
    return Json{{"client_event_id", toStd(notice.clientEventId)},
                {"event_key", toStd(wireValue(notice.eventType))},
                {"recipient", toStd(notice.phone)},
                {"parameters", std::move(parameters)},
                {"fallback_body", toStd(notice.fallbackBody)}};
}

}  // namespace korvala
