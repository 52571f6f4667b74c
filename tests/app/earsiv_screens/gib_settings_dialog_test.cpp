/*
 * Operates the real settings dialog with simulated clicks and key presses, over the account stored
 * in the fixture's container. openDialog keeps one dialog alive at a time and sends its connection
 * test to the fake portal; stored() reads back what a save has written. The tests cover when the
 * dialog counts as changed, what the connection test uses, where the password may appear, who may
 * open the dialog and whether it fits small windows.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "app/earsiv_screens/earsiv_screen_fixture.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/services/gib_invoice_service.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/widgets/gib/gib_settings_dialog.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "support/dialog_picture.h"
#include "support/shown_notices.h"

namespace korvala::testing {
namespace {

class GibSettingsDialogTest : public EArsivScreenTest {
protected:
    // The dialog was built on the fixture's container, so it is destroyed before the base class
    // cleans up.
    void TearDown() override {
        dialog_.reset();
        EArsivScreenTest::TearDown();
    }

    // The dialog over the stored account, its login test sent to the fake portal.
    GibSettingsDialog& openDialog(QWidget* window = nullptr) {
        // Destroys the previous dialog first, so references from an earlier openDialog call are
        // invalid from here on. The new dialog starts from whatever is stored at this moment.
        dialog_.reset();
        GibSettingsServices services = gibSettingsServices(container());
        const QString portal = portal_.baseUrl();
        // Replaces only the connection test; the other services stay as the container provides
        // them. The portal's address is captured by value, so the callback does not depend on a
        // local variable.
        services.testConnection = [portal](bool testMode, QString password, QString userCode) {
            return GibInvoiceService::testConnection(testMode, std::move(password), std::move(userCode), portal);
        };
        dialog_ = std::make_unique<GibSettingsDialog>(window, container(),
                                                     std::make_shared<GibSettingsNotifier>(std::move(services)));
        dialog_->show();
        QCoreApplication::processEvents();
        return *dialog_;
    }
    // Reads the provider on every call, so a value kept from before an action can be compared with
    // a later one.
    GibCredentials stored() { return container().read(gibCredentialsProvider.notifier)->state(); }
    // Select all and Backspace empty the field even when the text is empty, since keyClicks then
    // types nothing. Real key events make the field report edits as it does for a user.
    static void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // The click has to set isTesting at once, because the wait ends as soon as the flag is false.
    // A timeout fails the test but returns only from this helper, so the caller carries on.
    void runTest(GibSettingsDialog& dialog) {
        QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.notifier().state().isTesting; }, 60'000));
    }

    std::unique_ptr<GibSettingsDialog> dialog_;
};

TEST_P(GibSettingsDialogTest, AStoredRateOpensOnItsChipWithoutMakingTheDialogDirty) {
    // Rates without a chip of their own still select one: 18 opens on 20, 0.995 on 1 and 0.004 on
    // 0.
    const std::pair<double, int> cases[] = {{18, 20}, {0.995, 1}, {0.004, 0}, {10, 10}, {20, 20}};
    for (const auto& [storedRate, chip] : cases) {
        SCOPED_TRACE(storedRate);
        storeAccount(FakeEArsivPortal::kTestPassword, storedRate);
        GibSettingsDialog& dialog = openDialog();
        // Looks at all four chips, so a second checked chip would fail as well.
        for (const int rate : {0, 1, 10, 20}) EXPECT_EQ(dialog.rateChip(rate)->isChecked(), rate == chip) << rate;
        // A rate moved onto a chip is not a change by the user, so neither the notifier nor the
        // guard is dirty, and leaving asks nothing.
        EXPECT_FALSE(dialog.notifier().isDirty());
        EXPECT_FALSE(dialog.guard()->isDirty());
        QTest::mouseClick(dialog.footer()->confirmButton(), Qt::LeftButton);
        // Saving writes the chip's rate: a stored 18 becomes 20 even though nothing was touched.
        EXPECT_EQ(stored().defaultVatRate, chip);
        // The stored password survives a save with its field left empty.
        EXPECT_EQ(stored().password, FakeEArsivPortal::kTestPassword);
    }
}

TEST_P(GibSettingsDialogTest, OnlyRealChangesMakeTheDialogAskBeforeLeaving) {
    struct Case {
        const char* title;
        std::function<void(GibSettingsDialog&)> change;
        bool isDirty;
    };
    // The comparison is by value, so switching off and on again is no change. The user code is
    // compared without its outer blanks, while a single blank in the password field already
    // counts.
    const Case cases[] = {
        {"blanks around the user code", [](GibSettingsDialog& d) { type(d.usernameField(), QStringLiteral(" 33333301 ")); },
         false},
        {"another user code", [](GibSettingsDialog& d) { type(d.usernameField(), QStringLiteral("44444401")); }, true},
        {"a typed password, even of one blank", [](GibSettingsDialog& d) { QTest::keyClicks(d.passwordField(), QStringLiteral(" ")); },
         true},
        {"the test switch turned off", [](GibSettingsDialog& d) { d.testModeSwitch()->click(); }, true},
        {"the switch turned off and on again", [](GibSettingsDialog& d) {
             d.testModeSwitch()->click();
             d.testModeSwitch()->click();
         },
         false},
        {"another rate chip", [](GibSettingsDialog& d) { QTest::mouseClick(d.rateChip(10), Qt::LeftButton); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Nothing is saved inside the loop, so every case starts from the same stored account.
        GibSettingsDialog& dialog = openDialog();
        c.change(dialog);
        EXPECT_EQ(dialog.guard()->isDirty(), c.isDirty);
        // Escape closes an unchanged dialog at once. A changed one stays visible and the guard
        // puts up its question.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.guard()->question() != nullptr, c.isDirty);
        EXPECT_EQ(dialog.isVisible(), c.isDirty);
    }
    // Saving a changed dialog closes it without asking and says so in green.
    takeShownNotices();
    GibSettingsDialog& dialog = openDialog();
    QTest::mouseClick(dialog.rateChip(1), Qt::LeftButton);
    QTest::mouseClick(dialog.footer()->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.guard()->question(), nullptr);
    EXPECT_EQ(stored().defaultVatRate, 1);
    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, QStringLiteral("GİB e-Arşiv Portal bilgileri kaydedildi."));
    EXPECT_EQ(notices[0].second, QColor(0x11, 0x87, 0x5D));
}

TEST_P(GibSettingsDialogTest, TheTestUsesWhatIsTypedOrTheHiddenStoredPasswordAndStoresNothing) {
    const GibCredentials before = stored();
    GibSettingsDialog& dialog = openDialog();
    struct Step {
        const char* title;
        std::function<void()> act;
        const char* messageStart;
        bool isSuccess;
    };
    // The steps share one dialog and build on each other, so their order matters. An emptied
    // password field falls back to the stored password, and the test follows the switch as shown
    // without it having been saved. That is why the same account fails once the switch is turned
    // off.
    const Step steps[] = {
        {"the stored password, unseen", [] {}, "✅ GİB e-Arşiv Portalına başarıyla bağlanıldı!", true},
        {"a typed wrong password", [&] { QTest::keyClicks(dialog.passwordField(), QStringLiteral("yanlis-92")); },
         "❌ Hata: GİB Giriş Hatası: ", false},
        {"the stored one again with the field emptied", [&] { type(dialog.passwordField(), QString()); },
         "✅ GİB e-Arşiv Portalına", true},
        {"the switch as it stands: no production account", [&] { dialog.testModeSwitch()->click(); },
         "❌ Hata: GİB Giriş Hatası: ", false},
        {"no user code", [&] { type(dialog.usernameField(), QString()); }, "Lütfen kullanıcı kodu ve şifre giriniz.",
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        step.act();
        runTest(dialog);
        ASSERT_FALSE(dialog.testMessage()->text().isEmpty());
        EXPECT_TRUE(dialog.testMessage()->text().startsWith(QString::fromUtf8(step.messageStart)))
            << dialog.testMessage()->text().toStdString();
        // The user sees the portal's reason without the name of an exception type in front.
        EXPECT_FALSE(dialog.testMessage()->text().contains(QStringLiteral("Exception:")));
        EXPECT_EQ(dialog.notifier().state().isTestSucceeded, step.isSuccess);
        // The expected colour comes from the dialog's own palette, so the check holds for
        // whichever theme is active.
        const QColor shown = step.isSuccess ? posColors(&dialog).success.text : posColors(&dialog).danger.text;
        EXPECT_TRUE(dialog.testMessage()->styleSheet().contains(shown.name()));
    }
    // Switching after a test takes the result away; nothing was stored by any test.
    dialog.testModeSwitch()->click();
    EXPECT_TRUE(dialog.testMessage()->text().isEmpty());
    // Covers the typed password, the switch and the emptied user code: none of them reached the
    // stored account.
    EXPECT_EQ(stored(), before);
    // The two login commands account for every call the portal received, so testing the connection
    // did nothing beyond logging in.
    EXPECT_EQ(portal_.callsTo(QStringLiteral("login")).size() + portal_.callsTo(QStringLiteral("anologin")).size(),
              portal_.calls().size());
}

TEST_P(GibSettingsDialogTest, TheStoredPasswordNeverReachesAWidget) {
    GibSettingsDialog& dialog = openDialog();
    // Gathers the texts and placeholders of all line edits and the texts of all labels. It
    // searches the dialog anew on each call, so widgets or messages added later are included.
    const auto shownTexts = [&dialog] {
        QStringList texts;
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) texts << edit->text() << edit->placeholderText();
        for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        return texts.join(QLatin1Char('\n'));
    };
    EXPECT_TRUE(dialog.passwordField()->text().isEmpty());
    EXPECT_FALSE(shownTexts().contains(FakeEArsivPortal::kTestPassword));
    // Runs a test with the stored password before looking again, as the result message is another
    // place where it could show up.
    runTest(dialog);
    // The eye button reveals only what was typed. With an empty field there is nothing to show,
    // although a password is stored.
    QTest::mouseClick(dialog.eyeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(shownTexts().contains(FakeEArsivPortal::kTestPassword));
    QTest::keyClicks(dialog.passwordField(), QStringLiteral("yeni-92"));
    EXPECT_EQ(dialog.passwordField()->text(), QStringLiteral("yeni-92"));
    QTest::mouseClick(dialog.eyeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);

    // A typed password replaces the stored one, trimmed; a blank user code is refused first.
    type(dialog.usernameField(), QStringLiteral("  "));
    // The refused save keeps the dialog open with its message, so the same dialog can be corrected
    // and saved below.
    QTest::mouseClick(dialog.footer()->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Kullanıcı kodu zorunludur")));
    type(dialog.usernameField(), QStringLiteral(" 33333301 "));
    type(dialog.passwordField(), QStringLiteral(" yeni-92 "));
    QTest::mouseClick(dialog.footer()->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(stored().password, QStringLiteral("yeni-92"));
    EXPECT_EQ(stored().username, QStringLiteral("33333301"));

    // Without any stored password an empty field is refused.
    storeAccount(QString());
    // This destroys the earlier dialog, and shownTexts refers to it. The labels of the new dialog
    // are therefore searched directly below.
    GibSettingsDialog& fresh = openDialog();
    QTest::mouseClick(fresh.footer()->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_TRUE(fresh.findChildren<QLabel*>().size() > 0);
    bool isRefused = false;
    for (QLabel* label : fresh.findChildren<QLabel*>()) isRefused |= label->text() == QStringLiteral("Şifre zorunludur");
    EXPECT_TRUE(isRefused);
}

TEST_P(GibSettingsDialogTest, EveryEntryNeedsTheFinanceSettingsRight) {
    struct Case {
        const char* title;
        AuthUser user;
        bool opens;
    };
    // The role of cashier is not enough by itself, but the settings:finance right opens the dialog
    // for the same role. The owner gets in without any right being listed.
    const Case cases[] = {
        {"a cashier", earsivUser(UserRole::cashier, {QStringLiteral("payments:record")}), false},
        {"a cashier holding the right", earsivUser(UserRole::cashier, {QStringLiteral("settings:finance")}), true},
        {"the owner", earsivUser(UserRole::owner), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        useUser(c.user);
        // The dialog can be reached directly or through the settings registry's opener, and both
        // ways have to make the same check.
        for (const bool throughHub : {false, true}) {
            // A new host for every attempt, so a dialog found below belongs to this attempt and
            // not to an earlier one.
            QWidget host;
            host.show();
            if (throughHub) {
                container().read(settingsEntryRegistryProvider)->opener(QStringLiteral("gibPortal"))->open(&host);
            } else {
                GibSettingsDialog::show(&host, container());
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(host.findChild<GibSettingsDialog*>() != nullptr, c.opens);
            auto* refusal = host.findChild<QDialog*>(QStringLiteral("accessDeniedDialog"));
            // Exactly one of the two dialogs appears: the settings or the refusal.
            EXPECT_EQ(refusal != nullptr, !c.opens);
            if (refusal) {
                // The refusal ends with the name of the operation, so the user can tell which
                // right to ask for.
                EXPECT_TRUE(refusal->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))
                                ->text()
                                .endsWith(QStringLiteral("(İşlem: GİB e-Arşiv Fatura Portalı)")));
            }
        }
    }
}

TEST_P(GibSettingsDialogTest, ItFitsTheCountersWindowsWithItsTestResult) {
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        QWidget window;
        window.resize(size);
        window.show();
        GibSettingsDialog& dialog = openDialog(&window);
        // The wrong password produces a failure message, and the size is measured with that text
        // in the dialog.
        QTest::keyClicks(dialog.passwordField(), QStringLiteral("yanlis-92"));
        runTest(dialog);
        ASSERT_FALSE(dialog.testMessage()->text().isEmpty());
        EXPECT_LE(dialog.width(), 480);
        // Measures the part of the button that is really visible, so a button cut off by the
        // window's edge fails. One pixel of tolerance is allowed.
        EXPECT_TRUE(dialog.footer()->confirmButton()->visibleRegion().boundingRect().height() >=
                    PosDialogFooter::buttonHeight - 1);
        EXPECT_LE(dialog.height(), size.height());
        EXPECT_TRUE(clippedLabels(dialog).isEmpty()) << clippedLabels(dialog).join(QLatin1Char('\n')).toStdString();
        // The size is part of the picture's name, such as gib_settings_failed_test_1280x720, so
        // the two runs do not overwrite each other.
        EXPECT_TRUE(saveOverWindow(window, dialog, QStringLiteral("gib_settings_failed_test_%1x%2").arg(size.width()).arg(size.height())));
        // The window is local to the loop and is the dialog's parent. Releasing the dialog first
        // keeps the window from deleting a widget that dialog_ still owns.
        dialog_.reset();
    }
}

// Each test here runs once, on the legacy backend only.
INSTANTIATE_TEST_SUITE_P(Engines, GibSettingsDialogTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
