#include "presentation/controllers/end_of_day_banner.h"

#include <QStringList>
#include <algorithm>

#include "config/number_formatting.h"

namespace korvala {

MoneyCents EndOfDayBanner::netRevenue(const EndOfDayReport& report) {
    return report.netRevenue();
}

QString EndOfDayBanner::activityText(const EndOfDayReport& report) {
    QStringList parts;
    const auto add = [&parts](std::size_t count, const char* word) {
        if (count > 0) parts << QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(word));
    };
    add(report.saleLines.size(), "satış");
    add(static_cast<std::size_t>(std::max(report.orderBreakdown.deliveredCount, 0)), "sipariş");
    add(report.cashFlow.collectionEntries.size(), "tahsilat");
    return parts.isEmpty() ? noActivityText : parts.join(QStringLiteral(" · "));
}

std::vector<EndOfDayBanner::Tile> EndOfDayBanner::tiles(const EndOfDayReport& report) {
    return {
        {QStringLiteral("Net Ciro"), netRevenue(report), MoneyTone::paletteSuccess, TileIcon::trendingUp, true},
        {QStringLiteral("Nakit Kasa"), report.cashFlow.expectedCash(), MoneyTone::cashGreen, TileIcon::wallet, false},
        {QStringLiteral("Kart (POS)"), report.cashFlow.totalPosCard(), MoneyTone::cardBlue, TileIcon::creditCard, false},
        {QStringLiteral("İndirim & İade"), report.discountTotal + report.refundTotal, MoneyTone::paletteWarning,
         TileIcon::discount, false},
    };
}

int EndOfDayBanner::tileColumns(int availableWidth) {
    if (availableWidth >= 860) return 4;
    if (availableWidth >= 500) return 2;
    return 1;
}

MoneyCents EndOfDayBanner::counterTotal(const EndOfDayReport& report) {
    MoneyCents total;
    for (const PaymentTypeLine& line : report.paymentTypeLines) {
        if (!isMixedLine(line)) total = total + line.amount;
    }
    return total;
}

std::vector<EndOfDayBanner::PaymentRow> EndOfDayBanner::paymentRows(const EndOfDayReport& report) {
    const MoneyCents total = counterTotal(report);
    std::vector<PaymentRow> rows;
    for (const PaymentTypeLine& line : report.paymentTypeLines) {
        PaymentRow row{line.label, QStringLiteral("%1 işlem").arg(line.count), line.amount, line.note,
                       MoneyTone::debtOrange, PaymentIcon::clock, std::nullopt};
        if (line.label.contains(QLatin1String("Nakit"))) {
            row.tone = MoneyTone::cashGreen;
            row.icon = PaymentIcon::cash;
        } else if (line.label.contains(QLatin1String("Kart"))) {
            row.tone = MoneyTone::cardBlue;
            row.icon = PaymentIcon::creditCard;
        } else if (isMixedLine(line)) {
            row.tone = MoneyTone::purple;
            row.icon = PaymentIcon::pieChart;
        }
        if (!isMixedLine(line)) {
            const double share = total.value() == 0 ? 0.0 : static_cast<double>(line.amount.value()) / total.value();
            row.share = std::clamp(share, 0.0, 1.0);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<OrdersPanelRules::SubRow> OrdersPanelRules::deliveredRows(const OrderBreakdown& orders) {
    std::vector<SubRow> rows;
    if (orders.deliveredCount <= 0) return rows;
    if (orders.priorPaid > MoneyCents::zero) rows.push_back({QStringLiteral("Alınan Kapora"), orders.priorPaid, std::nullopt});
    rows.push_back({QStringLiteral("Teslimat Nakit"), orders.cashToday, MoneyTone::cashGreen});
    rows.push_back({QStringLiteral("Teslimat Kart"), orders.cardToday, MoneyTone::cardBlue});
    // A kuruş left on account is rounding, not debt worth a line.
    if (orders.openDebt > MoneyCents(1)) rows.push_back({QStringLiteral("Vadeli Kalan"), orders.openDebt, MoneyTone::debtOrange});
    return rows;
}

QString OrdersPanelRules::deliveredCountText(const OrderBreakdown& orders) {
    return QStringLiteral("%1 adet").arg(orders.deliveredCount);
}

QString OrdersPanelRules::pendingLabel(const OrderBreakdown& orders) {
    return QStringLiteral("Bekleyen (%1)").arg(NumberFormatting::kurusToTurkishCurrency(orders.pendingTotal.value()));
}

MoneyTone OrdersPanelRules::totalReceivablesTone(const ReceivablesSummary& receivables) {
    return receivables.totalReceivables > MoneyCents::zero ? MoneyTone::debtOrange : MoneyTone::paletteSuccess;
}

}  // namespace korvala
