#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "platform/state/provider_family.h"
#include "platform/state/state_notifier_provider.h"
#include "presentation/controllers/customers_controller.h"

namespace korvala {

// One line behind a ledger row: a sale's or an order's item.
struct TransactionItemLine {
    QString name;
    double quantity = 0.0;
    double unitPrice = 0.0;

    bool operator==(const TransactionItemLine&) const = default;
};

// The newest rows of a customer's ledger and the one figure of the rest that their open amounts
// need: a long account is read a page at a time.
struct CustomerLedgerHead {
    CustomerLedgerStretch newest;
    MoneyCents unsettled;
};
inline constexpr int kCustomerLedgerPageRows = 100;

namespace customer_provider_detail {
std::shared_ptr<CustomersController> customers(Ref& ref);
std::shared_ptr<CustomersController> salesCustomers(Ref& ref);
std::shared_ptr<CustomersController> ordersCustomers(Ref& ref);
std::shared_ptr<CustomersController> collectionCustomers(Ref& ref);
std::shared_ptr<std::optional<CustomerEntity>> detail(Ref& ref, const QString& id);
std::shared_ptr<CustomerLedgerHead> transactions(Ref& ref, const QString& id);
std::shared_ptr<std::map<QString, double>> balanceDetails(Ref& ref, const QString& id);
std::shared_ptr<CustomerBalanceSummary> balanceSummary(Ref& ref);
std::shared_ptr<std::map<QString, QString>> lookupMap(Ref& ref);
std::shared_ptr<std::vector<TransactionItemLine>> transactionItems(Ref& ref, const QString& referenceId);
inline QString plainText(const QString& text) { return text; }
}  // namespace customer_provider_detail

#define KORVALA_HOLDER(Type, name, initial)                   \
    inline const StateNotifierProvider<StateController<Type>> name{ \
        QStringLiteral(#name), [](Ref&) { return makeStateHolder<Type>(initial); }};

// Search texts, filter and order of the four lists; kept for the whole run.
KORVALA_HOLDER(QString, customerSearchQueryProvider, QString())
KORVALA_HOLDER(QString, salesCustomerSearchQueryProvider, QString())
KORVALA_HOLDER(QString, ordersCustomerSearchQueryProvider, QString())
KORVALA_HOLDER(QString, collectionCustomerSearchQueryProvider, QString())
KORVALA_HOLDER(CustomerBalanceFilter, customerBalanceFilterProvider, CustomerBalanceFilter::all)
KORVALA_HOLDER(CustomerSortOption, customerSortOptionProvider, CustomerSortOption::nameAsc)
// One flag for all four lists: true while any of them loads a further page.
KORVALA_HOLDER(bool, customerLoadingMoreProvider, false)

#undef KORVALA_HOLDER

// The customers page's list (search, balance filter, order) and the pickers' lists (their own
// search text, all customers A to Z).
inline const StateNotifierProvider<CustomersController> customersControllerProvider{
    QStringLiteral("customersControllerProvider"), customer_provider_detail::customers};
inline const StateNotifierProvider<CustomersController> salesCustomersControllerProvider{
    QStringLiteral("salesCustomersControllerProvider"), customer_provider_detail::salesCustomers};
inline const StateNotifierProvider<CustomersController> ordersCustomersControllerProvider{
    QStringLiteral("ordersCustomersControllerProvider"), customer_provider_detail::ordersCustomers};
inline const StateNotifierProvider<CustomersController> collectionCustomersControllerProvider{
    QStringLiteral("collectionCustomersControllerProvider"), customer_provider_detail::collectionCustomers};

// Read providers: each member keeps its value until it is invalidated; a failing repository
// call reaches the reader and is tried again on the next read.
// None for an empty id, without asking the repository.
inline const ProviderFamily<std::optional<CustomerEntity>, QString> customerDetailProvider{
    QStringLiteral("customerDetailProvider"), customer_provider_detail::detail, customer_provider_detail::plainText};
// The newest page of the customer's ledger (newest time first) and the figure its open amounts
// take from the rest; older pages through readCustomerLedgerRows.
inline const ProviderFamily<CustomerLedgerHead, QString> customerTransactionsProvider{
    QStringLiteral("customerTransactionsProvider"), customer_provider_detail::transactions,
    customer_provider_detail::plainText};
// Exactly "balance", "totalDebt" and "totalPaid".
inline const ProviderFamily<std::map<QString, double>, QString> customerBalanceDetailsProvider{
    QStringLiteral("customerBalanceDetailsProvider"), customer_provider_detail::balanceDetails,
    customer_provider_detail::plainText};
// Follows the customers page's search text.
inline const Provider<CustomerBalanceSummary> customerBalanceSummaryProvider{
    QStringLiteral("customerBalanceSummaryProvider"), customer_provider_detail::balanceSummary};
// Customer id → upper-case name.
inline const Provider<std::map<QString, QString>> customerLookupMapProvider{
    QStringLiteral("customerLookupMapProvider"), customer_provider_detail::lookupMap};
// The lines of the sale or order a ledger row refers to, keyed by the row's trimmed reference;
// read it through transactionItemsFor. A quantity or price that is no number fails the read.
inline const ProviderFamily<std::vector<TransactionItemLine>, QString> transactionItemsProvider{
    QStringLiteral("transactionItemsProvider"), customer_provider_detail::transactionItems,
    customer_provider_detail::plainText};

const Provider<std::vector<TransactionItemLine>>& transactionItemsFor(const FinancialTransactionEntity& row);

class ProviderContainer;

// Rows of the customer's ledger after the first `offset`, in the head's order.
CustomerLedgerStretch readCustomerLedgerRows(ProviderContainer& container, const QString& customerId, int offset, int limit);
// The whole ledger as the repository lists it: a statement takes every row.
std::vector<FinancialTransactionEntity> readWholeCustomerLedger(ProviderContainer& container, const QString& customerId);

// The customer's record as `customerDetailProvider` holds it; none for an empty id, an unknown
// customer or a failed read.
std::optional<CustomerEntity> customerDetailOrNone(ProviderContainer& container, const QString& customerId);
// Calls `changed` whenever that record changes; an empty subscription for an empty id or when it
// cannot be followed.
ListenerSubscription listenToCustomerDetail(ProviderContainer& container, const QString& customerId,
                                            std::function<void()> changed);

}  // namespace korvala
