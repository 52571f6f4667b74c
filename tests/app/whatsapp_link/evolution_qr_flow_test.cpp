/*
 * Tests how a WhatsApp number is linked by code, first in the flow that asks the cloud, retries,
 * renews and polls, then in the dialog that draws its states. The flow runs on the API client and
 * a fake cloud with scripted answers, and the tests count the requests and record how each flow
 * finished. Timings are set before a flow or dialog is built from them. The dialog tests then
 * follow which view is current and how one fades into the next.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "domain/exceptions/cloud_error.h"
#include "infrastructure/network/api_client.h"
#include "presentation/controllers/evolution_qr_flow.h"
#include "presentation/widgets/whatsapp/evolution_qr_dialog.h"
#include "providers/notification_settings_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/posted_calls.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// A white square with a black diagonal. It is a valid picture but not a readable code, which is
// enough here because the flow only decodes the image; the side is checked later as 21 by 21.
QByteArray pngBase64(int side = 21) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < side; ++i) image.setPixel(i, i, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

ScriptedResponse answer(int status, const Json& body) { return ScriptedResponse::json(status, dumpJsonBytes(body)); }
// A ready answer with a picture in it. Members of `extra` are merged over the body, so a test adds
// a life with expiresInMs or replaces the code itself.
ScriptedResponse code(const Json& extra = Json::object()) {
    Json body{{"qrcode", pngBase64().toStdString()}};
    body.update(extra);
    return answer(200, body);
}
// The cloud's way of saying that the code is still being prepared.
ScriptedResponse pending202() { return answer(202, Json::object()); }

// The flow over the real cloud client and the fake cloud on 127.0.0.1, with short timers: a
// retry 20 ms, the poll 40 ms, the auto close 30 ms.
class EvolutionQrFlowTest : public ::testing::Test {
protected:
    // The cloud has to listen before its address exists. The client's limit of 5 s lies above the
    // longest scripted delay of 3 s, so a slow answer never turns into a timeout.
    void SetUp() override {
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::seconds(5));
        client_->setJwtToken(cloud_.issueToken());
        timings_.statusPoll = std::chrono::milliseconds(40);
        timings_.retryDelay = std::chrono::milliseconds(20);
        timings_.autoClose = std::chrono::milliseconds(30);
    }

    // Builds a flow without starting it. Link changes are counted and each finish is recorded, so
    // a second finish would show as a second entry. The flow is also the context of the
    // connection, so the recording ends with it.
    std::unique_ptr<EvolutionQrFlow> makeFlow() {
        auto flow = std::make_unique<EvolutionQrFlow>(evolutionQrServices(client_, [this] { ++linkChanges_; }), timings_);
        QObject::connect(flow.get(), &EvolutionQrFlow::finished, flow.get(),
                         [this](std::optional<bool> result) { results_.push_back(result); });
        return flow;
    }
    // A flow whose first load has ended.
    std::unique_ptr<EvolutionQrFlow> loaded() {
        // Runs the first load to its end before returning, while reload() in other tests only
        // starts it. After a shown code the poll is already running when the caller gets the flow.
        std::unique_ptr<EvolutionQrFlow> flow = makeFlow();
        runTask(flow->loadQr(false));
        return flow;
    }

    qsizetype qrRequests() const { return cloud_.requestsTo("GET", "/api/v1/whatsapp/evolution/qr").size(); }
    qsizetype statusRequests() const { return cloud_.requestsTo("GET", "/api/v1/whatsapp/evolution/status").size(); }
    // Returns as soon as the condition holds. The long limit only matters on a slow machine or in
    // a failing test.
    static bool waitFor(const std::function<bool()>& condition, int ms = 60'000) { return QTest::qWaitFor(condition, ms); }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
    // Handed to each flow or dialog as it is made, so a test changes them before that.
    EvolutionQrTimings timings_;
    int linkChanges_ = 0;
    // An entry without a value is a dialog closed without linking, true is linked and false is
    // unlinked.
    std::vector<std::optional<bool>> results_;
};

// A 202, a "qr_pending" body and an answer without a code all mean "not yet" and are asked again,
// up to four requests in all. A refusal or gateway failure ends the load after one request, since
// asking again would not help.
TEST_F(EvolutionQrFlowTest, OnlyAnswersThatSayNotReadyAreRetriedWithinFourAttempts) {
    struct Case {
        const char* what;
        QList<ScriptedResponse> answers;
        EvolutionQrState state;
        qsizetype requests;
        QString error;
    };
    // Where fewer answers are listed than requests expected, the last one is given again: the
    // single 202 serves all four attempts. In the first case three 202s use up three attempts and
    // the code arrives on the fourth and last.
    const std::vector<Case> cases{
        {"three 202s, then a code", {pending202(), pending202(), pending202(), code()}, EvolutionQrState::waitingForScan, 4, {}},
        {"four 202s", {pending202()}, EvolutionQrState::error, 4,
         QStringLiteral("QR kodu hazırlanıyor, lütfen birkaç saniye bekleyin…")},
        {"qr_pending with 200, then a data URL",
         {answer(200, Json{{"error", "qr_pending"}}),
          answer(200, Json{{"qrcode", "data:image/png;base64," + pngBase64().toStdString()}})},
         EvolutionQrState::waitingForScan, 2, {}},
        {"no code in four answers", {answer(200, Json{{"qrcode", ""}})}, EvolutionQrState::error, 4,
         QStringLiteral("QR kodu yüklenemedi. Lütfen tekrar deneyin.")},
        {"a body that is not JSON counts as an empty answer", {ScriptedResponse::json(200, "<html>")},
         EvolutionQrState::error, 4, QStringLiteral("QR kodu yüklenemedi. Lütfen tekrar deneyin.")},
        {"403 is never retried", {answer(403, Json{{"error", "forbidden"}})}, EvolutionQrState::error, 1,
         QStringLiteral("Bu işlem için WhatsApp yönetim yetkisi gereklidir.")},
        {"503 at once", {answer(503, Json{{"error", "gateway"}})}, EvolutionQrState::error, 1,
         QStringLiteral("WhatsApp sunucusuna bağlanılamadı. Sunucu durumunu kontrol edin.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cloud_.setWhatsAppQrAnswers(c.answers);
        // The cloud's record covers all cases, so each one counts from where it began.
        const qsizetype before = qrRequests();
        std::unique_ptr<EvolutionQrFlow> flow = loaded();
        EXPECT_EQ(flow->state(), c.state);
        EXPECT_EQ(qrRequests() - before, c.requests);
        EXPECT_EQ(flow->error().value_or(QString()), c.error);
        if (c.state == EvolutionQrState::waitingForScan) {
            EXPECT_EQ(flow->qrImage().size(), QSize(21, 21));
            // Polling for the link makes sense only while a code can be scanned, so a failed load
            // must leave no poll running.
            EXPECT_TRUE(flow->isPolling());
        } else {
            EXPECT_FALSE(flow->isPolling());
        }
    }
}

// A code that is no picture ends the load at once; the log gets the decoder's own words.
TEST_F(EvolutionQrFlowTest, ACodeThatIsNotAPictureIsRefusedWithTheDecodersText) {
    struct Case {
        const char* what;
        QString qrcode;
    };
    for (const Case& c : {Case{"not base64", QStringLiteral("%%%bozuk%%%")},
                          Case{"base64 of no picture", QString::fromLatin1(QByteArray("merhaba dunya").toBase64())},
                          Case{"a data URL of text", QStringLiteral("data:image/png;base64,") +
                                                         QString::fromLatin1(QByteArray("xyz").toBase64())}}) {
        SCOPED_TRACE(c.what);
        const DecodedQr decoded = decodeEvolutionQr(c.qrcode);
        ASSERT_TRUE(decoded.failure);
        EXPECT_TRUE(decoded.failure->startsWith(QStringLiteral("Geçersiz QR görüntüsü alındı: ")));
        // Longer than the prefix alone means that the decoder's reason really follows it.
        EXPECT_GT(decoded.failure->size(), QStringLiteral("Geçersiz QR görüntüsü alındı: ").size());
        EXPECT_TRUE(decoded.image.isNull());
    }
    cloud_.setWhatsAppQrAnswers({answer(200, Json{{"qrcode", "bm90IGEgcGljdHVyZQ=="}})});
    std::unique_ptr<EvolutionQrFlow> flow = loaded();
    EXPECT_EQ(flow->state(), EvolutionQrState::error);
    EXPECT_EQ(qrRequests(), 1);
    // The failure text keeps the full reason, while the error shown to the user is the general
    // one, as the table in the next test has it.
    ASSERT_TRUE(flow->failureText());
    EXPECT_TRUE(flow->failureText()->startsWith(QStringLiteral("Geçersiz QR görüntüsü alındı: ")));
}

TEST(EvolutionQrErrors, TheFirstRuleThatAppliesGivesTheText) {
    const QString permission = QStringLiteral("Bu işlem için WhatsApp yönetim yetkisi gereklidir.");
    const QString session = QStringLiteral("Oturum süresi doldu. Lütfen tekrar giriş yapın.");
    const QString preparing = QStringLiteral("QR kodu hazırlanıyor, lütfen birkaç saniye bekleyin…");
    const QString silent = QStringLiteral("Sunucu yanıt vermedi. İnternet bağlantınızı kontrol edin.");
    const QString gateway = QStringLiteral("WhatsApp sunucusuna bağlanılamadı. Sunucu durumunu kontrol edin.");
    const QString other = QStringLiteral("QR kodu yüklenemedi. Lütfen tekrar deneyin.");
    struct Case {
        std::optional<int> status;
        QString text;
        QString shown;
    };
    // A status decides before the text does: 403 with the text "timeout" is a missing permission,
    // and 401 with the text "403" is an ended session. Without a status the text is searched,
    // without regard to case, so "Request TIMEOUT" counts as no answer. A 500 matches no rule and
    // gets the general text, although 503 has its own.
    const std::vector<Case> cases{
        {403, "timeout", permission},
        {401, "403", session},
        {202, "", preparing},
        {408, "Ağ bağlantısı zaman aşımına uğradı (20s).", silent},
        {std::nullopt, "Request TIMEOUT", silent},
        {std::nullopt, "HTTP 403 Forbidden", permission},
        {std::nullopt, "Yetki yok", permission},
        {std::nullopt, "QR kodu hazırlanıyor", preparing},
        {std::nullopt, "status code 503", gateway},
        {std::nullopt, "Bağlantı hatası oluştu", gateway},
        {std::nullopt, "Unauthorized", session},
        {std::nullopt, "Geçersiz QR görüntüsü alındı: bozuk", other},
        {500, "status code 500", other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(evolutionFriendlyError(c.status, c.text), c.shown);
    }
    // A request error reads its message and its status.
    const CloudError timedOut(QStringLiteral("Ağ bağlantısı zaman aşımına uğradı (20s)."), 408);
    // The overload for exceptions must reach the same text as the status and message given
    // separately.
    EXPECT_EQ(evolutionFriendlyError(std::make_exception_ptr(timedOut)), silent);
}

// Each code lives 60 ms. The first load and three renewals make four requests; when the fourth
// code runs out as well, the notice appears in place of another renewal.
TEST_F(EvolutionQrFlowTest, ExpiredCodesAreRenewedThreeTimesThenTheNoticeStopsThePoll) {
    cloud_.setWhatsAppQrAnswers({code(Json{{"expiresInMs", 60}})});
    std::unique_ptr<EvolutionQrFlow> flow = makeFlow();
    flow->reload();
    ASSERT_TRUE(waitFor([&] { return flow->isExpired(); }));
    EXPECT_EQ(qrRequests(), 4);
    EXPECT_EQ(flow->autoRefreshCount(), 3);
    EXPECT_EQ(flow->state(), EvolutionQrState::waitingForScan);
    // The last code stays on view under the notice, although nothing polls for it any more.
    EXPECT_FALSE(flow->qrImage().isNull());
    EXPECT_FALSE(flow->isPolling());
    // More than two lives of a code pass without a fifth request.
    QTest::qWait(150);
    EXPECT_EQ(qrRequests(), 4);

    // "QR'ı Yenile" starts over with the count at 0.
    flow->reload();
    ASSERT_TRUE(waitFor([&] { return qrRequests() == 5; }));
    EXPECT_FALSE(flow->isExpired());
    // The fifth code also lives only 60 ms, so one renewal may already be counted when this is
    // read. A count that had not been reset would be 3 or more.
    EXPECT_LE(flow->autoRefreshCount(), 1);
    flow->close();
    // Only the explicit close finished the flow; running out did not.
    EXPECT_EQ(results_, (std::vector<std::optional<bool>>{std::nullopt}));
}

TEST_F(EvolutionQrFlowTest, AnAbsentLifeRenewsAtTheDefaultAndZeroNeverRenews) {
    // An answer without expiresInMs takes this life, shortened here so that the renewals come
    // quickly.
    timings_.defaultExpiry = std::chrono::milliseconds(50);
    cloud_.setWhatsAppQrAnswers({code()});
    std::unique_ptr<EvolutionQrFlow> flow = makeFlow();
    flow->reload();
    ASSERT_TRUE(waitFor([&] { return flow->isExpired(); }));
    EXPECT_EQ(qrRequests(), 4);

    cloud_.setWhatsAppQrAnswers({code(Json{{"expiresInMs", 0}})});
    // The first flow still exists, but its poll stopped when its code expired. The status requests
    // counted from here on therefore belong to this one.
    std::unique_ptr<EvolutionQrFlow> lasting = loaded();
    const qsizetype codes = qrRequests();
    const qsizetype checks = statusRequests();
    // Three polls later the code still lasts: six times the life an absent one was given.
    EXPECT_TRUE(waitFor([&] { return statusRequests() - checks >= 3; }, 60'000));
    EXPECT_EQ(qrRequests(), codes);
    EXPECT_FALSE(lasting->isExpired());
    EXPECT_TRUE(lasting->isPolling());
    EXPECT_GE(statusRequests() - checks, 3);
}

// The poll finds the open link by itself, shows the success and closes after the short delay,
// giving one settings reload and one result.
TEST_F(EvolutionQrFlowTest, AnOpenStatusLinksAndClosesWithTrue) {
    cloud_.setWhatsAppQrAnswers({code()});
    std::unique_ptr<EvolutionQrFlow> flow = loaded();
    // The checks in the loop are made by hand and awaited, so each body has surely been handled
    // before the state is read.
    ASSERT_EQ(flow->state(), EvolutionQrState::waitingForScan);
    // Answers that are not objects, or not "open", change nothing.
    for (const char* body : {"[\"open\"]", "\"open\"", R"({"status":"connecting"})"}) {
        SCOPED_TRACE(body);
        cloud_.whatsAppStatus() = ScriptedResponse::json(200, body);
        runTask(flow->checkStatus());
        EXPECT_EQ(flow->state(), EvolutionQrState::waitingForScan);
    }
    EXPECT_EQ(linkChanges_, 0);
    cloud_.whatsAppStatus() = answer(200, Json{{"status", "open"}, {"phone", "+905321112233"}, {"name", "Dükkan"}});
    // Nothing is called here: the next tick of the poll has to pick up the new answer.
    ASSERT_TRUE(waitFor([&] { return !results_.empty(); }));
    EXPECT_EQ(results_, (std::vector<std::optional<bool>>{true}));
    EXPECT_EQ(flow->phone(), QStringLiteral("+905321112233"));
    EXPECT_EQ(flow->name(), QStringLiteral("Dükkan"));
    EXPECT_EQ(linkChanges_, 1);
    EXPECT_TRUE(flow->isClosed());
}

// A number that is already linked skips the code, so there is no picture, but the settings are
// reloaded just as after a scan.
TEST_F(EvolutionQrFlowTest, AlreadyLinkedShowsSuccessAndTheCloseButtonGivesTrueToo) {
    cloud_.setWhatsAppQrAnswers({answer(200, Json{{"already_connected", true}, {"phone", "+905551112233"}})});
    std::unique_ptr<EvolutionQrFlow> flow = loaded();
    EXPECT_EQ(flow->state(), EvolutionQrState::connected);
    EXPECT_TRUE(flow->qrImage().isNull());
    EXPECT_EQ(linkChanges_, 1);
    // Closes by hand before the 30 ms auto close. The wait of 80 ms would let a leftover timer
    // report a second result.
    flow->close();
    EXPECT_EQ(results_, (std::vector<std::optional<bool>>{true}));
    QTest::qWait(80);
    // The auto close went with the other timers.
    EXPECT_EQ(results_.size(), 1u);
}

// The poll ticks every 40 ms; the status answer takes 150 ms. Ticks while a check waits are
// skipped, so "open" is handled once: one settings reload, one close.
TEST_F(EvolutionQrFlowTest, OneStatusCheckRunsAtATime) {
    cloud_.setWhatsAppQrAnswers({code()});
    std::unique_ptr<EvolutionQrFlow> flow = loaded();
    ScriptedResponse slow = answer(200, Json{{"status", "open"}});
    slow.delay = std::chrono::milliseconds(150);
    cloud_.whatsAppStatus() = slow;
    ASSERT_TRUE(waitFor([&] { return !results_.empty(); }));
    // Five more poll intervals pass, so a second check or a late tick would show in the counts.
    QTest::qWait(200);
    EXPECT_EQ(statusRequests(), 1);
    EXPECT_EQ(linkChanges_, 1);
    EXPECT_EQ(results_, (std::vector<std::optional<bool>>{true}));
}

// The first half closes a flow between two attempts: its retry was due after 20 ms, and 150 ms
// pass without one. The second half destroys a flow while its answer is still 80 ms away.
TEST_F(EvolutionQrFlowTest, ClosingMidWaitSendsNothingMore) {
    cloud_.setWhatsAppQrAnswers({pending202()});
    std::unique_ptr<EvolutionQrFlow> flow = makeFlow();
    flow->reload();
    ASSERT_TRUE(waitFor([&] { return qrRequests() == 1; }));
    flow->close();
    EXPECT_EQ(results_, (std::vector<std::optional<bool>>{std::nullopt}));
    QTest::qWait(150);
    EXPECT_EQ(qrRequests(), 1);

    // Gone altogether while a request is out: its answer touches nothing.
    ScriptedResponse slow = code();
    slow.delay = std::chrono::milliseconds(80);
    cloud_.setWhatsAppQrAnswers({slow});
    std::unique_ptr<EvolutionQrFlow> dropped = makeFlow();
    dropped->reload();
    ASSERT_TRUE(waitFor([&] { return qrRequests() == 2; }));
    // The late answer carries a usable code. If it were still handled, a poll would begin, which
    // is why the status count is checked as well.
    dropped.reset();
    QTest::qWait(150);
    EXPECT_EQ(qrRequests(), 2);
    EXPECT_EQ(statusRequests(), 0);
}

TEST_F(EvolutionQrFlowTest, UnlinkClosesWithFalseAndAFailureKeepsTheSuccessView) {
    cloud_.setWhatsAppQrAnswers({answer(200, Json{{"already_connected", true}})});
    std::unique_ptr<EvolutionQrFlow> flow = loaded();
    // Asking the question stops the auto close but sends nothing yet; the request goes out in
    // unlink().
    flow->beginUnlink();
    QTest::qWait(80);
    // Asking stopped the auto close: the dialog waits for the answer.
    EXPECT_TRUE(results_.empty());

    cloud_.whatsAppDisconnect() = answer(503, Json{{"error", "gateway"}});
    // A failed unlink returns the text to show and keeps the flow open and connected, so it can be
    // tried again. Success returns no text and finishes the flow with false.
    EXPECT_EQ(runTask(flow->unlink()),
              QStringLiteral("Hata: WhatsApp sunucusuna bağlanılamadı. Sunucu durumunu kontrol edin."));
    EXPECT_EQ(flow->state(), EvolutionQrState::connected);
    EXPECT_FALSE(flow->isDisconnecting());
    EXPECT_TRUE(results_.empty());

    cloud_.whatsAppDisconnect() = answer(200, Json{{"ok", true}});
    EXPECT_EQ(runTask(flow->unlink()), std::nullopt);
    EXPECT_EQ(results_, (std::vector<std::optional<bool>>{false}));
    // One reload for finding the number linked and one for the unlinking; the failed attempt
    // between them adds none.
    EXPECT_EQ(linkChanges_, 2);
    const QList<HttpRequestRecord> sent = cloud_.requestsTo("POST", "/api/v1/whatsapp/evolution/disconnect");
    ASSERT_EQ(sent.size(), 2);
    // The request carries an empty JSON object as its body.
    EXPECT_EQ(parseJson(sent.back().body), Json::object());
}

// "QR'ı Yenile" on a shown code: a quick answer swaps the picture without the spinner between,
// a slow one shows the spinner after a moment and then the new code.
TEST_F(EvolutionQrFlowTest, aRenewalKeepsTheCodeUntilItIsSlow) {
    // With the poll an hour away and codes that never run out, only the presses below can change
    // the view.
    timings_.statusPoll = std::chrono::hours(1);
    QWidget window;
    window.resize(1024, 600);
    window.show();
    // Quick is quicker than the grace; a grace no busy machine reaches keeps it so.
    const auto openDialog = [&](std::chrono::milliseconds grace) {
        cloud_.setWhatsAppQrAnswers({code({{"expiresInMs", 0}})});
        EvolutionQrTimings timings = timings_;
        // How long a renewal may keep the old code on screen before the spinner takes over.
        timings.loadingGrace = grace;
        auto* dialog = new EvolutionQRDialog(evolutionQrServices(client_, [] {}), nullptr, &window, timings);
        dialog->open();
        EXPECT_TRUE(waitFor([&] { return dialog->flow().state() == EvolutionQrState::waitingForScan; }, 60'000));
        EXPECT_EQ(dialog->views()->currentIndex(), 1);
        return dialog;
    };
    EvolutionQRDialog* dialog = openDialog(std::chrono::minutes(10));
    // Each answer carries the same picture, so comparing pixels would not reveal a swap. The cache
    // key does, because a newly made pixmap gets its own.
    const qint64 first = dialog->qrLabel()->pixmap().cacheKey();
    std::vector<int> seen;
    QObject::connect(dialog->views(), &QStackedWidget::currentChanged, dialog, [&seen](int index) { seen.push_back(index); });
    const qsizetype asked = qrRequests();
    dialog->refreshButton()->click();
    ASSERT_TRUE(waitFor([&] { return qrRequests() == asked + 1; }, 60'000));
    ASSERT_TRUE(waitFor([&] {
        return dialog->flow().state() == EvolutionQrState::waitingForScan && dialog->qrLabel()->pixmap().cacheKey() != first;
    }, 60'000));
    // View changes still waiting in the event queue are run first, otherwise a late spinner could
    // slip past the check.
    ASSERT_TRUE(drainPostedCalls());
    EXPECT_TRUE(seen.empty()) << "the spinner came between two codes";
    EXPECT_NE(dialog->qrLabel()->pixmap().cacheKey(), first);
    dialog->flow().dispose();
    delete dialog;

    // Slow: the grace (started at the click) ends long before the answer (started when the
    // request arrives), whatever the machine's speed.
    dialog = openDialog(std::chrono::milliseconds(250));
    seen.clear();
    // The earlier connection went with the deleted dialog, so the new one needs its own.
    QObject::connect(dialog->views(), &QStackedWidget::currentChanged, dialog, [&seen](int index) { seen.push_back(index); });
    ScriptedResponse slow = code({{"expiresInMs", 0}});
    slow.delay = std::chrono::milliseconds(700);
    cloud_.setWhatsAppQrAnswers({slow});
    dialog->refreshButton()->click();
    // Right after the press the old code is still there. The spinner comes at 250 ms and the
    // answer after 700 ms, so the views change to 0 and then back to 1.
    EXPECT_EQ(dialog->views()->currentIndex(), 1);
    ASSERT_TRUE(waitFor([&] { return dialog->views()->currentIndex() == 0; }, 60'000));
    EXPECT_EQ(dialog->flow().state(), EvolutionQrState::loading);
    ASSERT_TRUE(waitFor([&] { return dialog->flow().state() == EvolutionQrState::waitingForScan; }, 60'000));
    EXPECT_EQ(dialog->views()->currentIndex(), 1);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    // The spinner left fades out under the code, which is shown whole at once.
    EXPECT_TRUE(dialog->isFading());
    EXPECT_TRUE(dialog->views()->currentWidget()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !dialog->isFading(); }, 60'000));
    dialog->flow().dispose();
    delete dialog;
}

// The dialog over a shown window, its first answer a 403.
class EvolutionQrFadeTest : public EvolutionQrFlowTest {
protected:
    // Not opened yet; a 403 first, then `next`.
    EvolutionQRDialog* failingFirst(QList<ScriptedResponse> next) {
        QList<ScriptedResponse> answers{answer(403, Json{{"error", "forbidden"}})};
        answers.append(next);
        cloud_.setWhatsAppQrAnswers(answers);
        timings_.statusPoll = std::chrono::hours(1);
        window_.resize(1024, 600);
        window_.show();
        return new EvolutionQRDialog(evolutionQrServices(client_, [] {}), nullptr, &window_, timings_);
    }
    // Opened, and on its error view with no fade running.
    EvolutionQRDialog* onErrorView(QList<ScriptedResponse> next) {
        // Both conditions are needed: the state turns to error first, while the view that shows it
        // may still be fading in.
        EvolutionQRDialog* dialog = failingFirst(std::move(next));
        dialog->open();
        const bool isSettled = waitFor([&] { return dialog->flow().state() == EvolutionQrState::error && !dialog->isFading(); });
        EXPECT_TRUE(isSettled);
        return dialog;
    }
    // The dialog at rest: no fade, no graphics effect left on the views, the current view fully
    // opaque and the previous one gone.
    static bool isWhole(EvolutionQRDialog& dialog) {
        return !dialog.isFading() && dialog.views()->graphicsEffect() == nullptr && dialog.incomingOpacity() == 1.0 &&
               dialog.outgoingOpacity() == 0.0;
    }

    QWidget window_;
};

// Leaving the error view shows the spinner at once, without the grace that a renewal of a shown
// code gets. The answer takes 3 s so that the fade to the spinner can finish before the code
// arrives.
TEST_F(EvolutionQrFadeTest, TheViewLeftFadesOutAsTheNewOneFadesIn) {
    ScriptedResponse slow = code({{"expiresInMs", 0}});
    slow.delay = std::chrono::milliseconds(3000);
    EvolutionQRDialog* dialog = onErrorView({slow});
    EXPECT_TRUE(isWhole(*dialog));
    EXPECT_EQ(dialog->views()->currentIndex(), 3);

    dialog->retryButton()->click();
    // The spinner's view is the one current at once; it starts unseen, the error view whole.
    EXPECT_EQ(dialog->views()->currentIndex(), 0);
    EXPECT_TRUE(dialog->isFading());
    EXPECT_EQ(dialog->incomingOpacity(), 0.0);
    EXPECT_EQ(dialog->outgoingOpacity(), 1.0);
    // On a busy machine the fade may be over before a frame in the middle is seen. Both endings
    // are accepted, and the middle values are checked only if the fade still runs.
    ASSERT_TRUE(waitFor([&] { return !dialog->isFading() || dialog->incomingOpacity() > 0.0; }, 60'000));
    if (dialog->isFading()) {
        EXPECT_GT(dialog->incomingOpacity(), 0.0);
        EXPECT_LT(dialog->incomingOpacity(), 1.0);
        // The two opacities mirror each other, for example 0.3 and 0.7, with a tiny tolerance for
        // rounding.
        EXPECT_NEAR(dialog->incomingOpacity() + dialog->outgoingOpacity(), 1.0, 1e-9);
    }
    ASSERT_TRUE(waitFor([&] { return !dialog->isFading(); }, 60'000));
    EXPECT_TRUE(isWhole(*dialog));
    EXPECT_EQ(dialog->views()->currentIndex(), 0);

    ASSERT_TRUE(waitFor([&] { return dialog->flow().state() == EvolutionQrState::waitingForScan; }, 60'000));
    EXPECT_EQ(dialog->views()->currentIndex(), 1);
    ASSERT_TRUE(waitFor([&] { return !dialog->isFading(); }, 60'000));
    EXPECT_TRUE(isWhole(*dialog));
    dialog->flow().dispose();
    delete dialog;
}

// The retry pressed the moment the error view starts to come in: that fade ends at once and
// the next one brings the spinner; the code after it is shown all the same.
TEST_F(EvolutionQrFadeTest, AChangeMidFadeEndsItAndTheNewestViewIsShown) {
    EvolutionQRDialog* dialog = failingFirst({code({{"expiresInMs", 0}})});
    std::vector<int> seen;
    QObject::connect(dialog->views(), &QStackedWidget::currentChanged, dialog, [&seen](int index) { seen.push_back(index); });
    bool isRetried = false;
    bool wasFadingToError = false;
    bool wasFadingToSpinner = false;
    // Starts at an impossible value, so the 0.0 expected later can only come from the dialog.
    qreal spinnerOpacity = -1;
    // Acts on the first change to the error state. This slot was connected after the dialog's own,
    // and Qt calls slots in the order of connection, so the dialog is already fading to the error
    // view when the retry is pressed.
    QObject::connect(&dialog->flow(), &EvolutionQrFlow::changed, dialog, [&] {
        if (isRetried || dialog->flow().state() != EvolutionQrState::error) return;
        // Set before the click, because the click changes the flow again and calls this slot from
        // within itself.
        isRetried = true;
        wasFadingToError = dialog->isFading();
        dialog->retryButton()->click();
        wasFadingToSpinner = dialog->isFading();
        spinnerOpacity = dialog->incomingOpacity();
    });
    dialog->open();
    ASSERT_TRUE(waitFor([&] { return dialog->flow().state() == EvolutionQrState::waitingForScan; }, 60'000));
    EXPECT_TRUE(isRetried);
    EXPECT_TRUE(wasFadingToError);
    EXPECT_TRUE(wasFadingToSpinner);
    EXPECT_EQ(spinnerOpacity, 0.0) << "the next fade starts from the beginning";
    // The error view, the spinner and the code each became current once, in that order, although
    // the first fade was cut short.
    EXPECT_EQ(seen, (std::vector<int>{3, 0, 1}));
    EXPECT_EQ(dialog->views()->currentIndex(), 1);
    ASSERT_TRUE(waitFor([&] { return !dialog->isFading(); }, 60'000));
    EXPECT_TRUE(isWhole(*dialog));
    EXPECT_FALSE(dialog->qrLabel()->pixmap().isNull());
    dialog->flow().dispose();
    delete dialog;
}

// Hiding must end a running fade in its final look and not freeze it halfway. The answer comes 300
// ms later, so the next change falls in the time when the dialog is hidden.
TEST_F(EvolutionQrFadeTest, NoFadeRunsWhileTheDialogIsHidden) {
    ScriptedResponse slow = code({{"expiresInMs", 0}});
    slow.delay = std::chrono::milliseconds(300);
    EvolutionQRDialog* dialog = onErrorView({slow});
    dialog->retryButton()->click();
    ASSERT_TRUE(dialog->isFading());
    dialog->hide();
    EXPECT_TRUE(isWhole(*dialog)) << "hidden mid-fade";
    EXPECT_EQ(dialog->views()->currentIndex(), 0);
    // A change while hidden is drawn at once.
    ASSERT_TRUE(waitFor([&] { return dialog->flow().state() == EvolutionQrState::waitingForScan; }, 60'000));
    EXPECT_EQ(dialog->views()->currentIndex(), 1);
    EXPECT_TRUE(isWhole(*dialog));
    dialog->flow().dispose();
    delete dialog;
}

TEST_F(EvolutionQrFadeTest, ADialogDestroyedMidFadeLeavesNothingRunning) {
    ScriptedResponse slow = code({{"expiresInMs", 0}});
    slow.delay = std::chrono::milliseconds(200);
    EvolutionQRDialog* dialog = onErrorView({slow});
    dialog->retryButton()->click();
    ASSERT_TRUE(dialog->isFading());
    QPointer<QStackedWidget> views = dialog->views();
    // Deleted as it is, without ending the flow first as the tests above do, so both the running
    // fade and the open request have to be dropped by the destructor.
    delete dialog;
    EXPECT_TRUE(views.isNull());
    // The fade's frames and the late answer would land on a freed dialog.
    QTest::qWait(500);
}

// The success view's "Bağlantıyı Kes": cancelled, the dialog stays and no longer closes by
// itself; confirmed, it closes with false.
TEST_F(EvolutionQrFlowTest, TheDialogAsksBeforeUnlinking) {
    cloud_.setWhatsAppQrAnswers({answer(200, Json{{"already_connected", true}, {"name", "Dükkan"}})});
    // Long enough to press the button before the dialog closes itself, and shorter than the 250 ms
    // wait below, which would reveal an auto close that was still running.
    timings_.autoClose = std::chrono::milliseconds(150);
    QWidget window;
    window.resize(1024, 600);
    window.show();
    auto* dialog = new EvolutionQRDialog(evolutionQrServices(client_, [] {}), nullptr, &window, timings_);
    std::vector<std::optional<bool>> told;
    QObject::connect(dialog, &EvolutionQRDialog::finishedWith, &window, [&told](std::optional<bool> r) { told.push_back(r); });
    dialog->open();
    ASSERT_TRUE(waitFor([&] { return dialog->flow().state() == EvolutionQrState::connected; }));
    EXPECT_EQ(dialog->connectedName()->text(), QStringLiteral("Dükkan"));
    dialog->unlinkButton()->click();
    ASSERT_TRUE(dialog->unlinkQuestion());
    dialog->unlinkQuestion()->reject();
    QTest::qWait(250);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(dialog->isVisible());
    // Cancelling the question sent nothing to the cloud.
    EXPECT_EQ(cloud_.requestsTo("POST", "/api/v1/whatsapp/evolution/disconnect").size(), 0);

    dialog->unlinkButton()->click();
    ASSERT_TRUE(dialog->unlinkQuestion());
    dialog->unlinkQuestion()->accept();
    ASSERT_TRUE(waitFor([&] { return !told.empty(); }));
    EXPECT_EQ(told, (std::vector<std::optional<bool>>{false}));
    EXPECT_EQ(cloud_.requestsTo("POST", "/api/v1/whatsapp/evolution/disconnect").size(), 1);
    EXPECT_FALSE(dialog->isVisible());
    delete dialog;
    // Deleting a dialog that has already finished must not report a second result.
    EXPECT_EQ(told.size(), 1u);
}

}  // namespace
}  // namespace korvala::testing
