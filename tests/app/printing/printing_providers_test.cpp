#include <gtest/gtest.h>

#include "printing_fixture.h"
#include "providers/printing_providers.h"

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
