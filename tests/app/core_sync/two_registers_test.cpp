/*
 * Runs one shop on two registers, A and B, with separate databases that exchange data through one
 * fake cloud, and checks that both end up alike. Each scenario acts on register A through the real
 * checkout, refund, product and import code; then A, B and A again sync. The test compares the
 * shared tables of both databases, then checks stock, shelf state and the customer's balance
 * against separate expectations. Starting stock is created on A alone, so whatever B shows has
 * come through the cloud.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "app/core_sync/ingestion_test_support.h"
#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/models/product_entity.h"
#include "core_next/domain/use_cases/checkout_request.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_next/infrastructure/sync/core_next_sync_executor.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/dataset_import_core_next_ops.h"
#include "platform/uuid.h"

namespace korvala::testing {
namespace {

using namespace core_next;

// What both tills of one shop must show alike once they have synced.
const QStringList kSharedState{
    QStringLiteral("SELECT id, printf('%g', stock_quantity), is_active FROM products WHERE is_deleted = 0 ORDER BY id"),
    QStringLiteral("SELECT id, balance_cents FROM customers WHERE id <> 'walkin-customer' ORDER BY id"),
    QStringLiteral("SELECT id, COALESCE(customer_id, '-'), total_cents, paid_cents, debt_cents, status FROM sales ORDER BY id"),
    QStringLiteral("SELECT sale_id, product_id, printf('%g', quantity), total_cents FROM sale_items ORDER BY sale_id, product_id"),
    QStringLiteral("SELECT sale_id, payment_type, SUM(amount_cents) FROM sale_payments GROUP BY sale_id, payment_type "
                   "ORDER BY sale_id, payment_type")};

// Flattens the query results into text rows, so two databases can be compared as lists. This
// depends on the ORDER BY in each shared query; without it equal data could come back in a
// different order.
QStringList shopState(SqliteConnection& connection, const QStringList& queries = kSharedState) {
    return rowsOf(connection, queries);
}

// Declared ahead because the scenario's callback takes the fixture, while the fixture in turn
// takes the scenario as its test parameter.
class TwoCoreRegistersTest;

struct CoreScenario {
    const char* name;
    // Runs on register A, which may sync in between; B syncs before when `isBSyncedFirst`.
    std::function<void(TwoCoreRegistersTest&)> act;
    // Product id and the quantity expected on both registers once the final syncs are done.
    std::vector<std::pair<QString, double>> stock;
    // When false, B's first sync comes after the action, so it has to build the shop from what the
    // cloud has gathered by then.
    bool isBSyncedFirst = true;
    std::vector<QString> inactive = {};  // off the shelves on both registers
};

// Two fresh installations of one shop on one fake cloud, each synced as the scheduler does
// (the one-shot bootstrap repair first, then the pass).
class TwoCoreRegistersTest : public IngestionTest, public ::testing::WithParamInterface<CoreScenario> {
public:
    using IngestionTest::database;
    void SetUp() override {
        // The base set-up comes first because the lines below use the database of register A that
        // the base fixture provides.
        IngestionTest::SetUp();
        other = CoreAppDatabase::open(file(QStringLiteral("register-b.db")));
        const CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*database);
        CoreNextProductRepository products(context);
        for (const auto& [id, name, price, stock] : std::vector<std::tuple<QString, QString, double, double>>{
                 {"8690001", "Çay", 12.50, 50}, {"8690002", "Şeker", 40.0, 3}}) {
            korvala::ProductEntity product;
            product.id = id;
            product.name = name;
            product.price = price;
            product.quantity = stock;
            products.create(product);
        }
        korvala::CustomerEntity customer;
        customer.id = QStringLiteral("c-mehmet");
        customer.name = QStringLiteral("Mehmet Yılmaz");
        CoreNextCustomerRepository(context).create(customer);
    }
    // B's database is let go before the base fixture clears up, mirroring the order of SetUp.
    void TearDown() override {
        other.reset();
        IngestionTest::TearDown();
    }

    // Runs one complete pass for one register. Both registers use the same cloud address, so the
    // device id passed here is what tells them apart; it must stay paired with the same database
    // throughout a scenario, kDevice with A and kOtherDevice with B.
    void sync(const std::shared_ptr<CoreAppDatabase>& target, const QString& device) {
        CoreNextSyncSources sources;
        sources.apiBaseUrl = [this] { return syncBase(); };
        sources.deviceId = [device] { return device; };
        sources.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        CoreNextSyncExecutor executor(target, sources, std::chrono::seconds(5));
        const PullWorkerResult result = runTask(executor.run());
        // A fatal assertion leaves this method but not its caller: the scenario carries on, and
        // later mismatches may be mere consequences of this first failure.
        ASSERT_TRUE(result.success) << result.errorMessage.value_or(QString()).toStdString();
    }
    // A syncs, B syncs, A syncs again to take B's echo-free view of the log.
    void syncBoth() {
        sync(database, kDevice);
        sync(other, kOtherDevice);
        sync(database, kDevice);
    }
    // Sells on register A and returns the id of the stored sale. Payment parts are in cents; with
    // none given, the whole total is paid in cash.
    QString ringUp(const QString& receipt, const std::vector<std::pair<QString, std::int64_t>>& lines,
                   const std::vector<std::pair<PaymentType, std::int64_t>>& parts = {}, bool isOnAccount = false) {
        CheckoutRequest request;
        for (const auto& [productId, quantity] : lines) {
            // The product is read from the database at the time of sale, so a price changed
            // earlier in the scenario is the one charged. The id must exist, as the row is
            // dereferenced unchecked.
            const core_next::ProductEntity product =
                core_next::ProductEntity::fromMap(*db().queryOne(QStringLiteral("SELECT * FROM products WHERE id = ?"), {productId}));
            request.cart.items.push_back({product, quantity, product.price, MoneyCents::zero, product.isWeighed()});
        }
        const MoneyCents total = request.cart.total();
        if (parts.empty()) request.cart.paymentSplits = {{PaymentType::cash, total, {}}};
        for (const auto& [type, cents] : parts) request.cart.paymentSplits.push_back({type, MoneyCents(cents), {}});
        if (isOnAccount) {
            request.cart.selectedCustomer =
                core_next::CustomerEntity::fromMap(*db().queryOne(QStringLiteral("SELECT * FROM customers WHERE id = 'c-mehmet'")));
        }
        request.receiptNo = receipt;
        // The key follows from the receipt number, and the sale is looked up by that number below,
        // so each sale in a scenario needs its own receipt.
        request.idempotencyKey = QStringLiteral("key-") + receipt;
        request.actor = {QStringLiteral("user-1"), AppRole::manager, QStringLiteral("Ayşe Kasa")};
        CoreCheckoutUseCase(database).execute(request);
        return *db().queryText(QStringLiteral("SELECT id FROM sales WHERE receipt_no = ?"), {receipt});
    }
    // Names the sale but no individual lines. The key is derived from the sale id, so a second
    // call for the same sale would present the same key.
    void refundAll(const QString& saleId) {
        RefundRequest refund;
        refund.saleId = saleId;
        refund.reason = QStringLiteral("Bozuk");
        refund.actor = {QStringLiteral("user-1"), AppRole::manager, QStringLiteral("Ayşe Kasa")};
        refund.idempotencyKey = QStringLiteral("refund-") + saleId;
        CoreRefundUseCase(database).execute(refund);
    }
    // Loads the stored product and changes the price alone, so name and quantity are written back
    // as they were read. The product must exist.
    void renamePrice(const QString& productId, double price) {
        const CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*database);
        CoreNextProductRepository products(context);
        korvala::ProductEntity product = *products.findById(productId);
        product.price = price;
        products.update(product);
    }
    // A catalogue of these rows imported on register A, taking off the shelves what it lacks.
    void importCatalogue(const std::vector<CatalogRow>& rows) {
        ImportStrategy strategy;
        strategy.deactivateUnmatched = true;
        RandomUuidSource uuids;
        DatasetImportCoreNextOps::importChunkedCoreNext(db(), rows, strategy, CatalogPictureRule({}, {}, QString()), {},
                                                       SystemClock::instance(), uuids);
    }
    double stockOn(const std::shared_ptr<CoreAppDatabase>& target, const QString& productId) {
        // The fallback of -1 is a quantity no scenario expects, so it cannot pass for a real stock
        // level. The product row itself must be present.
        return target->targetDb()->queryOne(QStringLiteral("SELECT stock_quantity FROM products WHERE id = ?"), {productId})
            ->realOr(QStringLiteral("stock_quantity"), -1);
    }

    // Register B. Its counterpart A is the inherited database member.
    std::shared_ptr<CoreAppDatabase> other;
};

// Expected stock is worked out from the opening 50 of 8690001 and 3 of 8690002. The last scenario
// sells all 3 of the latter, so zero itself has to travel to B. Members are given by position,
// which is why the import scenario spells out true before its inactive list.
const std::vector<CoreScenario> kCoreScenarios{
    {"a product change queued before a sale",
     [](TwoCoreRegistersTest& test) {
         // The price change is made while the stock is still 50 and the sale then takes 2.
         // Expecting 48 on both sides checks that the product change does not bring back the old
         // quantity.
         test.renamePrice(QStringLiteral("8690001"), 13.0);
         test.ringUp(QStringLiteral("R-1"), {{QStringLiteral("8690001"), 2}});
     },
     {{"8690001", 48}, {"8690002", 3}}},
    {"sales and a refund",
     [](TwoCoreRegistersTest& test) {
         // Three sales take 4, 1 and 4 from 50, leaving 41; refunding the middle one returns 1,
         // which gives 42.
         test.ringUp(QStringLiteral("R-1"), {{QStringLiteral("8690001"), 4}});
         const QString refunded = test.ringUp(QStringLiteral("R-2"), {{QStringLiteral("8690001"), 1}});
         test.ringUp(QStringLiteral("R-3"), {{QStringLiteral("8690001"), 4}}, {}, true);
         test.refundAll(refunded);
     },
     {{"8690001", 42}, {"8690002", 3}}},
    {"sales and a refund before the other register ever syncs",
     [](TwoCoreRegistersTest& test) {
         // A's first sync puts the opening products in the cloud, and the second sends the sales
         // and refund. B then meets products and movements together and must still arrive at 42,
         // with no movement counted twice.
         test.sync(test.database, kDevice);
         test.ringUp(QStringLiteral("R-1"), {{QStringLiteral("8690001"), 4}});
         const QString refunded = test.ringUp(QStringLiteral("R-2"), {{QStringLiteral("8690001"), 1}});
         test.ringUp(QStringLiteral("R-3"), {{QStringLiteral("8690001"), 4}}, {}, true);
         test.refundAll(refunded);
         test.sync(test.database, kDevice);
     },
     {{"8690001", 42}, {"8690002", 3}},
     false},
    {"a split payment",
     [](TwoCoreRegistersTest& test) {
         // One item at 40.00 and two at 12.50 make 65.00, which the 30.00 in cash and 35.00 by
         // card cover exactly.
         test.ringUp(QStringLiteral("R-1"), {{QStringLiteral("8690002"), 1}, {QStringLiteral("8690001"), 2}},
                     {{PaymentType::cash, 3000}, {PaymentType::creditCard, 3500}});
     },
     {{"8690001", 48}, {"8690002", 2}}},
    {"a catalogue import that takes the unlisted products off the shelves",
     [](TwoCoreRegistersTest& test) {
         // The one listed row repeats the existing price and quantity, so the visible change is
         // the other product leaving the shelves. Its stock stays at 3: inactive does not mean
         // emptied.
         CatalogRow tea;
         tea.barcode = QStringLiteral("8690001");
         tea.name = QStringLiteral("Çay");
         tea.price = MoneyCents(1250);
         tea.quantity = 50;
         test.importCatalogue({tea});
     },
     {{"8690001", 50}, {"8690002", 3}},
     true,
     {"8690002"}},
    {"a sold-out product",
     [](TwoCoreRegistersTest& test) { test.ringUp(QStringLiteral("R-1"), {{QStringLiteral("8690002"), 3}}); },
     {{"8690001", 50}, {"8690002", 0}}},
};

TEST_P(TwoCoreRegistersTest, BothRegistersShowTheSameShopAfterASync) {
    const CoreScenario& scenario = GetParam();
    if (scenario.isBSyncedFirst) {
        // A goes first so that B finds the opening products in the cloud.
        sync(database, kDevice);
        sync(other, kOtherDevice);
    }
    scenario.act(*this);
    syncBoth();

    // Agreement alone is not enough, since both registers could share the same wrong number. The
    // loops below therefore compare each side with fixed values.
    EXPECT_EQ(shopState(*other->targetDb()), shopState(db()));
    for (const auto& [productId, expected] : scenario.stock) {
        EXPECT_EQ(stockOn(database, productId), expected) << productId.toStdString();
        EXPECT_EQ(stockOn(other, productId), expected) << productId.toStdString();
    }
    for (const QString& productId : scenario.inactive) {
        for (const auto& target : {database, other}) {
            EXPECT_EQ(target->targetDb()->queryInt64(QStringLiteral("SELECT is_active FROM products WHERE id = ?"), {productId}), 0)
                << productId.toStdString();
        }
    }
    // B's stored balance is checked against the one recomputed from B's own ledger, which catches
    // a balance that was copied over without the entries behind it. Equality with A is already
    // covered by the shared state.
    EXPECT_EQ(other->targetDb()->queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c-mehmet'")),
              LedgerBalanceRule::computeLedgerBalanceCents(*other->targetDb(), QStringLiteral("c-mehmet")));
}

// GoogleTest wants unique test names without spaces or punctuation, so the readable name is turned
// into camel case: "a split payment" becomes ASplitPayment.
INSTANTIATE_TEST_SUITE_P(Scenarios, TwoCoreRegistersTest, ::testing::ValuesIn(kCoreScenarios),
                         [](const ::testing::TestParamInfo<CoreScenario>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             // Spaces survive this step because they mark where the next capital
                             // goes. A hyphen just vanishes, so "a sold-out product" ends as
                             // ASoldoutProduct. Digits are removed too, so names differing only in
                             // a digit would collide.
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z ]")));
                             QString camel;
                             bool isUpper = true;
                             for (const QChar character : name) {
                                 if (character == QLatin1Char(' ')) {
                                     isUpper = true;
                                     continue;
                                 }
                                 camel += isUpper ? character.toUpper() : character;
                                 isUpper = false;
                             }
                             return camel.toStdString();
                         });

}  // namespace
}  // namespace korvala::testing
