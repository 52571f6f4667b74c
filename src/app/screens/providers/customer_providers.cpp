/*
 * Builds the values behind the customer providers and gives the pages plain functions to read
 * them. The builders watch their repositories through the Ref, and several also subscribe to sale
 * notices, so that a sale or its later change renews the figures it can touch. Ledger rows are
 * read a page at a time, and the lines of a sale or order are found by its reference. Of the
 * functions that take a container, two read the ledger repository directly and two go through the
 * cached customer record, turning a failure into an empty result.
 */
#include "providers/customer_providers.h"

#include "domain/events/sale_events.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/ledger_open_debt.h"
#include "platform/errors.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/notice_subscriptions.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"

namespace korvala::customer_provider_detail {

namespace {

template <class Controller>
std::shared_ptr<CustomersController> makeList(Ref& ref) {
    return buildListController<Controller, CustomersController>(ref);
}

// A present value that is no number fails the row: a price read as 0 would show a free line.
double numberOrZero(const Json& item, const char* key) {
    // A key that is not present counts as 0.0, while a quantity stored as the text "3" throws
    // ArgumentError and ends the whole read.
    const Json* value = map_read::present(item, key);
    if (!value) return 0.0;
    if (!value->is_number()) {
        throw ArgumentError(QStringLiteral("transaction_item_not_a_number: ") + QString::fromLatin1(key));
    }
    return value->get<double>();
}

// Entries that are no JSON object are skipped; the rest keep their order. The name comes from
// product_name if that key is present, even when its text is empty, else from name. A line still
// without a name is looked up by its product id: for id p7 it gets the product's name, or "Ürün
// #p7" when the product is missing or nameless. With no id either it reads "Hizmet / Kalem".
std::vector<TransactionItemLine> toLines(const std::vector<Json>& items, Ref& ref) {
    std::vector<TransactionItemLine> lines;
    std::shared_ptr<IProductRepository> products;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        const QString productId = map_read::text(item, "product_id");
        const QString name = map_read::present(item, "product_name") ? map_read::text(item, "product_name")
                                                                      : map_read::text(item, "name");
        TransactionItemLine line{name, numberOrZero(item, "quantity"), numberOrZero(item, "unit_price")};
        if (name.isEmpty() && !productId.isEmpty()) {
            // Fetched on the first line that needs it and reused for the rest.
            if (!products) products = ref.watch(productRepositoryProvider);
            const std::optional<ProductEntity> product = products->findById(productId);
            line.name = product && !product->name.isEmpty() ? product->name : QStringLiteral("Ürün #") + productId;
        } else if (name.isEmpty()) {
            line.name = QStringLiteral("Hizmet / Kalem");
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Sales without a customer carry an empty id; filtering them out spares the customer list and
// totals a needless rebuild.
bool hasCustomer(const SaleCreatedEvent& sale) { return !sale.customerId.isEmpty(); }
bool hasCustomer(const SaleChangedEvent& change) { return !change.customerId.isEmpty(); }

// A sale moves its customer's ledger and balance; a later change to it may touch the record too.
void refreshOnSalesOf(Ref& ref, const QString& customerId, bool isWholeRecord) {
    // The whole record follows later changes only; ledger and balance readers pass false and are
    // renewed by new sales as well.
    if (!isWholeRecord) {
        refreshOnNotice<SaleCreatedEvent>(ref, [customerId](const SaleCreatedEvent& sale) {
            return sale.customerId == customerId;
        });
    }
    refreshOnNotice<SaleChangedEvent>(ref, [customerId](const SaleChangedEvent& change) {
        return change.customerId == customerId;
    });
}

}  // namespace

std::shared_ptr<CustomersController> customers(Ref& ref) {
    std::shared_ptr<CustomersController> list = makeList<CustomersController>(ref);
    refreshOnNotice<SaleCreatedEvent>(ref, [](const SaleCreatedEvent& sale) { return hasCustomer(sale); });
    refreshOnNotice<SaleChangedEvent>(ref, [](const SaleChangedEvent& change) { return hasCustomer(change); });
    return list;
}
std::shared_ptr<CustomersController> salesCustomers(Ref& ref) { return makeList<SalesCustomersController>(ref); }
std::shared_ptr<CustomersController> ordersCustomers(Ref& ref) { return makeList<OrdersCustomersController>(ref); }
std::shared_ptr<CustomersController> collectionCustomers(Ref& ref) {
    return makeList<CollectionCustomersController>(ref);
}

std::shared_ptr<std::optional<CustomerEntity>> detail(Ref& ref, const QString& id) {
    if (id.isEmpty()) return std::make_shared<std::optional<CustomerEntity>>();
    auto customer = std::make_shared<std::optional<CustomerEntity>>(ref.watch(customerRepositoryProvider)->findById(id));
    refreshOnSalesOf(ref, id, true);
    return customer;
}

std::shared_ptr<CustomerLedgerHead> transactions(Ref& ref, const QString& id) {
    refreshOnSalesOf(ref, id, false);
    const std::shared_ptr<IFinancialTransactionRepository> ledger = ref.watch(financialTransactionRepositoryProvider);
    auto head = std::make_shared<CustomerLedgerHead>();
    // The page starts at offset 0 with a limit of 100; readCustomerLedgerRows uses the same
    // reader, so the next stretch continues at offset 100. With 40 rows hasOlder is false and the
    // figure comes from those rows; with 250 the repository is asked for it.
    head->newest = readCustomerLedgerStretch(*ledger, id, 0, kCustomerLedgerPageRows);
    // A ledger that fits the page holds the figure already.
    head->unsettled = head->newest.hasOlder ? ledger->getCustomerUnsettledDebt(id)
                                            : ledger_open_debt::unsettledOf(head->newest.rows);
    return head;
}

std::shared_ptr<std::map<QString, double>> balanceDetails(Ref& ref, const QString& id) {
    refreshOnSalesOf(ref, id, false);
    const std::shared_ptr<ICustomerRepository> repository = ref.watch(customerRepositoryProvider);
    auto details = std::make_shared<std::map<QString, double>>();
    (*details)[QStringLiteral("balance")] = repository->getBalance(id);
    (*details)[QStringLiteral("totalDebt")] = repository->getTotalDebt(id);
    (*details)[QStringLiteral("totalPaid")] = repository->getTotalPaid(id);
    return details;
}

std::shared_ptr<CustomerBalanceSummary> balanceSummary(Ref& ref) {
    // A sale on account or its later change moves the shop's debt totals as much as the list.
    refreshOnNotice<SaleCreatedEvent>(ref, [](const SaleCreatedEvent& sale) { return hasCustomer(sale); });
    refreshOnNotice<SaleChangedEvent>(ref, [](const SaleChangedEvent& change) { return hasCustomer(change); });
    const std::shared_ptr<ICustomerRepository> repository = ref.watch(customerRepositoryProvider);
    return std::make_shared<CustomerBalanceSummary>(
        repository->getBalanceSummary(*ref.watch(customerSearchQueryProvider.state)));
}

std::shared_ptr<std::map<QString, QString>> lookupMap(Ref& ref) {
    refreshOnNotice<SaleChangedEvent>(ref, [](const SaleChangedEvent& change) { return hasCustomer(change); });
    auto lookup = std::make_shared<std::map<QString, QString>>();
    // emplace keeps the first name if an id comes twice.
    for (auto& [id, name] : ref.watch(customerRepositoryProvider)->getLookupMap()) lookup->emplace(id, name);
    return lookup;
}

std::shared_ptr<std::vector<TransactionItemLine>> transactionItems(Ref& ref, const QString& referenceId) {
    auto lines = std::make_shared<std::vector<TransactionItemLine>>();
    if (referenceId.isEmpty()) return lines;
    // Watched before any lookup, so the lines depend on the product repository even when none of
    // them needs a name from it.
    ref.watch(productRepositoryProvider);
    // A reference like sale-12 goes straight to the sales; ord-12, or one with neither prefix such
    // as x9, is tried as an order first. An order that is unknown or has no items falls through to
    // the sales, and if those give nothing too the result is an empty list, not null.
    if (referenceId.startsWith(QLatin1String("ord-")) || !referenceId.startsWith(QLatin1String("sale-"))) {
        const std::optional<OrderEntity> order = ref.watch(orderRepositoryProvider)->findById(referenceId);
        if (order && !order->items.empty()) {
            *lines = toLines(order->items, ref);
            return lines;
        }
    }
    const std::optional<SaleEntity> sale = ref.watch(saleRepositoryProvider)->findById(referenceId);
    if (sale && !sale->items.empty()) *lines = toLines(sale->items, ref);
    return lines;
}

}  // namespace korvala::customer_provider_detail

namespace korvala {

// A row without a reference maps to the empty key, whose lines are empty without a repository
// call. Trimming first lets " sale-12 " and "sale-12" share one cached member.
const Provider<std::vector<TransactionItemLine>>& transactionItemsFor(const FinancialTransactionEntity& row) {
    return transactionItemsProvider.of(row.referenceId.value_or(QString()).trimmed());
}

CustomerLedgerStretch readCustomerLedgerRows(ProviderContainer& container, const QString& customerId, int offset, int limit) {
    return readCustomerLedgerStretch(*container.read(financialTransactionRepositoryProvider), customerId, offset, limit);
}

std::vector<FinancialTransactionEntity> readWholeCustomerLedger(ProviderContainer& container, const QString& customerId) {
    return container.read(financialTransactionRepositoryProvider)->getByCustomerId(customerId);
}

std::optional<CustomerEntity> customerDetailOrNone(ProviderContainer& container, const QString& customerId) {
    if (customerId.isEmpty()) return std::nullopt;
    try {
        const auto record = container.read(customerDetailProvider.of(customerId));
        // Two layers can be empty: the pointer itself, and the optional inside it when the
        // repository found no customer.
        return record ? *record : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ListenerSubscription listenToCustomerDetail(ProviderContainer& container, const QString& customerId,
                                            std::function<void()> changed) {
    if (customerId.isEmpty()) return {};
    try {
        // The new record is not passed on: changed takes no argument, so the caller reads again,
        // for instance with customerDetailOrNone.
        return container.listen(customerDetailProvider.of(customerId), [changed = std::move(changed)](const auto&) { changed(); });
    } catch (const std::exception&) {
        // Only what shows the customer depends on it.
        return {};
    }
}

}  // namespace korvala
