/*
 * Checks what a new shop is filled with: the starter services, and the demo products, customer,
 * order and sale chosen by business type. The first two tests look at keys and templates without a
 * database. The others run on the legacy and the core backend through ShopSeedingTest, which
 * builds the matching repositories, seeds through them and reads the result back by repository or
 * plain SQL. Ids built from the shop's scope link the two seeders, since the demo order may name a
 * starter service such as firma-1:svc-kirma.
 */
#include <gtest/gtest.h>

#include "app/core_next/repositories/contract_fixture.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/database/core_next_transaction_runner.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_next/infrastructure/repositories/core_next_sale_repository.h"
#include "core_next/infrastructure/sales/core_sale_recorder.h"
#include "domain/models/industry_template.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/demo_data_seeder.h"
#include "domain/services/starter_catalog_service.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_order_repository.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala::testing {
namespace {

// Both keys use the trimmed scope, and a blank one becomes "local". They differ on long scopes:
// the flag key keeps the full text, while the product id swaps it for the first 16 hex digits of
// its SHA-256.
TEST(StarterCatalogKeys, TheFlagAndTheIdsFollowTheTrimmedScope) {
    // 75 characters is the longest scope an id carries as it stands; the 76th brings in the hash.
    const QString longest(75, QLatin1Char('k'));
    const QString tooLong = longest + QLatin1Char('x');
    struct Case {
        QString scope;
        QString flag;
        QString kirma;
    };
    const std::vector<Case> cases{
        {QStringLiteral("  firma-9 "), QStringLiteral("starter_catalog_seeded_v1_firma-9"), QStringLiteral("firma-9:svc-kirma")},
        {QString(), QStringLiteral("starter_catalog_seeded_v1_local"), QStringLiteral("local:svc-kirma")},
        {QStringLiteral(" \t "), QStringLiteral("starter_catalog_seeded_v1_local"), QStringLiteral("local:svc-kirma")},
        {longest, QStringLiteral("starter_catalog_seeded_v1_") + longest, longest + QStringLiteral(":svc-kirma")},
        {tooLong, QStringLiteral("starter_catalog_seeded_v1_") + tooLong,
         crypto::sha256Hex(tooLong.toUtf8()).left(16) + QStringLiteral(":svc-kirma")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope.toStdString());
        EXPECT_EQ(StarterCatalogService::seededFlagKey(c.scope), c.flag);
        EXPECT_EQ(StarterCatalogService::productId(c.scope, QStringLiteral("svc-kirma")), c.kirma);
    }
}

// The order matters: the first template is the fallback, and its products are compared with the
// starter catalogue by index.
TEST(IndustryTemplates, TheFourSectorsInOrderAndTheChoiceByBusinessType) {
    const std::vector<IndustryTemplate>& all = IndustryTemplateRegistry::templates();
    ASSERT_EQ(all.size(), 4u);
    const std::vector<std::pair<const char*, size_t>> shapes{{"Fındıkçı", 18}, {"Market", 7}, {"Kafe", 7}, {"Kuruyemişçi", 6}};
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(all[i].name, QString::fromUtf8(shapes[i].first));
        EXPECT_EQ(all[i].products.size(), shapes[i].second);
    }
    // The first template must open with the starter services in the same order. It has 18 products
    // and the starter catalogue 7, which leaves the 11 others that later tests count.
    for (size_t i = 0; i < StarterCatalogService::products().size(); ++i) {
        EXPECT_EQ(all[0].products[i].name, StarterCatalogService::products()[i].name);
        EXPECT_EQ(all[0].products[i].price, StarterCatalogService::products()[i].price);
    }
    // Matching has to fold Turkish capitals such as İ and ignore outer spaces. A text that fits
    // two sectors, like "Kuruyemiş ve Fındık", goes to Fındıkçı, and so do an empty and an unknown
    // one.
    const std::vector<std::pair<const char*, const char*>> choices{
        {"Fındık Dünyası", "Fındıkçı"}, {"KURUYEMİŞ", "Kuruyemişçi"},   {"KURUYEMİŞÇİ", "Kuruyemişçi"},
        {"Kuruyemiş ve Fındık", "Fındıkçı"}, {"  kafe ", "Kafe"},        {"MARKET ", "Market"},
        {"", "Fındıkçı"},               {"Kırtasiye", "Fındıkçı"},
    };
    for (const auto& [businessType, chosen] : choices) {
        SCOPED_TRACE(businessType);
        EXPECT_EQ(IndustryTemplateRegistry::getTemplate(QString::fromUtf8(businessType)).name, QString::fromUtf8(chosen));
    }
}

