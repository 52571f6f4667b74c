#pragma once

namespace korvala {
class SqliteConnection;
}

namespace korvala::testing {

struct LegacyFixtureOptions {
    // A file whose products already carried the soft-delete flag before version 13.
    bool productsHaveIsDeleted = false;
    // A file whose sales never had a receipt number column.
    bool salesWithoutReceiptNo = false;
};

// Writes into an empty database the schema a legacy file had at `version` (1 to 65), with a
// few rows, and sets its user_version. Built from the version's tables and columns, not by
// running the ladder, so the ladder is tested against files it did not make itself.
void buildLegacyFixture(SqliteConnection& db, int version, const LegacyFixtureOptions& options = {});

// The ids of the fixture rows.
inline constexpr const char* kFixtureCustomerId = "cust-1";
inline constexpr const char* kFixtureSaleId = "sale-1";

}  // namespace korvala::testing
