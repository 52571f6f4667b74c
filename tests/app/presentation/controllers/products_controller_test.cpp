/*
 * Drives the paged product lists on both storage backends, from paging, filters and sorting to
 * lookups, audited writes, category moves and select-all, and checks the category pool on its own.
 * The lists read through CountingProductRepository, which counts calls and can make updates fail,
 * while tests seed and verify through the wrapped real_. Fetches also pass gate_, which records
 * offsets and can hold or fail them. A filter change or a write can dispose a controller, so tests
 * read the provider again to get the current list. Rows written through real_ invalidate nothing.
 */
#include <gtest/gtest.h>

#include <set>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>

#include "domain/repositories/i_audit_repository.h"
#include "infrastructure/services/audit_service.h"
#include "domain/repositories/i_product_repository.h"
#include "platform/errors.h"
#include "providers/customer_providers.h"
#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "providers/product_providers.h"
#include "support/holding_fetch_gate.h"
#include "support/list_container_fixture.h"
#include "support/list_container_products.h"
#include "support/run_task.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala::testing {
namespace {

// The real repository, with its list reads counted.
class CountingProductRepository : public IProductRepository {
public:
    // Shares ownership of the wrapped repository, which must not be null: the calls go to it
    // without a check.
    explicit CountingProductRepository(std::shared_ptr<IProductRepository> inner) : inner_(std::move(inner)) {}
    std::vector<std::pair<int, int>> reads;  // (offset, limit) of findFiltered
    int idReads = 0;
    // Counts findById() and getByBarcode() together; exists() is not counted.
    int lookups = 0;

    std::int64_t create(const ProductEntity& p) override { return inner_->create(p); }
    int update(const ProductEntity& p, const std::optional<QString>& oldId) override {
        // With failUpdatesAfter at 1 the first update passes (0 >= 1 is false) and the second
        // throws (1 >= 1). The counter moves only while a limit is set, so earlier updates do not
        // use it up. A failing update does not reach the real repository.
        if (failUpdatesAfter && updates++ >= *failUpdatesAfter) throw StateError(QStringLiteral("disk dolu"));
        return inner_->update(p, oldId);
    }
    int remove(const QString& id) override { return inner_->remove(id); }
    bool exists(const QString& b) override { return inner_->exists(b); }
    std::int64_t count() override { return inner_->count(); }
    void decreaseStock(const QString& id, double q) override { inner_->decreaseStock(id, q); }
    void increaseStock(const QString& id, double q) override { inner_->increaseStock(id, q); }
    std::optional<ProductEntity> findById(const QString& id) override {
        ++lookups;
        return inner_->findById(id);
    }
    std::optional<ProductEntity> getByBarcode(const QString& b) override {
        ++lookups;
        return inner_->getByBarcode(b);
    }
    std::vector<ProductEntity> findAll() override { return inner_->findAll(); }
    std::vector<ProductEntity> findFiltered(const ProductListFilter& f) override {
        // Noted before the call, so a read that throws is counted as well.
        reads.emplace_back(f.offset, f.limit);
        return inner_->findFiltered(f);
    }
    std::vector<QString> findFilteredIds(const ProductListFilter& f) override {
        ++idReads;
        return inner_->findFilteredIds(f);
    }
    std::vector<QString> getCategories() override { return inner_->getCategories(); }
    ProductInventorySummary getInventorySummary() override { return inner_->getInventorySummary(); }
    std::optional<ProductInventorySummary> getInventoryShare(const QString& id) override {
        return inner_->getInventoryShare(id);
    }
    std::vector<ProductEntity> getLowStockProducts(int t) override { return inner_->getLowStockProducts(t); }

