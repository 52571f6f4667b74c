#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace korvala {

// What the filter dialog hands back: none means "no condition" (and, for the sort, the
// default order by name).
struct ProductFilterChoice {
    std::optional<QString> category;
    std::optional<QString> sortBy;
    std::optional<QString> stockFilter;

    bool operator==(const ProductFilterChoice&) const = default;
};

struct ProductFilterOption {
    // The stock chip "Tümü" has the empty key.
    QString key;
    QString label;
};

// The dialog's choices while it is open: a copy of the caller's three values that only
// "Uygula" hands back. Pure.
class ProductFilterSortChoices {
public:
    static inline const QString defaultSort = QStringLiteral("name_asc");
    static inline const QString bestSellingSort = QStringLiteral("best_selling");
    static inline const QString criticalStock = QStringLiteral("critical");
    // More categories than this get a search field.
    static constexpr std::size_t categorySearchThreshold = 6;

    static const std::vector<ProductFilterOption>& sortOptions();
    static const std::vector<ProductFilterOption>& stockOptions();

    ProductFilterSortChoices(std::vector<QString> categoryOptions, std::optional<QString> currentCategory,
                             std::optional<QString> currentSort, std::optional<QString> currentStockFilter);

    const std::optional<QString>& selectedCategory() const { return category_; }
    const QString& selectedSort() const { return sort_; }
    const std::optional<QString>& selectedStock() const { return stock_; }
    const QString& categoryQuery() const { return categoryQuery_; }

    // Empty or none selects all categories; the empty stock key selects "Tümü".
    void selectCategory(const std::optional<QString>& category);
    void selectSort(const QString& key);
    void selectStock(const std::optional<QString>& key);
    void setCategoryQuery(const QString& query);
    // Back to the defaults on screen; nothing is handed back.
    void clear();

    ProductFilterChoice applied() const;
    bool showsCategorySearch() const { return categoryOptions_.size() > categorySearchThreshold; }
    // The offered names without repeats or blanks, the selected one kept, matching the query
    // under Turkish folding, in Turkish alphabetical order.
    std::vector<QString> candidateCategories() const;
    // Shown under the sort and under the chips; empty when none.
    QString sortNote() const;
    QString stockNote() const;

private:
    std::vector<QString> categoryOptions_;
    std::optional<QString> category_;
    QString sort_;
    std::optional<QString> stock_;
    QString categoryQuery_;
};

}  // namespace korvala
