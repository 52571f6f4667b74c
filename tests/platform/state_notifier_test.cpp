/*
 * Exercises observable state at three levels: a notifier with its listeners, providers that build
 * and watch notifiers inside a container, and listeners on derived providers. A change starts with
 * setState, which tells the listeners unless the new state equals the old one. In a container the
 * change then disposes the values derived from the state, and a later read builds them again. The
 * tests record calls and events in lists, because the order in which things are heard is part of
 * what is checked.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/state/state_notifier_provider.h"

namespace korvala {
namespace {

// The equality operator is what lets a notifier recognise a state that has not changed.
struct Cart {
    int lines = 0;
    bool operator==(const Cart&) const = default;
};

class CartNotifier : public StateNotifier<Cart> {
public:
    CartNotifier() : StateNotifier(Cart{}) {}
    void addLine() { setState(Cart{state().lines + 1}); }
    // Sets an equal copy of the current state, to show that such a set stays silent.
    void touch() { setState(state()); }
};

// No operator==: every set counts as a change.
struct Tick {
    int value = 0;
};

TEST(StateNotifierTest, ListenersHearChangesOnlyUntilUnsubscribed) {
    CartNotifier cart;
    std::vector<int> heard;
    auto subscription = cart.addListener([&](const Cart& state) { heard.push_back(state.lines); });
    std::vector<int> later;
    // With false the listener is not called on subscribing. That is why this list starts at 1,
    // while the one above starts with the initial 0.
    auto quiet = cart.addListener([&](const Cart& state) { later.push_back(state.lines); }, false);

    cart.addLine();
    cart.touch();  // equal state: no call
    subscription.cancel();
    cart.addLine();

    EXPECT_EQ(heard, (std::vector<int>{0, 1}));
    EXPECT_EQ(later, (std::vector<int>{1, 2}));
    EXPECT_EQ(cart.state().lines, 2);
}

// Without an equality operator two identical states cannot be compared, so both sets must be
// heard.
TEST(StateNotifierTest, StatesWithoutEqualityAlwaysNotify) {
    StateController<Tick> ticks(Tick{});
    int calls = 0;
    auto subscription = ticks.addListener([&](const Tick&) { ++calls; }, false);
    ticks.setState(Tick{});
    ticks.setState(Tick{});
    EXPECT_EQ(calls, 2);
}

TEST(StateNotifierTest, ListenerMayUnsubscribeOthersAndAThrowingOneStopsNobody) {
    StateController<int> counter(0);
    QStringList calls;
    // Declared ahead of the first listener, whose lambda refers to it, and filled in once the
    // second listener exists.
    ListenerSubscription second;
    auto first = counter.addListener(
        [&](const int&) {
            calls.append("first");
            second.cancel();
        },
        false);
    second = counter.addListener([&](const int&) { calls.append("second"); }, false);
    auto thrower = counter.addListener([&](const int&) { throw StateError("listener_failed"); }, false);
    auto last = counter.addListener([&](const int&) { calls.append("last"); }, false);

    // One change has to survive two disturbances. The second listener is cancelled while the
    // change is being told and must not be called any more. The third one throws, yet the last is
    // still called before the error comes out of setState, and the new state stays in place.
    EXPECT_THROW(counter.setState(1), StateError);
    EXPECT_EQ(calls, (QStringList{"first", "last"}));
    EXPECT_EQ(counter.state(), 1);
}

TEST(StateNotifierTest, SubscriptionOutlivesNotifierAndDisposeSilencesIt) {
    ListenerSubscription survivor;
    {
        StateController<int> counter(0);
        survivor = counter.addListener([](const int&) {}, false);
        EXPECT_TRUE(counter.hasListeners());
        // Disposal drops the listeners and freezes the state: the later set to 5 is ignored
        // without an error, and the value stays 0.
        counter.dispose();
        EXPECT_FALSE(counter.hasListeners());
        counter.setState(5);
        EXPECT_EQ(counter.state(), 0);
    }
    survivor.cancel();  // the notifier is gone: nothing happens
}

// Keeps the three kinds of event in one list, so that their order relative to one another can be
// checked.
class Recorder : public ProviderObserver {
public:
    void didAddProvider(const ProviderBase& provider) override { events.append("add:" + provider.name()); }
    void didUpdateProvider(const ProviderBase& provider) override { events.append("update:" + provider.name()); }
    void didDisposeProvider(const ProviderBase& provider) override { events.append("dispose:" + provider.name()); }
    QStringList events;
};

// Holds one notifier provider and two providers that depend on it in different ways. The build
// counters tell a value that was kept from one that was built again. The lambdas use the fixture
// through this, so a container must not outlive it; the containers here are locals of the test
// bodies.
class NotifierProviderTest : public ::testing::Test {
protected:
    const StateNotifierProvider<CartNotifier> cartProvider{"cart", [](Ref&) { return std::make_shared<CartNotifier>(); }};
    int summaryBuilds = 0;
    int actionBuilds = 0;
    // Watches the state: rebuilt on every new cart.
    const Provider<QString> summary{"summary", [this](Ref& ref) {
                                        ++summaryBuilds;
                                        return std::make_shared<QString>(QString::number(ref.watch(cartProvider.state)->lines));
                                    }};
    // Watches the notifier only: kept across state changes.
    const Provider<int> actions{"actions", [this](Ref& ref) {
                                    ref.watch(cartProvider.notifier);
                                    // The value is the number of the build, so a second build
                                    // would also give a different value.
                                    return std::make_shared<int>(++actionBuilds);
                                }};
};

TEST_F(NotifierProviderTest, NewStateRebuildsStateWatchersOnly) {
    auto recorder = std::make_shared<Recorder>();
    ProviderContainer container({}, {recorder});
    EXPECT_EQ(*container.read(summary), "0");
    container.read(actions);
    // Drops the events of the first builds, leaving only those caused by the change.
    recorder->events.clear();

    container.read(cartProvider.notifier)->addLine();
    // The old summary is disposed before the update is announced, and no add follows, because it
    // is built again only when read. The absence of "dispose:actions" shows that watching the
    // notifier alone does not tie a value to its state.
    EXPECT_EQ(recorder->events, (QStringList{"dispose:summary", "update:cart.state"}));
    EXPECT_EQ(*container.read(cartProvider.state), Cart{1});
    EXPECT_EQ(*container.read(summary), "1");
    EXPECT_EQ(summaryBuilds, 2);
    EXPECT_EQ(actionBuilds, 1);

    container.read(cartProvider.notifier)->touch();
    EXPECT_TRUE(container.exists(summary)) << "an equal state changes nothing";
}

TEST_F(NotifierProviderTest, DisposesBuiltNotifiersButNotHandedInOnes) {
    // Held outside the container's block so that the notifier can still be examined once the
    // container is gone.
    std::shared_ptr<CartNotifier> built;
    {
        ProviderContainer container;
        built = container.read(cartProvider.notifier);
        container.read(summary);
    }
    EXPECT_TRUE(built->isDisposed());
    EXPECT_FALSE(built->hasListeners());

    auto handedIn = std::make_shared<CartNotifier>();
    {
        // An overridden notifier is followed like a built one, so the summary moves from 0 to 1,
        // but it still belongs to the caller. The container may only unsubscribe from it, not
        // dispose it.
        ProviderContainer container({cartProvider.notifier.overrideWithValue(handedIn)});
        EXPECT_EQ(*container.read(summary), "0");
        handedIn->addLine();
        EXPECT_EQ(*container.read(summary), "1");
    }
    EXPECT_FALSE(handedIn->isDisposed());
    EXPECT_FALSE(handedIn->hasListeners()) << "the state provider unsubscribed on disposal";
    handedIn->addLine();  // no container left to reach
}

TEST_F(NotifierProviderTest, RebuiltNotifierStartsFreshAndDropsTheOldOne) {
    ProviderContainer container;
    auto first = container.read(cartProvider.notifier);
    first->addLine();
    EXPECT_EQ(*container.read(summary), "1");
    container.invalidate(cartProvider.notifier);
    // The old notifier is disposed by the invalidation itself, before anything is read again.
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(*container.read(summary), "0");
    // Providers are built on demand, and nothing here has read the actions.
    EXPECT_EQ(actionBuilds, 0);
    // Comparing addresses is sound because first still holds the old notifier, so the new one
    // cannot reuse its place.
    EXPECT_NE(container.read(cartProvider.notifier), first);
}

}  // namespace
}  // namespace korvala

namespace korvala {
namespace {

// The providers are shared by the tests below, but each test reads them through a container of its
// own.
const StateNotifierProvider<StateController<int>> listenedCounterProvider{
    QStringLiteral("listenedCounterProvider"), [](Ref&) { return std::make_shared<StateController<int>>(0); }};
// Derived twice over, as the signed-in user and the signed-in flag are.
const Provider<const int> listenedDoubleProvider{QStringLiteral("listenedDoubleProvider"), [](Ref& ref) {
                                                     return std::make_shared<const int>(*ref.watch(listenedCounterProvider.state) * 2);
                                                 }};
const Provider<const bool> listenedIsPositiveProvider{QStringLiteral("listenedIsPositiveProvider"), [](Ref& ref) {
                                                          return std::make_shared<const bool>(*ref.watch(listenedDoubleProvider) > 0);
                                                      }};

TEST(ProviderListenTest, HearsDerivedValuesAfterTheChangeIsOver) {
    ProviderContainer container;
    const auto counter = container.read(listenedCounterProvider.notifier);
    QStringList heard;
    auto doubled = container.listen(listenedDoubleProvider, [&](const std::shared_ptr<const int>& value) {
        // The whole change is over: the derived flag already agrees with the new state.
        heard << QStringLiteral("double %1 positive %2").arg(*value).arg(*container.read(listenedIsPositiveProvider));
    });
    auto positive = container.listen(listenedIsPositiveProvider, [&](const std::shared_ptr<const bool>& value) {
        heard << QStringLiteral("positive %1").arg(*value);
    });
    // Listening does not report the present value; only later changes are heard.
    EXPECT_TRUE(heard.isEmpty());

    // Heard in the order the change disposed them: the latest built first.
    counter->setState(2);
    EXPECT_EQ(heard, (QStringList{"positive 1", "double 4 positive 1"}));

    // An invalidation is a change too; after cancelling, nothing more is heard.
    heard.clear();
    // The values come out the same as before, 4 and true, and are heard all the same: an
    // invalidation is reported without comparing old and new.
    container.invalidate(listenedDoubleProvider);
    EXPECT_EQ(heard, (QStringList{"positive 1", "double 4 positive 1"}));
    heard.clear();
    doubled.cancel();
    positive.cancel();
    counter->setState(3);
    EXPECT_TRUE(heard.isEmpty());
}

TEST(ProviderListenTest, AListenerThatChangesStateIsHeardAgainAndMayOutliveTheContainer) {
    // Held by pointer so that the container can be destroyed while the subscription is still
    // alive.
    auto container = std::make_unique<ProviderContainer>();
    const auto counter = container->read(listenedCounterProvider.notifier);
    std::vector<int> heard;
    // The condition on 2 keeps the listener from setting the state without end: 1 gives 2, the
    // listener then sets 5, and 10 triggers nothing more.
    auto subscription = container->listen(listenedDoubleProvider, [&](const std::shared_ptr<const int>& value) {
        heard.push_back(*value);
        // A listener that moves the state on (a redirect that navigates) is heard again, in order.
        if (*value == 2) counter->setState(5);
    });
    counter->setState(1);
    EXPECT_EQ(heard, (std::vector<int>{2, 10}));
    container.reset();
    // Cancelling after the container is gone must do nothing.
    subscription.cancel();
    EXPECT_EQ(heard, (std::vector<int>{2, 10}));
}

}  // namespace
}  // namespace korvala
