/*
 * Loads, pages, filters and changes the list of orders, held as a loading, data or error state.
 * build(), refresh() and loadNextPage() start a query through startQuery() and wait on its latch;
 * a generation number lets a newer load make an older result void. Writes go to the repository or
 * the cancellation service first; audit rows, events and the announcement follow, with their
 * failures logged and not thrown. Because a coroutine may resume after the controller has ended,
 * the loads test a guard pointer before they touch members again. build() must run before the
 * other calls, since it supplies the repository.
 */
#include "presentation/controllers/orders_controller.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <unordered_set>

#include "domain/events/event_publisher.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/services/order_cancellation_service.h"
#include "infrastructure/services/audit_service.h"
#include "presentation/controllers/orders_notification_helpers.h"
#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala {

// One first-page or further-page fetch; the latch ends with its rows or its failure.
struct OrdersController::Query {
    CompletionLatch done;
    // Shared, not copied, by the list that shows them.
    OrderList rows;
    std::exception_ptr failure;
};

namespace {

const QString kListName = QStringLiteral("ordersControllerProvider");

// The raw pointers lead into the query that `keep` owns, so the coroutine's own reference must
// last until it ends. Nothing is thrown out of it: a failure is stored, and the latch completes on
// either outcome, which releases the waiter.
QCoro::Task<> fetchInto(std::shared_ptr<void> keep, CompletionLatch* done, OrderList* rows,
                        std::exception_ptr* failure, std::shared_ptr<IOrderRepository> repository,
                        std::shared_ptr<ListFetchGate> gate, OrderListFilter filter) {
    try {
        if (gate) co_await gate->beforeFetch(kListName, filter.offset, filter.search.value_or(QString()));
        if (!repository) throw StateError(QStringLiteral("order_repository_unavailable"));
        *rows = OrderList(repository->findFiltered(filter));
    } catch (...) {
        *failure = std::current_exception();
    }
    // Completing last makes rows or failure final before a waiter reads them.
    done->complete();
    (void)keep;
}

QCoro::Task<> awaitDone(std::shared_ptr<void> keep, CompletionLatch* done) {
    co_await *done;
    (void)keep;
}

void ordersLogFailure(std::exception_ptr failure, const QString& context, TelemetryLevel level = TelemetryLevel::error) {
    // An exception_ptr has no readable text, so it is thrown again to reach what it holds; things
    // not derived from std::exception get a fixed text.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), context, level);
    } catch (...) {
        TelemetryService::instance().logError(QStringLiteral("unknown"), QStringLiteral("unknown failure"), QString(),
                                              context, level);
    }
}

template <class T>
std::shared_ptr<T> ordersRequired(const std::function<std::shared_ptr<T>()>& source, const char* name) {
    // The source is asked at each use, so a service may appear later than the controller. An empty
    // source and a null result end alike, for example as "audit_service_unavailable".
    std::shared_ptr<T> value = source ? source() : nullptr;
    if (!value) throw StateError(QString::fromLatin1(name) + QStringLiteral("_unavailable"));
    return value;
}

std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

OrdersController::OrdersController(Services services) : services_(std::move(services)) {}

OrdersController::~OrdersController() = default;

void OrdersController::build(std::shared_ptr<IOrderRepository> repository, std::exception_ptr repositoryFailure) {
    // Loads still under way from an earlier build or refresh see another number and drop their
    // rows.
    const int generation = ++generation_;
    repository_ = std::move(repository);
    // Queries read these copies, not the providers, so a first page and its further pages use the
    // same filters.
    filterStatus_ = services_.statusFilter ? services_.statusFilter->state() : std::nullopt;
    filterSearch_ = services_.searchQuery ? services_.searchQuery->state() : std::nullopt;
    filterDateFrom_ = services_.dateFrom ? services_.dateFrom->state() : std::nullopt;
    filterDateTo_ = services_.dateTo ? services_.dateTo->state() : std::nullopt;
    filterOverdueOnly_ = services_.overdueOnly && services_.overdueOnly->state();
    loadedCount_ = 0;
    hasMore_ = true;
    isLoadingMore_ = false;
    if (!repository_) {
        const std::exception_ptr failure =
            repositoryFailure ? repositoryFailure
                              : std::make_exception_ptr(StateError(QStringLiteral("order_repository_unavailable")));
        ordersLogFailure(failure, QStringLiteral("OrdersController.build.repo"));
        endWithFailure(failure, state().latest());
        // The latch is completed with the failure too, or callers waiting for the build would
        // never go on.
        built_.complete(failure);
        return;
    }
    // Started before firstLoad(), which waits for whatever latestQuery_ then holds.
    startQuery(kPageSize, 0);
    GuardedTaskRunner::start(&guard_, firstLoad(generation), QStringLiteral("[OrdersController] build"));
}