    // Empty means no update is made to fail.
    std::optional<int> failUpdatesAfter;
    int updates = 0;

private:
    std::shared_ptr<IProductRepository> inner_;
};

// Keeps the names in the order of disposal, so a test can check the order as well as the set.
class RecordingObserver : public ProviderObserver {
public:
    std::vector<QString> disposed;
    void didDisposeProvider(const ProviderBase& provider) override { disposed.push_back(provider.name()); }
};

class ProductsControllerTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        // The real repository of the backend, read once from a plain container.
        real_ = container().read(productRepositoryProvider);
        counting_ = std::make_shared<CountingProductRepository>(real_);
        // The base container served only to obtain the repository; this one puts the wrapper and
        // the gate in front of it.
        container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_),
                                    productRepositoryProvider.overrideWithValue(counting_)});
    }
    void TearDown() override {
        // Released from the outside in: the container uses the wrapper and the wrapper uses the
        // real repository. All three are gone before the base class tears down what lies beneath.
        container_.reset();
        counting_.reset();
        real_.reset();
        ListContainerTest::TearDown();
    }

    // Written past the wrapper and the controllers, so seeding leaves counters, audit rows and
    // sync requests untouched. Ids and names are padded to five digits and so sort in numeric
    // order: P00002 comes before P00010.
    void seedNumbered(int count, const QString& category = QStringLiteral("Genel")) {
        inOneTransaction([&] {
            for (int i = 0; i < count; ++i) {
                ProductEntity entity = product(QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')),
                                               QStringLiteral("Ürün %1").arg(i, 5, 10, QLatin1Char('0')));
                entity.category = category;
                real_->create(entity);
            }
        });
    }
    std::shared_ptr<ProductsController> list(const StateNotifierProvider<ProductsController>& provider) {
        return container().read(provider.notifier);
    }
    // Gives an empty result when nothing has loaded as well as when nothing matches.
    static std::vector<QString> ids(const ProductsController& controller) {
        std::vector<QString> result;
        if (const auto& items = controller.state().latest()) {
            for (const ProductEntity& entity : *items) result.push_back(entity.id);
        }
        return result;
    }
    // T is deduced from both the provider and the value, so a provider of std::optional<QString>
    // does not accept a plain QString; the caller has to wrap it.
    template <class T>
    void set(const StateNotifierProvider<StateController<T>>& provider, T value) {
        container().read(provider.notifier)->setState(std::move(value));
    }

    // Lets a test seed and verify rows without touching the counters of counting_.
    std::shared_ptr<IProductRepository> real_;
    std::shared_ptr<CountingProductRepository> counting_;
    const std::shared_ptr<HoldingFetchGate> gate_ = std::make_shared<HoldingFetchGate>();
};

TEST_P(ProductsControllerTest, PagesOfOneHundredFiftyEndOnAShortOrEmptyPage) {
    struct Case {
        int count;
        std::vector<std::size_t> sizes;
    };
    // 300 fills two pages exactly, so only an empty third fetch at offset 300 ends the list. 299
    // leaves 149 for the second page, which is short, and the third call fetches nothing.
    for (const Case& c : {Case{300, {150, 300, 300}}, Case{299, {150, 299, 299}}}) {
        SCOPED_TRACE(c.count);
        // Dropped before the delete, so no list of the previous case outlives its rows.
        container_.reset();
        db().exec(QStringLiteral("DELETE FROM products"));
        // The core backend has its own products table to empty.
        if (isCore()) core_->targetDb()->exec(QStringLiteral("DELETE FROM products"));
        container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_),
                                    productRepositoryProvider.overrideWithValue(counting_)});
        seedNumbered(c.count);
        // Forgets the previous case's offsets, and does so before the list is read, since the
        // build records offset 0.
        gate_->clear();
        const auto controller = list(salesProductsControllerProvider);
        std::vector<std::size_t> sizes{ids(*controller).size()};
        for (int page = 0; page < 2; ++page) {
            runTask(controller->loadNextPage());
            sizes.push_back(ids(*controller).size());
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(gate_->offsets(), c.count == 300 ? std::vector<int>({0, 150, 300}) : std::vector<int>({0, 150}));
        EXPECT_FALSE(controller->hasMoreData());
    }
}

