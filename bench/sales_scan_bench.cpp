// A scanned 13-digit barcode on a legacy file of 100 000 products: from onBarcodeScanned to the
// flow holding the line and the cart's view of it rebuilt (budget 5 ms), beside the bare
// getByBarcode of the product repository. The flow's deferred audit rows and cart save wait for
// the event loop, which the timed loop never reaches, so they are left out. One run; prints
// both figures and the ratio.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "bench_shops.h"
#include "domain/models/auth_user.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sales_page_controller.h"
#include "presentation/widgets/sales/cart_panel_model.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_page_providers.h"
#include "providers/sales_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/shell_providers.h"

namespace {

using namespace korvala;
using bench::borrowed;
using bench::millisecondsPer;
using Stopwatch = std::chrono::steady_clock;

constexpr int kProducts = 100'000;
constexpr int kScans = 2'000;
// Distinct products a cart holds before it is paid and cleared.
constexpr int kCartLines = 40;

QString barcodeOf(int i) { return QStringLiteral("868%1").arg(i, 10, 10, QChar(u'0')); }

void seedProducts(SqliteConnection& db) {
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < kProducts; ++i) {
        db.execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, category, created_at, updated_at) "
                                  "VALUES (?, ?, ?, 1000000, ?, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                   {barcodeOf(i), QStringLiteral("Ürün %1").arg(i), 1.0 + (i % 5000) / 100.0,
                    QStringLiteral("Kategori %1").arg(i % 40)});
    }
    db.exec(QStringLiteral("COMMIT"));
}

// What the cart panel shows of a state: lines newest first with the panel's own texts.
struct CartView {
    std::vector<QString> lines;
    void rebuild(const SalesFlowState& state) {
        lines.clear();
        for (auto it = state.cartQuantities.rbegin(); it != state.cartQuantities.rend(); ++it) {
            const ProductEntity* product = findCartLine(state.cartProducts, it->first);
            if (!product) continue;
            lines.push_back(product->name + QLatin1Char(' ') + cartLineDetailText(*product, it->second) +
                            QLatin1Char(' ') + cartLineTotalText(*product, it->second));
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::LegacyShop shop(nullptr);
    seedProducts(shop.db());
    auto preferences = std::make_shared<SharedPreferences>(shop.dir.filePath(QStringLiteral("shared_preferences.json")));
    AuthUser user;
    user.id = QStringLiteral("user-1");
    user.name = QStringLiteral("Ayşe Kasa");
    user.role = UserRole::cashier;
    user.permissions = {QStringLiteral("sales:create")};
    ProviderContainer container({
        databaseManagerProvider.overrideWithValue(borrowed(*shop.manager)),
        dbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(borrowed(*shop.gateway))),
        eventPublisherProvider.overrideWithValue(borrowed(shop.ownEvents)),
        sharedPreferencesProvider.overrideWithValue(preferences),
        currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user)),
    });
    container.read(activeShellIndexProvider.notifier)->setState(1);

    int banners = 0;
    SalesPageController::Options options;
    options.notify = [&banners](AppNotice) { ++banners; };
    options.playBeep = [] {};
    SalesPageController page(salesPageServices(container), options);
    page.setPageShown(true);
    SalesFlowNotifier& flow = *container.read(salesFlowProvider.notifier);
    CartView view;
    auto subscription = flow.addListener([&view](const SalesFlowState& state) { view.rebuild(state); }, false);

    std::mt19937 random(7);
    std::vector<QString> codes;
    for (int i = 0; i < kScans; ++i) codes.push_back(barcodeOf(static_cast<int>(random() % kProducts)));

    // The first scan builds the catalogue list and the settings; the counter has them already.
    page.onBarcodeScanned(codes.front());
    flow.clearCart();
    flow.flushPendingWrites();
    app.processEvents();

    std::size_t lines = 0;
    double scanTotalMs = 0.0;
    double slowestMs = 0.0;
    for (int i = 0; i < kScans; ++i) {
        // Paying and clearing the cart is no part of a scan.
        if (i % kCartLines == 0) flow.clearCart();
        const auto start = Stopwatch::now();
        page.onBarcodeScanned(codes[static_cast<std::size_t>(i)]);
        const double ms = std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
        scanTotalMs += ms;
        slowestMs = std::max(slowestMs, ms);
        lines += view.lines.size();
    }
    const double scanMs = scanTotalMs / kScans;
    const std::shared_ptr<IProductRepository> products = container.read(productRepositoryProvider);
    int found = 0;
    const double bareMs = millisecondsPer(kScans, [&](int i) {
        if (products->getByBarcode(codes[static_cast<std::size_t>(i)])) ++found;
    });

    // The cart's own share: the same products added straight to the flow.
    std::vector<ProductEntity> foundProducts;
    for (const QString& code : codes) foundProducts.push_back(*products->getByBarcode(code));
    double cartTotalMs = 0.0;
    for (int i = 0; i < kScans; ++i) {
        if (i % kCartLines == 0) flow.clearCart();
        const auto start = Stopwatch::now();
        flow.addToCart(foundProducts[static_cast<std::size_t>(i)]);
        cartTotalMs += std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
    }
    const double cartMs = cartTotalMs / kScans;

    std::printf("A scanned 13-digit barcode on %d products, %d scans (carts of %d lines, %zu lines drawn, %d banners):\n",
                kProducts, kScans, kCartLines, lines, banners);
    std::printf("  onBarcodeScanned to cart line  %8.4f ms (budget 5 ms)\n", scanMs);
    std::printf("  slowest scan                   %8.4f ms\n", slowestMs);
    std::printf("  of which addToCart + cart view %8.4f ms\n", cartMs);
    std::printf("  bare getByBarcode              %8.4f ms (%d found)\n", bareMs, found);
    std::printf("  ratio                          %8.2f×\n", scanMs / bareMs);
    return 0;
}
