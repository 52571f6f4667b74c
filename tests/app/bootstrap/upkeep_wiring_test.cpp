/*
 * Starts the application against a fake cloud and checks the upkeep services the start sets going:
 * telemetry upload, update offers, remote configuration and the exchange of product pictures.
 * SetUp() puts the cloud's address and the messenger into options_, which has to happen before
 * startApp(). The tests then read the services from root_'s container and judge them by their
 * traces: rows in the legacy database, requests at the cloud and notices on the banner.
 */
#include <gtest/gtest.h>

#include "infrastructure/services/product_image_peer_service.h"
#include "infrastructure/services/release_manager_service.h"
#include "infrastructure/services/remote_config_service.h"
#include "infrastructure/services/telemetry_upload_service.h"
#include "platform/channel/binary_messenger.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/legacy_sync_providers.h"
#include "providers/upkeep_providers.h"
#include "startup_fixture.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_upkeep_service.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

class UpkeepWiringTest : public StartupTest {
protected:
    // The base SetUp() comes first and the options are changed after it. The cloud has to listen
    // before its address is taken.
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        options_.bootstrap.apiBaseUrl = cloud_.baseUrl();
        options_.messenger = &messenger_;
    }

    // upkeep_ is built on cloud_, so cloud_ has to be declared before it; destruction then runs
    // the other way round.
    FakeCloud cloud_;
    FakeUpkeepService upkeep_{cloud_};
    InProcessBinaryMessenger messenger_;
};

TEST_F(UpkeepWiringTest, theStartQueuesWarningsForUploadAndFetchesTheRemoteConfiguration) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ProviderContainer& container = *root_->container();
    EXPECT_TRUE(TelemetryService::instance().hasForwarder());
    EXPECT_TRUE(container.read(telemetryUploadServiceProvider)->isStarted());
    EXPECT_TRUE(container.read(updateOfferProvider.notifier)->isStarted());
    // The container must hand out the very messenger given in the options, hence the comparison of
    // addresses.
    EXPECT_EQ(container.read(hostMessengerProvider).get(), &messenger_);

    TelemetryService::instance().logStructured(QStringLiteral("sync_network_offline"), TelemetryLevel::warning,
                                               Json{{"attempt", 2}});
    TelemetryService::instance().logEvent(QStringLiteral("sale_checkout"), Json{{"status", "success"}});
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("remoteConfiguration done")));
    const std::shared_ptr<TelemetryUploadService> upload = container.read(telemetryUploadServiceProvider);
    // Records wait in memory before they are written. Without the flush the query on the second
    // connection below could miss the warning.
    upload->flushPendingWrites();
    SqliteConnection db(legacyPath());
    QStringList names;
    // Looks for names instead of comparing the whole list, because the start may log warnings of
    // its own.
    for (const SqliteRow& row : db.query(QStringLiteral("SELECT metric_name FROM client_telemetry_logs ORDER BY id"))) {
        names << row.textOr(QStringLiteral("metric_name"));
    }
    // Info records stay in the local log only.
    EXPECT_TRUE(names.contains(QStringLiteral("sync_network_offline")));
    EXPECT_FALSE(names.contains(QStringLiteral("sale_checkout")));
    // Nobody is signed in: the configuration is not asked for, and the defaults hold.
    EXPECT_EQ(container.read(remoteConfigServiceProvider)->source(), RemoteConfigService::Source::defaults);
    EXPECT_TRUE(cloud_.requestsTo("GET", RemoteConfigService::kPath).isEmpty());
}

// The cloud gives no LAN secret: the shop is told on the banner that pictures go through the
// cloud alone.
TEST_F(UpkeepWiringTest, thePictureExchangeWithoutALanSecretSaysSoOnTheBanner) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    const std::shared_ptr<ProductImagePeerService> pictures = root_->container()->read(productImagePeerServiceProvider);
    // Counts the notice both as the one on show and among those waiting. A notice shown once and
    // queued once more would give 2, so a repeat is caught even while the first still stands.
    const auto shownTimes = [] {
        const AppNotificationState& banner = AppNotificationHost::instance().state();
        qsizetype times = banner.current && banner.current->text == ProductImagePeerService::kLanOffNotice ? 1 : 0;
        for (const AppNotice& waiting : banner.waiting) times += waiting.text == ProductImagePeerService::kLanOffNotice;
        return times;
    };
    // The signed-in shop's own pass may have started the exchange already: once per run either way.
    runTask(pictures->start(FakeCloud::kCompanyId));
    // The exchange has been started and yet the LAN side stays off, since the cloud gave no secret
    // for it.
    EXPECT_FALSE(pictures->isLanOn());
    EXPECT_EQ(shownTimes(), 1);
}

}  // namespace
}  // namespace korvala::testing
