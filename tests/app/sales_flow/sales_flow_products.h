/*
 * Builds the product records the suites put in a cart, one sold by the piece and one by weight.
 * Fields not set here keep the defaults of ProductEntity.
 */
#pragma once

#include <QString>

#include "app/sales_flow/sales_flow_fixture.h"
#include "domain/repositories/product_entity.h"

namespace korvala::testing {

inline ProductEntity SalesFlowTest::piece(const QString& id, double price, const QString& name) {
    ProductEntity product;
    product.id = id;
    product.name = name;
    product.price = price;
    return product;
}

// The price is per kilogram, while the minimum weight is in grams.
inline ProductEntity SalesFlowTest::weighed(const QString& id, double pricePerKilogram, int minimumGrams) {
    ProductEntity product;
    product.id = id;
    product.name = QStringLiteral("Fındık");
    product.price = pricePerKilogram;
    product.saleType = QStringLiteral("weighed");
    product.unit = QStringLiteral("kg");
    product.minimumWeightGrams = minimumGrams;
    return product;
}

}  // namespace korvala::testing
