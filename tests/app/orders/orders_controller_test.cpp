/*
 * Checks how the orders list controller pages, searches, filters, refreshes and recovers from
 * failed loads. The fetch gate stands between the controller and its queries: it records offsets,
 * holds chosen fetches until released and makes the next one fail, which lets a test fix the order
 * in which overlapping loads finish. Reading the controller starts its first load, so holds and
 * failures meant for that load are set beforehand, while clearing the gate afterwards leaves it
 * out of the counts. Tasks are driven to their end with runTask.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <map>

#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "orders_fixture.h"
#include "platform/errors.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own to be instantiated
// with both databases.
class OrdersControllerTest : public OrdersListTest {};

// A page of fewer than 25 rows ends the list. With 30 orders the second page brings 5, so 30 are
// shown; with 25 the second page is empty. In both cases the third call makes no query, which is
// why the offsets stop at 0 and 25.
TEST_P(OrdersControllerTest, PagesOfTwentyFiveNewestFirstEndOnAShortOrEmptyPage) {
    struct Case {
        int orders;
        std::vector<std::size_t> sizes;
        std::vector<int> offsets;
    };
    for (const Case& c : {Case{30, {25, 30, 30}, {0, 25}}, Case{25, {25, 25, 25}, {0, 25}}}) {
        SCOPED_TRACE(c.orders);
        // A new container per case, so the controller does not carry rows or paging from the case
        // before.
        container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_)});
        db().exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders"));
        // The core backend has a second database whose orders must go as well, or the previous
        // case's rows would remain there.
        if (isCore()) core_->targetDb()->exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders"));
        seedOrders(c.orders);
        // Cleared before the controller is first read, so that the first load's offset 0 is among
        // those recorded.
        gate_->clear();
        const auto list = controller();
        std::vector<std::size_t> sizes{shown(*list)};
        // A full first page counts as "maybe more", even when exactly 25 orders exist; the empty
        // page after it settles the question.
        EXPECT_TRUE(list->hasMore());
        for (int page = 0; page < 2; ++page) {
            runTask(list->loadNextPage());
            sizes.push_back(shown(*list));
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(gate_->offsets(), c.offsets);
        EXPECT_FALSE(list->hasMore());
        // Numbers start at 0, so the newest of 30 orders is "o-0029".
        EXPECT_EQ(ids(*list).front(), QStringLiteral("o-%1").arg(c.orders - 1, 4, 10, QLatin1Char('0')));
    }
}

// Both searches are in flight before either is released. The earlier one must not overwrite the
// later one's result, whether it ends before or after it.
TEST_P(OrdersControllerTest, OnlyTheLatestOfTwoSearchesLandsWhicheverEndsFirst) {
    const auto repository = container().read(orderRepositoryProvider);
    repository->create(order(QStringLiteral("e1"), 1, QStringLiteral("created"), QStringLiteral("elma kasası")));
    repository->create(order(QStringLiteral("a1"), 2, QStringLiteral("created"), QStringLiteral("armut kasası")));
    for (const bool latestEndsFirst : {false, true}) {
        SCOPED_TRACE(latestEndsFirst);
        const auto list = controller();
        gate_->hold(QStringLiteral("elma"));
        gate_->hold(QStringLiteral("armut"));
        // The gate holds the text "elma", without the blanks, so the controller has to trim before
        // it queries.
        auto first = list->applySearch(QStringLiteral(" elma "));
        auto second = list->applySearch(QStringLiteral("armut"));
        for (const char* text : latestEndsFirst ? std::vector<const char*>{"armut", "elma"}
                                                : std::vector<const char*>{"elma", "armut"}) {
            gate_->release(QString::fromLatin1(text));
        }
        runTask(std::move(first));
        runTask(std::move(second));
        // Only the order with "armut" in its notes remains; "e1" showing here would mean the
        // outdated search had landed.
        EXPECT_EQ(ids(*list), (std::vector<QString>{"a1"}));
        EXPECT_EQ(*container().read(ordersSearchQueryProvider.state), std::optional<QString>(QStringLiteral("armut")));
        EXPECT_FALSE(list->state().isLoading());
    }
    // Blanks only clear the search, and the same text reloads again.
    const auto list = controller();
    gate_->clear();
    runTask(list->applySearch(QStringLiteral("   ")));
    runTask(list->applySearch(QStringLiteral("   ")));
    EXPECT_EQ(gate_->fetches().size(), 2u);
    // With the search cleared both orders return, the one dated a minute later first.
    EXPECT_EQ(ids(*list), (std::vector<QString>{"a1", "e1"}));
    EXPECT_FALSE(list->searchFilter().has_value());
}

// The further page was asked for against the old list, so its rows must not be appended once a
// refresh has begun.
TEST_P(OrdersControllerTest, ARefreshDropsTheFurtherPageInFlightAndClearsItsFlagAtOnce) {
    seedOrders(30);
    const auto list = controller();
    const auto flag = container().read(ordersLoadingMoreProvider.notifier);
    // Holds just the fetch at offset 25; the refresh queries from offset 0 and passes.
    gate_->hold(QString(), 25);
    auto next = list->loadNextPage();
    EXPECT_TRUE(flag->state());
    auto refresh = list->refresh(true);
    // Checked before the refresh task is run to its end: the flag falls when the refresh starts,
    // not when the dropped page finally returns.
    EXPECT_FALSE(flag->state());
    runTask(std::move(refresh));
    // Released after the refresh has finished, so the late page meets a newer list. Its 5 rows are
    // discarded and 25 stay shown.
    gate_->release(QString(), 25);
    runTask(std::move(next));
    EXPECT_FALSE(flag->state());
    EXPECT_EQ(shown(*list), 25u);
    EXPECT_EQ(list->loadedCount(), 25);
    EXPECT_TRUE(list->hasMore());
}

// A refresh that keeps the count asks for as many rows as were shown, but at least one page. From
// 10 shown it asks for 25 and finds 11, which is short and ends the list. From 40 shown it gets 40
// of the 41 now stored, a full answer, so there may be more. Without keeping the count, 70 shown
// rows shrink to 25.
TEST_P(OrdersControllerTest, ARefreshReloadsWhatIsShownOrOnePage) {
    struct Case {
        int orders;
        int furtherPages;
        bool keepCount;
        std::size_t shownAfter;
        bool hasMore;
    };
    for (const Case& c : {Case{70, 2, true, 70, true}, Case{70, 2, false, 25, true}, Case{10, 0, true, 11, false},
                          Case{40, 1, true, 40, true}}) {
        SCOPED_TRACE(::testing::Message() << c.orders << " keep " << c.keepCount);
        container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_)});
        db().exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders"));
        if (isCore()) core_->targetDb()->exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders"));
        seedOrders(c.orders);
        const auto list = controller();
        // Two further pages take 70 orders from 25 to 50 to 70; one takes 40 orders from 25 to 40.
        for (int page = 0; page < c.furtherPages; ++page) runTask(list->loadNextPage());
        // One more order arrived meanwhile: a kept count still shows as many rows, the new first.
        container().read(orderRepositoryProvider)->create(order(QStringLiteral("new"), 500));
        runTask(list->refresh(c.keepCount));
        EXPECT_EQ(shown(*list), c.shownAfter);
        EXPECT_EQ(ids(*list).front(), QStringLiteral("new"));
        EXPECT_EQ(list->loadedCount(), static_cast<int>(c.shownAfter));
        EXPECT_EQ(list->hasMore(), c.hasMore);
    }
}

// After a failed refresh the old rows stay visible but the paging position is reset. The next page
// is therefore fetched from offset 0 and replaces the rows instead of being appended to them.
TEST_P(OrdersControllerTest, AFailedRefreshKeepsTheListAndTheNextPageStartsAgainAtTheTop) {
    seedOrders(30);
    const auto list = controller();
    runTask(list->loadNextPage());
    const std::vector<QString> before = ids(*list);
    ASSERT_EQ(before.size(), 30u);
    gate_->failNext(QString());
    runTask(list->refresh(true));
    EXPECT_EQ(list->state().kind(), OrderListState::Kind::data);
    EXPECT_EQ(ids(*list), before);
    // Zero although 30 rows are still shown: the count describes the paging position, not the
    // visible list.
    EXPECT_EQ(list->loadedCount(), 0);
    // Forgets the fetches so far, so that the offsets below belong to the two retries.
    gate_->clear();
    runTask(list->loadNextPage());
    runTask(list->loadNextPage());
    EXPECT_EQ(gate_->offsets(), (std::vector<int>{0, 25}));
    EXPECT_EQ(ids(*list), before);  // nothing twice
    EXPECT_FALSE(list->hasMore());
}

// The position stays at 25 after the failure, so the retry brings the remaining 5 rows. The
// loading flag must fall too, or the list would look busy for good.
TEST_P(OrdersControllerTest, AFailedFurtherPageKeepsTheListAndMayBeTriedAgain) {
    seedOrders(30);
    const auto list = controller();
    gate_->failNext(QString());
    runTask(list->loadNextPage());
    EXPECT_EQ(shown(*list), 25u);
    EXPECT_EQ(list->state().kind(), OrderListState::Kind::data);
    EXPECT_FALSE(container().read(ordersLoadingMoreProvider.notifier)->state());
    runTask(list->loadNextPage());
    EXPECT_EQ(shown(*list), 30u);
}

// A list that could not be loaded must not be mistaken for a shop without orders, so each way of
// reading it reports the failure: the state, the optional value and the throwing accessors.
TEST_P(OrdersControllerTest, AFirstLoadThatFailsIsTheErrorValueNotAnEmptyList) {
    seedOrders(3);
    // Set before the controller is read, because that read starts the load that is to fail.
    gate_->failNext(QString());
    const auto list = controller();
    EXPECT_TRUE(list->state().hasError());
    EXPECT_FALSE(list->hasOrdersValue());
    EXPECT_FALSE(list->ordersValueOrNull().has_value());
    EXPECT_THROW(list->requiredOrders(), StateError);
    // Waiting for the first build passes the load's error on to the waiter.
    EXPECT_THROW(runTask(list->whenBuilt()), StateError);
    // A retry loads it.
    runTask(list->refresh(true));
    EXPECT_EQ(list->requiredOrders().size(), 3u);
    // With a list shown, a failing reload keeps it.
    gate_->failNext(QString());
    // An empty search text serves as a plain reload here, and this time there are 3 rows to keep.
    runTask(list->applySearch(QString()));
    EXPECT_EQ(list->requiredOrders().size(), 3u);
}

// The fetch counts add up over the steps. "all" and the empty text both mean no filter, so going
// from one to the other loads nothing, and neither does choosing "ready" twice. An unknown status
// is still queried and gives an empty list.
TEST_P(OrdersControllerTest, AStatusFilterReloadsOnlyWhenItChanges) {
    const auto repository = container().read(orderRepositoryProvider);
    repository->create(order(QStringLiteral("r1"), 1, QStringLiteral("ready")));
    repository->create(order(QStringLiteral("c1"), 2, QStringLiteral("created")));
    struct Step {
        const char* status;
        std::size_t fetches;
        std::vector<QString> ids;
        std::optional<QString> held;
    };
    const auto list = controller();
    // Leaves the first load out, so the first step can expect 0 fetches.
    gate_->clear();
    for (const Step& step : {Step{"all", 0, {"c1", "r1"}, std::nullopt}, Step{"ready", 1, {"r1"}, QStringLiteral("ready")},
                             Step{"ready", 1, {"r1"}, QStringLiteral("ready")}, Step{"all", 2, {"c1", "r1"}, std::nullopt},
                             Step{"", 2, {"c1", "r1"}, std::nullopt},
                             Step{"no_such_status", 3, {}, QStringLiteral("no_such_status")}}) {
        SCOPED_TRACE(step.status);
        runTask(list->applyFilter(QString::fromLatin1(step.status)));
        EXPECT_EQ(gate_->fetches().size(), step.fetches);
        EXPECT_EQ(ids(*list), step.ids);
        // No filter is held as an empty optional, not as the word "all".
        EXPECT_EQ(*container().read(ordersStatusFilterProvider.state), step.held);
    }
}

// The search narrows the counts while the chosen status does not: the list shows the one ready
// order, yet "all" still counts the customer's 4. Order "5" has no customer and drops out.
TEST_P(OrdersControllerTest, CountsFollowTheSearchButNotTheStatusFilter) {
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("k1"), QStringLiteral("Şükrü Öztürk")));
    const auto repository = container().read(orderRepositoryProvider);
    repository->create(order(QStringLiteral("1"), 1, QStringLiteral("created"), {}, QStringLiteral("k1")));
    repository->create(order(QStringLiteral("2"), 2, QStringLiteral("created"), {}, QStringLiteral("k1")));
    repository->create(order(QStringLiteral("3"), 3, QStringLiteral("ready"), {}, QStringLiteral("k1")));
    repository->create(order(QStringLiteral("4"), 4, QStringLiteral("shipped"), {}, QStringLiteral("k1")));
    repository->create(order(QStringLiteral("5"), 5, QStringLiteral("created")));
    const auto list = controller();
    runTask(list->applyFilter(QStringLiteral("ready")));
    // Plain "sukru" has to find "Şükrü", so the match ignores case and Turkish letter marks.
    runTask(list->applySearch(QStringLiteral("sukru")));
    EXPECT_EQ(ids(*list), (std::vector<QString>{"3"}));
    const std::map<QString, std::int64_t> expected{{"all", 4},   {"created", 2},   {"preparing", 0},
                                                   {"ready", 1}, {"delivered", 0}, {"cancelled", 0}};
    std::map<QString, std::int64_t> counts;
    // Compares the listed statuses alone. The shipped order has no entry of its own here but is
    // part of "all": 2 created, 1 ready and 1 shipped make 4.
    for (const auto& [status, count] : list->getStatusCounts()) {
        if (expected.count(status)) counts[status] = count;
    }
    EXPECT_EQ(counts, expected);
}

// In an SQL LIKE pattern % and _ are wildcards. Unescaped, "50%" would also find "yüzde 500" and
// "a_b" would find "axb", which is why each text has a near miss stored beside it. The quotes must
// not break the query either.
TEST_P(OrdersControllerTest, SearchSignsAndQuotesMatchLiterally) {
    const auto repository = container().read(orderRepositoryProvider);
    repository->create(order(QStringLiteral("p"), 1, QStringLiteral("created"), QStringLiteral("yüzde 50% indirim")));
    repository->create(order(QStringLiteral("q"), 2, QStringLiteral("created"), QStringLiteral("yüzde 500 indirim")));
    repository->create(order(QStringLiteral("u"), 3, QStringLiteral("created"), QStringLiteral("kod a_b")));
    repository->create(order(QStringLiteral("v"), 4, QStringLiteral("created"), QStringLiteral("kod axb")));
    repository->create(order(QStringLiteral("t"), 5, QStringLiteral("created"), QStringLiteral("O'Neil \"özel\"")));
    const auto list = controller();
    for (const auto& [text, expected] : std::vector<std::pair<QString, std::vector<QString>>>{
             {"50%", {"p"}}, {"a_b", {"u"}}, {"O'Neil", {"t"}}, {"\"özel\"", {"t"}}, {"%", {"p"}}, {"_", {"u"}}}) {
        SCOPED_TRACE(text.toStdString());
        runTask(list->applySearch(text));
        EXPECT_EQ(ids(*list), expected);
    }
}

// A sync pass refreshes the existing controller instead of replacing it, so the user keeps the
// place in the list.
TEST_P(OrdersControllerTest, ASyncPassThatPulledOrdersRefreshesTheShownList) {
    seedOrders(40);
    const auto list = controller();
    runTask(list->loadNextPage());
    ASSERT_EQ(shown(*list), 40u);
    container().read(orderRepositoryProvider)->create(order(QStringLiteral("pulled"), 900));
    gate_->clear();
    invalidateSyncedProviders(container(), [] { return true; }, QSet<QString>{QStringLiteral("order")});
    // The refresh triggered by the invalidation is finished only after the event queue has run.
    flushQueued();
    // The same controller, refreshed in one query of the shown length.
    EXPECT_EQ(controller(), list);
    // One query from the top for all 40 rows, not one per page.
    EXPECT_EQ(gate_->offsets(), (std::vector<int>{0}));
    EXPECT_EQ(shown(*list), 40u);
    EXPECT_EQ(ids(*list).front(), QStringLiteral("pulled"));
    // 41 orders exist now and 40 are shown, so the oldest has moved beyond the end.
    EXPECT_TRUE(list->hasMore());
}

// The provider throws while the repository is being built; the controller turns this into an empty
// optional instead of letting the error reach the screen.
TEST_P(OrdersControllerTest, AnUnreadableSettingsStoreGivesNoSettings) {
    EXPECT_TRUE(controller()->getSettings().has_value());
    container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_),
                                settingsRepositoryProvider.overrideWith(
                                    [](Ref&) -> std::shared_ptr<ISettingsRepository> { throw StateError("kilitli"); })});
    EXPECT_FALSE(controller()->getSettings().has_value());
}

// Runs each test once per database; listBackendName supplies the suffix that tells the two runs
// apart.
INSTANTIATE_TEST_SUITE_P(Databases, OrdersControllerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
