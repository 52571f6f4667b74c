#pragma once

#include <QString>

#include "domain/reports/report_records.h"

namespace korvala {

// The period's name on the report screens and printouts: "Bugün", "Bu Hafta", "Bu Ay",
// "Son 3 Ay", "Özel Aralık".
QString reportPeriodLabel(DateRangePreset preset);

}  // namespace korvala
