#pragma once

#include <memory>

#include "platform/timestamp.h"

namespace korvala {

class LegacyPreferences;
class SqliteConnection;
class UuidSource;

// What the upgrade needs besides the file. The clock and the id source are borrowed for the
// call; the preferences are shared, since their keys are removed after the caller commits.
struct MigrationContext {
    const Clock* clock = &SystemClock::instance();
    // Ids for moved action-log entries that had none; null gives random version-4 ids.
    UuidSource* uuids = nullptr;
    // The device-local preferences file; null skips the move of settings kept there.
    std::shared_ptr<LegacyPreferences> preferences;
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
