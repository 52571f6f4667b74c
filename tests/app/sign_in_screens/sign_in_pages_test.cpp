/*
 * Drives the sign-in, registration and recovery screens with key presses, clicks and router moves,
 * then checks the widgets and state that result. Standalone entry pages are built outside the
 * router; the other screens are read from the router's current page once startScreens() has run.
 * Records a screen must find on opening, such as a logout reason or remembered login, are stored
 * through the fixture's services first. The event loop has to turn between an action and a check
 * on its delayed effects. Widgets are looked up by object name, so renaming one in a page breaks
 * the tests that use it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "domain/utils/password_rule.h"
#include "infrastructure/services/auth_service_user_ops.h"
#include "presentation/controllers/forgot_password_controller.h"
#include "presentation/controllers/login_form_controller.h"
#include "presentation/pages/forgot_password_page.h"
#include "presentation/pages/login_form_page.h"
#include "presentation/pages/login_page.h"
#include "sign_in_fixture.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

using testing::kPassword;

// Searches the whole tree below root for a widget that matches both the type and the object name,
// so the right name on another widget class counts as not found.
template <class T>
T* child(QWidget* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    // GoogleTest's ASSERT macros return without a value and can't be used in a function that
    // returns one. The miss is therefore only recorded here, and a null pointer still reaches the
    // caller; several tests follow up with their own ASSERT.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Inside korvala the name testing means korvala::testing, which hides GoogleTest's own namespace
// of that name. The base fixture supplies the router, container, services and scripted cloud used
// below.
class SignInPagesTest : public testing::SignInTest {
protected:
    // Each call replaces the previous page, so a pointer from an earlier call dangles after the
    // next one. Copy out whatever has to be compared across two pages.
    LoginPage* openEntry(const QSize& size, const QString& logoPath = {}) {
        entry_ = std::make_unique<LoginPage>(*container_, *router_, nullptr, logoPath);
        entry_->resize(size);
        entry_->show();
        // Showing a widget queues further work such as layout and painting; this turn lets it run
        // before a caller measures or grabs the page.
        QApplication::processEvents();
        return entry_.get();
    }
    // Turns the event loop once before reading the current page, so work queued by the page's
    // opening may already have run when the caller gets it. A test that must act before that work
    // calls the router directly.
    QWidget* goTo(const QString& location) {
        router_->go(location);
        QApplication::processEvents();
        return router_->currentPage();
    }

    // Being a member of the derived fixture, the page is destroyed before the members of the base
    // class.
    std::unique_ptr<LoginPage> entry_;
};

// The box needs a reason that isn't empty and a code other than MANUAL_LOGOUT. A reason without
// any code is enough, while USER_DEACTIVATED with an empty reason shows nothing.
TEST_F(SignInPagesTest, EntryBoxForEachReasonAndCode) {
    startScreens();
    // An absent part and an empty string are separate inputs here: nullopt means the stored key is
    // missing, QString() means it was recorded as empty.
    struct Case {
        std::optional<QString> reason;
        std::optional<QString> code;
        bool isShown;
    };
    // The last case must be one that shows the box, because the check and the picture after the
    // loop use the page it leaves open.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {std::nullopt, QStringLiteral("MANUAL_LOGOUT"), false},
        {std::nullopt, QStringLiteral("API_SESSION_EXPIRED"), false},
        {QString(), std::nullopt, false},
        {QString(), QStringLiteral("MANUAL_LOGOUT"), false},
        {QString(), QStringLiteral("USER_DEACTIVATED"), false},
        {QStringLiteral("Oturum süresi doldu."), std::nullopt, true},
        {QStringLiteral("Çıkış yapıldı."), QStringLiteral("MANUAL_LOGOUT"), false},
        {QStringLiteral("Yönetici hesabınızı kapattı."), QStringLiteral("USER_DEACTIVATED"), true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.reason.value_or(QStringLiteral("<none>")).toStdString() + " / " +
                     item.code.value_or(QStringLiteral("<none>")).toStdString());
        // Wipes what the previous case stored; otherwise its reason could show up in a case that
        // records none.
        preferences_->remove(QStringLiteral("auth_last_logout_reason"));
        auth_->userOps().clearLastLogoutReason();
        if (item.reason || item.code) {
            // The record as stored, with parts left out where the case has none.
            auth_->userOps().recordLogoutReason(item.reason.value_or(QString()), item.code.value_or(QString()));
            // recordLogoutReason takes plain strings and can't express a missing part, so the key
            // is taken out after the record is written. Removing it earlier would let the record
            // put it back.
            if (!item.code) preferences_->remove(QStringLiteral("auth_last_logout_code"));
            if (!item.reason) preferences_->remove(QStringLiteral("auth_last_logout_reason"));
        }
        EXPECT_EQ(openEntry({800, 700})->isReasonBoxShown(), item.isShown);
    }
    // ASSERT stops here if the box is missing, so no picture is saved under a name that promises a
    // reason.
    ASSERT_TRUE(entry_->isReasonBoxShown());
    entry_->grab().save(screenPath(QStringLiteral("entry_with_reason_800x700")));
}

// Up to a width of 600 the margin is a fixed 28; from 601 the expected values equal a quarter of
// the width in whole pixels: 601 / 4 = 150 and 1280 / 4 = 320.
TEST_F(SignInPagesTest, EntryMarginsOnBothSidesOfTheBreakpointAndTheLogoFallBack) {
    startScreens();
    struct Case {
        int width;
        int margin;
    };
    // 600 and 601 pin the breakpoint from both sides; 400 and 1280 show that the narrow margin
    // stays fixed while the wide one grows.
    for (const Case& item : {Case{600, 28}, Case{601, 150}, Case{1280, 320}, Case{400, 28}}) {
        SCOPED_TRACE(item.width);
        EXPECT_EQ(openEntry({item.width, 700})->sideMargin(), item.margin);
    }
    LoginPage* withLogo = openEntry({1024, 720}, korvala::testing::testsPath(QStringLiteral("../assets/branding/app/icon-color-192.png")));
    EXPECT_TRUE(withLogo->isLogoImage());
    // The lambda runs at once and copies the button texts while this page is alive. The next
    // openEntry destroys the page, but the strings remain for the comparison.
    const QStringList labels = [&] {
        QStringList texts;
        for (const QPushButton* button : withLogo->findChildren<QPushButton*>()) texts << button->text();
        return texts;
    }();
    withLogo->grab().save(screenPath(QStringLiteral("entry_1024x720")));
    // A path that can't be loaded must not leave the logo place blank: isLogoImage() turns false,
    // yet the same label still carries a pixmap.
    LoginPage* without = openEntry({1024, 720}, QStringLiteral("/nonexistent/icon.png"));
    EXPECT_FALSE(without->isLogoImage());
    EXPECT_FALSE(child<QLabel>(without, "logo")->pixmap().isNull());
    QStringList fallbackLabels;
    for (const QPushButton* button : without->findChildren<QPushButton*>()) fallbackLabels << button->text();
    // Compares texts and their order, so a missing logo may neither drop, add nor reorder a
    // button.
    EXPECT_EQ(fallbackLabels, labels);
    without->grab().save(screenPath(QStringLiteral("entry_no_logo_1024x720")));
    openEntry({390, 720})->grab().save(screenPath(QStringLiteral("entry_390x720")));
}

TEST_F(SignInPagesTest, FormEnterMovesFocusThenSignsInAndBusyDisablesTheFields) {
    Router& router = startScreens();
    QWidget* page = goTo(QStringLiteral("/login/form"));
    // The cast proves that the route opened the sign-in form before its fields are looked up by
    // name.
    ASSERT_NE(dynamic_cast<LoginFormPage*>(page), nullptr);
    QLineEdit* identifier = child<QLineEdit>(page, "identifierField");
    QLineEdit* password = child<QLineEdit>(page, "passwordField");
    // The form gives focus to the identifier by itself; nothing in the test has clicked or focused
    // it.
    EXPECT_TRUE(identifier->hasFocus());
    QTest::keyClicks(identifier, QStringLiteral("kasa@example.test"));
    // Return in the first field only moves on to the password. It is the Return in the password
    // field that submits.
    QTest::keyClick(identifier, Qt::Key_Return);
    EXPECT_TRUE(password->hasFocus());
    QTest::keyClicks(password, kPassword);
    saveScreen(QStringLiteral("sign_in_1024x720"));
    // The cloud answers late, so the busy look can be seen.
    cloud_.route("POST", QStringLiteral("/api/v1/auth/login"), [](const testing::HttpRequestRecord&) {
        // A 401 carrying this message is expected to bring up both the error box and the button
        // for sending the verification again.
        testing::ScriptedResponse slow = testing::ScriptedResponse::json(401, R"({"message": "E-posta adresinizi doğrulayın."})");
        // The 300 ms hold the answer back while the disabled fields are checked and the busy
        // picture is taken. Without the delay the form could be enabled again first.
        slow.delay = std::chrono::milliseconds(300);
        return std::optional(slow);
    });
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_FALSE(identifier->isEnabled());
    EXPECT_FALSE(password->isEnabled());
    EXPECT_FALSE(child<QPushButton>(page, "signInButton")->isEnabled());
    // While busy the button loses its text as well as being disabled, so a lookup by caption would
    // fail at this point; the object name still works.
    EXPECT_TRUE(child<QPushButton>(page, "signInButton")->text().isEmpty());
    saveScreen(QStringLiteral("sign_in_busy_1024x720"));
    // The fields becoming usable again marks the end of the attempt. The 60 seconds are only an
    // upper limit, as qWaitFor returns once the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return identifier->isEnabled(); }, 60'000));
    EXPECT_TRUE(child<QWidget>(page, "errorBox")->isVisible());
    EXPECT_TRUE(child<QPushButton>(page, "resendButton")->isVisible());
    saveScreen(QStringLiteral("sign_in_verification_1024x720"));
    // Esc is the back arrow.
    QTest::keyClick(page, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(router.location(), QStringLiteral("/login"));
}

TEST_F(SignInPagesTest, EyeTogglesHidingAndIsReachedByTabAndSpace) {
    startScreens();
    QWidget* page = goTo(QStringLiteral("/login/form"));
    QLineEdit* password = child<QLineEdit>(page, "passwordField");
    // Searched below the password field rather than the page, since the eye button is a child of
    // the line edit itself.
    QPushButton* eye = password->findChild<QPushButton*>(QStringLiteral("eyeButton"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setFocus();
    // Tab has to visit the eye between the password and the remember box; a button left out of the
    // focus chain would be out of reach for keyboard users.
    QTest::keyClick(password, Qt::Key_Tab);
    EXPECT_TRUE(eye->hasFocus());
    QTest::keyClick(eye, Qt::Key_Space);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    QTest::keyClick(eye, Qt::Key_Tab);
    QCheckBox* remember = child<QCheckBox>(page, "rememberMe");
    EXPECT_TRUE(remember->hasFocus());
    QTest::keyClick(remember, Qt::Key_Space);
    // One Space leaves the choice off, which means the box is ticked when the form opens.
    EXPECT_FALSE(static_cast<LoginFormPage*>(page)->controller().state().isRememberMe);
}

// A second user who starts typing as the form opens keeps his name: the remembered account's
// texts, read a turn later, would sign in the account that signed out instead.
TEST_F(SignInPagesTest, TextsTypedBeforeTheRememberedOnesArriveStay) {
    // Stored before the screens start, so the form has a remembered account to read when it opens.
    auth_->userOps().saveRememberedCredentials(kPassword, true, QStringLiteral("kasa@example.test"));
    startScreens();
    // Calls the router directly because goTo() turns the event loop, and that could let the
    // remembered texts arrive before the typed name.
    router_->go(QStringLiteral("/login/form"));
    QWidget* page = router_->currentPage();
    QLineEdit* identifier = child<QLineEdit>(page, "identifierField");
    QLineEdit* password = child<QLineEdit>(page, "passwordField");
    ASSERT_TRUE(identifier && password);
    identifier->setText(QStringLiteral("elif"));
    // This turn gives the late texts their chance to arrive. Without it the checks below would
    // pass even if the form overwrote the typed name.
    QApplication::processEvents();
    EXPECT_EQ(identifier->text(), QStringLiteral("elif"));
    EXPECT_TRUE(password->text().isEmpty());
}

// After a session ends the next person at the form may be anyone: the password is never filled
// in again, and the identifier only where its own user chose to be remembered.
TEST_F(SignInPagesTest, AfterASignOutOrUserSwitchTheFormHoldsNoPassword) {
    // The logout code varies only to show that it makes no difference; the expected identifier
    // depends on isRemembered alone.
    struct Case {
        const char* code;
        bool isRemembered;
        const char* identifier;
    };
    const Case cases[] = {
        {"USER_SWITCH", true, "kasa@example.test"},
        {"MANUAL_LOGOUT", true, "kasa@example.test"},
        {"USER_SWITCH", false, ""},
        {"MANUAL_LOGOUT", false, ""},
    };
    startScreens();
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.code) + (item.isRemembered ? " remembered" : " not remembered"));
        // Read before the sign-in, which moves an open form to the home screen. From the second
        // round on the form is still open from the round before.
        const bool isOnTheForm = router_->location() == QStringLiteral("/login/form");
        runTask(notifier_->login(QStringLiteral("kasa@example.test"), kPassword, item.isRemembered));
        ASSERT_TRUE(notifier_->currentUser());
        // The form leads home after its sign-in; the session ends from there.
        if (isOnTheForm) {
            // Signing out before the form has finished going home would let that late move mix
            // with the router calls further down.
            ASSERT_TRUE(QTest::qWaitFor([&] { return router_->location() == QStringLiteral("/"); }, 60'000));
        }
        runTask(notifier_->logout(QStringLiteral("Çıkış yapıldı."), QString::fromLatin1(item.code)));
        EXPECT_EQ(notifier_->getRememberedPassword(), std::nullopt);
        // Passes through the entry screen first, so the form is entered from there whatever
        // location the logout left behind.
        router_->go(QStringLiteral("/login"));
        QWidget* page = goTo(QStringLiteral("/login/form"));
        QLineEdit* identifier = child<QLineEdit>(page, "identifierField");
        QLineEdit* password = child<QLineEdit>(page, "passwordField");
        ASSERT_TRUE(identifier && password);
        const QString expected = QString::fromLatin1(item.identifier);
        // Only an expected text can be waited for. An empty field meets the condition at once and
        // would prove nothing, so those cases rely on the event turn below.
        if (!expected.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return identifier->text() == expected; }, 5'000));
        }
        // Lets anything still queued reach the fields, so a password filled in late would be
        // caught by the check that follows.
        QApplication::processEvents();
        EXPECT_EQ(identifier->text(), expected);
        EXPECT_TRUE(password->text().isEmpty());
    }
}

// A password the form filled in from memory goes as soon as another name is typed over its own.
TEST_F(SignInPagesTest, ARememberedPasswordLeavesWhenTheIdentifierChanges) {
    auth_->userOps().saveRememberedCredentials(kPassword, true, QStringLiteral("kasa@example.test"));
    startScreens();
    QWidget* page = goTo(QStringLiteral("/login/form"));
    QLineEdit* identifier = child<QLineEdit>(page, "identifierField");
    QLineEdit* password = child<QLineEdit>(page, "passwordField");
    ASSERT_TRUE(identifier && password);
    // The remembered password has to be in place first, or finding the field empty later would say
    // nothing about clearing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return password->text() == kPassword; }, 5'000));
    identifier->setFocus();
    // Puts the cursor behind the last character without selecting, so the next key adds to the
    // name instead of replacing it.
    identifier->end(false);
    QTest::keyClick(identifier, Qt::Key_Space);
    EXPECT_EQ(password->text(), kPassword);
    QTest::keyClicks(identifier, QStringLiteral("x"));
    EXPECT_TRUE(password->text().isEmpty());
    identifier->setText(QStringLiteral("kasa@example.test"));
    QTest::keyClick(identifier, Qt::Key_Backspace);
    QTest::keyClicks(identifier, QStringLiteral("t"));
    EXPECT_TRUE(password->text().isEmpty());
}

// A hint names the rule its field refuses by.
TEST_F(SignInPagesTest, PasswordHintsSayTheRuleTheyCheck) {
    startScreens();
    // Both screens are compared with the one shared constant, so a changed rule text can't reach
    // one hint and miss the other.
    EXPECT_EQ(child<QLineEdit>(goTo(QStringLiteral("/register")), "passwordField")->placeholderText(), passwordRuleHint);
    EXPECT_EQ(child<QLineEdit>(goTo(QStringLiteral("/forgot-password")), "newPasswordField")->placeholderText(), passwordRuleHint);
}

TEST_F(SignInPagesTest, FormShowsTheReasonBoxWithTimeAndItsDetailsDialog) {
    // Six old records without a code plus the one below make seven, more than the details dialog
    // lists.
    for (int i = 0; i < 6; ++i) auth_->userOps().recordLogoutReason(QStringLiteral("Eski neden %1").arg(i), QString());
    auth_->userOps().recordLogoutReason(QStringLiteral("Oturum süresi doldu; yeniden giriş yapın."),
                                        QStringLiteral("API_SESSION_EXPIRED"), QStringLiteral("status=401 path=/sync"));
    startScreens();
    QWidget* page = goTo(QStringLiteral("/login/form"));
    QApplication::processEvents();
    EXPECT_TRUE(child<QWidget>(page, "reasonBox")->isVisible());
    // Only the prefix is checked because the time after it depends on when the test runs.
    EXPECT_TRUE(child<QLabel>(page, "reasonTime")->text().startsWith(QStringLiteral("Zaman: ")));
    saveScreen(QStringLiteral("sign_in_reason_1024x720"));

    auto& form = static_cast<LoginFormPage*>(page)->controller();
    // Built directly and opened with show(), which returns at once; exec() would block the test in
    // its own event loop.
    QDialog* dialog = LoginFormPage::buildDetailsDialog(form.detailsView(), page);
    dialog->show();
    QApplication::processEvents();
    QStringList codes;
    for (const QLabel* code : dialog->findChildren<QLabel*>(QStringLiteral("historyCode"))) codes << code->text();
    // Of the seven records five appear, newest first: the API code, then four of the older ones. A
    // record stored with an empty code is listed as LOGOUT.
    EXPECT_EQ(codes, (QStringList{"API_SESSION_EXPIRED", "LOGOUT", "LOGOUT", "LOGOUT", "LOGOUT"}));
    dialog->grab().save(screenPath(QStringLiteral("logout_details_460x520")));
    dialog->close();

    child<QPushButton>(page, "closeReason")->click();
    EXPECT_FALSE(child<QWidget>(page, "reasonBox")->isVisible());
    // Closing the box does more than hide a widget: an entry page built afterwards no longer shows
    // the reason either.
    EXPECT_FALSE(openEntry({800, 700})->isReasonBoxShown());
}

TEST_F(SignInPagesTest, RecoveryKeyboardPathFromCodeToNewPassword) {
    // The path below has to enter these same four values: user name, company name, tax number and
    // recovery code.
    recovery_->addRecoveryCode(QStringLiteral("kasa"), QStringLiteral("Çelik Market"), QStringLiteral("1234567890"),
                               QStringLiteral("KRVL-AAAA-BBBB-CCCC-DDDD"));
    Router& router = startScreens();
    router.go(QStringLiteral("/login"));
    QApplication::processEvents();
    // Reached through the entry screen's own button rather than by route, so that /login lies
    // underneath for Esc to return to at the end.
    child<QPushButton>(router.currentPage(), "forgotPassword")->click();
    QApplication::processEvents();
    auto* page = dynamic_cast<ForgotPasswordPage*>(router.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(child<QLineEdit>(page, "emailField")->hasFocus());
    // The text has no @ sign, so Return shows the e-mail error instead of sending anything.
    QTest::keyClicks(child<QLineEdit>(page, "emailField"), QStringLiteral("yanlis"));
    QTest::keyClick(child<QLineEdit>(page, "emailField"), Qt::Key_Return);
    EXPECT_TRUE(child<QWidget>(page, "emailError")->isVisible());

    child<QPushButton>(page, "codeMethod")->click();
    // The failed e-mail check must not show up as an error on the other method, and the text typed
    // there is kept while switching.
    EXPECT_FALSE(child<QWidget>(page, "codeError")->isVisible());
    EXPECT_EQ(child<QLineEdit>(page, "emailField")->text(), QStringLiteral("yanlis"));
    QLineEdit* identifier = child<QLineEdit>(page, "identifierField");
    identifier->setFocus();
    // Values in field order: user name, recovery code, company name. The empty string only marks
    // the company name's turn.
    for (const char* text : {"kasa", "KRVL-AAAA-BBBB-CCCC-DDDD", ""}) {
        // Looked up anew in each round, because the Return at the end of the previous round is
        // what moves the focus. A break in the order puts a value into the wrong field.
        auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        // Key events carry ASCII only; the Turkish name is put in directly.
        if (*text) {
            QTest::keyClicks(focused, QString::fromLatin1(text));
        } else {
            focused->setText(QStringLiteral("Çelik Market"));
        }
        QTest::keyClick(focused, Qt::Key_Return);
    }
    EXPECT_TRUE(child<QLineEdit>(page, "taxNumberField")->hasFocus());
    // Submits with the tax number still empty, so this field alone should be refused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QStringList shownChecks;
    for (const QLabel* check : page->findChildren<QLabel*>(QStringLiteral("fieldError"))) {
        // Other fields have labels of the same name that stay hidden while their values pass, so
        // only the visible ones count.
        if (check->isVisible()) shownChecks << check->text();
    }
    EXPECT_EQ(shownChecks, QStringList{QStringLiteral("Vergi no / TC zorunludur")});
    saveScreen(QStringLiteral("recovery_code_check_1024x720"));
    // Typed wherever the focus is, which also requires that the refused submit left it in the tax
    // number field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234567890"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Waits on the controller's step rather than on a widget, as the step marks the point where
    // the code was accepted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->controller().state().step == RecoveryStep::newPassword; }, 60'000));
    QApplication::processEvents();
    QLineEdit* fresh = child<QLineEdit>(page, "newPasswordField");
    EXPECT_TRUE(fresh->hasFocus());
    // Typed but never submitted: Esc must leave the screen even with a half-entered password.
    QTest::keyClicks(fresh, QStringLiteral("sifre12"));
    saveScreen(QStringLiteral("recovery_new_password_1024x720"));
    // Esc closes the screen and returns to the entry screen below it.
    QTest::keyClick(page, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(router.location(), QStringLiteral("/login"));
}

// The recovery screen as the sign-in form lays it out: its field and its button in view on a
// small shop screen, one after the other, with no empty band between them.
TEST_F(SignInPagesTest, RecoveryFieldAndButtonStandTogetherInView) {
    Router& router = startScreens();
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        // Resizes the window that holds the screens, so the page is laid out within the real space
        // of each size.
        root_->resize(size);
        router.go(QStringLiteral("/forgot-password"));
        QApplication::processEvents();
        QWidget* page = router.currentPage();
        ASSERT_NE(dynamic_cast<ForgotPasswordPage*>(page), nullptr);
        QApplication::processEvents();
        const QString name = QStringLiteral("recovery_email_%1x%2").arg(size.width()).arg(size.height());
        saveScreen(name);
        auto* field = child<QLineEdit>(page, "emailField");
        auto* send = child<QPushButton>(page, "sendButton");
        ASSERT_TRUE(field && send);
        const QRect window = root_->rect();
        // Both rectangles are mapped into root coordinates, because positions inside different
        // parent widgets can't be compared directly.
        const QRect fieldArea(field->mapTo(root_.get(), QPoint()), field->size());
        const QRect sendArea(send->mapTo(root_.get(), QPoint()), send->size());
        EXPECT_TRUE(window.contains(fieldArea)) << "the field is below the fold";
        EXPECT_TRUE(window.contains(sendArea)) << "the button is below the fold";
        // QRect::bottom() is the last row inside the rectangle. A field at top 300 with height 40
        // ends at 339, so a button at 399 gives 60 and just passes, with 59 empty rows between
        // them.
        EXPECT_LE(sendArea.top() - fieldArea.bottom(), 60) << "an empty band between the field and its button";
        // Both forms keep the same side margins at the same width.
        router.go(QStringLiteral("/login/form"));
        QApplication::processEvents();
        auto* signIn = child<QLineEdit>(router.currentPage(), "identifierField");
        ASSERT_NE(signIn, nullptr);
        // The router has left the recovery page by now, so the comparison uses the rectangle
        // copied earlier and not the field itself.
        EXPECT_EQ(fieldArea.left(), signIn->mapTo(root_.get(), QPoint()).x());
        EXPECT_EQ(fieldArea.width(), signIn->width());
    }
}

}  // namespace
}  // namespace korvala
