/*
 * Checks bulk status changes, cancellations and deletions of orders against the store, the shown
 * list, the notices, the ledger and the sync requests. A table drives mixed selections through
 * each operation; one more test covers the audit note and the refused targets. The last test puts
 * a repository in front of the real one that refuses a write to a single order, to show the state
 * after a bulk run stops part way. Setup order matters throughout: seed, load the list, open the
 * customer screens, clear what was heard, then run the operation.
 */
#include <gtest/gtest.h>

#include "domain/services/order_cancellation_service.h"
#include "order_writes_fixture.h"
#include "platform/errors.h"
#include "presentation/controllers/orders_controller_bulk_ops.h"
#include "providers/order_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The store refuses one kind of write to one order, the way a locked or broken row would.
class RefusingOneOrder final : public IOrderRepository {
public:
    enum class Write { status, removal };
    // Public and changeable, because the test switches the refused kind between cases while the
    // container keeps holding this same object.
    Write refusedWrite = Write::status;

    // Works as a decorator: everything but the chosen write to the refused id goes on to the inner
    // repository, reads included.
    RefusingOneOrder(std::shared_ptr<IOrderRepository> inner, QString refused)
        : inner_(std::move(inner)), refused_(std::move(refused)) {}
    std::int64_t create(const OrderEntity& order) override { return inner_->create(order); }
    int update(const OrderEntity& order) override { return inner_->update(order); }
    void updateStatus(const QString& id, const QString& status) override {
        // Checked before forwarding, so a refused write leaves the row untouched.
        if (refusedWrite == Write::status) refuse(id);
        inner_->updateStatus(id, status);
    }
    std::optional<OrderEntity> findById(const QString& id) override { return inner_->findById(id); }
    std::vector<OrderEntity> findFiltered(const OrderListFilter& filter) override { return inner_->findFiltered(filter); }
    std::vector<std::pair<QString, std::int64_t>> getStatusCounts(const OrderStatusCountQuery& query) override {
        return inner_->getStatusCounts(query);
    }
    int remove(const QString& id) override {
        if (refusedWrite == Write::removal) refuse(id);
        return inner_->remove(id);
    }
    bool exists(const QString& id) override { return inner_->exists(id); }
    std::int64_t count() override { return inner_->count(); }

private:
    // The text is compared in the test, which proves that the bulk operation passes the store's
    // error on unchanged.
    void refuse(const QString& id) const {
        if (id == refused_) throw StateError(QStringLiteral("disk_full"));
    }
    std::shared_ptr<IOrderRepository> inner_;
    QString refused_;
};

class OrderBulkOpsTest : public OrderWritesTest {
protected:
    void SetUp() override {
        OrderWritesTest::SetUp();
        seedCustomer();
    }
    // Made anew from controller() at each call, so it does not hold on to a controller from before
    // rebuildContainer.
    OrdersControllerBulkOps bulk() { return OrdersControllerBulkOps(controller()); }
    // Keeps the order of the ids given, so the result can be compared position by position.
    std::vector<QString> statuses(const std::vector<QString>& orderIds) {
        std::vector<QString> result;
        for (const QString& id : orderIds) result.push_back(storedStatus(id));
        return result;
    }
};

