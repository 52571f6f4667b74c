#include <gtest/gtest.h>

#include <QStringList>

#include "platform/errors.h"
#include "platform/state/provider_container.h"

namespace korvala {
namespace {

// Records builds, disposals and observer calls in one log, so orders can be compared.
class EventLog : public ProviderObserver {
public:
    void didAddProvider(const ProviderBase& provider) override { events.append("add:" + provider.name()); }
    void didUpdateProvider(const ProviderBase& provider) override { events.append("update:" + provider.name()); }
    void didDisposeProvider(const ProviderBase& provider) override { events.append("dispose:" + provider.name()); }
    QStringList take() { return std::exchange(events, {}); }
    QStringList events;
};

struct Value {
    QString text;
    int generation = 0;
};

// base <- middle <- top (each watches the one before); reader only reads base.
class ProviderGraph : public ::testing::Test {
protected:
    std::shared_ptr<Value> make(Ref& ref, const QString& text) {
        const int generation = ++builds[ref.provider().name()];
        ref.onDispose([this, name = ref.provider().name()] { log->events.append("onDispose:" + name); });
        return std::make_shared<Value>(Value{text, generation});
    }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::map<QString, int> builds;
    const Provider<Value> base{"base", [this](Ref& ref) { return make(ref, "b"); }};
    const Provider<Value> middle{"middle", [this](Ref& ref) { return make(ref, ref.watch(base)->text + "m"); }};
    const Provider<Value> top{"top", [this](Ref& ref) { return make(ref, ref.watch(middle)->text + "t"); }};
    const Provider<Value> reader{"reader", [this](Ref& ref) { return make(ref, ref.read(base)->text + "r"); }};
};

TEST_F(ProviderGraph, BuildsLazilyOnceAndInDependencyOrder) {
    ProviderContainer container({}, {log});
    EXPECT_FALSE(container.exists(base));
    EXPECT_EQ(container.read(top)->text, "bmt");
    EXPECT_EQ(container.read(top), container.read(top));
    EXPECT_EQ(builds, (std::map<QString, int>{{"base", 1}, {"middle", 1}, {"top", 1}}));
    EXPECT_EQ(log->take(), (QStringList{"add:base", "add:middle", "add:top"}));
}

TEST_F(ProviderGraph, InvalidateDisposesWatchersLatestFirstAndRebuildsLazily) {
    ProviderContainer container({}, {log});
    const auto oldTop = container.read(top);
    const auto oldReader = container.read(reader);
    log->take();

    container.invalidate(base);
    EXPECT_EQ(log->take(), (QStringList{"onDispose:top", "dispose:top", "onDispose:middle", "dispose:middle",
                                        "onDispose:base", "dispose:base"}));
    EXPECT_FALSE(container.exists(middle));
    EXPECT_TRUE(container.exists(reader)) << "read is not watch";
    EXPECT_EQ(container.read(reader), oldReader);

    const auto newTop = container.read(top);
    EXPECT_NE(newTop, oldTop);
    EXPECT_EQ(newTop->generation, 2);
    EXPECT_EQ(log->take(), (QStringList{"update:base", "update:middle", "update:top"}));

    container.invalidate(middle);
    EXPECT_EQ(log->take(), (QStringList{"onDispose:top", "dispose:top", "onDispose:middle", "dispose:middle"}));
    EXPECT_TRUE(container.exists(base));
}

TEST_F(ProviderGraph, ContainerEndDisposesInReverseBuildOrder) {
    {
        ProviderContainer container({}, {log});
        container.read(reader);
        container.read(top);
        log->take();
    }
    EXPECT_EQ(log->take(), (QStringList{"onDispose:top", "dispose:top", "onDispose:middle", "dispose:middle",
                                        "onDispose:reader", "dispose:reader", "onDispose:base", "dispose:base"}));
}

TEST_F(ProviderGraph, OverridesReplaceValuesAndFactories) {
    auto fixed = std::make_shared<Value>(Value{"X", 0});
    ProviderContainer container({base.overrideWithValue(fixed),
                                 middle.overrideWith([this](Ref& ref) { return make(ref, ref.watch(base)->text + "M"); })},
                                {log});
    EXPECT_EQ(container.read(top)->text, "XMt");
    EXPECT_EQ(container.read(base), fixed);
    EXPECT_EQ(builds.count("base"), 0u);

    // An overridden value is kept by its owner but the watchers still rebuild.
    container.invalidate(base);
    EXPECT_EQ(container.read(top)->text, "XMt");
    EXPECT_EQ(container.read(top)->generation, 2);

    EXPECT_THROW(ProviderContainer({base.overrideWithValue(fixed), base.overrideWithValue(fixed)}), ArgumentError);
}

TEST(ProviderContainerTest, NullableSlotIsBuiltOnce) {
    int builds = 0;
    const Provider<Value> slot{"slot", [&](Ref&) {
                                   ++builds;
                                   return std::shared_ptr<Value>();
                               }};
    ProviderContainer container;
    EXPECT_EQ(container.read(slot), nullptr);
    EXPECT_EQ(container.read(slot), nullptr);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(container.exists(slot));
}

struct Cycle {
    static const Provider<int> first;
    static const Provider<int> second;
};
const Provider<int> Cycle::first{"first", [](Ref& ref) { return std::make_shared<int>(*ref.watch(second) + 1); }};
const Provider<int> Cycle::second{"second", [](Ref& ref) { return std::make_shared<int>(*ref.watch(first) + 1); }};

TEST(ProviderContainerTest, CycleThrowsStateErrorAndLeavesNothingBuilt) {
    auto log = std::make_shared<EventLog>();
    ProviderContainer container({}, {log});
    try {
        container.read(Cycle::first);
        FAIL() << "cycle not detected";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "provider_cycle: first -> second -> first");
    }
    EXPECT_FALSE(container.exists(Cycle::first));
    EXPECT_FALSE(container.exists(Cycle::second));
    EXPECT_TRUE(log->events.isEmpty());

