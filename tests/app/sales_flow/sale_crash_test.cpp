#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sales_flow_fixture.h"

#include "app/sales_flow/sales_flow_products.h"

namespace korvala::testing {
namespace {

class SaleCrashTest : public SalesFlowTest {
protected:
    // In a child process: the counter pays, and the process dies once the engine has
    // committed, before the screen could mark the payment done or clear the cart.
    [[noreturn]] void payAndDieAfterTheCommit(bool isCore) {
        // The parent's connections are not used after the fork, and not closed either.
        (void)manager_.release();
        (void)gateway_.release();
        (void)container_.release();
        manager_ = makeManager();
        gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
        preferences_ = std::make_shared<SharedPreferences>(preferencesPath());
        if (isCore) core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        // The sync request is the controller's last step after the write.
        setSyncRequestHook([](ProviderContainer&) { ::raise(SIGKILL); });
        try {
            flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
            flow().addToCart(piece(QStringLiteral("TEA"), 12.5));
            flow().setSubmitting(true);
            sellTheCartAsItStands();
        } catch (...) {
            _exit(3);
        }
        _exit(4);
    }
    void crashAndPayAgain(bool isCore);
};

// The restarted counter pays again under the restored key and the engine replays the sale.
void SaleCrashTest::crashAndPayAgain(bool isCore) {
    {
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 12.5, 100);
        if (isCore) {
            useCoreEngine();
            addCoreProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 1250);
            // The child opens the file itself; a connection never crosses the fork.
            core_.reset();
            CoreAppDatabase::closeAllActiveConnections();
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) payAndDieAfterTheCommit(isCore);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << WEXITSTATUS(status);
        ASSERT_EQ(WTERMSIG(status), SIGKILL);

        preferences_ = std::make_shared<SharedPreferences>(preferencesPath());
        if (isCore) core_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        const auto salesNow = [&] {
            return isCore ? coreCount(QStringLiteral("SELECT COUNT(*) FROM sales"))
                          : countOf(QStringLiteral("SELECT COUNT(*) FROM sales"));
        };
        ASSERT_EQ(salesNow(), 1);
        EXPECT_EQ(flow().state().status, SalesFlowStatus::failed);
        ASSERT_FALSE(flow().state().idempotencyKey.isEmpty());

        flow().setSubmitting(true);
        const SaleEntity sale = sellTheCartAsItStands().sale;
        flow().setSubmitting(false);
        flow().clearCart();
        EXPECT_EQ(salesNow(), 1);
        EXPECT_DOUBLE_EQ(sale.totalAmount, 25.0);
        EXPECT_EQ(flow().state().status, SalesFlowStatus::idle);
    }
}

TEST_F(SaleCrashTest, LegacyEngineRecordsOneSaleAcrossAKill) { crashAndPayAgain(false); }
TEST_F(SaleCrashTest, CoreEngineRecordsOneSaleAcrossAKill) { crashAndPayAgain(true); }

}  // namespace
}  // namespace korvala::testing