TEST_P(OrderBulkOpsTest, TheSelectionsEdgeCases) {
    struct Case {
        const char* name;
        std::vector<QString> seeded;  // "id:status"
        const char* filter;
        const char* operation;  // "status:<s>", "cancel", "delete"
        // What the operation returns: orders it handled, without the unknown id and the ones it
        // passed over. Deleting a created and a cancelled order while sparing a delivered and a
        // refunded one gives 2.
        int count;
        std::vector<QString> storedAfter;  // "<none>" when deleted
        std::vector<QString> shownAfter;   // the listed ids, newest first
        std::vector<QString> notices;
        int cancellations;  // new "cancellation" ledger rows
    };
    // In the first case b is already ready, so only a and c count and send a notice. In the second
    // the changed orders no longer match the created filter and the list ends up empty. In the
    // delete case a is cancelled first, which writes one ledger row, while b was cancelled before
    // and gets no second one.
    const Case cases[] = {
        {"one already ready counts two", {"a:created", "b:ready", "c:preparing"}, "all", "status:ready", 2,
         {"ready", "ready", "ready"}, {"c", "b", "a"}, {"OrderReadyEvent", "OrderReadyEvent"}, 0},
        {"a filtered list loses the changed orders", {"a:created", "b:created", "c:delivered"}, "created",
         "status:preparing", 2, {"preparing", "preparing", "delivered"}, {}, {"OrderPreparingEvent", "OrderPreparingEvent"}, 0},
        {"unfiltered they stay", {"a:created", "b:created"}, "all", "status:preparing", 2, {"preparing", "preparing"},
         {"b", "a"}, {"OrderPreparingEvent", "OrderPreparingEvent"}, 0},
        {"cancelled through the status change", {"a:created", "b:cancelled", "c:delivered"}, "all", "status:Cancelled",
         1, {"cancelled", "cancelled", "delivered"}, {"c", "b", "a"}, {"OrderCancelledEvent"}, 1},
        {"cancel skips cancelled and delivered", {"a:ready", "b:cancelled", "c:delivered"}, "all", "cancel", 1,
         {"cancelled", "cancelled", "delivered"}, {"c", "b", "a"}, {"OrderCancelledEvent"}, 1},
        {"delete cancels first, spares delivered and refunded", {"a:created", "b:cancelled", "c:delivered", "d:refunded"},
         "all", "delete", 2, {"<none>", "<none>", "delivered", "refunded"}, {"d", "c"}, {}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new container for each case, so no list, filter or open screen carries over.
        rebuildContainer({});
        db().exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders"));
        // The core backend keeps its orders in a second database, which has to be emptied as well.
        if (isCore()) core_->targetDb()->exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders"));
        // Ledger rows outlive the orders: each case has ids of its own.
        const QString prefix = QStringLiteral("k%1-").arg(++n);
        std::vector<QString> selected;
        for (const QString& entry : c.seeded) {
            const QString id = prefix + entry.section(QLatin1Char(':'), 0, 0);
            const QString status = entry.section(QLatin1Char(':'), 1);
            // A cancelled order is seeded as created and then cancelled by the service, so it has
            // the ledger row of a real cancellation. Writing the status alone would leave that row
            // out.
            seeded(id, status == QLatin1String("cancelled") ? QStringLiteral("created") : status, 20);
            if (status == QLatin1String("cancelled")) container().read(orderCancellationServiceProvider)->cancel(id);
            selected.push_back(id);
        }
        // An id the store does not know: the operation must pass over it without failing or
        // counting it.
        selected.push_back(QStringLiteral("missing"));
        // Cancellations made while seeding are already in the ledger, so only the difference
        // belongs to the operation.
        int cancellationsBefore = 0;
        for (const QString& id : selected) cancellationsBefore += ledgerRows(id, QStringLiteral("cancellation"));
        const auto list = controller();
        runTask(list->applyFilter(QString::fromLatin1(c.filter)));
        runTask(list->refresh(true));
        openCustomerScreens();
        // Comes after seeding and loading, so that their notices are not taken for those of the
        // operation.
        forget();
        const int syncsBefore = syncRequests();
        const QString operation = QString::fromLatin1(c.operation);
        // No operation returns -1, so a result that was not set stands out.
        int count = -1;
        if (operation.startsWith(QLatin1String("status:"))) {
            // mid(7) cuts off "status:". One case passes Cancelled with a capital and still
            // expects cancelled in the store.
            count = runTask(bulk().bulkUpdateStatus(selected, operation.mid(7)));
        } else if (operation == QLatin1String("cancel")) {
            count = runTask(bulk().bulkCancelOrders(selected));
        } else {
            count = runTask(bulk().bulkDeleteOrders(selected));
        }
        // Takes the unknown id off again, since storedAfter has no entry for it.
        selected.pop_back();
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(statuses(selected), c.storedAfter);
        std::vector<QString> shown;
        // The list holds the prefixed ids; cutting the prefix lets the table use plain letters.
        for (const QString& id : ids(*list)) shown.push_back(id.mid(prefix.size()));
        EXPECT_EQ(shown, c.shownAfter);
        EXPECT_EQ(heardTypes(), c.notices);
        int cancellations = 0;
        for (const QString& id : selected) cancellations += ledgerRows(id, QStringLiteral("cancellation"));
        EXPECT_EQ(cancellations - cancellationsBefore, c.cancellations);
        // One request for the whole selection, not one per order.
        EXPECT_EQ(syncRequests(), syncsBefore + 1);
        EXPECT_TRUE(disposed_->has(QStringLiteral("customerDetailProvider(c1)")));
        // Products are refreshed where orders may be cancelled: delete, cancel and the change to
        // Cancelled. Other status changes leave them alone.
        EXPECT_EQ(disposed_->has(QStringLiteral("productsControllerProvider")), operation == QLatin1String("delete") ||
                                                                                    operation == QLatin1String("cancel") ||
                                                                                    operation.endsWith("Cancelled"));
    }
    // The refunded order's refused cancellation was logged, not thrown.
    EXPECT_TRUE(telemetryHas("orders_controller:bulkDelete:cancel"));
}

TEST_P(OrderBulkOpsTest, TheReadyNoticeCarriesTheItemsWorthAndTheAuditNamesTheBulkChange) {
    seeded(QStringLiteral("w1"), QStringLiteral("created"), 20);
    const auto list = controller();
    runTask(list->refresh(true));
    forget();
    // The capitals in READY are normalised: the audit note and the stored status both have ready.
    EXPECT_EQ(runTask(bulk().bulkUpdateStatus({QStringLiteral("w1")}, QStringLiteral("READY"))), 1);
    ASSERT_EQ(heardTypes(), std::vector<QString>{QStringLiteral("OrderReadyEvent")});
    EXPECT_DOUBLE_EQ(heard().back().total, 100);
    const auto rows = audits(QStringLiteral("order_status_updated"));
    // Asserted before front() is used, which would be undefined on an empty vector.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().notes, std::optional<QString>(QStringLiteral("Toplu Sipariş Durumu Güncellendi: w1 -> ready")));
    // Delivery is refused as a target for the whole call with an ArgumentError, and the order
    // keeps the status from the change before.
    try {
        runTask(bulk().bulkUpdateStatus({QStringLiteral("w1")}, QStringLiteral("delivered")));
        ADD_FAILURE() << "accepted";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Teslim işlemi toplu olarak yapılamaz; satış ve ödeme adımları gerektirir."));
    }
    EXPECT_EQ(storedStatus(QStringLiteral("w1")), QStringLiteral("ready"));
    // An empty selection is no error; it returns 0.
    EXPECT_EQ(runTask(bulk().bulkUpdateStatus({}, QStringLiteral("preparing"))), 0);
}

TEST_P(OrderBulkOpsTest, AFailurePartWayShowsWhatWasWrittenBeforeIt) {
    // The real repository is read before the rebuild; afterwards the provider would hand out the
    // refusing one.
    const auto real = container().read(orderRepositoryProvider);
    const auto refusing = std::make_shared<RefusingOneOrder>(real, QStringLiteral("y2"));
    rebuildContainer({orderRepositoryProvider.overrideWithValue(refusing)});
    // create is passed on without a check, so y2 can be seeded although it is the refused order.
    for (const char* id : {"y1", "y2", "y3"}) seeded(QString::fromLatin1(id), QStringLiteral("created"), 0);
    struct Case {
        const char* operation;
        const char* firstAfter;
    };
    // The cases follow on from each other with the same three orders: y1 goes from created to
    // preparing, then to cancelled, and is then removed. Their order cannot be changed.
    for (const Case& c : {Case{"status", "preparing"}, Case{"cancel", "cancelled"}, Case{"delete", "<none>"}}) {
        SCOPED_TRACE(c.operation);
        const auto list = controller();
        runTask(list->applyFilter(QStringLiteral("all")));
        runTask(list->refresh(true));
        openCustomerScreens();
        forget();
        const int syncsBefore = syncRequests();
        const std::vector<QString> selection{QStringLiteral("y1"), QStringLiteral("y2"), QStringLiteral("y3")};
        // Delete must get past its cancelling step and fail at the removal, so removals are
        // refused there; the other two operations fail on the status write.
        refusing->refusedWrite = QLatin1String(c.operation) == QLatin1String("delete") ? RefusingOneOrder::Write::removal
                                                                                       : RefusingOneOrder::Write::status;
        try {
            if (QLatin1String(c.operation) == QLatin1String("status")) {
                runTask(bulk().bulkUpdateStatus(selection, QStringLiteral("preparing")));
            } else if (QLatin1String(c.operation) == QLatin1String("cancel")) {
                // The cancellation's own status write is refused for y2.
                runTask(bulk().bulkCancelOrders(selection));
            } else {
                runTask(bulk().bulkDeleteOrders(selection));
            }
            ADD_FAILURE() << "accepted";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("disk_full"));
        }
        EXPECT_EQ(storedStatus(QStringLiteral("y1")), QString::fromLatin1(c.firstAfter));
        // y2 and y3 were never written: the list shows the store, not the optimistic copy.
        std::vector<QString> expected;
        // Newest first, like the list. The expected entries are read from the store, and an order
        // that was removed is left out.
        for (const char* id : {"y3", "y2", "y1"}) {
            const QString stored = storedStatus(QString::fromLatin1(id));
            if (stored != QLatin1String("<none>")) expected.push_back(QString::fromLatin1(id) + "=" + stored);
        }
        EXPECT_EQ(status(*list), expected);
        // y1 was written before the failure, so its customer screen is refreshed and one sync is
        // still requested.
        EXPECT_TRUE(disposed_->has(QStringLiteral("customerDetailProvider(c1)")));
        EXPECT_EQ(syncRequests(), syncsBefore + 1);
    }
    // The delete cancelled y2 before its removal was refused: cancelled, still listed.
    EXPECT_EQ(storedStatus(QStringLiteral("y2")), QStringLiteral("cancelled"));
}

// The refusal sits above the store, so the part-way rules are checked the same way for both
// backends.
INSTANTIATE_TEST_SUITE_P(Backends, OrderBulkOpsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
