/*
 * Runs the paged product list of three screens and the writes that change products. A build reads
 * the screen's filters, makes a pager whose pages come from the repository, loads the first page
 * and then lets the category names follow. A write waits for that build, shows the list as
 * loading, stores the row, records it, reloads and only then announces the change, because the
 * announcement may end the controller. Coroutines therefore copy the callbacks they need before
 * they wait. The repository member is set by the build; the code look-up and the category move ask
 * the context for the current one instead.
 */
#include "presentation/controllers/products_controller.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/barcode_standard.h"
#include "domain/utils/turkish_text.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/services/audit_log_service.h"
#include "infrastructure/services/audit_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/guarded_task_runner.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala {

namespace {

const QString kTelemetryContext = QStringLiteral("products_controller");

// Every argument is taken by value: the coroutine may sleep at the gate while its caller goes on,
// and references would then dangle. The read itself is synchronous once the gate lets it through;
// a null gate means no wait at all.
QCoro::Task<std::vector<ProductEntity>> fetchProductPage(std::shared_ptr<IProductRepository> repository,
                                                         std::shared_ptr<ListFetchGate> gate, QString list,
                                                         ProductListFilter filter, int offset, int limit, QString text) {
    if (gate) co_await gate->beforeFetch(list, offset, text);
    // The filter is this call's own copy, so page and search text can be written into it without
    // touching the next page's filter.
    filter.offset = offset;
    filter.limit = limit;
    filter.search = text;
    co_return repository->findFiltered(filter);
}

void logWarning(const std::exception& error) {
    TelemetryService::instance().logError(error, QString(), kTelemetryContext, TelemetryLevel::warning);
}

// Used for both the old and the new value of an audit event, so the two texts line up field by
// field.
QString auditText(const ProductEntity& product) {
    return QStringLiteral("Ad: ") + product.name + QStringLiteral(", Fiyat: ") + NumberFormatting::toTurkishCurrency(product.price) +
           QStringLiteral(", Miktar: ") + NumberFormatting::toTurkishQuantity(product.quantity);
}

// Search, offset and limit are left out on purpose: they arrive with each page in
// fetchProductPage, while these three stay fixed for the life of the pager.
ProductListFilter filterOf(const std::optional<QString>& category, const std::optional<QString>& stock,
                           const std::optional<QString>& sort) {
    ProductListFilter filter;
    filter.category = category;
    filter.stockFilter = stock;
    filter.sortKey = sort;
    return filter;
}

}  // namespace

// The list variants differ only in the providers named here. The variant keeps plain pointers to
// them and owns none, so the providers must outlive the controller.
ProductsController::ProductsController(ProductListContext context)
    : ProductsController(std::move(context), {&productsControllerProvider.notifier, &productSearchQueryProvider,
                                     &productCategoryFilterProvider, &productStockFilterProvider, &productSortProvider,
                                     &productLoadingMoreProvider}) {}

ProductsController::ProductsController(ProductListContext context, Variant variant)
    : variant_(variant), context_(std::move(context)) {}

// Defined here, where ProductEntity is a complete type; the header only declares it.
ProductsController::~ProductsController() = default;

SalesProductsController::SalesProductsController(ProductListContext context)
    : ProductsController(std::move(context), {&salesProductsControllerProvider.notifier, &salesProductSearchQueryProvider,
                                     &salesProductCategoryFilterProvider, &salesProductStockFilterProvider,
                                     &salesProductSortProvider, &salesProductLoadingMoreProvider}) {}

OrdersProductsController::OrdersProductsController(ProductListContext context)
    : ProductsController(std::move(context), {&ordersProductsControllerProvider.notifier, &ordersProductSearchQueryProvider,
                                     &ordersProductCategoryFilterProvider, &ordersProductStockFilterProvider,
                                     &ordersProductSortProvider, &ordersProductLoadingMoreProvider}) {}

