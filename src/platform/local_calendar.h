#pragma once

#include <QDate>
#include <QTime>
#include <utility>

#include "platform/timestamp.h"

namespace korvala {

// The local day and time of day of `at`, as QDateTime's local time gives them, without
// reading the zone file again on every call.
std::pair<QDate, QTime> localDateAndTime(Timestamp at);

}  // namespace korvala
