/*
 * Checks when the report providers query the database and when they answer from what they already
 * hold. Queries pass through a counting wrapper placed between the report service and the real
 * repository, so a test reads providers through the container and then compares the tallies. A
 * settable clock decides what "today" and "this month" mean, and the tests move it across midnight
 * or a month's end. The tests run on both list backends.
 */
#include <gtest/gtest.h>

#include <map>

#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "presentation/controllers/report_controller.h"
#include "providers/report_providers.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {
namespace {

// The file's own report repository, counting each query by name.
class CountingReports final : public IReportRepository {
public:
    // The tally is shared, not owned: each build of the service makes a new wrapper, and counts
    // must carry on across those builds.
    CountingReports(std::shared_ptr<IReportRepository> inner, std::shared_ptr<std::map<std::string, int>> calls)
        : inner_(std::move(inner)), calls_(std::move(calls)) {}

    ReportSummary getSummary(const DateRange& range) override {
        ++(*calls_)["summary"];
        return inner_->getSummary(range);
    }
    std::vector<DailyRevenue> getDailyRevenue(const DateRange& range) override {
        ++(*calls_)["daily"];
        return inner_->getDailyRevenue(range);
    }
    std::vector<DebtAgingRow> getDebtAging() override {
        ++(*calls_)["aging"];
        return inner_->getDebtAging();
    }
    std::vector<CategoryRevenue> getCategoryRevenue(const DateRange& range) override {
        ++(*calls_)["categories"];
        return inner_->getCategoryRevenue(range);
    }
    std::vector<ProductPerformance> getTopProducts(const DateRange& range, int limit) override {
        ++(*calls_)["top"];
        return inner_->getTopProducts(range, limit);
    }
    // Passed on without a tally, so calls() says nothing about VAT reads.
    std::vector<VatBreakdownRow> getVatBreakdown(const DateRange& range) override { return inner_->getVatBreakdown(range); }

private:
    std::shared_ptr<IReportRepository> inner_;
    std::shared_ptr<std::map<std::string, int>> calls_;
};

class ReportProvidersTest : public ListContainerTest {
protected:
    // The base fixture goes first because the container it prepares is then replaced by one
    // carrying the two overrides. `calls` is a copy of the shared pointer, so the service override
    // does not reach through `this`.
    void SetUp() override {
        ListContainerTest::SetUp();
        const auto calls = calls_;
        container_ = makeContainer(
            {reportServiceProvider.overrideWith([calls](Ref& ref) -> std::shared_ptr<ReportService> {
                 const std::shared_ptr<IReportRepository> inner = ref.watch(reportRepositoryProvider);
                 // Wrapping a null repository would crash at the first forwarded query, so the
                 // missing repository is passed on as a missing service.
                 if (!inner) return nullptr;
                 return std::make_shared<ReportService>(std::make_shared<CountingReports>(inner, calls));
             }),
             reportClockProvider.overrideWith([this](Ref&) {
                 // The deleter does nothing because the clock is a member of the fixture.
                 // Providers see the same object the tests change, so clock_.set() takes effect
                 // without a new container.
                 return std::shared_ptr<const Clock>(&clock_, [](const Clock*) {});
             })});
    }
    // A query that was not made reads as 0, since operator[] inserts a zero for a missing name.
    // The method can be const because the map sits behind a pointer.
    int calls(const char* name) const { return (*calls_)[name]; }
    // The connection whose tables the reports read differs by backend; statements meant to break a
    // read have to go here.
    SqliteConnection& shop() { return isCore() ? *core_->targetDb() : db(); }

