/*
 * Takes a new shop through its first start on either engine and checks what the set-up leaves
 * behind. Each test starts the application through startOnEngine, registers the shop and opens the
 * counter, then compares what the screens list with what the repositories of the same container
 * return. Screens fill in after they open, so their contents are polled with a time limit, while
 * repository reads are checked at once. The dataset test runs the application twice, and prepares
 * a file and a preference between the runs for the second start to pick up.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/services/dataset_loader_service.h"
#include "platform/known_folders.h"
#include "presentation/pages/customers_page.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/pages/orders_page.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "providers/catalogue_source_providers.h"
#include "providers/core_next_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"
#include "road_fixture.h"

namespace korvala::testing {
namespace {

// A new shop's first start through the running application, on either engine.
class ShopSetupRoadTest : public FreshShopRoadTest {
protected:
    // Starts the application and checks it serves on the engine of the case.
    bool startOnEngine(RoadDriver& app) const {
        // engineName expects the parameter info that GoogleTest passes it, so one is built here
        // with index 0. Each engine's pictures thus get a folder of their own, and the two cases
        // do not overwrite each other.
        app.setScreensFolder(QStringLiteral("screens/shop_setup/") +
                             QString::fromStdString(engineName({GetParam(), 0})).toLower());
        if (!app.start()) return false;
        // Compares the two pointers, not their contents: the core engine serves when the general
        // provider hands out the very object of the core provider.
        const bool isCore =
            app.container().read(productRepositoryProvider) == app.container().read(coreNextProductRepositoryProvider);
        // A wrong engine is recorded as a failure but does not change the result; true means only
        // that the application started.
        EXPECT_EQ(isCore, GetParam() == Engine::core);
        return true;
    }

    // Waits until the counter's catalogue lists exactly `names`, in any order.
    static void expectCatalogue(RoadDriver& app, QStringList names) {
        // Both lists are sorted before they are compared, which frees the order but still counts
        // duplicates: a name shown twice does not match a name expected once.
        names.sort();
        QStringList shown;
        const bool isListed = QTest::qWaitFor(
            [&] {
                shown = app.catalogueNames();
                shown.sort();
                return shown == names;
            },
            30000);
        // `shown` keeps the last list polled, so a failure prints what the counter really listed.
        EXPECT_TRUE(isListed) << shown.join(QStringLiteral(" | ")).toStdString();
    }

    // The dataset test signs in again with this e-mail and password if the second start lands on
    // the login page.
    static inline const RoadShop kShop{QStringLiteral("Çağlayan Fındık Evi"), QStringLiteral("Gülşen Öztürk"),
                                       QStringLiteral("0532 444 55 66"), QStringLiteral("gulsen@caglayan.test"),
                                       QStringLiteral("Fındık-Şifre-9")};
};

// The whole starter catalogue: a product missing here or an extra one on the counter fails the
// test. The order is free, as expectCatalogue sorts.
const QStringList kStarterNames{QStringLiteral("KIRMA"),
                                QStringLiteral("KAVURMA"),
                                QStringLiteral("FINDIK EZMESİ KABUKLU"),
                                QStringLiteral("KIRMA+KAVURMA"),
                                QStringLiteral("KIRMA+KAVURMA+1KG PK"),
                                QStringLiteral("KIRMA+KAVURMA+0.5KG PK"),
                                QStringLiteral("KIRMA+KAVURMA+0.25KG PK")};

TEST_P(ShopSetupRoadTest, TheStandardSetUpOpensTheCounterOnTheStarterCatalogue) {
    // Called before the driver starts, since it prepares the next start.
    RoadDriver::finishResetAtNextStart();
    RoadDriver app;
    ASSERT_TRUE(startOnEngine(app));
    // A market shop takes the starter catalogue too: the set-up decides, not the type.
    ASSERT_TRUE(app.registerThroughWizard(kShop, QStringLiteral("Market"), RoadDriver::SetUp::standard));
    // Starter products carry the company's id in front of their own, as in <company>:svc-kirma. An
    // empty company id would make the lookup below search for a key without its owner.
    const QString company = app.companyId();
    ASSERT_FALSE(company.isEmpty());
    ASSERT_NE(app.openCounter(), nullptr);
    expectCatalogue(app, kStarterNames);
    app.shot(QStringLiteral("standard_counter"));

    const std::shared_ptr<IProductRepository> products = app.container().read(productRepositoryProvider);
    const std::optional<ProductEntity> kirma = products->findById(company + QStringLiteral(":svc-kirma"));
    ASSERT_TRUE(kirma.has_value());
    // Prices are compared in whole cents, so 4000 stands for 40.00.
    EXPECT_EQ(kirma->priceCents(), 4000);
    EXPECT_EQ(kirma->category, QStringLiteral("Hizmet"));
    // The standard set-up brings products only; customers and sales must start empty.
    EXPECT_TRUE(app.container().read(customerRepositoryProvider)->findAll().empty());
    EXPECT_TRUE(app.sales().empty());
}

TEST_P(ShopSetupRoadTest, TheDemoSetUpBringsItsTemplateCustomerOrderAndSale) {
    RoadDriver::finishResetAtNextStart();
    RoadDriver app;
    ASSERT_TRUE(startOnEngine(app));
    ASSERT_TRUE(app.registerThroughWizard(kShop, QStringLiteral("Market"), RoadDriver::SetUp::demo));
    ASSERT_NE(app.openCounter(), nullptr);
    expectCatalogue(app, {QStringLiteral("Ekmek 250g"), QStringLiteral("Yarım Yağlı Süt 1L"), QStringLiteral("Makarna 500g"),
                          QStringLiteral("Çikolatalı Gofret"), QStringLiteral("Çamaşır Deterjanı 1.5kg"),
                          QStringLiteral("Maden Suyu 200ml"), QStringLiteral("Siyah Çay 1kg")});
    app.shot(QStringLiteral("demo_counter"));

    // The market template's barcodes are its ids.
    const std::optional<ProductEntity> milk =
        app.container().read(productRepositoryProvider)->findById(QStringLiteral("8690002002002"));
    // Asserted because the sale's check at the end reads milk->id; the customer and the order are
    // asserted for the same reason.
    ASSERT_TRUE(milk.has_value());
    EXPECT_EQ(milk->priceCents(), 3500);
    EXPECT_EQ(milk->vat, 10);

    const std::optional<CustomerEntity> customer =
        app.container().read(customerRepositoryProvider)->findById(QStringLiteral("demo-customer-001"));
    ASSERT_TRUE(customer.has_value());
    EXPECT_EQ(customer->name, QStringLiteral("Ayşe Yılmaz"));

    const std::optional<OrderEntity> order =
        app.container().read(orderRepositoryProvider)->findById(QStringLiteral("demo-order-001"));
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->customerId, customer->id);
    ASSERT_EQ(order->items.size(), 1u);
    EXPECT_EQ(jsonString(order->items[0], "product_id"), QStringLiteral("8690001001001"));
    // A line without a quantity reads as 0.0 and so fails the comparison with 2.0.
    EXPECT_DOUBLE_EQ(order->items[0].value("quantity", 0.0), 2.0);

    // The order and the customer on their own tabs.
    auto* ordersPage = dynamic_cast<OrdersPage*>(app.openShellTab(2, QStringLiteral("/orders")));
    ASSERT_NE(ordersPage, nullptr);
    int orderRow = -1;
    // The row is stored by the polled condition. If the order never shows up it stays negative,
    // and the guard below then keeps it from being used as an index.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (orderRow = ordersPage->rows()->rowOf(order->id)) >= 0; }, 60'000));
    if (orderRow >= 0) {
        EXPECT_EQ(ordersPage->rows()->displayNameAt(orderRow), customer->name);
    }
    // The status chips count it too.
    const auto allChip = [&] {
        // Gives the text of the first visible button that starts with Tümü, or an empty string, so
        // the wait below simply goes on while the chips are not there yet.
        for (QPushButton* chip : ordersPage->findChildren<QPushButton*>()) {
            if (chip->isVisible() && chip->text().startsWith(QStringLiteral("Tümü"))) return chip->text();
        }
        return QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return allChip() == QStringLiteral("Tümü (1)"); }, 60'000)) << allChip().toStdString();
    app.shot(QStringLiteral("demo_orders"));
    auto* customersPage = dynamic_cast<CustomersPage*>(app.openShellTab(3, QStringLiteral("/customers")));
    ASSERT_NE(customersPage, nullptr);
    // Id and name must match on the same card. Rows are counted anew at each poll, because the
    // list may still be filling.
    const auto listsCustomer = [&] {
        for (int row = 0; row < customersPage->cards()->rowCount(); ++row) {
            const CustomerEntity* card = customersPage->cards()->customerAt(row);
            if (card && card->id == customer->id && card->name == customer->name) return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(listsCustomer, 60'000));
    app.shot(QStringLiteral("demo_customers"));

    // The core engine's checkout names its own sale; the seed's key finds it on either.
    const std::optional<SaleEntity> sale =
        app.container().read(saleRepositoryProvider)->findByIdempotencyKey(QStringLiteral("demo-sale-seed-v1"));
    ASSERT_TRUE(sale.has_value());
    // Exactly one sale must exist, so a seed that ran twice under different keys would show here.
    EXPECT_EQ(app.sales().size(), 1u);
    EXPECT_EQ(sale->customerId, customer->id);
    // One milk at 3500 cents makes the total of 35.0, and the sale's only line names that milk.
    EXPECT_DOUBLE_EQ(sale->totalAmount, 35.0);
    EXPECT_EQ(sale->paymentMethod, QStringLiteral("cash"));
    ASSERT_EQ(sale->items.size(), 1u);
    EXPECT_EQ(jsonString(sale->items[0], "product_id"), milk->id);
}

// A dataset as its maker leaves it: the two tables the readers use.
void writeRoadDataset(const QString& path) {
    // SQLite creates a missing file but not its missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SqliteConnection dataset(path);
    dataset.exec(QStringLiteral("CREATE TABLE products (barcode TEXT PRIMARY KEY, name TEXT, brand TEXT, category TEXT, "
                                "vat_rate REAL); CREATE TABLE prices (barcode TEXT, market_name TEXT, price REAL);"));
    dataset.execute(QStringLiteral("INSERT INTO products VALUES ('8690526000017', 'Tarım Kredi Fındık Ezmesi 350 g', "
                                   "'Tarım Kredi', 'Kahvaltılık', 1)"));
    // The market name is bound from the loader's own constant, so the price row follows it if that
    // constant changes.
    dataset.execute(QStringLiteral("INSERT INTO prices VALUES ('8690526000017', ?, 189.90)"), {DatasetLoaderService::defaultMarket});
}

TEST_P(ShopSetupRoadTest, TheRememberedDatasetIsMountedAtTheNextStart) {
    // Across two starts the switch alone would not keep a legacy shop there.
    if (GetParam() == Engine::legacy) RoadDriver::stayOnLegacyEngine();
    {
        // The inner block destroys this driver before the second one is made. Its run registers
        // the shop and shows that no dataset is mounted yet, so the one found later must come from
        // the second start.
        RoadDriver app;
        ASSERT_TRUE(startOnEngine(app));
        ASSERT_TRUE(app.registerShop(kShop));
        EXPECT_EQ(app.container().read(datasetLoaderServiceProvider)->database(), nullptr);
    }
    const QString file = QDir(KnownFolders::documents()).filePath(QStringLiteral("datasets/2026.12/products.sqlite"));
    // File and preference are both written between the two runs, before the second start can look
    // for them. The folder's name and the remembered version must be the same text.
    writeRoadDataset(file);
    // The shop chose that dataset earlier; its preferences remember it.
    ASSERT_TRUE(SharedPreferences(SharedPreferences::defaultFilePath())
                    .setString(DatasetLoaderService::activeVersionKey, QStringLiteral("2026.12")));

    RoadDriver app;
    ASSERT_TRUE(startOnEngine(app));
    const std::shared_ptr<DatasetLoaderService> loader = app.container().read(datasetLoaderServiceProvider);
    ASSERT_NE(loader->database(), nullptr) << loader->lastError().toStdString();
    // Canonical paths resolve links and relative parts, so two spellings of the same file compare
    // equal.
    EXPECT_EQ(QFileInfo(loader->database()->path()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(loader->activeVersion(), QStringLiteral("2026.12"));
    // The session may or may not outlive the restart; either way the owner reaches the counter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.location() == QStringLiteral("/") || app.location() == QStringLiteral("/login"); }, 60'000));
    if (app.location() == QStringLiteral("/login")) {
        ASSERT_TRUE(app.signIn(kShop.email, kShop.password));
    }
    ASSERT_NE(app.openCounter(), nullptr);
    // Only the legacy product lookups read through a dataset; the counter's list shows the
    // shop's own products on either engine, and a scan finds the dataset's product.
    if (GetParam() == Engine::legacy) {
        app.scan(QStringLiteral("8690526000017"));
        // Cart lines read as barcode=quantity, so one scan of the dataset's product must give a
        // single line ending in =1.
        const bool isInCart =
            QTest::qWaitFor([&] { return app.cartLines() == QStringList{QStringLiteral("8690526000017=1")}; }, 60'000);
        EXPECT_TRUE(isInCart) << app.cartLines().join(u' ').toStdString();
        // The dataset's price of 189.90 for one piece becomes 18990 cents. It is read after the
        // wait above, because the scan may reach the cart later.
        EXPECT_EQ(app.container().read(salesFlowProvider.notifier)->state().totalCents(), 18990);
    }
    app.shot(QStringLiteral("dataset_counter"));
}

// Each of the three tests runs once per engine, which makes six cases; engineName tells them apart
// in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, ShopSetupRoadTest, ::testing::Values(Engine::legacy, Engine::core),
                         engineName);

}  // namespace
}  // namespace korvala::testing
