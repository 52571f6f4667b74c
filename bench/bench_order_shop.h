/*
 * Builds a repeatable set of products, customers and orders, where ids, statuses, dates and lines
 * follow from the index and only the generator's draws depend on the seed. Products and customers
 * are written before the orders that refer to them.
 */
#pragma once
// Orders of three lines over a shop's products and customers, written through the repositories
// in one transaction: statuses in turn, numbered "SP-000001" on, `spacingMs` apart from the start
// of 2024.
#include <QChar>
#include <QString>
#include <random>

#include "bench_catalogue.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala::bench {

// With any orders at all, `customers` and `products` must be at least 1, because seedOrders takes
// the order index modulo both.
struct OrderShopSize {
    int orders = 0;
    int customers = 0;
    int products = 0;
    unsigned seed = 17;
    std::int64_t spacingMs = 60'000;
};

inline void seedOrders(RoutedShop& shop, const OrderShopSize& size) {
    static const char* const statuses[] = {"created", "preparing", "ready", "shipped", "delivered", "cancelled"};
    const auto products = shop.container->read(productRepositoryProvider);
    const auto customers = shop.container->read(customerRepositoryProvider);
    const auto orders = shop.container->read(orderRepositoryProvider);
    std::mt19937 random(size.seed);
    shop.inOneTransaction([&] {
        // Products draw from the shared generator first, so another product count can also change
        // the customer names.
        createProducts(*products, size.products, random);
        for (int i = 0; i < size.customers; ++i) {
            CustomerEntity customer;
            customer.id = QStringLiteral("cust-%1").arg(i);
            customer.name = wordFrom(random, 2) + u' ' + wordFrom(random, 3);
            customer.phone = QStringLiteral("+90532%1").arg(i, 7, 10, QChar(u'0'));
            customers->create(customer);
        }
        const Timestamp start = Timestamp::fromLocal(2024, 1, 1, 8, 0, 0);
        for (int i = 0; i < size.orders; ++i) {
            OrderEntity order;
            order.id = QStringLiteral("ord-%1").arg(i);
            order.orderNumber = QStringLiteral("SP-%1").arg(i + 1, 6, 10, QChar(u'0'));
            order.customerId = QStringLiteral("cust-%1").arg(i % size.customers);
            // Status and customer both follow from i. With 12 customers, orders 0, 12 and 24 all
            // go to cust-0 and are all "created"; a count that shares no factor with 6 mixes them.
            order.status = QString::fromLatin1(statuses[i % 6]);
            order.orderDate = start.plusMilliseconds(size.spacingMs * i);
            for (int line = 0; line < 3; ++line) {
                // Consecutive products, wrapping at the end: order 99 of 100 products takes 99, 0
                // and 1. Fewer than three products repeat within an order. Quantities 1, 2 and 3
                // give totals of 12.5, 25 and 37.5.
                order.items.push_back(Json{{"product_id", barcodeOf((i + line) % size.products).toStdString()},
                                           {"product_name", "Ürün"},
                                           {"quantity", 1 + line},
                                           {"unit_price", 12.5},
                                           {"total_price", 12.5 * (1 + line)}});
            }
            orders->create(order);
        }
    });
}

}  // namespace korvala::bench
