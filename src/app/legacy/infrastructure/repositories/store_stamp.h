#pragma once

#include <optional>

#include "domain/repositories/i_customer_repository.h"

namespace korvala {

class SqliteConnection;

// What `db` holds as it sees it now; none while a transaction is open on it.
std::optional<CustomerStoreStamp> storeStampOf(SqliteConnection& db);

}  // namespace korvala
