/*
 * Builds product records and stores the counter's two through whatever repository the container
 * resolves, so the seed follows the container's overrides.
 */
#pragma once

#include <QString>
#include <memory>

#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "support/list_container_fixture.h"
#include "providers/product_repository_providers.h"

namespace korvala::testing {

// The default price and quantity stand in the class declaration; fields not set here keep the
// entity's own initial values.
inline ProductEntity ListContainerTest::product(const QString& id, const QString& name, double price,
                                                double quantity) {
    ProductEntity entity;
    entity.id = id;
    entity.name = name;
    entity.price = price;
    entity.quantity = quantity;
    return entity;
}

inline ProductEntity ListContainerTest::productA() {
    return product(QStringLiteral("2001234005005"), QStringLiteral("Paket Çay A"), 42.5, 10.0);
}

inline ProductEntity ListContainerTest::productB() {
    // A's 2001234005005 without its first two digits begins with 01234, so this id has to change
    // together with A's.
    ProductEntity entity = product(QStringLiteral("01234"), QStringLiteral("Fındık B"), 300.0, 25.0);
    entity.saleType = QStringLiteral("weighed");
    entity.unit = QStringLiteral("kg");
    return entity;
}

inline void ListContainerTest::seedCounterProducts() {
    const std::shared_ptr<IProductRepository> products = container().read(productRepositoryProvider);
    products->create(productA());
    products->create(productB());
}

}  // namespace korvala::testing
