#pragma once

namespace korvala {

class MigrationSupport;

// Steps 4 to 30, each run when the file's old version is below it, in ascending order, each
// followed by its history row. There are no steps 2 and 3.
void runMigrationsV2ToV30(const MigrationSupport& support, int oldVersion);

}  // namespace korvala