TEST_P(ProductsControllerTest, StockWordsAndTheirAliases) {
    ProductEntity plenty = product(QStringLiteral("A1"), QStringLiteral("Bol"), 1, 50);
    ProductEntity critical = product(QStringLiteral("A2"), QStringLiteral("Az"), 1, 3);
    ProductEntity none = product(QStringLiteral("A3"), QStringLiteral("Yok"), 1, 0);
    ProductEntity untracked = product(QStringLiteral("A4"), QStringLiteral("Sayılmaz"), 1, 0);
    // Has a stock of 0 like A3, but is not tracked. It therefore counts as in stock and appears
    // under neither the empty nor the critical words.
    untracked.trackStock = false;
    for (const ProductEntity& entity : {plenty, critical, none, untracked}) real_->create(entity);
    struct Case {
        std::optional<QString> stock;
        std::vector<QString> ids;
    };
    // "out" means the same as "out_of_stock", and "low" the same as "critical". Critical takes A2
    // with 3 left but not A3 with none. Each result is in name order: Az, Bol, Sayılmaz, Yok.
    for (const Case& c : {Case{std::nullopt, {"A2", "A1", "A4", "A3"}}, Case{"in_stock", {"A2", "A1", "A4"}},
                          Case{"out_of_stock", {"A3"}}, Case{"out", {"A3"}}, Case{"critical", {"A2"}},
                          Case{"low", {"A2"}}}) {
        SCOPED_TRACE(c.stock.value_or("none").toStdString());
        set(productStockFilterProvider, c.stock);
        EXPECT_EQ(ids(*list(productsControllerProvider)), c.ids);
    }
}

TEST_P(ProductsControllerTest, EverySortKeyEndsWithTheIdAscending) {
    // S3 and S1 agree in name, price and category, so only the id can order them. S3 is stored
    // first, which means insertion order would give the wrong answer.
    ProductEntity a = product(QStringLiteral("S3"), QStringLiteral("Çay"), 20);
    a.category = QStringLiteral("İçecek");
    ProductEntity b = product(QStringLiteral("S1"), QStringLiteral("Çay"), 20);
    b.category = QStringLiteral("İçecek");
    ProductEntity c = product(QStringLiteral("S2"), QStringLiteral("Cips"), 35);
    c.category = QStringLiteral("Atıştırmalık");
    ProductEntity d = product(QStringLiteral("S4"), QStringLiteral("Ekmek"), 10);
    d.category = QStringLiteral("Fırın");
    for (const ProductEntity& entity : {a, b, c, d}) real_->create(entity);
    struct Case {
        std::optional<QString> sort;
        std::vector<QString> ids;
    };
    // S1 precedes S3 in each result, even in the descending ones, where only the main key is
    // reversed. Cips comes before Çay because ç follows c. With no sales stored, best_selling
    // falls back to name order, and so does an unknown key.
    for (const Case& item : {Case{std::nullopt, {"S2", "S1", "S3", "S4"}}, Case{"name_asc", {"S2", "S1", "S3", "S4"}},
                             Case{"name_desc", {"S4", "S1", "S3", "S2"}}, Case{"price_asc", {"S4", "S1", "S3", "S2"}},
                             Case{"price_desc", {"S2", "S1", "S3", "S4"}}, Case{"category", {"S2", "S4", "S1", "S3"}},
                             Case{"best_selling", {"S2", "S1", "S3", "S4"}}, Case{"bogus", {"S2", "S1", "S3", "S4"}}}) {
        SCOPED_TRACE(item.sort.value_or("none").toStdString());
        set(productSortProvider, item.sort);
        EXPECT_EQ(ids(*list(productsControllerProvider)), item.ids);
    }
}

TEST_P(ProductsControllerTest, AFilterChangeDuringANextPageDropsIt) {
    seedNumbered(200);
    const auto controller = list(ordersProductsControllerProvider);
    const auto flag = container().read(ordersProductLoadingMoreProvider.notifier);
    // Holds the second page, so that the filter changes while it is on its way.
    gate_->hold(QString(), 150);
    auto next = controller->loadNextPage();
    EXPECT_TRUE(flag->state());
    set(ordersProductCategoryFilterProvider, std::optional<QString>(QStringLiteral("Genel")));
    // This read builds the list for the new filter.
    const auto rebuilt = list(ordersProductsControllerProvider);
    EXPECT_TRUE(controller->isDisposed());
    EXPECT_FALSE(flag->state());  // reset by the rebuild
    // The late page arrives only after the list that asked for it has been disposed.
    gate_->release(QString(), 150);
    QCoreApplication::processEvents();
    // All 200 products are in Genel, so the filter removes none of them. A late page that still
    // landed would bring the count to 200, or leave the flag changed.
    EXPECT_EQ(ids(*rebuilt).size(), 150u);
    EXPECT_FALSE(flag->state());
}

