/*
 * Publishes sale, payment, order and hazelnut events and checks which notices come out, for whom
 * and with which values. The first two suites run the handler inside the container:
 * listenForNotices() starts it, a sale, payment or hand-made event goes through it, and
 * waitForNotices(n) waits for n notices before the records of cloud_ are compared by index.
 * Listening therefore starts before the first event, and arrival order matters. The last suite
 * builds the handler by hand on SQLite repositories and collects its output in sent_.
 */
#include <gtest/gtest.h>

#include "domain/events/hazelnut_events.h"
#include "domain/events/order_events.h"
#include "domain/events/sale_events.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/services/payment_service.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "notice_flow_fixture.h"
#include "notice_log_lines.h"
#include "presentation/controllers/settings_notifier.h"
#include "providers/core_next_providers.h"
#include "providers/sales_providers.h"
#include "providers/settings_providers.h"
#include "config/id_shortener.h"
#include "support/run_task.h"
#include "providers/customer_repository_providers.h"

namespace korvala::testing {
namespace {

// Runs one scenario per sale engine, chosen by the ListBackend parameter, so a difference between
// the two shows up as one failing instance.
class NoticeEngineTest : public NoticeFlowTest, public ::testing::WithParamInterface<ListBackend> {
protected:
    void SetUp() override {
        NoticeFlowTest::SetUp();
        addReachableCustomers(false);
        if (isCore()) {
            useCoreEngine();
            addCoreProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 1250, 100);
            addReachableCustomers(true);
        }
    }
    bool isCore() const { return GetParam() == ListBackend::core; }
    // The rollback step needs the runner of the engine under test: the container's for core,
    // gateway_ for legacy. A throw can only undo a sale whose writes belong to the same runner.
    IDbTransactionRunner& engineTransactions() {
        if (isCore()) return *container().read(coreNextTransactionRunnerProvider);
        return *gateway_;
    }
};

// Walk-in sales and customers no phone reaches give nothing; a paid sale gives its receipt, a
// sale left in debt the receipt and the debt notice, each once, after the commit.
TEST_P(NoticeEngineTest, CommittedSalesOfReachableCustomersReachTheCloudOnce) {
    listenForNotices();
    // These sales run while the handler already listens, so their silence means something. The
    // customer id is part of each name, which keeps the four sales apart.
    for (const char* customer : {"", "C2", "C3", "C4"}) {
        sell(teaSale(QStringLiteral("none-") + QLatin1String(customer), QString::fromLatin1(customer)));
    }
    const SaleEntity paid = sell(teaSale(QStringLiteral("paid"), QStringLiteral("C1")));
    // Checked straight after sell() returns, before any waiting, so it also covers the four silent
    // sales up to this point.
    EXPECT_TRUE(cloud_.whatsappEvents().isEmpty()) << "sent while the sale was being written";
    // Waiting here fixes the paid sale's receipt at index 0. Without it the notices of the next
    // sale could mix with it, and the index checks below would read the wrong event.
    ASSERT_TRUE(waitForNotices(1));
    // Nothing is paid on this sale, so the whole 25,00 stays open and it adds two notices, a
    // receipt and a debt notice: 1 + 2 = 3.
    const SaleEntity open = sell(teaSale(QStringLiteral("open"), QStringLiteral("C1"), 0.0));
    ASSERT_TRUE(waitForNotices(3));

    EXPECT_EQ(noticesAtCloud(),
              (QStringList{QStringLiteral("sale_created ") + kPhone, QStringLiteral("sale_created ") + kPhone,
                           QStringLiteral("debt_created ") + kPhone}));
    EXPECT_EQ(parametersOf(0), (QStringList{QStringLiteral("Şule Çelik C1"), IdShortener::toShortId(paid.id),
                                            QStringLiteral("25,00 ₺"), business()}));
    EXPECT_EQ(parametersOf(2), (QStringList{QStringLiteral("Şule Çelik C1"), IdShortener::toShortId(open.id),
                                            QStringLiteral("25,00 ₺"), business()}));
    const QString debtText = jsonString(cloud_.whatsappEvents().at(2), "fallback_body");
    EXPECT_TRUE(debtText.contains(QStringLiteral("▫️ *Eklenen Borç:* *25,00 ₺*"))) << debtText.toStdString();
    // An opening brace left in the text would be a placeholder that got no value.
    EXPECT_FALSE(debtText.contains(u'{')) << debtText.toStdString();

    // Each notice went under the key of its own fresh id.
    QSet<QString> keys;
    // The set folds equal keys into one, so the size of 3 checked below means three different
    // keys.
    for (const HttpRequestRecord& request : cloud_.requestsTo("POST", QStringLiteral("/api/v1/whatsapp/events"))) {
        keys.insert(QString::fromUtf8(request.header("idempotency-key")));
    }
    EXPECT_EQ(keys.size(), 3);
    // Ties each key to the event it was sent for: the header has to be wa-event- followed by the
    // client_event_id in the body.
    for (const Json& event : cloud_.whatsappEvents()) {
        EXPECT_TRUE(keys.contains(QStringLiteral("wa-event-") + jsonString(event, "client_event_id")));
    }

    // A sale rolled back with its enclosing transaction announces nothing; the next one does.
    struct Undo {};
    // The inner sale has already returned when Undo is thrown, so only the outer transaction can
    // take it back. A local type makes sure that an error from sell() itself does not pass for the
    // expected throw.
    EXPECT_THROW(engineTransactions().transaction([&] {
        sell(teaSale(QStringLiteral("undone"), QStringLiteral("C1")));
        throw Undo{};
    }),
                 Undo);
    // This sale also serves as a marker: once its notice is there, the count must be 3 + 1 = 4,
    // while an announced "undone" sale would raise it to 5.
    sell(teaSale(QStringLiteral("after"), QStringLiteral("C1")));
    ASSERT_TRUE(waitForNotices(4));
    EXPECT_EQ(cloud_.whatsappEvents().size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, NoticeEngineTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

class NoticeEventTest : public NoticeFlowTest {
protected:
    void SetUp() override {
        NoticeFlowTest::SetUp();
        addReachableCustomers(false);
    }
};

TEST_F(NoticeEventTest, EachEventTypeReachesItsRecipient) {
    listenForNotices();
    // Of 25,00 only 5,00 is paid, so 20,00 is owed and both a receipt and a debt notice follow.
    sell(teaSale(QStringLiteral("owes"), QStringLiteral("C1"), 5.0));
    ASSERT_TRUE(waitForNotices(2));
    const auto payments = container().read(paymentServiceProvider);
    // Takes the balance from 20,00 to 8,00, the amount expected in the collection notice at index
    // 2.
    payments->recordCollection(QStringLiteral("C1"), QStringLiteral("cash"), std::nullopt, std::nullopt, 12.0);
    // The balance is read when the notice is made: let the collection's go first.
    ASSERT_TRUE(waitForNotices(3));
    // Raises the balance to 8,00 + 7,50 = 15,50. The blanks around the note test trimming, and
    // settling afterwards keeps this notice at index 3, ahead of the events published by hand.
    payments->recordManualDebt(QStringLiteral("C1"), QStringLiteral(" terazi "), 7.5);
    settleNotices();

    // With no customer id, the event's own phone is used, trimmed. The blank name turns into the
    // word Müşteri, and the order number that was not set into 0.
    OrderCreatedEvent byPhone;
    byPhone.customerPhone = QStringLiteral("  0555 000 11 22 ");
    byPhone.customerName = QStringLiteral("  ");
    byPhone.totalAmount = 40;
    byPhone.paidAmount = 40;
    events_.publish(byPhone);
    // For a customer id with a stored phone, the stored one wins over the phone in the event, so
    // 0599 must not appear among the recipients.
    OrderPreparingEvent known;
    known.customerId = QStringLiteral("C1");
    known.customerPhone = QStringLiteral("0599 999 99 99");
    known.orderNumber = QStringLiteral("order-42");
    events_.publish(known);
    // Neither the customer record nor the event gives a phone, so this one is dropped and leaves
    // no gap in the expected list.
    OrderCancelledEvent unreachable;
    unreachable.customerId = QStringLiteral("C3");
    events_.publish(unreachable);
    HazelnutEscrowCreatedEvent escrow;
    escrow.customerId = QStringLiteral("C1");
    escrow.customerPhone = QStringLiteral("0500");
    escrow.netKg = 1234.5;
    escrow.remainingKg = 1234.5;
    events_.publish(escrow);
    // The stored customer C2 has no usable phone, so the one carried by the event is the fallback.
    HazelnutPriceCutEvent cut;
    cut.customerId = QStringLiteral("C2");
    cut.customerName = QStringLiteral("Ali");
    cut.customerPhone = QStringLiteral("0544 444 44 44");
    cut.cutKg = 100;
    cut.effectivePrice = 208;
    cut.totalAmount = 20800;
    events_.publish(cut);
    // Four notices come from the sale and the payments, and four from the five published events,
    // as the cancelled order has no recipient.
    ASSERT_TRUE(waitForNotices(8));

    EXPECT_EQ(noticesAtCloud(),
              (QStringList{QStringLiteral("sale_created ") + kPhone, QStringLiteral("debt_created ") + kPhone,
                           QStringLiteral("collection_recorded ") + kPhone, QStringLiteral("debt_created ") + kPhone,
                           QStringLiteral("order_created 0555 000 11 22"), QStringLiteral("order_preparing ") + kPhone,
                           QStringLiteral("hazelnut_escrow_created ") + kPhone,
                           QStringLiteral("hazelnut_price_cut 0544 444 44 44")}));
    EXPECT_EQ(parametersOf(2), (QStringList{QStringLiteral("Şule Çelik C1"), QStringLiteral("12,00 ₺"),
                                            QStringLiteral("8,00 ₺"), kBusiness}));
    EXPECT_EQ(parametersOf(3)[2], QStringLiteral("15,50 ₺"));
    EXPECT_EQ(parametersOf(4), (QStringList{QStringLiteral("Müşteri"), QStringLiteral("0"), QStringLiteral("40,00 ₺"),
                                            QStringLiteral("40,00 ₺"), kBusiness}));
    EXPECT_EQ(parametersOf(5)[1], QStringLiteral("O-42"));
    EXPECT_EQ(parametersOf(6), (QStringList{QStringLiteral("Şule Çelik C1"), QString(), QStringLiteral("1.234,50"),
                                            QStringLiteral("1.234,50"), kBusiness}));
    // Money has no thousands separator, 20800,00, unlike the weights one check earlier, 1.234,50.
    EXPECT_EQ(parametersOf(7), (QStringList{QStringLiteral("Ali"), QStringLiteral("100"), QStringLiteral("208,00 ₺"),
                                            QStringLiteral("20800,00 ₺"), kBusiness}));
    EXPECT_TRUE(
        jsonString(cloud_.whatsappEvents().at(3), "fallback_body").contains(QStringLiteral("*Açıklama:* terazi")));
}

// With SMS on, each SMS notice leaves one row that ends failed, as no gateway is connected;
// the WhatsApp notice goes out beside it.
TEST_F(NoticeEventTest, AnSmsNoticeIsLoggedAndEndsFailedWithoutAGateway) {
    listenForNotices();
    // Starts from a copy of the current settings, so the update changes the two SMS fields and
    // keeps the rest.
    Settings settings = *container().read(settingsNotifierProvider.state)->value();
    settings.smsEnabled = true;
    // The id "sale" is an alias that stands for sale_created. The entry holds switches but no
    // text, so the built-in wording is used.
    settings.smsTemplate = QStringLiteral(R"([{"id":"sale","sms_enabled":true,"whatsapp_enabled":true}])");
    ASSERT_TRUE(runTask(container().read(settingsNotifierProvider.notifier)->updateSettings(settings)));
    sell(teaSale(QStringLiteral("sms"), QStringLiteral("C1")));
    ASSERT_TRUE(waitForNotices(1));
    // The row reaches its failed status some time after the sale, so the table is polled for up to
    // a minute.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return countOf(QStringLiteral("SELECT COUNT(*) FROM sms_logs WHERE status = 'failed'")) == 1; }, 60'000));
    const auto row = db().queryOne(QStringLiteral("SELECT phone, event_type, message, error_message FROM sms_logs"));
    EXPECT_EQ(row->textOr(QStringLiteral("phone")), kPhone);
    EXPECT_EQ(row->textOr(QStringLiteral("event_type")), QStringLiteral("sale_created"));
    EXPECT_EQ(row->textOr(QStringLiteral("message")),
              QStringLiteral("Merhaba Şule Çelik C1, 25,00 ₺ tutarındaki alışverişiniz kaydedilmiştir. ") + kBusiness);
    EXPECT_EQ(row->textOr(QStringLiteral("error_message")), QStringLiteral("Send failed"));
    // Counts rows of whatever status, so a second row still waiting to be sent would fail the test
    // too. The query above has no WHERE and relies on this single row.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sms_logs")), 1);
}

// A rebuilt handler (a new customer repository) listens alone: one notice per event, and a
// disposed handler none.
TEST_F(NoticeEventTest, ARebuiltHandlerGivesOneNoticePerEventAndADisposedOneNone) {
    listenForNotices();
    const auto first = container().read(smsNotificationHandlerProvider);
    // The handler is built from the customer repository, so invalidating that provider makes the
    // container build a new handler; settling gives the change time to take effect.
    container().invalidate(customerRepositoryProvider);
    settleNotices();
    const auto second = container().read(smsNotificationHandlerProvider);
    ASSERT_NE(first, second);
    EXPECT_FALSE(first->isListening());
    // If the old handler still listened, these two sales would give four notices instead of two.
    sell(teaSale(QStringLiteral("one"), QStringLiteral("C1")));
    sell(teaSale(QStringLiteral("two"), QStringLiteral("C1")));
    ASSERT_TRUE(waitForNotices(2));
    EXPECT_EQ(cloud_.whatsappEvents().size(), 2);

    second->dispose();
    handler_.cancel();
    sell(teaSale(QStringLiteral("unheard"), QStringLiteral("C1")));
    // There is no arrival to wait for when nothing should come, so two rounds of settling give a
    // stray notice time to show.
    settleNotices();
    settleNotices();
    EXPECT_EQ(cloud_.whatsappEvents().size(), 2);
}

// Outside the container: no settings means no notice, and a failing lookup is one warning line
// with the event key, nothing of the customer.
class NoticeHandlerAloneTest : public RepositoryTest {
protected:
    // Leaves loadSettings unset; a test that needs it fills it in before building the handler.
    SmsNotificationHandler::Collaborators collaborators() {
        SmsNotificationHandler::Collaborators parts;
        // events_ is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing. The default one would delete an object it does not own.
        parts.events = std::shared_ptr<EventPublisher>(&events_, [](EventPublisher*) {});
        parts.customers = std::make_shared<SqliteCustomerRepository>(gateway());
        parts.sales = std::make_shared<SqliteSaleRepository>(gateway());
        parts.smsLogs = std::make_shared<SmsLogRepository>(*manager_);
        // Captures the fixture, which outlives the handlers because those are locals of the test
        // body.
        parts.enqueueWhatsApp = [this](WhatsAppNotice notice) { return record(std::move(notice)); };
        return parts;
    }
    QCoro::Task<> record(WhatsAppNotice notice) {
        sent_.append(wireValue(notice.eventType));
        co_return;
    }
    // Writes the row with plain SQL, so the sale is announced only through publishSale(). Paid
    // equals total, 25 of 25, which leaves no debt notice to expect.
    void storeSale(const QString& id, const QString& customerId) {
        db().execute(
            QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, paid_amount, payment_method, status, "
                           "created_at, updated_at) VALUES (?, ?, 25, 25, 'cash', 'completed', "
                           "'2026-01-01T10:00:00.000', '2026-01-01T10:00:00.000')"),
            {id, customerId});
    }
    void publishSale(const QString& id, const QString& customerId) {
        SaleCreatedEvent event;
        event.saleId = id;
        event.customerId = customerId;
        events_.publish(event);
        // Handling one event can queue further work, so delivery and the Qt event loop take turns
        // for a fixed four rounds.
        for (int round = 0; round < 4; ++round) {
            events_.deliverPending();
            QCoreApplication::processEvents();
        }
    }
    QStringList sent_;
};

TEST_F(NoticeHandlerAloneTest, NoSettingsSendNothingAndAFailedLookupIsOneAnonymousWarning) {
    addCustomer(QStringLiteral("C1"), QStringLiteral("Gizli Ad"), QStringLiteral("0532 000 00 01"));
    storeSale(QStringLiteral("sale-1"), QStringLiteral("C1"));
    {
        // The block ends the first handler before the second is built; otherwise both would hear
        // the next sale.
        SmsNotificationHandler::Collaborators parts = collaborators();
        // Without a co_return this lambda is a plain function, so it throws at the call itself and
        // not through the returned task.
        parts.loadSettings = []() -> QCoro::Task<std::optional<Settings>> {
            throw StateError(QStringLiteral("okunamadı"));
        };
        SmsNotificationHandler handler(std::move(parts));
        publishSale(QStringLiteral("sale-1"), QStringLiteral("C1"));
        EXPECT_TRUE(sent_.isEmpty());
        EXPECT_FALSE(handler.currentSettings());
    }
    SmsNotificationHandler handler(collaborators());
    handler.setCurrentSettings(Settings{});
    publishSale(QStringLiteral("sale-1"), QStringLiteral("C1"));
    EXPECT_EQ(sent_, QStringList{QStringLiteral("sale_created")});

    db().execute(QStringLiteral("ALTER TABLE customers RENAME TO customers_away"));
    NoticeLogLines lines;
    publishSale(QStringLiteral("sale-1"), QStringLiteral("C1"));
    db().execute(QStringLiteral("ALTER TABLE customers_away RENAME TO customers"));
    EXPECT_EQ(sent_.size(), 1);
    const QStringList warnings = lines.containing(QStringLiteral("[SmsNotificationHandler]"));
    ASSERT_EQ(warnings.size(), 1) << lines.all().join(u'\n').toStdString();
    // The whole line is compared, so a name, phone or sale id slipping into the warning would fail
    // here.
    EXPECT_EQ(warnings.front(), QStringLiteral("[SmsNotificationHandler] Bildirim gönderilemedi: sale_created"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales")), 1);
}

}  // namespace
}  // namespace korvala::testing
