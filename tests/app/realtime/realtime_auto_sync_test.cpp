/*
 * Runs the auto-sync provider in a provider container against a fake realtime cloud and checks
 * what an incoming event leads to. The fixture replaces the user, connection, sync and print
 * worker providers, so one read of realtimeAutoSyncProvider wires a real connection manager to
 * scripted ends. Pushed events then show up either as sync passes, counted by the scripted side,
 * or as claims, counted by the gateway. Both counts run on through a test, so later checks build
 * on earlier ones.
 */
#include <gtest/gtest.h>

#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "infrastructure/realtime/connection_manager.h"
#include "infrastructure/realtime/event_dispatcher.h"
#include "infrastructure/realtime/reconnect_manager.h"
#include "infrastructure/realtime/web_socket_manager.h"
#include "infrastructure/services/shared_hardware_worker.h"
#include "providers/auth_providers.h"
#include "providers/realtime_providers.h"
#include "providers/shared_hardware_providers.h"
#include "providers/sync_providers.h"
#include "support/fake_cloud/fake_realtime.h"

namespace korvala::testing {
namespace {

// Counts the claims a run of the shared print worker makes; the cloud offers no job.
class CountingGateway final : public SharedHardwareJobGateway {
public:
    QCoro::Task<std::optional<ClaimedHardwareJob>> claim() override {
        ++claims;
        co_return std::nullopt;
    }
    QCoro::Task<void> markExecuting(QString) override { co_return; }
    QCoro::Task<void> reportResult(QString, QString, Json, std::optional<QString>, std::optional<QString>) override {
        co_return;
    }
    int claims = 0;
};

// The tenant defaults to the shop's own company; another id makes an event that belongs to a
// different shop. The event id is the same on each call, so the tests count on repeated ids not
// being dropped.
Json syncEvent(const char* type, const QString& tenant = FakeCloud::kCompanyId) {
    return Json{{"id", "e-1"}, {"type", type}, {"tenantId", toStd(tenant)}, {"payload", Json::object()}};
}

class RealtimeAutoSyncTest : public SyncSchedulerTest {
protected:
    // The fake has to listen before the connection override reads its webSocketUrl. The closures
    // run later, when a provider is first read, and hold this, so the fixture must outlive the
    // container. EXPECT is used because a fatal ASSERT cannot stand in a function that returns a
    // value.
    std::vector<ProviderOverride> extraOverrides() override {
        EXPECT_TRUE(realtime_.listen());
        std::vector<ProviderOverride> overrides;
        overrides.push_back(currentUserProvider.overrideWith([this](Ref&) -> std::shared_ptr<const AuthUser> {
            return user_ ? std::make_shared<const AuthUser>(*user_) : nullptr;
        }));
        overrides.push_back(connectionManagerProvider.overrideWith([this](Ref& ref) {
            ConnectionManager::Options options;
            options.socket = ref.watch(websocketManagerProvider);
            options.reconnect = std::make_shared<ReconnectManager>(
                ReconnectConstants{std::chrono::milliseconds(20), std::chrono::milliseconds(40), 2.0, 0.2});
            options.dispatcher = ref.watch(eventDispatcherProvider);
            options.client = ref.watch(apiClientProvider);
            options.webSocketUrl = realtime_.webSocketUrl();
            options.session.currentUser = [this] { return user_; };
            // The closure holds its own pointer to the client, since options is moved from when
            // the manager is built.
            options.session.token = [client = options.client] { return client->jwtToken(); };
            options.session.refreshToken = []() -> QCoro::Task<bool> { co_return false; };
            options.telemetry.record = [](const QString&, TelemetryLevel, const Json&) {};
            options.onStatus = realtime_providers_detail::statusToState(ref);
            return std::make_shared<ConnectionManager>(std::move(options));
        }));
        overrides.push_back(syncProvider.overrideWith(
            [this](Ref& ref) { return makeSyncNotifier(ref.container(), options()); }));
        // The worker shares gateway_ with the test, which reads the count from it. With no printer
        // profile and an empty transport list, nothing can be printed.
        overrides.push_back(sharedHardwareWorkerProvider.overrideWith([this](Ref&) {
            return std::make_shared<SharedHardwareWorker>(
                gateway_, [] { return QStringLiteral("dev-a"); }, [] { return true; },
                [](const QString&) -> std::optional<PrinterDeviceProfile> { return std::nullopt; },
                std::vector<std::shared_ptr<PrintTransport>>{}, [](const QString&, const Json&) {});
        }));
        return overrides;
    }
    // The exists checks keep teardown from building a provider that the test left untouched, as a
    // plain read would. The connection is disposed first and the event loop gets 20 ms to finish
    // what that posts, before the base class takes its own parts down.
    void TearDown() override {
        if (container_ && container_->exists(syncProvider)) {
            notifier_ = container_->read(syncProvider);
        }
        if (container_ && container_->exists(connectionManagerProvider)) container_->read(connectionManagerProvider)->dispose();
        QTest::qWait(20);
        SyncSchedulerTest::TearDown();
    }
    int passes() const { return scripted_.count; }

