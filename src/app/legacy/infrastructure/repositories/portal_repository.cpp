/*
 * Turns support-ticket calls into HTTP requests through the shared client and their JSON answers
 * into model objects. The reading calls and ticket creation first check that the answer is an
 * object, then pick out one named member. A reply only waits for its request to finish.
 */
#include "infrastructure/repositories/portal_repository.h"

#include <QUrl>

#include "infrastructure/network/api_client.h"

namespace korvala {

namespace {

// Runs before any member lookup, so an answer that is an array or null throws here instead of
// passing for an empty list.
Json objectOf(const ApiResponse& response) {
    const Json json = response.json();
    if (!json.is_object()) throw TypeError(QStringLiteral("portal_answer_not_an_object"));
    return json;
}

// The id goes into the path as one encoded segment, so it cannot reach another address.
QString messagesPath(const QString& ticketId) {
    // The dot is listed because percent-encoding leaves it alone by default: an id of ".." becomes
    // "%2E%2E", and "a/b" becomes "a%2Fb".
    return PortalRepository::kTicketsPath + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(ticketId, {}, ".")) +
           QStringLiteral("/messages");
}

// Items that are not objects are skipped, so the list can be shorter than the array received.
template <class T>
std::vector<T> listOf(const Json& answer, const char* key) {
    std::vector<T> items;
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_array()) return items;
    for (const Json& item : *found) {
        if (item.is_object()) items.push_back(T::fromJson(item));
    }
    return items;
}

Json ticketBody(const QString& subject, const QString& body, const QString& priority, const QString& category) {
    return Json{{"subject", toStd(subject)}, {"body", toStd(body)}, {"priority", toStd(priority)},
                {"category", toStd(category)}};
}

Json messageBody(const QString& text) { return Json{{"message", toStd(text)}}; }

// The fallback keeps a successful post from failing just because the answer carries no ticket
// object.
SupportTicket createdTicket(const Json& answer, const QString& subject, const QString& body, const QString& priority) {
    const auto found = answer.find("ticket");
    if (found != answer.end() && found->is_object()) return SupportTicket::fromJson(*found);
    SupportTicket ticket;
    ticket.subject = subject;
    ticket.body = body;
    ticket.priority = priority;
    return ticket;
}

}  // namespace

PortalRepository::PortalRepository(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<std::vector<SupportTicket>> PortalRepository::getTickets() {
    const ApiResponse response = co_await client_->get(kTicketsPath);
    co_return listOf<SupportTicket>(objectOf(response), "tickets");
}

// The strings are taken by value because subject, body and priority are read again after the
// await, when a caller's temporaries may be gone. All four are QString, so a swapped pair still
// compiles; note that ticketBody takes them in a different order.
QCoro::Task<SupportTicket> PortalRepository::createTicket(QString body, QString category, QString priority,
                                                          QString subject, std::optional<QString> idempotencyKey) {
    std::optional<Json> sent = ticketBody(subject, body, priority, category);
    const ApiResponse response = co_await client_->post(kTicketsPath, std::move(sent), std::move(idempotencyKey));
    co_return createdTicket(objectOf(response), subject, body, priority);
}

QCoro::Task<std::vector<TicketMessage>> PortalRepository::getTicketMessages(QString ticketId) {
    const ApiResponse response = co_await client_->get(messagesPath(ticketId));
    co_return listOf<TicketMessage>(objectOf(response), "messages");
}

// The answer's body is not read, so its shape cannot raise a TypeError here.
QCoro::Task<> PortalRepository::replyTicket(QString ticketId, QString text, std::optional<QString> idempotencyKey) {
    std::optional<Json> sent = messageBody(text);
    co_await client_->post(messagesPath(ticketId), std::move(sent), std::move(idempotencyKey));
}

}  // namespace korvala
