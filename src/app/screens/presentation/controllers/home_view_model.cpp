/*
 * Turns the dashboard's records into texts and figures the cards can show as they are. Amounts in
 * cents pass through `moneyText`, legacy lira amounts through `liraText`, and times through
 * `clockText`. Values that could break a card, such as overflowing sums or shares that are not
 * finite, are replaced or clamped on the way.
 */
#include "presentation/controllers/home_view_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/id_shortener.h"
#include "config/number_formatting.h"
#include "domain/utils/payment_method_labels.h"

namespace korvala::home_view {

namespace {

QString moneyText(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// In an ISO text the date takes ten characters and the T one more, so five from index 11 are the
// hours and minutes: T14:07:09 gives 14:07.
QString clockText(Timestamp time) { return time.toLocalIso().mid(11, 5); }

}  // namespace

QString liraText(double lira) {
    // Infinity gets the dash as well as NaN.
    if (!std::isfinite(lira)) return QStringLiteral("—");
    return NumberFormatting::toTurkishCurrency(lira);
}

MoneyCents saturatingSum(MoneyCents a, MoneyCents b) {
    std::int64_t sum = 0;
    // The builtin returns true on overflow and avoids the undefined behaviour of a signed `+`.
    if (!__builtin_add_overflow(a.value(), b.value(), &sum)) return MoneyCents(sum);
    // A sum can only overflow when both amounts have the same sign, so the sign of `b` alone tells
    // which end was passed: the maximum plus 1 stays the maximum, the minimum minus 1 the minimum.
    return MoneyCents(b.value() > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min());
}

std::array<MetricCardText, 4> metricCards(const DashboardSummary& summary, const DashboardOrderSummary& orders,
                                          bool showsMoney) {
    // The day's turnover counts an order on the day it is delivered, as the end of day does.
    const std::int64_t operations = summary.saleCount + orders.deliveredTodayCount;
    // Hides the amounts only; the counts in the sub-lines are built without it and stay readable.
    const auto amount = [showsMoney](MoneyCents value) { return showsMoney ? moneyText(value) : hiddenAmountText; };
    return {{
        {QStringLiteral("BUGÜNKÜ CİRO"), amount(saturatingSum(summary.revenue, orders.deliveredTodayRevenue)),
         QString::number(operations) + QStringLiteral(" İşlem (Kasa + Sipariş)")},
        {QStringLiteral("KASA GİRİŞİ / TAHSİLAT"), amount(summary.collected),
         QString::number(summary.saleCount) + QStringLiteral(" Fiş Satışı + Cari Tahsilat")},
        {QStringLiteral("SİPARİŞLER"), amount(orders.todayOrderRevenue),
         QString::number(orders.todayOrderCount) + QStringLiteral(" Kargo & Paket")},
        {QStringLiteral("TOPLAM PİYASA ALACAĞI"), amount(summary.receivables), QStringLiteral("Aktif Vadeli Alacak")},
    }};
}

QString feedTabLabel(int tab, int rowCount) {
    return (tab == 0 ? QStringLiteral("Son Siparişler (") : QStringLiteral("Son Satışlar (")) + QString::number(rowCount) +
           QLatin1Char(')');
}

SaleFeedRow saleFeedRow(const SaleEntity& sale) {
    // Filled by position: swapping two text members of the struct would still compile but show
    // them in each other's place. The same holds for the other rows here.
    return {sale.id, liraText(sale.totalAmount),
            clockText(sale.createdAt) + QStringLiteral(" · Fiş: ") + IdShortener::toShortId(sale.id),
            formatPaymentMethodLabel(sale.paymentMethod)};
}

OrderFeedRow orderFeedRow(const DashboardRecentOrder& order) {
    return {order.id,
            order.customerName,
            QLatin1Char('#') + order.orderNumber,
            QString::number(order.itemCount) + QStringLiteral(" Kalem Ürün · ") + clockText(order.createdAt),
            moneyText(order.totalAmount),
            order.status};
}

std::vector<TopProductRow> topProductRows(const std::vector<DashboardProductPerformance>& products) {
    std::vector<TopProductRow> rows;
    for (const DashboardProductPerformance& product : products) {
        // Keeps the first four in the order given, without sorting. The position shown is the
        // record's own rank, not the row's index.
        if (static_cast<int>(rows.size()) == listCardRows) break;
        rows.push_back({product.rank, product.productName, moneyText(product.revenue)});
    }
    return rows;
}

std::vector<CategoryRow> categoryRows(const std::vector<DashboardCategoryShare>& shares) {
    std::vector<CategoryRow> rows;
    for (const DashboardCategoryShare& share : shares) {
        if (static_cast<int>(rows.size()) == listCardRows) break;
        // A share that is not finite counts as 0, since `std::clamp` would pass a NaN on to the
        // cast and the bar.
        const double percent = std::isfinite(share.share) ? share.share : 0.0;
        // std::round takes halves away from zero; the clamp keeps the cast defined.
        const double shown = std::round(std::clamp(percent, -1.0e9, 1.0e9));
        // The pill shows the rounded percentage while the bar uses the unrounded one: 42.5 gives
        // %43 and a fill of 0.425. Out of range they part ways: 120 still reads %120, but the bar
        // stops at 1.
        rows.push_back({share.categoryName, moneyText(share.total),
                        QLatin1Char('%') + QString::number(static_cast<long long>(shown)),
                        std::clamp(percent / 100.0, 0.0, 1.0)});
    }
    return rows;
}

QString criticalStockTitle(int count) { return QString::number(count) + QStringLiteral(" ürün kritik stok seviyesinde!"); }

const std::array<UtilityTileEntry, 4>& utilityTiles() {
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. A tile with `std::nullopt` names no permission; the other two carry a label for
    // theirs.
    static const std::array<UtilityTileEntry, 4> tiles{{
        {UtilityAction::quickCollection, QStringLiteral("Hızlı Tahsilat"), QStringLiteral("Borç Kapatma"), QString(),
         std::nullopt, QString()},
        {UtilityAction::reports, QStringLiteral("Kasa & Raporlar"), QStringLiteral("Gün Sonu Dökümü"),
         QStringLiteral("/reports"), Permission::reportsView, QStringLiteral("Raporlar Yetkisi")},
        {UtilityAction::hardware, QStringLiteral("Aygıtlar & Yazıcı"), QStringLiteral("Donanım & Bağlantı"),
         QStringLiteral("/hardware"), Permission::settingsPrinter, QStringLiteral("Donanım Ayarları Yetkisi")},
        {UtilityAction::calculators, QStringLiteral("Hesaplama"), QStringLiteral("Karışım & Randıman"),
         QStringLiteral("/calculators"), std::nullopt, QString()},
    }};
    return tiles;
}

}  // namespace korvala::home_view
