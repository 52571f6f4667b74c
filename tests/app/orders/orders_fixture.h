#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <vector>

#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "providers/order_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "support/holding_fetch_gate.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {

// A container over either database with the fetch gate and the screens' sync actions; orders
// are dated a minute apart, so the newest-first order is fixed.
class OrdersListTest : public ListContainerTest {
protected:
    // Out of line (orders_fixture.cpp), as is everything here that reads the product record:
    // then only the suites' files that read it themselves are compiled again when it changes.
    void SetUp() override;
    // The stock of a product, -1 when there is none.
    double stockOf(const QString& id);

    static OrderEntity order(const QString& id, int minute, const QString& status = QStringLiteral("created"),
                             const QString& notes = {}, const QString& customerId = {}) {
        OrderEntity entity;
        entity.id = id;
        entity.customerId = customerId;
        entity.status = status;
        entity.orderDate = Timestamp::fromLocal(2025, 4, 1, 8, 0, 0).plusMilliseconds(60000LL * minute);
        if (!notes.isEmpty()) entity.notes = notes;
        entity.items = {Json{{"product_id", "p1"}, {"product_name", "Fındık"}, {"quantity", 2}, {"unit_price", 50.0},
                             {"total_price", 100.0}}};
        return entity;
    }
    // `count` orders "o-0000"… with the highest number newest.
    void seedOrders(int count, int firstMinute = 0) {
        const auto repository = container().read(orderRepositoryProvider);
        inOneTransaction([&] {
            for (int i = 0; i < count; ++i) {
                repository->create(order(QStringLiteral("o-%1").arg(firstMinute + i, 4, 10, QLatin1Char('0')),
                                         firstMinute + i));
            }
        });
    }
    std::shared_ptr<OrdersController> controller() { return container().read(ordersControllerProvider.notifier); }
    static std::vector<QString> ids(const OrdersController& list) {
        std::vector<QString> result;
        if (const auto& items = list.state().latest()) {
            for (const OrderEntity& entity : *items) result.push_back(entity.id);
        }
        return result;
    }
    static std::size_t shown(const OrdersController& list) {
        return list.state().latest() ? list.state().latest()->size() : 0;
    }
    void flushQueued() { QCoreApplication::processEvents(); }

    const std::shared_ptr<HoldingFetchGate> gate_ = std::make_shared<HoldingFetchGate>();
};

}  // namespace korvala::testing
