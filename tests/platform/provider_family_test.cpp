#include <gtest/gtest.h>

#include <QStringList>
#include <map>

#include "platform/state/provider_container.h"
#include "platform/state/provider_family.h"

namespace korvala {
namespace {

// Each member's value is its key and how often it was built; builds and disposals are logged.
class FamilyMembers : public ::testing::Test {
protected:
    struct Built {
        QString key;
        int generation;
    };
    std::shared_ptr<Built> make(Ref& ref, const QString& key) {
        const int generation = ++builds[key];
        ref.onDispose([this, key] { log.append("drop:" + key); });
        return std::make_shared<Built>(Built{key, generation});
    }

    std::map<QString, int> builds;
    QStringList log;
    const ProviderFamily<Built, QString> family{
        "member", [this](Ref& ref, const QString& key) { return make(ref, key); }, [](const QString& key) { return key; }};
    const Provider<QString> watcher{"watcher", [this](Ref& ref) {
                                        return std::make_shared<QString>(ref.watch(family.of("w"))->key);
                                    }};
};

TEST_F(FamilyMembers, AMemberGoesWithItsLastListenerAndOnlyThen) {
    ProviderContainer container;
    auto first = family.listen(container, "a", [](const std::shared_ptr<Built>&) {});
    auto second = family.listen(container, "a", [](const std::shared_ptr<Built>&) {});
    auto other = family.listen(container, "b", [](const std::shared_ptr<Built>&) {});
    first.cancel();
    EXPECT_TRUE(container.exists(family.of("a")));
    EXPECT_TRUE(log.isEmpty());
    second.cancel();
    EXPECT_EQ(log, (QStringList{"drop:a"}));
    EXPECT_FALSE(container.exists(family.of("a")));
    EXPECT_TRUE(container.exists(family.of("b")));
    // Read again, it is built anew; a member only read (never listened) stays.
    EXPECT_EQ(container.read(family.of("a"))->generation, 2);
    EXPECT_EQ(container.read(family.of("c"))->generation, 1);
    other.cancel();
    EXPECT_EQ(log, (QStringList{"drop:a", "drop:b"}));
    EXPECT_TRUE(container.exists(family.of("a")));
    EXPECT_TRUE(container.exists(family.of("c")));
}

TEST_F(FamilyMembers, AMemberLeftAloneDuringAChangeGoesAfterItAndAWatchedOneStays) {
    ProviderContainer container;
    // The listener of "a" leaves while the container tells it of "a"'s new value.
    ListenerSubscription subscription;
    int heard = 0;
    subscription = family.listen(container, "a", [&](const std::shared_ptr<Built>& value) {
        ++heard;
        EXPECT_EQ(value->generation, 2);
        subscription.cancel();
        EXPECT_TRUE(container.exists(family.of("a")));  // not in the middle of the change
    });
    family.invalidate(container, "a");
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(container.exists(family.of("a")));
    EXPECT_EQ(log, (QStringList{"drop:a", "drop:a"}));

    // A provider watching the member keeps it after its listeners have gone.
    container.read(watcher);
    family.listen(container, "w", [](const std::shared_ptr<Built>&) {}).cancel();
    EXPECT_TRUE(container.exists(family.of("w")));
}

TEST_F(FamilyMembers, ASubscriptionThatOutlivesItsContainerEndsQuietly) {
    ListenerSubscription subscription;
    {
        ProviderContainer container;
        subscription = family.listen(container, "a", [](const std::shared_ptr<Built>&) {});
    }
    subscription.cancel();
    EXPECT_EQ(log, (QStringList{"drop:a"}));
}

}  // namespace
}  // namespace korvala