void ProductsController::build(Ref& ref) {
    // The lambda holds the provider's Ref by reference, so it is good only as long as the caller's
    // Ref is.
    runBuild([this, &ref] { watchAndStart(ref); });
}

void ProductsController::watchAndStart(Ref& ref) {
    // Whatever is watched here rebuilds the list when it changes; the gate further down is only
    // read, so a new gate alone does not.
    const QString text = ref.watch(variant_.search->state)->trimmed();
    const ProductListFilter filter = filterOf(*ref.watch(variant_.category->state), *ref.watch(variant_.stock->state),
                                              *ref.watch(variant_.sort->state));
    repository_ = ref.watch(productRepositoryProvider);
    const std::shared_ptr<ListFetchGate> gate = ref.read(listFetchGateProvider);
    const QString list = variant_.provider->name();
    // The fetcher captures copies and not the controller, so a page still being fetched when the
    // controller ends touches none of its members.
    pager_ = std::make_unique<PaginationService<ProductEntity>>(
        [repository = repository_, gate, list, filter](int offset, int limit, QString query) {
            return fetchProductPage(repository, gate, list, filter, offset, limit, std::move(query));
        },
        kPageSize);
    // The flag lives in a provider outside the controller. A predecessor that ended during a page
    // load leaves it set, so each build clears it.
    ref.read(variant_.loadingMore->notifier)->setState(false);
    GuardedTaskRunner::start(&guard_, loadFirstThenCategories(text), QStringLiteral("[ProductsController] build"));
}

QCoro::Task<> ProductsController::loadFirstThenCategories(QString text) {
    // Taken before the first wait, so the timer below can tell whether the build it belongs to is
    // still the current one.
    const int generation = generation_;
    // On false the task leaves at once and touches no member again.
    if (!co_await loadFirst(text)) co_return;
    // The categories follow the first page, never hold it up.
    if (context_.hasFreshCategories && context_.hasFreshCategories()) co_return;
    // A zero timer fires once control is back in the event loop, which lets the first page show
    // before the synchronous category read. With guard_ as its context the call is dropped when
    // guard_ is destroyed, so the captured pointer is not used after that.
    QTimer::singleShot(0, &guard_, [this, generation] {
        if (generation == generation_) loadCategories();
    });
}

// A failed read is logged and publishes nothing: the names are an extra and must not turn a loaded
// list or a stored write into an error.
void ProductsController::loadCategories() {
    if (!repository_) return;
    try {
        std::vector<QString> names = repository_->getCategories();
        context_.publishCategories(std::move(names));
    } catch (const std::exception& error) {
        logWarning(error);
    }
}

QCoro::Task<> ProductsController::loadNextPage() {
    // Scrolling can ask many times for the same page. A first load or a write in progress, a page
    // already on its way and a finished list all end the request here, before the flag is raised.
    if (state().isLoading() || !pager_ || pager_->isLoading() || !pager_->hasMore()) co_return;
    // Copied into the task, because context_ goes with the controller and the flag is still needed
    // after the wait.
    const std::function<void(bool)> setLoadingMore = context_.setLoadingMore;
    setLoadingMore(true);
    // When this controller has ended, the newer build owns the flag.
    if (co_await appendNextPage()) setLoadingMore(false);
}

QCoro::Task<> ProductsController::refresh() {
    // This controller may be gone once the rebuild begins; the copy is the task's own.
    const std::function<QCoro::Task<>()> rebuild = context_.rebuild;
    try {
        // From here on no member may be used, not even in the handler below.
        co_await rebuild();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ProductsController] refresh ended with the list's error:" << error.what();
    }
}

// Waiting first ensures that repository_ is set and that the build's own result does not overwrite
// the loading state. While that state lasts, loadNextPage refuses to add pages.
QCoro::Task<> ProductsController::beginWrite() {
    co_await whenBuilt();
    setState(state().toLoading());
}

