#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "domain/repositories/order_entity.h"

namespace korvala {

struct OrderListFilter {
    int pageSize = 50;
    std::optional<QString> search;
    std::optional<QString> status;
    std::optional<Timestamp> dateFrom;
    std::optional<Timestamp> dateTo;
    bool overdueOnly = false;
    int offset = 0;
};

struct OrderStatusCountQuery {
    std::optional<Timestamp> dateFrom;
    std::optional<Timestamp> dateTo;
    bool overdueOnly = false;
    std::optional<QString> search;
};

// Orders with their lines, numbered "SP-000001" onwards.
class IOrderRepository {
public:
    virtual ~IOrderRepository() = default;

    // The row id of the new `orders` row.
    virtual std::int64_t create(const OrderEntity& order) = 0;
    // 1, or 0 for an order that is not stored (nothing is written then).
    virtual int update(const OrderEntity& order) = 0;
    // Throws for an unknown order, a final status or a transition that did not apply.
    virtual void updateStatus(const QString& id, const QString& status) = 0;
    virtual std::optional<OrderEntity> findById(const QString& id) = 0;
    virtual std::vector<OrderEntity> findFiltered(const OrderListFilter& filter) = 0;
    // "all", "created", "preparing", "ready", "delivered", "cancelled" first, in this order.
    virtual std::vector<std::pair<QString, std::int64_t>> getStatusCounts(const OrderStatusCountQuery& query) = 0;
    virtual int remove(const QString& id) = 0;
    virtual bool exists(const QString& id) = 0;
    virtual std::int64_t count() = 0;
};

}  // namespace korvala
