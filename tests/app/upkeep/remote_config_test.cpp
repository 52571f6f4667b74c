#include <gtest/gtest.h>

#include "infrastructure/services/remote_config_service.h"
#include "platform/shared_preferences.h"
#include "upkeep_fixture.h"

namespace korvala::testing {
namespace {

using std::chrono::seconds;

class RemoteConfigTest : public UpkeepTest {
protected:
    std::shared_ptr<SharedPreferences> preferences() {
        return std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }
    RemoteConfig fetchWith(std::shared_ptr<ApiClient> client) {
        RemoteConfigService service(std::move(client), preferences());
        return runTask(service.fetch());
    }
};

TEST_F(RemoteConfigTest, fetchedValuesAreCachedAndServeWhenOffline) {
    upkeep_.remoteConfig() = Json{{"kill_switch", true},          {"sync_interval_seconds", 120},
                                  {"log_level", "warning"},       {"telemetry_interval_seconds", 300},
                                  {"payment_retry_count", 5},     {"shared_hardware_enabled", true}};
    RemoteConfigService online(client_, preferences());
    const RemoteConfig fetched = runTask(online.fetch());
    EXPECT_EQ(online.source(), RemoteConfigService::Source::cloud);
    EXPECT_TRUE(fetched.isKillSwitchActive);
    EXPECT_EQ(fetched.syncInterval, seconds(120));
    EXPECT_EQ(fetched.logLevel, QStringLiteral("warning"));
    EXPECT_EQ(fetched.telemetryInterval, seconds(300));
    EXPECT_EQ(fetched.paymentRetryCount, 5);
    EXPECT_TRUE(online.isSharedHardwareEnabled());

    // A later answer naming one value keeps the others: the first fetch must not have given its
    // stored configuration away.
    upkeep_.remoteConfig() = Json{{"sync_interval_seconds", 60}};
    const RemoteConfig again = runTask(online.fetch());
    EXPECT_EQ(again.syncInterval, seconds(60));
    EXPECT_EQ(again.logLevel, QStringLiteral("warning"));
    EXPECT_TRUE(again.isKillSwitchActive);
    upkeep_.remoteConfig() = Json{{"kill_switch", true},          {"sync_interval_seconds", 120},
                                  {"log_level", "warning"},       {"telemetry_interval_seconds", 300},
                                  {"payment_retry_count", 5},     {"shared_hardware_enabled", true}};
    ASSERT_EQ(runTask(online.fetch()), fetched);

    // A later process without the cloud starts from the cache and keeps it.
    upkeep_.failWith(FakeUpkeepService::Endpoint::remoteConfig, 503);
    RemoteConfigService offline(client_, preferences());
    EXPECT_EQ(offline.source(), RemoteConfigService::Source::cache);
    EXPECT_EQ(runTask(offline.fetch()), fetched);
    EXPECT_EQ(offline.source(), RemoteConfigService::Source::cache);
}

TEST_F(RemoteConfigTest, withoutCloudOrCacheTheDefaultsHold) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"error answer", [this] { upkeep_.failWith(FakeUpkeepService::Endpoint::remoteConfig, 500); }},
        {"not an object", [this] { upkeep_.answerRaw(FakeUpkeepService::Endpoint::remoteConfig, "[1,2]"); }},
        {"not JSON", [this] { upkeep_.answerRaw(FakeUpkeepService::Endpoint::remoteConfig, "<html>"); }},
        {"silent beyond the limit",
         [this] { upkeep_.delay(FakeUpkeepService::Endpoint::remoteConfig, std::chrono::milliseconds(4000)); }},
        {"nobody signed in", [this] { client_->setJwtToken(std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        RemoteConfigService service(client_, preferences());
        EXPECT_EQ(runTask(service.fetch()), RemoteConfig{});
        EXPECT_EQ(service.source(), RemoteConfigService::Source::defaults);
        EXPECT_FALSE(preferences()->contains(RemoteConfigService::kCacheKey));
        upkeep_.failWith(FakeUpkeepService::Endpoint::remoteConfig, std::nullopt);
        upkeep_.answerRaw(FakeUpkeepService::Endpoint::remoteConfig, std::nullopt);
        upkeep_.delay(FakeUpkeepService::Endpoint::remoteConfig, std::chrono::milliseconds(0));
        client_->setJwtToken(cloud_.issueToken());
    }
}

TEST_F(RemoteConfigTest, valuesOfTheWrongKindOrOutOfSenseLeaveTheKnownValue) {
    RemoteConfig cached;
    cached.syncInterval = seconds(45);
    cached.logLevel = QStringLiteral("error");
    cached.paymentRetryCount = 2;
    cached.isSharedHardwareEnabled = true;
    ASSERT_TRUE(preferences()->setString(RemoteConfigService::kCacheKey, dumpJson(cached.toJson())));
    upkeep_.remoteConfig() = Json{{"kill_switch", "yes"},           {"sync_interval_seconds", 0},
                                  {"log_level", "loud"},            {"telemetry_interval_seconds", -5},
                                  {"payment_retry_count", 2.5},     {"shared_hardware_enabled", 1},
                                  {"unknown_field", "ignored too"}};
    RemoteConfigService service(client_, preferences());
    EXPECT_EQ(runTask(service.fetch()), cached);

    QStringList ignored;
    const RemoteConfig merged = RemoteConfig::merged(
        RemoteConfig{}, Json{{"sync_interval_seconds", 60.0}, {"payment_retry_count", 11}, {"log_level", nullptr}},
        &ignored);
    EXPECT_EQ(merged.syncInterval, seconds(60));
    EXPECT_EQ(merged.paymentRetryCount, RemoteConfig{}.paymentRetryCount);
    EXPECT_EQ(ignored, (QStringList{"payment_retry_count", "log_level"}));
}

}  // namespace
}  // namespace korvala::testing
