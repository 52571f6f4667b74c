// The counter's sales layer on a legacy file of 20 000 sales with 4 lines each:
// 1. createSale through SalesController beside SalesService::createSale alone (goal ≤ 1.5×);
// 2. addToCart on a 100-line cart up to the published state beside a bare state copy (goal
//    under 1 ms), with the deferred audit rows and cart save timed apart.
// One run each; prints the figures and the ratios.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "bench_shops.h"
#include "domain/models/auth_user.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/sales_service.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/sales_providers.h"
#include "providers/shared_preferences_providers.h"

namespace {

using namespace korvala;
using bench::borrowed;
using bench::millisecondsPer;

// The totals are fixed at 4000 minor units, so a header matches its lines only when called with
// four of them: 4 × 1000 = 4000. Every sale carries the same timestamp.
void seedSales(SqliteConnection& db, int sales, int lines) {
    // One transaction around all 100 000 inserts; without it SQLite would commit each row on its
    // own and the seeding would take far longer.
    db.exec(QStringLiteral("BEGIN"));
    for (int s = 0; s < sales; ++s) {
        const QString id = QStringLiteral("seed-%1").arg(s);
        const QString at = QStringLiteral("2025-06-01T10:00:00.000");
        db.execute(QStringLiteral("INSERT INTO sales (id, total_amount, total_amount_minor, paid_amount, paid_amount_minor, "
                                  "payment_method, status, created_at, updated_at) VALUES (?, 40, 4000, 40, 4000, 'cash', "
                                  "'completed', ?, ?)"),
                   {id, at, at});
        for (int l = 0; l < lines; ++l) {
            // Line ids extend the sale id, so sale 7 owns seed-7-0 to seed-7-3. The product ids
            // are the ones saleCart uses.
            db.execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, "
                                      "unit_price_minor, subtotal, subtotal_minor, created_at) "
                                      "VALUES (?, ?, ?, 'Ürün', 1, 10, 1000, 10, 1000, ?)"),
                       {id + QStringLiteral("-%1").arg(l), id, QStringLiteral("869000000001%1").arg(l), at});
        }
    }
    db.exec(QStringLiteral("COMMIT"));
}

