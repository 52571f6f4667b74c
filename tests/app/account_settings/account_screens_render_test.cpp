/*
 * Draws the business and account pages inside the application's root widget in both themes and at
 * two window sizes, and saves each as a PNG along with the five account dialogs. A run gives 8
 * pictures per combination of theme and size, 32 in all. Besides saving, it checks layout: nothing
 * beyond the right edge, paired fields on one line, dialogs no wider than 480. One signed-in user,
 * one container and one notice host serve all rounds, while the root and its page are built anew
 * for each.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "account_settings_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "presentation/pages/settings/account_page.h"
#include "presentation/pages/settings/business_info_page.h"
#include "presentation/pages/settings/widgets/change_password_dialog.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Pictures of both pages and their dialogs as the application draws them, under
// <build>/screens/account, for a person to look at; each also checks that no input runs past
// the page's right edge.
class AccountScreensRenderTest : public AccountSettingsTest {
protected:
    // Gives the full path for a picture and creates the folder on the way; mkpath also succeeds
    // when the folder is already there.
    static QString picture(const QString& name) {
        const QString folder = buildPath(QStringLiteral("screens/account"));
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
    static void expectInside(QWidget& page) {
        for (QWidget* input : page.findChildren<QWidget*>()) {
            // Checks visible line edits and any visible widget whose object name starts with
            // "account". A new widget outside both groups is not looked at, so its name decides
            // whether it is covered.
            if (!input->isVisible() || !(qobject_cast<QLineEdit*>(input) || input->objectName().startsWith(u"account"))) continue;
            // Maps the widget's right end into the page's coordinates, which also works for inputs
            // nested in other containers. Touching the edge is allowed.
            EXPECT_LE(input->mapTo(&page, QPoint(input->width(), 0)).x(), page.width()) << input->objectName().toStdString();
        }
    }
};

TEST_F(AccountScreensRenderTest, BothPagesAndTheirDialogsAtTheCounterSizes) {
    // The business page reads its provinces from this file, so it has to exist before the first
    // page is built.
    ASSERT_TRUE(writeFile(file(QStringLiteral("cities.json")), sampleProvinceJson()));
    signInOnline(UserRole::owner, QStringLiteral("Ayşe Çağlayan Şimşek"));
    // Two entries of different kinds, one with a detail text and one without, so that the history
    // dialog has something to draw.
    auth_->userOps().recordLogoutReason(QStringLiteral("Sunucu oturumu doldu, yeniden giriş gerekti."),
                                        QStringLiteral("API_SESSION_EXPIRED"), QStringLiteral("Yenileme reddedildi"));
    auth_->userOps().recordLogoutReason(QStringLiteral("Kullanıcı oturumu kapattı."), QStringLiteral("MANUAL_LOGOUT"));
    // Declared outside the loops, as every root is given its address and it must outlive them all.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container_->read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            // Makes names such as "dark-1024x600", so no round overwrites the pictures of another.
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(theme == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(size.width())
                                    .arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            {
                // The block ends this root before the account page gets one of its own, so only
                // one root exists at a time.
                MyApp root(*container_, nullptr, &notices);
                BusinessInfoPage::Options options;
                options.citiesPath = file(QStringLiteral("cities.json"));
                Settings record;
                record.businessName = QStringLiteral("Çınar Şarküteri ve Kuruyemiş");
                record.ownerName = QStringLiteral("Ayşe Çağlayan");
                record.businessCity = QStringLiteral("ISPARTA");
                record.businessDistrict = QStringLiteral("EĞİRDİR");
                record.businessTaxId = QStringLiteral("Isparta VD / 1234567890");
                record.businessAddress = QStringLiteral("Gazi Cd. No: 5\nÇarşı İçi");
                options.record = record;
                auto* page = new BusinessInfoPage(*container_, options);
                root.setContent(page);
                root.resize(size);
                root.show();
                // The province list comes after the first frame; the picture shows the page with it.
                ASSERT_TRUE(QTest::qWaitFor([page] { return page->form().isCitiesLoaded(); }, 60'000));
                QApplication::processEvents();
                // Runs after the province list has arrived, because its rows can change the widths
                // being checked.
                expectInside(*page);
                // Each pair of fields starts on one line once the list's rows are laid out.
                const auto topOf = [page](QWidget* input) { return input->mapTo(page, QPoint()).y(); };
                // Waits instead of comparing once, since the layout may need a few more passes
                // after the list is filled. On a timeout both positions are printed.
                EXPECT_TRUE(QTest::qWaitFor([&] { return topOf(page->cityBox()) == topOf(page->districtBox()); }, 60'000))
                    << topOf(page->cityBox()) << " " << topOf(page->districtBox());
                EXPECT_TRUE(root.grab().save(picture(QStringLiteral("business-") + tag)));
                auto* scroll = page->findChild<QScrollArea*>();
                ASSERT_TRUE(scroll);
                // The phone's error lies in the lower part of the form, which the first picture
                // may not reach.
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                page->startSave();  // blank phone: the errors under their fields
                QApplication::processEvents();
                ASSERT_FALSE(page->errorOf("phone").isEmpty());
                // When the fields are stacked, the two never share a line, so the comparison only
                // holds in the paired layout.
                if (page->isPaired()) {
                    // The e-mail beside the phone keeps its place above the phone's error.
                    QTest::qWait(100);
                    EXPECT_EQ(topOf(page->field("email")), topOf(page->field("phone")));
                }
                EXPECT_TRUE(root.grab().save(picture(QStringLiteral("business-bottom-") + tag)));
                // The texts are dropped on purpose: taking them empties the record, so the notice
                // of this failed save does not carry over.
                takeNotices();
            }
            {
                MyApp root(*container_, nullptr, &notices);
                auto* page = new AccountPage(*container_, *router_);
                root.setContent(page);
                root.resize(size);
                root.show();
                QApplication::processEvents();
                QApplication::processEvents();
                expectInside(*page);
                EXPECT_TRUE(root.grab().save(picture(QStringLiteral("account-") + tag)));
                const std::vector<std::pair<QString, std::function<void()>>> dialogs{
                    {"name", [page] { page->showEditNameDialog(); }},
                    {"password", [page] { page->showChangePasswordDialog(); }},
                    {"history", [page] { page->showLogoutHistoryDialog(); }},
                    {"logout", [page] { page->confirmAndLogout(LogoutConfirmation::manualLogout()); }},
                    {"switch", [page] { page->confirmAndLogout(LogoutConfirmation::userSwitch()); }},
                };
                // Every entry opens its dialog without waiting for an answer, so the loop can take
                // its picture and close it from outside.
                for (const auto& [name, open] : dialogs) {
                    open();
                    QApplication::processEvents();
                    QDialog* dialog = page->openDialog();
                    ASSERT_TRUE(dialog) << name.toStdString();
                    // Only the password dialog is filled in and submitted, with a new password
                    // that is too short, so that it is drawn in its state after a submission.
                    if (auto* password = qobject_cast<ChangePasswordDialog*>(dialog)) {
                        password->currentField()->setText(QStringLiteral("x"));
                        password->newField()->setText(QStringLiteral("kısa"));
                        password->repeatField()->setText(QStringLiteral("kısa"));
                        password->submit();
                        QApplication::processEvents();
                    }
                    // The same limit holds at both window sizes, so a dialog must not widen with
                    // the window or with a long text.
                    EXPECT_LE(dialog->width(), 480) << name.toStdString();
                    EXPECT_TRUE(dialog->grab().save(picture(name + QStringLiteral("-dialog-") + tag)));
                    // Has to come before the next entry, as page->openDialog() is expected to
                    // return the dialog just opened.
                    closeDialogs();
                }
            }
        }
    }
    // The loop ends in the dark theme, so the light one is put back at the end.
    container_->read(themeModeProvider.notifier)->setThemeMode(ThemeMode::light);
}

}  // namespace
}  // namespace korvala::testing