TEST_P(ProductsControllerTest, FindsByIdOrBarcodeAndTheCountersOwnCodeBeforeAScaleReading) {
    seedCounterProducts();
    real_->create(product(QStringLiteral("012345678905"), QStringLiteral("UPC ürünü")));
    real_->create(product(QStringLiteral("8690526012344"), QStringLiteral("EAN ürünü")));
    const auto controller = list(salesProductsControllerProvider);
    // Zeroed after the list is built, so that only the lookups of the blank codes are counted.
    counting_->lookups = 0;
    for (const QString& blank : {QString(), QStringLiteral("   ")}) EXPECT_FALSE(controller->findProductByIdOrBarcode(blank));
    EXPECT_EQ(counting_->lookups, 0);
    struct Case {
        QString code;
        std::optional<QString> id;
    };
    // The first code contains 01234 from its third digit on, yet the product stored under the
    // whole code wins. Blanks round a code are dropped. The thirteen digits 0012345678905 find the
    // twelve-digit product once a leading zero is removed. The last code differs from a stored one
    // in its final digit only and finds nothing.
    for (const Case& c : {Case{"2001234005005", "2001234005005"}, Case{" 01234 ", "01234"},
                          Case{"012345678905", "012345678905"}, Case{"0012345678905", "012345678905"},
                          Case{"8690526012344", "8690526012344"}, Case{"8690526012345", std::nullopt}}) {
        SCOPED_TRACE(c.code.toStdString());
        const std::optional<ProductEntity> found = controller->findProductByIdOrBarcode(c.code);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.id);
    }
}

