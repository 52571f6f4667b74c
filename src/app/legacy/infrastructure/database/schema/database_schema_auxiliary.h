#pragma once

#include "platform/timestamp.h"

namespace korvala {

class SqliteConnection;

// Tables of the neighbouring concerns (card terminal journal, instalments, print jobs,
// hazelnut trade) and the trigger audit tables. Each step is safe to repeat and lets SQLite
// errors propagate. All take the connection; inside an open transaction they join it.
class DatabaseSchemaAuxiliary {
public:
    static void createTerminalAndInstallmentTables(SqliteConnection& db);
    // The five print tables and the three default design profiles (skipped when present).
    static void createPrintingV2Tables(SqliteConnection& db, const Clock& clock = SystemClock::instance());
    // The four hazelnut tables and the main warehouse "wh-main".
    static void createHazelnutTables(SqliteConnection& db, const Clock& clock = SystemClock::instance());
    // The read indexes of the warehouse ledger and the due instalments, for files made before
    // them; a failure is logged and the file opens.
    static void ensureReadIndexes(SqliteConnection& db);
    // `trigger_audit_logs` (which `trg_ft_insert` writes) and `ledger_bypass_flag` with its row.
    static void createAuditLogsTable(SqliteConnection& db);
};

}  // namespace korvala
