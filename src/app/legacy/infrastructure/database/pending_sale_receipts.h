#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/sqlite.h"

namespace korvala {

// The table `pending_sale_receipts`, the same on both engines' files: a row commits with a sale
// whose receipt the shop prints and goes once the print queue holds the receipt's job, so the
// application dying in between leaves the row for the next start to queue.
class PendingSaleReceipts {
public:
    // Creates the table where the file lacks it; true when it did. Joins the caller's transaction.
    static bool ensure(SqliteConnection& db);

    // INSERT OR IGNORE of the sale's id, its payment breakdown (JSON or NULL) and the time.
    static const QString& insertStatement();
    // The sale ids and breakdowns, oldest first.
    static const QString& selectStatement();
    static const QString& deleteStatement();

    // The breakdown column's value; NULL for none.
    static SqliteValue breakdownValue(const std::optional<Json>& breakdown);
    // The breakdown read back; none for NULL or text that is not JSON.
    static std::optional<Json> breakdownOf(const SqliteRow& row);
};

}  // namespace korvala
