#pragma once

#include <QString>

namespace korvala::legacy_sql {

// CREATE statements of the legacy file at version 66. Every one carries IF NOT EXISTS, so a
// repeated creation leaves existing objects as they are. Column order is the file format.

// Trading tables.
extern const char* const kCreateCustomers;
extern const char* const kCreateFinancialTransactions;
extern const char* const kCreateProducts;
extern const char* const kCreateSales;
extern const char* const kCreateSaleItems;
extern const char* const kCreateRefunds;
extern const char* const kCreateRefundItems;
extern const char* const kCreateOrders;
extern const char* const kCreateOrderItems;
extern const char* const kCreateOrderNumberSequence;
extern const char* const kCreateCashExpenses;
extern const char* const kCreateCashCounts;

// Settings, accounts, sync and log tables.
extern const char* const kCreateSettings;
extern const char* const kCreateBusinessProfile;
extern const char* const kCreateUsers;
extern const char* const kCreateAuditLogs;
extern const char* const kCreateAuditEvents;
extern const char* const kCreateSyncOutboxV4;
extern const char* const kCreateSyncCursorV4;
extern const char* const kCreateSyncConflictsV4;
extern const char* const kCreateSyncQuarantineV4;
extern const char* const kCreateSyncQuarantineV4Index;
extern const char* const kCreateFailedPushLog;
extern const char* const kCreateSyncStateLog;
extern const char* const kCreateSmsLogs;
extern const char* const kCreatePrintQueue;
extern const char* const kCreateClientTelemetryLogs;

// "CREATE INDEX IF NOT EXISTS <name> ON ..." for the named index of the tables above.
QString indexSql(const char* name);

}  // namespace korvala::legacy_sql
