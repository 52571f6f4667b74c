/*
 * Registers a new shop through the quick sign-up and checks that its first sync brings the cloud's
 * starter catalogue into the local database. One fixture runs the bootstrap sync directly through
 * the onboarding controller. The other, derived from it, wires the onboarding hooks to the real
 * scheduler, so the sign-up itself sets off the sync. Both tell the shop's traffic apart by the
 * company that the fake cloud assigned to the owner's e-mail.
 */
#include <gtest/gtest.h>

#include "domain/repositories/product_entity.h"
#include "infrastructure/sync_v4/bootstrap_sync_service.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "presentation/controllers/onboarding_controller.h"
#include "providers/onboarding_providers.h"
#include "providers/onboarding_sync_wiring.h"
#include "providers/product_repository_providers.h"
#include "providers/sync_providers.h"
#include "register_fixture.h"

namespace korvala {
namespace {

using testing::RegisterTest;
using testing::runTask;

class RegisteredShopSyncTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // Comes before registerShop(), so the starter catalogue is already switched on when the
        // shop is created.
        registration_->setStarterCatalogSeeded(true);
    }
    // Signs the new owner up through the quick registration.
    QString registerShop() {
        // Called for its effect: it creates the controller_ that submitAccepted() uses. The
        // address looked up below is the default one in filledForm().
        controller();
        submitAccepted();
        EXPECT_TRUE(isSignedIn());
        return shops_->companyOf(QStringLiteral("mehmet@cinar.test"));
    }
    int shopRequests(const QString& company, const QString& path) const {
        int found = 0;
        for (const testing::HttpRequestRecord& request : cloud_.requests())
            if (request.path == path && cloud_.companyOf(request) == company) ++found;
        return found;
    }
    std::int64_t starterProductsHere() {
        // Rows marked as deleted do not count, so the expected 3 means three live starter
        // products.
        return count(QStringLiteral("SELECT COUNT(*) FROM products WHERE id LIKE 'starter-%' AND is_deleted = 0"));
    }
};

TEST_F(RegisteredShopSyncTest, TheFirstSyncOfANewShopSucceedsAgainstTheCloud) {
    const QString company = registerShop();
    ASSERT_FALSE(company.isEmpty());
    std::vector<std::pair<int, QString>> progress;
    runTask(container_->read(onboardingControllerProvider)->performBootstrapSync([&](double percent, const QString& text) {
        progress.emplace_back(int(percent), text);
    }));

    // Exactly two reports in this order are expected; a further step in between would fail the
    // comparison too.
    EXPECT_EQ(progress, (std::vector<std::pair<int, QString>>{{10, QStringLiteral("Yetkili ilk senkronizasyon başlatılıyor...")},
                                                              {100, QStringLiteral("Tüm veriler güvenli olarak eşitlendi")}}));
    EXPECT_EQ(shopRequests(company, QStringLiteral("/api/v4/sync/bootstrap")), 1);
    // Both keys end in an underscore and the company, so the progress of one shop is kept apart
    // from that of another on the same device.
    EXPECT_EQ(preferences_->getBool(BootstrapSyncService::kCompletedKey + QLatin1Char('_') + company), true);
    EXPECT_EQ(preferences_->getInt(BootstrapSyncService::kIndexKey + QLatin1Char('_') + company), 0);
    // The cloud's starter catalogue came down; the shop's own record kept its name.
    EXPECT_EQ(starterProductsHere(), 3);
    EXPECT_EQ(legacySettings().businessName, QStringLiteral("Çınar Kuruyemiş"));
}

// The composition root's wiring: the catalogue set-up after a sign-up waits on the real
// scheduler, which syncs the new shop against the cloud.
class SchedulerHooksTest : public RegisteredShopSyncTest {
protected:
    // The sign-up's wait must end with the pass, not with a limit a busy machine reaches first.
    std::vector<ProviderOverride> extraOverrides() override {
        auto timings = std::make_shared<SyncNotifierTimings>();
        // Ten minutes is well beyond the 120-second waits in this fixture, so a stuck pass fails
        // the test's own wait first.
        timings->waitUntilSyncedLimit = std::chrono::minutes(10);
        timings->activeSyncLimit = std::chrono::minutes(10);
        return {onboardingSyncHooksOnScheduler(), syncTimingsProvider.overrideWithValue(std::move(timings))};
    }
    void TearDown() override {
        // A pass still running would use the container and the fake cloud, which the base
        // TearDown() releases. The container is null if set-up stopped early, and the local handle
        // to the notifier is dropped before the base call.
        if (container_) {
            if (const std::shared_ptr<SyncNotifier> sync = container_->read(syncProvider)) {
                (void)QTest::qWaitFor([&] { return !sync->isPassRunning(); }, 120'000);
            }
        }
        RegisteredShopSyncTest::TearDown();
    }
};

TEST_F(SchedulerHooksTest, TheSignUpWaitsForAPassAndTheHooksReachTheScheduler) {
    const QString company = registerShop();
    const std::shared_ptr<SyncNotifier> sync = container_->read(syncProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->isPassRunning() && sync->state().status != SyncStatus::syncing; }, 120'000));
    EXPECT_EQ(sync->state().status, SyncStatus::success) << sync->state().lastError.value_or(QString()).toStdString();
    // The sign-up's own pass did the bootstrap, and it must have done it once.
    EXPECT_EQ(shopRequests(company, QStringLiteral("/api/v4/sync/bootstrap")), 1);
    EXPECT_EQ(starterProductsHere(), 3);

    const std::shared_ptr<OnboardingController::SyncHooks> hooks = container_->read(onboardingSyncHooksProvider);
    // The first pass may have pulled already, so the trigger is proved by a rise above this count,
    // not by a count of one.
    const int pulls = shopRequests(company, QStringLiteral("/api/v4/sync/pull"));
    hooks->triggerSync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shopRequests(company, QStringLiteral("/api/v4/sync/pull")) > pulls; }, 120'000));

    // Holding the old list keeps its memory in use, so a newly built list cannot get the same
    // address and the pointer comparison below is reliable.
    const std::shared_ptr<std::vector<ProductEntity>> before = container_->read(allProductsProvider);
    hooks->invalidateSynced(QStringLiteral("product"));
    EXPECT_NE(container_->read(allProductsProvider).get(), before.get());
}

}  // namespace
}  // namespace korvala
