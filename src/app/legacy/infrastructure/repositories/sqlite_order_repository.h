#pragma once

#include "domain/repositories/i_order_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;

// Orders on the legacy `orders` and `order_items` tables, numbered from
// `order_number_sequence`. Every write runs in one transaction with its outbox mutation.
class SqliteOrderRepository final : public IOrderRepository {
public:
    explicit SqliteOrderRepository(DbGateway& db, const Clock& clock = SystemClock::instance())
        : db_(db), clock_(clock) {}

    std::int64_t create(const OrderEntity& order) override;
    int update(const OrderEntity& order) override;
    void updateStatus(const QString& id, const QString& status) override;
    std::optional<OrderEntity> findById(const QString& id) override;
    std::vector<OrderEntity> findFiltered(const OrderListFilter& filter) override;
    std::vector<std::pair<QString, std::int64_t>> getStatusCounts(const OrderStatusCountQuery& query) override;
    int remove(const QString& id) override;
    bool exists(const QString& id) override;
    std::int64_t count() override;

    // "SP-" and the counter padded to six digits.
    static QString formatOrderNumber(std::int64_t counter);

private:
    QString nextOrderNumber();
    void insertItems(const QString& orderId, const std::vector<Json>& items);
    std::vector<Json> itemsOf(const QString& orderId);

    DbGateway& db_;
    const Clock& clock_;
};

}  // namespace korvala
