/*
 * Starts the whole app against a fake cloud, logs a sysadmin in, deletes a product and brings it
 * back by walking from the settings entry through the admin page to the recovery page. The bool
 * parameter decides whether the legacy engine is kept, and that choice has to be made before
 * startApp(). The cloud must also be listening and its address set in the options before the
 * start. Later steps share the root's container, so the pages and the direct repository reads look
 * at the same data.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/bootstrap/startup_fixture.h"
#include "config/router.h"
#include "core_next/infrastructure/repositories/core_next_recovery_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_recovery_repository.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/pages/admin/admin_page.h"
#include "presentation/controllers/audit_controller.h"
#include "presentation/pages/admin/recovery_center_page.h"
#include "providers/auth_providers.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"
#include "domain/repositories/product_entity.h"

namespace korvala::testing {
namespace {

// The account and the login both use this constant, so they cannot drift apart. Its letters
// outside ASCII also put the text encoding of the login to the test.
const QString kPassword = QStringLiteral("Fındık-Şifre-9");

// The real start against the fake cloud; a sysadmin walks from the settings hub's entry to the
// bin.
class AdminRoadTest : public StartupTest, public ::testing::WithParamInterface<bool> {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the app is not started without
    // a cloud to talk to.
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        cloud_.addAccount(Json{{"id", "u-sys"},
                               {"email", "sistem@example.test"},
                               {"name", "Sistem Yöneticisi"},
                               {"role", "sysadmin"},
                               {"company_id", toStd(FakeCloud::kCompanyId)},
                               {"is_active", true}},
                          kPassword);
        // Read after listen() has succeeded, and set before startApp() takes the options.
        options_.bootstrap.apiBaseUrl = cloud_.baseUrl();
        if (GetParam()) keepLegacyEngine();
    }

    // Spins the event loop until the router reports the location, for up to 60 seconds. The wait's
    // result is dropped because the comparison after it fails with the actual location in its
    // message.
    template <class Page>
    Page* waitForPage(Router& router, const QString& location) {
        (void)QTest::qWaitFor([&] { return router.location() == location; }, 60'000);
        // EXPECT and not ASSERT, as ASSERT cannot be used in a function that returns a value. A
        // page of another type gives null, so callers assert the pointer.
        EXPECT_EQ(router.location(), location);
        return dynamic_cast<Page*>(router.currentPage());
    }

    FakeCloud cloud_;
};

TEST_P(AdminRoadTest, aSysadminRestoresADeletedProductFromTheHubsEntry) {
    AppCompositionRoot& root = startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ProviderContainer& container = *root.container();
    runTask(container.read(authNotifierProvider.notifier)->login(QStringLiteral("sistem@example.test"), kPassword));
    ASSERT_TRUE(container.read(currentUserProvider));
    // The engine is told by the concrete type behind the repository interface. The run without the
    // legacy engine kept makes no claim about the result and just prints it.
    const bool isCore =
        dynamic_cast<CoreNextRecoveryRepository*>(container.read(recoveryRepositoryProvider).get()) != nullptr;
    if (GetParam()) {
        EXPECT_FALSE(isCore);
    }
    std::printf("engine of this start: %s\n", isCore ? "core" : "legacy");

    ProductEntity product;
    product.id = QStringLiteral("p-geri");
    product.name = QStringLiteral("Geri Gelen Fındık");
    product.price = 320.0;
    product.quantity = 4;
    const auto products = container.read(productRepositoryProvider);
    products->create(product);
    products->remove(product.id);
    // Without this check the later find would prove nothing, since a product that was never gone
    // would pass too.
    ASSERT_FALSE(products->findById(product.id));

    const std::shared_ptr<Router> router = container.read(routerProvider);
    ASSERT_TRUE(openSettingsEntry(host_.get(), container, *router, QStringLiteral("adminPanel")));
    AdminPage* admin = waitForPage<AdminPage>(*router, QStringLiteral("/admin"));
    ASSERT_TRUE(admin);
    // The right page type is not enough: an AdminPage can be showing its refusal.
    ASSERT_FALSE(admin->isRefused());
    // The tile reached through syncTile() is the one that leads to /admin/recovery.
    admin->syncTile()->activate();
    RecoveryCenterPage* bin = waitForPage<RecoveryCenterPage>(*router, QStringLiteral("/admin/recovery"));
    ASSERT_TRUE(bin);
    // Exactly one row, so index 0 below must be the product deleted above.
    ASSERT_EQ(bin->rows().size(), 1u);
    bin->restoreRow(0);
    QApplication::processEvents();

    // The repository is read from the container again instead of reusing the earlier pointer, so
    // the check goes through whatever the provider holds after the restore.
    const auto revived = container.read(productRepositoryProvider)->findById(product.id);
    ASSERT_TRUE(revived);
    EXPECT_EQ(revived->name, product.name);
    EXPECT_TRUE(bin->rows().empty());

    // The restore is in the trail under the sysadmin's name.
    bool isRestoreListed = false;
    // logSystemAction stores the action's name inside the notes, so the restore is looked up by
    // text and not by event type. User and product must match on the same event.
    for (const AuditEvent& event : container.read(auditControllerProvider)->search(QStringLiteral("entity_restored"))) {
        if (event.userId == QStringLiteral("u-sys") && event.notes->contains(product.id)) isRestoreListed = true;
    }
    EXPECT_TRUE(isRestoreListed);
    EXPECT_TRUE(container.read(auditControllerProvider)->verifyIntegrity());
}

// The name generator turns true into legacyKept and false into asStarted, which are the suffixes
// to use in a test filter.
INSTANTIATE_TEST_SUITE_P(Starts, AdminRoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "legacyKept" : "asStarted"; });

}  // namespace
}  // namespace korvala::testing