    FakeRealtime realtime_{cloud_};
    std::optional<AuthUser> user_;
    std::shared_ptr<CountingGateway> gateway_ = std::make_shared<CountingGateway>();
};

// Asks exists rather than reading the manager, because the read itself would create it. Posted
// calls are drained first, so a late opening would still be noticed.
TEST_F(RealtimeAutoSyncTest, withoutAUserNothingIsSubscribedOrOpened) {
    container_->read(realtimeAutoSyncProvider);
    ASSERT_TRUE(drainPostedCalls());
    EXPECT_FALSE(container_->exists(connectionManagerProvider));
    EXPECT_EQ(realtime_.ticketRequests(), 0);
}

TEST_F(RealtimeAutoSyncTest, aSignedInShopSubscribesItsTopicsAndSyncsOrPrintsOnTheirEvents) {
    // The user is set before the provider is read, since the auto-sync decides on its
    // subscriptions from the current user.
    user_ = AuthUser();
    user_->id = QStringLiteral("u-1");
    user_->companyId = FakeCloud::kCompanyId;
    container_->read(realtimeAutoSyncProvider);

    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime_.subscriptions().size() == 7; }, 60'000));
    QStringList topics;
    for (const Json& message : realtime_.subscriptions()) {
        topics << jsonString(message, "topic");
        EXPECT_TRUE(jsonString(message, "correlationId").startsWith(QStringLiteral("re-sub-")));
    }
    // The comparison covers the order as well as the names. The auth and reports topics, which the
    // dispatcher also knows, are not among the seven.
    EXPECT_EQ(topics, QStringList({"tenant/company-1/orders", "tenant/company-1/inventory", "tenant/company-1/customers",
                                   "tenant/company-1/payments", "tenant/company-1/settings", "tenant/company-1/general",
                                   "tenant/company-1/hardware"}));
    // The connection itself starts a pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes() == 1 && !container_->read(syncProvider)->isPassRunning(); }, 60'000));
    EXPECT_EQ(*container_->read(connectionStateProvider.state), RealtimeStatus::connected);

    // The shop's own print job comes last: once it is claimed, the two before it were heard.
    realtime_.push(syncEvent("user_login"));
    realtime_.push(syncEvent("print_job_queued", QStringLiteral("company-2")));
    realtime_.push(syncEvent("print_job_queued"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway_->claims >= 1; }, 60'000));
    ASSERT_TRUE(drainPostedCalls());
    // Three events give one claim: user_login falls under auth, which the shop does not subscribe
    // to, and the second event carries company-2. The pass count is still 1, so none of them
    // started a sync.
    EXPECT_EQ(gateway_->claims, 1);
    EXPECT_EQ(passes(), 1);

    // This type falls under both orders and payments, so a single event sets off two triggers.
    realtime_.push(syncEvent("sale_payment_added"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes() == 2; }, 60'000));
    // Leaves time for a pass from the second trigger to show up before the upper bound is checked.
    QTest::qWait(80);
    // Two topics, one pass: the second trigger found the first one running or it was over.
    EXPECT_LE(passes(), 3);
}

}  // namespace
}  // namespace korvala::testing
