#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/repositories/product_inventory_summary.h"

namespace korvala {

struct ProductEntity;

struct ProductListFilter {
    std::optional<QString> category;
    int limit = 150;
    int offset = 0;
    std::optional<QString> search;
    // "price_asc", "price_desc", "category", "name_desc", "best_selling"; else by name.
    std::optional<QString> sortKey;
    // "in_stock", "out_of_stock"/"out", "critical"/"low"; else none.
    std::optional<QString> stockFilter;
};

// Products keyed by canonical barcode. Writes join a transaction already open in the caller.
class IProductRepository {
public:
    virtual ~IProductRepository() = default;

    virtual std::int64_t create(const ProductEntity& product) = 0;
    // With `oldId` different from the product's id, the barcode changes.
    virtual int update(const ProductEntity& product, const std::optional<QString>& oldId = std::nullopt) = 0;
    virtual int remove(const QString& id) = 0;
    virtual bool exists(const QString& barcode) = 0;
    virtual std::int64_t count() = 0;
    virtual void decreaseStock(const QString& id, double quantity) = 0;
    virtual void increaseStock(const QString& id, double quantity) = 0;
    // Stock moves of several lines as one write, in order: a negative quantity decreases, a
    // positive one increases. The default makes each move on its own.
    struct StockMove {
        QString productId;
        double quantity = 0.0;
    };
    virtual void moveStocks(const std::vector<StockMove>& moves);
    // moveStocks after this transaction read the lines' products (findByIds answers): a
    // repository may start from those rather than read them again. The default reads.
    virtual void moveStocksOfRead(const std::vector<StockMove>& moves, const std::vector<ProductEntity>& read);

    virtual std::optional<ProductEntity> findById(const QString& id) = 0;
    // findById of each id, answer i for ids[i]; a repository may read them all at once.
    virtual std::vector<std::optional<ProductEntity>> findByIds(const std::vector<QString>& ids);
    virtual std::optional<ProductEntity> getByBarcode(const QString& barcode) = 0;
    virtual std::vector<ProductEntity> findAll() = 0;
    virtual std::vector<ProductEntity> findFiltered(const ProductListFilter& filter) = 0;
    // The ids of every product the filter matches, in no particular order; its sort, limit
    // and offset play no part.
    virtual std::vector<QString> findFilteredIds(const ProductListFilter& filter) = 0;
    virtual std::vector<QString> getCategories() = 0;
    virtual ProductInventorySummary getInventorySummary() = 0;
    // The figures of the one stored product `id` as getInventorySummary counts them (zero when it
    // is not counted); none when they cannot be told apart from the whole.
    virtual std::optional<ProductInventorySummary> getInventoryShare(const QString& id) = 0;
    virtual std::vector<ProductEntity> getLowStockProducts(int threshold = 5) = 0;
};

}  // namespace korvala