// Callers pass a different key on each run, such as service-0 or controller-0, so no two timed
// sales share an idempotency key.
SaleCart saleCart(const QString& key) {
    SaleCart cart;
    cart.idempotencyKey = key;
    for (int l = 0; l < 4; ++l) {
        cart.lines.push_back({QStringLiteral("869000000001%1").arg(l), QStringLiteral("Ürün %1").arg(l), 1, MoneyCents(1000), false});
    }
    return cart;
}
// Has to equal the saleCart total, 4 × 1000 = 4000, so the sale is paid exactly, with no debt or
// change.
const SalePayment cashInFull{QStringLiteral("cash"), MoneyCents(4000), std::nullopt};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Declared before the container, which is given objects belonging to the shop: locals are
    // destroyed in reverse order, so the container goes first.
    bench::LegacyShop shop(nullptr);
    seedSales(shop.db(), 20000, 4);
    auto preferences = std::make_shared<SharedPreferences>(shop.dir.filePath(QStringLiteral("shared_preferences.json")));
    AuthUser user;
    user.id = QStringLiteral("user-1");
    user.name = QStringLiteral("Ayşe Kasa");
    ProviderContainer container({
        databaseManagerProvider.overrideWithValue(borrowed(*shop.manager)),
        dbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(borrowed(*shop.gateway))),
        eventPublisherProvider.overrideWithValue(borrowed(shop.ownEvents)),
        sharedPreferencesProvider.overrideWithValue(preferences),
        currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user)),
    });

    // 1. Recording a sale.
    const int runs = 20;
    const std::shared_ptr<SalesService> service = container.read(salesServiceProvider);
    // Building the request is timed along with the call. These runs come first, so the controller
    // is measured on a file that already holds their sales.
    const double serviceMs = millisecondsPer(runs, [&](int i) {
        SalesService::CreateSaleRequest request;
        request.cashierName = user.name;
        request.idempotencyKey = QStringLiteral("service-%1").arg(i);
        // Takes its lines from the same cart the controller gets, with each price turned from
        // minor units into lira, 1000 to 10.0, so both sides record equal sales.
        for (const SaleCartLine& line : saleCart(request.idempotencyKey).lines) {
            SaleItemInput item;
            item.productId = line.productId;
            item.productName = line.productName;
            item.quantity = line.quantity;
            item.saleQuantity = line.sellingQuantity();
            item.unitPrice = line.unitPrice.toLira();
            request.items.push_back(std::move(item));
        }
        request.paymentMethod = QStringLiteral("cash");
        request.paidAmount = 40.0;
        service->createSale(request);
    });
    SalesController& controller = *container.read(salesControllerProvider.notifier);
    const double controllerMs = millisecondsPer(
        runs, [&](int i) { controller.createSale(saleCart(QStringLiteral("controller-%1").arg(i)), cashInFull); });
    std::printf("createSale, %d runs on 20 000 sales × 4 lines:\n", runs);
    std::printf("  SalesService::createSale      %8.2f ms\n", serviceMs);
    std::printf("  SalesController::createSale   %8.2f ms\n", controllerMs);
    std::printf("  ratio                         %8.2f× (goal ≤ 1.5×)\n", controllerMs / serviceMs);

    // 2. One more piece on a 100-line cart.
    SalesFlowNotifier& flow = *container.read(salesFlowProvider.notifier);
    std::vector<ProductEntity> products;
    for (int p = 0; p < 100; ++p) {
        ProductEntity product;
        // Zero-padded to three digits, so 7 gives P007; the hundred distinct ids make a hundred
        // cart lines.
        product.id = QStringLiteral("P%1").arg(p, 3, 10, QLatin1Char('0'));
        product.name = QStringLiteral("Ürün %1").arg(p);
        product.price = 10.0 + p;
        products.push_back(product);
        flow.addToCart(product);
    }
    // Clears the work deferred by the hundred setup adds, which would otherwise be counted in the
    // batch flush below.
    flow.flushPendingWrites();
    int published = 0;
    // Attached after the fill, so the setup adds are not counted.
    auto subscription = flow.addListener([&](const SalesFlowState&) { ++published; }, false);
    // The index wraps at 100, so runs 0 and 100 both add P000 and no new product enters the cart
    // while it is timed.
    const int adds = 200;
    // The audit rows and the save wait for the event loop, which this loop never reaches.
    const double addMs = millisecondsPer(
        adds, [&](int i) { flow.addToCart(products[static_cast<std::size_t>(i % 100)]); });
    // Timed as a single run because the first flush takes all the pending work; further runs would
    // pull the average down.
    const double batchFlushMs = millisecondsPer(1, [&](int) { flow.flushPendingWrites(); });
    // Untimed; it only queues the work of one add for the next flush to measure.
    flow.addToCart(products[0]);
    const double flushMs = millisecondsPer(1, [&](int) { flow.flushPendingWrites(); });
    const SalesFlowState snapshot = flow.state();
    const double copyMs = millisecondsPer(adds, [&](int) {
        SalesFlowState copy = snapshot;
        // Changes the copy alone, so every run starts from the same snapshot.
        copy.paidAmount = copy.paidAmount + MoneyCents(100);
        // The empty asm takes the copy's address and clobbers memory, so the compiler must assume
        // the copy is read and cannot drop it.
        asm volatile("" : : "r"(&copy) : "memory");
    });
    std::printf("addToCart on a 100-line cart, %d adds (%d states published):\n", adds, published);
    std::printf("  addToCart to published state  %8.4f ms (goal < 1 ms)\n", addMs);
    std::printf("  bare state copy               %8.4f ms\n", copyMs);
    std::printf("  ratio                         %8.1f×\n", addMs / copyMs);
    std::printf("  deferred audit rows + save    %8.2f ms (one add: two rows, one save)\n", flushMs);
    // The row count is worked out as two per add, 200 × 2 = 400, not read from the database.
    std::printf("  deferred, after %d adds       %8.2f ms (%d rows, one save)\n", adds, batchFlushMs, adds * 2);
    // The goals are only printed; missing one does not change the exit code.
    return 0;
}
