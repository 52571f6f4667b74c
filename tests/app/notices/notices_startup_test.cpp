/*
 * Starts the application against a fake cloud and follows two counter sales to the notices the
 * cloud receives. The fixture sets the cloud's address and account before the start; the test then
 * plants a stuck SMS row, starts, signs in, adds a product and a customer, and sells. Events are
 * awaited after each sale, since they arrive asynchronously and their order is compared by index.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/bootstrap/startup_fixture.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/sales_controller.h"
#include "providers/auth_providers.h"
#include "providers/sales_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/lira.h"
#include "support/posted_calls.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

const QString kShopPhone = QStringLiteral("0533 222 33 44");
const QString kOwnerPassword = QStringLiteral("Fındık-Şifre-9");

// The real start against a fake cloud: the start-up resets SMS rows a crash left sending and
// starts the notice handler, so a counter sale to a customer with a phone reaches the cloud.
class NoticesStartupTest : public StartupTest {
protected:
    // The options are read by the start, so the address and the engine choice must be in place
    // before startApp is called. The account belongs to the fake cloud's own company.
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        cloud_.addAccount(Json{{"id", "u-1"},
                               {"email", "kasa@example.test"},
                               {"name", "Kasa Bir"},
                               {"role", "manager"},
                               {"company_id", toStd(FakeCloud::kCompanyId)},
                               {"is_active", true}},
                          kOwnerPassword);
        options_.bootstrap.apiBaseUrl = cloud_.baseUrl();
        keepLegacyEngine();
    }

    // The tests write products and customers here directly, past the controllers.
    SqliteConnection& legacy() { return manager_->getDatabase(); }
    // Two teas for C1, paid in cash or left on account.
    static SaleCart teasFor(const QString& key) {
        // The total is 2 x 1250 cents = 25.00, the figure that the payment and the expected
        // balance below rest on.
        SaleCart cart;
        cart.idempotencyKey = key;
        cart.customerId = QStringLiteral("C1");
        cart.lines = {{QStringLiteral("TEA"), QStringLiteral("Çay"), 2, MoneyCents(1250), false}};
        return cart;
    }
    // Any amount above zero counts as cash and zero as debt; there is no mixed method here, so a
    // part payment would also be named cash.
    static SalePayment paying(double paid) {
        return {paid > 0 ? QStringLiteral("cash") : QStringLiteral("debt"), tl(paid), std::nullopt};
    }

    FakeCloud cloud_;
};

TEST_F(NoticesStartupTest, ACounterSaleToACustomerWithAPhonePostsItsNoticesThroughTheRealStart) {
    // Must be in the table before the start, because the reset of rows left in sending belongs to
    // the start-up.
    legacy().execute(
        QStringLiteral("INSERT INTO sms_logs (id, phone, event_type, message, status, created_at) "
                       "VALUES ('stuck', '1', 'sale_created', 'm', 'sending', '2025-01-01T00:00:00.000')"));
    AppCompositionRoot& root = startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    // Waits until the warm-up has reported its end, so the status below is not read while start-up
    // work is still running.
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("warmUp done")));
    EXPECT_EQ(legacy()
                  .queryOne(QStringLiteral("SELECT status FROM sms_logs WHERE id = 'stuck'"))
                  ->textOr(QStringLiteral("status")),
              QStringLiteral("interrupted"));

    ProviderContainer& container = *root.container();
    // Signing in comes before the sales, as the notices are posted to the cloud under an account.
    runTask(container.read(authNotifierProvider.notifier)->login(QStringLiteral("kasa@example.test"), kOwnerPassword));
    legacy().execute(
        QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES "
                       "('TEA', 'Çay', 12.5, 100, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"));
    legacy().execute(QStringLiteral("INSERT INTO customers (id, name, phone, created_at, updated_at) VALUES "
                                    "('C1', 'Ayşe Yılmaz', ?, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                     {kShopPhone});

    SalesController& sales = *container.read(salesControllerProvider.notifier);
    sales.createSale(teasFor(QStringLiteral("paid-sale")), paying(25));
    // The second sale waits for the first one's event, which fixes the order the index checks
    // below rely on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud_.whatsappEvents().size() >= 1; }, 60'000));
    sales.createSale(teasFor(QStringLiteral("debt-sale")), paying(0));
    // The debt sale adds two events, sale_created and debt_created, so the total goes from 1 to 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud_.whatsappEvents().size() >= 3; }, 60'000));
    (void)QTest::qWaitFor([] { return !WhatsappNotificationOutbox::chain().isBusy(); }, 60'000);
    ASSERT_TRUE(drainPostedCalls());

    // Checked for equality once the outbox is idle: the waits above accept three or more, and a
    // fourth event would pass them.
    ASSERT_EQ(cloud_.whatsappEvents().size(), 3);
    const QStringList keys{QStringLiteral("sale_created"), QStringLiteral("sale_created"),
                           QStringLiteral("debt_created")};
    for (qsizetype index = 0; index < 3; ++index) {
        const Json& body = cloud_.whatsappEvents().at(index);
        EXPECT_EQ(jsonString(body, "event_key"), keys.at(index));
        EXPECT_EQ(jsonString(body, "recipient"), kShopPhone);
        EXPECT_EQ(fromStd(body["parameters"][0].get<std::string>()), QStringLiteral("Ayşe Yılmaz"));
        EXPECT_FALSE(body.contains("_company_id")) << "the outbox's own keys stay on this computer";
        EXPECT_TRUE(jsonString(body, "fallback_body").contains(QStringLiteral("Sayın *Ayşe Yılmaz*")));
    }
    // Index 2 is the debt notice and its third parameter the balance. The first sale was paid in
    // full, so only the second one's 25.00 is owed.
    EXPECT_EQ(fromStd(cloud_.whatsappEvents().at(2)["parameters"][2].get<std::string>()), QStringLiteral("25,00 ₺"));
}

}  // namespace
}  // namespace korvala::testing
