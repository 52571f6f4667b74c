#pragma once

#include <QStringList>
#include <optional>

#include "domain/repositories/i_product_repository.h"
#include "infrastructure/repositories/product_row_reader.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;
class ProductDatasetSource;

// Products on the legacy `products` table, optionally laid over a mounted price dataset
// (read-only). The executor and the dataset source must outlive the repository.
class SqliteProductRepository final : public IProductRepository {
public:
    explicit SqliteProductRepository(DbGateway& db, ProductDatasetSource* dataset = nullptr,
                                     const Clock& clock = SystemClock::instance())
        : db_(db), dataset_(dataset), clock_(clock) {}

    std::int64_t create(const ProductEntity& product) override;
    int update(const ProductEntity& product, const std::optional<QString>& oldId = std::nullopt) override;
    int remove(const QString& id) override;
    bool exists(const QString& barcode) override;
    std::int64_t count() override;
    void decreaseStock(const QString& id, double quantity) override;
    void increaseStock(const QString& id, double quantity) override;

    std::optional<ProductEntity> findById(const QString& id) override;
    std::vector<std::optional<ProductEntity>> findByIds(const std::vector<QString>& ids) override;
    std::optional<ProductEntity> getByBarcode(const QString& barcode) override;
    std::vector<ProductEntity> findAll() override;
    std::vector<ProductEntity> findFiltered(const ProductListFilter& filter) override;
    std::vector<QString> findFilteredIds(const ProductListFilter& filter) override;
    std::vector<QString> getCategories() override;
    ProductInventorySummary getInventorySummary() override;
    std::optional<ProductInventorySummary> getInventoryShare(const QString& id) override;
    std::vector<ProductEntity> getLowStockProducts(int threshold = 5) override;

    // Searches taking this long or longer are reported (at most once a minute).
    static constexpr std::int64_t slowSearchMs = 250;

private:
    enum class Match { all, idIn, idOrSkuIn };

    bool hasIsDeletedColumn();
    bool hasTrackStockColumn();
    bool hasSearchIndex();
    bool hasCatalogueColumns();
    bool isDatasetMounted() const;
    ProductInventorySummary summaryWhere(const QString& condition, const std::vector<SqliteValue>& args);
    Json rowFor(const ProductEntity& product);
    std::int64_t insertInCallersTransaction(const Json& row, const QString& id, const Json& payload);
    int changeBarcode(const ProductEntity& product, const QString& oldId);
    void refuseTakenBarcode(const QString& newId);
    void repriceOpenOrders(const QString& productId, double price);
    void moveStock(const QString& id, double delta);
    std::vector<ProductEntity> queryProducts(Match match, const QStringList& candidates);
    std::vector<ProductEntity> queryDataset(Match match, const QStringList& candidates);
    static std::optional<ProductEntity> preferred(const std::vector<ProductEntity>& products, const QString& first);
    static std::optional<ProductEntity> preferredAmong(const std::vector<ProductEntity>& products,
                                                       const QStringList& candidates);
    void noteSlowSearch(std::int64_t elapsedMs, const ProductListFilter& filter, size_t results, bool usedIndex);
    // The filter's conditions over `products` and their values, sort and page left out.
    struct FilterSql;
    FilterSql filterSql(const ProductListFilter& filter);

    DbGateway& db_;
    ProductDatasetSource* const dataset_;
    const Clock& clock_;
    std::optional<bool> hasIsDeleted_;
    std::optional<bool> hasTrackStock_;
    std::optional<bool> hasSearchIndex_;
    std::optional<bool> hasCatalogueColumns_;
    // One per statement shape, so each keeps its column indexes.
    ProductRowReader lookupReader_;
    ProductRowReader listReader_;
    std::optional<Timestamp> lastSlowSearchNotice_;
    // Read once and again after this repository's own product writes; a pull replaces the
    // repository. Stock changes leave it.
    std::optional<std::vector<QString>> categories_;
};

}  // namespace korvala
