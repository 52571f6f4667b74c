/*
 * Fills a ProviderContainer with providers that carry known names, runs invalidateSyncedProviders
 * on it and works out from what still exists which ones were dropped. One table drives both sides:
 * the fixture builds a provider or family per row, and the expected set of a case is computed from
 * the group numbers in the same rows. A dropped provider is seen as one that no longer exists, so
 * everything has to be read before the call. The second test swaps in a container with overridden
 * screen actions, to hold the orders refresh open while it looks at the order details.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTest>
#include <map>
#include <set>

#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_family.h"
#include "support/posted_calls.h"

namespace korvala::testing {
namespace {

// Providers of screens under the names the refresh knows, with the groups that name them.
struct Probe {
    const char* name;
    // Numbers that tie a row to the groups listed by the cases below. A row may stand in several:
    // topProductsProvider has 2 and 11, so both a product and a refund are expected to drop it. An
    // empty set marks a row that no case may drop, not even the ones that refresh everything.
    std::set<int> groups;
    bool isFamily = false;
};

// Row order matters for the rows that are not families: the second of them becomes plain_[1],
// which a test below looks up by position.
const std::vector<Probe>& probes() {
    static const std::vector<Probe> table{
        {"settingsProvider", {1}}, {"settingsNotifierProvider", {1}},
        {"productsControllerProvider", {2}}, {"ordersProductsControllerProvider", {2}}, {"productInventorySummaryProvider", {2}},
        {"topProductsProvider", {2, 11}, true},
        {"customersControllerProvider", {3}}, {"collectionCustomersControllerProvider", {3}}, {"debtorsProvider", {3}},
        {"customerDetailProvider", {4}, true}, {"customerActiveAdvancesProvider", {4, 8}, true},
        {"ordersControllerProvider", {5}}, {"orderDetailProvider", {5}, true}, {"orderPaymentInfoProvider", {5}, true},
        {"salesHistoryControllerProvider", {6}}, {"saleDetailProvider", {6}, true},
        {"planInstallmentsProvider", {7}, true}, {"upcomingInstallmentsProvider", {7}},
        {"warehousesProvider", {8}}, {"customerPriceCutsProvider", {8}, true}, {"allActiveEscrowsProvider", {8}},
        {"endOfDayReportProvider", {9}, true},
        {"gibInvoiceListProvider", {10}}, {"saleInvoiceProvider", {10}, true},
        {"reportControllerProvider", {11}}, {"agingSummaryProvider", {11}}, {"reportSummaryProvider", {11}, true},
        {"dashboardProvider", {12}},
        {"unrelatedProvider", {}},
    };
    return table;
}

class SyncedProvidersRefreshTest : public ::testing::Test {
protected:
    SyncedProvidersRefreshTest() {
        for (const Probe& probe : probes()) {
            const QString name = QString::fromLatin1(probe.name);
            if (probe.isFamily) {
                // The cached value is irrelevant here; just the existence of an entry is checked.
                // The last function turns an argument into its key, so "a" and "b" become two
                // separate entries.
                families_.push_back(std::make_unique<ProviderFamily<int, QString>>(
                    name, [](Ref&, const QString&) { return std::make_shared<int>(0); }, [](const QString& arg) { return arg; }));
            } else {
                plain_.push_back(std::make_unique<Provider<int>>(name, [](Ref&) { return std::make_shared<int>(0); }));
            }
        }
    }
    // The container goes before the providers it has read. Reverse member destruction gives the
    // same order as long as container_ is declared last; the explicit reset keeps it if the
    // members are moved.
    ~SyncedProvidersRefreshTest() override { container_.reset(); }

    // Creates the entries whose absence later counts as invalidated. Without this step a provider
    // that was never read would look the same as a dropped one.
    void readAll() {
        for (const auto& provider : plain_) container_->read(*provider);
        for (const auto& family : families_) {
            container_->read(family->of(QStringLiteral("a")));
            container_->read(family->of(QStringLiteral("b")));
        }
    }
    // Names whose providers were invalidated.
    std::set<std::string> invalidated() const {
        std::set<std::string> names;
        for (const auto& provider : plain_)
            if (!container_->exists(*provider)) names.insert(provider->name().toStdString());
        // A family counts once both of its entries are gone. If one of the two survived, the name
        // would be missing from the result and a case that expects it would fail.
        for (const auto& family : families_)
            if (!container_->exists(family->of(QStringLiteral("a"))) && !container_->exists(family->of(QStringLiteral("b"))))
                names.insert(family->name().toStdString());
        return names;
    }
    // A row that matches through two groups is still listed once, because the result is a set: for
    // {2, 11}, topProductsProvider matches twice and appears once.
    static std::set<std::string> namesOf(const std::set<int>& groups) {
        std::set<std::string> names;
        for (const Probe& probe : probes())
            for (int group : probe.groups)
                if (groups.contains(group)) names.insert(probe.name);
        return names;
    }

    // Held by pointer, so a provider keeps its address while the vector grows.
    std::vector<std::unique_ptr<Provider<int>>> plain_;
    std::vector<std::unique_ptr<ProviderFamily<int, QString>>> families_;
    std::unique_ptr<ProviderContainer> container_ = std::make_unique<ProviderContainer>();
};

TEST_F(SyncedProvidersRefreshTest, touchedKindsRefreshTheirGroupsOnly) {
    struct Case {
        const char* name;
        // No value and an empty set are different inputs with the same expected outcome: every
        // group is refreshed.
        std::optional<QSet<QString>> kinds;
        std::set<int> groups;
    };
    const std::set<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Kinds have to match as whole names: "products" and "sale_item" drop nothing, although
    // "product" is a known kind. Several kinds give the union of their groups.
    const std::vector<Case> cases{
        {"refund", QSet<QString>{QStringLiteral("refund")}, {6, 9, 11, 12}},
        {"protocol instalment kind", QSet<QString>{QStringLiteral("customer_installment")}, {7}},
        {"warehouse movement", QSet<QString>{QStringLiteral("warehouse_hazelnut_movement")}, {8}},
        {"company", QSet<QString>{QStringLiteral("company")}, {1}},
        {"product", QSet<QString>{QStringLiteral("product")}, {2, 11}},
        {"customer", QSet<QString>{QStringLiteral("customer")}, {3, 4, 11, 12}},
        {"order", QSet<QString>{QStringLiteral("order")}, {5, 9, 11, 12}},
        {"invoice and cash count", QSet<QString>{QStringLiteral("gib_invoice"), QStringLiteral("cash_count")}, {9, 10, 12}},
        {"no partial names", QSet<QString>{QStringLiteral("products"), QStringLiteral("sale_item")}, {}},
        {"reset notice", QSet<QString>{QStringLiteral("system_reset")}, {}},
        {"empty set", QSet<QString>{}, all},
        {"none", std::nullopt, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back what the previous case dropped; otherwise its names would show up again in
        // this case's result.
        readAll();
        invalidateSyncedProviders(*container_, [] { return true; }, c.kinds);
        // Comparing whole sets catches a provider dropped by mistake as well as one left behind.
        // No event loop runs in between, so with the default screen actions the order details must
        // already be gone when the call returns.
        EXPECT_EQ(invalidated(), namesOf(c.groups));
    }
}

TEST_F(SyncedProvidersRefreshTest, theOrderDetailsWaitForTheOrdersRefreshAndACallerStillAlive) {
    const std::set<std::string> details{"orderDetailProvider", "orderPaymentInfoProvider"};
    for (const bool isAliveAtTheEnd : {true, false}) {
        SCOPED_TRACE(isAliveAtTheEnd ? "alive" : "disposed");
        bool isRefreshing = true;
        bool hasRefreshEnded = false;
        int refreshes = 0;
        int reloads = 0;
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            syncedScreenActionsProvider.overrideWithValue(std::make_shared<SyncedScreenActions>(SyncedScreenActions{
                [&reloads] { ++reloads; },
                [&]() -> QCoro::Task<> {
                    // Counted before the first suspension, so the start of the refresh is visible
                    // as soon as the call under test returns.
                    ++refreshes;
                    while (isRefreshing) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                    hasRefreshEnded = true;
                }}))});
        readAll();
        bool isAlive = true;
        invalidateSyncedProviders(*container_, [&isAlive] { return isAlive; }, std::nullopt);

        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(reloads, 1);
        // plain_[1] is settingsNotifierProvider, the second row of the table that is not a family.
        EXPECT_TRUE(container_->exists(*plain_[1])) << "the settings notifier is reloaded, not rebuilt";
        // The refresh is still held open by isRefreshing, so the details must not have been
        // dropped yet.
        for (const std::string& name : details) EXPECT_FALSE(invalidated().contains(name)) << name;
        // Both flags change before the event loop runs again, so the waiting coroutine finds the
        // caller's final state when it resumes.
        isAlive = isAliveAtTheEnd;
        isRefreshing = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return hasRefreshEnded; }, 60'000));
        // The flag is set inside the refresh itself, while the code awaiting it continues
        // afterwards. Draining the posted calls lets that continuation finish before the result is
        // read.
        ASSERT_TRUE(drainPostedCalls());
        for (const std::string& name : details) EXPECT_EQ(invalidated().contains(name), isAliveAtTheEnd) << name;
    }
}

}  // namespace
}  // namespace korvala::testing