TEST_P(ProductsControllerTest, UpdateRecordsTheActionAndItsChanges) {
    real_->create(product(QStringLiteral("U1"), QStringLiteral("Süt"), 30, 10));
    const auto controller = list(productsControllerProvider);
    std::vector<AuditEvent> audited;
    container().read(auditServiceProvider)->setListener([&](const AuditEvent& event) { audited.push_back(event); });
    auto observer = std::make_shared<RecordingObserver>();
    container().addObserver(observer);
    // Only a provider that has been read can be disposed, so each one expected below is read here
    // first.
    list(salesProductsControllerProvider);
    list(ordersProductsControllerProvider);
    container().read(ordersCustomersControllerProvider.notifier);
    container().read(productInventorySummaryProvider);

    // Changes the price from 30 to 32.5 and the quantity from 10 to 8 in one update.
    runTask(controller->updateProduct(product(QStringLiteral("U1"), QStringLiteral("Süt"), 32.5, 8)));
    // Two changed fields still make a single event, and the price decides its type.
    ASSERT_EQ(audited.size(), 1u);
    EXPECT_EQ(audited[0].eventType, QStringLiteral("price_changed"));
    EXPECT_EQ(audited[0].oldValue, QStringLiteral("₺30.00"));
    std::vector<QString> order;
    // Names ending in ".state" are passed over, which leaves one entry for each provider.
    for (const QString& name : observer->disposed) {
        if (!name.endsWith(QLatin1String(".state"))) order.push_back(name);
    }
    // The order matters as well as the set. productsControllerProvider, whose controller made the
    // update, is not among the disposed.
    EXPECT_EQ(order, (std::vector<QString>{"salesProductsControllerProvider", "ordersProductsControllerProvider",
                                           "productInventorySummaryProvider", "ordersCustomersControllerProvider"}));
    // The request is there as soon as the task ends, without a pass of the event loop.
    EXPECT_EQ(syncRequests(), 1);

    // Nothing stored under the id: no old value, no changes.
    runTask(controller->updateProduct(product(QStringLiteral("U9"), QStringLiteral("Süt Tam Yağlı"), 32.5, 8)));
    // Still recorded although no product U9 was stored; with nothing to compare against, the type
    // is the general one.
    ASSERT_EQ(audited.size(), 2u);
    EXPECT_EQ(audited[1].eventType, QStringLiteral("product_updated"));
    EXPECT_FALSE(audited[1].oldValue);
    EXPECT_EQ(audited[1].newValue, QStringLiteral("Ad: Süt Tam Yağlı, Fiyat: ₺32,50, Miktar: 8"));

    // Both rows may bear the same created_at, so rowid settles their order.
    const auto rows = db().query(QStringLiteral("SELECT action, details FROM audit_logs ORDER BY created_at, rowid"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(QStringLiteral("action")), QStringLiteral("price_changed"));
    // Compared as text, so the order of the keys and the number format (30.0, not 30) are part of
    // the check. Only fields that changed appear under "changes".
    EXPECT_EQ(rows[0].text(QStringLiteral("details")),
              QStringLiteral(R"({"id":"U1","old_id":null,"name":"Süt","changes":{"price":{"old":30.0,"new":32.5},)"
                             R"("quantity":{"old":10.0,"new":8.0}}})"));
    EXPECT_EQ(rows[1].text(QStringLiteral("details")),
              QStringLiteral(R"({"id":"U9","old_id":null,"name":"Süt Tam Yağlı","changes":{}})"));
}

TEST_P(ProductsControllerTest, AStoredProductSucceedsWhenOnlyTheReloadFails) {
    const auto controller = list(productsControllerProvider);
    // The build has already fetched its first page, so this failure is met by the reload after the
    // write.
    gate_->failNext(QString());
    // Returns normally: the product is stored, and only the list's state carries the reload error.
    runTask(controller->addProduct(product(QStringLiteral("N1"), QStringLiteral("Yeni Ürün"))));
    EXPECT_TRUE(real_->exists(QStringLiteral("N1")));
    EXPECT_TRUE(controller->state().hasError());
    EXPECT_EQ(controller->state().errorMessage(), QStringLiteral("disk okunamadı"));
    // The sync request and the audit row belong to the write and are made in spite of the failed
    // reload.
    EXPECT_EQ(syncRequests(), 1);
    EXPECT_EQ(db().query(QStringLiteral("SELECT id FROM audit_logs WHERE action = 'product_created'")).size(), 1u);

    // The retry meets the repository's refusal, and nothing more is written.
    try {
        runTask(controller->addProduct(product(QStringLiteral("N1"), QStringLiteral("Yeni Ürün"))));
        ADD_FAILURE() << "stored twice";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("N1"))) << error.message().toStdString();
    }
    // Still the one request of the first attempt.
    EXPECT_EQ(syncRequests(), 1);
}

