#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/repositories/order_entity.h"
#include "domain/models/settings.h"
#include "platform/state/async_value.h"
#include "platform/timestamp.h"
#include "presentation/controllers/paged_list_controller.h"

namespace korvala {

class AuditService;
class EventPublisher;
class IFinancialTransactionRepository;
class IOrderRepository;
class ISettingsRepository;
class InventoryService;
class OrderCancellationService;
class OrderLifecycleService;
class OrdersControllerBulkOps;
class OrdersControllerOrderOps;
class PhysicalCardPaymentService;
class PrintingApplicationService;
class ListFetchGate;
class ProviderContainer;
class Ref;
template <class T>
class StateController;

using OrderList = SharedList<OrderEntity>;

// What a stored order write changed, for the screens that show it.
enum class OrderWrite { statusChanged, cancelled, deleted, refunded };
struct OrderWriteEffects {
    OrderWrite write = OrderWrite::statusChanged;
    // The orders written, and their customers (no empty ids, no repeats).
    std::vector<QString> orderIds;
    std::vector<QString> customerIds;
};
using OrderListState = AsyncValue<OrderList>;
// "all", "created", "preparing", "ready", "delivered", "cancelled" first, in this order.
using OrderStatusCounts = std::vector<std::pair<QString, std::int64_t>>;

// The orders page's list, newest first, 25 a page under the held filters. Every build,
// refresh and the end raise the generation: a load that finds it changed drops its rows, and
// a build still waiting takes the rows of the newest first-page query. Failures keep the list
// shown; with no list yet, a failed load is the error value. Main thread.
class OrdersController : public PagedListController<OrderEntity> {
public:
    static constexpr int kPageSize = 25;

    // What a build reads once; the filter holders are read, not watched.
    struct Services {
        std::shared_ptr<ListFetchGate> gate;
        std::shared_ptr<StateController<bool>> loadingMore;
        std::shared_ptr<StateController<std::optional<QString>>> statusFilter;
        std::shared_ptr<StateController<std::optional<QString>>> searchQuery;
        std::shared_ptr<StateController<std::optional<Timestamp>>> dateFrom;
        std::shared_ptr<StateController<std::optional<Timestamp>>> dateTo;
        std::shared_ptr<StateController<bool>> overdueOnly;
        std::function<std::shared_ptr<ISettingsRepository>()> settings;
        // The writes' collaborators, each read at its use.
        std::function<std::shared_ptr<OrderCancellationService>()> cancellation;
        std::function<std::shared_ptr<EventPublisher>()> events;
        std::function<std::shared_ptr<AuditService>()> audit;
        std::function<std::shared_ptr<IFinancialTransactionRepository>()> ledger;
        // Throws while a cut-over holds the write lock.
        std::function<void(const QString& operation)> assertWritable;
        // After a stored write: the screens showing it read again, and a sync is asked for.
        // Outside any transaction; its failure is logged, never the write's.
        std::function<void(const OrderWriteEffects&)> afterWrite;
        // The saving of an order from the wizard, each read at its use.
        std::function<std::shared_ptr<OrderLifecycleService>()> lifecycle;
        std::function<std::shared_ptr<InventoryService>()> inventory;
        std::function<std::shared_ptr<PhysicalCardPaymentService>()> cards;
        std::function<std::shared_ptr<PrintingApplicationService>()> printing;
        // Runs an order's write and its audit row as one transaction when the orders and the
        // audit trail share a database, so the two cost one commit; unset, each commits alone.
        std::function<void(const std::function<void()>& writeAndAudit)> withAuditTrail;
    };

    explicit OrdersController(Services services);
    ~OrdersController() override;

    // `repository` is null when the provider could not be read: the build fails then.
    void build(std::shared_ptr<IOrderRepository> repository, std::exception_ptr repositoryFailure = {});

    // Never fail: failures are logged and keep the list (or become the error value).
    QCoro::Task<> refresh(bool preserveLoadedCount = true);
    QCoro::Task<> loadNextPage();
    QCoro::Task<> applySearch(QString text);
    QCoro::Task<> applyFilter(QString status);

    // Shows `status` at once, then stores it (a cancellation for "cancelled": stock back, the
    // customer's money reversed) and tells the customer. A refusal puts back the list held at
    // the start and is rethrown; once the status is stored the call succeeds, whatever the
    // notices, audit or refreshes do. The same status again stores, tells and audits nothing.
    QCoro::Task<> updateStatus(QString orderId, QString status);
    // Cancels an undelivered order first (no notice), then removes it and reloads the list.
    // A missing id does nothing; a delivered order is refused, as is any write while a cut-over
    // holds the lock.
    QCoro::Task<> deleteOrder(QString orderId);
    std::optional<OrderEntity> findOrderById(const QString& orderId);
    // By id, else the newest order whose number, notes or customer match `text`.
    std::optional<OrderEntity> findOrderByIdOrQuery(const QString& text);

    // Ignores the status filter, so each chip shows what it would list. Throws the repository's failure.
    OrderStatusCounts getStatusCounts();
    // None when the settings cannot be read.
    std::optional<Settings> getSettings();

    void setOrdersData(std::vector<OrderEntity> orders);
    // Throws StateError when no list is held.
    const OrderList& requiredOrders() const;
    bool hasOrdersValue() const { return state().latest().has_value(); }
    std::optional<OrderList> ordersValueOrNull() const { return state().latest(); }
    bool hasMore() const { return hasMore_; }
    int loadedCount() const { return loadedCount_; }
    bool isLoadingMore() const { return isLoadingMore_; }
    const std::optional<QString>& statusFilter() const { return filterStatus_; }
    const std::optional<QString>& searchFilter() const { return filterSearch_; }

private:
    friend class OrdersControllerBulkOps;
    friend class OrdersControllerOrderOps;
    struct Query;

    // The load in flight has ended, whatever its outcome; throws when there is no repository.
    QCoro::Task<> awaitPendingLoad();
    IOrderRepository& requireRepository() const;
    // Logged, never thrown: the write they follow is stored.
    void auditEvent(const QString& eventType, const QString& entityId, const QString& newValue, const QString& notes,
                    const QString& context);
    void auditDelete(const QString& entityId, const QString& description, const QString& context);
    // `write`, then `audit` when it is set, in one transaction where Services allow it. A
    // failing write throws and leaves no audit row.
    void writeAudited(const std::function<void()>& write, const std::function<void()>& audit);
    void announce(OrderWriteEffects effects, const QString& context);
    void removeFromList(const std::vector<QString>& ids);

    std::shared_ptr<Query> startQuery(int limit, int offset);
    QCoro::Task<OrderList> awaitLatestQuery();
    QCoro::Task<> firstLoad(int generation);
    void setLoadingMore(bool value);
    void endWithFailure(std::exception_ptr failure, std::optional<OrderList> previous);

    Services services_;
    std::shared_ptr<IOrderRepository> repository_;
    std::shared_ptr<Query> latestQuery_;
    int loadedCount_ = 0;
    bool hasMore_ = true;
    bool isLoadingMore_ = false;
    std::optional<QString> filterStatus_;
    std::optional<QString> filterSearch_;
    std::optional<Timestamp> filterDateFrom_;
    std::optional<Timestamp> filterDateTo_;
    bool filterOverdueOnly_ = false;
};

}  // namespace korvala
