/*
 * Checks a password change from the plain checks on three texts up to the dialog inside a shown
 * account page, and then the labels, times and layout of the logout history. The dialog tests sign
 * in first, open the page through the router, fill the fields and wait, because a save finishes
 * later than the key press or click that starts it. After an online sign-in a change ends the
 * session and leads to "/login"; after a local one the user stays signed in on the same page. The
 * history part feeds plain values to the label, time and view functions and looks for the
 * resulting widgets by object name.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include "account_settings_fixture.h"
#include "domain/utils/password_rule.h"
#include "presentation/controllers/change_password_form.h"
#include "presentation/controllers/logout_history_view.h"
#include "presentation/pages/settings/account_page.h"
#include "presentation/pages/settings/widgets/change_password_dialog.h"
#include "presentation/pages/settings/widgets/logout_history_dialog.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {
namespace {

using testing::waitUntil;
using testing::kPassword;
using testing::shownDialog;
using testing::takeNotices;

// The checks run in a fixed order and the first one that fails gives the message: current empty,
// password rule, new equal to current, repeat different. Rows such as "kisa1", "kisa1", "x" break
// three checks at once, so they fail if two checks change places. The rows with a blank show that
// no text is trimmed before it is compared.
TEST(ChangePasswordChecks, TheOrderOfTheChecksOnTheTextsAsTyped) {
    struct Case {
        const char* name;
        QString current;
        QString fresh;
        QString repeated;
        // No value means that the texts pass all the checks.
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"all empty: the current comes first", QString(), QString(), QString(), QStringLiteral("Lütfen mevcut şifrenizi giriniz.")},
        {"a blank current is not empty", QStringLiteral(" "), QStringLiteral("yeni1234"), QStringLiteral("yeni1234"), std::nullopt},
        {"the rule before equality", QStringLiteral("kisa1"), QStringLiteral("kisa1"), QStringLiteral("x"), passwordRuleText},
        {"seven characters", QStringLiteral("Eski-1234"), QStringLiteral("abc1234"), QStringLiteral("abc1234"), passwordRuleText},
        {"exactly eight", QStringLiteral("Eski-1234"), QStringLiteral("abcd1234"), QStringLiteral("abcd1234"), std::nullopt},
        {"same as current", QStringLiteral("abcd1234"), QStringLiteral("abcd1234"), QStringLiteral("abcd1234"),
         QStringLiteral("Yeni şifre mevcut şifreyle aynı olamaz.")},
        {"a trailing blank makes it differ", QStringLiteral("abcd1234"), QStringLiteral("abcd1234 "), QStringLiteral("abcd1234 "),
         std::nullopt},
        {"equality before the repeat", QStringLiteral("abcd1234"), QStringLiteral("abcd1234"), QStringLiteral("zzz"),
         QStringLiteral("Yeni şifre mevcut şifreyle aynı olamaz.")},
        {"repeat differs by a blank", QStringLiteral("Eski-1234"), QStringLiteral("abcd1234"), QStringLiteral("abcd1234 "),
         QStringLiteral("Yeni şifreler eşleşmiyor.")},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(ChangePasswordForm::check(item.current, item.fresh, item.repeated), item.error) << item.name;
    }
}

class ChangePasswordTest : public testing::AccountSettingsTest {
protected:
    // The page is built on the fixture's container and router, so it has to go before the base
    // class takes its own state down.
    void TearDown() override {
        page_.reset();
        AccountSettingsTest::TearDown();
    }
    // Builds the page on the first call and reuses it afterwards, so the route is registered once
    // per test. The test must already be signed in. The dialog is the page's, and the caller gets
    // a reference to it without owning it.
    ChangePasswordDialog& openDialog() {
        if (!page_) {
            registerAccountPage(*router_, *container_);
            router_->start();
            // Puts the router on the page's own address, so a test can tell whether a change moved
            // it: to "/login" after a server change, nowhere after a local one.
            router_->go(QStringLiteral("/settings/account"));
            page_ = std::make_unique<AccountPage>(*container_, *router_);
            page_->resize(1280, 720);
            page_->show();
            QApplication::processEvents();
        }
        page_->showChangePasswordDialog();
        auto* dialog = qobject_cast<ChangePasswordDialog*>(page_->openDialog());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // setText replaces the whole content, so a second call on the same dialog starts from clean
    // texts and not from what the previous attempt left.
    static void type(ChangePasswordDialog& dialog, const QString& current, const QString& fresh, const QString& repeated) {
        dialog.currentField()->setText(current);
        dialog.newField()->setText(fresh);
        dialog.repeatField()->setText(repeated);
    }

    std::unique_ptr<AccountPage> page_;
};

TEST_F(ChangePasswordTest, AServerChangeEndsTheSessionWithItsCode) {
    signInOnline();
    ChangePasswordDialog& dialog = openDialog();
    // Fourteen characters with letters, digits and inner blanks: it passes the rule, and a blank
    // lost on the way to the cloud would show in the comparison below.
    const QString next = QStringLiteral("Yeni Parola 77");
    type(dialog, kPassword, next, next);
    // Return in the last field is enough to submit; no button is clicked in this test.
    QTest::keyClick(dialog.repeatField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return router_->location() == QStringLiteral("/login"); }));
    EXPECT_EQ(cloud_.accountPassword(QStringLiteral("kasa@example.test")), next);
    EXPECT_FALSE(notifier_->currentUser());
    EXPECT_EQ(jsonString(notifier_->getLogoutHistory().front(), "code"), QStringLiteral("PASSWORD_CHANGED"));
    EXPECT_EQ(notifier_->getLastLogoutReason(), QStringLiteral("Şifre değişikliği nedeniyle tüm oturumlar kapatıldı."));
    // The sign-out itself may take the router to "/login" before the banner comes.
    QStringList shown;
    // Notices are added up over the polls, so one that was taken in an earlier round is not lost.
    // The wait ends as soon as there is at least one.
    EXPECT_TRUE(waitUntil([&shown] {
        shown += takeNotices();
        return !shown.isEmpty();
    }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Şifreniz güncellendi. Güvenliğiniz için yeni şifrenizle tekrar giriş yapın.")});
    // Sent as typed, stored nowhere in clear.
    EXPECT_TRUE(cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/change-password")).first().body.contains(next.toUtf8()));
    EXPECT_FALSE(preferencesFile().contains(next.toUtf8()));
    EXPECT_FALSE(preferencesFile().contains(kPassword.toUtf8()));
    EXPECT_FALSE(telemetryFile().contains(next.toUtf8()));
    EXPECT_FALSE(telemetryFile().contains(kPassword.toUtf8()));
}

TEST_F(ChangePasswordTest, ALocalChangeStaysSignedInAndAWrongPasswordStaysInTheBox) {
    const AuthUser user = signInLocally();
    ChangePasswordDialog& dialog = openDialog();
    // Space turns an eye.
    QToolButton* eye = dialog.eyeOf(dialog.newField());
    eye->setFocus();
    QTest::keyClick(eye, Qt::Key_Space);
    EXPECT_EQ(dialog.newField()->echoMode(), QLineEdit::Normal);
    // Each eye acts on its own field: turning the new password's eye leaves the current password
    // masked.
    EXPECT_EQ(dialog.currentField()->echoMode(), QLineEdit::Password);

    // The new password passes all the form's checks, so the refusal can come only from comparing
    // the current password with the stored one. That happens during the save, hence the wait.
    type(dialog, QStringLiteral("Yanlis-Parola-1"), QStringLiteral("Yeni-Parola-2"), QStringLiteral("Yeni-Parola-2"));
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog.isSaving(); }));
    QApplication::processEvents();
    EXPECT_EQ(dialog.errorBox()->text(), QStringLiteral("Mevcut şifre hatalı."));
    EXPECT_TRUE(dialog.errorBox()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.currentField()->isEnabled());
    EXPECT_TRUE(notifier_->currentUser());

    // Now the current password is right and the new one breaks the rule with four letters and no
    // digit. The form refuses before any save begins, so there is nothing to wait for but pending
    // events.
    type(dialog, kPassword, QStringLiteral("kisa"), QStringLiteral("kisa"));
    dialog.submit();
    QApplication::processEvents();
    EXPECT_EQ(dialog.errorBox()->text(), passwordRuleText);
    // The rule's two lines and the buttons under them fit in the dialog, nothing cut.
    QApplication::processEvents();
    QLabel* box = dialog.errorBox();
    // heightForWidth gives the height the wrapped text needs at the box's present width; a lower
    // box would cut off its last line.
    EXPECT_GE(box->height(), box->heightForWidth(box->width()));
    for (QWidget* inside : {static_cast<QWidget*>(box), static_cast<QWidget*>(dialog.footer()->confirmButton())}) {
        // The point at y equal to the widget's height is its lower edge. Mapped into the dialog's
        // coordinates, it must not lie below the dialog's own.
        EXPECT_LE(inside->mapTo(&dialog, QPoint(0, inside->height())).y(), dialog.height());
    }

    // The third attempt uses the same dialog, so two refusals in a row must leave it fully usable.
    type(dialog, kPassword, QStringLiteral("Yeni-Parola-2"), QStringLiteral("Yeni-Parola-2"));
    dialog.footer()->confirmButton()->click();
    // The dialog is looked up by name and not through the reference, which need not outlive the
    // closing.
    ASSERT_TRUE(waitUntil([] { return !shownDialog(QStringLiteral("changePasswordDialog")); }));
    QApplication::processEvents();
    EXPECT_EQ(takeNotices(), QStringList{QStringLiteral("Şifreniz başarıyla güncellendi.")});
    EXPECT_TRUE(notifier_->currentUser());
    EXPECT_TRUE(PasswordHashService(1000).verifyPassword(QStringLiteral("Yeni-Parola-2"), *users_->getPasswordHash(user.id)).isValid);
    EXPECT_EQ(router_->location(), QStringLiteral("/settings/account"));
}

TEST_F(ChangePasswordTest, CancelEmptiesTheFields) {
    signInLocally();
    ChangePasswordDialog& dialog = openDialog();
    type(dialog, kPassword, QStringLiteral("Yeni-Parola-2"), QStringLiteral("x"));
    QLineEdit* fields[] = {dialog.currentField(), dialog.newField(), dialog.repeatField()};
    dialog.footer()->cancelButton()->click();
    // The fields are read right after the click, with no events processed in between, so
    // cancelling itself has to empty them. The repeat "x" does not match, which must not hold up a
    // cancel.
    for (QLineEdit* field : fields) EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(dialog.isVisible());
}

TEST(LogoutHistory, CodeLabelsTimesAndTheView) {
    // Codes are matched without regard to case or outer blanks. A missing or blank code gets the
    // plain label. After the prefix SERVER_REJECTED_ the rest goes into brackets in capitals, so
    // "server_rejected_revoked" ends in "(REVOKED)"; an unknown code is shown the same way behind
    // the plain label, as "killed" is.
    const std::pair<std::optional<QString>, QString> labels[] = {
        {std::nullopt, QStringLiteral("Oturum Sonlandı")},
        {QStringLiteral("  "), QStringLiteral("Oturum Sonlandı")},
        {QStringLiteral("manual_logout"), QStringLiteral("Manuel Çıkış")},
        {QStringLiteral("LOGOUT"), QStringLiteral("Manuel Çıkış")},
        {QStringLiteral(" USER_SWITCH "), QStringLiteral("Kullanıcı Değişikliği")},
        {QStringLiteral("PASSWORD_CHANGED"), QStringLiteral("Şifre Değişikliği")},
        {QStringLiteral("API_SESSION_EXPIRED"), QStringLiteral("Sunucu Oturumu Doldu")},
        {QStringLiteral("OFFLINE_LEASE_EXPIRED"), QStringLiteral("Çevrimdışı Süre Doldu")},
        {QStringLiteral("USER_DEACTIVATED"), QStringLiteral("Hesap Devre Dışı")},
        {QStringLiteral("SERVER_REJECTED_401"), QStringLiteral("Sunucu Oturumu Reddetti (401)")},
        {QStringLiteral("server_rejected_revoked"), QStringLiteral("Sunucu Oturumu Reddetti (REVOKED)")},
        {QStringLiteral("killed"), QStringLiteral("Oturum Sonlandı (KILLED)")},
    };
    for (const auto& [code, label] : labels) EXPECT_EQ(logoutCodeLabel(code), label) << code.value_or("<none>").toStdString();

    // Istanbul is UTC+3 all year.
    const Timestamp time = Timestamp::fromUtc(2026, 1, 5, 6, 7, 8, 900'000);
    // 06:07:08.9 UTC plus three hours is 09:07:08.9; the fraction is dropped and not rounded up to
    // 09.
    EXPECT_EQ(logoutTimeText(time), QStringLiteral("2026-01-05 09:07:08"));
    EXPECT_EQ(logoutTimeText(std::nullopt), QString());

    // One complete entry, one without a code and with a time that cannot be parsed, and one with
    // nothing but a code. None of them may be left out of the rows.
    const std::vector<Json> history{
        Json{{"reason", "Kullanıcı oturumu kapattı."}, {"code", "MANUAL_LOGOUT"}, {"time", "2026-01-05T06:07:08.900Z"}},
        Json{{"reason", "Süre doldu"}, {"time", "dün öğlen"}, {"details", "kiosk"}},
        Json{{"code", "USER_SWITCH"}},
    };
    LogoutHistoryView view = LogoutHistoryView::of(QStringLiteral("Son"), std::nullopt, std::nullopt, history);
    EXPECT_EQ(view.lastReason, QStringLiteral("Son"));
    // With neither a last time nor a last code the line stays empty; it is not filled from the
    // newest list entry.
    EXPECT_EQ(view.lastLine, QString());
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0], (LogoutHistoryRow{QStringLiteral("Manuel Çıkış"), QStringLiteral("2026-01-05 09:07:08"),
                                              QStringLiteral("Kullanıcı oturumu kapattı."), QString()}));
    // The unreadable time becomes an empty text instead of being shown raw, and the missing code
    // takes the plain label.
    EXPECT_EQ(view.rows[1], (LogoutHistoryRow{QStringLiteral("Oturum Sonlandı"), QString(), QStringLiteral("Süre doldu"),
                                              QStringLiteral("kiosk")}));
    EXPECT_EQ(view.rows[2].reason, QString());

    view = LogoutHistoryView::of(QStringLiteral("Son"), QStringLiteral("USER_SWITCH"), time, {});
    EXPECT_EQ(view.lastLine, QStringLiteral("Zaman: 2026-01-05 09:07:08 • Kullanıcı Değişikliği"));

    // Without a last reason there is no top box, whatever the list holds.
    LogoutHistoryDialog withoutLast(LogoutHistoryView::of(std::nullopt, QStringLiteral("LOGOUT"), time, history));
    EXPECT_EQ(withoutLast.findChild<QWidget*>(QStringLiteral("lastLogoutBox")), nullptr);
    EXPECT_EQ(withoutLast.findChildren<QWidget*>(QStringLiteral("historyEntry")).size(), 3);
    // The opposite case: a last reason alone brings the box but no line under it, and an empty
    // list shows a sentence in place of entries.
    LogoutHistoryDialog empty(LogoutHistoryView::of(QStringLiteral("Son"), std::nullopt, std::nullopt, {}));
    EXPECT_NE(empty.findChild<QWidget*>(QStringLiteral("lastLogoutBox")), nullptr);
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("lastLogoutLine")), nullptr);
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("historyEmpty"))->text(), QStringLiteral("Henüz kayıtlı çıkış geçmişi bulunmuyor."));
}

}  // namespace
}  // namespace korvala
