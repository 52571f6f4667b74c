#pragma once

#include <QString>
#include <vector>

#include "domain/models/money_cents.h"

namespace korvala {

// The end-of-day (Z) printout as sections of labelled amounts: what the report's page shows,
// in the order it is read, with the lines that close a section marked as totals.
struct DayReportLine {
    QString label;
    MoneyCents amount;
    bool isTotal = false;

    bool operator==(const DayReportLine&) const = default;
};

struct DayReportSection {
    QString title;
    std::vector<DayReportLine> lines;

    bool operator==(const DayReportSection&) const = default;
};

}  // namespace korvala
