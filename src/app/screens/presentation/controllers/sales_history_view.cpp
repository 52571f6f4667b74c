/*
 * Turns a sale into the texts and categories of its row in the history list, and supplies the
 * filter chips above it. The functions keep no state of their own beyond constant tables built on
 * first use. The row's status draws on the refund tag and the payment group, so a change to either
 * can also change the row's bar.
 */
#include "presentation/controllers/sales_history_view.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <vector>

#include "config/number_formatting.h"
#include "presentation/controllers/sale_details_view.h"

namespace korvala {

HistoryMethodPill historyMethodPill(const QString& method) {
    using G = HistoryMethodGroup;
    // Keys must be in lower case, since the lookup lowers the method first. Several spellings
    // share one label, and a bank transfer has its own label but belongs to the card group.
    static const std::map<QString, HistoryMethodPill> table = {
        {QStringLiteral("cash"), {QStringLiteral("Nakit"), G::cash}},
        {QStringLiteral("nakit"), {QStringLiteral("Nakit"), G::cash}},
        {QStringLiteral("card"), {QStringLiteral("Kart"), G::card}},
        {QStringLiteral("kart"), {QStringLiteral("Kart"), G::card}},
        {QStringLiteral("creditcard"), {QStringLiteral("Kart"), G::card}},
        {QStringLiteral("credit_card"), {QStringLiteral("Kart"), G::card}},
        {QStringLiteral("banktransfer"), {QStringLiteral("Havale"), G::card}},
        {QStringLiteral("bank_transfer"), {QStringLiteral("Havale"), G::card}},
        {QStringLiteral("debt"), {QStringLiteral("Vadeli"), G::onAccount}},
        {QStringLiteral("vadeli"), {QStringLiteral("Vadeli"), G::onAccount}},
        {QStringLiteral("onaccount"), {QStringLiteral("Vadeli"), G::onAccount}},
        {QStringLiteral("on_account"), {QStringLiteral("Vadeli"), G::onAccount}},
        {QStringLiteral("mixed"), {QStringLiteral("Karma"), G::mixed}},
        {QStringLiteral("karma"), {QStringLiteral("Karma"), G::mixed}},
    };
    const auto found = table.find(method.toLower());
    // An unknown method is shown exactly as stored, in the group for others, so it stays visible
    // in the list.
    return found != table.end() ? found->second : HistoryMethodPill{method, G::other};
}

// The order of the tests sets the priority: a cancelled sale stays cancelled whatever was
// returned, and an on-account sale with a partial return shows as refunded, not as on account.
HistoryRowStatus historyRowStatus(const SaleEntity& sale) {
    if (sale.status == QStringLiteral("cancelled")) return HistoryRowStatus::cancelled;
    if (sale.status == QStringLiteral("refund") || sale.status == QStringLiteral("refunded") || historyRefundTag(sale)) {
        return HistoryRowStatus::refunded;
    }
    if (historyMethodPill(sale.paymentMethod).group == HistoryMethodGroup::onAccount) return HistoryRowStatus::onAccount;
    return HistoryRowStatus::normal;
}

std::optional<QString> historyRefundTag(const SaleEntity& sale) {
    // The shown status can differ from the stored one, and the tag exists for that difference: a
    // sale stored as "completed" but shown as "partially_refunded" gets a label, while one stored
    // as "refunded" gets none.
    const QString shown = saleShownStatus(sale);
    if (shown != QStringLiteral("partially_refunded") && shown != QStringLiteral("refunded")) return std::nullopt;
    // A stored "refunded" status is the whole sale's own return, told by the bar alone.
    if (shown == sale.status) return std::nullopt;
    return saleStatusPill(shown).label;
}

std::optional<QString> historyRefundText(const SaleEntity& sale) {
    // A cancelled sale shows no refund amount, even if one is recorded.
    if (sale.refundedAmount <= 0 || sale.status == QStringLiteral("cancelled")) return std::nullopt;
    return QStringLiteral("İade Edilen: ") + NumberFormatting::toTurkishCurrency(sale.refundedAmount);
}

QString historyCustomerText(const SaleEntity& sale, const std::map<QString, QString>& lookup) {
    if (sale.customerId.isEmpty()) return QStringLiteral("Genel Müşteri");
    const auto found = lookup.find(sale.customerId);
    // A customer id missing from the lookup gets a different text from a sale made without a
    // customer, so the two cases can be told apart.
    return found != lookup.end() ? found->second : QStringLiteral("Bilinmeyen Müşteri");
}

QDateTime saleLocalTime(const SaleEntity& sale) {
    // The stored instant is converted to the computer's own zone, which can change the day: 22:30
    // UTC reads as 01:30 on the next date at UTC+3.
    return QDateTime::fromMSecsSinceEpoch(sale.createdAt.epochMilliseconds(), QTimeZone::systemTimeZone());
}

QString historyTimeText(const SaleEntity& sale) {
    return QLocale(QStringLiteral("tr_TR")).toString(saleLocalTime(sale), QStringLiteral("dd.MM.yyyy HH:mm"));
}

// A chip carries the payment method and status to filter by, and none means no limit. The
// cancelled chip sets only the status, so it covers every payment method.
const std::vector<HistoryChip>& historyChips() {
    static const std::vector<HistoryChip> chips = {
        {QStringLiteral("Tümü"), std::nullopt, std::nullopt},
        {QStringLiteral("Nakit"), QStringLiteral("cash"), std::nullopt},
        {QStringLiteral("Kart"), QStringLiteral("card"), std::nullopt},
        {QStringLiteral("Vadeli"), QStringLiteral("debt"), std::nullopt},
        {QStringLiteral("Karma"), QStringLiteral("karma"), std::nullopt},
        {QStringLiteral("İptal"), std::nullopt, QStringLiteral("cancelled")},
    };
    return chips;
}

bool isHistoryChipSelected(const HistoryChip& chip, const std::optional<QString>& paymentMethod,
                           const std::optional<QString>& status) {
    // Both parts must match, and none equals only none. The first chip is therefore selected only
    // with no filter set, and cash combined with cancelled selects no chip at all.
    return chip.paymentMethod == paymentMethod && chip.status == status;
}

}  // namespace korvala
