/*
 * Passes support ticket reads and writes to the portal repository and gives each write a key that
 * stays the same while identical content is retried. keyFor() keeps the last unfinished content
 * and key in a slot, one for replies and one for new tickets, and a successful send clears it.
 */
#include "presentation/controllers/support_controller.h"

#include <QStringList>

#include "infrastructure/repositories/portal_repository.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

// Fields joined by a separator no typed text holds, so two different forms never read alike.
QString contentOf(const QStringList& fields) { return fields.join(QChar(0x1F)); }

}  // namespace

SupportController::SupportController(std::shared_ptr<PortalRepository> portal, KeySource keys)
    : portal_(std::move(portal)), keys_(std::move(keys)) {}

QString SupportController::keyFor(std::optional<PendingAction>& pending, const QString& content) const {
    // After a failed "Merhaba", sending "Merhaba" again reuses its key, while an edited text
    // replaces the slot and gets a new one. Without a key source a random UUID is used.
    if (!pending || pending->content != content) pending = PendingAction{content, keys_ ? keys_() : uuidV4()};
    return pending->key;
}

QCoro::Task<std::vector<SupportTicket>> SupportController::getTickets() {
    // The local copy keeps the repository alive across the suspension.
    const std::shared_ptr<PortalRepository> portal = portal_;
    QCoro::Task<std::vector<SupportTicket>> read = portal->getTickets();
    std::vector<SupportTicket> tickets = co_await std::move(read);
    co_return tickets;
}

QCoro::Task<std::vector<TicketMessage>> SupportController::getTicketMessages(QString ticketId) {
    const std::shared_ptr<PortalRepository> portal = portal_;
    QCoro::Task<std::vector<TicketMessage>> read = portal->getTicketMessages(std::move(ticketId));
    std::vector<TicketMessage> messages = co_await std::move(read);
    co_return messages;
}

QCoro::Task<> SupportController::replyTicket(QString ticketId, QString text) {
    const std::shared_ptr<PortalRepository> portal = portal_;
    // The key must be taken before the strings are moved into the call below.
    const QString key = keyFor(pendingReply_, contentOf({ticketId, text}));
    QCoro::Task<> sent = portal->replyTicket(std::move(ticketId), std::move(text), key);
    co_await std::move(sent);
    // A throwing send never gets here, so its key stays for the retry. The comparison protects a
    // different reply that took over the slot while this one was in flight.
    if (pendingReply_ && pendingReply_->key == key) pendingReply_.reset();
}

QCoro::Task<SupportTicket> SupportController::createTicket(QString body, QString category, QString priority,
                                                           QString subject) {
    const std::shared_ptr<PortalRepository> portal = portal_;
    const QString key = keyFor(pendingTicket_, contentOf({body, category, priority, subject}));
    QCoro::Task<SupportTicket> sent =
        portal->createTicket(std::move(body), std::move(category), std::move(priority), std::move(subject), key);
    SupportTicket ticket = co_await std::move(sent);
    // Once cleared, submitting the same form again counts as a new ticket with a new key.
    if (pendingTicket_ && pendingTicket_->key == key) pendingTicket_.reset();
    co_return ticket;
}

}  // namespace korvala
