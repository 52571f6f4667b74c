#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "domain/repositories/product_inventory_summary.h"
#include "domain/services/pagination_service.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/paged_list_controller.h"

namespace korvala {

struct ProductEntity;
class IDbTransactionRunner;
class IProductRepository;
class ProviderBase;
class Ref;
template <class S>
class StateController;
template <class N>
class StateNotifierProvider;

using ProductList = SharedList<ProductEntity>;
using ProductListState = AsyncValue<ProductList>;

class AuditLogService;
class AuditService;
struct ProductListFilter;

// A stored write of the product screens, for what must follow it.
enum class ProductWrite { added, updated, categoryMoved };

// What a product list reaches beyond its own rows; its provider builds it.
struct ProductListContext {
    // The repository of the database in use now.
    std::function<std::shared_ptr<IProductRepository>()> repository;
    std::function<std::shared_ptr<AuditService>()> auditService;
    std::function<std::shared_ptr<AuditLogService>()> auditLog;
    // The stored products' category names, for every product screen.
    std::function<void(std::vector<QString>)> publishCategories;
    // The names published are still those of the stored products: no list build reads them
    // again until a write, a pull or a reset makes them stale. Empty: always read.
    std::function<bool()> hasFreshCategories;
    // The transactions of the database in use now, for a change of many rows; empty: none.
    std::function<std::shared_ptr<IDbTransactionRunner>()> transactions;
    // This list's "loading more" flag.
    std::function<void(bool)> setLoadingMore;
    // The products page's filters and search, whatever the list.
    std::function<ProductListFilter()> pageFilter;
    // After a stored write: the lists and figures it changed are read again, the change is
    // announced and a sync asked for. `summaryChange`, when known, is how far the one written
    // product moved the stock figures: they are moved by it, not read over every product
    // again. May end the controller that asked.
    std::function<void(ProductWrite, QString productId, std::optional<ProductInventorySummary> summaryChange)> afterWrite;
    // This list built anew (a new controller) with the stock summary; ends when it is there.
    std::function<QCoro::Task<>()> rebuild;
};

// One product screen's list, 150 a page, and the one write path of the product screens. Each
// build is a new controller made by its provider; a change of a watched filter or of the
// repository disposes this one and drops its late answers. Main thread.
class ProductsController : public PagedListController<ProductEntity> {
public:
    static constexpr int kPageSize = 150;
    static constexpr int kScanBatch = 500;

    explicit ProductsController(ProductListContext context);
    ~ProductsController() override;

    // Run once by the provider's factory with the provider's own Ref.
    void build(Ref& ref);

    // Never fails: a failure becomes the error value, the list kept.
    QCoro::Task<> loadNextPage();
    // Rebuilds this list (a new controller) and the stock summary; ends when the new list is
    // there. Never fails.
    QCoro::Task<> refresh();

    // Fail with the failed build or the repository's refusal, nothing written. Once the row is
    // stored they succeed: a failing reload only becomes the list's error.
    QCoro::Task<> addProduct(ProductEntity product);
    QCoro::Task<> updateProduct(ProductEntity product, std::optional<QString> oldId = std::nullopt);

    // By id, else by barcode; none for a blank code, without asking the repository.
    std::optional<ProductEntity> findProductByIdOrBarcode(const QString& code) const;
    // The products page's filters, whatever the variant; kScanBatch at most from `offset`.
    std::vector<ProductEntity> findAllMatching(int offset) const;
    std::set<QString> findAllMatchingIds() const;
    // The listed products among `ids` read again where they stand, say after a sale changed
    // their stock: the list is not rebuilt. Never fails: a failed read keeps the row shown.
    void refreshListedProducts(const std::set<QString>& ids);
    // Moves the products whose category equals `oldCategory` under Turkish case rules, and runs
    // `alongside` (a settings write, say) in the same transaction: a failure of either leaves
    // every product where it was and passes on. The product lists are invalidated either way.
    void updateCategoryProducts(const QString& newCategory, const QString& oldCategory, std::optional<int> vatRate,
                                const std::function<void()>& alongside = {});

protected:
    using TextHolder = StateNotifierProvider<StateController<QString>>;
    using OptionalTextHolder = StateNotifierProvider<StateController<std::optional<QString>>>;
    using FlagHolder = StateNotifierProvider<StateController<bool>>;
    // The providers one screen's list reads and writes.
    struct Variant {
        const ProviderBase* provider;
        const TextHolder* search;
        const OptionalTextHolder* category;
        const OptionalTextHolder* stock;
        const OptionalTextHolder* sort;
        const FlagHolder* loadingMore;
    };
    ProductsController(ProductListContext context, Variant variant);

private:
    void watchAndStart(Ref& ref);
    QCoro::Task<> loadFirstThenCategories(QString text);
    void loadCategories();
    // The stored write's tail: categories (when the write may have changed the names), reload
    // (its failure only shown), then the invalidations and the sync request, which may end this
    // controller. An empty id: several products changed.
    QCoro::Task<> afterWrite(ProductWrite write, QString productId, bool mayChangeNames = true,
                             std::optional<ProductInventorySummary> summaryChange = std::nullopt);
    // The stored product's share of the stock figures; none when it cannot be read.
    std::optional<ProductInventorySummary> shareOf(const QString& id) const;
    QCoro::Task<> beginWrite();

    const Variant variant_;
    const ProductListContext context_;
    std::shared_ptr<IProductRepository> repository_;
};

class SalesProductsController : public ProductsController {
public:
    explicit SalesProductsController(ProductListContext context);
};

class OrdersProductsController : public ProductsController {
public:
    explicit OrdersProductsController(ProductListContext context);
};

// The category names the product form offers: "Genel", the products' categories and the
// shop's VAT categories, without exact duplicates or blank names, by character code. A
// `vatCategories` text that is no JSON list is logged and adds nothing.
std::vector<QString> buildCategoryPool(const std::vector<QString>& productCategories,
                                       const std::optional<QString>& vatCategories);

}  // namespace korvala