    // Two minutes before midnight, so a small step forward changes the day.
    ManualClock clock_{Timestamp::fromLocal(2025, 3, 10, 23, 58)};
    const std::shared_ptr<std::map<std::string, int>> calls_ = std::make_shared<std::map<std::string, int>>();
};

// Ranges are compared by their bounds alone. Both ranges here cover 10 March 2025 and differ in
// preset, yet they lead to one provider object, one held result and one query.
TEST_P(ReportProvidersTest, EqualBoundsShareOneLoadWhateverThePreset) {
    const DateRange today = DateRange::today(clock_);
    const DateRange custom = DateRange::custom(QDate(2025, 3, 10), QDate(2025, 3, 10));
    ASSERT_EQ(custom.preset, DateRangePreset::custom);
    EXPECT_EQ(&reportSummaryProvider.of(today), &reportSummaryProvider.of(custom));
    const auto first = container().read(reportSummaryProvider.of(today));
    const auto second = container().read(reportSummaryProvider.of(custom));
    ASSERT_TRUE(first->value());
    EXPECT_EQ(first, second);
    EXPECT_EQ(calls("summary"), 1);
    // The custom range goes first this time, so sharing does not depend on which preset loaded the
    // data.
    container().read(dailyRevenueProvider.of(custom));
    container().read(dailyRevenueProvider.of(today));
    container().read(categoryRevenueProvider.of(today));
    container().read(topProductsProvider.of(custom));
    EXPECT_EQ(calls("daily"), 1);
    EXPECT_EQ(calls("categories"), 1);
    EXPECT_EQ(calls("top"), 1);
    container().read(agingSummaryProvider);
    container().read(debtAgingProvider);
    container().read(agingSummaryProvider);
    EXPECT_EQ(calls("aging"), 1);  // the summary is summed from the rows the tab reads
    // Rows read again take their summary with them.
    container().invalidate(debtAgingProvider);
    // The summary depends on the rows, so dropping the rows drops it too. The next read of the
    // summary alone fetches the rows again, which makes the second query.
    EXPECT_FALSE(container().exists(agingSummaryProvider));
    container().read(agingSummaryProvider);
    EXPECT_EQ(calls("aging"), 2);
}

// The key comes from the dates, so moving from 23:58 to 00:02 asks for a new range and the count
// goes from 1 to 2. The entry of 10 March stays held, and reading it again leaves the count at 2.
TEST_P(ReportProvidersTest, AfterMidnightTodayIsANewKeyAndYesterdayStays) {
    const DateRange before = DateRange::today(clock_);
    container().read(reportSummaryProvider.of(before));
    clock_.set(Timestamp::fromLocal(2025, 3, 11, 0, 2));
    const DateRange after = DateRange::today(clock_);
    EXPECT_FALSE(after == before);
    container().read(reportSummaryProvider.of(after));
    EXPECT_EQ(calls("summary"), 2);
    EXPECT_TRUE(container().exists(reportSummaryProvider.of(before)));
    container().read(reportSummaryProvider.of(before));
    EXPECT_EQ(calls("summary"), 2);
}

TEST_P(ReportProvidersTest, ASyncPassReloadsByTheKindsItChanged) {
    const DateRange month = DateRange::custom(QDate(2025, 3, 1), QDate(2025, 3, 31));
    // Addresses are enough here because of(month) gives back the same provider object for equal
    // bounds.
    const std::vector<const ProviderBase*> seven{&reportSummaryProvider.of(month), &dailyRevenueProvider.of(month),
                                                 &categoryRevenueProvider.of(month), &topProductsProvider.of(month),
                                                 &agingSummaryProvider, &debtAgingProvider, &reportControllerProvider};
    // Run before each case, since a case that reloads leaves the providers dropped and the next
    // one needs them present to prove anything.
    const auto readAll = [&] {
        container().read(reportSummaryProvider.of(month));
        container().read(dailyRevenueProvider.of(month));
        container().read(categoryRevenueProvider.of(month));
        container().read(topProductsProvider.of(month));
        container().read(agingSummaryProvider);
        container().read(debtAgingProvider);
        container().read(reportControllerProvider);
    };
    struct Case {
        const char* name;
        // No value and an empty set both mean that the changed kinds are unknown, so both reload.
        // With named kinds, one that matters is enough: "settings" alone keeps everything,
        // "settings" with "product" does not.
        std::optional<QSet<QString>> kinds;
        bool reloads;
    };
    const Case cases[] = {
        {"settings alone", QSet<QString>{QStringLiteral("settings")}, false},
        {"cash counts", QSet<QString>{QStringLiteral("cash_count"), QStringLiteral("installment")}, false},
        {"a sale", QSet<QString>{QStringLiteral("sale")}, true},
        {"a product among others", QSet<QString>{QStringLiteral("settings"), QStringLiteral("product")}, true},
        {"a cash expense", QSet<QString>{QStringLiteral("cash_expense")}, true},
        {"no kinds named", std::nullopt, true},
        {"an empty list", QSet<QString>{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readAll();
        invalidateSyncedProviders(container(), [] { return true; }, c.kinds);
        for (const ProviderBase* provider : seven) {
            EXPECT_EQ(container().exists(*provider), !c.reloads) << provider->name().toStdString();
        }
    }
}

TEST_P(ReportProvidersTest, TheControllerKeepsTheMonthItWasMadeIn) {
    clock_.set(Timestamp::fromLocal(2025, 3, 31, 23, 59));
    const std::shared_ptr<ReportController> controller = container().read(reportControllerProvider);
    const DateRange march = DateRange::custom(QDate(2025, 3, 1), QDate(2025, 3, 31));
    EXPECT_EQ(controller->range(), march);
    // Checked apart from the range, because the comparison above ignores the preset.
    EXPECT_EQ(controller->range().preset, DateRangePreset::thisMonth);
    ASSERT_TRUE(controller->state().value()) << controller->state().errorMessage().toStdString();
    EXPECT_EQ(controller->state().value()->summary.range, march);
    // The clock is now in April and another report is read for the new day, yet the controller
    // held by the container still answers with March.
    clock_.set(Timestamp::fromLocal(2025, 4, 2, 9, 0));
    container().read(reportSummaryProvider.of(DateRange::today(clock_)));
    EXPECT_EQ(container().read(reportControllerProvider)->range(), march);
}

TEST_P(ReportProvidersTest, AFailedReadIsTheErrorStateUntilRetried) {
    const DateRange month = DateRange::custom(QDate(2025, 3, 1), QDate(2025, 3, 31));
    shop().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    shop().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
    const auto failed = container().read(reportSummaryProvider.of(month));
    EXPECT_TRUE(failed->hasError());
    // This was the first read for the month, so there is no earlier value to fall back on.
    EXPECT_FALSE(failed->latest());
    EXPECT_FALSE(failed->errorMessage().isEmpty());
    EXPECT_TRUE(container().read(reportControllerProvider)->state().hasError());
    shop().execute(QStringLiteral("ALTER TABLE sales_away RENAME TO sales"));
    EXPECT_EQ(container().read(reportSummaryProvider.of(month)), failed);  // no retry of its own
    // The error is held like a value: even with the table back, a read returns the same failed
    // state until this key is invalidated.
    reportSummaryProvider.invalidate(container(), month);
    EXPECT_TRUE(container().read(reportSummaryProvider.of(month))->value());
}

INSTANTIATE_TEST_SUITE_P(Files, ReportProvidersTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
