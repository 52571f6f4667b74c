/*
 * Holds the filter dialog's selections and works out what to show and hand back, without touching
 * a widget. The select methods and setCategoryQuery() change the state; candidateCategories() and
 * the notes are computed from it at each call. applied() turns the state into the caller's form,
 * where a default is expressed as no value.
 */
#include "presentation/widgets/sales/product_filter_sort_choices.h"

#include <algorithm>

#include "config/turkish_normalization.h"

namespace korvala {

const std::vector<ProductFilterOption>& ProductFilterSortChoices::sortOptions() {
    static const std::vector<ProductFilterOption> options = {
        {QStringLiteral("name_asc"), QStringLiteral("Ürün Adı (A → Z)")},
        {QStringLiteral("name_desc"), QStringLiteral("Ürün Adı (Z → A)")},
        {QStringLiteral("price_asc"), QStringLiteral("Fiyat: Düşükten Yükseğe")},
        {QStringLiteral("price_desc"), QStringLiteral("Fiyat: Yüksekten Düşüğe")},
        {QStringLiteral("category"), QStringLiteral("Kategoriye Göre")},
        {QStringLiteral("best_selling"), QStringLiteral("En Çok Satanlar")},
    };
    return options;
}

// The dialog builds its chips in this order and later matches them to these options by index.
const std::vector<ProductFilterOption>& ProductFilterSortChoices::stockOptions() {
    static const std::vector<ProductFilterOption> options = {
        {QString(), QStringLiteral("Tümü")},
        {QStringLiteral("in_stock"), QStringLiteral("Stokta")},
        {QStringLiteral("out_of_stock"), QStringLiteral("Tükenen")},
        {QStringLiteral("critical"), QStringLiteral("Kritik Stok")},
    };
    return options;
}

ProductFilterSortChoices::ProductFilterSortChoices(std::vector<QString> categoryOptions,
                                                   std::optional<QString> currentCategory,
                                                   std::optional<QString> currentSort,
                                                   std::optional<QString> currentStockFilter)
    : categoryOptions_(std::move(categoryOptions)),
      category_(std::move(currentCategory)),
      sort_(currentSort.value_or(defaultSort)),
      stock_(std::move(currentStockFilter)) {}

// Empty becomes none, so "all categories" has one form and comparisons with the selection stay
// simple.
void ProductFilterSortChoices::selectCategory(const std::optional<QString>& category) {
    category_ = category && !category->isEmpty() ? category : std::nullopt;
}

void ProductFilterSortChoices::selectSort(const QString& key) { sort_ = key; }

void ProductFilterSortChoices::selectStock(const std::optional<QString>& key) {
    stock_ = key && !key->isEmpty() ? key : std::nullopt;
}

void ProductFilterSortChoices::setCategoryQuery(const QString& query) { categoryQuery_ = query; }

void ProductFilterSortChoices::clear() {
    category_.reset();
    sort_ = defaultSort;
    stock_.reset();
    categoryQuery_.clear();
}

// The default sort is handed back as none: "name_asc" gives no value, "price_asc" is passed on. A
// choice left at its defaults thus equals an empty ProductFilterChoice.
ProductFilterChoice ProductFilterSortChoices::applied() const {
    return {category_, sort_ == defaultSort ? std::nullopt : std::optional<QString>(sort_), stock_};
}

// Collects the names once each, drops blank ones and those that miss the query, then sorts by
// Turkish key. The selected category has to match the query like any other, so a search can hide
// it.
std::vector<QString> ProductFilterSortChoices::candidateCategories() const {
    std::vector<QString> names;
    const auto addOnce = [&names](const QString& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const QString& name : categoryOptions_) addOnce(name);
    // A category chosen earlier stays choosable after the caller stopped offering it.
    if (category_) addOnce(*category_);

    // Both sides are folded before comparing. An empty folded query is contained in every name and
    // so filters nothing.
    const QString query = TurkishNormalization::normalizeTurkish(categoryQuery_);
    std::vector<std::pair<QString, QString>> keyed;
    for (const QString& name : names) {
        if (name.trimmed().isEmpty()) continue;
        if (!TurkishNormalization::normalizeTurkish(name).contains(query)) continue;
        keyed.emplace_back(turkishSortKey(name), name);
    }
    // Compares the keys alone; names with equal keys keep the order in which they were offered.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QString> sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, name] : keyed) sorted.push_back(std::move(name));
    return sorted;
}

QString ProductFilterSortChoices::sortNote() const {
    return sort_ == bestSellingSort ? QStringLiteral("Satış ve siparişlerdeki toplam satılan miktara göre.") : QString();
}

QString ProductFilterSortChoices::stockNote() const {
    return stock_ == criticalStock ? QStringLiteral("Stokta bulunan ve minimum stok seviyesine ulaşan ürünler.")
                                   : QString();
}

}  // namespace korvala
