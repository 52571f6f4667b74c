#pragma once

#include <QString>

#include "platform/json.h"

namespace korvala {

// A support ticket as the portal answers it. The category is sent on creation but never read
// back.
struct SupportTicket {
    QString id;
    QString subject;
    QString body;
    QString priority = QStringLiteral("P3");
    QString status = QStringLiteral("open");
    QString createdAt;

    // "subject" else "title", "body" else "description", "created_at"; a missing or non-text
    // field keeps its default.
    static SupportTicket fromJson(const Json& json);

    bool operator==(const SupportTicket&) const = default;
};

struct TicketMessage {
    QString id;
    QString senderName;
    QString message;
    QString createdAt;

    // "id", "sender_name", "message", "created_at"; each "" when missing.
    static TicketMessage fromJson(const Json& json);

    bool operator==(const TicketMessage&) const = default;
};

}  // namespace korvala