std::shared_ptr<OrdersController::Query> OrdersController::startQuery(int limit, int offset) {
    OrderListFilter filter;
    filter.pageSize = limit;
    filter.offset = offset;
    filter.search = filterSearch_;
    filter.status = filterStatus_;
    filter.dateFrom = filterDateFrom_;
    filter.dateTo = filterDateTo_;
    filter.overdueOnly = filterOverdueOnly_;
    auto query = std::make_shared<Query>();
    // The fetch holds only its query: it may end after this controller.
    GuardedTaskRunner::start(&guard_,
                             fetchInto(query, &query->done, &query->rows, &query->failure, repository_, services_.gate,
                                       std::move(filter)),
                             QStringLiteral("[OrdersController] fetch"));
    if (offset == 0) latestQuery_ = query;
    return query;
}

QCoro::Task<OrderList> OrdersController::awaitLatestQuery() {
    for (;;) {
        const std::shared_ptr<Query> query = latestQuery_;
        if (!query) co_return OrderList();
        co_await GuardedTaskRunner::guarded(&guard_, awaitDone(query, &query->done));
        // A refresh may have put in a newer first query during the wait; its rows are the ones to
        // give, so the loop waits again. Query A replaced by B while waiting returns B's rows.
        if (query != latestQuery_) continue;
        if (query->failure) std::rethrow_exception(query->failure);
        co_return query->rows;
    }
}

