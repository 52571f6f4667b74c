/*
 * Drives the paged customer lists on both storage backends through paging, filtering, searching
 * and adding. Fetches pass through gate_, which records their offsets and can hold, release or
 * fail the fetch of a given search text, so a test decides which one ends first. A controller
 * starts its first fetch when its provider is read; a changed query or an invalidation disposes
 * it, and reading the provider again gives a new one. Tests therefore keep the old pointer to
 * check isDisposed(). Invalidation after an add is queued and runs in flushQueued().
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "platform/errors.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "support/holding_fetch_gate.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

class CustomersControllerTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        // Replaces the base container before a test reads anything, so that even the first fetch
        // of a list goes through gate_.
        container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_)});
    }

    // Numbers are padded to four digits so that names sort as text in numeric order: "Müşteri
    // 0002" comes before "Müşteri 0010". That holds for up to 10000 customers.
    void seedNumbered(int count, const QString& prefix = QStringLiteral("Müşteri")) {
        const auto repository = container().read(customerRepositoryProvider);
        inOneTransaction([&] {
            for (int i = 0; i < count; ++i) {
                repository->create(customer(QStringLiteral("c-%1").arg(i, 4, 10, QLatin1Char('0')),
                                            QStringLiteral("%1 %2").arg(prefix).arg(i, 4, 10, QLatin1Char('0'))));
            }
        });
    }
    // Builds the controller if none is alive. After an invalidation the result is another object
    // than the one returned earlier.
    std::shared_ptr<CustomersController> list(const StateNotifierProvider<CustomersController>& provider) {
        return container().read(provider.notifier);
    }
    // An empty result means either an empty list or no items loaded yet; a test that cares has to
    // look at state() as well.
    static std::vector<QString> names(const CustomersController& controller) {
        std::vector<QString> result;
        if (const auto& items = controller.state().latest()) {
            for (const CustomerEntity& entity : *items) result.push_back(entity.name);
        }
        return result;
    }
    static std::size_t shown(const CustomersController& controller) {
        return controller.state().latest() ? controller.state().latest()->size() : 0;
    }
    void setText(const StateNotifierProvider<StateController<QString>>& provider, const QString& text) {
        container().read(provider.notifier)->setState(text);
    }
    // Runs what has been posted to the event loop, such as the continuation of a released fetch or
    // the invalidation after a write.
    void flushQueued() { QCoreApplication::processEvents(); }

    const std::shared_ptr<HoldingFetchGate> gate_ = std::make_shared<HoldingFetchGate>();
};

TEST_P(CustomersControllerTest, PagesOfFiftyEndOnAShortOrEmptyPage) {
    struct Case {
        int matches;
        std::vector<std::size_t> sizes;
        std::vector<int> offsets;
    };
    // With 120 matches the third page brings 20 and, being short, ends the list. With 100 the
    // second page is full, so it takes a third fetch at offset 100, which comes back empty, to
    // learn that nothing is left.
    for (const Case& c : {Case{120, {50, 100, 120}, {0, 50, 100}}, Case{100, {50, 100, 100}, {0, 50, 100}}}) {
        SCOPED_TRACE(c.matches);
        // The old container goes before its rows do, so no list from the previous case is still
        // alive when the next one is seeded.
        container_.reset();
        db().exec(QStringLiteral("DELETE FROM customers WHERE id != ''"));
        // The core backend keeps customers in a database of its own, which has to be emptied too.
        if (isCore()) core_->targetDb()->exec(QStringLiteral("DELETE FROM ledger_entries; DELETE FROM customers"));
        container_ = makeContainer({listFetchGateProvider.overrideWithValue(gate_)});
        seedNumbered(c.matches);
        // gate_ is shared by both cases. It is cleared before the list is read, because that read
        // already records offset 0.
        gate_->clear();
        const auto controller = list(salesCustomersControllerProvider);
        std::vector<std::size_t> sizes{shown(*controller)};
        EXPECT_TRUE(controller->hasMoreData());
        for (int page = 0; page < 2; ++page) {
            runTask(controller->loadNextPage());
            sizes.push_back(shown(*controller));
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(gate_->offsets(), c.offsets);
        EXPECT_FALSE(controller->hasMoreData());
        // The first name is still in front after three fetches: pages are appended and do not
        // replace one another.
        EXPECT_EQ(names(*controller).front(), QStringLiteral("Müşteri 0000"));
    }
}

TEST_P(CustomersControllerTest, ANextPageWhileOneLoadsOrAfterTheLastLeavesTheFlagAlone) {
    // 70 makes one full page of 50 and a short one of 20, so a single further page ends the list.
    seedNumbered(70);
    const auto controller = list(ordersCustomersControllerProvider);
    const auto flag = container().read(customerLoadingMoreProvider.notifier);
    std::vector<bool> flagChanges;
    // With false the listener is not told the present value, so flagChanges starts empty and holds
    // changes only.
    const ListenerSubscription subscription =
        flag->addListener([&](const bool& value) { flagChanges.push_back(value); }, false);

    // Keeps the fetch at offset 50 pending, so that the next call meets a page still loading.
    gate_->hold(QString(), 50);
    auto first = controller->loadNextPage();
    // The flag is already up although the task has not been passed to runTask(): loadNextPage()
    // starts working when it is called.
    EXPECT_EQ(flagChanges, (std::vector<bool>{true}));
    runTask(controller->loadNextPage());  // one is loading: nothing happens
    EXPECT_EQ(flagChanges, (std::vector<bool>{true}));
    gate_->release(QString(), 50);
    runTask(std::move(first));
    EXPECT_EQ(flagChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(shown(*controller), 70u);

    runTask(controller->loadNextPage());  // after the short page
    EXPECT_EQ(flagChanges, (std::vector<bool>{true, false}));
    // Two offsets for four loads, the build included, show that neither of the superfluous calls
    // reached the gate.
    EXPECT_EQ(gate_->offsets(), (std::vector<int>{0, 50}));
}

TEST_P(CustomersControllerTest, PickerListsGoAToZWhileThePageFiltersAndSorts) {
    const auto repository = container().read(customerRepositoryProvider);
    repository->create(customer(QStringLiteral("c1"), QStringLiteral("Zeynep"), {}, -50.0));
    repository->create(customer(QStringLiteral("c2"), QStringLiteral("Ali"), {}, 20.0));
    repository->create(customer(QStringLiteral("c3"), QStringLiteral("Cem"), {}, -300.0));
    repository->create(customer(QStringLiteral("c4"), QStringLiteral("Berk"), {}, 0.0));
    // A debt is a negative balance here. The filter keeps Zeynep (-50) and Cem (-300) and drops
    // Ali (20) and Berk (0); highestDebt then puts -300 ahead of -50.
    container().read(customerBalanceFilterProvider.notifier)->setState(CustomerBalanceFilter::debt);
    container().read(customerSortOptionProvider.notifier)->setState(CustomerSortOption::highestDebt);

    EXPECT_EQ(names(*list(customersControllerProvider)), (std::vector<QString>{"Cem", "Zeynep"}));
    // The same filter and sort are still set, yet these three lists show all four customers by
    // name.
    for (const auto* provider : {&salesCustomersControllerProvider, &ordersCustomersControllerProvider,
                                 &collectionCustomersControllerProvider}) {
        SCOPED_TRACE(provider->notifier.name().toStdString());
        EXPECT_EQ(names(*list(*provider)), (std::vector<QString>{"Ali", "Berk", "Cem", "Zeynep"}));
    }
}

TEST_P(CustomersControllerTest, OnlyTheLongerSearchLandsWhicheverFetchEndsFirst) {
    const auto repository = container().read(customerRepositoryProvider);
    repository->create(customer(QStringLiteral("c1"), QStringLiteral("Ayşe Yılmaz")));
    repository->create(customer(QStringLiteral("c2"), QStringLiteral("Aykut Demir")));
    repository->create(customer(QStringLiteral("c3"), QStringLiteral("Ayşegül Kaya")));
    for (const bool shortEndsFirst : {true, false}) {
        SCOPED_TRACE(shortEndsFirst);
        // The second round would otherwise start with "ayş" left over from the first.
        setText(salesCustomerSearchQueryProvider, QString());
        // Both holds are placed before the text changes, because building a list starts its fetch
        // at once.
        gate_->hold(QStringLiteral("ay"));
        gate_->hold(QStringLiteral("ayş"));
        setText(salesCustomerSearchQueryProvider, QStringLiteral("ay"));
        // This read starts the "ay" fetch. Without it no older controller would exist to compete
        // with the newer one.
        const auto older = list(salesCustomersControllerProvider);
        setText(salesCustomerSearchQueryProvider, QStringLiteral("ayş"));
        const auto newer = list(salesCustomersControllerProvider);
        EXPECT_NE(older, newer);
        // The older list is gone while its fetch is still held, so its result must find no list to
        // land in.
        EXPECT_TRUE(older->isDisposed());
        if (shortEndsFirst) {
            gate_->release(QStringLiteral("ay"));
            gate_->release(QStringLiteral("ayş"));
        } else {
            gate_->release(QStringLiteral("ayş"));
            gate_->release(QStringLiteral("ay"));
        }
        // Lets both released fetches run to their end before the list is judged.
        flushQueued();
        const auto current = list(salesCustomersControllerProvider);
        EXPECT_EQ(current, newer);
        // "ay" matches Aykut Demir too, so his absence shows that the shorter search did not
        // overwrite the longer one.
        EXPECT_EQ(names(*current), (std::vector<QString>{"Ayşe Yılmaz", "Ayşegül Kaya"}));
    }
}

TEST_P(CustomersControllerTest, SearchTextsWithPatternCharactersMatchLiterally) {
    const auto repository = container().read(customerRepositoryProvider);
    repository->create(customer(QStringLiteral("c1"), QStringLiteral("100% Tekstil")));
    repository->create(customer(QStringLiteral("c2"), QStringLiteral("1000 Tekstil")));
    repository->create(customer(QStringLiteral("c3"), QStringLiteral("A_B Ltd")));
    repository->create(customer(QStringLiteral("c4"), QStringLiteral("AXB Ltd")));
    struct Case {
        QString text;
        std::vector<QString> names;
    };
    // % and _ are wildcards in LIKE. Left unescaped, "100%" would also find "1000 Tekstil" and
    // "a_b" would also find "AXB Ltd". A lone backslash or quote must find nothing and must not
    // break the query.
    for (const Case& c : {Case{"100%", {"100% Tekstil"}}, Case{"a_b", {"A_B Ltd"}}, Case{"\\", {}},
                          Case{"'", {}}}) {
        SCOPED_TRACE(c.text.toStdString());
        setText(collectionCustomerSearchQueryProvider, c.text);
        EXPECT_EQ(names(*list(collectionCustomersControllerProvider)), c.names);
    }
}

TEST_P(CustomersControllerTest, AddingRefusesDuplicatesAndInvalidatesOneStepLater) {
    const auto repository = container().read(customerRepositoryProvider);
    repository->create(customer(QStringLiteral("c1"), QStringLiteral("AYŞE KAYA"), QStringLiteral("+905321112233")));
    // The lists and the summary are all read now, so that each has something to lose when the add
    // invalidates providers.
    const auto controller = list(salesCustomersControllerProvider);
    const auto page = list(customersControllerProvider);
    const auto orders = list(ordersCustomersControllerProvider);
    const auto summary = container().read(customerBalanceSummaryProvider);

    try {
        // Same name in another case and same phone: refused even though the last argument is true.
        runTask(controller->addCustomer(customer(QStringLiteral("n1"), QStringLiteral("ayşe kaya"),
                                                 QStringLiteral("+905321112233")),
                                        true));
        ADD_FAILURE() << "duplicate stored";
    } catch (const DuplicateCustomerException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bu isim ve telefon numarasına sahip müşteri zaten kayıtlı: AYŞE KAYA "
                                                  "(+905321112233)"));
    }
    try {
        // Same phone under another name: refused without that argument, accepted further down when
        // it is true.
        runTask(controller->addCustomer(
            customer(QStringLiteral("n2"), QStringLiteral("MEHMET"), QStringLiteral("+905321112233"))));
        ADD_FAILURE() << "phone conflict stored";
    } catch (const CustomerPhoneConflictException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bu telefon numarası başka bir müşteride kayıtlı: AYŞE KAYA"));
    }
    // Neither refusal may have asked for a sync or left a row behind.
    EXPECT_EQ(syncRequests(), 0);
    EXPECT_FALSE(repository->exists(QStringLiteral("n2")));

    runTask(controller->addCustomer(
        customer(QStringLiteral("n2"), QStringLiteral("MEHMET"), QStringLiteral("+905321112233")), true));
    // The controller that wrote has already reloaded itself and shows both customers before it is
    // disposed.
    EXPECT_EQ(names(*controller), (std::vector<QString>{"AYŞE KAYA", "MEHMET"}));
    // The caller has its result before anything is invalidated.
    EXPECT_FALSE(controller->isDisposed());
    EXPECT_EQ(syncRequests(), 0);
    // The queued step runs here; it disposes the lists and makes the sync request.
    flushQueued();
    EXPECT_TRUE(controller->isDisposed());
    EXPECT_TRUE(orders->isDisposed());
    EXPECT_FALSE(page->isDisposed());  // only the list that wrote, and the pickers' lists
    EXPECT_FALSE(container().exists(customerBalanceSummaryProvider));
    EXPECT_EQ(syncRequests(), 1);
    EXPECT_EQ(names(*list(salesCustomersControllerProvider)), (std::vector<QString>{"AYŞE KAYA", "MEHMET"}));
}

TEST_P(CustomersControllerTest, AStoredCustomerSucceedsWhenOnlyTheReloadFails) {
    const auto controller = list(customersControllerProvider);
    // The list has made its first fetch by now, so the failure hits the reload that follows the
    // write.
    gate_->failNext(QString());
    // Must return without throwing: the customer is stored, and the failed reload shows only in
    // the list's state.
    runTask(controller->addCustomer(customer(QStringLiteral("n1"), QStringLiteral("SELİN"))));
    EXPECT_TRUE(container().read(customerRepositoryProvider)->exists(QStringLiteral("n1")));
    EXPECT_TRUE(controller->state().hasError());
    EXPECT_EQ(controller->state().errorMessage(), QStringLiteral("disk okunamadı"));
    flushQueued();
    EXPECT_TRUE(controller->isDisposed());
    EXPECT_EQ(syncRequests(), 1);
    // failNext() covers a single fetch, so the rebuilt list loads normally and shows the new
    // customer.
    EXPECT_EQ(names(*list(customersControllerProvider)), (std::vector<QString>{"SELİN"}));
}

TEST_P(CustomersControllerTest, AWriteWaitsForTheBuildAndFailsWithAFailedOne) {
    gate_->hold(QStringLiteral("ali"));
    setText(ordersCustomerSearchQueryProvider, QStringLiteral("ali"));
    const auto controller = list(ordersCustomersControllerProvider);
    // An ASSERT, because the rest says nothing about waiting unless the build is still pending
    // here.
    ASSERT_TRUE(controller->state().isLoading());
    // Started while the list is loading; it can finish only once the held fetch is released.
    auto check = controller->checkDuplicates(QStringLiteral("ALİ"), QString());
    gate_->release(QStringLiteral("ali"));
    EXPECT_EQ(runTask(std::move(check)).status, CustomerDuplicateStatus::none);

    // A failed build is the list's error; a write on it fails with it and writes nothing.
    auto broken = makeContainer({customerSearchServiceProvider.overrideWith(
        [](Ref&) -> std::shared_ptr<CustomerSearchService> { throw StateError(QStringLiteral("arama kapalı")); })});
    const auto failed = broken->read(customersControllerProvider.notifier);
    EXPECT_TRUE(failed->state().hasError());
    EXPECT_EQ(failed->state().errorMessage(), QStringLiteral("arama kapalı"));
    try {
        runTask(failed->addCustomer(customer(QStringLiteral("n9"), QStringLiteral("YENİ"))));
        ADD_FAILURE() << "stored on a failed list";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("arama kapalı"));
    }
    // Asked through the fixture's own container, whose providers are unaffected by the override
    // above.
    EXPECT_FALSE(container().read(customerRepositoryProvider)->exists(QStringLiteral("n9")));
}

INSTANTIATE_TEST_SUITE_P(Backends, CustomersControllerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
