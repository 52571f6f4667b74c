#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "domain/reports/day_report_printout.h"
#include "domain/reports/report_records.h"
#include "infrastructure/repositories/end_of_day_records.h"

namespace korvala {

// What the "Z Raporu" button hands the print queue: the day's net figures, the payment split
// and the drawer arithmetic down to the count's surplus or shortage. Pure.
class ZReportBuilder {
public:
    struct Request {
        QString title;
        ReportSummary summary;
        std::vector<CategoryRevenue> rows;
        // What goes on paper: the day's figures as the page shows them.
        std::vector<DayReportSection> sections;
    };

    static inline const QString title = QStringLiteral("GÜN SONU");

    // `countedText` is the counted field as typed: a readable amount wins over the saved count,
    // so a count not yet saved goes on paper (printing saves nothing).
    static Request build(const EndOfDayReport& report, const QString& countedText, QDate day);
    // The typed amount, else the saved one, else none.
    static std::optional<MoneyCents> countedAmount(const EndOfDayReport& report, const QString& countedText);
    static MoneyCents cashInflow(const CashFlowSummary& flow);
    // Sales to the net revenue, the drawer from its opening to the count and its difference,
    // the card terminal; a line of nothing is left out unless it is a total.
    static std::vector<DayReportSection> sections(const EndOfDayReport& report, const QString& countedText);
};

}  // namespace korvala
