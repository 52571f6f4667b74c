#pragma once

namespace korvala {

class Clock;
class SqliteConnection;

// Carries a file upgraded across version 47 from the printer columns of `settings` and the
// old `print_queue` into the print job tables. Nothing here catches errors: any failure ends
// the upgrade, and the caller's transaction undoes all of it. No BEGIN or COMMIT of its own.

// The five print tables and their indexes, without the default rows of a new file.
void createPrintingV2Tables(SqliteConnection& db);
// The three default design profiles, built from the settings row (none without a row).
void seedLegacyPrintingProfiles(SqliteConnection& db, const Clock& clock);
// Printer devices and routes from the settings row, then the old jobs.
void migratePrintingDevicesAndRoutes(SqliteConnection& db, const Clock& clock);
// `print_queue` rows to `print_jobs`; the moved open rows are marked abandoned.
void migrateLegacyPrintJobs(SqliteConnection& db, const Clock& clock);

}  // namespace korvala
