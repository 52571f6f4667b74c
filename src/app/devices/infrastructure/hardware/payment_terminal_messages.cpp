/*
 * Builds the JSON requests for a payment terminal and turns its answers into result structs. The
 * readers first insist on an object, then take members through optionalText, so an absent or null
 * text falls back to a configured value, the request's own value or an empty text. A text member
 * of another kind ends the reading with ArgumentError. There is no shared state.
 */
#include "infrastructure/hardware/payment_terminal_messages.h"

#include "domain/utils/safe_money.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// The member as text; absent or null gives none; another kind throws.
std::optional<QString> optionalText(const Json& answer, const char* member) {
    const auto found = answer.find(member);
    if (found == answer.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        throw ArgumentError(QStringLiteral("yanıttaki \"%1\" metin değil").arg(QString::fromLatin1(member)));
    }
    return fromStd(found->get<std::string>());
}

// Has to run before the members are read: find() on an array finds nothing, so a sale answer that
// is an array would pass as one with every member absent.
void requireObject(const Json& answer) {
    if (!answer.is_object()) throw ArgumentError(QStringLiteral("yanıt bir JSON nesnesi değil"));
}

// Missing or unlisted text gives unknown instead of an error. toLower() ignores the system locale,
// so "DECLINED" folds to "declined" under a Turkish locale too.
TerminalDecision decisionFrom(const std::optional<QString>& text) {
    if (!text) return TerminalDecision::unknown;
    const QString folded = text->toLower();
    for (TerminalDecision decision : {TerminalDecision::approved, TerminalDecision::declined, TerminalDecision::cancelled}) {
        if (folded == memberName(decision)) return decision;
    }
    return TerminalDecision::unknown;
}

}  // namespace

Json capabilitiesRequest(const QString& vendor, const QString& protocol) {
    Json request = Json::object();
    request["operation"] = "capabilities";
    request["vendor"] = toStd(vendor);
    request["protocol"] = toStd(protocol);
    return request;
}

Json saleRequest(const PaymentRequest& request, const QString& vendor, const QString& protocol, bool withLiraAmount) {
    Json message = Json::object();
    message["operation"] = "sale";
    message["transactionId"] = toStd(request.transactionId);
    message["idempotencyKey"] = toStd(request.idempotencyKey);
    message["amountMinor"] = SafeMoney::toCents(request.amount);
    if (withLiraAmount) message["amount"] = request.amount;
    message["currency"] = toStd(request.currency);
    message["vendor"] = toStd(vendor);
    message["protocol"] = toStd(protocol);
    return message;
}

TerminalCapabilities readCapabilitiesAnswer(const Json& answer, const QString& configuredVendor) {
    requireObject(answer);
    TerminalCapabilities capabilities;
    capabilities.vendor = optionalText(answer, "vendor").value_or(configuredVendor);
    capabilities.model = optionalText(answer, "model").value_or(QString());
    // Read for its type check alone: a number here throws, a text is dropped.
    optionalText(answer, "protocol");
    // Just the JSON value true counts; the text "true", 1 or a missing member gives false without
    // throwing.
    capabilities.paired = answer.value("paired", Json()) == Json(true);
    capabilities.saleSupported = answer.value("saleSupported", Json()) == Json(true);
    return capabilities;
}

TerminalPaymentResult readSaleAnswer(const Json& answer, const PaymentRequest& request) {
    requireObject(answer);
    const std::optional<QString> key = optionalText(answer, "idempotencyKey");
    // An answer without a key is accepted; just a different key is refused, before any other
    // member is read.
    if (key && *key != request.idempotencyKey) {
        throw ArgumentError(QStringLiteral("yanıt başka bir ödemeye ait (%1)").arg(*key));
    }
    TerminalPaymentResult result;
    result.decision = decisionFrom(optionalText(answer, "decision"));
    // An absent code becomes empty text, which TcpPaymentTerminalAdapter::sale tests for.
    result.authorizationCode = optionalText(answer, "authorizationCode").value_or(QString());
    result.transactionId = optionalText(answer, "transactionId").value_or(request.transactionId);
    optionalText(answer, "errorCode");
    result.errorMessage = optionalText(answer, "errorMessage");
    return result;
}

}  // namespace korvala
