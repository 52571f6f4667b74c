/*
 * Drives the settings page with mouse and keys and checks its body states, sound switch, search,
 * keyboard paths and arrangement by width. Most tests show the page by itself through showHub();
 * the keyboard test takes the page from the router, because it opens another page and comes back.
 * Changes to the session, the settings or the query reach the page through the event loop, so
 * tests run pending events before they look at the rows.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/settings_screens/settings_hub_fixture.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "support/missing_glyphs.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

class SettingsPageTest : public SettingsHubTest {
protected:
    static QString labelTexts(QWidget& page) {
        QStringList texts;
        for (QLabel* label : page.findChildren<QLabel*>()) {
            // isVisible() is true when the parents are shown too, so texts of hidden parts stay
            // out.
            if (label->isVisible()) texts << label->text();
        }
        return texts.join(QLatin1Char('|'));
    }
    static void type(QWidget& page, const QString& text) {
        auto* search = page.findChild<QLineEdit*>(QStringLiteral("settingsSearch"));
        search->setFocus();
        typeText(search, text);
        QApplication::processEvents();
    }
    // Takes the first switch row found, which works while the hub has a single one; null when no
    // such row exists.
    static SettingsSwitchRow* soundRow(QWidget& page) { return page.findChild<SettingsSwitchRow*>(); }
};

TEST_F(SettingsPageTest, TheBodyFollowsSessionAndSettingsLoad) {
    {
        // The inner scope destroys this page before the user signs in, so the second page starts
        // afresh.
        std::unique_ptr<SettingsPage> page = showHub();
        EXPECT_EQ(page->bodyState(), SettingsPage::BodyState::signedOut);
        EXPECT_TRUE(labelTexts(*page).contains("Ayarları görüntülemek için lütfen giriş yapın."));
        EXPECT_EQ(signsWithoutPictures(*page), QStringList()) << "the lock is drawn, not a sign of the text font";
        EXPECT_FALSE(page->searchField()->isVisible());
        router_->go(QStringLiteral("/sales"));
        auto* signIn = page->findChild<QPushButton*>(QStringLiteral("settingsSignIn"));
        ASSERT_TRUE(signIn);
        QTest::mouseClick(signIn, Qt::LeftButton);
        EXPECT_EQ(router_->location(), "/login");
    }
    signIn(frameUser(UserRole::owner));
    // With the table renamed, reading fails with a real database error. SetUp has already loaded
    // the settings, so they have to be loaded again for the failure to reach the notifier.
    db().execute(QStringLiteral("ALTER TABLE settings RENAME TO settings_gone"));
    notifier_->loadSettings();
    std::unique_ptr<SettingsPage> page = showHub();
    EXPECT_EQ(page->bodyState(), SettingsPage::BodyState::failed);
    auto* error = page->findChild<QLabel*>(QStringLiteral("settingsLoadError"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->text().startsWith("Ayarlar yüklenemedi: "));
    EXPECT_GT(error->text().size(), QStringLiteral("Ayarlar yüklenemedi: ").size()) << "the error's own text follows";
    EXPECT_FALSE(page->searchField()->isVisible());
    EXPECT_FALSE(page->findChild<SettingsCategoryRow*>());

    // Read again: the hub follows at once.
    db().execute(QStringLiteral("ALTER TABLE settings_gone RENAME TO settings"));
    notifier_->loadSettings();
    QApplication::processEvents();
    // The same page object goes from failed to ready; the test does not build a new one.
    EXPECT_EQ(page->bodyState(), SettingsPage::BodyState::ready);
    EXPECT_TRUE(page->findChild<SettingsCategoryRow*>(QStringLiteral("settingsLogoutRow")));
}

TEST_F(SettingsPageTest, TheSoundSwitchSavesACopyAndShowsWhatIsStored) {
    signIn(frameUser(UserRole::cashier, {"settings:view"}));
    std::unique_ptr<SettingsPage> page = showHub();
    const QString businessBefore = settings_->getSettings().businessName;
    // The steps build on each other: they run on one page, and beeps is the running total.
    struct Step {
        const char* name;
        bool isWriteFailing;
        bool stored;
        int beeps;
        QStringList notices;
    };
    // In the last step storage holds false and the switch is turned on. The sound plays, taking
    // the total from 1 to 2, but the write is refused, so the stored value and the switch both end
    // at false.
    const std::vector<Step> steps{
        {"on, saved", false, true, 1, {}},
        {"off, saved: no sound", false, false, 1, {}},
        {"on, the save fails: the notice and still the sound", true, false, 2,
         {"Ayarlar kaydedilirken bir sorun oluştu."}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The failure stays on for the rest of the test, so a failing step has to come last.
        if (step.isWriteFailing) failSettingsWrites();
        SettingsSwitchRow* row = soundRow(*page);
        ASSERT_TRUE(row);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Space);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(storedSound(), step.stored);
        // Looked up again instead of using row, so the check also holds if the page has replaced
        // its rows.
        EXPECT_EQ(soundRow(*page)->control()->isChecked(), step.stored);
        EXPECT_EQ(beeps_, step.beeps);
        // Taking the notices empties the queue, so each step sees its own.
        EXPECT_EQ(takeNotices(), step.notices);
        EXPECT_EQ(QApplication::focusWidget(), soundRow(*page)) << "the keys stay on the switch";
    }
    EXPECT_EQ(settings_->getSettings().businessName, businessBefore) << "only the switch's field changed";
}

TEST_F(SettingsPageTest, TheSwitchFollowsTheProvider) {
    signIn(frameUser(UserRole::owner));
    std::unique_ptr<SettingsPage> page = showHub();
    EXPECT_FALSE(soundRow(*page)->control()->isChecked());
    // copyWith() changes a copy; the notifier gets the new value through updateSettings().
    const Settings changed = notifier_->state().value()->copyWith([](Settings& s) { s.soundNotificationEnabled = true; });
    ASSERT_TRUE(runTask(notifier_->updateSettings(changed)));
    QApplication::processEvents();
    EXPECT_TRUE(soundRow(*page)->control()->isChecked());
    EXPECT_EQ(beeps_, 0) << "only the hub's own switch plays";
}

TEST_F(SettingsPageTest, SearchingClearingAndTheEmptyPanel) {
    signIn(frameUser(UserRole::owner));
    std::unique_ptr<SettingsPage> page = showHub();
    EXPECT_TRUE(page->searchField()->hasFocus()) << "the field takes the keys on opening";
    type(*page, "Kasa Çekmecesi");
    EXPECT_TRUE(page->view().isEmptySearch);
    auto* hint = page->findChild<QLabel*>(QStringLiteral("settingsEmptySearchHint"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), "\"Kasa Çekmecesi\" için farklı bir anahtar kelime deneyin.");
    // An empty search hides the logout card as well.
    EXPECT_FALSE(page->findChild<SettingsCategoryRow*>(QStringLiteral("settingsLogoutRow")));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("settingsClearSearch")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(page->searchField()->text(), "");
    // A second way to clear: the first is the button in the empty panel, this one is an action
    // inside the field.
    auto* clearMark = page->searchField()->findChild<QAction*>(QStringLiteral("settingsSearchClear"));
    ASSERT_TRUE(clearMark);
    EXPECT_FALSE(clearMark->isVisible()) << "no clear mark without a query";
    // The landed openers and the hub's own rows; the others wait for their pages.
    EXPECT_EQ(page->view().titles(), (QStringList{"Hesabım", "İşletme Bilgileri", "Ürün Kataloğu", "Kullanıcı Yönetimi",
                                                  "GİB e-Arşiv Fatura Portalı", "GİB Faturaları & Toplu SMS İmza", "Aygıt Yöneticisi",
                                                  "Etiket Tasarımı & Boyutları", "WhatsApp Bildirimleri",
                                                  "Satışta Sesli Bildirim", "Veri Aktarımı", "Yedekleme ve Geri Yükleme",
                                                  "Tehlikeli İşlemler ve Sıfırlama", "Görünüm ve Tema", "Yazı Boyutu",
                                                  "Destek Talebi Gönder", "Uygulama Hakkında", "Oturumu Kapat"}))
        << page->view().titles().join(QStringLiteral("|")).toStdString();

    registry().registerAction(QStringLiteral("businessInfo"), [](QWidget*) {});
    type(*page, "İşletme");
    EXPECT_EQ(page->view().titles(), QStringList{"İşletme Bilgileri"});
    EXPECT_TRUE(page->searchField()->hasFocus()) << "typing keeps the field";
    EXPECT_TRUE(clearMark->isVisible());
    // No event pass is needed, since trigger() runs the action at once and the text is read
    // straight from the field.
    clearMark->trigger();
    EXPECT_EQ(page->searchField()->text(), "");
}

TEST_F(SettingsPageTest, KeysWalkOpenAndLeave) {
    signIn(frameUser(UserRole::manager));
    addPlainPage(QStringLiteral("/hardware"));
    for (const char* key : {"account", "catalogSettings"}) registry().registerAction(key, [](QWidget*) {});
    router_->go(QStringLiteral("/settings"));
    QApplication::processEvents();
    auto* page = qobject_cast<SettingsPage*>(router_->currentPage());
    ASSERT_TRUE(page);
    router_->widget()->resize(1024, 600);
    router_->widget()->show();
    QApplication::processEvents();
    page->searchField()->setFocus();
    typeText(page->searchField(), "aygıt");
    QApplication::processEvents();
    ASSERT_EQ(page->view().titles(), QStringList{"Aygıt Yöneticisi"});

    // Esc empties the query first.
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(page->searchField()->text(), "");

    // Down from the field reaches the first entry; Tab the next.
    QTest::keyClick(page->searchField(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "settingsAccountRow");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A manager has no business info row, so the catalogue comes right after the account card.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "settingsEntry_catalogSettings");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "settingsAccountRow");

    SettingsCategoryRow* hardware = row(*page, QStringLiteral("hardware"));
    ASSERT_TRUE(hardware);
    hardware->setFocus();
    QTest::keyClick(hardware, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(router_->location(), "/hardware");
    // The hub's page is used again below, so it has to stay alive under the page opened over it.
    router_->pop();
    QApplication::processEvents();

    // With an empty query Esc goes back.
    page->searchField()->setFocus();
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(router_->location(), "/");
}

TEST_F(SettingsPageTest, TheArrangementFollowsTheHubsWidth) {
    signIn(frameUser(UserRole::owner));
    registry().registerAction(accountEntryKey, [](QWidget*) {});
    std::unique_ptr<SettingsPage> page = showHub({1280, 720});
    // The page is wider than the hub by its margins. Measured once at 1280 and added to the wanted
    // hub width, they let the test hit 919 and 920 exactly; the ASSERT on hubWidth() catches
    // margins that change with the width.
    const int margins = page->width() - page->hubWidth();
    for (const int hubWidth : {919, 920}) {
        SCOPED_TRACE(hubWidth);
        page->resize(hubWidth + margins, 720);
        QApplication::processEvents();
        ASSERT_EQ(page->hubWidth(), hubWidth);
        EXPECT_EQ(page->layoutShown().isTwoColumns, hubWidth >= 920);
        const QWidget* account = page->findChild<SettingsCategoryRow*>(QStringLiteral("settingsAccountRow"));
        ASSERT_TRUE(account);
        // Wide, the account card shares the top row with the field.
        const int accountTop = account->mapTo(page.get(), QPoint()).y();
        const int fieldTop = page->searchField()->mapTo(page.get(), QPoint()).y();
        // Both tops are in page coordinates. The card's top lies above the field's lower edge when
        // they share a row, and not when the card stands in the column under the field.
        EXPECT_EQ(accountTop < fieldTop + page->searchField()->height(), hubWidth >= 920);
    }
}

}  // namespace
}  // namespace korvala::testing
