#pragma once

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/repositories/i_order_repository.h"

namespace korvala {

struct OrderMutationInput;

// The legacy order interface served from the core `orders` and `order_items` tables, in
// kuruş and epoch milliseconds. Every write runs in one transaction (joining the caller's)
// and appends one order mutation to `sync_events` in it.
class CoreNextOrderRepository final : public IOrderRepository {
public:
    explicit CoreNextOrderRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextOrderRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    // Saves the order under its id (an existing row of that id is updated in place, never
    // another order's row). StateError when another order already has its order number.
    std::int64_t create(const OrderEntity& order) override;
    // 1, or 0 with nothing written for an id that is not stored.
    int update(const OrderEntity& order) override;
    void updateStatus(const QString& id, const QString& status) override;
    std::optional<OrderEntity> findById(const QString& id) override;
    std::vector<OrderEntity> findFiltered(const OrderListFilter& filter) override;
    std::vector<std::pair<QString, std::int64_t>> getStatusCounts(const OrderStatusCountQuery& query) override;
    // Soft delete; 0 with no outbox row for an id that is not stored.
    int remove(const QString& id) override;
    bool exists(const QString& id) override;
    std::int64_t count() override;

    // The mutation of a stored order row (status change, delete, a revival), and the
    // revision the server last knew of the order.
    static OrderMutationInput mutationFromRow(const SqliteRow& row, const QString& id, Timestamp now, const Clock& clock);
    static std::int64_t getEntityRevision(SqliteConnection& tx, const QString& orderId);

private:
    QString generateOrderNumber(SqliteConnection& tx, const QString& given) const;
    // Writes the lines and answers them as the order's payload lines (`orderTime` theirs).
    Json persistOrderItems(SqliteConnection& tx, const std::vector<Json>& items, std::int64_t ms, const QString& orderId,
                           const std::string& orderTime) const;
    void ensureProductExists(SqliteConnection& tx, const QString& productId, const std::optional<QString>& barcode,
                             const QString& name, std::int64_t priceCents, std::int64_t ms) const;
    std::optional<QString> resolveValidCustomerId(SqliteConnection& tx, const OrderEntity& order, std::int64_t ms) const;
    std::vector<OrderEntity> enrichOrders(const std::vector<SqliteRow>& rows) const;
    OrderEntity rowToOrderEntity(const SqliteRow& row, const std::vector<SqliteRow>& items) const;
    void appendMutation(SqliteConnection& tx, OrderMutationInput input) const;

    const CoreNextRepositoryContext context_;
};

}  // namespace korvala
