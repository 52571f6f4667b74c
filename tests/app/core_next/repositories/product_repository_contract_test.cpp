/*
 * Holds the legacy SQLite product repository and the core one to the same reads, filters, writes
 * and stock changes. SetUp builds the repository for the current backend and stores three products
 * through its own create(), so each test starts from the same small catalogue and already depends
 * on writing. The tests change only their own database state, and the expected ids, prices and
 * sums follow from those three rows. Where the backends differ by design, the expected value is
 * picked with isCore().
 */
#include <gtest/gtest.h>

#include "contract_fixture.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

// The three seeded products are chosen to separate the filters: one well stocked (10), one at zero
// and one at 3, below the minimum of 5. "Şeker" and "Seker Pancarı" differ in their first letter,
// which is what the folded search needs.
class ProductContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextProductRepository>(context_);
        } else {
            repository_ = std::make_unique<SqliteProductRepository>(*gateway_, nullptr, clock_);
        }
        add(QStringLiteral("8690000000011"), QStringLiteral("Şeker"), QStringLiteral("Gıda"), 25.5, 10.0);
        add(QStringLiteral("8690000000028"), QStringLiteral("Seker Pancarı"), QStringLiteral("Gıda"), 12.0, 0.0);
        add(QStringLiteral("8690000000035"), QStringLiteral("Kalem"), QStringLiteral("Kırtasiye"), 7.25, 3.0);
    }
    // The repository is released while the gateway or context it was built from still exists.
    void TearDown() override {
        repository_.reset();
        ContractTest::TearDown();
    }
    // Fills the fields both backends store. The purchase price is half the sale price, so the two
    // ways of valuing stock give different sums, and the minimum stock is 5 for every product. No
    // barcode is set; the id stands in for it, as the lookup by barcode shows.
    ProductEntity product(const QString& id, const QString& name, const QString& category, double price, double quantity) {
        ProductEntity p;
        p.id = id;
        p.name = name;
        p.description = name;
        p.category = category;
        p.price = price;
        p.purchasePrice = price / 2;
        p.quantity = quantity;
        p.minStock = 5.0;
        p.vat = 10;
        return p;
    }
    void add(const QString& id, const QString& name, const QString& category, double price, double quantity) {
        repository_->create(product(id, name, category, price, quantity));
    }
    // Keeps the order of the list, so comparing the result also checks the sorting.
    QStringList ids(const std::vector<ProductEntity>& list) {
        QStringList out;
        for (const ProductEntity& p : list) out << p.id;
        return out;
    }

    std::unique_ptr<IProductRepository> repository_;
};

