#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/sqlite.h"

namespace korvala {

// A value as text, as SqliteRow::text gives it: numbers written out, a blob's bytes as UTF-8;
// NULL gives none.
std::optional<QString> sqliteValueText(const SqliteValue& value);
// A value as an integer, as SqliteRow::int64 gives it: a REAL that is not a whole number within
// the 64-bit range throws StateError naming `column`; unparseable text and NULL give none.
std::optional<std::int64_t> sqliteValueInt64(const SqliteValue& value, const QString& column);

}  // namespace korvala
