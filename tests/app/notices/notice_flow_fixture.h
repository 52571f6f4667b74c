#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "app/sales_flow/sales_flow_fixture.h"
#include "domain/notifications/sms_notification_handler.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"
#include "providers/sms_provider.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/lira.h"
#include "support/list_container_fixture.h"
#include "support/posted_calls.h"

namespace korvala::testing {

// The counter's container on either engine with its notice handler listening, the outbox on a
// signed-in fake cloud, and customers with every kind of phone.
class NoticeFlowTest : public SalesFlowTest {
protected:
    static inline const QString kPhone = QStringLiteral("0532 111 22 33");
    static inline const QString kBusiness = QStringLiteral("Şirin Kuruyemiş");

    void SetUp() override {
        SalesFlowTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::seconds(5));
        client_->setJwtToken(cloud_.issueToken());
        extraOverrides_.push_back(apiClientProvider.overrideWithValue(client_));
        preferences_->setString(QStringLiteral("last_authenticated_company_id"), FakeCloud::kCompanyId);
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 12.5, 100);
        // A filled-in profile: the first contact with the cloud keeps it.
        db().execute(QStringLiteral("UPDATE settings SET business_name = ?"), {kBusiness});
    }
    void TearDown() override {
        handler_.cancel();
        settleNotices();
        SalesFlowTest::TearDown();
    }

    // Into the legacy file, or into the core file.
    void addReachableCustomers(bool intoCore) {
        const std::vector<std::pair<QString, QString>> customers{{QStringLiteral("C1"), kPhone},
                                                                 {QStringLiteral("C2"), QString()},
                                                                 {QStringLiteral("C3"), QStringLiteral("   ")},
                                                                 {QStringLiteral("C4"), QStringLiteral("(--) .")}};
        for (const auto& [id, phone] : customers) {
            const QString name = QStringLiteral("Şule Çelik ") + id;
            if (!intoCore) {
                addCustomer(id, name, phone);
                continue;
            }
            addCoreCustomer(id, name);
            coreDb().execute(QStringLiteral("UPDATE customers SET phone = ? WHERE id = ?"), {phone, id});
        }
    }

    // The shop's name as the settings of the engine give it.
    QString business() { return container().read(settingsNotifierProvider.state)->value()->businessName; }

    void listenForNotices() {
        handler_ =
            container().listen(smsNotificationHandlerProvider, [](const std::shared_ptr<SmsNotificationHandler>&) {});
    }

    static TestSale teaSale(const QString& key, const QString& customerId, double paid = 25.0) {
        TestSale input;
        input.idempotencyKey = key;
        input.customerId = customerId;
        input.items = {cartLine(QStringLiteral("TEA"), 2, 12.5)};
        input.paymentMethod = paid <= 0     ? QStringLiteral("debt")
                              : paid < 25.0 ? QStringLiteral("karma")
                                            : QStringLiteral("cash");
        input.paidAmount = tl(paid);
        return input;
    }

    // "event_key recipient" of every event the cloud stored, in order.
    QStringList noticesAtCloud() const {
        QStringList lines;
        for (const Json& event : cloud_.whatsappEvents()) {
            lines.append(jsonString(event, "event_key") + u' ' + jsonString(event, "recipient"));
        }
        return lines;
    }
    QStringList parametersOf(qsizetype index) const {
        QStringList values;
        for (const Json& value : cloud_.whatsappEvents().at(index)["parameters"])
            values.append(fromStd(value.get<std::string>()));
        return values;
    }
    // Runs until the cloud holds `count` events, then until nothing more is under way.
    bool waitForNotices(qsizetype count) {
        const bool isReached = QTest::qWaitFor([&] { return cloud_.whatsappEvents().size() >= count; }, 60'000);
        settleNotices();
        return isReached;
    }
    void settleNotices() {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            events_.deliverPending();
        }
        // The sends under way have ended and what they queued has run.
        (void)QTest::qWaitFor([] { return !WhatsappNotificationOutbox::chain().isBusy(); }, 60'000);
        (void)drainPostedCalls();
    }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
    ListenerSubscription handler_;
};

}  // namespace korvala::testing
