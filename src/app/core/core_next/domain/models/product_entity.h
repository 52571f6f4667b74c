#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "core_next/domain/models/core_enums.h"
#include "domain/models/money_cents.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

// The engine's view of a core `products` row; the legacy ProductEntity is a separate type.
struct ProductEntity {
    QString id;
    QString barcode;
    QString name;
    // Per piece, or per kilogram for weighed goods.
    MoneyCents price;
    int vatRate = 20;
    ProductUnit unit = ProductUnit::piece;
    // "piece" or "weighed" as stored.
    QString saleType = QStringLiteral("piece");

    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    std::optional<MoneyCents> costPrice;
    std::optional<std::int64_t> minimumWeightGrams;
    std::optional<double> stockQuantity;
    std::optional<double> criticalThreshold;
    bool trackStock = true;
    std::optional<QString> imageUrl;
    std::optional<std::int64_t> isActive;
    std::optional<std::int64_t> isDeleted;
    Timestamp updatedAt;

    static ProductEntity fromMap(const SqliteRow& row, const Clock& clock = SystemClock::instance());
    // No value gives piece; the text is trimmed and lower-cased first.
    static ProductUnit parseUnit(const SqliteValue& value);
    // A package or count word in the name wins over the sale type, which wins over the unit.
    bool isWeighed() const;

    bool operator==(const ProductEntity&) const = default;
};

// True when the lower-cased name holds one of the package or count words as a whole word.
bool nameHasPackageWord(const QString& name);

}  // namespace korvala::core_next
