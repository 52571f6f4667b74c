#pragma once

namespace korvala {

class MigrationSupport;

// Steps 50 to 66, each run when the old version is below it and the target reaches it, in
// ascending order, each followed by its history row.
void runMigrationsV50Plus(const MigrationSupport& support, int oldVersion, int newVersion);

}  // namespace korvala
