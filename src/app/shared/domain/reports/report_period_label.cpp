#include "domain/reports/report_period_label.h"

namespace korvala {

QString reportPeriodLabel(DateRangePreset preset) {
    switch (preset) {
        case DateRangePreset::today:
            return QStringLiteral("Bugün");
        case DateRangePreset::thisWeek:
            return QStringLiteral("Bu Hafta");
        case DateRangePreset::thisMonth:
            return QStringLiteral("Bu Ay");
        case DateRangePreset::last3Months:
            return QStringLiteral("Son 3 Ay");
        case DateRangePreset::custom:
            break;
    }
    return QStringLiteral("Özel Aralık");
}

}  // namespace korvala
