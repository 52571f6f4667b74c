/*
 * Follows the values a screen reads: an AsyncValue moving between loading, data and error, and
 * family members built, kept and rebuilt in a ProviderContainer. The provider tests share the
 * global `builds` counter, whose number goes into each built string, so within a test a rebuilt
 * member differs from its earlier text and comparing strings tells kept from rebuilt. `summary`
 * watches member 1 and so shows whether an invalidation reaches what depends on a member. Each
 * test that reads these providers first sets the counter to 0 and uses its own container.
 */
#include <gtest/gtest.h>

#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_family.h"

namespace korvala {
namespace {

TEST(AsyncValue, LoadingAndErrorKeepTheLastDataButOnlyDataIsTheValue) {
    const auto shown = AsyncValue<int>::data(7);
    const auto reloading = shown.toLoading();
    // Made from the reloading value, not from `shown`, so the 7 has to survive two steps: data 7,
    // loading with latest 7, error with latest 7.
    const auto failed = reloading.toError(QStringLiteral("Bağlantı yok"));
    struct Row {
        const char* name;
        AsyncValue<int> value;
        AsyncValue<int>::Kind kind;
        std::optional<int> current;
        std::optional<int> latest;
    };
    const std::vector<Row> rows{
        {"first load", AsyncValue<int>::loading(), AsyncValue<int>::Kind::loading, std::nullopt, std::nullopt},
        {"data", shown, AsyncValue<int>::Kind::data, 7, 7},
        {"reload", reloading, AsyncValue<int>::Kind::loading, std::nullopt, 7},
        {"failed reload", failed, AsyncValue<int>::Kind::error, std::nullopt, 7},
        {"failed first load", AsyncValue<int>::error(QStringLiteral("x")), AsyncValue<int>::Kind::error, std::nullopt,
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.kind(), row.kind);
        EXPECT_EQ(row.value.value(), row.current);
        EXPECT_EQ(row.value.latest(), row.latest);
    }
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("Bağlantı yok"));
}

int builds = 0;
const ProviderFamily<QString, int> customerName{
    QStringLiteral("customerName"),
    [](Ref&, const int& id) {
        // One count over all ids: reading 1 and then 2 gives #1 and #2, and rebuilding 2 gives #3.
        ++builds;
        return std::make_shared<QString>(QStringLiteral("Müşteri %1 #%2").arg(id).arg(builds));
    },
    [](const int& id) { return QString::number(id); }};
const Provider<QString> summary{QStringLiteral("summary"), [](Ref& ref) {
                                    return std::make_shared<QString>(*ref.watch(customerName.of(1)) + "+");
                                }};

TEST(ProviderFamily, OneProviderPerArgumentInvalidatedAloneOrAll) {
    builds = 0;
    ProviderContainer container;
    EXPECT_EQ(&customerName.of(1), &customerName.of(1));
    EXPECT_EQ(customerName.of(2).name(), QStringLiteral("customerName(2)"));
    const QString firstOne = *container.read(customerName.of(1));
    const QString firstTwo = *container.read(customerName.of(2));
    const QString firstSummary = *container.read(summary);
    customerName.invalidate(container, 2);
    EXPECT_EQ(*container.read(customerName.of(1)), firstOne);
    EXPECT_NE(*container.read(customerName.of(2)), firstTwo);
    EXPECT_EQ(*container.read(summary), firstSummary);
    customerName.invalidate(container, 99);  // never read: nothing happens
    // Member 1 goes too and takes `summary` with it, because `summary` was built from it.
    customerName.invalidateAll(container);
    EXPECT_FALSE(container.exists(summary));
    EXPECT_NE(*container.read(customerName.of(1)), firstOne);
}

TEST(ProviderContainerByName, InvalidatesWhatWasBuiltAndIgnoresUnknownNames) {
    builds = 0;
    ProviderContainer container;
    const QString before = *container.read(summary);
    EXPECT_EQ(container.invalidateByName(QStringLiteral("noSuchProvider")), 0);
    // A well-formed member name still counts as unknown here, since only member 1 was built,
    // through `summary`.
    EXPECT_EQ(container.invalidateByName(QStringLiteral("customerName(5)")), 0);
    EXPECT_TRUE(container.exists(summary));
    // The result is 1 although `summary` goes as well: dependents are not counted.
    EXPECT_EQ(container.invalidateByName(QStringLiteral("customerName(1)")), 1);
    EXPECT_FALSE(container.exists(summary));
    EXPECT_NE(*container.read(summary), before);
}

}  // namespace
}  // namespace korvala