// The signed-in owner, as the session would name them to the core checkout.
class OwnerActors final : public ActorContextSource {
public:
    std::optional<ActorContext> currentActor() const override {
        return ActorContext{QStringLiteral("owner-1"), AppRole::admin, QStringLiteral("Dükkân Sahibi")};
    }
};

// A new shop's first products, customer, order and sale on either database, through the same
// repository interfaces the onboarding uses.
class ShopSeedingTest : public ContractTest {
protected:
    // The base runs first because gateway_, core_, context_ and clock_, which the repositories are
    // built on, are inherited from it.
    void SetUp() override {
        ContractTest::SetUp();
        preferences_ = std::make_unique<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        if (isCore()) {
            products_ = std::make_unique<CoreNextProductRepository>(context_);
            customers_ = std::make_unique<CoreNextCustomerRepository>(context_);
            orders_ = std::make_unique<CoreNextOrderRepository>(context_);
            sales_ = std::make_unique<CoreNextSaleRepository>(context_);
            // Filled only on the core backend, like checkout_ below; the null left on the legacy
            // one is what the helpers test to tell the two apart.
            transactions_ = std::make_unique<CoreNextTransactionRunner>(context_.connection, std::make_shared<EventPublisher>());
            checkout_ = std::make_shared<CoreSaleRecorder>(
                core_, std::make_shared<CoreCheckoutUseCase>(core_, context_.uuids, clock_),
                std::make_shared<CoreRefundUseCase>(core_, context_.uuids, clock_), std::make_shared<OwnerActors>(), clock_);
        } else {
            products_ = std::make_unique<SqliteProductRepository>(*gateway_, nullptr, clock_);
            customers_ = std::make_unique<SqliteCustomerRepository>(*gateway_, clock_);
            orders_ = std::make_unique<SqliteOrderRepository>(*gateway_, clock_);
            sales_ = std::make_unique<SqliteSaleRepository>(*gateway_, clock_);
        }
    }
    // Everything built on the database goes before the base fixture is torn down, since these
    // objects were given its gateway or context. The recorder, created last, is the first to go.
    void TearDown() override {
        checkout_.reset();
        transactions_.reset();
        sales_.reset();
        orders_.reset();
        customers_.reset();
        products_.reset();
        ContractTest::TearDown();
    }
    // The legacy gateway is itself a transaction runner, so it steps in when no separate one was
    // made.
    IDbTransactionRunner& transactions() { return transactions_ ? *transactions_ : *gateway_; }
    int seedStarter(const QString& scope) {
        return StarterCatalogService::seedIfEmpty(scope, *preferences_, *products_, transactions());
    }
    // Each call builds a fresh seeder, so a second run can learn of the first only from what was
    // stored, not from the object.
    void seedDemo(const QString& businessType, const QString& scope, bool seededByCloud = false) {
        DemoDataSeeder seeder(*products_, *customers_, *orders_, *sales_, clock_);
        // On the core backend the demo sale is handed to the checkout recorder; without one the
        // seeder has just the sale repository.
        if (checkout_) seeder.recordSalesThrough(checkout_, {});
        seeder.seed(businessType, scope, seededByCloud);
    }
    // A query without a value gives -1, which cannot pass for a real count.
    std::int64_t count(const QString& sql, const std::vector<SqliteValue>& args = {}) {
        return database().queryInt64(sql, args).value_or(-1);
    }
    // Sorted as text so that it can be compared with a fixed list whatever order findAll returns.
    QStringList productIds() {
        QStringList ids;
        for (const ProductEntity& product : products_->findAll()) ids << product.id;
        ids.sort();
        return ids;
    }
    // Packs three counts into one number: one customer, one order and one sale give 100 + 10 + 1 =
    // 111. A missing order would show as 101 and a second sale as 112. Customer and order are
    // counted by their fixed ids, but sales without a filter, so a stray sale shows as well.
    std::int64_t demoRecords() {
        return count(QStringLiteral("SELECT (SELECT COUNT(*) FROM customers WHERE id = 'demo-customer-001') * 100 + "
                                    "(SELECT COUNT(*) FROM orders WHERE id = 'demo-order-001') * 10 + "
                                    "(SELECT COUNT(*) FROM sales)"));
    }
    // Expects exactly one order line. With another number it returns a text such as "(2 lines)",
    // so the failed comparison shows the count.
    QString orderedProduct() {
        const auto rows = database().query(QStringLiteral("SELECT product_id FROM order_items WHERE order_id = 'demo-order-001'"));
        return rows.size() == 1 ? rows.front().textOr(QStringLiteral("product_id")) : QStringLiteral("(%1 lines)").arg(rows.size());
    }

