/*
 * Builds tickets and their messages from JSON by asking firstText for each field and substituting
 * a default when it finds nothing, so input that is not an object yields defaults throughout.
 */
#include "domain/models/support_ticket.h"

namespace korvala {

namespace {

// The text under the first key that holds one; ids sent as numbers count as their text.
std::optional<QString> firstText(const Json& json, std::initializer_list<const char*> keys) {
    if (!json.is_object()) return std::nullopt;
    for (const char* key : keys) {
        const auto found = json.find(key);
        if (found == json.end()) continue;
        // An empty string still counts as found: with subject "" and title "Printer", the subject
        // stays "".
        if (found->is_string()) return fromStd(found->get<std::string>());
        if (found->is_number_integer()) return QString::number(found->get<std::int64_t>());
    }
    return std::nullopt;
}

}  // namespace

SupportTicket SupportTicket::fromJson(const Json& json) {
    SupportTicket ticket;
    ticket.id = firstText(json, {"id"}).value_or(QString());
    ticket.subject = firstText(json, {"subject", "title"}).value_or(QString());
    ticket.body = firstText(json, {"body", "description"}).value_or(QString());
    // The fallback reads the member's own initial value, so the default priority and status are
    // set only in the struct.
    ticket.priority = firstText(json, {"priority"}).value_or(ticket.priority);
    ticket.status = firstText(json, {"status"}).value_or(ticket.status);
    ticket.createdAt = firstText(json, {"created_at"}).value_or(QString());
    return ticket;
}

TicketMessage TicketMessage::fromJson(const Json& json) {
    // The values are positional and must follow TicketMessage's field order.
    return TicketMessage{firstText(json, {"id"}).value_or(QString()), firstText(json, {"sender_name"}).value_or(QString()),
                         firstText(json, {"message"}).value_or(QString()),
                         firstText(json, {"created_at"}).value_or(QString())};
}

}  // namespace korvala
