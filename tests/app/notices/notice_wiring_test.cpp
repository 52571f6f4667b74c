/*
 * Checks how a notice becomes a WhatsApp request, and how the SMS service is rebuilt when the
 * shop's settings change. The first test calls the request builder alone, with no cloud. The
 * second uses the whole container: it puts reports into the stored queue, makes the provider build
 * a new service by a save or by a notice, and counts what reaches the fake cloud. Each step waits
 * for the queue to empty before the next report is added.
 */
#include <gtest/gtest.h>

#include "domain/services/sms_service.h"
#include "infrastructure/network/sms_cloud_outbox.h"
#include "notice_flow_fixture.h"
#include "presentation/controllers/settings_notifier.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Gives each variable its own name in capitals as value, so net_kg holds "NET_KG" and a joined
// parameter list shows which variable went to which place.
TemplateVariables everyVariable() {
    TemplateVariables variables;
    for (const char* name : {"customer", "id", "amount", "paid", "debt", "balance", "business", "receipt_no", "net_kg",
                             "total_escrow_kg", "cut_kg", "effective_price", "total_amount"}) {
        variables.set(QString::fromLatin1(name), QLatin1String(name).toString().toUpper());
    }
    return variables;
}

// The order matters because the parameters travel as a bare array without names: the third is the
// amount for a sale but the balance for a debt.
TEST(WhatsAppNoticeRequest, EachEventSendsItsParametersInOrder) {
    const std::vector<std::pair<NotificationEventKey, QString>> table{
        {NotificationEventKey::saleCreated, QStringLiteral("CUSTOMER ID AMOUNT BUSINESS")},
        {NotificationEventKey::debtCreated, QStringLiteral("CUSTOMER ID BALANCE BUSINESS")},
        {NotificationEventKey::collectionRecorded, QStringLiteral("CUSTOMER AMOUNT DEBT BUSINESS")},
        {NotificationEventKey::orderCreated, QStringLiteral("CUSTOMER ID AMOUNT PAID BUSINESS")},
        {NotificationEventKey::orderPreparing, QStringLiteral("CUSTOMER ID BUSINESS")},
        {NotificationEventKey::orderReady, QStringLiteral("CUSTOMER ID AMOUNT BUSINESS")},
        {NotificationEventKey::orderShipped, QStringLiteral("CUSTOMER ID AMOUNT BUSINESS")},
        {NotificationEventKey::orderDelivered, QStringLiteral("CUSTOMER ID AMOUNT PAID BUSINESS")},
        {NotificationEventKey::orderCancelled, QStringLiteral("CUSTOMER ID BUSINESS")},
        {NotificationEventKey::hazelnutEscrowCreated,
         QStringLiteral("CUSTOMER RECEIPT_NO NET_KG TOTAL_ESCROW_KG BUSINESS")},
        {NotificationEventKey::hazelnutPriceCut,
         QStringLiteral("CUSTOMER CUT_KG EFFECTIVE_PRICE TOTAL_AMOUNT BUSINESS")},
    };
    for (const auto& [key, expected] : table) {
        SCOPED_TRACE(toStd(wireValue(key)));
        const Json request = whatsAppRequestOf(
            {QStringLiteral("e-1"), key, QStringLiteral(" 0532 "), QStringLiteral("metin"), everyVariable()});
        QStringList parameters;
        for (const Json& value : request["parameters"]) parameters.append(fromStd(value.get<std::string>()));
        EXPECT_EQ(parameters.join(u' '), expected);
        // The member order is checked too. It relies on Json keeping insertion order; sorted by
        // name, fallback_body would come before parameters.
        QStringList members;
        for (const auto& [name, value] : request.items()) members.append(fromStd(name));
        EXPECT_EQ(members.join(u','), QStringLiteral("client_event_id,event_key,recipient,parameters,fallback_body"));
        EXPECT_EQ(jsonString(request, "recipient"), QStringLiteral(" 0532 ")) << "sent as the handler found it";
        EXPECT_EQ(jsonString(request, "event_key"), wireValue(key));
    }
    // Variables that are not set must still hold their place, so the array keeps its length: five
    // entries for the escrow notice, four for the sale. The escrow's second place is receipt_no,
    // which falls back to id here and gives "F-9".
    TemplateVariables sparse;
    sparse.set(QStringLiteral("id"), QStringLiteral("F-9"));
    sparse.set(QStringLiteral("customer"), QStringLiteral("Ali"));
    EXPECT_EQ(whatsAppRequestOf(
                  {QStringLiteral("e"), NotificationEventKey::hazelnutEscrowCreated, {}, {}, sparse})["parameters"],
              (Json{"Ali", "F-9", "", "", ""}));
    EXPECT_EQ(whatsAppRequestOf({QStringLiteral("e"), NotificationEventKey::saleCreated, {}, {}, sparse})["parameters"],
              (Json{"Ali", "F-9", "", ""}));
}

