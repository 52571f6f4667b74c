/*
 * Drives AppNotificationHost and AppNotificationBanner without real waiting: a hand-fired timer
 * replaces the clock, so a test decides when a notice's time is up. One test replays short scripts
 * against a fresh host and compares the notice on screen, the waiting texts and the delays asked
 * for. The others cover actions, a callback that fires after its host is gone, and the real banner
 * over a window and a dialog. The list of scheduled calls belongs to the test and is declared
 * before the host, so it outlives the host whose timer writes into it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/app_notification_banner.h"
#include "presentation/widgets/app_notification_host.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

using std::chrono::milliseconds;

// Records each scheduled call; a test fires them by hand, in any order.
class ManualNoticeTimer final : public NoticeTimer {
public:
    // A call stays in the list after it was fired or its notice was dismissed, so an index keeps
    // naming the same one and a test can fire it late.
    struct Call {
        milliseconds delay;
        std::function<void()> expired;
    };
    explicit ManualNoticeTimer(std::vector<Call>& calls) : calls_(calls) {}
    void schedule(milliseconds delay, std::function<void()> expired) override {
        calls_.push_back({delay, std::move(expired)});
    }

private:
    std::vector<Call>& calls_;
};

AppNotice notice(const QString& text, int ms = 4000) {
    AppNotice n;
    n.text = text;
    n.duration = milliseconds(ms);
    return n;
}

// The text matters to the two posting steps. A persistent post ignores value and takes the default
// duration of notice().
struct Step {
    enum Op { post, postPersistent, mount, unmount, fire, dismiss, clear } op;
    QString text = {};
    int value = 4000;  // post: duration; fire: index of the scheduled call
};

// The expectations describe the state after the last step; nothing is compared in between.
// scheduledMs holds the delays in the order they were asked for, and a notice that still waits has
// no entry yet.
struct QueueCase {
    const char* name;
    std::vector<Step> steps;
    QString shown;  // empty: nothing on screen
    QStringList waiting;
    std::vector<int> scheduledMs;
};

QStringList textsOf(const std::deque<AppNotice>& notices) {
    QStringList texts;
    for (const AppNotice& n : notices) texts << n.text;
    return texts;
}

TEST(AppNotificationHost, QueueRules) {
    using S = Step;
    // In the third case A is shown and call 0 asks for 1000 ms, while B waits without a timer.
    // Firing call 0 ends A, shows B and asks for 6000 ms, which gives {1000, 6000}. Overflow
    // depends on the banner: when mounted, 5 pushes out 1 and leaves 2 to 5; before mounting, 1 to
    // 4 stay and 5 is refused. A call 0 fired after a dismiss or clear belongs to a notice already
    // gone and must not end the present one.
    const std::vector<QueueCase> cases{
        {"first notice shows at once for its own time",
         {{S::mount}, {S::post, "Kaydedildi", 2500}},
         "Kaydedildi", {}, {2500}},
        {"later ones wait in order",
         {{S::mount}, {S::post, "A"}, {S::post, "B"}, {S::post, "C"}},
         "A", {"B", "C"}, {4000}},
        {"each shows for its own time after the one before",
         {{S::mount}, {S::post, "A", 1000}, {S::post, "B", 6000}, {S::fire, {}, 0}},
         "B", {}, {1000, 6000}},
        {"the text on screen is dropped again",
         {{S::mount}, {S::post, "A"}, {S::post, "A"}},
         "A", {}, {4000}},
        {"a waiting text is dropped again",
         {{S::mount}, {S::post, "A"}, {S::post, "B"}, {S::post, "B"}, {S::post, "C"}},
         "A", {"B", "C"}, {4000}},
        {"the same text may come back once it is gone",
         {{S::mount}, {S::post, "A"}, {S::fire, {}, 0}, {S::post, "A", 3000}},
         "A", {}, {4000, 3000}},
        {"while mounted a fifth waiting pushes out the oldest",
         {{S::mount}, {S::post, "shown"}, {S::post, "1"}, {S::post, "2"}, {S::post, "3"}, {S::post, "4"},
          {S::post, "5"}},
         "shown", {"2", "3", "4", "5"}, {4000}},
        {"before the banner exists later ones are dropped",
         {{S::post, "1"}, {S::post, "2"}, {S::post, "3"}, {S::post, "4"}, {S::post, "5"}},
         "", {"1", "2", "3", "4"}, {}},
        {"mounting shows the first one kept",
         {{S::post, "1"}, {S::post, "2"}, {S::post, "3"}, {S::post, "4"}, {S::post, "5"}, {S::mount}},
         "1", {"2", "3", "4"}, {4000}},
        {"dismissing early does not cut the next one short",
         {{S::mount}, {S::post, "A", 4000}, {S::post, "B", 5000}, {S::dismiss}, {S::fire, {}, 0}},
         "B", {}, {4000, 5000}},
        {"a persistent notice waits to be closed",
         {{S::mount}, {S::postPersistent, "Bağlantı yok"}, {S::post, "B"}},
         "Bağlantı yok", {"B"}, {}},
        {"an empty text is no notice",
         {{S::mount}, {S::post, ""}},
         "", {}, {}},
        {"clearing drops the shown and the waiting ones, and the shown one's time ends nothing",
         {{S::mount}, {S::post, "A"}, {S::post, "B"}, {S::clear}, {S::post, "C", 5000}, {S::fire, {}, 0}},
         "C", {}, {4000, 5000}},
        {"a cleared queue before the banner exists stays empty when it comes",
         {{S::post, "1"}, {S::post, "2"}, {S::clear}, {S::mount}},
         "", {}, {}},
        {"unmounting puts the shown one back in front",
         {{S::mount}, {S::post, "A"}, {S::post, "B"}, {S::unmount}, {S::fire, {}, 0}, {S::post, "C"}},
         "", {"A", "B", "C"}, {4000}},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh calls and a fresh host per case, so indexes start at 0 and no notice carries over.
        std::vector<ManualNoticeTimer::Call> calls;
        AppNotificationHost host(std::make_unique<ManualNoticeTimer>(calls));
        for (const Step& step : c.steps) {
            switch (step.op) {
                case Step::post:
                    host.post(notice(step.text, step.value));
                    break;
                case Step::postPersistent: {
                    AppNotice n = notice(step.text);
                    // The notice still has a duration of 4000 ms, but the case expects an empty
                    // scheduled list, so the flag must win over it.
                    n.isPersistent = true;
                    host.post(n);
                    break;
                }
                case Step::mount:
                    host.mount();
                    break;
                case Step::unmount:
                    // The shown notice returns to the head of the queue: A on screen with B
                    // waiting becomes A, B, and a later C joins behind them. Call 0 of A then
                    // finds nothing on screen to end.
                    host.unmount();
                    break;
                case Step::fire:
                    // Stops the test before the index is used when a script names a call that was
                    // not made. The cast turns a negative index into a huge one, which fails here
                    // too.
                    ASSERT_LT(std::size_t(step.value), calls.size());
                    calls[std::size_t(step.value)].expired();
                    break;
                case Step::dismiss:
                    host.dismiss();
                    break;
                case Step::clear:
                    host.clear();
                    break;
            }
        }
        // With nothing on screen a null QString is compared, which Qt treats as equal to the empty
        // text in the table.
        EXPECT_EQ(host.state().current ? host.state().current->text : QString(), c.shown);
        EXPECT_EQ(textsOf(host.state().waiting), c.waiting);
        std::vector<int> scheduled;
        for (const auto& call : calls) scheduled.push_back(int(call.delay.count()));
        EXPECT_EQ(scheduled, c.scheduledMs);
    }
}

// Pressing must end the shown notice whatever its action does. The first press finds the page gone
// and counts nothing, yet the second notice comes up; the action of the second throws, and the
// host has to keep that error inside and still clear the screen.
TEST(AppNotificationHost, ActionOfAPageThatIsGoneStillEndsTheNoticeAndAThrowingOneIsContained) {
    std::vector<ManualNoticeTimer::Call> calls;
    AppNotificationHost host(std::make_unique<ManualNoticeTimer>(calls));
    host.mount();
    int pressed = 0;
    {
        auto page = std::make_unique<QObject>();
        // QPointer turns null when its QObject is destroyed. The lambda keeps its own copy and can
        // still ask after the block has ended, while pressed lives outside the block and may be
        // captured by reference.
        QPointer<QObject> weakPage = page.get();
        AppNotice n = notice(QStringLiteral("Yazıcı Hatası: kâğıt bitti"), 5000);
        n.action = AppNoticeAction{QStringLiteral("Kuyruk"), [weakPage, &pressed] {
                                       if (weakPage) ++pressed;
                                   },
                                   {}};
        host.post(n);
        AppNotice failing = notice(QStringLiteral("ikinci"));
        failing.action = AppNoticeAction{QStringLiteral("Dene"), [] { throw std::runtime_error("boom"); }, {}};
        host.post(failing);
    }  // the page is gone before anyone presses
    host.pressAction();
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(host.state().current->text, QStringLiteral("ikinci"));
    EXPECT_NO_THROW(host.pressAction());
    EXPECT_FALSE(host.state().current);
    // The first notice's timer comes late and finds nothing to end.
    EXPECT_NO_THROW(calls[0].expired());
    EXPECT_FALSE(host.state().current);
}

// The block destroys the host, but the callback recorded in calls lives on. It must notice that
// its host is gone instead of reaching into it.
TEST(AppNotificationHost, TimerOutlivingTheHostDoesNothing) {
    std::vector<ManualNoticeTimer::Call> calls;
    {
        AppNotificationHost host(std::make_unique<ManualNoticeTimer>(calls));
        host.mount();
        host.post(notice(QStringLiteral("A")));
    }
    ASSERT_EQ(calls.size(), 1u);
    calls[0].expired();  // ASan would catch a use after free
}

TEST(AppNotificationBanner, ShowsTheNoticeAtTheTopAndItsActionEndsIt) {
    std::vector<ManualNoticeTimer::Call> calls;
    AppNotificationHost host(std::make_unique<ManualNoticeTimer>(calls));
    QWidget window;
    window.resize(1280, 720);
    window.show();
    bool opened = false;
    AppNotice failure = notice(QStringLiteral("Yazıcı Hatası: Bağlantı kurulamadı (192.168.1.50:9100). Kâğıt ve "
                                              "kablo bağlantısını kontrol edip yeniden deneyin."),
                               5000);
    failure.backgroundColor = PosFixedColors::dangerRed;
    failure.action = AppNoticeAction{QStringLiteral("Kuyruk"), [&opened] { opened = true; }, {}};
    host.post(failure);  // before the banner exists: kept
    {
        AppNotificationBanner banner(&window, host);
        QCoreApplication::processEvents();
        ASSERT_TRUE(banner.isVisible());
        // A floating notice is a window of its own, although the banner is built over the main
        // one, so the checks below compare screen coordinates.
        EXPECT_TRUE(banner.isWindow());
        EXPECT_TRUE(banner.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(banner.textLabel()->text(), failure.text);
        EXPECT_TRUE(banner.actionButton()->isVisible());
        EXPECT_FALSE(banner.closeButton()->isVisible());
        const QRect area = window.geometry();
        EXPECT_LE(banner.width(), AppNotificationBanner::floatingMaxWidth);
        EXPECT_EQ(banner.geometry().top(), area.top() + AppNotificationBanner::margin / 3);
        EXPECT_TRUE(area.contains(banner.geometry()));
        const QString folder = korvala::testing::buildPath(QStringLiteral("screens"));
        QDir().mkpath(folder);
        EXPECT_TRUE(banner.grab().save(QDir(folder).filePath(QStringLiteral("notice_banner.png"))));
        QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
        EXPECT_TRUE(opened);
        // The test processes no events after the click, so both the action and the hiding must be
        // done when mouseClick returns.
        EXPECT_FALSE(banner.isVisible());

        // A receipt that never left: both choices fit beside the text, which stays whole.
        AppNotice unsent = notice(QStringLiteral("Fiş yazdırılamadı: Yazdırma servisine ulaşılamadı; belge yazıcıya gönderilmedi."));
        unsent.backgroundColor = PosFixedColors::dangerRed;
        unsent.isPersistent = true;
        unsent.action = AppNoticeAction{QStringLiteral("Cihazlar"), [] {}, {}};
        unsent.secondAction = AppNoticeAction{QStringLiteral("Yeniden Gönder"), [] {}, {}};
        host.post(unsent);
        QCoreApplication::processEvents();
        ASSERT_TRUE(banner.isVisible());
        EXPECT_TRUE(banner.secondActionButton()->isVisible());
        EXPECT_FALSE(banner.secondActionButton()->geometry().intersects(banner.actionButton()->geometry()));
        EXPECT_TRUE(banner.grab().save(QDir(folder).filePath(QStringLiteral("notice_banner_two_choices.png"))));
        // A persistent notice has no timer to end it; left on screen, it would make the next one
        // wait in the queue.
        host.dismiss();

        AppNotice fixed = notice(QStringLiteral("Senkronizasyon bekliyor"));
        // A notice that does not float takes the full width of the window instead of the capped
        // one. This one also offers the close button, which stayed hidden for the timed notice
        // above.
        fixed.isFloating = false;
        fixed.isPersistent = true;
        host.post(fixed);
        EXPECT_EQ(banner.width(), window.width());
        EXPECT_TRUE(banner.closeButton()->isVisible());
        QTest::mouseClick(banner.closeButton(), Qt::LeftButton);
        EXPECT_FALSE(host.state().current);
        host.post(notice(QStringLiteral("kalan")));
    }
    // The banner is gone: the shown notice waits for the next one.
    EXPECT_FALSE(host.state().isMounted);
    EXPECT_EQ(textsOf(host.state().waiting), QStringList{QStringLiteral("kalan")});
}

// A dialog's title bar is above its geometry: a notice inside the geometry of the window in front
// never covers one, whether the dialog opened before or after the notice.
TEST(AppNotificationBanner, ANoticeOverADialogSitsInsideTheDialog) {
    // No call is fired in this test, so the notice cannot run out during the waits below, however
    // long the window system takes.
    std::vector<ManualNoticeTimer::Call> calls;
    AppNotificationHost host(std::make_unique<ManualNoticeTimer>(calls));
    QWidget window;
    window.setGeometry(0, 0, 1280, 720);
    window.show();
    AppNotificationBanner banner(&window, host);
    // Both are top-level windows, so their geometries share screen coordinates. The strict
    // comparison also rejects a notice flush with the dialog's top edge.
    const auto insideOf = [&banner](QWidget& shown) {
        return shown.geometry().contains(banner.geometry()) && banner.geometry().top() > shown.geometry().top();
    };
    for (const bool noticeFirst : {false, true}) {
        SCOPED_TRACE(noticeFirst ? "notice, then dialog" : "dialog, then notice");
        QDialog dialog(&window);
        dialog.setGeometry(240, 120, 800, 560);
        if (noticeFirst) host.post(notice(QStringLiteral("Kayıt tamamlandı.")));
        dialog.open();
        // open() returns at once, so the test waits until Qt reports the dialog as the active
        // modal one. The wait ends as soon as that holds; 60 seconds is just the limit.
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeModalWidget() == &dialog; }, 60'000));
        if (!noticeFirst) host.post(notice(QStringLiteral("Kayıt tamamlandı.")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return banner.isVisible() && insideOf(dialog); }, 60'000))
            << banner.geometry().top() << " in " << dialog.geometry().top();
        dialog.reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return banner.geometry().top() == window.geometry().top() + AppNotificationBanner::margin / 3; }, 60'000))
            << "back at the main window's top once the dialog is gone";
        // Empties the host for the second round, which posts the same text: while still on screen
        // it would count as a duplicate and be dropped.
        host.dismiss();
    }
}

}  // namespace
}  // namespace korvala::testing
