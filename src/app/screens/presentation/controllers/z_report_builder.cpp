#include "presentation/controllers/z_report_builder.h"

#include "domain/utils/turkish_number_parser.h"
#include "presentation/controllers/end_of_day_banner.h"

namespace korvala {

namespace {

CategoryRevenue builderRow(const QString& name, MoneyCents total, int count) { return {name, total, count, 0.0}; }

MoneyCents averageOf(MoneyCents total, int count) {
    if (count == 0) return MoneyCents::zero;
    return MoneyCents(MoneyCents::roundHalfAwayFromZero(static_cast<double>(total.value()) / count));
}

}  // namespace

MoneyCents ZReportBuilder::cashInflow(const CashFlowSummary& flow) {
    return flow.cashSales + flow.orderDepositCash + flow.orderCollectionCash + flow.accountCollectionCash;
}

std::optional<MoneyCents> ZReportBuilder::countedAmount(const EndOfDayReport& report, const QString& countedText) {
    if (std::optional<MoneyCents> typed = parseTurkishMoney(countedText)) return typed;
    return report.cashFlow.actualCash;
}

ZReportBuilder::Request ZReportBuilder::build(const EndOfDayReport& report, const QString& countedText, QDate day) {
    const CashFlowSummary& flow = report.cashFlow;
    const MoneyCents net = EndOfDayBanner::netRevenue(report);
    const MoneyCents inflow = cashInflow(flow);
    const int deliveredCount = report.orderBreakdown.deliveredCount;

    Request request;
    request.title = title;
    ReportSummary& summary = request.summary;
    summary.totalRevenue = net;
    summary.totalSales = static_cast<int>(report.saleLines.size()) + deliveredCount;
    summary.totalDebt = report.receivables.newDebt;
    summary.totalCollected = inflow + flow.totalPosCard();
    summary.cashCollected = inflow;
    summary.cardCollected = flow.totalPosCard();
    summary.averageBasket = averageOf(net, summary.totalSales);
    summary.newCustomers = 0;
    summary.range = DateRange::custom(day, day);

    std::vector<CategoryRevenue>& rows = request.rows;
    for (const PaymentTypeLine& line : report.paymentTypeLines) {
        if (!EndOfDayBanner::isMixedLine(line)) rows.push_back(builderRow(line.label, line.amount, line.count));
    }
    // The printer's code page may lack Turkish letters: these names are written without them.
    if (deliveredCount > 0) rows.push_back(builderRow(QStringLiteral("Siparis Teslimat"), report.orderDeliveryTotal, deliveredCount));
    if (report.receivables.collectedToday > MoneyCents::zero) {
        rows.push_back(builderRow(QStringLiteral("Cari Tahsilat"), report.receivables.collectedToday,
                                  static_cast<int>(flow.collectionEntries.size())));
    }
    if (flow.openingCash > MoneyCents::zero) rows.push_back(builderRow(QStringLiteral("Sabah Kasa Devri"), flow.openingCash, 1));
    if (flow.expensesTotal > MoneyCents::zero) {
        rows.push_back(builderRow(QStringLiteral("Kasa Giderleri (-)"), flow.expensesTotal,
                                  static_cast<int>(flow.expenseItems.size())));
    }
    const MoneyCents expected = flow.expectedCash();
    rows.push_back(builderRow(QStringLiteral("Beklenen Kasa"), expected, 1));
    if (const std::optional<MoneyCents> counted = countedAmount(report, countedText)) {
        rows.push_back(builderRow(QStringLiteral("Fiili Sayim"), *counted, 1));
        const MoneyCents difference = *counted - expected;
        if (difference.isNegative()) {
            rows.push_back(builderRow(QStringLiteral("Kasa Acigi (-)"), -difference, 1));
        } else {
            rows.push_back(builderRow(QStringLiteral("Kasa Fazlasi (+)"), difference, 1));
        }
    }
    return request;
}

}  // namespace korvala
