#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/support_ticket.h"

namespace korvala {

class PortalRepository;

// The support page's cloud work, forwarded to the portal. A new ticket and a reply each carry
// one idempotency key per user action: pressing again with the same content after a failure
// (an answer lost on the way, say) sends the same key, so the cloud keeps one ticket or one
// reply; a success, or other content, starts a new key. Main thread only; the caller keeps
// the controller alive while a task runs.
class SupportController {
public:
    // Random version-4 keys unless a test hands in its own.
    using KeySource = std::function<QString()>;

    explicit SupportController(std::shared_ptr<PortalRepository> portal, KeySource keys = {});

    QCoro::Task<std::vector<SupportTicket>> getTickets();
    QCoro::Task<std::vector<TicketMessage>> getTicketMessages(QString ticketId);
    QCoro::Task<> replyTicket(QString ticketId, QString text);
    QCoro::Task<SupportTicket> createTicket(QString body, QString category, QString priority, QString subject);

private:
    struct PendingAction {
        QString content;
        QString key;
    };

    QString keyFor(std::optional<PendingAction>& pending, const QString& content) const;

    const std::shared_ptr<PortalRepository> portal_;
    const KeySource keys_;
    std::optional<PendingAction> pendingTicket_;
    std::optional<PendingAction> pendingReply_;
};

}  // namespace korvala
