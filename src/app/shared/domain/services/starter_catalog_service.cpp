/*
 * Fills an empty product list with a fixed set of services, once per scope. seedIfEmpty checks the
 * stored flag, then the product list, writes the products in one transaction and sets the flag
 * last. Ids are computed from scope and key, so a repeated run finds the same products again.
 */
#include "domain/services/starter_catalog_service.h"

#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/safe_money.h"
#include "platform/crypto.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

// Longer company ids would make ids no barcode field holds.
constexpr int kLongestPlainScope = 75;

}  // namespace

// Prices are in cents, so 4000 is 40.00. The key becomes part of the product id; changing it gives
// that service a different id.
const std::vector<StarterCatalogProduct>& StarterCatalogService::products() {
    static const std::vector<StarterCatalogProduct> list{
        {QStringLiteral("svc-kirma"), QStringLiteral("KIRMA"), MoneyCents(4000)},
        {QStringLiteral("svc-kavurma"), QStringLiteral("KAVURMA"), MoneyCents(7000)},
        {QStringLiteral("svc-ezme-kabuklu"), QStringLiteral("FINDIK EZMESİ KABUKLU"), MoneyCents(13000)},
        {QStringLiteral("svc-kir-kavur"), QStringLiteral("KIRMA+KAVURMA"), MoneyCents(6500)},
        {QStringLiteral("svc-kir-kavur-1kg"), QStringLiteral("KIRMA+KAVURMA+1KG PK"), MoneyCents(7000)},
        {QStringLiteral("svc-kir-kavur-05kg"), QStringLiteral("KIRMA+KAVURMA+0.5KG PK"), MoneyCents(8000)},
        {QStringLiteral("svc-kir-kavur-025kg"), QStringLiteral("KIRMA+KAVURMA+0.25KG PK"), MoneyCents(9000)},
    };
    return list;
}

QString StarterCatalogService::seededFlagKey(const QString& scope) {
    // Trimmed as in productId, so a scope with stray spaces shares both its flag and its ids with
    // the plain one.
    const QString trimmed = scope.trimmed();
    return QStringLiteral("starter_catalog_seeded_v1_") + (trimmed.isEmpty() ? QStringLiteral("local") : trimmed);
}

QString StarterCatalogService::productId(const QString& scope, const QString& key) {
    QString prefix = scope.trimmed();
    if (prefix.isEmpty()) {
        prefix = QStringLiteral("local");
    } else if (prefix.size() > kLongestPlainScope) {
        // The digest depends on the text alone, so the id stays repeatable: an 80-character scope
        // with the key svc-kirma gives 16 + 1 + 9 = 26 characters.
        prefix = crypto::sha256Hex(prefix.toUtf8()).left(16);
    }
    return prefix + QLatin1Char(':') + key;
}

ProductEntity StarterCatalogService::productFor(const QString& scope, const StarterCatalogProduct& starter) {
    ProductEntity product;
    product.id = productId(scope, starter.key);
    product.name = starter.name;
    product.price = SafeMoney::fromCents(starter.price.value());
    product.purchasePrice = 0.0;
    // A service is work done, not goods on a shelf: no stock to count or to value.
    product.quantity = 0.0;
    product.minStock = 0.0;
    product.unit = QStringLiteral("adet");
    product.category = category();
    product.vat = static_cast<int>(vatRate);
    product.saleType = QStringLiteral("piece");
    product.minimumWeightGrams = 20;
    product.origin = QStringLiteral("TÜRKİYE");
    product.trackStock = false;
    return product;
}

int StarterCatalogService::seedIfEmpty(const QString& scope, SharedPreferences& preferences,
                                       IProductRepository& products, IDbTransactionRunner& transactions) {
    const QString flag = seededFlagKey(scope);
    // A flag that was never stored counts as not seeded.
    if (preferences.getBool(flag).value_or(false)) return 0;
    if (!products.findAll().empty()) {
        // A shop that already has products is marked too, so emptying its list later does not
        // bring the starter services in.
        preferences.setBool(flag, true);
        return 0;
    }
    // One transaction: a failure part-way must not leave a shop with some services for good.
    const int created = transactions.transaction([&] {
        int count = 0;
        // The class name is needed because the parameter products hides the static method.
        for (const StarterCatalogProduct& starter : StarterCatalogService::products()) {
            const ProductEntity product = productFor(scope, starter);
            // An id already stored is left as it is and not counted, so the result can be smaller
            // than the list.
            if (products.exists(product.id)) continue;
            products.create(product);
            ++count;
        }
        return count;
    });
    // Set only after the transaction has returned; an exception skips this line and the next call
    // tries again.
    preferences.setBool(flag, true);
    return created;
}

}  // namespace korvala
