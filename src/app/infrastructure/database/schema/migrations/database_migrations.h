#pragma once

#include "platform/timestamp.h"

namespace korvala {

class LegacyPreferences;
class SqliteConnection;
class UuidSource;

// What the upgrade needs besides the file. Pointers are borrowed; they must outlive the
// caller's transaction (the preference keys are removed after it commits).
struct MigrationContext {
    const Clock* clock = &SystemClock::instance();
    // Ids for moved action-log entries that had none; null gives random version-4 ids.
    UuidSource* uuids = nullptr;
    // The device-local preferences file; null skips the move of settings kept there.
    LegacyPreferences* preferences = nullptr;
};

// The upgrade ladder of the legacy database: brings a file at `oldVersion` (1 to 65) to
// `newVersion` (66) step by step, writing one `app_migration_history` row per step.
//
// Runs inside the caller's open SqliteTransaction (the open's, which then sets user_version)
// and issues no BEGIN or COMMIT: on any error it throws, and the caller's roll-back leaves the
// file exactly as it was. Needs foreign-key enforcement off (the open turns it on later).
class DatabaseMigrations {
public:
    static void onUpgrade(SqliteConnection& db, int oldVersion, int newVersion, const MigrationContext& context = {});
};

}  // namespace korvala
