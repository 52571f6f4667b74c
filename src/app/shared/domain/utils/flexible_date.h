#pragma once

#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// Dates as they arrive in stored rows and synced payloads: epoch milliseconds (a number, or
// integer text above 1 000 000 000), ISO-8601 text (local unless it carries a zone), or an
// eight-digit yyyyMMdd day. Seconds are never assumed. Epochs beyond ±8.64e15 ms and NaN or
// infinite numbers throw ArgumentError.
//
// Anything unreadable is the current time here...
Timestamp parseFlexibleDateTime(const Json& value, const Clock& clock = SystemClock::instance());
// ...and absent here.
std::optional<Timestamp> parseFlexibleNullableDateTime(const Json& value);
// parseFlexibleDateTime() of a text value, for readers that hold the text already.
Timestamp parseFlexibleDateTimeText(const QString& text, const Clock& clock = SystemClock::instance());

}  // namespace korvala
