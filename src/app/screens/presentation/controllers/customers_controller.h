#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"
#include "domain/services/pagination_service.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/paged_list_controller.h"

namespace korvala {

class CashierQuestion;
class CustomerSearchService;
class ICustomerRepository;
class ProviderBase;
class ProviderContainer;
class Ref;

using CustomerList = SharedList<CustomerEntity>;
using CustomerListState = AsyncValue<CustomerList>;

class DuplicateCustomerException : public StateError {
public:
    using StateError::StateError;
};

class CustomerPhoneConflictException : public StateError {
public:
    using StateError::StateError;
};

// A paged customer list, 50 a page. Each build is a new controller made by its provider: a
// change of a watched search text, filter, order or repository disposes this one (its late
// pages are dropped) and the next reader gets a fresh list from the first page. Main thread.
class CustomersController : public PagedListController<CustomerEntity> {
public:
    static constexpr int kPageSize = 50;

    explicit CustomersController(ProviderContainer& container);
    ~CustomersController() override;

    // Run once by the provider's factory with the provider's own Ref.
    void build(Ref& ref);

    // Never fails: a failure becomes the error value, the list kept.
    QCoro::Task<> loadNextPage();
    QCoro::Task<> refresh();

    // Fails with DuplicateCustomerException, CustomerPhoneConflictException (unless `force`),
    // the failed build or the repository's failure; nothing is written then. Once the row is
    // stored the call succeeds: a failing reload only becomes the list's error. Without
    // `refreshLists` the lists are left as they are, for a batch that rebuilds them once.
    QCoro::Task<> addCustomer(CustomerEntity customer, bool force = false, bool refreshLists = true);
    QCoro::Task<CustomerDuplicateCheckResult> checkDuplicates(QString name, QString phone,
                                                              std::optional<QString> excludeId = std::nullopt);
    // Fails with DuplicateCustomerException when another customer has the name and phone (a
    // phone alone is the form's question), with "Müşteri bulunamadı." when no stored row is
    // changed, the failed build or the repository's failure. The stored balance is kept.
    QCoro::Task<> updateCustomer(CustomerEntity customer);
    // Refuses a balance beyond a kuruş, escrow left beyond 0.001 kg and an active plan, in that
    // order, each with its state error and nothing written. The audit row names the signed-in
    // user as approver whatever is passed: a screen cannot name someone else.
    QCoro::Task<> deleteCustomer(QString customerId, std::optional<QString> approvedByUserId = std::nullopt,
                                 std::optional<QString> approvedByUserName = std::nullopt);
    // The customer with this id, else the first of a search for the text; none for a blank text.
    std::optional<CustomerEntity> findByIdOrSearch(const QString& text) const;
    // Every active customer by name, not paged.
    std::vector<CustomerEntity> getAllCustomers() const;
    // The cloud's statement address of the customer on the portal; none on any failure. Holds
    // the container, not this list, across the request.
    QCoro::Task<std::optional<QString>> requestStatementLink(QString customerId);

    // One collection row on the customer's ledger, then its audit entry, the customer's screens
    // and this list. Fails with the payment service's refusals or the store's failure, nothing
    // written; once the row is stored it succeeds (audit and reload failures only show) with
    // the row's id.
    QCoro::Task<QString> recordCollection(QString customerId, QString method, std::optional<QString> note,
                                   std::optional<Json> metadata, MoneyCents amount);
    // One manual-debt row; the same afterwards, with a full refresh of the list.
    QCoro::Task<> recordManualDebt(QString customerId, QString note, MoneyCents amount);

    // After a write: the customer lists, the summary, the lookup, a customer notice and a sync
    // request, one step later, so the caller has its result first.
    void invalidateAll();

protected:
    // Which list this is: its provider, its search text and whether it passes a filter and order.
    struct ListKind {
        const ProviderBase* provider;
        bool isGeneralList;
    };
    CustomersController(ProviderContainer& container, ListKind kind);

private:
    void watchAndStart(Ref& ref);
    void auditAndRefreshCustomer(const QString& customerId, const std::function<void(const QString& name)>& audit);

protected:
    ProviderContainer& container_;

private:
    const ListKind kind_;
    std::shared_ptr<ICustomerRepository> repository_;
};

class SalesCustomersController : public CustomersController {
public:
    explicit SalesCustomersController(ProviderContainer& container);
};

class OrdersCustomersController : public CustomersController {
public:
    explicit OrdersCustomersController(ProviderContainer& container);
};

class CollectionCustomersController : public CustomersController {
public:
    explicit CollectionCustomersController(ProviderContainer& container);

    // The collection page's submit: refuses what the ledger would refuse before any terminal
    // call; "card" is authorised on the terminal when one is configured, else recorded only on
    // the cashier's "Evet" (false, nothing recorded, on "Hayır" or without a question). A retry
    // of the same amount and method reuses the terminal key, so it never charges twice. Once
    // the row is stored the call succeeds, even when the journal's commit mark fails (the entry
    // is then flagged unreconciled).
    QCoro::Task<bool> submitCollection(QString customerId, QString method, std::optional<QString> note,
                                       MoneyCents amount, std::shared_ptr<CashierQuestion> question);
};

}  // namespace korvala