// The order matters: names and reload need this controller, the announcement may end it. The id
// and the summary change are held by value, so they outlast the reload.
QCoro::Task<> ProductsController::afterWrite(ProductWrite write, QString productId, bool mayChangeNames,
                                             std::optional<ProductInventorySummary> summaryChange) {
    // Held by the task: announcing the write may end this controller.
    const auto announce = context_.afterWrite;
    // The names are a scan of every product: a price or stock change keeps them as they are.
    if (mayChangeNames) loadCategories();
    // The row is stored: a failed reload must not report the write as failed, or the retry
    // meets the duplicate refusal.
    co_await reloadAfterWrite(QStringLiteral("[ProductsController]"));
    announce(write, std::move(productId), summaryChange);
}

// An empty result is no failure for the caller: it only means that the summary cannot be moved by
// a difference and has to be read whole.
std::optional<ProductInventorySummary> ProductsController::shareOf(const QString& id) const {
    try {
        return repository_->getInventoryShare(id);
    } catch (const std::exception& error) {
        logWarning(error);
        return std::nullopt;
    }
}

QCoro::Task<> ProductsController::addProduct(ProductEntity product) {
    // Outside the try block: a failed build goes straight to the caller and nothing is written.
    co_await beginWrite();
    try {
        repository_->create(product);
    } catch (...) {
        // beginWrite left the list loading, so the refusal is shown there as well as passed on to
        // the form that asked.
        publishError(std::current_exception());
        throw;
    }
    // The row is stored by now. An audit failure is logged only, since reporting it would make the
    // user add the product twice.
    try {
        AuditEventDetails audit;
        audit.entityId = product.id;
        audit.newValue = auditText(product);
        audit.notes = QStringLiteral("Yeni ürün eklendi: ") + product.name;
        context_.auditService()->logEvent(QStringLiteral("product"), QStringLiteral("product_created"), audit);
    } catch (const std::exception& error) {
        logWarning(error);
    }
    Json details = Json::object();
    details["id"] = toStd(product.id);
    details["name"] = toStd(product.name);
    details["price"] = product.price;
    details["quantity"] = product.quantity;
    context_.auditLog()->log(QStringLiteral("product_created"), dumpJson(details));
    // A new product had no share before the write, so no summary change is given, and the names
    // are read again by default.
    co_await afterWrite(ProductWrite::added, product.id);
}

namespace {

struct UpdateRecord {
    QString action = QStringLiteral("product_updated");
    Json changes = Json::object();
};

// Names the action after the weightiest change and lists each changed field. Price 10 to 12 with
// quantity 5 to 3 gives price_changed with both fields in the changes; the quantity alone gives
// stock_adjusted; a new name alone stays product_updated. Without a former row the changes are
// empty.
UpdateRecord updateRecordOf(const std::optional<ProductEntity>& before, const ProductEntity& after) {
    UpdateRecord record;
    if (!before) return record;
    const auto change = [&record](const char* field, Json old, Json next) {
        Json entry = Json::object();
        entry["old"] = std::move(old);
        entry["new"] = std::move(next);
        record.changes[field] = std::move(entry);
    };
    if (before->price != after.price) {
        record.action = QStringLiteral("price_changed");
        change("price", before->price, after.price);
    }
    if (before->quantity != after.quantity) {
        change("quantity", before->quantity, after.quantity);
        // A price change keeps its name even when the stock moved too, which is why the price is
        // compared first.
        if (record.action != u"price_changed") record.action = QStringLiteral("stock_adjusted");
    }
    if (before->name != after.name) change("name", toStd(before->name), toStd(after.name));
    return record;
}

}  // namespace

