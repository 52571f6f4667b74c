#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "domain/repositories/product_inventory_summary.h"
#include "platform/json.h"

namespace korvala {

// A legacy product; its id is its barcode in canonical form. Money is lira.
// Two records are equal when their ids are: a cart keyed by products holds one line per id.
struct ProductEntity {
    QString id;
    QString name;
    QString description;
    double price = 0.0;
    double purchasePrice = 0.0;
    double quantity = 0.0;
    double minStock = 5.0;
    QString brand;
    QString unit = QStringLiteral("adet");
    QString shelfCode;
    QString category = QStringLiteral("Genel");
    std::optional<int> vat;
    std::optional<QString> imageUrl;
    QString saleType = QStringLiteral("piece");
    int minimumWeightGrams = 20;
    QString origin = QStringLiteral("TÜRKİYE");
    bool trackStock = true;

    static ProductEntity fromMap(const Json& map);
    // Row form with the kuruş columns; throws ArgumentError for a NaN or infinite price.
    Json toMap() const;

    struct Changes {
        std::optional<QString> id, name, description;
        std::optional<double> price, quantity;
        std::optional<QString> brand, category;
        std::optional<int> vat;
        std::optional<QString> imageUrl;
    };
    // Given values replace fields; vat and imageUrl cannot be cleared this way.
    [[nodiscard]] ProductEntity copyWith(const Changes& changes) const;

    // Throws ArgumentError for a NaN or infinite price.
    std::int64_t priceCents() const;
    bool isWeighed() const;
    QString formattedQuantity() const;

    bool operator==(const ProductEntity& other) const { return id == other.id; }
};

}  // namespace korvala

template <>
struct std::hash<korvala::ProductEntity> {
    size_t operator()(const korvala::ProductEntity& product) const noexcept { return qHash(product.id); }
};
