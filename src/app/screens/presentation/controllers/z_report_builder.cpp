/*
 * Turns one end-of-day report into a print request that carries the same day in two shapes: a
 * summary with flat rows, and titled sections. build() fills the summary and rows itself and calls
 * sections() for the second shape. Both take the drawer count from countedAmount() and set it
 * against the expected cash, so they agree on the surplus or shortage. A change to the rules for
 * payment lines or the count therefore has to be made in both places.
 */
#include "presentation/controllers/z_report_builder.h"

#include "domain/utils/turkish_number_parser.h"
#include "presentation/controllers/end_of_day_banner.h"

namespace korvala {

namespace {

// The last field has no counterpart in the day report and stays 0.
CategoryRevenue builderRow(const QString& name, MoneyCents total, int count) { return {name, total, count, 0.0}; }

// Rounds to a whole cent with halves going away from zero: 1001 cents over 2 sales is 500.5 and
// gives 501. A day without sales gives zero instead of a division by zero.
MoneyCents averageOf(MoneyCents total, int count) {
    if (count == 0) return MoneyCents::zero;
    return MoneyCents(MoneyCents::roundHalfAwayFromZero(static_cast<double>(total.value()) / count));
}

}  // namespace

// Counts only cash that came in; the opening float, refunds and expenses are not part of it.
MoneyCents ZReportBuilder::cashInflow(const CashFlowSummary& flow) {
    return flow.cashSales + flow.orderDepositCash + flow.orderCollectionCash + flow.accountCollectionCash;
}

std::optional<MoneyCents> ZReportBuilder::countedAmount(const EndOfDayReport& report, const QString& countedText) {
    // Text that does not parse as money, such as an empty field, falls through to the saved count.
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
    // A delivered order counts as a sale beside the sale lines: 8 lines and 2 deliveries make 10,
    // which is also the divisor of the average basket below.
    summary.totalSales = static_cast<int>(report.saleLines.size()) + deliveredCount;
    summary.totalDebt = report.receivables.newDebt;
    // Built from the same two figures as the cash and card fields below, so those two add up to
    // it.
    summary.totalCollected = inflow + flow.totalPosCard();
    summary.cashCollected = inflow;
    summary.cardCollected = flow.totalPosCard();
    summary.averageBasket = averageOf(net, summary.totalSales);
    summary.newCustomers = 0;
    // Both ends are the same day, so the range covers that day alone.
    summary.range = DateRange::custom(day, day);

    std::vector<CategoryRevenue>& rows = request.rows;
    for (const PaymentTypeLine& line : report.paymentTypeLines) {
        // Mixed lines are skipped here and in sections(), which keeps the two lists on the same
        // payment types.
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
    // Written even when zero, unlike the rows above, because the count is judged against it.
    rows.push_back(builderRow(QStringLiteral("Beklenen Kasa"), expected, 1));
    if (const std::optional<MoneyCents> counted = countedAmount(report, countedText)) {
        rows.push_back(builderRow(QStringLiteral("Fiili Sayim"), *counted, 1));
        // With 1000 expected and 950 counted the difference is -50, printed as 50 under the
        // shortage label, whose "(-)" carries the sign. An exact count goes to the other branch as
        // a surplus of 0. With no count at all, neither row appears.
        const MoneyCents difference = *counted - expected;
        if (difference.isNegative()) {
            rows.push_back(builderRow(QStringLiteral("Kasa Acigi (-)"), -difference, 1));
        } else {
            rows.push_back(builderRow(QStringLiteral("Kasa Fazlasi (+)"), difference, 1));
        }
    }
    request.sections = sections(report, countedText);
    return request;
}

std::vector<DayReportSection> ZReportBuilder::sections(const EndOfDayReport& report, const QString& countedText) {
    const CashFlowSummary& flow = report.cashFlow;
    std::vector<DayReportSection> all;
    // Drops only an amount of exactly zero; a negative one is still printed.
    const auto add = [](DayReportSection& section, const QString& label, MoneyCents amount) {
        if (amount != MoneyCents::zero) section.lines.push_back({label, amount, false});
    };
    // The flag marks the line as a total, and the line is kept even at zero.
    const auto total = [](DayReportSection& section, const QString& label, MoneyCents amount) {
        section.lines.push_back({label, amount, true});
    };

    DayReportSection sales{QStringLiteral("SATIŞLAR"), {}};
    for (const PaymentTypeLine& line : report.paymentTypeLines) {
        if (EndOfDayBanner::isMixedLine(line)) continue;
        // The count goes into the label, as in "Nakit (12)", since a section line has a label and
        // an amount but no count.
        add(sales, QStringLiteral("%1 (%2)").arg(line.label).arg(line.count), line.amount);
    }
    if (report.orderBreakdown.deliveredCount > 0) {
        add(sales, QStringLiteral("Sipariş Teslimatı (%1)").arg(report.orderBreakdown.deliveredCount),
            report.orderDeliveryTotal);
    }
    total(sales, QStringLiteral("Brüt Ciro"), report.grossTotal);
    add(sales, QStringLiteral("İndirimler (-)"), report.discountTotal);
    add(sales, QStringLiteral("İadeler (-)"), report.refundTotal);
    total(sales, QStringLiteral("NET CİRO"), report.netRevenue());
    all.push_back(std::move(sales));

    DayReportSection drawer{QStringLiteral("KASA"), {}};
    add(drawer, QStringLiteral("Açılış (Devir)"), flow.openingCash);
    add(drawer, QStringLiteral("Nakit Satış"), flow.cashSales);
    add(drawer, QStringLiteral("Sipariş Kaporası"), flow.orderDepositCash);
    add(drawer, QStringLiteral("Sipariş Tahsilatı"), flow.orderCollectionCash);
    add(drawer, QStringLiteral("Cari Tahsilat"), flow.accountCollectionCash);
    add(drawer, QStringLiteral("Nakit İade (-)"), flow.cashRefunds);
    add(drawer, QStringLiteral("Kasa Giderleri (-)"), flow.expensesTotal);
    // These indented lines break down the expense total just above; they are not further
    // deductions.
    for (const CashExpenseItem& expense : flow.expenseItems) {
        // An expense whose category is empty or only spaces still gets a name on paper.
        const QString name = expense.category.trimmed().isEmpty() ? QStringLiteral("Gider") : expense.category.trimmed();
        add(drawer, QStringLiteral("  ") + name, expense.amount);
    }
    const MoneyCents expected = flow.expectedCash();
    total(drawer, QStringLiteral("BEKLENEN KASA"), expected);
    if (const std::optional<MoneyCents> counted = countedAmount(report, countedText)) {
        total(drawer, QStringLiteral("Sayılan Kasa"), *counted);
        // Same arithmetic and sign rule as the rows in build(); keep the two alike.
        const MoneyCents difference = *counted - expected;
        if (difference.isNegative()) {
            total(drawer, QStringLiteral("Kasa Açığı (-)"), -difference);
        } else {
            total(drawer, QStringLiteral("Kasa Fazlası (+)"), difference);
        }
    }
    all.push_back(std::move(drawer));

    DayReportSection card{QStringLiteral("KART (POS)"), {}};
    add(card, QStringLiteral("Kart İade (-)"), flow.cardRefunds);
    // A total, so the card section has at least this line on a day without card payments.
    total(card, QStringLiteral("Kart Toplamı"), flow.totalPosCard());
    all.push_back(std::move(card));

    // Without new debt or collections the section would be a bare heading, so it is left out.
    if (report.receivables.newDebt > MoneyCents::zero || report.receivables.collectedToday > MoneyCents::zero) {
        DayReportSection account{QStringLiteral("CARİ"), {}};
        add(account, QStringLiteral("Yeni Veresiye"), report.receivables.newDebt);
        add(account, QStringLiteral("Cari Tahsilat"), report.receivables.collectedToday);
        all.push_back(std::move(account));
    }
    return all;
}

}  // namespace korvala