// When the edit changes the id itself, oldId says where the row is stored now; without it the
// product's own id is used.
QCoro::Task<> ProductsController::updateProduct(ProductEntity product, std::optional<QString> oldId) {
    co_await beginWrite();
    std::optional<ProductEntity> before;
    std::optional<ProductInventorySummary> shareBefore;
    try {
        // The old row and its share must be read before the update: afterwards they would equal
        // the new ones and the differences would come out as nothing.
        before = repository_->findById(oldId.value_or(product.id));
        if (before) shareBefore = shareOf(before->id);
        repository_->update(product, oldId);
    } catch (...) {
        publishError(std::current_exception());
        throw;
    }
    // One row changed: its share moves the figures. A row not counted after the write (stored
    // under another id, say) leaves the whole to be read again.
    std::optional<ProductInventorySummary> summaryChange;
    if (shareBefore) {
        const std::optional<ProductInventorySummary> shareAfter = shareOf(product.id);
        // After minus before, so adding it to the old figures gives the new ones.
        if (shareAfter && shareAfter->productCount == 1) summaryChange = *shareAfter - *shareBefore;
    }
    const UpdateRecord record = updateRecordOf(before, product);
    try {
        const std::shared_ptr<AuditService> audit = context_.auditService();
        // A price change has its own audit call, which takes only the two prices. A quantity
        // changed in the same edit is still kept in the JSON details below.
        if (before && before->price != product.price) {
            audit->logPriceChange(product.id, product.name, before->price, product.price);
        } else {
            AuditEventDetails event;
            event.entityId = product.id;
            if (before) event.oldValue = auditText(*before);
            event.newValue = auditText(product);
            event.notes = QStringLiteral("Ürün güncellendi: ") + product.name;
            audit->logEvent(QStringLiteral("product"), record.action, event);
        }
    } catch (const std::exception& error) {
        logWarning(error);
    }
    Json details = Json::object();
    details["id"] = toStd(product.id);
    details["old_id"] = oldId ? Json(toStd(*oldId)) : Json(nullptr);
    details["name"] = toStd(product.name);
    details["changes"] = record.changes;
    context_.auditLog()->log(record.action, dumpJson(details));
    // Names are compared exactly, so "Süt" to "süt" counts as a change. With no former row known,
    // the names are read again to be sure.
    const bool mayChangeNames = !before || before->category != product.category;
    co_await afterWrite(ProductWrite::updated, product.id, mayChangeNames, summaryChange);
}

// Costs one read for each listed product among the ids: a sale of three products with two of them
// listed reads two. Rows keep their places, even if the new values would sort or filter them
// differently.
void ProductsController::refreshListedProducts(const std::set<QString>& ids) {
    if (!pager_ || !repository_ || ids.empty() || !state().value()) return;
    bool changed = false;
    pager_->updateItems([&](ProductEntity& item) {
        if (!ids.contains(item.id)) return;
        try {
            if (std::optional<ProductEntity> stored = repository_->findById(item.id)) {
                item = std::move(*stored);
                changed = true;
            }
        } catch (const std::exception& error) {
            logWarning(error);
        }
    });
    // Without a row read anew there is nothing to show, so the screen is not asked to redraw.
    if (changed) publishItems();
}

// An id wins over a barcode, and the code as written wins over its twin. Read errors are not
// caught here and reach the caller.
std::optional<ProductEntity> ProductsController::findProductByIdOrBarcode(const QString& code) const {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const std::shared_ptr<IProductRepository> repository = context_.repository();
    if (std::optional<ProductEntity> byId = repository->findById(trimmed)) return byId;
    if (std::optional<ProductEntity> byBarcode = repository->getByBarcode(trimmed)) return byBarcode;
    // The core repository matches the code as written only; its UPC-A / EAN-13 twin is the
    // same product on either database.
    for (const QString& candidate : BarcodeStandard::lookupCandidates(trimmed)) {
        // Already asked for above; skipping it saves two reads.
        if (candidate == trimmed) continue;
        if (std::optional<ProductEntity> byId = repository->findById(candidate)) return byId;
        if (std::optional<ProductEntity> byBarcode = repository->getByBarcode(candidate)) return byBarcode;
    }
    return std::nullopt;
}

