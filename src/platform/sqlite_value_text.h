#pragma once

#include <QString>
#include <optional>

#include "platform/sqlite.h"

namespace korvala {

// A value as text, as SqliteRow::text gives it: numbers written out, a blob's bytes as UTF-8;
// NULL gives none.
std::optional<QString> sqliteValueText(const SqliteValue& value);

}  // namespace korvala
