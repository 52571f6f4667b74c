#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "domain/repositories/order_entity.h"
#include "domain/repositories/product_entity.h"
#include "domain/repositories/sale_entity.h"

namespace korvala {

// What a scanned or typed code opens: an order or sale receipt's payload first, then an order
// by id or search text, a sale by id, a product by id or barcode. A look-up that fails counts
// as not found. Pure over its look-ups; main thread.
class QrOrderResolver {
public:
    struct Lookups {
        std::function<std::optional<OrderEntity>(const QString& id)> findOrderById;
        std::function<std::optional<OrderEntity>(const QString& text)> findOrderByIdOrQuery;
        std::function<std::optional<SaleEntity>(const QString& id)> findSaleById;
        std::function<std::optional<ProductEntity>(const QString& code)> findProductByIdOrBarcode;
    };
    struct Resolution {
        enum class Kind { blank, order, sale, product, notFound, failed };
        Kind kind = Kind::blank;
        // The order's or the sale's id.
        QString id;
        std::optional<ProductEntity> product;
        // The text under the field, for notFound and failed.
        QString errorText;
    };

    explicit QrOrderResolver(Lookups lookups) : lookups_(std::move(lookups)) {}

    // The code without the scanner's control characters and blanks around it.
    static QString cleaned(const QString& code);
    Resolution resolve(const QString& code) const;

    static QString productNotice(const ProductEntity& product);
    static QString notFoundText(const QString& code);
    static inline const QString salesAction = QStringLiteral("Satışa Git");

private:
    template <typename T>
    static std::optional<T> quietly(const std::function<std::optional<T>(const QString&)>& lookup, const QString& key);
    std::optional<QString> payloadId(const QString& text, const QString& prefix) const;

    Lookups lookups_;
};

}  // namespace korvala
