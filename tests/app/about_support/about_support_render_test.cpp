/*
 * Draws the about page, the update dialog, both support tabs and an open ticket thread in real
 * windows and saves a PNG of each. One container serves the whole test, so the theme is switched
 * in it before new windows are built on it. Each round first takes the about page through its
 * check outcomes, then builds a second window for the support page. The service's answers are
 * scripted on upkeep_ just before the step that needs them, and a failure set there stays until it
 * is lifted.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include "about_support_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/about_page_notifier.h"
#include "presentation/controllers/ticket_thread_notifier.h"
#include "presentation/pages/settings/about_page.h"
#include "presentation/pages/settings/support_page.h"
#include "presentation/pages/settings/widgets/support_ticket_widgets.h"
#include "presentation/pages/settings/widgets/ticket_thread_dialog.h"
#include "providers/shared_preferences_providers.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Pictures of the about page with each message, the update dialog over it, both support tabs
// and a thread, under <build>/screens/about_support, for a person to look at; each also checks
// that no label is cut off.
class AboutSupportRenderTest : public AboutSupportTest {
protected:
    // Makes the folder on demand, since saving a pixmap does not create directories, and returns
    // the full path of the PNG.
    static QString picture(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/about_support"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    // The offer notifier gets neither a release service nor a source of check inputs, so the
    // messages and the dialog in the pictures come from the page's own check.
    std::unique_ptr<ProviderContainer> themedContainer() {
        std::vector<ProviderOverride> overrides;
        overrides.push_back(aboutControllerProvider.overrideWithValue(std::make_shared<AboutController>(aboutServices())));
        overrides.push_back(supportControllerProvider.overrideWithValue(support_));
        overrides.push_back(updateOfferProvider.notifier.overrideWithValue(std::make_shared<UpdateOfferNotifier>(nullptr, nullptr)));
        overrides.push_back(sharedPreferencesProvider.overrideWithValue(
            std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")))));
        return std::make_unique<ProviderContainer>(std::move(overrides));
    }
};

TEST_F(AboutSupportRenderTest, AboutAndSupportAtTheCounterSizes) {
    // The four tickets differ in both status and priority. The long first subject tries the row's
    // width, and the ampersand in the second is a character that Qt reads as a mnemonic mark in
    // buttons and tabs, so the picture shows whether it survives.
    upkeep_.tickets() = Json::array({
        Json{{"id", "t-1"}, {"subject", "Etiket yazıcı çıktısı hizada değil, her etikette 2 mm kayma oluyor"},
             {"status", "in_progress"}, {"priority", "P2"}},
        Json{{"id", "t-2"}, {"subject", "Fatura & ödeme sorusu"}, {"status", "pending_customer"}, {"priority", "P3"}},
        Json{{"id", "t-3"}, {"subject", "Tartı bağlantısı"}, {"status", "closed"}, {"priority", "P4"}},
        Json{{"id", "t-4"}, {"subject", "Kasa çekmecesi açılmıyor"}, {"status", "escalated"}, {"priority", "P1"}},
    });
    // These belong to t-1, the one ticket given messages here. The last has an empty sender name,
    // so that case is in the picture too.
    upkeep_.messages(QStringLiteral("t-1")) = Json::array(
        {Json{{"sender_name", "Şule (Destek)"}, {"message", "Merhaba, yazıcı modelinizi ve sürücü sürümünü iletir misiniz?"}},
         Json{{"sender_name", "Kasa"}, {"message", "Modeli TSC TE200, sürücü 7.4.2."}},
         Json{{"sender_name", ""}, {"message", "Teşekkürler, etiket ayarlarında boşluğu 3 mm yapıp deneyiniz."}}});
    // The windows below take this host's address, so it is declared outside the loops and outlives
    // them.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    auto container = themedContainer();
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container->read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            // Dark at 1024 by 600 gives "dark-1024x600", which ends the picture names of that
            // round and also names the round in a failure.
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(theme == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(size.width())
                                    .arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            {
                // The braces end this window's life before the support page's window is built on
                // the same container.
                MyApp root(*container, nullptr, &notices);
                auto* page = new AboutPage(*container, AboutPage::Options{[] {}, recordNotices()});
                root.setContent(page);
                root.resize(size);
                root.show();
                settle();
                EXPECT_TRUE(clippedLabels(root).isEmpty()) << clippedLabels(root).join(", ").toStdString();
                EXPECT_TRUE(root.grab().save(picture(QStringLiteral("about-") + tag)));
                struct Step {
                    const char* name;
                    std::function<void()> before;
                };
                // Neither of these outcomes opens a dialog. The failure has to come last, because
                // offerRelease alone is not relied on to lift the 503.
                const std::vector<Step> steps = {
                    {"uptodate", [this] { offerRelease(QStringLiteral("1.5.0")); }},
                    {"failed", [this] { upkeep_.failWith(FakeUpkeepService::Endpoint::release, 503); }},
                };
                for (const Step& step : steps) {
                    step.before();
                    // The check can be waited out here because no dialog holds it open. The offer
                    // below is started without waiting, since its check lasts until the dialog is
                    // answered.
                    runTask(page->notifier().checkForUpdate());
                    settle();
                    EXPECT_TRUE(root.grab().save(picture(QStringLiteral("about-") + step.name + QLatin1Char('-') + tag)));
                }
                // Lifts the 503 left by the last step; with it still in force the offer would not
                // arrive and the wait for the dialog would run out.
                upkeep_.failWith(FakeUpkeepService::Endpoint::release, std::nullopt);
                offerRelease(QStringLiteral("1.6.0"));
                page->checkForUpdate();
                ASSERT_TRUE(QTest::qWaitFor([] { return shownDialog<UpdateDialog>() != nullptr; }, 60'000));
                UpdateDialog* dialog = shownDialog<UpdateDialog>();
                settle();
                EXPECT_TRUE(saveOverWindow(root, *dialog, QStringLiteral("about_support/about-dialog-") + tag));
                // Rejecting the dialog ends the check. The wait for the tile lets that happen
                // while the page still exists. The 60 seconds are an upper limit, as qWaitFor
                // returns once its condition holds.
                dialog->reject();
                ASSERT_TRUE(QTest::qWaitFor([page] { return !page->checkTile()->isBusy(); }, 60'000));
            }
            {
                MyApp root(*container, nullptr, &notices);
                auto* page = new SupportPage(*container, SupportPage::Options{[] {}, recordNotices()});
                root.setContent(page);
                root.resize(size);
                root.show();
                // The tickets must have arrived before the pictures are taken and before a row is
                // used further down.
                ASSERT_TRUE(QTest::qWaitFor([page] { return page->listView() == QStringLiteral("list"); }, 60'000));
                // A subject of two spaces and an eight-character description are submitted, so the
                // first picture shows the form after such input.
                page->subjectField()->setText(QStringLiteral("  "));
                page->descriptionField()->setPlainText(QStringLiteral("Çok kısa"));
                page->submitTicket();
                settle();
                EXPECT_TRUE(clippedLabels(root).isEmpty()) << clippedLabels(root).join(", ").toStdString();
                EXPECT_TRUE(root.grab().save(picture(QStringLiteral("support-new-") + tag)));
                page->tabBar()->setCurrentIndex(1);
                settle();
                EXPECT_TRUE(root.grab().save(picture(QStringLiteral("support-list-") + tag)));
                page->openTicketThread(page->ticketList()->rows()[0].ticket);
                TicketThreadDialog* thread = page->openThread();
                // An assertion rather than an expectation, because the pointer is used on the next
                // lines.
                ASSERT_TRUE(thread);
                ASSERT_TRUE(QTest::qWaitFor([thread] { return thread->messagesView() == QStringLiteral("list"); }, 60'000));
                thread->replyField()->setPlainText(QStringLiteral("Boşluğu 3 mm yaptım, düzeldi."));
                settle();
                EXPECT_TRUE(saveOverWindow(root, *thread, QStringLiteral("about_support/support-thread-") + tag));
                // The thread is closed, and the loop given a turn, while the window under it is
                // still alive.
                thread->reject();
                settle();
            }
        }
    }
}

}  // namespace
}  // namespace korvala::testing
