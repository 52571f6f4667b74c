#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/support_ticket.h"
#include "platform/errors.h"

namespace korvala {

class ApiClient;

// An answer of the wrong shape (not a JSON object).
class TypeError : public AppError {
public:
    explicit TypeError(QString message) : AppError(AppErrorCode::unknown, std::move(message)) {}
};

// The support portal's tickets:
//   GET  "/api/v1/support/tickets" -> {"tickets": [...]}
//   POST "/api/v1/support/tickets" {"subject", "body", "priority", "category"} -> {"ticket"}
//   GET  ".../<id>/messages" -> {"messages": [...]}; POST ".../<id>/messages" {"message"}
// A missing list reads as empty. Failures of the request are ApiException; an answer that is
// not an object is a TypeError. Main thread only.
class PortalRepository {
public:
    static inline const QString kTicketsPath = QStringLiteral("/api/v1/support/tickets");

    explicit PortalRepository(std::shared_ptr<ApiClient> client);

    QCoro::Task<std::vector<SupportTicket>> getTickets();
    // `idempotencyKey` belongs to the user's action: a retry of the same action passes the same
    // one. Without a "ticket" in the answer, a ticket of the sent fields with an empty id.
    QCoro::Task<SupportTicket> createTicket(QString body, QString category, QString priority, QString subject,
                                            std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<std::vector<TicketMessage>> getTicketMessages(QString ticketId);
    QCoro::Task<> replyTicket(QString ticketId, QString text, std::optional<QString> idempotencyKey = std::nullopt);

private:
    const std::shared_ptr<ApiClient> client_;
};

}  // namespace korvala