TEST_P(ProductsControllerTest, CategoriesAreReadOnceAndAgainAfterAProductWriteOrAPull) {
    seedNumbered(3, QStringLiteral("Gıda"));
    gate_->clear();
    // The trace has to sit on the connection this backend reads its products from.
    sqlite3* handle = isCore() ? core_->targetDb()->handle() : db().handle();
    int categoryReads = 0;
    // SQLite calls back as each statement starts to run. The callback is a C function pointer, so
    // the lambda cannot capture anything and receives the counter through the context argument.
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            // The category query is recognised by the word DISTINCT in its text. Another statement
            // with that word on this connection would be counted too.
            if (std::string(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).find("DISTINCT") != std::string::npos) {
                ++*static_cast<int*>(context);
            }
            return 0;
        },
        &categoryReads);
    // Drains the event loop before reading; without that the categories might not have arrived
    // yet.
    const auto categories = [&] {
        QCoreApplication::processEvents();  // the categories follow the first page
        return *container().read(productCategoriesStateProvider.state);
    };
    list(salesProductsControllerProvider);
    EXPECT_EQ(categories(), std::vector<QString>{QStringLiteral("Gıda")});
    // Every keystroke builds the list again; the categories are not read again.
    for (const char* text : {"ü", "ür", "ürü", ""}) {
        set(salesProductSearchQueryProvider, QString::fromUtf8(text));
        list(salesProductsControllerProvider);
        EXPECT_EQ(categories(), std::vector<QString>{QStringLiteral("Gıda")});
    }
    // Five builds so far, the first one and four changes of text, with a single category query
    // among them.
    EXPECT_EQ(categoryReads, 1);

    ProductEntity drink = product(QStringLiteral("N1"), QStringLiteral("Ayran"));
    drink.category = QStringLiteral("İçecek");
    // The write makes the kept categories stale, and the list built next reads them again.
    runTask(list(salesProductsControllerProvider)->addProduct(drink));
    list(salesProductsControllerProvider);
    EXPECT_EQ(categories(), (std::vector<QString>{QStringLiteral("Gıda"), QStringLiteral("İçecek")}));
    EXPECT_EQ(categoryReads, 2);
    // Ends the trace while categoryReads is still in scope, since SQLite holds its address, and
    // before the reads of the next container.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);

    // A pull writes its own way; what it runs after its product changes reads them again.
    const auto plain = makeContainer({listFetchGateProvider.overrideWithValue(gate_)});
    plain->read(salesProductsControllerProvider.notifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(plain->read(productCategoriesStateProvider.state)->size(), 2u);
    ProductEntity fruit = product(QStringLiteral("N2"), QStringLiteral("Elma"));
    fruit.category = QStringLiteral("Meyve");
    // Stored directly, so nothing is invalidated until the call below does it.
    real_->create(fruit);
    invalidateSyncedProviders(*plain, [] { return true; }, QSet<QString>{QStringLiteral("product")});
    plain->read(salesProductsControllerProvider.notifier);
    QCoreApplication::processEvents();
    // İçecek comes last because the names are in code order, where İ (U+0130) follows the ASCII
    // letters, and not in the order of the Turkish alphabet.
    EXPECT_EQ(*plain->read(productCategoriesStateProvider.state),
              (std::vector<QString>{QStringLiteral("Gıda"), QStringLiteral("Meyve"), QStringLiteral("İçecek")}));
}

TEST_P(ProductsControllerTest, MovingACategoryComparesTheTurkishWay) {
    struct Item {
        const char* id;
        const char* category;
        bool moves;
    };
    const std::vector<Item> items{{"K1", "SIVI", true}, {"K2", "Sıvı", true}, {"K3", "sıvı", true}, {"K4", "Sivi", false}};
    for (const Item& item : items) {
        ProductEntity entity = product(QString::fromUtf8(item.id), QStringLiteral("Deterjan"));
        entity.category = QString::fromUtf8(item.category);
        entity.vat = 20;
        real_->create(entity);
    }
    const auto controller = list(productsControllerProvider);
    // The new name comes first and the old one second. Without a rate the products keep theirs,
    // here 20.
    controller->updateCategoryProducts(QStringLiteral("Temizlik"), QStringLiteral("SIVI"), std::nullopt);
    for (const Item& item : items) {
        SCOPED_TRACE(item.id);
        const auto stored = real_->findById(QString::fromUtf8(item.id));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->category, item.moves ? QStringLiteral("Temizlik") : QString::fromUtf8(item.category));
        EXPECT_EQ(stored->vat, 20);
    }
    // The call works synchronously, so the list is disposed and the sync requested by the time it
    // returns.
    EXPECT_TRUE(controller->isDisposed());
    EXPECT_EQ(syncRequests(), 1);

    // A failure part-way still shows the products already moved.
    const auto again = list(productsControllerProvider);
    // Temizlik now holds K1 to K3. The first update is stored and the second throws.
    counting_->failUpdatesAfter = 1;
    EXPECT_THROW(again->updateCategoryProducts(QStringLiteral("Sıvı"), QStringLiteral("temizlik"), 8), StateError);
    // The list is invalidated and a sync requested although the call threw, because one product
    // has already changed.
    EXPECT_TRUE(again->isDisposed());
    EXPECT_EQ(syncRequests(), 2);
}

