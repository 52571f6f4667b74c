/*
 * Covers two things the about page tells its user: how a diagnostic report fared and that a newer
 * version is on offer. The report tests run a real CrashReporter against a local HTTP server, and
 * check both the notice shown and the body sent. The offer tests drive an UpdateOfferNotifier by
 * hand with checkNow() and look at what a watcher or the about page makes of the result. Notices
 * from both are collected in notices_ by the callback that recordNotices() gives.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "about_support_fixture.h"
#include "config/theme/pos_color_palette.h"
#include "platform/crash_reporter.h"
#include "presentation/controllers/about_page_notifier.h"
#include "presentation/controllers/update_offer_watcher.h"
#include "support/fake_http_server.h"

namespace korvala::testing {
namespace {

// Adds a server that receives reports, apart from the services the base fixture provides.
class DiagnosticReportTest : public AboutSupportTest {
protected:
    void SetUp() override {
        AboutSupportTest::SetUp();
        ASSERT_TRUE(reporterServer_.listen());
    }
    // The 7 that ends the address reappears in kEvents, the path the reports are posted to.
    QString dsn() const { return QStringLiteral("http://report-key-9@127.0.0.1:%1/7").arg(reporterServer_.port()); }
    static inline const QString kEvents = QStringLiteral("/api/7/events");

    FakeHttpServer reporterServer_;
};

// Each row: how the reporter stands, what the service answers, and the notice the page shows.
TEST_F(DiagnosticReportTest, eachOutcomeOfTheReportHasItsNotice) {
    struct Case {
        const char* name;
        bool isEnabled;
        int queuedBefore;  // plain captures waiting ahead
        // Read without a check for each row, so a row must have a status even when nothing is to
        // be sent.
        std::optional<int> status;
        QString notice;
        QColor colour;
        // Whether the report reaches the service, not whether it is accepted: the row answered
        // with 500 has true.
        bool isSent;
    };
    const std::vector<Case> cases = {
        {"reporter off", false, 0, 200, AboutPageNotifier::kReportOff, PosFixedColors::warningAmber, false},
        {"queue full", true, CrashReporter::maxQueued, 200, AboutPageNotifier::kReportOff, PosFixedColors::warningAmber, false},
        {"send refused", true, 0, 500, AboutPageNotifier::kReportOff, PosFixedColors::warningAmber, true},
        {"accepted", true, 0, 202, AboutPageNotifier::kReportSent, PosFixedColors::brandGreen, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own for each row starts the request count at zero. It is declared before
        // the reporter and so outlives it.
        FakeHttpServer service;
        ASSERT_TRUE(service.listen());
        service.script("POST", kEvents, ScriptedResponse::json(*c.status, "{}"));
        const QString address = QStringLiteral("http://report-key-9@127.0.0.1:%1/7").arg(service.port());
        CrashReporter reporter(c.isEnabled ? address : QString());
        // These are queued without waiting for any of them, so maxQueued of them leave the report
        // no room.
        for (int i = 0; i < c.queuedBefore; ++i) reporter.capture(Json{{"message", "earlier"}});
        AboutControllerServices services = aboutServices();
        services.reporter = [&reporter] { return &reporter; };
        notices_.clear();
        AboutPageNotifier notifier(std::make_shared<AboutController>(services), {{}, {}, recordNotices()});
        runTask(notifier.sendDiagnosticReport());
        EXPECT_FALSE(notifier.state().isSending);
        ASSERT_EQ(notices_.size(), 1u);
        EXPECT_EQ(notices_[0].text, c.notice);
        EXPECT_EQ(notices_[0].backgroundColor, c.colour);
        // With captures queued ahead, the service may receive those as well, so the count would
        // say nothing about the report.
        if (c.queuedBefore == 0) {
            EXPECT_EQ(service.requests().size(), c.isSent ? 1 : 0);
        }
    }
}

TEST_F(DiagnosticReportTest, aThrownErrorShowsTheRedNotice) {
    AboutControllerServices services = aboutServices();
    // The return type is spelled out because a body that just throws would give a lambda returning
    // void.
    services.reporter = []() -> CrashReporter* { throw StateError(QStringLiteral("Rapor servisi bozuk")); };
    AboutPageNotifier notifier(std::make_shared<AboutController>(services), {{}, {}, recordNotices()});
    runTask(notifier.sendDiagnosticReport());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, QStringLiteral("Rapor iletilemedi: Rapor servisi bozuk"));
    EXPECT_EQ(notices_[0].backgroundColor, PosFixedColors::dangerRed);
    // An error must free the button's state as an ordinary ending does.
    EXPECT_FALSE(notifier.state().isSending);
}

// The report holds the message, its level and the two tags: no token, no device, nothing else.
TEST_F(DiagnosticReportTest, theReportCarriesOnlyTheMessageAndItsTags) {
    reporterServer_.script("POST", kEvents, ScriptedResponse::json(200, "{}"));
    CrashReporter reporter(dsn());
    AboutControllerServices services = aboutServices();
    services.reporter = [&reporter] { return &reporter; };
    AboutController controller(services);
    EXPECT_TRUE(runTask(controller.sendDiagnosticReport()));
    // The second report comes from a new controller built on the changed services. Without a
    // company the merchant_id tag is left out altogether, not sent empty.
    services.companyId = [] { return std::optional<QString>(); };
    EXPECT_TRUE(runTask(AboutController(services).sendDiagnosticReport()));

    const QList<HttpRequestRecord> sent = reporterServer_.requestsTo("POST", kEvents);
    ASSERT_EQ(sent.size(), 2);
    const Json first = parseJson(sent[0].body);
    // The whole list of keys is compared, so a new top-level field in the report fails here.
    std::vector<std::string> keys;
    for (const auto& item : first.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"event_id", "level", "message", "tags"}));
    EXPECT_EQ(first["level"], "info");
    EXPECT_EQ(first["message"], "Kullanıcı Manuel Sistem Teşhis Raporu Gönderdi");
    EXPECT_EQ(first["tags"], (Json{{"report_type", "manual_user_feedback"}, {"merchant_id", "company-1"}}));
    EXPECT_EQ(parseJson(sent[1].body)["tags"], (Json{{"report_type", "manual_user_feedback"}}));
    for (const HttpRequestRecord& request : sent) {
        // Searched for in the raw body, which also finds a token or device id inside a nested
        // value.
        EXPECT_FALSE(request.body.contains(token_.toUtf8()));
        EXPECT_FALSE(request.body.contains(kDevice.toUtf8()));
    }
}

TEST_F(DiagnosticReportTest, aWaitEndsFalseWhenTheReporterGoesFirst) {
    reporterServer_.script("POST", kEvents, [] {
        ScriptedResponse slow = ScriptedResponse::json(200, "{}");
        // Two seconds keep the answer away while the reporter is destroyed.
        slow.delay = std::chrono::milliseconds(2000);
        return slow;
    }());
    auto reporter = std::make_unique<CrashReporter>(dsn());
    std::optional<bool> outcome;
    // The reporter is used just to start the send; after the wait the coroutine touches the result
    // alone, so it can resume with the reporter gone.
    auto wait = [](CrashReporter* held, std::optional<bool>* result) -> QCoro::Task<> {
        QCoro::Task<bool> sent = held->captureAndWait(Json{{"message", "x"}});
        *result = co_await std::move(sent);
    };
    wait(reporter.get(), &outcome);
    // The request must have arrived first, so that the reporter is destroyed in the middle of a
    // send and not before it.
    ASSERT_TRUE(reporterServer_.waitForRequests(1));
    reporter.reset();
    // Destroying the reporter has to finish the wait, or the coroutine would stay suspended and
    // the result empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60'000));
    EXPECT_FALSE(*outcome);
}

class UpdateOfferWatchTest : public AboutSupportTest {
protected:
    // Unlike a notifier built from nulls, this one has the fixture's release service and a
    // function that supplies the running version and device for a check.
    std::shared_ptr<UpdateOfferNotifier> offers() {
        return std::make_shared<UpdateOfferNotifier>(releases_, [] {
            UpdateCheckInputs inputs;
            inputs.currentVersion = kRunning;
            inputs.deviceIdentity = kDevice;
            return inputs;
        });
    }
    QStringList noticeTexts() const {
        QStringList texts;
        for (const AppNotice& notice : notices_) texts << notice.text;
        return texts;
    }
};

TEST_F(UpdateOfferWatchTest, oneNoticePerOfferedVersionAndNoneForAFailedCheck) {
    const std::shared_ptr<UpdateOfferNotifier> holder = offers();
    int opened = 0;
    UpdateOfferWatcher watcher(holder, [&opened] { ++opened; }, recordNotices());
    struct Step {
        const char* name;
        std::optional<QString> offered;  // none: the check fails
        // All notices shown since the start, not just those of this step, so a repeated one would
        // show up as an extra entry.
        QStringList notices;
    };
    const QString first = QStringLiteral("Yeni sürüm hazır: 1.6.0");
    const QString second = QStringLiteral("Yeni sürüm hazır: 1.7.0");
    const std::vector<Step> steps = {
        {"nothing newer", QStringLiteral("1.5.0"), {}},
        {"an offer", QStringLiteral("1.6.0"), {first}},
        {"the same version again", QStringLiteral("1.6.0"), {first}},
        {"a failed check", std::nullopt, {first}},
        {"a newer one", QStringLiteral("1.7.0"), {first, second}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Sets or lifts the failure on each step; otherwise the 503 of the fourth step would still
        // stand when 1.7.0 is offered in the fifth.
        upkeep_.failWith(FakeUpkeepService::Endpoint::release, step.offered ? std::nullopt : std::optional<int>(503));
        if (step.offered) offerRelease(*step.offered);
        runTask(holder->checkNow());
        EXPECT_EQ(noticeTexts(), step.notices);
    }
    ASSERT_EQ(notices_.size(), 2u);
    ASSERT_TRUE(notices_[1].action);
    EXPECT_EQ(notices_[1].action->label, QStringLiteral("Göster"));
    // Presses the notice's button by hand, which has to reach the callback given to the watcher,
    // once.
    notices_[1].action->onPressed();
    EXPECT_EQ(opened, 1);
    holder->dispose();
}

TEST_F(UpdateOfferWatchTest, theAboutPageShowsAHeldOfferAtOnce) {
    const std::shared_ptr<UpdateOfferNotifier> holder = offers();
    offerRelease(QStringLiteral("1.6.0"));
    // The offer is in place before the notifier exists, so the notifier has to pick it up when it
    // is built, without a change to listen for.
    runTask(holder->checkNow());
    AboutPageNotifier::Options options;
    options.offers = holder;
    AboutPageNotifier notifier(std::make_shared<AboutController>(aboutServices()), options);
    // A held offer is shown as a plain line, though an offer found by the page's own check has no
    // line and goes to the dialog.
    EXPECT_EQ(notifier.state(), (AboutPageState{false, false, QStringLiteral("Yeni sürüm hazır: 1.6.0"), false}));
    holder->dispose();
}

}  // namespace
}  // namespace korvala::testing
