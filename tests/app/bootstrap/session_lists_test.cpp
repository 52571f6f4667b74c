/*
 * Starts the application against a local fake cloud, signs a user in, reads seven lists and signs
 * out again, to show that no list provider outlives its session. Account and address are put in
 * place before startApp, which builds the root from options_. The container's exists tells whether
 * a provider is currently held, so it is asked once before and once after the logout.
 */
#include <gtest/gtest.h>

#include "presentation/controllers/app_auth_notifier.h"
#include "providers/auth_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "startup_fixture.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

const QString kSessionPassword = QStringLiteral("Fındık-Şifre-9");

// The real start against a fake cloud, with one user who signs in and out.
class SessionListsTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        cloud_.addAccount(Json{{"id", "u-1"},
                               {"email", "kasa@example.test"},
                               {"name", "Kasa Bir"},
                               {"role", "manager"},
                               {"company_id", toStd(FakeCloud::kCompanyId)},
                               {"is_active", true}},
                          kSessionPassword);
        // Replaces the closed local port that StartupTest::SetUp put here, so it must follow that
        // call.
        options_.bootstrap.apiBaseUrl = cloud_.baseUrl();
    }

    FakeCloud cloud_;
};

// What one user's screens read must not be shown to the next: every list read during a session,
// the e-archive invoices among them, is gone once that user signs out.
TEST_F(SessionListsTest, SigningOutDropsEveryListTheSessionRead) {
    AppCompositionRoot& root = startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ProviderContainer& container = *root.container();
    runTask(container.read(authNotifierProvider.notifier)->login(QStringLiteral("kasa@example.test"), kSessionPassword));
    ASSERT_TRUE(container.read(currentUserProvider));

    // The reads are there to make the container hold each provider; their values are dropped,
    // since the test is about presence and not content.
    container.read(allProductsProvider);
    container.read(lowStockProductsProvider);
    container.read(allCustomersProvider);
    container.read(debtorsProvider);
    container.read(allSalesProvider);
    container.read(todayRevenueProvider);
    container.read(gibInvoiceListProvider);
    // Through the shared base type one loop can check them all; a further list needs both a read
    // above and an entry here.
    const std::vector<const ProviderBase*> lists{&allProductsProvider,   &lowStockProductsProvider, &allCustomersProvider,
                                                 &debtorsProvider,       &allSalesProvider,         &todayRevenueProvider,
                                                 &gibInvoiceListProvider};
    // Without this check a list that was never held would pass the test after the logout.
    for (const ProviderBase* list : lists) ASSERT_TRUE(container.exists(*list)) << list->name().toStdString();

    runTask(container.read(authNotifierProvider.notifier)->logout(QStringLiteral("Oturum kapatıldı.")));
    EXPECT_FALSE(container.read(currentUserProvider));
    for (const ProviderBase* list : lists) EXPECT_FALSE(container.exists(*list)) << list->name().toStdString();
}

}  // namespace
}  // namespace korvala::testing
