#pragma once

namespace korvala {

class MigrationSupport;

// Steps 31 to 37 and 39 to 49 (there is no 38); 47 to 49 also need the target version to
// reach them. Each step is followed by its history row.
void runMigrationsV31ToV49(const MigrationSupport& support, int oldVersion, int newVersion);

}  // namespace korvala
