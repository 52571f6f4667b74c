#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>

#include "domain/repositories/sale_entity.h"

namespace korvala {

// The payment-method groups of a history row's pill.
enum class HistoryMethodGroup { cash, card, onAccount, mixed, other };
// The row's status, first match: cancelled, refunded, on account, normal.
enum class HistoryRowStatus { cancelled, refunded, onAccount, normal };

struct HistoryMethodPill {
    QString label;
    HistoryMethodGroup group = HistoryMethodGroup::other;
    bool operator==(const HistoryMethodPill&) const = default;
};

// The stored method lower-cased; any other keeps its text.
HistoryMethodPill historyMethodPill(const QString& method);
HistoryRowStatus historyRowStatus(const SaleEntity& sale);
// Once goods of a sale that was not cancelled went back: the refund state as the sale's page
// names it ("Kısmi İade", "İade Edildi"); none otherwise.
std::optional<QString> historyRefundTag(const SaleEntity& sale);
// "İade Edilen: ₺45,00" once money went back; none otherwise.
std::optional<QString> historyRefundText(const SaleEntity& sale);
// "Genel Müşteri" without a customer; the lookup's name, else "Bilinmeyen Müşteri".
QString historyCustomerText(const SaleEntity& sale, const std::map<QString, QString>& lookup);
// When the sale was made, in the system's time zone.
QDateTime saleLocalTime(const SaleEntity& sale);
// "dd.MM.yyyy HH:mm" in local time, Turkish locale.
QString historyTimeText(const SaleEntity& sale);

// The six chips: label, payment method and status they apply.
struct HistoryChip {
    QString label;
    std::optional<QString> paymentMethod;
    std::optional<QString> status;
};
const std::vector<HistoryChip>& historyChips();
bool isHistoryChipSelected(const HistoryChip& chip, const std::optional<QString>& paymentMethod,
                           const std::optional<QString>& status);

}  // namespace korvala
