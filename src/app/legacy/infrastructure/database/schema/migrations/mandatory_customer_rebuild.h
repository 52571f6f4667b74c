#pragma once

namespace korvala {

class SqliteConnection;

// Rebuilds `sales`, `financial_transactions` and `orders` where `customer_id` is NOT NULL, so
// that a sale, posting or order without a customer can be stored. Rows are copied whole; a
// column the new table lacks fails the upgrade. Needs foreign-key enforcement off.
void rebuildTablesWithMandatoryCustomer(SqliteConnection& db);

}  // namespace korvala
