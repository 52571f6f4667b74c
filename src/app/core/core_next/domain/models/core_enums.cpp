/*
 * Maps the enums to the texts kept in the database and payment names back to their enum. The text
 * is a storage format: renaming one here leaves rows already written with the old name unmatched.
 */
#include "core_next/domain/models/core_enums.h"

namespace korvala {

QString paymentTypeName(PaymentType type) {
    switch (type) {
        case PaymentType::cash: return QStringLiteral("cash");
        case PaymentType::creditCard: return QStringLiteral("creditCard");
        case PaymentType::onAccount: return QStringLiteral("onAccount");
        case PaymentType::bankTransfer: return QStringLiteral("bankTransfer");
        case PaymentType::mixed: return QStringLiteral("mixed");
    }
    // Reached only by a value outside the declared members, such as a bad cast; it yields a null
    // string.
    return {};
}

// Searches through paymentTypeName(), so both directions share one spelling. The list is written
// by hand: a new member must be added here too, or its stored name reads as a miss. The match is
// case-sensitive, so "Cash" gives nullopt.
std::optional<PaymentType> paymentTypeFromName(const QString& name) {
    for (PaymentType type : {PaymentType::cash, PaymentType::creditCard, PaymentType::onAccount,
                             PaymentType::bankTransfer, PaymentType::mixed}) {
        if (paymentTypeName(type) == name) return type;
    }
    return std::nullopt;
}

QString paymentTypeTextForm(PaymentType type) { return QStringLiteral("PaymentType.") + paymentTypeName(type); }

QString ledgerEntryTypeName(LedgerEntryType type) {
    switch (type) {
        case LedgerEntryType::debitSale: return QStringLiteral("debitSale");
        case LedgerEntryType::creditRefund: return QStringLiteral("creditRefund");
    }
    return {};
}

QString productUnitName(ProductUnit unit) {
    switch (unit) {
        case ProductUnit::piece: return QStringLiteral("piece");
        case ProductUnit::kg: return QStringLiteral("kg");
        case ProductUnit::gram: return QStringLiteral("gram");
        case ProductUnit::liter: return QStringLiteral("liter");
        case ProductUnit::packet: return QStringLiteral("packet");
    }
    return {};
}

}  // namespace korvala
