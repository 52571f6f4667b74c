#pragma once

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "core_next/domain/models/product_entity.h"
#include "core_next/domain/models/sync_mutation.h"
#include "domain/repositories/i_product_repository.h"

namespace korvala {

// The legacy product interface served from the core `products`, `categories` and
// `stock_movements` tables. Every write appends its product mutation to `sync_events` in the
// same transaction (joining the caller's when one is open). Main thread only; synchronous.
class CoreNextProductRepository final : public IProductRepository {
public:
    explicit CoreNextProductRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextProductRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    // StateError when an undeleted product already has the id as id or barcode.
    std::int64_t create(const ProductEntity& product) override;
    // 0 and no outbox row for an id that is not stored.
    int update(const ProductEntity& product, const std::optional<QString>& oldId = std::nullopt) override;
    // Soft delete; 0 and no outbox row for an id that is not stored.
    int remove(const QString& id) override;
    bool exists(const QString& barcode) override;
    std::int64_t count() override;
    void decreaseStock(const QString& id, double quantity) override;
    void increaseStock(const QString& id, double quantity) override;

    std::optional<ProductEntity> findById(const QString& id) override;
    std::vector<std::optional<ProductEntity>> findByIds(const std::vector<QString>& ids) override;
    void moveStocks(const std::vector<StockMove>& moves) override;
    void moveStocksOfRead(const std::vector<StockMove>& moves, const std::vector<ProductEntity>& read) override;
    std::optional<ProductEntity> getByBarcode(const QString& barcode) override;
    std::vector<ProductEntity> findAll() override;
    std::vector<ProductEntity> findFiltered(const ProductListFilter& filter) override;
    std::vector<QString> findFilteredIds(const ProductListFilter& filter) override;
    std::vector<QString> getCategories() override;
    ProductInventorySummary getInventorySummary() override;
    std::optional<ProductInventorySummary> getInventoryShare(const QString& id) override;
    std::vector<ProductEntity> getLowStockProducts(int threshold = 5) override;

    // The core file this repository writes, for work that opens a connection of its own.
    const QString& databasePath() const { return context_.connection->path(); }

    // Row (joined with `category_name` where present) to the legacy record.
    static ProductEntity rowToEntity(const SqliteRow& row);
    // The upsert every product write queues, also for a product brought back from the bin.
    static SyncMutation upsertMutation(const ProductEntity& product, const QString& id, Timestamp time,
                                       bool stockOverride, UuidSource& uuids);

private:
    // Category id of a product: its trimmed text, or none when blank (a NULL foreign key).
    std::optional<QString> ensureCategoryExists(SqliteConnection& tx, const QString& category) const;
    void appendUpsert(SqliteConnection& tx, const ProductEntity& product, const QString& id, bool stockOverride) const;
    void appendDelete(SqliteConnection& tx, const QString& id, const QString& name, std::int64_t priceCents) const;
    void insertMovement(SqliteConnection& tx, const QString& productId, const QString& referenceType,
                        double previous, double next, const QString& reason) const;
    void adjustStockAtomically(const QString& id, double delta, const QString& reason);

    const CoreNextRepositoryContext context_;
    // Read once and again after this repository's own product writes; a pull replaces the
    // repository. Stock changes leave it.
    std::optional<std::vector<QString>> categories_;
};

namespace core_next {

// The one product lookup of the core sale and refund executors, on the connection itself.
class SqliteProductRepository {
public:
    explicit SqliteProductRepository(std::shared_ptr<SqliteConnection> connection) : connection_(std::move(connection)) {}
    std::optional<ProductEntity> getById(const QString& id) const;

private:
    const std::shared_ptr<SqliteConnection> connection_;
};

}  // namespace core_next
}  // namespace korvala
