#pragma once

namespace korvala {

class SqliteConnection;

// The ledger triggers on `financial_transactions`: balance keeping and immutability.
class DatabaseTriggers {
public:
    // Drops and re-creates the five triggers; does nothing on a file without `customers` or
    // `financial_transactions`. The audit table `trg_ft_insert` writes is created first, so a
    // file that reached this version by any path can take postings.
    static void createTriggers(SqliteConnection& db);
    // Re-creates the triggers when one of the insert or block triggers is missing. A failed
    // re-creation is reported, not thrown; a failure of the look-up itself propagates.
    static void verifyAndRepairTriggers(SqliteConnection& db);
    static void dropTriggers(SqliteConnection& db);
};

}  // namespace korvala
