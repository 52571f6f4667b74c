#pragma once

#include <QString>
#include <cstdint>

namespace korvala {

class DatabaseManager;
class SqliteConnection;

// Storage helpers of the legacy database: probes that look at a file without trusting it,
// the self-healing steps run on every freshly opened connection before anyone else sees it,
// and the data reset. The self-healing works on the connection directly, outside the gateway.
class DatabaseStorageSupport {
public:
    // True when the file begins with "SQLite format 3"; false for a missing or unreadable file.
    static bool isDatabaseFile(const QString& path);
    // The header's user_version (unsigned, big-endian at offset 60); 0 when unknown.
    static std::uint32_t readDatabaseUserVersion(const QString& path);
    // True for a file of the core schema (user_version 3-10 with its tables).
    static bool isCoreNextDatabase(const QString& path);

    // Adds `sales.receipt_no` and the sync quarantine table when missing, then throws
    // StateError "Database invariant violation: ..." for a missing required table or column.
    static void verifyDatabaseSchemaInvariants(SqliteConnection& db);
    // Sets each stored balance that drifted from the ledger by more than 0.001. Never throws.
    static void reconcileAllCustomerBalances(SqliteConnection& db);
    // Rewrites customer names in Turkish upper case once any lacks its search name. Never throws.
    static void standardizeCustomerNamesToTurkishUppercase(SqliteConnection& db);

    // "ok" or the first problem found. The quick form skips index-content checks and runs at
    // every open; the full form is for the background diagnostics.
    static QString quickIntegrityCheck(SqliteConnection& db);
    static QString fullIntegrityCheck(SqliteConnection& db);
    // Logs the rows of "PRAGMA foreign_key_check" by table; they only warn, sync brings the
    // missing parents. Throws the check's SqliteError.
    static void logForeignKeyAnomalies(SqliteConnection& db);
    // The start-up diagnostics of a file: on a pool thread with its own read-only connection,
    // so the open does not wait on checks whose results are only logged. For the start-up
    // once it is running: the reader holds the file, so never around a restore. Never throws.
    static void startBackgroundDiagnostics(const QString& databasePath);

    // Closes the manager and deletes the database with its side files (quarantined copies stay).
    // A failed delete throws StateError and leaves the later files.
    static void resetDatabase(DatabaseManager& manager);
};

}  // namespace korvala
