/*
 * Holds the cart's status machine against a hand-written table of 7 statuses and 11 events, and
 * checks which events the maintenance lock stops. For each pair flowIn() stores a cart, restores a
 * flow from it and flushes its writes; the test then dispatches one event and looks at the state,
 * the audit trail and the saved cart. Database and preferences are shared by all pairs of a test,
 * so results are compared with a baseline taken just before the event.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "domain/services/cart_persistence_service.h"
#include "app/sales_flow/sales_flow_products.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "infrastructure/services/audit_logger.h"
#include "sales_flow_fixture.h"

namespace korvala::testing {
namespace {

// The table as the counter's rules state it, rows by status, columns by event, "–" refused.
// Written out separately from the code's constant on purpose.
const char* const expectedTable[] = {
    "idle             | customerSelected | –                | productsAdded | –             | idle | –              | –          | –         | –      | idle | paymentPending",
    "customerSelected | customerSelected | idle             | productsAdded | –             | idle | –              | –          | –         | –      | idle | –",
    "productsAdded    | productsAdded    | productsAdded    | productsAdded | productsAdded | idle | paymentPending | processing | –         | –      | idle | –",
    "paymentPending   | paymentPending   | paymentPending   | productsAdded | productsAdded | idle | –              | processing | –         | –      | idle | –",
    "processing       | –                | –                | –             | –             | –    | –              | –          | completed | failed | idle | –",
    "completed        | customerSelected | –                | productsAdded | –             | idle | –              | –          | –         | –      | idle | –",
    "failed           | failed           | failed           | productsAdded | productsAdded | idle | paymentPending | processing | –         | –      | idle | –",
};
// Names the table's columns from left to right. The position is also cast to SalesFlowEvent, so
// this list, the columns and the enum must keep one order; the name check in the loop stops the
// test if list and enum drift apart.
const QStringList eventOrder{QStringLiteral("selectCustomer"), QStringLiteral("deselectCustomer"),
                             QStringLiteral("addProduct"),     QStringLiteral("removeProduct"),
                             QStringLiteral("clearCart"),      QStringLiteral("proceedToPayment"),
                             QStringLiteral("submitPayment"),  QStringLiteral("completePayment"),
                             QStringLiteral("failPayment"),    QStringLiteral("reset"),
                             QStringLiteral("restoreSession")};

// Reaches the table directly: two of its events have no operation that fires them.
class ProbeFlow final : public SalesFlowNotifier {
public:
    using SalesFlowNotifier::dispatch;
    using SalesFlowNotifier::SalesFlowNotifier;
};

// Builds flows by hand from its own persistence and audit services instead of reading them from
// the container, so dispatch() can be reached through ProbeFlow.
class SalesFlowTransitionTest : public SalesFlowTest {
protected:
    // The base class has to run first, because it creates the preferences and the database gateway
    // that both services are built on.
    void SetUp() override {
        SalesFlowTest::SetUp();
        persistence_ = std::make_shared<CartPersistenceService>(*preferences_);
        audit_ = std::make_shared<AuditLogger>(gateway(), *uuids_);
    }

    // A flow that starts in `status` with one line and a key where that status keeps one.
    std::unique_ptr<ProbeFlow> flowIn(SalesFlowStatus status) {
        CartSnapshot cart;
        cart.cartQuantities = {{QStringLiteral("TEA"), 1}};
        cart.cartProducts = {{QStringLiteral("TEA"), piece(QStringLiteral("TEA"), 12.5)}};
        const bool isProcessing = status == SalesFlowStatus::processing;
        // A stored processing status would come back as failed, since a restart treats it as an
        // interrupted payment. That status is therefore reached by restoring paymentPending and
        // submitting.
        cart.fsmStatus = salesFlowStatusName(isProcessing ? SalesFlowStatus::paymentPending : status);
        cart.idempotencyKey = QStringLiteral("key-before");
        persistence_->saveCart(cart);
        auto flow = std::make_unique<ProbeFlow>(persistence_, audit_, IdempotencyKeyGenerator(uuids_));
        flow->restoreSession();
        if (isProcessing) flow->dispatch(SalesFlowEvent::submitPayment);
        // Writes out what the set-up itself queued. Otherwise hasPendingWrites() would be true
        // before the tested event, and the set-up's audit rows would be counted as that event's.
        flow->flushPendingWrites();
        return flow;
    }

    std::shared_ptr<CartPersistenceService> persistence_;
    std::shared_ptr<AuditLogger> audit_;
};

TEST_F(SalesFlowTransitionTest, EveryPairOfStatusAndEventFollowsTheTable) {
    int accepted = 0;
    for (const char* line : expectedTable) {
        const QStringList cells = QString::fromUtf8(line).split(QLatin1Char('|'));
        // One status name plus eleven event columns.
        ASSERT_EQ(cells.size(), 12);
        const SalesFlowStatus from = *salesFlowStatusFromName(cells[0].trimmed());
        for (int column = 0; column < eventOrder.size(); ++column) {
            const auto event = static_cast<SalesFlowEvent>(column);
            ASSERT_EQ(salesFlowEventName(event), eventOrder[column]);
            // Cell 0 holds the status, so event 0, selectCustomer, is found in cell 1.
            const QString expected = cells[column + 1].trimmed();
            SCOPED_TRACE((cells[0].trimmed() + QStringLiteral(" + ") + eventOrder[column]).toStdString());
            auto flow = flowIn(from);
            // The audit table keeps growing from pair to pair, so an accepted event is recognised
            // by exactly one row more than this.
            const std::vector<QString> trailBefore = flowAuditTrail();
            if (expected == QStringLiteral("–")) {
                const QString message = errorText<StateError>([&] { flow->dispatch(event); });
                EXPECT_EQ(message, QStringLiteral("🔴 FSM TRANSITION FAILURE: Invalid transition from SalesFlowStatus.") +
                                       cells[0].trimmed() + QStringLiteral(" using event SalesFlowEvent.") +
                                       eventOrder[column] + QStringLiteral("."));
                // A refused event must leave the flow untouched: same status, same single line,
                // nothing waiting to be written.
                EXPECT_EQ(flow->state().status, from);
                EXPECT_EQ(flow->state().cartQuantities.size(), 1u);
                EXPECT_FALSE(flow->hasPendingWrites());  // nothing logged or saved
            } else {
                ++accepted;
                flow->dispatch(event);
                EXPECT_EQ(salesFlowStatusName(flow->state().status), expected);
                // The audit row and the save wait until flushed; reading the trail or the stored
                // cart earlier would show the state before the event.
                flow->flushPendingWrites();
                const std::vector<QString> trail = flowAuditTrail();
                ASSERT_EQ(trail.size(), trailBefore.size() + 1);
                EXPECT_EQ(trail.back(), eventOrder[column] + QLatin1Char(' ') + cells[0].trimmed() + QStringLiteral("→") + expected);
                // Read back through the persistence service, so the saved status is checked as
                // well as the one in memory.
                EXPECT_EQ(persistence_->loadCart().fsmStatus, expected);
            }
        }
    }
    // The table's accepted cells by row are 5 + 5 + 8 + 7 + 3 + 4 + 8 = 40, leaving 37 of the 77
    // refused. A changed cell that turns a refusal into a transition, or the reverse, needs this
    // number changed too.
    EXPECT_EQ(accepted, 40);
}

TEST_F(SalesFlowTransitionTest, TheLockRefusesTheFourWritingEventsBeforeTheTableIsRead) {
    const std::vector<SalesFlowEvent> guarded{SalesFlowEvent::addProduct, SalesFlowEvent::removeProduct,
                                              SalesFlowEvent::clearCart, SalesFlowEvent::submitPayment};
    for (int row = 0; row < salesFlowStatusCount; ++row) {
        const auto status = static_cast<SalesFlowStatus>(row);
        for (const SalesFlowEvent event : guarded) {
            SCOPED_TRACE((salesFlowStatusName(status) + QLatin1Char('+') + salesFlowEventName(event)).toStdString());
            auto flow = flowIn(status);
            // Taken after flowIn(), which itself submits a payment to reach processing and would
            // be refused under the lock.
            holdMaintenanceLock();
            try {
                // Some of these pairs are refused by the table as well, such as idle with
                // removeProduct. Getting the lock's exception there instead of StateError shows
                // that the lock is asked first.
                flow->dispatch(event);
                ADD_FAILURE() << "went through the lock";
            } catch (const CutoffMaintenanceActiveException& error) {
                EXPECT_EQ(error.operation(), QStringLiteral("SalesFlowController._dispatch:") + salesFlowEventName(event));
            }
            EXPECT_EQ(flow->state().status, status);
            EXPECT_FALSE(flow->hasPendingWrites());
            // Released before the next round, whose flowIn() may need submitPayment again.
            releaseMaintenanceLock();
        }
    }
    // The others do not ask the lock.
    auto flow = flowIn(SalesFlowStatus::processing);
    holdMaintenanceLock();
    // Three unguarded events run in a row under the lock: processing goes to failed, then to
    // paymentPending, and selecting a customer leaves it there.
    flow->dispatch(SalesFlowEvent::failPayment);
    flow->dispatch(SalesFlowEvent::proceedToPayment);
    flow->dispatch(SalesFlowEvent::selectCustomer);
    EXPECT_EQ(flow->state().status, SalesFlowStatus::paymentPending);
}

}  // namespace
}  // namespace korvala::testing