class NoticeWiringTest : public NoticeFlowTest {
protected:
    // Writes straight into the stored list, past the outbox, so adding a report can't itself start
    // a flush. What is still queued is kept, and the new report goes to the end.
    void queueSmsReport(const QString& id) {
        QStringList queued = preferences_->getStringList(SmsCloudOutbox::kStorageKey).value_or(QStringList());
        queued.append(
            dumpJson(Json{{"client_message_id", toStd(id)}, {"recipient", "+905321112233"}, {"body", "Borç"}}));
        ASSERT_TRUE(preferences_->setStringList(SmsCloudOutbox::kStorageKey, queued));
    }
    QStringList queuedReports() const {
        return preferences_->getStringList(SmsCloudOutbox::kStorageKey).value_or(QStringList());
    }
    // Counts requests, not stored reports, so a flush that posted the same report twice would
    // show.
    qsizetype smsPosts() const { return cloud_.requestsTo("POST", SmsCloudOutbox::kPath).size(); }
};

// Each change of the shop's settings gives a new SMS service, and each new service pushes the
// queued local SMS reports once: at the save when the settings screens' notifier is in use,
// else at the next notice, which reads the stored record.
TEST_F(NoticeWiringTest, ASettingsChangeGivesANewSmsServiceAndOneReportFlush) {
    addReachableCustomers(false);
    queueSmsReport(QStringLiteral("m1"));
    const std::shared_ptr<SettingsNotifier> settings = container().read(settingsNotifierProvider.notifier);
    // Nothing is sent by hand here: reading the provider builds the service, and that alone pushes
    // m1.
    const std::shared_ptr<SmsService> first = container().read(smsServiceProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud_.smsReports().size() == 1; }, 60'000));
    // The cloud has the report before the queue is cleared. Waiting for the empty queue keeps the
    // next report from being added to a list the flush is still working on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedReports().isEmpty(); }, 60'000)) << "the flush never ended";
    EXPECT_EQ(container().read(smsServiceProvider), first) << "rebuilt without a change";

    queueSmsReport(QStringLiteral("m2"));
    // A copy of the current settings, so that smsEnabled is the one field the test sets.
    Settings changed = *settings->state().value();
    changed.smsEnabled = true;
    ASSERT_TRUE(runTask(settings->updateSettings(changed)));
    const std::shared_ptr<SmsService> second = container().read(smsServiceProvider);
    EXPECT_NE(second, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud_.smsReports().size() == 2; }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedReports().isEmpty(); }, 60'000));
    EXPECT_EQ(smsPosts(), 2);
    EXPECT_EQ(jsonString(cloud_.smsReports().at(1), "client_message_id"), QStringLiteral("m2"));
    EXPECT_FALSE(runTask(second->sendSms(kPhone, QStringLiteral("x")))) << "no gateway is connected";

    // A direct write of the record, as the sign-up makes, is seen by the next notice.
    listenForNotices();
    // Queued before the write and the sale, so it is there when the notice leads to a new service.
    queueSmsReport(QStringLiteral("m3"));
    // Goes past the notifier, so nothing tells the providers about the new name.
    db().execute(QStringLiteral("UPDATE settings SET business_name = 'Yeni Ad'"));
    // Paid in full by default (2 x 12.50 = 25.00), so the sale gives one notice and no debt
    // notice. C1 is the customer with a real phone number.
    sell(teaSale(QStringLiteral("after-write"), QStringLiteral("C1")));
    ASSERT_TRUE(waitForNotices(1));
    // Index 3 is the business name in the order CUSTOMER ID AMOUNT BUSINESS.
    EXPECT_EQ(fromStd(cloud_.whatsappEvents().at(0)["parameters"][3].get<std::string>()), QStringLiteral("Yeni Ad"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud_.smsReports().size() == 3; }, 60'000));
    // Lets work still under way end first, so a surplus post would be in the count below.
    settleNotices();
    EXPECT_NE(container().read(smsServiceProvider), second);
    EXPECT_EQ(smsPosts(), 3);
}

}  // namespace
}  // namespace korvala::testing