    std::unique_ptr<SharedPreferences> preferences_;
    std::unique_ptr<IProductRepository> products_;
    std::unique_ptr<ICustomerRepository> customers_;
    std::unique_ptr<IOrderRepository> orders_;
    std::unique_ptr<ISaleRepository> sales_;
    std::unique_ptr<IDbTransactionRunner> transactions_;
    std::shared_ptr<SaleRecorder> checkout_;
};

TEST_P(ShopSeedingTest, TheStarterCatalogueGoesOnceIntoAnEmptyShop) {
    // The return value is the number of products created. The padded scope must lead to the same
    // ids and flag as the plain "firma-1" used below.
    EXPECT_EQ(seedStarter(QStringLiteral(" firma-1 ")), 7);
    const std::optional<ProductEntity> kirma = products_->findById(QStringLiteral("firma-1:svc-kirma"));
    ASSERT_TRUE(kirma);
    EXPECT_EQ(kirma->name, QStringLiteral("KIRMA"));
    EXPECT_EQ(kirma->priceCents(), 4000);
    // A service keeps no stock: none to count into the stock value, none to run short of.
    EXPECT_DOUBLE_EQ(kirma->quantity, 0.0);
    EXPECT_FALSE(kirma->trackStock);
    EXPECT_EQ(kirma->category, QStringLiteral("Hizmet"));
    EXPECT_EQ(kirma->vat, 20);
    EXPECT_EQ(products_->findById(QStringLiteral("firma-1:svc-kir-kavur-025kg"))->priceCents(), 9000);
    EXPECT_EQ(preferences_->getBool(QStringLiteral("starter_catalog_seeded_v1_firma-1")), true);

    products_->remove(QStringLiteral("firma-1:svc-kirma"));
    EXPECT_EQ(seedStarter(QStringLiteral("firma-1")), 0) << "the flag holds even when products went";

    // The empty scope is "local", which has no flag yet, while the shop still holds 7 - 1 = 6
    // products. Nothing is added, but the flag is written, so this scope counts as seeded from now
    // on.
    EXPECT_EQ(seedStarter(QString()), 0) << "a shop with products only gets its flag";
    EXPECT_EQ(preferences_->getBool(QStringLiteral("starter_catalog_seeded_v1_local")), true);
    EXPECT_EQ(productIds().size(), 6);
}

TEST_P(ShopSeedingTest, AStarterSeedingThatFailsPartWayLeavesNothingAndTheNextOneCreatesAll) {
    // A shop that has run before has its outbox; its first creation is no part of this case.
    if (!isCore()) SyncOutboxV4::ensureSchema(*gateway_);
    // The third service cannot be written, as a full disk would refuse it.
    database().exec(QStringLiteral("CREATE TRIGGER refuse_third BEFORE INSERT ON products WHEN NEW.name = "
                                   "'FINDIK EZMESİ KABUKLU' BEGIN SELECT RAISE(ABORT, 'disk dolu'); END"));
    // Two services are already inserted when the third is refused, so an empty list afterwards
    // proves that all of them share one transaction. The error must also reach the caller.
    EXPECT_ANY_THROW(seedStarter(QStringLiteral("firma-1")));
    EXPECT_EQ(productIds(), QStringList{});
    // A missing flag and a false one are both accepted. A flag set here would make the next
    // seeding return 0 and leave the shop empty for good.
    EXPECT_FALSE(preferences_->getBool(QStringLiteral("starter_catalog_seeded_v1_firma-1")).value_or(false));

    database().exec(QStringLiteral("DROP TRIGGER refuse_third"));
    EXPECT_EQ(seedStarter(QStringLiteral("firma-1")), 7);
    EXPECT_EQ(productIds().size(), 7);
}

