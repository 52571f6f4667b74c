#pragma once

namespace korvala {

class SqliteConnection;

// WAL and full sync for a file that holds the shop's records. A pragma that fails leaves the
// open going in the file's default mode, and a critical telemetry record names the file and the
// pragma, so a file running without full sync is heard of.
void applyDurabilityPragmas(SqliteConnection& connection);

}  // namespace korvala