// Select-all reads the ids alone, once, and they are the ids the filtered list pages through.
TEST_P(ProductsControllerTest, AllMatchingIdsAreTheFilteredListsOwnInOneRead) {
    seedNumbered(1200);
    inOneTransaction([&] {
        for (int i = 0; i < 30; ++i) {
            // The stock runs 0, 1, 2 in turn, so ten of the thirty are out of stock until S0, one
            // of them, is removed below.
            ProductEntity soap = product(QStringLiteral("S%1").arg(i), QStringLiteral("Şampuan Sabun %1").arg(i), 1, i % 3);
            soap.category = QStringLiteral("Temizlik");
            real_->create(soap);
        }
    });
    real_->remove(QStringLiteral("S0"));
    real_->remove(QStringLiteral("P00007"));
    const auto controller = list(productsControllerProvider);
    // Building the list has read a page already, which must not count against the select-all.
    counting_->reads.clear();
    // 1200 numbered products and 30 soaps, less the two removed, make 1228.
    EXPECT_EQ(controller->findAllMatchingIds().size(), 1228u);
    EXPECT_EQ(counting_->idReads, 1);
    EXPECT_TRUE(counting_->reads.empty());

    struct Case {
        const char* name;
        ProductListFilter filter;
    };
    ProductListFilter cleaning;
    cleaning.category = QStringLiteral("Temizlik");
    ProductListFilter searched;
    searched.search = QStringLiteral("şampuan");
    ProductListFilter out;
    out.stockFilter = QStringLiteral("out");
    ProductListFilter byPrice;
    byPrice.sortKey = QStringLiteral("price_desc");
    byPrice.category = QStringLiteral("Genel");
    for (const Case& c : {Case{"all", {}}, Case{"category", cleaning}, Case{"search", searched}, Case{"out of stock", out},
                          Case{"sorted", byPrice}}) {
        std::set<QString> listed;
        ProductListFilter page = c.filter;
        page.limit = 500;
        // Pages until a short batch: the unfiltered case reads 500, 500 and 228. Were the total a
        // multiple of 500, an empty batch would end the loop.
        for (page.offset = 0;; page.offset += page.limit) {
            const std::vector<ProductEntity> batch = real_->findFiltered(page);
            for (const ProductEntity& found : batch) listed.insert(found.id);
            if (static_cast<int>(batch.size()) < page.limit) break;
        }
        // c.filter still has its default limit, as only the copy was set to 500. The ids must be
        // complete all the same.
        const std::vector<QString> ids = real_->findFilteredIds(c.filter);
        // Compared as sets, so the order of the ids is not checked, not even for the sorted case.
        EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()), listed) << c.name;
        // The set hides repeated ids; comparing the sizes brings them out.
        EXPECT_EQ(ids.size(), listed.size()) << c.name;
        // Two empty results would agree as well, so each filter must match something.
        EXPECT_FALSE(listed.empty()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ProductsControllerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

// Calls buildCategoryPool() directly, without a container or a backend, so it runs once.
TEST(CategoryPoolTest, GenelAlwaysAndOnlyExactDuplicatesDropOut) {
    struct Case {
        const char* name;
        std::vector<QString> categories;
        std::optional<QString> vat;
        std::vector<QString> pool;
    };
    // "Genel" is in each pool, stored or not. In the second case "genel" stays beside it because
    // names are compared exactly, while the blank name and the entry without a name are dropped.
    // Settings that cannot be parsed, or that are an object instead of a list, add nothing and do
    // not fail: "Et" is not in the last pool.
    for (const Case& c : std::vector<Case>{
             {"nothing stored", {}, std::nullopt, {"Genel"}},
             {"settings add names", {"İçecek"}, R"([{"name":"genel","rate":1},{"name":" "},{"rate":8},{"name":"Atıştırmalık"}])",
              {"Atıştırmalık", "Genel", "genel", "İçecek"}},
             {"unreadable settings", {"Genel", "Süt"}, "{not json", {"Genel", "Süt"}},
             {"not a list", {"Süt"}, R"({"name":"Et"})", {"Genel", "Süt"}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildCategoryPool(c.categories, c.vat), c.pool);
    }
}

}  // namespace
}  // namespace korvala::testing