QCoro::Task<> OrdersController::firstLoad(int generation) {
    // Members are out of reach once guard_ is gone, so the pointer is taken before the first wait.
    const QPointer<QObject> alive(&guard_);
    OrderList rows;
    std::exception_ptr failure;
    try {
        rows = co_await awaitLatestQuery();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (generation == generation_) {
        if (failure) {
            ordersLogFailure(failure, QStringLiteral("OrdersController.build.findFiltered"));
            endWithFailure(failure, state().latest());
        } else {
            loadedCount_ = static_cast<int>(rows.size());
            // A full page suggests more rows. When the total is exactly one page, the next call
            // fetches an empty page and then clears the flag.
            hasMore_ = loadedCount_ == kPageSize;
            setState(OrderListState::data(std::move(rows)));
        }
    }
    // A newer load decides the list; the build itself is over either way.
    built_.complete(generation == generation_ ? failure : nullptr);
}

QCoro::Task<> OrdersController::refresh(bool preserveLoadedCount) {
    const int generation = ++generation_;
    const std::optional<OrderList> previous = state().latest();
    int limit = previous ? static_cast<int>(previous->size()) : kPageSize;
    // The limit is the shown row count but at least one page, so three loaded pages come back in
    // one query and the list does not shrink under the user.
    if (!preserveLoadedCount || limit <= kPageSize) limit = kPageSize;
    loadedCount_ = 0;
    hasMore_ = true;
    // A page load overtaken by this refresh returns without clearing its mark, so it is cleared
    // here.
    setLoadingMore(false);
    setState(state().toLoading());
    const QPointer<QObject> alive(&guard_);
    const std::shared_ptr<Query> query = startQuery(limit, 0);
    try {
        co_await GuardedTaskRunner::guarded(&guard_, awaitDone(query, &query->done));
    } catch (...) {
        co_return;  // this controller ended
    }
    if (!alive || generation != generation_) co_return;
    if (query->failure) {
        ordersLogFailure(query->failure, QStringLiteral("OrdersController.refresh"));
        endWithFailure(query->failure, previous);
        co_return;
    }
    loadedCount_ = static_cast<int>(query->rows.size());
    // Measured against the limit asked for, not the page size: 150 rows for a limit of 150 may
    // have successors, 149 do not.
    hasMore_ = loadedCount_ >= limit;
    setState(OrderListState::data(query->rows));
}

QCoro::Task<> OrdersController::loadNextPage() {
    // One page at a time, and none during a refresh, whose new list would not fit this offset.
    if (state().isLoading() || !hasMore_ || isLoadingMore_ || !repository_) co_return;
    // The number is read but not raised: a page load must not void a refresh, while a refresh
    // voids the page.
    const int generation = generation_;
    setLoadingMore(true);
    const QPointer<QObject> alive(&guard_);
    const std::shared_ptr<Query> query = startQuery(kPageSize, loadedCount_);
    try {
        co_await GuardedTaskRunner::guarded(&guard_, awaitDone(query, &query->done));
    } catch (...) {
        co_return;
    }
    // The loading mark is left alone here, since the newer load has reset it and it may already
    // stand for another page.
    if (!alive || generation != generation_) co_return;
    if (query->failure) {
        // loadedCount_ and hasMore_ stay as they were, so the next call asks for the same page
        // again.
        ordersLogFailure(query->failure, QStringLiteral("OrdersController.loadNextPage"));
    } else {
        const std::vector<OrderEntity>& page = query->rows.items();
        if (static_cast<int>(page.size()) < kPageSize) hasMore_ = false;
        // Counts fetched rows, not shown ones, as the next offset follows the query. If 2 of 50
        // fetched rows are already shown, the list grows by 48 and the offset by 50.
        loadedCount_ += static_cast<int>(page.size());
        const std::optional<OrderList> current = state().latest();
        // Rows can shift between two fetches, so a page may repeat ids already on screen; those
        // are skipped.
        std::unordered_set<QString> shown;
        std::vector<OrderEntity> merged;
        if (current) {
            merged = current->items();
            for (const OrderEntity& order : merged) shown.insert(order.id);
        }
        const std::size_t before = merged.size();
        for (const OrderEntity& order : page) {
            if (shown.insert(order.id).second) merged.push_back(order);
        }
        if (merged.size() != before) setState(OrderListState::data(OrderList(std::move(merged))));
    }
    setLoadingMore(false);
}

QCoro::Task<> OrdersController::applySearch(QString text) {
    filterSearch_ = trimmedOrNone(text);
    if (services_.searchQuery) services_.searchQuery->setState(filterSearch_);
    co_await refresh(false);
}

QCoro::Task<> OrdersController::applyFilter(QString status) {
    const std::optional<QString> next =
        status.isEmpty() || status == QLatin1String("all") ? std::nullopt : std::optional<QString>(status);
    if (services_.statusFilter) services_.statusFilter->setState(next);
    // The provider is set even when the status is unchanged, but an equal filter costs no reload.
    if (next == filterStatus_) co_return;
    filterStatus_ = next;
    co_await refresh(false);
}

OrderStatusCounts OrdersController::getStatusCounts() {
    if (!repository_) throw StateError(QStringLiteral("order_repository_unavailable"));
    // The status filter is not passed on, since the counts are split by status; the other filters
    // match the list's.
    OrderStatusCountQuery query;
    query.dateFrom = filterDateFrom_;
    query.dateTo = filterDateTo_;
    query.overdueOnly = filterOverdueOnly_;
    query.search = filterSearch_;
    return repository_->getStatusCounts(query);
}

std::optional<Settings> OrdersController::getSettings() {
    // Settings are optional to the caller: a missing or failing repository gives none and a debug
    // line, not an exception.
    try {
        if (!services_.settings) throw StateError(QStringLiteral("settings_repository_unavailable"));
        const std::shared_ptr<ISettingsRepository> settings = services_.settings();
        if (!settings) throw StateError(QStringLiteral("settings_repository_unavailable"));
        return settings->getSettings();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[OrdersController] Ayarlar yükleme uyarısı: " + QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

void OrdersController::setOrdersData(std::vector<OrderEntity> orders) {
    setState(OrderListState::data(OrderList(std::move(orders))));
}

const OrderList& OrdersController::requiredOrders() const {
    const std::optional<OrderList>& list = state().latest();
    if (!list) throw StateError(QStringLiteral("orders_not_loaded"));
    // A reference to the state's own list, so it must not be held across a setState().
    return *list;
}

void OrdersController::setLoadingMore(bool value) {
    isLoadingMore_ = value;
    if (services_.loadingMore) services_.loadingMore->setState(value);
}

// A list that is shown stays; without one the failure is the value, so the page offers a retry
// rather than claiming there are no orders.
void OrdersController::endWithFailure(std::exception_ptr failure, std::optional<OrderList> previous) {
    if (previous) {
        setState(OrderListState::data(std::move(*previous)));
    } else {
        setState(OrderListState::error(ErrorBoundary::errorText(failure), failure));
    }
}

QCoro::Task<> OrdersController::awaitPendingLoad() {
    try {
        co_await whenBuilt();
    } catch (...) {
        // A failed load leaves the repository usable; one that was never read fails below.
    }
    requireRepository();
}

IOrderRepository& OrdersController::requireRepository() const {
    if (!repository_) throw StateError(QStringLiteral("order_repository_unavailable"));
    return *repository_;
}

void OrdersController::auditEvent(const QString& eventType, const QString& entityId, const QString& newValue,
                                  const QString& notes, const QString& context) {
    // Failures end here as a warning, so writeAudited() does not lose the order's write for want
    // of an audit row.
    try {
        AuditEventDetails details;
        details.entityId = entityId;
        details.newValue = newValue;
        details.notes = notes;
        ordersRequired(services_.audit, "audit_service")->logEvent(QStringLiteral("order"), eventType, details);
    } catch (...) {
        ordersLogFailure(std::current_exception(), context, TelemetryLevel::warning);
    }
}

void OrdersController::auditDelete(const QString& entityId, const QString& description, const QString& context) {
    try {
        ordersRequired(services_.audit, "audit_service")->logDelete(QStringLiteral("order"), entityId, description);
    } catch (...) {
        ordersLogFailure(std::current_exception(), context, TelemetryLevel::warning);
    }
}

void OrdersController::writeAudited(const std::function<void()>& write, const std::function<void()>& audit) {
    // The audit follows the write in the same call, so a write that throws leaves no audit row.
    // The lambda captures by reference and must be run before withAuditTrail returns.
    const auto both = [&] {
        write();
        if (audit) audit();
    };
    if (services_.withAuditTrail) {
        services_.withAuditTrail(both);
    } else {
        both();
    }
}

void OrdersController::announce(OrderWriteEffects effects, const QString& context) {
    if (!services_.afterWrite) return;
    // The change is stored by now, so a failing receiver must not make it look like a failed
    // write.
    try {
        services_.afterWrite(effects);
    } catch (...) {
        ordersLogFailure(std::current_exception(), context, TelemetryLevel::warning);
    }
}

void OrdersController::removeFromList(const std::vector<QString>& ids) {
    const std::optional<OrderList> current = state().latest();
    if (!current) return;
    const std::unordered_set<QString> dropped(ids.begin(), ids.end());
    std::vector<OrderEntity> kept;
    for (const OrderEntity& order : *current) {
        if (!dropped.count(order.id)) kept.push_back(order);
    }
    if (kept.size() != current->size()) setState(OrderListState::data(OrderList(std::move(kept))));
}

QCoro::Task<> OrdersController::updateStatus(QString orderId, QString status) {
    const QPointer<QObject> alive(&guard_);
    const std::optional<OrderList> before = state().latest();
    std::optional<OrderEntity> old;
    if (before) {
        const std::vector<OrderEntity>& listed = before->items();
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&orderId](const OrderEntity& order) { return order.id == orderId; });
        // An order not on screen leaves the list as it is, uncopied.
        if (found != listed.end()) {
            old = *found;
            std::vector<OrderEntity> shown = listed;
            // The new status is shown before it is stored; working on a copied vector leaves
            // `before` untouched for the rollback.
            shown[std::size_t(found - listed.begin())] = found->copyWith(status);
            setState(OrderListState::data(OrderList(std::move(shown))));
        }
    }
    const bool isCancel = status == QLatin1String("cancelled");
    try {
        // An order not in the list is read from storage, since its old status and customer are
        // needed below.
        if (!old) {
            co_await awaitPendingLoad();
            old = requireRepository().findById(orderId);
            if (!old) throw StateError(QStringLiteral("Sipariş bulunamadı: ") + orderId);
        }
        const auto write = [&] {
            if (isCancel) {
                ordersRequired(services_.cancellation, "order_cancellation_service")->cancel(old->id);
            } else {
                requireRepository().updateStatus(orderId, status);
            }
        };
        // The same status again tells nobody and leaves no audit row.
        const auto audit = [&] {
            auditEvent(QStringLiteral("order_status_updated"), orderId, status,
                       QStringLiteral("Sipariş durumu güncellendi: ") + orderId + QStringLiteral(" -> ") + status,
                       QStringLiteral("orders_controller"));
        };
        writeAudited(write, old->status != status ? std::function<void()>(audit) : std::function<void()>());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Takes back the status shown ahead of the write; the caller still gets the exception.
        if (alive && before) setState(OrderListState::data(*before));
        ordersLogFailure(failure, QStringLiteral("orders_controller:updateStatus"));
        std::rethrow_exception(failure);
    }
    // Stored: from here on a failure is logged and the list shows what is stored.
    if (!alive) co_return;
    const QString context = QStringLiteral("orders_controller:updateStatus");
    if (old->status != status) {
        try {
            const std::shared_ptr<EventPublisher> events = ordersRequired(services_.events, "event_publisher");
            if (isCancel) {
                OrdersNotificationOps::publishCancelled(*events, *old);
            } else {
                const auto ledger = services_.ledger;
                // The ledger is handed over as a lookup, so it is resolved only if the publisher
                // asks for it; a missing one is then caught and logged below.
                OrdersNotificationOps::publishStatusChangeEvents(
                    *events, *old, status, [ledger](const QString& id) {
                        return ordersRequired(ledger, "financial_transaction_repository")->getByReferenceId(id);
                    });
            }
        } catch (...) {
            ordersLogFailure(std::current_exception(), context, TelemetryLevel::warning);
        }
    }
    OrderWriteEffects effects;
    effects.write = isCancel ? OrderWrite::cancelled : OrderWrite::statusChanged;
    effects.orderIds = {orderId};
    if (!old->customerId.isEmpty()) effects.customerIds = {old->customerId};
    announce(std::move(effects), context);
    // With the list filtered to one status, an order moved to another no longer belongs in it.
    // Without a filter it stays, showing the new status.
    if (filterStatus_ && *filterStatus_ != status) removeFromList({orderId});
}

QCoro::Task<> OrdersController::deleteOrder(QString orderId) {
    const QPointer<QObject> alive(&guard_);
    co_await awaitPendingLoad();
    // Ahead of the first read or write of the order, so a refusal leaves storage and list
    // unchanged.
    if (services_.assertWritable) services_.assertWritable(QStringLiteral("OrdersController.deleteOrder"));
    IOrderRepository& repository = requireRepository();
    const std::optional<OrderEntity> order = repository.findById(orderId);
    if (!order) co_return;
    const QString lower = order->status.toLower();
    if (lower == QLatin1String("delivered")) throw StateError(QStringLiteral("Teslim edilmiş siparişler silinemez."));
    // Cancelled while the order still exists, because the service is given just its id. If this
    // throws, the remove below is not reached. An order already cancelled skips it, so the
    // cancellation is not run twice.
    if (lower != QLatin1String("cancelled")) {
        ordersRequired(services_.cancellation, "order_cancellation_service")->cancel(orderId);
    }
    repository.remove(orderId);
    removeFromList({orderId});
    auditDelete(orderId,
                QStringLiteral("Sipariş Silindi - ID: ") + orderId + QStringLiteral(" (Müşteri ID: ") +
                    order->customerId + QLatin1Char(')'),
                QStringLiteral("orders_controller"));
    OrderWriteEffects effects;
    effects.write = OrderWrite::deleted;
    effects.orderIds = {orderId};
    if (!order->customerId.isEmpty()) effects.customerIds = {order->customerId};
    announce(std::move(effects), QStringLiteral("orders_controller:deleteOrder"));
    if (!alive) co_return;
    // The shown count is kept, now one lower if the order was on screen: 120 rows become a query
    // for 119, provided that exceeds a page.
    co_await refresh(true);
}

std::optional<OrderEntity> OrdersController::findOrderById(const QString& orderId) {
    return requireRepository().findById(orderId);
}

std::optional<OrderEntity> OrdersController::findOrderByIdOrQuery(const QString& text) {
    IOrderRepository& repository = requireRepository();
    // A blank scan would otherwise match every order and open the newest.
    if (text.trimmed().isEmpty()) return std::nullopt;
    // An exact id wins over a search hit. The search below uses a fresh filter, so an order hidden
    // by the list's status or dates is still found.
    if (std::optional<OrderEntity> byId = repository.findById(text)) return byId;
    OrderListFilter filter;
    filter.pageSize = 1;
    filter.search = text;
    const std::vector<OrderEntity> found = repository.findFiltered(filter);
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace korvala
