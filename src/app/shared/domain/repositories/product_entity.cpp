/*
 * Converts products between column maps and records, and holds the defaults of the product
 * repository's batch operations. Prices live in the record as lira doubles; whole kuruş are
 * computed from them on demand through one strict helper, which the row form and priceCents share.
 * The batch defaults are built on the repository's virtual single-product calls, so a store that
 * implements only those still works.
 */
#include "domain/repositories/product_entity.h"

#include <cmath>

#include "config/number_formatting.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// Rounds to the nearest kuruş, halves away from zero: 0.125 lira is 12.5 and becomes 13. Rounding
// rather than truncating matters because a product such as 19.99 * 100 may land just below 1999.
std::int64_t strictCents(double lira) {
    // Must come before the cast, since converting NaN or infinity to an integer is undefined
    // behaviour.
    if (!std::isfinite(lira)) throw ArgumentError(QStringLiteral("Geçersiz fiyat."));
    return static_cast<std::int64_t>(std::round(lira * 100.0));
}

// Accepts both a JSON boolean and a number, the latter because toMap writes 1 or 0. An absent,
// null or otherwise typed value means the stock is tracked.
bool readTrackStock(const Json& map) {
    const auto found = map.find("track_stock");
    if (found == map.end()) return true;
    if (found->is_boolean()) return found->get<bool>();
    if (found->is_number()) return found->get<double>() != 0.0;
    return true;
}

}  // namespace

ProductEntity ProductEntity::fromMap(const Json& map) {
    using namespace map_read;
    ProductEntity product;
    product.id = text(map, "id");
    product.name = text(map, "name");
    product.description = text(map, "description");
    product.price = number(map, "price");
    product.purchasePrice = number(map, "purchase_price");
    product.quantity = number(map, "quantity");
    product.minStock = number(map, "min_stock", 5.0);
    product.brand = text(map, "brand");
    product.unit = text(map, "unit", QStringLiteral("adet"));
    product.shelfCode = text(map, "shelf_code");
    product.category = text(map, "category", QStringLiteral("Genel"));
    // An absent rate stays none, which is different from a rate of 0; toMap keeps the difference
    // by writing null.
    if (const auto vat = optionalInteger(map, "vat")) product.vat = static_cast<int>(*vat);
    product.imageUrl = optionalText(map, "image_url");
    // "image_path" is only a fallback for reading; toMap writes the result back as "image_url".
    if (!product.imageUrl) product.imageUrl = optionalText(map, "image_path");
    product.saleType = text(map, "sale_type", QStringLiteral("piece"));
    product.minimumWeightGrams = static_cast<int>(integer(map, "minimum_weight_grams", 20));
    product.origin = text(map, "origin", QStringLiteral("TÜRKİYE"));
    product.trackStock = readTrackStock(map);
    return product;
}

Json ProductEntity::toMap() const {
    Json map = Json::object();
    map["id"] = toStd(id);
    map["name"] = toStd(name);
    map["description"] = toStd(description);
    map["price"] = price;
    // Throws for a non-finite price, so a map is either returned complete or not at all.
    map["price_minor"] = strictCents(price);
    map["purchase_price"] = purchasePrice;
    map["purchase_price_minor"] = strictCents(purchasePrice);
    map["quantity"] = quantity;
    map["min_stock"] = minStock;
    map["brand"] = toStd(brand);
    map["unit"] = toStd(unit);
    map["shelf_code"] = toStd(shelfCode);
    map["category"] = toStd(category);
    map["vat"] = vat ? Json(*vat) : Json(nullptr);
    map["image_url"] = imageUrl ? Json(toStd(*imageUrl)) : Json(nullptr);
    map["sale_type"] = toStd(saleType);
    map["minimum_weight_grams"] = minimumWeightGrams;
    map["origin"] = toStd(origin);
    map["track_stock"] = trackStock ? 1 : 0;
    return map;
}

// Fields without an entry in Changes, such as purchasePrice, minStock and saleType, are carried
// over as they are. A new id makes the copy unequal to its source, as equality looks at the id
// alone.
ProductEntity ProductEntity::copyWith(const Changes& changes) const {
    ProductEntity copy = *this;
    if (changes.id) copy.id = *changes.id;
    if (changes.name) copy.name = *changes.name;
    if (changes.description) copy.description = *changes.description;
    if (changes.price) copy.price = *changes.price;
    if (changes.quantity) copy.quantity = *changes.quantity;
    if (changes.brand) copy.brand = *changes.brand;
    if (changes.category) copy.category = *changes.category;
    if (changes.vat) copy.vat = changes.vat;
    if (changes.imageUrl) copy.imageUrl = changes.imageUrl;
    return copy;
}

std::int64_t ProductEntity::priceCents() const { return strictCents(price); }

// The checks run in order of precedence. A pack word anywhere in the name wins over everything, so
// "Domates Paket" is not weighed even with sale type "weighed". Next the sale type decides, and
// the unit counts only when that is neither "piece" nor "weighed". As "piece" is the default, a
// unit of "kg" alone does not make a product weighed.
bool ProductEntity::isWeighed() const {
    const QString lowerName = name.toLower();
    if (lowerName.contains(QStringLiteral("pk")) || lowerName.contains(QStringLiteral("paket")) ||
        lowerName.contains(QStringLiteral("koli"))) {
        return false;
    }
    if (saleType == QStringLiteral("piece")) return false;
    if (saleType == QStringLiteral("weighed")) return true;
    return unit == QStringLiteral("kg") || unit == QStringLiteral("gram");
}

QString ProductEntity::formattedQuantity() const { return NumberFormatting::toTurkishQuantity(quantity); }

// Out of line so that the repository's header needs only the record's name.
void IProductRepository::moveStocks(const std::vector<StockMove>& moves) {
    // Moves run one after another, so if one throws, the earlier ones have already been made;
    // undoing them is up to the caller's transaction. The sign picks the call and a positive
    // amount is passed on: -3 becomes decreaseStock with 3. A quantity of 0 makes no call.
    for (const StockMove& move : moves) {
        if (move.quantity < 0) {
            decreaseStock(move.productId, -move.quantity);
        } else if (move.quantity > 0) {
            increaseStock(move.productId, move.quantity);
        }
    }
}

// Ignores the products already read. The call is virtual, so a repository that overrides only
// moveStocks gets its own version here too.
void IProductRepository::moveStocksOfRead(const std::vector<StockMove>& moves, const std::vector<ProductEntity>&) {
    moveStocks(moves);
}

std::vector<std::optional<ProductEntity>> IProductRepository::findByIds(const std::vector<QString>& ids) {
    std::vector<std::optional<ProductEntity>> found;
    found.reserve(ids.size());
    for (const QString& id : ids) found.push_back(findById(id));
    return found;
}

}  // namespace korvala
