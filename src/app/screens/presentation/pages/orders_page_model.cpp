#include "presentation/pages/orders_page_model.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/utils/phone_numbers.h"
#include "domain/repositories/base_repository.h"
#include "platform/json.h"

namespace korvala::orders_page {

namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;

QDateTime localTimeOf(Timestamp time) { return QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()); }

bool isCountedInTotal(const QString& status) {
    const QString lower = status.toLower();
    return lower != QStringLiteral("cancelled") && lower != QStringLiteral("refunded");
}

// The item gross on the card reads a line's price under each key an order has stored it by.
std::optional<double> linePrice(const Json& item) {
    for (const char* key : {"unit_price", "unitPrice", "price"}) {
        if (const std::optional<double> price = map_read::optionalDouble(item, key)) return price;
    }
    return std::nullopt;
}

MoneyCents kurusOf(double lira) { return std::isfinite(lira) ? MoneyCents::fromLira(lira) : MoneyCents::zero; }

}  // namespace

const std::vector<StatusChip>& statusChips() {
    static const std::vector<StatusChip> chips{
        {kAllStatus, QStringLiteral("Tümü")},
        {QStringLiteral("created"), QStringLiteral("Yeni")},
        {QStringLiteral("preparing"), QStringLiteral("Hazırlanıyor")},
        {QStringLiteral("ready"), QStringLiteral("Hazır")},
        {QStringLiteral("delivered"), QStringLiteral("Teslim Edildi")},
        {QStringLiteral("cancelled"), QStringLiteral("İptal")},
    };
    return chips;
}

QString initialStatus(const std::optional<QString>& routeStatus, const std::optional<QString>& lastChosen) {
    if (routeStatus && !routeStatus->trimmed().isEmpty()) return routeStatus->trimmed();
    if (lastChosen && !lastChosen->trimmed().isEmpty()) return lastChosen->trimmed();
    return kAllStatus;
}

QString emptyText(const QString& statusFilter) {
    return statusFilter == kAllStatus ? QStringLiteral("Henüz sipariş oluşturulmamış.")
                                      : QStringLiteral("Bu kategoride sipariş yok.");
}

std::int64_t countOf(const OrderStatusCounts& counts, const QString& value) {
    for (const auto& [key, count] : counts) {
        if (key == value) return count;
    }
    return 0;
}

OrderStatusCounts zeroCounts() {
    OrderStatusCounts counts;
    for (const StatusChip& chip : statusChips()) counts.emplace_back(chip.value, 0);
    return counts;
}

int tileHeight(double textScale) { return int(std::lround(128.0 * std::clamp(textScale, 1.0, 1.35))); }

TileLayout tileLayoutFor(int width) {
    if (width < kGridBreakpointPx) return {1, std::max(0, width)};
    const int columns = (width + kTileGapPx + kTileMaxWidthPx + kTileGapPx - 1) / (kTileMaxWidthPx + kTileGapPx);
    return {columns, (width - kTileGapPx * (columns - 1)) / columns};
}

bool isSelectable(const OrderEntity& order) { return order.status.toLower() != QStringLiteral("delivered"); }

std::vector<QString> OrderDayGroup::selectableIds() const {
    std::vector<QString> ids;
    for (const OrderEntity& order : orders) {
        if (isSelectable(order)) ids.push_back(order.id);
    }
    return ids;
}

Timestamp localMidnight(Timestamp time) {
    const QDate day = localTimeOf(time).date();
    return Timestamp::fromLocal(day.year(), day.month(), day.day());
}

std::vector<OrderDayGroup> groupOrdersByDay(const std::vector<OrderEntity>& orders, const Clock& clock) {
    std::vector<OrderDayGroup> groups;
    // The list is newest first, so a day's orders mostly follow each other: an order inside the
    // last order's day needs no calendar reckoning (a day is 23 to 25 hours long, so 30 hours on
    // from its midnight lies in the next day).
    std::optional<std::pair<std::int64_t, std::int64_t>> lastDay;
    auto group = groups.end();
    for (const OrderEntity& order : orders) {
        const std::int64_t at = order.orderDate.microseconds();
        if (!lastDay || at < lastDay->first || at >= lastDay->second) {
            const Timestamp day = localMidnight(order.orderDate);
            lastDay.emplace(day.microseconds(),
                            localMidnight(Timestamp::fromMicroseconds(day.microseconds() + 30 * kMicrosPerDay / 24)).microseconds());
            group = std::find_if(groups.begin(), groups.end(), [&](const OrderDayGroup& g) { return g.date == day; });
            if (group == groups.end()) {
                groups.push_back(OrderDayGroup{day, formatGroupTitle(day, clock), {}, MoneyCents::zero});
                group = groups.end() - 1;
            }
        }
        group->orders.push_back(order);
        if (isCountedInTotal(order.status)) group->total = group->total + kurusOf(order.totalAmount());
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const OrderDayGroup& a, const OrderDayGroup& b) { return a.date.microseconds() > b.date.microseconds(); });
    return groups;
}

