/*
 * Builds the JSON documents for installment plans, installment collections, sales summaries and
 * day reports, and passes them to receipt(). The methods here only gather values and format texts;
 * receipt() adds the business block, cashier, currency and logo, settles the number of copies and
 * queues the job. No state is kept between calls. The plan receipt is dated by the plan's
 * creation, while the others are dated by the clock when they are queued.
 */
#include "infrastructure/printing/sqlite_printing_application_service_detail.h"

#include <QDate>
#include <algorithm>

#include "domain/reports/report_period_label.h"

namespace korvala {

using namespace print_payload;

namespace {

// A due date as the shop reads it: "2027-01-30" (or an ISO time) prints "30.01.2027".
QString shownDueDate(const QString& stored) {
    // Only the first ten characters are parsed, so a time part is ignored. Text that is no valid
    // date is printed exactly as stored, so a badly stored due date still shows something on the
    // paper.
    const QDate day = QDate::fromString(stored.trimmed().left(10), Qt::ISODate);
    return day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : stored;
}

}  // namespace

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueInstallmentPlanReceipt(
    CustomerEntity customer, std::vector<CustomerInstallmentEntity> installments, CustomerInstallmentPlanEntity plan,
    Settings settings) {
    Json rows = Json::array();
    for (const CustomerInstallmentEntity& installment : installments) {
        rows.push_back(Json{{"no", installment.installmentNo},
                            {"date", toStd(shownDueDate(installment.dueDate))},
                            {"amount", installment.amount}});
    }
    // Ids longer than eight characters are cut to their last six in capitals: "plan-00ab12cd"
    // prints as "TK-AB12CD". An id of eight characters or fewer is kept whole and in its own case.
    const QString number = plan.id.size() > 8 ? plan.id.right(6).toUpper() : plan.id;
    // Debt is negative, so std::min picks the larger debt: with 900 financed, a balance of 0 read
    // too early becomes -900, while -1500 stays -1500. The drawer opens only when a down payment
    // above zero was taken.
    Json document{{"kind", "installment_plan"},
                  {"number", toStd(QStringLiteral("TK-") + number)},
                  {"date", toStd(shortDate(plan.createdAt))},
                  {"customerName", toStd(customer.name)},
                  {"customerPhone", toStd(customer.phone)},
                  // The customer may have been read before the plan was booked: the plan's own
                  // debt is owed at the least.
                  {"customerBalance", std::min(customer.balance, -plan.financedAmount())},
                  {"description", toStd(plan.description)},
                  {"total", plan.totalAmount},
                  {"downPayment", plan.downPayment},
                  {"financedAmount", plan.financedAmount()},
                  {"installmentCount", plan.installmentCount},
                  {"openDrawer", plan.downPayment > 0},
                  {"installments", std::move(rows)}};
    // There are no sale items, because the installment rows travel inside the document. Without a
    // requested count, the routed printer's own copies setting decides.
    co_return co_await receipt(std::move(settings), std::move(document), {}, std::nullopt);
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueInstallmentPaymentReceipt(
    CustomerEntity customer, CustomerInstallmentEntity installment, std::optional<QString> nextDueDate,
    QString paymentMethod, int remainingCount, double amountPaid, double remainingDebt, Settings settings) {
    // Read once, so the number and the printed date come from the same instant.
    const Timestamp now = clock_.now();
    // QString::toLower ignores the system locale, so "NAKIT" becomes "nakit" under Turkish
    // settings too and still matches the drawer test below.
    const QString word = paymentMethod.toLower();
    // The number drops the first seven digits of the epoch milliseconds: 1700000123456 gives
    // "TT-123456". A missing next due date is written as null, so the key is present even after
    // the last installment.
    Json document{{"kind", "installment_collection"},
                  {"number", toStd(QStringLiteral("TT-") + QString::number(now.epochMilliseconds()).mid(7))},
                  {"date", toStd(shortDate(now))},
                  {"payment", toStd(paymentLabel(paymentMethod))},
                  {"customerName", toStd(customer.name)},
                  {"customerPhone", toStd(customer.phone)},
                  {"customerBalance", customer.balance},
                  {"installmentNo", installment.installmentNo},
                  {"paid", amountPaid},
                  {"total", amountPaid},
                  {"remainingCount", remainingCount},
                  {"remainingDebt", remainingDebt},
                  {"nextDueDate", textOrNull(nextDueDate)},
                  {"openDrawer", word == QLatin1String("cash") || word == QLatin1String("nakit")}};
    co_return co_await receipt(std::move(settings), std::move(document), {}, std::nullopt);
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueReport(QString title, ReportSummary summary,
                                                                          std::vector<CategoryRevenue> categories,
                                                                          Settings settings) {
    std::vector<Json> items;
    for (const CategoryRevenue& category : categories) {
        const double total = category.totalAmount.toLira();
        // The average sale value of the category: 300 over 4 sales gives 75. A category with no
        // sales gets 0 instead of a division by zero.
        const double unit = category.count == 0 ? 0.0 : total / category.count;
        // receipt() runs each row through normalisedItem, which takes the name from product_name
        // and the price from unit_price. The total is given explicitly, so it prints the
        // category's real sum and not quantity times the average.
        items.push_back(Json{{"name", toStd(category.categoryName)},
                             {"product_name", toStd(category.categoryName)},
                             {"quantity", category.count},
                             {"unitPrice", unit},
                             {"unit_price", unit},
                             {"total", total}});
    }
    // The period label takes the place of a payment method, and the collected amount goes under
    // paid. The notes join the sale count and open debt, for example "12 satış · Borç 340.50".
    Json document{{"kind", "report"},
                  {"number", toStd(title + QStringLiteral(" RAPORU"))},
                  {"date", toStd(shortDate(clock_.now()))},
                  {"payment", toStd(reportPeriodLabel(summary.range.preset))},
                  {"subtotal", summary.totalRevenue.toLira()},
                  {"total", summary.totalRevenue.toLira()},
                  {"paid", summary.totalCollected.toLira()},
                  {"notes", toStd(QString::number(summary.totalSales) + QStringLiteral(" satış · Borç ") +
                                  fixedText(summary.totalDebt.toLira(), 2))}};
    co_return co_await receipt(std::move(settings), std::move(document), std::move(items), std::nullopt);
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueDayReport(QDate day,
                                                                             std::vector<DayReportSection> sections,
                                                                             Settings settings) {
    // Sections and their lines are appended in the order given, so the caller decides the printed
    // order.
    Json shown = Json::array();
    for (const DayReportSection& section : sections) {
        Json lines = Json::array();
        for (const DayReportLine& line : section.lines) {
            lines.push_back(Json{{"label", toStd(line.label)}, {"amount", line.amount.toLira()}, {"isTotal", line.isTotal}});
        }
        shown.push_back(Json{{"title", toStd(section.title)}, {"lines", std::move(lines)}});
    }
    // Two dates are carried: date is the moment of printing and reportDay the day being reported,
    // which differ when an earlier day is printed again.
    Json document{{"kind", "day_report"},
                  {"date", toStd(shortDate(clock_.now()))},
                  {"reportDay", toStd(day.toString(QStringLiteral("dd.MM.yyyy")))},
                  {"sections", std::move(shown)}};
    co_return co_await receipt(std::move(settings), std::move(document), {}, std::nullopt);
}

}  // namespace korvala
