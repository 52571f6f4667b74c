/*
 * Checks what the customer read providers return: the item lines behind a ledger row's reference,
 * one customer's detail, the balance map and the lookup map. The fixture stores orders and sales
 * through the repositories, and namesBehind() reads them back through transactionItemsFor. States
 * the repositories are not used to write, such as an empty product id or a quantity held as text,
 * are made afterwards with plain SQL. The ledger test runs on the legacy backend alone, the other
 * one on both.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "platform/errors.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "support/list_container_fixture.h"
#include "support/list_container_products.h"

namespace korvala::testing {
namespace {

// An argument of nullopt or a null Json leaves its key out altogether, which is how a test makes a
// line without a name. An empty string would still be written as a value.
Json line(std::optional<const char*> productId, std::optional<const char*> name, Json quantity, Json price) {
    Json item = Json::object();
    if (productId) item["product_id"] = *productId;
    if (name) item["product_name"] = *name;
    if (!quantity.is_null()) item["quantity"] = quantity;
    if (!price.is_null()) item["unit_price"] = price;
    return item;
}

class CustomerReadProvidersTest : public ListContainerTest {
protected:
    void order(const QString& id, std::vector<Json> items) {
        OrderEntity entity;
        entity.id = id;
        entity.orderDate = Timestamp::fromLocal(2025, 3, 3, 10);
        entity.customerId = QStringLiteral("c9");
        entity.items = std::move(items);
        container().read(orderRepositoryProvider)->create(entity);
    }
    void sale(const QString& id, std::vector<Json> items) {
        SaleEntity entity;
        entity.id = id;
        entity.totalAmount = 10;
        entity.paidAmount = 10;
        entity.createdAt = Timestamp::fromLocal(2025, 3, 3, 11);
        entity.customerId = QStringLiteral("c9");
        entity.items = std::move(items);
        container().read(saleRepositoryProvider)->create(entity);
    }
    std::vector<QString> namesBehind(const QString& reference) {
        FinancialTransactionEntity row;
        // Only the reference is set, so the lines cannot have been found through another field of
        // the row.
        row.referenceId = reference;
        std::vector<QString> names;
        for (const TransactionItemLine& item : *container().read(transactionItemsFor(row))) names.push_back(item.name);
        return names;
    }
};

TEST_P(CustomerReadProvidersTest, LinesBehindALedgerRowByItsReference) {
    if (isCore()) GTEST_SKIP() << "core order and sale rows refer to rows only the checkout writes";
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("c9"), QStringLiteral("Nur")));
    const auto products = container().read(productRepositoryProvider);
    // The stored name differs from the names on the lines below, so a result shows whether it came
    // from the product or from the line.
    products->create(product(QStringLiteral("P1"), QStringLiteral("Kaşar Peyniri")));
    products->create(product(QStringLiteral("GONE"), QStringLiteral("Silinen")));
    // An order and a sale share the id sale-7, and the sale's line is the one expected back.
    order(QStringLiteral("sale-7"), {line("P1", "Sipariş satırı", 1, 5)});
    sale(QStringLiteral("sale-7"), {line("P1", "Satış satırı", 2, 5)});
    // No order has this id, so its lines can come only from the sale.
    sale(QStringLiteral("ord-3"), {line("P1", "Satışa düşen", 1, 5)});
    // Three lines without a name, one for each way of naming them: from the product, from the id
    // of a product since removed, and from a fixed text once the product id is emptied.
    order(QStringLiteral("x-9"), {line("P1", std::nullopt, 1.5, 12.0), line("GONE", std::nullopt, 1, 1), line("P1", std::nullopt, 7, 1)});
    // Here the order of the same id wins, the reverse of sale-7, so this name must not turn up.
    sale(QStringLiteral("x-9"), {line("P1", "Bulunmamalı", 1, 1)});
    // Removed only after the order is stored: the line keeps the id GONE, with no product left to
    // name it, and reads "Ürün #GONE".
    products->remove(QStringLiteral("GONE"));
    // A line of a service, with no product behind it.
    SqliteConnection& database = isCore() ? *core_->targetDb() : db();
    // An empty id matches no product, so enforcement is off for this one update and back on for
    // the rest of the test.
    database.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Quantity 7 singles out the third line; the other two have 1.5 and 1.
    database.exec(QStringLiteral("UPDATE order_items SET product_id = '' WHERE order_id = 'x-9' AND quantity = 7"));
    database.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    struct Case {
        QString reference;
        std::vector<QString> names;
    };
    // The blanks round x-9 check that the reference is trimmed. An empty or unknown reference
    // gives no lines rather than an error.
    for (const Case& c : {Case{"sale-7", {"Satış satırı"}}, Case{"ord-3", {"Satışa düşen"}},
                          Case{" x-9 ", {"Kaşar Peyniri", "Ürün #GONE", "Hizmet / Kalem"}}, Case{"", {}},
                          Case{"yok-1", {}}}) {
        SCOPED_TRACE(c.reference.toStdString());
        std::vector<QString> names = namesBehind(c.reference);
        std::vector<QString> expected = c.names;
        // Both sides are sorted because the order of the lines is not part of this check.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    FinancialTransactionEntity row;
    row.referenceId = QStringLiteral("x-9");
    const auto lines = container().read(transactionItemsFor(row));
    // Compares a whole line, so the fractional quantity and the price must come through unrounded
    // along with the product's name.
    EXPECT_NE(std::find(lines->begin(), lines->end(), TransactionItemLine{"Kaşar Peyniri", 1.5, 12.0}), lines->end());

    // A quantity that came as text (an older row, a pulled payload) fails that row's lines.
    order(QStringLiteral("q-1"), {line("P1", "Metin miktar", 1, 5)});
    // SQLite keeps 'iki' as text, since it cannot be converted to a number.
    database.exec(QStringLiteral("UPDATE order_items SET quantity = 'iki' WHERE order_id = 'q-1'"));
    row.referenceId = QStringLiteral("q-1");
    EXPECT_THROW(container().read(transactionItemsFor(row)), ArgumentError);
}

TEST_P(CustomerReadProvidersTest, AnEmptyIdAsksNoRepositoryAndTheBalanceHasItsThreeKeys) {
    // The repository provider throws as soon as it is built, so a read that returns normally
    // proves the repository was not asked for.
    auto noRepository = makeContainer({customerRepositoryProvider.overrideWith(
        [](Ref&) -> std::shared_ptr<ICustomerRepository> { throw StateError(QStringLiteral("repository read")); })});
    EXPECT_FALSE(*noRepository->read(customerDetailProvider.of(QString())));
    // The counterpart with a real id shows that the override takes effect; without it the check
    // above would prove little.
    EXPECT_THROW(noRepository->read(customerDetailProvider.of(QStringLiteral("c1"))), StateError);

    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("c1"), QStringLiteral("Deniz"), {}, -15));
    EXPECT_EQ(container().read(customerDetailProvider.of(QStringLiteral("c1")))->value().name, QStringLiteral("Deniz"));
    const auto balance = container().read(customerBalanceDetailsProvider.of(QStringLiteral("c1")));
    ASSERT_EQ(balance->size(), 3u);
    EXPECT_DOUBLE_EQ(balance->at(QStringLiteral("balance")), -15.0);
    EXPECT_TRUE(balance->count(QStringLiteral("totalDebt")) && balance->count(QStringLiteral("totalPaid")));
    // The map holds the name in Turkish capitals: the i of Deniz becomes the dotted İ, not I.
    EXPECT_EQ(container().read(customerLookupMapProvider)->at(QStringLiteral("c1")), QStringLiteral("DENİZ"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CustomerReadProvidersTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
