/*
 * Sends WhatsApp texts through HazelnutReceiptService into a real notification outbox that talks
 * to a fake cloud, and checks the result, the notice shown and what stays queued. The outbox
 * reaches the service through a provider override, and the notices are read from the process-wide
 * host. Both the host's queue and the outbox's flush chain outlive a single test, so setup drains
 * the first and teardown waits for the second.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include "app/infrastructure/network/outbox_test_support.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/hazelnut_receipt_service.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/network_providers.h"

namespace korvala::testing {
namespace {

const QString kEventsPath = WhatsappNotificationOutbox::kPath;

// The send over the shop's outbox, as the wiring hands it in, against the fake cloud.
class HazelnutWhatsAppSendTest : public OutboxTest {
protected:
    void SetUp() override {
        OutboxTest::SetUp();
        outbox_ = std::make_shared<WhatsappNotificationOutbox>(shared_, preferences_);
        std::vector<ProviderOverride> overrides;
        overrides.push_back(whatsappNotificationOutboxProvider.overrideWith([this](Ref&) { return outbox_; }));
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));
        // The process-wide notice queue keeps what earlier tests posted.
        AppNotificationHost& host = AppNotificationHost::instance();
        // The host is mounted just for draining: each dismiss brings up the next waiting notice
        // until none is left. The tests themselves run with it unmounted.
        host.mount();
        while (host.state().current) host.dismiss();
        host.unmount();
    }
    void TearDown() override {
        // A flush a send started holds the process-wide outbox chain; it ends against this
        // test's cloud, not the next one's.
        runTask(outbox_->flush());
        // The container and the outbox are released before the base fixture, whose shared_ and
        // preferences_ the outbox was built on.
        container_.reset();
        outbox_.reset();
        OutboxTest::TearDown();
    }

    bool send(const QString& phone, const QString& text = QStringLiteral("🌰 *Teslim*\n"), bool isScreenShown = true) {
        QObject screen;
        QPointer<QObject> pointer(isScreenShown ? &screen : nullptr);
        return runTask(HazelnutReceiptService::sendWhatsApp(pointer, QStringLiteral("hazelnut_escrow_created"), text,
                                                            whatsAppEventQueueOf(*container_), phone));
    }
    // Collects the current notice first and then the waiting ones, so a text is found whether or
    // not the host has brought it up.
    static QStringList notices() {
        const AppNotificationState& state = AppNotificationHost::instance().state();
        QStringList texts;
        if (state.current) texts << state.current->text;
        for (const AppNotice& notice : state.waiting) texts << notice.text;
        return texts;
    }
    QStringList queued() const { return store(WhatsappNotificationOutbox::kStorageKey, "client_event_id"); }
    // The route keeps the bare pointer and reads it at each request, including those of the flush
    // in TearDown. The body must therefore outlive the test, as a string literal does.
    void cloudAnswers(int status, const char* body) {
        cloud_.route("POST", kEventsPath, [status, body](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            return ScriptedResponse::json(status, body);
        });
    }

    std::shared_ptr<WhatsappNotificationOutbox> outbox_;
    std::unique_ptr<ProviderContainer> container_;
};

// The phone number is trimmed before sending, while the text keeps its final newline. A delivered
// event leaves the queue.
TEST_F(HazelnutWhatsAppSendTest, ATextReachesTheCloudAtOnce) {
    EXPECT_TRUE(send(QStringLiteral("  0532 111 22 33 "), QStringLiteral("Sayın *Hüseyin*\n")));
    ASSERT_EQ(cloud_.whatsappEvents().size(), 1);
    const Json& event = cloud_.whatsappEvents().front();
    EXPECT_EQ(jsonString(event, "recipient"), QStringLiteral("0532 111 22 33"));
    EXPECT_EQ(jsonString(event, "event_key"), QStringLiteral("hazelnut_escrow_created"));
    EXPECT_EQ(jsonString(event, "fallback_body"), QStringLiteral("Sayın *Hüseyin*\n"));
    EXPECT_TRUE(jsonString(event, "client_event_id").startsWith(QStringLiteral("wa_hazelnut_")));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("WhatsApp bildirimi Evolution API üzerinden iletildi.")});
    EXPECT_TRUE(queued().isEmpty());
}

struct SendCase {
    const char* name;
    int status;  // 0: the cloud is not asked
    const char* phone;
    bool isScreenShown;
    bool sent;
    const char* notice;  // "" for none
    int queued;
};

// A 503 is temporary, so the event stays queued and the send counts as done. A 422 is final:
// nothing is kept, and the cloud's error code ends up in the notice. Blanks alone count as no
// phone number.
const SendCase kSendCases[] = {
    {"CloudDownQueuesAndCountsAsSent", 503, "05321112233", true, true,
     "WhatsApp bildirimi Evolution API kuyruğuna alındı.", 1},
    {"CloudRefuses", 422, "05321112233", true, false, "WhatsApp iletim hatası: bad_recipient", 0},
    {"APhoneOfBlanks", 0, "   ", true, false, "Müşterinin kayıtlı telefon numarası bulunmuyor.", 0},
    {"AClosedScreenGetsNoNotice", 503, "05321112233", false, true, "", 1},
};

// A class of its own keeps the parameter away from the plain TEST_F tests of the base fixture.
class HazelnutWhatsAppOutcomeTest : public HazelnutWhatsAppSendTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(HazelnutWhatsAppOutcomeTest, AnswersAndTellsTheScreen) {
    const SendCase& c = GetParam();
    if (c.status != 0) cloudAnswers(c.status, c.status == 422 ? R"({"error":"bad_recipient"})" : R"({"error":"down"})");
    EXPECT_EQ(send(QString::fromUtf8(c.phone), QStringLiteral("metin\n"), c.isScreenShown), c.sent);
    const QString notice = QString::fromUtf8(c.notice);
    EXPECT_EQ(notices(), notice.isEmpty() ? QStringList() : QStringList{notice}) << notices().join(u'|').toStdString();
    EXPECT_EQ(queued().size(), c.queued);
    if (c.status == 0) {
        EXPECT_TRUE(cloud_.requests().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, HazelnutWhatsAppOutcomeTest, ::testing::ValuesIn(kSendCases),
                         [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// Two texts sent in the same millisecond are two events: the queue keeps one per id.
TEST_F(HazelnutWhatsAppSendTest, TwoTextsInOneMillisecondAreTwoEvents) {
    const ManualClock still(Timestamp::fromLocal(2026, 5, 1, 10, 0));
    const QString first = HazelnutReceiptService::nextClientEventId(still);
    const QString second = HazelnutReceiptService::nextClientEventId(still);
    EXPECT_NE(first, second);
    // Skips the 12 characters of "wa_hazelnut_" and compares the rest as numbers, which must grow.
    EXPECT_LT(first.mid(12).toLongLong(), second.mid(12).toLongLong());

    // With the cloud down both events stay queued, so a shared id would show as a count of 1.
    cloudAnswers(503, R"({"error":"down"})");
    EXPECT_TRUE(send(QStringLiteral("05321112233"), QStringLiteral("bir\n")));
    EXPECT_TRUE(send(QStringLiteral("05321112233"), QStringLiteral("iki\n")));
    EXPECT_EQ(queued().size(), 2);
}

}  // namespace
}  // namespace korvala::testing