TEST_P(ProductContractTest, StoredProductsReadBackInLira) {
    const auto found = repository_->findById(QStringLiteral("8690000000011"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Şeker"));
    EXPECT_DOUBLE_EQ(found->price, 25.5);
    EXPECT_DOUBLE_EQ(found->purchasePrice, 12.75);
    EXPECT_DOUBLE_EQ(found->quantity, 10.0);
    EXPECT_EQ(found->category, QStringLiteral("Gıda"));
    EXPECT_EQ(found->vat, 10);
    EXPECT_TRUE(found->trackStock);
    EXPECT_EQ(repository_->getByBarcode(QStringLiteral("8690000000011"))->id, found->id);
    EXPECT_TRUE(repository_->exists(QStringLiteral("8690000000035")));
    EXPECT_FALSE(repository_->exists(QStringLiteral("8690000000999")));
    EXPECT_EQ(repository_->count(), 3);
    // Two products share "Gıda", yet it is listed once.
    EXPECT_EQ(repository_->getCategories(), (std::vector<QString>{"Gıda", "Kırtasiye"}));
    // Creating a product under a taken id must fail and leave the stored row as it was; the name
    // check after it would catch an overwrite.
    EXPECT_THROW(add(QStringLiteral("8690000000011"), QStringLiteral("Aynı"), QStringLiteral("Gıda"), 1.0, 1.0), AppError);
    EXPECT_EQ(repository_->findById(QStringLiteral("8690000000011"))->name, QStringLiteral("Şeker"));
}

TEST_P(ProductContractTest, FilteredPagesAgree) {
    // "Tümü" means every category to the core repository; the legacy one takes it as a name.
    struct Case {
        const char* label;
        ProductListFilter filter;
        QStringList expected;
        // Left empty when both backends agree. An empty list is a different thing from no value:
        // it says that the legacy side finds nothing.
        std::optional<QStringList> legacyExpected = std::nullopt;
    };
    // An argument given as {} leaves that filter unset, so each case narrows the list only by what
    // it names.
    const auto filter = [](std::optional<QString> search, std::optional<QString> category, std::optional<QString> sort,
                           std::optional<QString> stock) {
        ProductListFilter f;
        f.search = std::move(search);
        f.category = std::move(category);
        f.sortKey = std::move(sort);
        f.stockFilter = std::move(stock);
        return f;
    };
    // The stock cases follow from the seeded quantities 10, 0 and 3 with a minimum of 5.
    // "critical" yields only the product with 3, so one that has run out is not critical but out
    // of stock. By ascending price the products in stock come as 7.25, then 25.5.
    for (const Case& c : std::vector<Case>{
             {"folded search", filter(QStringLiteral("ŞEKER"), {}, {}, {}), {"8690000000028", "8690000000011"}},
             {"category", filter({}, QStringLiteral("Kırtasiye"), {}, {}), {"8690000000035"}},
             {"all categories", filter({}, QStringLiteral("Tümü"), QStringLiteral("price_desc"), {}),
              {"8690000000011", "8690000000028", "8690000000035"}, QStringList{}},
             {"out of stock", filter({}, {}, {}, QStringLiteral("out_of_stock")), {"8690000000028"}},
             {"in stock by price", filter({}, {}, QStringLiteral("price_asc"), QStringLiteral("in_stock")),
              {"8690000000035", "8690000000011"}},
             {"critical", filter({}, {}, {}, QStringLiteral("critical")), {"8690000000035"}}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ids(repository_->findFiltered(c.filter)), isCore() ? c.expected : c.legacyExpected.value_or(c.expected));
    }
}

TEST_P(ProductContractTest, WritesAndStockAgree) {
    // The update replaces the quantity as well, from 3 to 6. The later steps count from there: 6 -
    // 2 + 0.5 = 4.5.
    ProductEntity changed = product(QStringLiteral("8690000000035"), QStringLiteral("Kurşun Kalem"), QStringLiteral("Kırtasiye"), 8.0, 6.0);
    EXPECT_EQ(repository_->update(changed), 1);
    EXPECT_EQ(repository_->findById(QStringLiteral("8690000000035"))->name, QStringLiteral("Kurşun Kalem"));
    repository_->decreaseStock(QStringLiteral("8690000000035"), 2.0);
    repository_->increaseStock(QStringLiteral("8690000000035"), 0.5);
    EXPECT_DOUBLE_EQ(repository_->findById(QStringLiteral("8690000000035"))->quantity, 4.5);
    // Must come before the removal below, because the product with no stock is still expected
    // here.
    EXPECT_EQ(ids(repository_->getLowStockProducts(5)), (QStringList{"8690000000028", "8690000000035"}));

    EXPECT_EQ(repository_->remove(QStringLiteral("8690000000028")), 1);
    EXPECT_FALSE(repository_->findById(QStringLiteral("8690000000028")));
    EXPECT_EQ(repository_->count(), 2);
    EXPECT_EQ(repository_->remove(QStringLiteral("8690000000999")), 0);
    // Updating an unknown id reports 0 and does not insert; the summary after it still counts 2
    // products.
    EXPECT_EQ(repository_->update(product(QStringLiteral("8690000000999"), QStringLiteral("Yok"), QString(), 1.0, 1.0)), 0);
    // What remains is 10 of Şeker and 4.5 of Kurşun Kalem, 14.5 together. The core value is 255 +
    // 36 = 291, the legacy one 127.5 + 18 = 145.5, with 4.0 as half of the new price 8.0.
    const ProductInventorySummary summary = repository_->getInventorySummary();
    EXPECT_EQ(summary.productCount, 2);
    EXPECT_DOUBLE_EQ(summary.totalQuantity, 14.5);
    // Stock is valued at the sale price on the core side, at the cost price on the legacy side.
    EXPECT_DOUBLE_EQ(summary.stockValue, isCore() ? 10 * 25.5 + 4.5 * 8.0 : 10 * 12.75 + 4.5 * 4.0);
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, ProductContractTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