    // Breaking the cycle with an override makes both buildable.
    ProviderContainer fixed({Cycle::second.overrideWithValue(std::make_shared<int>(10))});
    EXPECT_EQ(*fixed.read(Cycle::first), 11);
}

TEST(ProviderContainerTest, FailedFactoryCleansUpAndIsRetried) {
    bool shouldFail = true;
    QStringList events;
    const Provider<int> dependency{"dependency", [](Ref&) { return std::make_shared<int>(1); }};
    const Provider<int> flaky{"flaky", [&](Ref& ref) {
                                  const int value = *ref.watch(dependency);
                                  ref.onDispose([&] { events.append("cleanup"); });
                                  if (shouldFail) throw StateError("not_ready");
                                  return std::make_shared<int>(value + 1);
                              }};
    ProviderContainer container;
    EXPECT_THROW(container.read(flaky), StateError);
    EXPECT_EQ(events, QStringList{"cleanup"});
    EXPECT_FALSE(container.exists(flaky));
    EXPECT_TRUE(container.exists(dependency));
    container.invalidate(dependency);  // no stale link to the failed build
    EXPECT_EQ(events, QStringList{"cleanup"});

    shouldFail = false;
    EXPECT_EQ(*container.read(flaky), 2);
}

TEST(ProviderContainerTest, WatchOnlyWhileBuildingAndNoInvalidateOfABuild) {
    const Provider<int> plain{"plain", [](Ref&) { return std::make_shared<int>(1); }};
    Ref* kept = nullptr;
    const Provider<int> keeper{"keeper", [&](Ref& ref) {
                                   kept = &ref;
                                   return std::make_shared<int>(2);
                               }};
    const Provider<int> selfInvalidating{"selfInvalidating", [&](Ref& ref) {
                                             ref.watch(plain);
                                             ref.container().invalidate(plain);
                                             return std::make_shared<int>(3);
                                         }};
    ProviderContainer container;
    container.read(keeper);
    ASSERT_NE(kept, nullptr);
    EXPECT_THROW(kept->watch(plain), StateError);
    EXPECT_EQ(*kept->read(plain), 1);
    EXPECT_THROW(container.read(selfInvalidating), StateError);
    EXPECT_TRUE(container.exists(plain));
}

}  // namespace
}  // namespace korvala
