#pragma once

#include <QString>
#include <optional>

namespace korvala {

// Payment channel of a sale part. The member names are the stored `payment_type` texts.
enum class PaymentType { cash, creditCard, onAccount, bankTransfer, mixed };

// Kinds of ledger entry this engine writes; stored as `ledger_entries.entry_type`.
enum class LedgerEntryType { debitSale, creditRefund };

// Unit of measure of a core product, read from `products.unit`.
enum class ProductUnit { piece, kg, gram, liter, packet };

QString paymentTypeName(PaymentType type);
// Exact member name only; any other text is a miss.
std::optional<PaymentType> paymentTypeFromName(const QString& name);
// "PaymentType.onAccount".
QString paymentTypeTextForm(PaymentType type);

QString ledgerEntryTypeName(LedgerEntryType type);
QString productUnitName(ProductUnit unit);

}  // namespace korvala
