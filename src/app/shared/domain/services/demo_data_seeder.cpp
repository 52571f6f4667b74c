/*
 * Builds a small demo shop out of an industry template and writes it through the repositories.
 * Template rows become product entities first, then the missing ones are stored, followed by a
 * customer, an order on the first product and a sale of the second, or of the first when there is
 * just one. Each record has a fixed or derivable identity that is looked up before writing. The
 * sale takes one of two paths: through the recorder if one was handed over before seeding,
 * otherwise straight into the sale repository.
 */
#include "domain/services/demo_data_seeder.h"

#include <QSet>

#include "domain/models/industry_template.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/order_entity.h"
#include "domain/repositories/product_entity.h"
#include "domain/repositories/sale_entity.h"
#include "domain/services/starter_catalog_service.h"
#include "domain/utils/safe_money.h"
#include "domain/utils/turkish_text.h"

namespace korvala {

namespace {

constexpr std::int64_t kDeliveryDelayMs = 48LL * 3600 * 1000;
// Used by the direct sale path alone; a sale sent through the recorder carries no date from here.
constexpr std::int64_t kSaleAgeMs = 3600LL * 1000;

// Identifies a product by what it is rather than by its id, ignoring letter case under Turkish
// rules, so the same item stored under another id still counts as present.
QString productKey(const QString& category, const QString& name) {
    return turkishToLower(category) + QStringLiteral("::") + turkishToLower(name);
}

// The category must match exactly, while the name is trimmed first; null means an ordinary
// template product.
const StarterCatalogProduct* matchingStarter(const TemplateProduct& product) {
    if (product.category != StarterCatalogService::category()) return nullptr;
    const QString name = product.name.trimmed();
    for (const StarterCatalogProduct& starter : StarterCatalogService::products()) {
        if (starter.name == name) return &starter;
    }
    return nullptr;
}

// Bought at 65% of the price: a demo margin that reports can show.
double demoPurchasePrice(MoneyCents price) {
    // The share is taken in cents and rounded before conversion: 1999 cents gives 1299.35, stored
    // as 1299 cents.
    return SafeMoney::fromCents(MoneyCents::roundHalfAwayFromZero(static_cast<double>(price.value()) * 0.65));
}

// A non-null starter switches off what only makes sense for goods on a shelf: cost, minimum stock
// and stock tracking stay zero or false.
ProductEntity demoProduct(const TemplateProduct& item, const StarterCatalogProduct* starter, const QString& id) {
    ProductEntity product;
    product.id = id;
    product.name = item.name;
    product.description = starter ? QString() : QStringLiteral("Deneme kurulumu örnek ürünü");
    product.price = SafeMoney::fromCents(item.price.value());
    product.purchasePrice = starter ? 0.0 : demoPurchasePrice(item.price);
    product.quantity = item.stock;
    product.minStock = starter ? 0.0 : 10.0;
    product.unit = item.isWeighed ? QStringLiteral("kg") : QStringLiteral("adet");
    product.category = item.category;
    // The entity holds a whole-number rate, so a fractional one is rounded, 2.5 becoming 3.
    product.vat = static_cast<int>(MoneyCents::roundHalfAwayFromZero(item.vatRate));
    product.saleType = item.isWeighed ? QStringLiteral("weighed") : QStringLiteral("piece");
    product.minimumWeightGrams = 20;
    product.origin = QStringLiteral("TÜRKİYE");
    product.trackStock = !starter;
    return product;
}

Json itemOf(const ProductEntity& product, double quantity) {
    return Json{{"product_id", toStd(product.id)},
                {"product_name", toStd(product.name)},
                {"quantity", quantity},
                {"unit_price", product.price}};
}

}  // namespace

DemoDataSeeder::DemoDataSeeder(IProductRepository& products, ICustomerRepository& customers, IOrderRepository& orders,
                               ISaleRepository& sales, const Clock& clock)
    : products_(products), customers_(customers), orders_(orders), sales_(sales), clock_(clock) {}

// Ids must come out the same on each run, because seeding recognises its earlier products by them.
// A starter match takes precedence over a barcode, and a barcode over a numbered id.
std::vector<ProductEntity> DemoDataSeeder::demoProducts(const IndustryTemplate& chosen, const QString& scope) {
    const QString trimmed = scope.trimmed();
    std::vector<ProductEntity> list;
    int number = 0;
    for (const TemplateProduct& item : chosen.products) {
        // Counts each row, including those that end up with another kind of id: if only the third
        // row lacks a barcode, scope "a" gives it "a:demo-product-3". Reordering a template
        // therefore changes these ids.
        ++number;
        const StarterCatalogProduct* starter = matchingStarter(item);
        QString id;
        if (starter) {
            id = StarterCatalogService::productId(scope, starter->key);
        } else if (item.barcode && !item.barcode->isEmpty()) {
            id = *item.barcode;
        } else {
            id = (trimmed.isEmpty() ? QString() : trimmed + QLatin1Char(':')) + QStringLiteral("demo-product-%1").arg(number);
        }
        list.push_back(demoProduct(item, starter, id));
    }
    return list;
}

void DemoDataSeeder::seed(const QString& businessType, const std::optional<QString>& scope, bool catalogSeededByCloud) {
    const IndustryTemplate& chosen = IndustryTemplateRegistry::getTemplate(businessType);
    QSet<QString> known;
    for (const ProductEntity& product : products_.findAll()) known.insert(productKey(product.category, product.name));
    const std::vector<ProductEntity> list = demoProducts(chosen, scope.value_or(QString()));
    // One index serves both lists, since demoProducts yields exactly one entity per template row
    // in the same order.
    for (size_t i = 0; i < list.size(); ++i) {
        // The cloud's starter copy arrives by sync under the same ids.
        if (catalogSeededByCloud && matchingStarter(chosen.products[i])) continue;
        const ProductEntity& product = list[i];
        const QString key = productKey(product.category, product.name);
        // The id check also catches a product that was renamed or moved to another category after
        // an earlier run, which its key would miss.
        if (known.contains(key) || products_.exists(product.id)) continue;
        products_.create(product);
        // Keeps a second template row with the same category and name from being created in this
        // run.
        known.insert(key);
    }
    const Timestamp now = clock_.now();
    // The customer goes first because the order and the sale both refer to its id. The template
    // must hold at least one product, as both take theirs from the list.
    seedCustomer(now);
    if (!orders_.exists(demoOrderId)) seedOrder(present(list.front()), now);
    seedSale(list.size() > 1 ? list[1] : list.front(), now);
}

// Returns a product the shop holds, creating it as a last resort. On an id match the caller gets
// the template's values back; on a key match it gets the stored entity, with its own id and price.
ProductEntity DemoDataSeeder::present(const ProductEntity& wanted) {
    if (products_.exists(wanted.id)) return wanted;
    // The same product under another id, or the cloud's starter copy not pulled yet: an order
    // or a sale must never name a product this shop does not hold.
    const QString key = productKey(wanted.category, wanted.name);
    for (const ProductEntity& product : products_.findAll()) {
        if (productKey(product.category, product.name) == key) return product;
    }
    products_.create(wanted);
    return wanted;
}

void DemoDataSeeder::seedCustomer(const Timestamp& now) {
    if (customers_.exists(demoCustomerId)) return;
    CustomerEntity customer;
    customer.id = demoCustomerId;
    customer.name = QStringLiteral("Ayşe Yılmaz");
    customer.phone = QStringLiteral("05321234567");
    customer.createdAt = now;
    customers_.create(customer);
}

void DemoDataSeeder::seedOrder(const ProductEntity& product, const Timestamp& now) {
    OrderEntity order;
    order.id = demoOrderId;
    order.customerId = demoCustomerId;
    order.status = QStringLiteral("created");
    order.orderDate = now;
    order.expectedDeliveryDate = now.plusMilliseconds(kDeliveryDelayMs);
    order.items = {itemOf(product, 2.0)};
    order.notes = QStringLiteral("Deneme siparişi");
    orders_.create(order);
}

// Has to be called before seed to take effect; a null recorder leaves the direct path in use.
void DemoDataSeeder::recordSalesThrough(std::shared_ptr<SaleRecorder> recorder, SaleActor actor) {
    recorder_ = std::move(recorder);
    actor_ = std::move(actor);
}

void DemoDataSeeder::seedSale(const ProductEntity& wanted, const Timestamp& now) {
    // Comes before the choice of path, so a demo sale once written directly is not repeated after
    // a recorder is set.
    if (sales_.exists(demoSaleId)) return;
    if (recorder_) {
        // The checkout names its own sale: the key is what finds it again.
        if (sales_.findByIdempotencyKey(demoSaleKey)) return;
        // Resolved only after the lookups, because present may create a product and a repeat run
        // should not.
        const ProductEntity product = present(wanted);
        SaleCart cart;
        cart.customerId = demoCustomerId;
        // One piece, or one kilogram of a weighed product.
        cart.lines = {{product.id, product.name, product.isWeighed() ? 1000 : 1, MoneyCents(product.priceCents()),
                       product.isWeighed()}};
        cart.idempotencyKey = demoSaleKey;
        // The cart holds one piece or one kilogram, so the unit price is also the full amount
        // paid.
        recorder_->record(cart, SalePayment{QStringLiteral("cash"), MoneyCents(product.priceCents()), std::nullopt},
                          actor_);
        return;
    }
    const ProductEntity product = present(wanted);
    SaleEntity sale;
    sale.id = demoSaleId;
    sale.customerId = demoCustomerId;
    sale.totalAmount = product.price;
    sale.paidAmount = product.price;
    sale.paymentMethod = QStringLiteral("cash");
    sale.status = QStringLiteral("completed");
    sale.createdAt = now.plusMilliseconds(-kSaleAgeMs);
    // A quantity of one keeps the line equal to the total and paid amounts set above.
    sale.items = {itemOf(product, 1.0)};
    sale.idempotencyKey = demoSaleKey;
    sale.isSynced = 0;
    sales_.create(sale);
}

}  // namespace korvala