// Callers step through the matches by offset: 1200 of them come as 500, 500 and 200 at offsets 0,
// 500 and 1000. Needs a finished build, since it reads through repository_.
std::vector<ProductEntity> ProductsController::findAllMatching(int offset) const {
    ProductListFilter filter = context_.pageFilter();
    filter.limit = kScanBatch;
    filter.offset = offset;
    return repository_->findFiltered(filter);
}

std::set<QString> ProductsController::findAllMatchingIds() const {
    // The ids alone, in one read: a whole catalogue read as products 500 at a time took seconds.
    const std::vector<QString> ids = repository_->findFilteredIds(context_.pageFilter());
    // The set is for membership tests; the list's order is lost.
    return {ids.begin(), ids.end()};
}

void ProductsController::updateCategoryProducts(const QString& newCategory, const QString& oldCategory,
                                                std::optional<int> vatRate, const std::function<void()>& alongside) {
    // Held here: announcing the change may end this controller.
    const auto announce = context_.afterWrite;
    const std::shared_ptr<IProductRepository> repository = context_.repository();
    // Both an empty callback and a null runner lead to the plain, unprotected move below.
    const std::shared_ptr<IDbTransactionRunner> transactions =
        context_.transactions ? context_.transactions() : std::shared_ptr<IDbTransactionRunner>();
    // The catalogue settings page compares the Turkish way: "SIVI" is "sıvı", never "sivi".
    const QString wanted = turkishToLower(oldCategory);
    // Holds everything by reference, so it must run before this function returns.
    const auto move = [&] {
        for (const ProductEntity& product : repository->findAll()) {
            if (turkishToLower(product.category) != wanted) continue;
            ProductEntity::Changes changes;
            changes.category = newCategory;
            changes.vat = vatRate;
            repository->update(product.copyWith(changes));
        }
        // Runs after the products, inside the same transaction if there is one, so its exception
        // undoes their move too.
        if (alongside) alongside();
    };
    try {
        if (transactions) {
            transactions->transaction(move);
        } else {
            move();
        }
    } catch (...) {
        // Without a transaction the products moved before the failure stay moved; the screens
        // must show them so.
        announce(ProductWrite::categoryMoved, QString(), std::nullopt);
        throw;
    }
    announce(ProductWrite::categoryMoved, QString(), std::nullopt);
}

// Products "Süt", "Genel" and a blank, with VAT names "Süt" and "Kahve", give "Genel", "Kahve",
// "Süt". The order is by character code, so "Çay" comes after "Zeytin".
std::vector<QString> buildCategoryPool(const std::vector<QString>& productCategories,
                                       const std::optional<QString>& vatCategories) {
    std::vector<QString> pool{QStringLiteral("Genel")};
    pool.insert(pool.end(), productCategories.begin(), productCategories.end());
    if (vatCategories && !vatCategories->isEmpty()) {
        const std::optional<Json> decoded = tryParseJson(vatCategories->toUtf8());
        if (!decoded || !decoded->is_array()) {
            logWarning(StateError(QStringLiteral("vat_categories_not_a_list")));
        } else {
            for (const Json& entry : *decoded) {
                // An entry of the wrong shape is passed over by itself, so the good names around
                // it are kept.
                if (!entry.is_object()) continue;
                const auto name = entry.find("name");
                if (name != entry.end() && !name->is_null()) pool.push_back(map_read::textOf(*name));
            }
        }
    }
    // Only the test trims; the name keeps its spaces, so "Süt" and "Süt " remain two entries.
    std::erase_if(pool, [](const QString& name) { return name.trimmed().isEmpty(); });
    // Sorted first, so exact repeats stand together: a shop's thousands of categories are not
    // compared each with each.
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    return pool;
}

}  // namespace korvala
