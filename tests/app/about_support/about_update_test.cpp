/*
 * Follows an update check from the tile or the notifier, through the controller and the release
 * service, to a message line or the update dialog. Most checks run on a bare AboutPageNotifier
 * through runCheck, which turns the event loop until the check has ended; others use a whole page
 * for layout, keyboard and early closing. Tests that need to watch or replace the dialog step swap
 * presentDialog in a copy of the services before building the controller. The last test awaits the
 * dialog directly and measures event loop depth.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "about_support_fixture.h"
#include "infrastructure/services/version_checker.h"
#include "presentation/controllers/about_page_notifier.h"
#include "presentation/pages/settings/about_page.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"

namespace korvala::testing {
namespace {

using AboutCheckTest = AboutSupportTest;

// Runs the page's check to its end, with `whileOpen` run once the update dialog shows.
void runCheck(AboutPageNotifier& notifier, const std::function<void(UpdateDialog*)>& whileOpen = {}) {
    // Set by the wrapper once the awaited check has ended, so the wait below needs no knowledge of
    // the notifier's state.
    bool isDone = false;
    // The lambda captures nothing on purpose: a coroutine's parameters are copied into its frame,
    // while captures stay in the lambda object and are lost if that goes first.
    auto wrapped = [](AboutPageNotifier* held, bool* done) -> QCoro::Task<> {
        QCoro::Task<> check = held->checkForUpdate();
        co_await std::move(check);
        *done = true;
    };
    // The task is dropped, yet the check goes on: a QCoro task starts at once and does not need
    // its Task object to finish.
    wrapped(&notifier, &isDone);
    if (whileOpen) {
        // A failed assertion leaves this helper alone; the calling test carries on with its own
        // expectations.
        ASSERT_TRUE(QTest::qWaitFor([] { return AboutSupportTest::shownDialog<UpdateDialog>() != nullptr; }, 60'000));
        whileOpen(AboutSupportTest::shownDialog<UpdateDialog>());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return isDone; }, 60'000));
}

TEST(AboutMessageTest, eachOutcomeOfACheckHasItsLine) {
    struct Case {
        const char* name;
        UpdateInfo offer;
        // Empty when the outcome has no line on the page, as with an offer, which speaks through
        // the dialog.
        std::optional<QString> message;
        bool isError;
    };
    UpdateInfo offered;
    offered.isUpdateAvailable = true;
    offered.version = QStringLiteral("1.6.0");
    const std::vector<Case> cases = {
        {"failed with the service's text", UpdateInfo::failed(QStringLiteral("Sunucu yanıt vermedi (503).")),
         QStringLiteral("Sunucu yanıt vermedi (503)."), true},
        {"failed without a text", UpdateInfo::failed(QString()), AboutPageNotifier::kCheckFailed, true},
        {"no update", UpdateInfo::noUpdate(), AboutPageNotifier::kUpToDate, false},
        {"an offer goes to the dialog", offered, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // messageFor is called on the class, so this table needs no fixture, service or window.
        const auto [message, isError] = AboutPageNotifier::messageFor(c.offer);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(isError, c.isError);
    }
}

TEST_F(AboutCheckTest, aFailedCheckShowsTheServicesTextAndFreesTheTile) {
    upkeep_.failWith(FakeUpkeepService::Endpoint::release, 503);
    AboutPageNotifier notifier(std::make_shared<AboutController>(aboutServices()), {});
    runCheck(notifier);
    EXPECT_EQ(notifier.state(), (AboutPageState{false, false, QStringLiteral("Sunucu yanıt vermedi (503)."), true}));
    // runCheck has waited for the end, so the request is already recorded. Its query must name the
    // running version, the device and the company.
    const HttpRequestRecord sent = cloud_.requestsTo("GET", ReleaseManagerService::kLatestMetadataPath).front();
    EXPECT_EQ(sent.query.queryItemValue(QStringLiteral("current_version")), kRunning);
    EXPECT_EQ(sent.query.queryItemValue(QStringLiteral("device_id")), kDevice);
    EXPECT_EQ(sent.query.queryItemValue(QStringLiteral("company_id")), FakeCloud::kCompanyId);
}

TEST_F(AboutCheckTest, upToDateIsClearedWhenTheNextCheckStarts) {
    offerRelease(QStringLiteral("1.5.0"));
    AboutPageNotifier notifier(std::make_shared<AboutController>(aboutServices()), {});
    runCheck(notifier);
    EXPECT_EQ(notifier.state(), (AboutPageState{false, false, AboutPageNotifier::kUpToDate, false}));

    // The delay keeps the second check under way for a while, so its start and its end lie clearly
    // apart.
    upkeep_.delay(FakeUpkeepService::Endpoint::release, std::chrono::milliseconds(200));
    std::vector<AboutPageState> seen;
    // With false the listener is not told the state that already stands, so the first entry is the
    // start of the second check.
    const ListenerSubscription heard = notifier.addListener([&](const AboutPageState& state) { seen.push_back(state); }, false);
    runCheck(notifier);
    ASSERT_EQ(seen.size(), 2u);
    // The old message goes in the same change that marks the check as running; there is no state
    // in between that shows both.
    EXPECT_EQ(seen[0], (AboutPageState{true, false, std::nullopt, false}));
    EXPECT_EQ(seen[1], (AboutPageState{false, false, AboutPageNotifier::kUpToDate, false}));
}

TEST_F(AboutCheckTest, anOfferOpensTheDialogAndItsAnswerEndsTheCheck) {
    offerRelease(QStringLiteral("1.6.0"));
    struct Case {
        const char* name;
        bool isInstallStarted;
    };
    for (const Case& c : {Case{"later", false}, Case{"installation started", true}}) {
        SCOPED_TRACE(c.name);
        // Stays empty if the dialog is never answered, which keeps that apart from an answer of
        // false.
        std::optional<bool> answer;
        AboutControllerServices services = aboutServices();
        // Passes everything on to the real dialog and notes its answer on the way back, so both
        // the dialog's result and the notifier's reaction can be checked.
        services.presentDialog = [&answer](QWidget* context, QString device, std::optional<QString> token,
                                           std::shared_ptr<ReleaseManagerService> releases,
                                           UpdateInfo offer) -> QCoro::Task<bool> {
            QCoro::Task<bool> shown = showUpdateDialog(context, device, token, releases, offer);
            answer = co_await std::move(shown);
            co_return *answer;
        };
        AboutPageNotifier notifier(std::make_shared<AboutController>(services), {});
        runCheck(notifier, [&](UpdateDialog* dialog) {
            // The check counts as running for as long as the dialog is open, not just until the
            // service has answered.
            EXPECT_TRUE(notifier.state().isChecking);
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("updateTitle"))->text(),
                      QStringLiteral("Yeni sürüm hazır: 1.6.0"));
            // accept() has to come back as true and the "updateLater" button as false.
            if (c.isInstallStarted) {
                dialog->accept();
            } else {
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("updateLater")), Qt::LeftButton);
            }
        });
        EXPECT_EQ(answer, c.isInstallStarted);
        // Either answer leaves the default state: no message, no error and nothing running.
        EXPECT_EQ(notifier.state(), AboutPageState{});
    }
}

TEST_F(AboutCheckTest, anErrorOnTheWayIsShownWithItsText) {
    offerRelease(QStringLiteral("1.6.0"));
    AboutControllerServices services = aboutServices();
    services.presentDialog = [](QWidget*, QString, std::optional<QString>, std::shared_ptr<ReleaseManagerService>,
                                UpdateInfo) -> QCoro::Task<bool> {
        throw StateError(QStringLiteral("Pencere açılamadı"));
        // Never reached, but it makes the lambda a coroutine. The error is therefore held in the
        // task and thrown where the task is awaited, not from the call itself.
        co_return false;
    };
    AboutPageNotifier notifier(std::make_shared<AboutController>(services), {});
    runCheck(notifier);
    EXPECT_EQ(notifier.state(), (AboutPageState{false, false, QStringLiteral("Kontrol başarısız: Pencere açılamadı"), true}));
}

TEST_F(AboutCheckTest, thePresentedDialogGetsTheClientsTokenElseTheStoredOne) {
    offerRelease(QStringLiteral("1.6.0"));
    std::vector<std::pair<QString, std::optional<QString>>> presented;
    AboutControllerServices services = aboutServices();
    // Differs from the client's token, so the recorded values show which source was used.
    services.storedAccessToken = [] { return std::optional<QString>(QStringLiteral("stored-token")); };
    services.presentDialog = [&presented](QWidget*, QString device, std::optional<QString> token,
                                          std::shared_ptr<ReleaseManagerService>, UpdateInfo) -> QCoro::Task<bool> {
        presented.emplace_back(device, token);
        co_return false;
    };
    AboutController controller(services);
    // The version can stay empty because the replaced dialog step ignores the offer.
    UpdateInfo offer;
    offer.isUpdateAvailable = true;
    EXPECT_FALSE(runTask(controller.presentReleaseUpdateDialog(nullptr, offer)));
    // With the client's token gone, the second call on the same controller has to fall back to the
    // stored one.
    client_->setJwtToken(std::nullopt);
    EXPECT_FALSE(runTask(controller.presentReleaseUpdateDialog(nullptr, offer)));
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(presented[0], std::make_pair(kDevice, std::optional<QString>(token_)));
    EXPECT_EQ(presented[1], std::make_pair(kDevice, std::optional<QString>(QStringLiteral("stored-token"))));
}

TEST_F(AboutCheckTest, aPageClosedBeforeTheDialogStepLeavesNothingBehind) {
    offerRelease(QStringLiteral("1.6.0"));
    // Holds the answer back long enough for the page to be destroyed while its check is still
    // waiting.
    upkeep_.delay(FakeUpkeepService::Endpoint::release, std::chrono::milliseconds(300));
    int presented = 0;
    AboutControllerServices services = aboutServices();
    services.presentDialog = [&presented](QWidget* context, QString device, std::optional<QString> token,
                                          std::shared_ptr<ReleaseManagerService> releases,
                                          UpdateInfo offer) -> QCoro::Task<bool> {
        // Counted at the call, before the dialog is made, so even an attempt that shows nothing
        // would be noticed.
        ++presented;
        return showUpdateDialog(context, device, token, releases, offer);
    };
    auto container = pageContainer(std::make_shared<AboutController>(services));
    auto page = std::make_unique<AboutPage>(*container, AboutPage::Options{[] {}, recordNotices()});
    page->show();
    page->checkForUpdate();
    settle();
    EXPECT_TRUE(page->checkTile()->isBusy());
    // Destroys the page in the middle of its check; the tile was busy just before.
    page.reset();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !cloud_.requestsTo("GET", ReleaseManagerService::kLatestMetadataPath).isEmpty(); }, 60'000));
    // The 500 ms outlast the 300 ms delay of the answer by 200. Without this wait the checks below
    // would pass simply because nothing had come back yet.
    QTest::qWait(500);
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(shownDialog<UpdateDialog>(), nullptr);
    EXPECT_TRUE(notices_.empty());
}

TEST_F(AboutCheckTest, theBlocksStandSideBySideFrom860OfBody) {
    offerRelease(QStringLiteral("1.5.0"));
    auto container = pageContainer(std::make_shared<AboutController>(aboutServices()));
    AboutPage page(*container, AboutPage::Options{[] {}, recordNotices()});
    page.show();
    // The window width at which the body first has exactly the side-by-side width; 0 means not
    // found. It is searched for because the body can be narrower than the window: with 40 pixels
    // around it, say, a body of 860 would be met at a window of 900.
    int wide = 0;
    for (int width = 800; width < 1100 && !wide; ++width) {
        page.resize(width, 720);
        settle();
        if (page.bodyWidth() == AboutPage::sideBySideWidth) wide = width;
    }
    ASSERT_GT(wide, 0);
    EXPECT_TRUE(page.isSideBySide());
    // One pixel less has to be enough to stack the blocks, which pins the limit from both sides.
    page.resize(wide - 1, 720);
    settle();
    ASSERT_EQ(page.bodyWidth(), AboutPage::sideBySideWidth - 1);
    EXPECT_FALSE(page.isSideBySide());
    // Both positions are mapped to the page, since the two widgets may have different parents.
    // More than 100 pixels lower means the tile is under the card, not beside it.
    EXPECT_GT(page.checkTile()->mapTo(&page, QPoint()).y(),
              page.findChild<QWidget*>(QStringLiteral("aboutProductCard"))->mapTo(&page, QPoint()).y() + 100);

    // The check is started by the Return key alone, so the tile must work without a mouse.
    QTest::keyClick(page.checkTile(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.messageLabel()->isVisible(); }, 60'000));
    EXPECT_EQ(page.messageLabel()->text(), AboutPageNotifier::kUpToDate);
    EXPECT_TRUE(page.checkTile()->isEnabled());
}

TEST_F(AboutCheckTest, anEmptyVersionShowsTheFallBack) {
    // "v+12" has nothing between the prefix and the build part. The checker is a temporary, but
    // displayVersion() is asked of the class and still gives the result, so this has to run before
    // the page is built.
    VersionChecker([] { return QStringLiteral("v+12"); }).getAppVersion();
    EXPECT_EQ(VersionChecker::displayVersion(), QStringLiteral("1.0.0"));
    auto container = pageContainer(std::make_shared<AboutController>(aboutServices()));
    AboutPage page(*container, AboutPage::Options{[] {}, recordNotices()});
    EXPECT_EQ(page.versionLabel()->text(), QStringLiteral("Sürüm 1.0.0"));
}

// What one awaited dialog saw: its answer, whether the call returned with the dialog open.
struct DialogWait {
    // Empty until the dialog's task has finished.
    std::optional<bool> answer;
    // A dialog run in a nested loop would be closed again by the time the call returned, and this
    // would stay false.
    bool wasOpenAfterTheCall = false;
};

// Answered once `isTimeToAnswer` holds, checked on every turn of the loop.
QCoro::Task<> awaitDialog(QWidget* owner, QString device, QString token, std::shared_ptr<ReleaseManagerService> releases,
                          UpdateInfo offer, bool accept, std::function<bool()> isTimeToAnswer, DialogWait* seen,
                          QEventLoop* loop) {
    QCoro::Task<bool> shown = showUpdateDialog(owner, device, token, releases, offer);
    seen->wasOpenAfterTheCall = AboutSupportTest::shownDialog<UpdateDialog>() != nullptr;
    // The coroutine's frame owns the timer. The slot captures the bare pointer, because a shared
    // one held by the timer's own connection would keep it alive for good.
    auto answering = std::make_shared<QTimer>();
    QObject::connect(answering.get(), &QTimer::timeout, answering.get(), [accept, isTimeToAnswer, timer = answering.get()] {
        if (!isTimeToAnswer()) return;
        // Stopped before answering, so a later timeout cannot answer a second time.
        timer->stop();
        if (UpdateDialog* dialog = AboutSupportTest::shownDialog<UpdateDialog>()) accept ? dialog->accept() : dialog->reject();
    });
    answering->start(5);
    seen->answer = co_await std::move(shown);
    // Needed if the dialog ended by some way other than this timer.
    answering->stop();
    loop->quit();
}

// The wait runs on the caller's loop: a timer of the test keeps firing at the level it started
// on, and the answer is the dialog's.
TEST_F(AboutCheckTest, theUpdateDialogIsAwaitedWithoutANestedLoop) {
    UpdateInfo offer;
    offer.isUpdateAvailable = true;
    offer.version = QStringLiteral("1.6.0");
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "rejected");
        QWidget owner;
        owner.show();
        // The depth of event loops at each tick. A nested loop would add one, as in 1, 1, 2, 2;
        // awaiting on the caller's loop gives the same number throughout.
        std::vector<int> levels;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&levels] { levels.push_back(QThread::currentThread()->loopLevel()); });
        DialogWait seen;
        QEventLoop loop;
        // Runs from inside loop.exec(), so the ticker starts at that loop's level and the
        // coroutine has a running loop to come back to.
        QTimer::singleShot(0, &loop, [&] {
            ticker.start();
            // The dialog's own loop has ticked a few times first.
            awaitDialog(&owner, kDevice, token_, releases_, offer, accept, [&levels] { return levels.size() > 3; }, &seen,
                        &loop);
        });
        // Ends the loop after a minute if the dialog is never answered; the empty answer then
        // fails the test instead of hanging it.
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
        ticker.stop();
        EXPECT_TRUE(seen.wasOpenAfterTheCall);
        EXPECT_EQ(seen.answer, accept);
        // The dialog is answered only after more than three ticks, so fewer would mean that it
        // closed by another way and the levels prove little.
        ASSERT_GT(levels.size(), 3u);
        EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [&](int level) { return level == levels.front(); }));
    }
}

}  // namespace
}  // namespace korvala::testing
