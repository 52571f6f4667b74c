#pragma once

#include <QString>

namespace korvala {

class SqliteConnection;

// A mounted read-only price dataset (tables products(barcode, name, brand, category,
// vat_rate) and prices(barcode, market_name, price)). Implemented by the dataset loader.
class ProductDatasetSource {
public:
    virtual ~ProductDatasetSource() = default;
    // The open dataset, or nullptr when none is mounted.
    virtual SqliteConnection* database() = 0;
    virtual QString selectedMarket() const = 0;
};

}  // namespace korvala
