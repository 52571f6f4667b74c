#pragma once

#include <memory>

namespace korvala {

class Clock;
class LegacyPreferences;
class SqliteConnection;
class UuidSource;

// Moves device settings and the action log that files below version 22 kept in the
// preferences file into `settings` and `audit_logs`. Never throws: a failure is logged and
// what was written before it stays in the transaction. The keys are removed from the file
// only after the caller's transaction commits, so a rolled-back upgrade loses nothing. Needs
// an open SqliteTransaction guard.
void migrateSharedPrefsToSqlite(SqliteConnection& db, const std::shared_ptr<LegacyPreferences>& preferences,
                                const Clock& clock,
                                UuidSource& uuids);

}  // namespace korvala