QString formatGroupTitle(Timestamp day, const Clock& clock) {
    static const QString weekdays[] = {QStringLiteral("Pzt"), QStringLiteral("Sal"), QStringLiteral("Çrş"),
                                       QStringLiteral("Per"), QStringLiteral("Cum"), QStringLiteral("Cts"),
                                       QStringLiteral("Paz")};
    const QDate date = localTimeOf(day).date();
    const QString text = QStringLiteral("%1.%2 %3")
                             .arg(date.day(), 2, 10, QLatin1Char('0'))
                             .arg(date.month(), 2, 10, QLatin1Char('0'))
                             .arg(weekdays[date.dayOfWeek() - 1]);
    // Whole days, truncated: a future day is negative and reads as its date alone.
    const std::int64_t difference = (localMidnight(clock.now()).microseconds() - day.microseconds()) / kMicrosPerDay;
    if (difference == 0) return QStringLiteral("Bugün • ") + text;
    if (difference == 1) return QStringLiteral("Dün • ") + text;
    return text;
}

bool isGroupAllSelected(const Selection& selection, const OrderDayGroup& group) {
    const std::vector<QString> ids = group.selectableIds();
    return !ids.empty() && std::all_of(ids.begin(), ids.end(), [&](const QString& id) { return selection.ids.contains(id); });
}

Selection toggleGroup(Selection selection, const OrderDayGroup& group) {
    const std::vector<QString> ids = group.selectableIds();
    if (ids.empty()) return selection;
    if (isGroupAllSelected(selection, group)) {
        for (const QString& id : ids) selection.ids.erase(id);
        if (selection.ids.empty()) selection.isSelectionMode = false;
        return selection;
    }
    selection.ids.insert(ids.begin(), ids.end());
    selection.isSelectionMode = true;
    return selection;
}

Selection selectAll(Selection selection, const std::vector<OrderEntity>& loaded) {
    std::vector<QString> ids;
    for (const OrderEntity& order : loaded) {
        if (isSelectable(order)) ids.push_back(order.id);
    }
    const bool hasAll = !ids.empty() &&
                        std::all_of(ids.begin(), ids.end(), [&](const QString& id) { return selection.ids.contains(id); });
    if (hasAll) return leaveSelection();
    selection.ids.insert(ids.begin(), ids.end());
    selection.isSelectionMode = true;
    return selection;
}

Selection setCardSelected(Selection selection, const QString& id, bool isSelected) {
    if (isSelected) {
        selection.ids.insert(id);
    } else {
        selection.ids.erase(id);
    }
    return selection;
}

Selection longPress(Selection selection, const OrderEntity& order) {
    if (!isSelectable(order)) return selection;
    selection.isSelectionMode = true;
    selection.ids.insert(order.id);
    return selection;
}

Selection leaveSelection() { return {}; }

QString scannedSearchText(const QString& scanned) {
    const QString text = scanned.trimmed();
    if (!text.startsWith(QStringLiteral("order|"))) return text;
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() >= 2 && !parts[1].isEmpty()) return parts[1];
    return text;
}

bool isOrdersRoute(const std::optional<QString>& currentPath) {
    return !currentPath || currentPath->startsWith(QStringLiteral("/orders"));
}

QString displayNameOf(const OrderEntity& order, const std::map<QString, QString>* lookup) {
    const QString own = order.customerName.value_or(QString()).trimmed();
    if (!own.isEmpty()) return own;
    if (order.customerId.isEmpty()) return QStringLiteral("Genel Müşteri");
    if (!lookup) return QStringLiteral("...");
    const auto found = lookup->find(order.customerId);
    if (found == lookup->end() || found->second.trimmed().isEmpty()) return QStringLiteral("Bilinmeyen Müşteri");
    return found->second.trimmed();
}

CardAmounts cardAmountsOf(const OrderEntity& order) {
    double gross = 0.0;
    for (const Json& item : order.items) {
        // A line without a quantity counts once, as in the order's subtotal.
        gross += map_read::optionalDouble(item, "quantity").value_or(1.0) * linePrice(item).value_or(0.0);
    }
    CardAmounts amounts;
    amounts.gross = kurusOf(gross);
    amounts.net = kurusOf(order.totalAmount());
    amounts.showsGross = kurusOf(order.discountAmount) > MoneyCents::zero;
    amounts.shown = (amounts.net > MoneyCents::zero || amounts.showsGross) ? amounts.net : amounts.gross;
    return amounts;
}

CardView cardOf(const OrderEntity& order, const QString& displayName) {
    CardView card;
    card.name = displayName;
    card.status = order.status;
    card.itemsText = QStringLiteral("%1 kalem").arg(order.items.size());
    card.numberLine = QStringLiteral("#%1  %2").arg(order.displayNumber(), localTimeOf(order.orderDate).toString(QStringLiteral("HH:mm")));
    card.phone = formatPhoneForDisplay(order.customerPhone);
    const CardAmounts amounts = cardAmountsOf(order);
    if (amounts.showsGross) card.grossText = NumberFormatting::kurusToTurkishCurrency(amounts.gross.value());
    card.amountText = NumberFormatting::kurusToTurkishCurrency(amounts.shown.value());
    card.isSelectable = isSelectable(order);
    return card;
}

}  // namespace korvala::orders_page