TEST_P(ShopSeedingTest, TheDemoMarketGetsItsTemplateByBarcodeCustomerOrderAndSaleOnce) {
    // These barcodes are the product ids themselves, without a scope prefix, and are listed in
    // sorted order to match productIds().
    const QStringList barcodes{"8690001001001", "8690002002002", "8690003003003", "8690004004004",
                               "8690005005005", "8690006006006", "8690007007007"};
    seedDemo(QStringLiteral("Market"), QString());
    EXPECT_EQ(productIds(), barcodes);
    EXPECT_EQ(orderedProduct(), barcodes.front());
    EXPECT_EQ(demoRecords(), 111) << "the customer, the order and one sale";
    const std::optional<ProductEntity> milk = products_->findById(QStringLiteral("8690002002002"));
    ASSERT_TRUE(milk);
    EXPECT_EQ(milk->priceCents(), 3500);
    // The purchase price is compared in cents to keep floating-point noise out; 2275 is 65 percent
    // of the 3500 sale price.
    EXPECT_EQ(SafeMoney::toCents(milk->purchasePrice), 2275);
    EXPECT_EQ(milk->vat, 10);
    EXPECT_DOUBLE_EQ(milk->minStock, 10.0);

    seedDemo(QStringLiteral("Market"), QString());
    EXPECT_EQ(productIds(), barcodes);
    EXPECT_EQ(demoRecords(), 111) << "a second run creates nothing";
}

TEST_P(ShopSeedingTest, TheDemoCafeNumbersItsProductsWithinTheShop) {
    QStringList cafe;
    // These ids carry the trimmed scope and a number counted from 1. Text order equals number
    // order only up to 9, which seven products stay within.
    for (int n = 1; n <= 7; ++n) cafe << QStringLiteral("firma-1:demo-product-%1").arg(n);
    seedDemo(QStringLiteral("KAFE"), QStringLiteral(" firma-1 "));
    EXPECT_EQ(productIds(), cafe);
    EXPECT_EQ(products_->findById(QStringLiteral("firma-1:demo-product-4"))->name, QStringLiteral("Çay"));
    seedDemo(QStringLiteral("KAFE"), QStringLiteral(" firma-1 "));
    EXPECT_EQ(demoRecords(), 111);
}

TEST_P(ShopSeedingTest, WithTheCloudsStarterCopyOnlyTheOtherProductsAreMade) {
    // The last argument says the cloud supplies the starter services, so the seeder leaves those
    // seven out and makes the 18 - 7 = 11 others, plus the two its own records refer to.
    seedDemo(QStringLiteral("Fındıkçı"), QStringLiteral("firma-1"), true);
    // The order's and the sale's services, not pulled yet, are written under the cloud's ids.
    EXPECT_EQ(productIds().size(), 11 + 2);
    // The order names KIRMA, so svc-kavurma is here for the sale. svc-kir-kavur is needed by
    // neither and is left for the cloud's copy.
    EXPECT_TRUE(products_->exists(QStringLiteral("firma-1:svc-kavurma")));
    EXPECT_FALSE(products_->exists(QStringLiteral("firma-1:svc-kir-kavur")));
    EXPECT_EQ(orderedProduct(), QStringLiteral("firma-1:svc-kirma")) << "the order names the cloud's KIRMA";
    EXPECT_EQ(demoRecords(), 111);
}

TEST_P(ShopSeedingTest, AnExistingProductOfTheSameCategoryAndNameIsNotMadeAgain) {
    seedStarter(QStringLiteral("firma-1"));
    seedDemo(QStringLiteral("Kuruyemişçi"), QStringLiteral("firma-1"));
    // The seven services already exist from the starter run, so this template adds only its other
    // 11. The demo run for another business type just before must not stop it.
    seedDemo(QStringLiteral("fındıkçı"), QStringLiteral("firma-1"));
    EXPECT_EQ(productIds().size(), 7 + 6 + 11) << "the starter services came from the starter catalogue";
    const std::optional<ProductEntity> nuts = products_->findById(QStringLiteral("8691001001"));
    // Ends the test if the product is missing, since the lines below dereference it.
    ASSERT_TRUE(nuts);
    EXPECT_EQ(nuts->unit, QStringLiteral("kg"));
    EXPECT_EQ(nuts->saleType, QStringLiteral("weighed"));
    EXPECT_EQ(SafeMoney::toCents(nuts->purchasePrice), 18200);
}

// Runs every ShopSeedingTest case once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(BothDatabases, ShopSeedingTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
