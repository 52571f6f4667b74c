#pragma once

#include <QString>
#include <optional>

namespace korvala {

class SharedPreferences;

// The order picker's filters as the device keeps them.
struct ProductFilterState {
    std::optional<QString> category;
    std::optional<QString> sort;
    std::optional<QString> stock;

    bool operator==(const ProductFilterState&) const = default;
};

// The order picker's category, sort and stock filter in the device-local preferences, so that
// the picker opens as the user left it, also after a restart. Values are kept trimmed; a blank
// one and the default sort "name_asc" are kept as an absent key. Main thread.
class ProductFilterPrefs {
public:
    static inline const QString categoryKey = QStringLiteral("korvala_orders_product_category");
    static inline const QString sortKey = QStringLiteral("korvala_orders_product_sort");
    static inline const QString stockKey = QStringLiteral("korvala_orders_product_stock");

    ProductFilterPrefs() = delete;

    static ProductFilterState load(const SharedPreferences& preferences);
    // All three keys in one write; false (with the store's lastError) when it was not stored.
    static bool save(SharedPreferences& preferences, const std::optional<QString>& category,
                     const std::optional<QString>& sort, const std::optional<QString>& stock);

    static std::optional<QString> clean(const std::optional<QString>& value, bool normalizeDefaultSort = false);
};

}  // namespace korvala
