#pragma once

#include "platform/sqlite.h"

namespace korvala::core_next {

// A core file that fails SQLite's page check, or is no database at all. It is refused before
// anything is written to it, so the recovery and backup screens find it as it was.
class DamagedDatabaseException : public SqliteError {
public:
    DamagedDatabaseException(QString message, int code) : SqliteError(std::move(message), code) {}
};

}  // namespace korvala::core_next
