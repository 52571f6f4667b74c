/*
 * Runs whole sync passes through the scheduler and checks when the shown order list reloads. The
 * scripted pass, the scheduler's later steps and a listener on the list all write to one log, so a
 * single joined text proves their order.
 */
#include <gtest/gtest.h>

#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "domain/repositories/i_order_repository.h"
#include "providers/order_providers.h"
#include "providers/order_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// A device whose sync pass is scripted, with the screens' sync actions in its container.
class OrdersSyncPassTest : public SyncSchedulerTest {
protected:
    // Without these actions a pass would have nothing that connects pulled orders to the list.
    std::vector<ProviderOverride> extraOverrides() override { return {syncedScreenActionsOnScreens()}; }

    static OrderEntity pulledOrder(const QString& id, int minute) {
        OrderEntity entity;
        entity.id = id;
        entity.orderDate = Timestamp::fromLocal(2025, 5, 1, 8, 0, 0).plusMilliseconds(60000LL * minute);
        return entity;
    }
};

TEST_F(OrdersSyncPassTest, aPassThatPulledAnOrderRefreshesTheShownListKeepingItsLength) {
    const auto repository = container_->read(orderRepositoryProvider);
    for (int i = 0; i < 30; ++i) repository->create(pulledOrder(QStringLiteral("o-%1").arg(i, 2, 10, QLatin1Char('0')), i));
    const auto list = container_->read(ordersControllerProvider.notifier);
    runTask(list->loadNextPage());
    ASSERT_EQ(list->requiredOrders().size(), 30u);
    // Logs row count and first id of each state with a value; the last argument keeps the current
    // state from being logged on subscribing.
    const ListenerSubscription heard = list->addListener(
        [this](const OrderListState& state) {
            if (state.value()) {
                log_.push_back("list " + std::to_string(state.value()->size()) + " from " +
                               (*state.value())[0].id.toStdString());
            }
        },
        false);

    scripted_.result.pulled = 1;
    scripted_.result.touchedEntityTypes = {QStringLiteral("order")};
    // Stores the order while the pass is running, dated after the other 30 so that it must come
    // first.
    scripted_.during = [&] {
        repository->create(pulledOrder(QStringLiteral("pulled"), 99));
        log_.push_back("pulled");
    };
    started(options());
    settle();

    // The list reloads once, after the pass has ended and before the session step, showing 30 of
    // the 31 orders.
    EXPECT_EQ(joined(), "pass 1 | pulled | end 1 | list 30 from pulled | session | whatsapp");
    EXPECT_EQ(container_->read(ordersControllerProvider.notifier), list);

    // A pass that touched no order leaves the list alone.
    log_.clear();
    scripted_.during = {};
    scripted_.result.touchedEntityTypes = {QStringLiteral("product")};
    notifier_->requestSync();
    settle();
    // No "list" entry: the touched type decides, although the scripted pulled count is still 1.
    EXPECT_EQ(joined(), "pass 2 | end 2 | session | whatsapp");
}

}  // namespace
}  // namespace korvala::testing
