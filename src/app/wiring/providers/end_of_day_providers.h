#pragma once

#include <QDate>
#include <memory>

#include "infrastructure/repositories/end_of_day_records.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"
#include "platform/state/provider_family.h"

namespace korvala {

class EndOfDayRepository;

namespace end_of_day_providers_detail {
std::shared_ptr<EndOfDayRepository> createRepository(Ref& ref);
std::shared_ptr<const AsyncValue<EndOfDayReport>> createReport(Ref& ref, const QDate& day);
inline QString dayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace end_of_day_providers_detail

// The core file's repository when the routing filled its slot, else one over the legacy
// gateway; either reads this computer's terminal from the shared preferences.
inline const Provider<EndOfDayRepository> endOfDayRepositoryProvider{QStringLiteral("endOfDayRepositoryProvider"),
                                                                     end_of_day_providers_detail::createRepository};

// One day's closing report, read when first watched; a failed read is the error state. The
// sync pass invalidates every day by the family's name; a caller of the drawer writes
// invalidates the day it wrote.
inline const ProviderFamily<const AsyncValue<EndOfDayReport>, QDate> endOfDayReportProvider{
    QStringLiteral("endOfDayReportProvider"), end_of_day_providers_detail::createReport,
    end_of_day_providers_detail::dayText};

}  // namespace korvala
