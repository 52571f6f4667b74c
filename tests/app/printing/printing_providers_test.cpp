#include <gtest/gtest.h>

#include "printing_fixture.h"
#include "platform/shared_preferences.h"
#include "providers/print_design_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/printing_providers.h"
#include "providers/shared_hardware_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

using PrintingProvidersTest = PrintingTest;

TEST_F(PrintingProvidersTest, ContainerBuildsOneQueueOverTheGateway) {
    std::shared_ptr<DbGateway> gateway(gateway_.get(), [](DbGateway*) {});
    ProviderContainer container({printingDbGatewayProvider.overrideWithValue(gateway)});
    const auto runtime = container.read(printingRuntimeProvider);
    ASSERT_TRUE(runtime);
    EXPECT_FALSE(runtime->isStarted());
    EXPECT_EQ(container.read(printQueueCoordinatorProvider), container.read(printQueueCoordinatorProvider));

    const auto controller = container.read(printingControllerProvider);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->getDesignProfiles(PrintDocumentKind::receipt).front().id,
              QStringLiteral("receipt-default-v1"));

    // The devices page sees an uncertain receipt and settles it.
    routeReceiptsTo(QStringLiteral("p1"), 9100);
    const PrintJobRecord queued = container.read(printingRepositoryProvider)->enqueue(1, PrintDocumentKind::receipt, "{}");
    db().execute(QStringLiteral("UPDATE print_jobs SET state = 'awaitingUserCheck'"));
    ASSERT_EQ(controller->jobsAwaitingUserCheck().size(), 1u);
    controller->resolveAwaitingJob(queued.id, false);
    EXPECT_EQ(job(queued.id).state, PrintJobState::rejected);
    EXPECT_TRUE(controller->jobsAwaitingUserCheck().empty());
}

TEST_F(PrintingProvidersTest, NoGatewayNoQueue) {
    ProviderContainer container;
    EXPECT_EQ(container.read(printingRuntimeProvider), nullptr);
    EXPECT_EQ(container.read(printingControllerProvider), nullptr);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(PrintingProvidersTest, DocumentServicesShareTheQueueAndReadCustomersFromTheLegacyFile) {
    std::shared_ptr<DbGateway> gateway(gateway_.get(), [](DbGateway*) {});
    auto preferences = std::make_shared<SharedPreferences>(path() + QStringLiteral("/prefs.json"));
    ProviderContainer container({printingDbGatewayProvider.overrideWithValue(gateway),
                                 sharedPreferencesProvider.overrideWithValue(preferences)});
    ASSERT_TRUE(container.read(physicalPrintTestServiceProvider));
    const auto worker = container.read(sharedHardwareWorkerProvider);
    ASSERT_TRUE(worker);
    EXPECT_EQ(container.read(sharedHardwareServiceProvider)->identity(), std::nullopt);

    addCustomer(QStringLiteral("musteri-1"), QStringLiteral("Ayşe Şahin"), QStringLiteral("0532 000 00 00"));
    routeReceiptsTo(QStringLiteral("kasa"), 9);
    const auto printing = container.read(printingApplicationServiceProvider);
    ASSERT_TRUE(printing);
    SaleEntity sale;
    sale.id = QStringLiteral("s-1");
    sale.customerId = QStringLiteral("musteri-1");
    Settings settings;
    settings.printLogo = false;
    const PrintJobRecord queued = runTask(printing->queueSaleReceipt(sale, {}, std::nullopt, settings));
    const Json document = parseJson(queued.payloadJson)["document"];
    EXPECT_EQ(document["customerName"], "Ayşe Şahin");
    EXPECT_EQ(document["customerPhone"], "0532 000 00 00");
    EXPECT_TRUE(container.read(printingRuntimeProvider)->isStarted());
    container.read(printingRuntimeProvider)->stop();
}

}  // namespace
}  // namespace korvala::testing
