/*
 * Drives LoginFormController through sign-in, resending the verification mail, remembered
 * credentials and the logout record, with a scripted cloud answering the requests. A typical test
 * calls handleLogin(), lets settle() run the event loop until controller and notifier are both
 * idle, then reads the controller's state and the requests the cloud received. Replacing
 * controller_ stands for opening the form again: the form state starts anew, while notifier,
 * service and preferences live on for the whole test. The tests of static helpers, such as error
 * texts and time formats, need no fixture.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "infrastructure/services/auth_service_user_ops.h"
#include "presentation/controllers/login_form_controller.h"
#include "sign_in_fixture.h"

namespace korvala {
namespace {

using testing::kPassword;
using testing::runTask;
using testing::HttpRequestRecord;
using testing::ScriptedResponse;

class LoginFormControllerTest : public testing::SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        controller_ = makeController();
    }
    // The controller was built from the notifier and from objects read out of the container, so it
    // is released before the base class drops those.
    void TearDown() override {
        controller_.reset();
        SignInTest::TearDown();
    }
    // Each call gives a form with untouched state over the same notifier and service. What a
    // second controller shows after load() therefore comes from stored data and not from the first
    // one.
    std::unique_ptr<LoginFormController> makeController() {
        return std::make_unique<LoginFormController>(notifier_, container_->read(authServiceProvider),
                                                     container_->read(accountCloudProvider));
    }
    // Lets the started sign-in reach the cloud and come back.
    void settle() {
        // Returns at once if nothing was started, which is how refused input passes through here.
        // After a real sign-in it depends on handleLogin() having set isBusy before returning.
        // Both sides must be idle, since the test goes on to read one and sign out through the
        // other. The 60 seconds are an upper limit, not a delay.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !controller_->state().isBusy && !notifier_->state().isLoading(); }, 60'000));
    }
    // The number grows over the whole test, so a caller takes it before an attempt and compares
    // afterwards.
    int loginRequests() const { return cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/login")).size(); }
    // Answers each login with 403 whatever the password is. The handler runs later, during
    // settle(), so it captures its own copy of the message and not the reference.
    void refuseLoginWith(const QString& message) {
        cloud_.route("POST", QStringLiteral("/api/v1/auth/login"), [message](const HttpRequestRecord&) {
            return std::optional(ScriptedResponse::json(403, dumpJsonBytes(Json{{"message", toStd(message)}})));
        });
    }

    std::unique_ptr<LoginFormController> controller_;
};

TEST_F(LoginFormControllerTest, BlankIdentifiersAreRefusedAndPaddingIsTrimmedButPasswordsAreSentAsTyped) {
    struct Case {
        const char* name;
        QString identifier;
        QString password;
        // False means the form itself must refuse the input: no request and no change in the
        // notifier. The two expected texts below are then not looked at.
        bool isSent;
        QString sentEmail;
        QString sentPassword;
    };
    const Case cases[] = {
        {"spaces only", QStringLiteral("   "), kPassword, false, {}, {}},
        {"empty password", QStringLiteral("kasa@example.test"), QString(), false, {}, {}},
        {"pasted with line break and tab", QStringLiteral("\tkasa@example.test\n"), kPassword, true,
         QStringLiteral("kasa@example.test"), kPassword},
        {"padded password kept", QStringLiteral(" kasa@example.test "), QStringLiteral("  ") + kPassword + QStringLiteral(" "),
         true, QStringLiteral("kasa@example.test"), QStringLiteral("  ") + kPassword + QStringLiteral(" ")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A new form for each row, so that an error message left by the row before cannot satisfy
        // the check.
        controller_ = makeController();
        const int before = loginRequests();
        int notifierChanges = 0;
        // The counter is declared before the subscription and so outlives it, as the listener
        // writes to it. It has to read 0 after a refused row, so registering the listener must not
        // count as a change.
        ListenerSubscription watch = notifier_->addListener([&](const AppState<AuthUser>&) { ++notifierChanges; }, false);
        controller_->handleLogin(item.identifier, item.password);
        settle();
        if (!item.isSent) {
            EXPECT_EQ(controller_->state().errorMessage, LoginFormController::missingFields);
            EXPECT_EQ(notifierChanges, 0);
            EXPECT_EQ(loginRequests(), before);
            continue;
        }
        // Stops the test here if nothing was sent, because last() needs a non-empty list.
        ASSERT_EQ(loginRequests(), before + 1);
        const Json body = parseJson(cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/login")).last().body);
        EXPECT_EQ(jsonString(body, "email"), item.sentEmail);
        EXPECT_EQ(jsonString(body, "password"), item.sentPassword);
        EXPECT_FALSE(controller_->state().isBusy);
        // Ends the session this row opened, so that the next row starts signed out.
        runTask(notifier_->logout(QStringLiteral("Çıkış")));
    }
}

TEST_F(LoginFormControllerTest, SuccessClearsBusyAndAsksForHomeOnce) {
    int signedIn = 0;
    // Connected before the sign-in starts, so an early or repeated signal would be counted too.
    QObject::connect(controller_.get(), &LoginFormController::signedIn, [&] { ++signedIn; });
    controller_->handleLogin(QStringLiteral("kasa@example.test"), kPassword);
    // Checked before the event loop runs: handleLogin() must mark the form busy itself and return
    // without waiting for the answer.
    EXPECT_TRUE(controller_->state().isBusy);
    settle();
    EXPECT_FALSE(controller_->state().isBusy);
    EXPECT_EQ(signedIn, 1);
    EXPECT_FALSE(controller_->state().errorMessage);
}

// The same refusal arrives twice, first through the notifier directly and then through the form.
// Only the second may reach the form's state, although both controller and test share one
// notifier.
TEST_F(LoginFormControllerTest, EachErrorKindShowsItsTextAndOnlyWhileItsOwnSignInRuns) {
    refuseLoginWith(QStringLiteral("Hesabınız askıya alındı."));
    // A failure that this screen did not start changes nothing.
    runTask(notifier_->login(QStringLiteral("kasa@example.test"), QStringLiteral("yanlis")));
    // Compares the whole state with a default one, so a change in any compared field would show
    // and not just an error message.
    EXPECT_EQ(controller_->state(), LoginFormState{});
    controller_->handleLogin(QStringLiteral("kasa@example.test"), QStringLiteral("yanlis"));
    settle();
    EXPECT_EQ(controller_->state().errorMessage, QStringLiteral("Hesabınız askıya alındı."));
    EXPECT_FALSE(controller_->state().isBusy);

}

TEST(LoginFormErrorTextTest, EachErrorKindHasItsShownText) {
    struct Case {
        // Held by value as AppException, so errorText() has to tell the kinds apart by what that
        // type itself carries.
        AppException error;
        QString shown;
    };
    // Three treatments: a validation text gets a prefix, an unknown error hides its own text
    // ("boom" is not shown) behind a fixed sentence, and an authentication text is passed on
    // unchanged.
    const Case cases[] = {
        {ValidationException(QStringLiteral("bad format")), QStringLiteral("Invalid input: bad format")},
        {UnknownException(QStringLiteral("boom")), QStringLiteral("An unexpected error occurred")},
        {AuthenticationException(QStringLiteral("Giriş başarısız.")), QStringLiteral("Giriş başarısız.")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.shown.toStdString());
        EXPECT_EQ(LoginFormController::errorText(item.error), item.shown);
    }
}

TEST_F(LoginFormControllerTest, VerificationRefusalIsDetectedByBothWordsInAnyCase) {
    struct Case {
        QString message;
        bool isVerification;
    };
    // A message counts only if it speaks of both the e-mail and verifying. "Hesabınızı doğrulayın"
    // lacks the first and "E-posta veya şifre hatalı." the second, so both are false. The row in
    // capitals covers the Turkish İ as well.
    const Case cases[] = {
        {QStringLiteral("E-posta adresiniz doğrulanmadı."), true},
        {QStringLiteral("LÜTFEN E-POSTA ADRESİNİZİ doğrulayın"), true},
        {QStringLiteral("Önce e-postanızı doğrulamanız gerekir"), true},
        {QStringLiteral("Hesabınızı doğrulayın"), false},
        {QStringLiteral("E-posta veya şifre hatalı."), false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.message.toStdString());
        controller_ = makeController();
        // Routes the same path again for each row, and the newest answer has to win. The ASSERT
        // below confirms that this row's message arrived before its classification is judged.
        refuseLoginWith(item.message);
        controller_->handleLogin(QStringLiteral("kasa@example.test"), QStringLiteral("yanlis"));
        settle();
        ASSERT_EQ(controller_->state().errorMessage, item.message);
        EXPECT_EQ(controller_->isVerificationError(), item.isVerification);
    }
}

TEST_F(LoginFormControllerTest, ResendNormalisesTheAddressAndTakesTheCloudsMessageOrItsOwn) {
    const QString path = QStringLiteral("/api/v1/auth/resend-verification");
    struct Case {
        const char* name;
        QString identifier;
        std::optional<ScriptedResponse> answer;  // none: the fake's own
        QString shown;
        // Empty when the address must be refused before any request is made.
        std::optional<QString> sentEmail;
    };
    const Case cases[] = {
        {"capitals and blanks", QStringLiteral(" KASA.IKI@Example.TEST \n"), std::nullopt, QStringLiteral("Yeni bağlantı gönderildi."),
         QStringLiteral("kasa.iki@example.test")},
        {"user name only", QStringLiteral("kasiyer1"), std::nullopt, LoginFormController::resendNeedsAddress, std::nullopt},
        {"answer without message", QStringLiteral("a@b.test"), ScriptedResponse::json(200, "{}"), LoginFormController::resendSent,
         QStringLiteral("a@b.test")},
        {"answer of JSON null", QStringLiteral("a@b.test"), ScriptedResponse::json(200, "null"), LoginFormController::resendSent,
         QStringLiteral("a@b.test")},
        {"numeric message", QStringLiteral("a@b.test"), ScriptedResponse::json(200, R"({"message": 42})"), QStringLiteral("42"),
         QStringLiteral("a@b.test")},
        {"answer not JSON", QStringLiteral("a@b.test"), ScriptedResponse::json(200, "<html>"), LoginFormController::resendFailed,
         QStringLiteral("a@b.test")},
        {"failure with message", QStringLiteral("a@b.test"), ScriptedResponse::json(429, R"({"message": "Çok sık istek."})"),
         QStringLiteral("Çok sık istek."), QStringLiteral("a@b.test")},
        {"failure without body message", QStringLiteral("a@b.test"), ScriptedResponse::json(500, "oops"),
         LoginFormController::resendFailed, QStringLiteral("a@b.test")},
        {"failure with null message", QStringLiteral("a@b.test"), ScriptedResponse::json(400, R"({"message": null})"),
         LoginFormController::resendFailed, QStringLiteral("a@b.test")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Has to be queued before the call that consumes it. The row for the plain user name
        // queues nothing, since no request would use it up and it would answer a later row.
        if (item.answer) recovery_->scriptNext(path, *item.answer);
        const qsizetype before = recovery_->bodiesTo(path).size();
        // One controller serves all rows, so each call has to replace the message left by the
        // previous one.
        runTask(controller_->resendVerification(item.identifier));
        EXPECT_EQ(controller_->state().resendMessage, item.shown);
        EXPECT_FALSE(controller_->state().isResending);
        const QList<Json> bodies = recovery_->bodiesTo(path);
        if (!item.sentEmail) {
            EXPECT_EQ(bodies.size(), before);
            continue;
        }
        // Guards last() and also proves that a single request went out.
        ASSERT_EQ(bodies.size(), before + 1);
        EXPECT_EQ(jsonString(bodies.last(), "email"), *item.sentEmail);
    }
}

TEST_F(LoginFormControllerTest, ResendIsRefusedWhileTheClientsSessionIsMarkedExpired) {
    // A 401 outside the auth paths, with no renewal, marks the client's session as ended.
    api_->setJwtToken(QStringLiteral("unknown-token"));
    EXPECT_THROW(runTask(api_->get(QStringLiteral("/api/v1/users/me"))), ApiException);
    // Without this mark the refusal below would prove nothing about the session.
    ASSERT_TRUE(api_->isSessionInvalidated());
    // The address is well formed, so the missing request is due to the session and not to the
    // check of the input.
    runTask(controller_->resendVerification(QStringLiteral("kasa@example.test")));
    EXPECT_EQ(controller_->state().resendMessage, LoginFormController::resendFailed);
    EXPECT_TRUE(recovery_->bodiesTo(QStringLiteral("/api/v1/auth/resend-verification")).isEmpty());
}

TEST_F(LoginFormControllerTest, RememberMeFollowsTheLastSignIn) {
    // Never stored: ticked, both fields empty.
    RememberedCredentials remembered = controller_->load();
    EXPECT_TRUE(controller_->state().isRememberMe);
    EXPECT_TRUE(remembered.identifier.isEmpty() && remembered.password.isEmpty());

    // The choice is set before the sign-in, which is what stores it. The unticked round must leave
    // the tick itself off at the next load, not only the two fields empty.
    controller_->setRememberMe(false);
    controller_->handleLogin(QStringLiteral("kasa@example.test"), kPassword);
    settle();
    runTask(notifier_->logout(QStringLiteral("Çıkış")));
    // A new controller has to read the choice from storage; the old one would still have it in
    // memory.
    controller_ = makeController();
    remembered = controller_->load();
    EXPECT_FALSE(controller_->state().isRememberMe);
    EXPECT_TRUE(remembered.identifier.isEmpty() && remembered.password.isEmpty());

    controller_->setRememberMe(true);
    controller_->handleLogin(QStringLiteral("kasa@example.test"), kPassword);
    settle();
    runTask(notifier_->logout(QStringLiteral("Çıkış")));
    controller_ = makeController();
    remembered = controller_->load();
    EXPECT_TRUE(controller_->state().isRememberMe);
    EXPECT_EQ(remembered.identifier, QStringLiteral("kasa@example.test"));
    // The sign-out took the password: the next person at the form may be anyone.
    EXPECT_TRUE(remembered.password.isEmpty());
}

// The remembered texts arrive a turn after the form opens; a user who began typing keeps what
// he typed, and never gets the remembered account's password beside his own name.
TEST(LoginFormRememberedTexts, WhatWasTypedBeforeTheyArriveStays) {
    const RememberedCredentials remembered{QStringLiteral("sahip@example.test"), QStringLiteral("Sahip-Şifre-1")};
    struct Case {
        const char* typedIdentifier;
        const char* typedPassword;
        const char* shownIdentifier;
        const char* shownPassword;
    };
    const Case cases[] = {
        {"", "", "sahip@example.test", "Sahip-Şifre-1"},
        {"elif", "", "elif", ""},
        {"elif", "Elif-Şifre-7", "elif", "Elif-Şifre-7"},
        {"", "Elif-Şifre-7", "sahip@example.test", "Elif-Şifre-7"},
        {"sahip@example.test", "", "sahip@example.test", "Sahip-Şifre-1"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.typedIdentifier) + " / " + item.typedPassword);
        const RememberedCredentials shown = LoginFormController::shownAfterLoad(
            remembered, QString::fromUtf8(item.typedIdentifier), QString::fromUtf8(item.typedPassword));
        EXPECT_EQ(shown.identifier, QString::fromUtf8(item.shownIdentifier));
        EXPECT_EQ(shown.password, QString::fromUtf8(item.shownPassword));
    }
    // Nothing remembered leaves the fields as typed.
    const RememberedCredentials none = LoginFormController::shownAfterLoad({}, QString(), QString());
    EXPECT_TRUE(none.identifier.isEmpty() && none.password.isEmpty());
}

TEST_F(LoginFormControllerTest, TheReasonBoxFollowsTheRecordAndClosingItRemovesTheRecord) {
    struct Case {
        std::optional<QString> reason;
        QString code;
        bool isShown;
    };
    // The box needs a reason that is neither missing nor empty, and a code other than
    // MANUAL_LOGOUT. An empty code does not hide it.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("API_SESSION_EXPIRED"), false},
        {QString(), QStringLiteral("API_SESSION_EXPIRED"), false},
        {QStringLiteral("Çıkış yapıldı."), QStringLiteral("MANUAL_LOGOUT"), false},
        {QStringLiteral("Oturum süresi doldu."), QStringLiteral("API_SESSION_EXPIRED"), true},
        {QStringLiteral("Oturum süresi doldu."), QString(), true},
    };
    AuthServiceUserOps& ops = auth_->userOps();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.reason.value_or(QStringLiteral("<none>")).toStdString() + " / " + item.code.toStdString());
        // Removes the record of the previous row; otherwise the row without a reason would be
        // tested against an old one.
        ops.clearLastLogoutReason();
        if (item.reason) ops.recordLogoutReason(*item.reason, item.code);
        controller_ = makeController();
        // Called for its effect on the state; the remembered texts it returns play no part here.
        static_cast<void>(controller_->load());
        EXPECT_EQ(controller_->state().isReasonBoxShown, item.isShown);
    }
    // Relies on the last row being one that shows the box, so that there is an open box and a
    // stored record to remove.
    controller_->closeReasonBox();
    EXPECT_FALSE(controller_->state().isReasonBoxShown);
    EXPECT_EQ(notifier_->getLastLogoutReason(), std::nullopt);
}

TEST_F(LoginFormControllerTest, DetailsListTheRecordAndTheFiveNewestHistoryEntries) {
    AuthServiceUserOps& ops = auth_->userOps();
    ops.clearLastLogoutReason();
    static_cast<void>(controller_->load());
    LogoutDetailsView view = controller_->detailsView();
    // With no record the view still has two rows, filled with placeholders, and leaves out time
    // and parameters.
    EXPECT_EQ(view.rows, (std::vector<LogoutDetailRow>{{QStringLiteral("Neden"), QStringLiteral("-")},
                                                       {QStringLiteral("Hata / Durum Kodu"), QStringLiteral("UNKNOWN")}}));

    // Seven entries here and one below make eight. The view lists the newest five first: the
    // expiry, then Neden 7, 6, 5 and 4, so index 4 holds "Neden 4" and the oldest three are left
    // out.
    for (int i = 1; i <= 7; ++i) ops.recordLogoutReason(QStringLiteral("Neden %1").arg(i), QStringLiteral("CODE_%1").arg(i));
    ops.recordLogoutReason(QStringLiteral("Süre doldu"), QStringLiteral("API_SESSION_EXPIRED"), QStringLiteral("status=401"));
    controller_ = makeController();
    static_cast<void>(controller_->load());
    view = controller_->detailsView();
    // Guards the indexing below. Of the time row only the label is checked, as its value depends
    // on when the test runs.
    ASSERT_EQ(view.rows.size(), 4u);
    EXPECT_EQ(view.rows[2].label, QStringLiteral("Zaman"));
    EXPECT_EQ(view.rows[3], (LogoutDetailRow{QStringLiteral("Açıklama / Parametreler"), QStringLiteral("status=401")}));
    ASSERT_EQ(view.history.size(), 5u);
    EXPECT_EQ(view.history[0].code, QStringLiteral("API_SESSION_EXPIRED"));
    EXPECT_EQ(view.history[4].reason, QStringLiteral("Neden 4"));

    // Unreadable stored values, read by the next start of the program: no time row, no history.
    preferences_->setString(QStringLiteral("auth_last_logout_time"), QStringLiteral("dün akşam"));
    // This text is valid JSON but a lone object, so the history must stay empty even though
    // parsing succeeds.
    preferences_->setString(QStringLiteral("auth_logout_history"), QStringLiteral(R"({"reason": "tek"})"));
    const std::shared_ptr<AuthService> nextStart(makeService(*api_));
    // Notifier and controller both get the new service, so the view rests on what that service
    // read from the preferences just changed.
    LoginFormController afterRestart(std::make_shared<AppAuthNotifier>(nextStart), nextStart, container_->read(accountCloudProvider));
    static_cast<void>(afterRestart.load());
    view = afterRestart.detailsView();
    // Only the time row drops out, which moves the parameters from index 3 to index 2.
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[2].label, QStringLiteral("Açıklama / Parametreler"));
    EXPECT_TRUE(view.history.empty());
}

TEST(LoginFormTimeTest, BothTimeTextsAreLocal) {
    // Europe/Istanbul is UTC+3 all year.
    ASSERT_EQ(qgetenv("TZ"), QByteArray("Europe/Istanbul"));
    // Chosen to cross midnight and the year: 22:05:09 on 31 December 2025 plus three hours is
    // 01:05:09 on 1 January 2026. A text left in UTC would differ in hour, day, month and year.
    const Timestamp time = Timestamp::fromUtc(2025, 12, 31, 22, 5, 9, 700000);
    EXPECT_EQ(LoginFormController::formatLogoutTime(time), QStringLiteral("01:05 (01.01.2026)"));
    EXPECT_EQ(LoginFormController::formatDialogTime(time), QStringLiteral("2026-01-01 01:05:09"));
}

}  // namespace
}  // namespace korvala
