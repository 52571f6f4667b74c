#pragma once

namespace korvala {

class SqliteConnection;

class CloudCoreCutover {
public:
    // Customers (other than the walk-in row every legacy file is created with), products,
    // sales or orders.
    static bool hasLegacyBusinessData(SqliteConnection& legacy);
};

}  // namespace korvala
