/*
 * Drives the password recovery controller against a scripted server and checks its state and the
 * requests it sends. A recovery code or an administrator's claim earns a reset token, which moves
 * the flow from identifying to the new password; the controller keeps the token and spends it in
 * resetPassword(). The e-mail link is a side path that leaves a message and does not move the
 * step. Tests run each task to its end, then read state() and the bodies recorded for each path,
 * so an empty list of bodies means that the call was stopped before sending.
 */
#include <gtest/gtest.h>

#include "presentation/controllers/forgot_password_controller.h"
#include "sign_in_fixture.h"

namespace korvala {
namespace {

using testing::runTask;
using testing::HttpRequestRecord;
using testing::ScriptedResponse;

const QString kAuthorize = QStringLiteral("/auth/recovery/authorize-code");
const QString kClaim = QStringLiteral("/auth/recovery/claim");
const QString kReset = QStringLiteral("/auth/reset-password");
const QString kForgot = QStringLiteral("/auth/forgot-password");

// Padded and in mixed case: what is sent must lose the outer spaces and keep the case, giving the
// values registered in SetUp().
const RecoveryCodeForm kGoodForm{QStringLiteral("  Kasa.Bir@Example.test "), QStringLiteral(" KRVL-ab12-CD34-ef56-GH78 "),
                                 QStringLiteral(" Çelik Market "), QStringLiteral(" 1234567890 ")};

class ForgotPasswordControllerTest : public testing::SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        recovery_->addRecoveryCode(QStringLiteral("Kasa.Bir@Example.test"), QStringLiteral("Çelik Market"),
                                   QStringLiteral("1234567890"), QStringLiteral("KRVL-ab12-CD34-ef56-GH78"));
        recovery_->addClaim(QStringLiteral("prr-17"), QStringLiteral("Q7W8E9R0TY"));
        controller_ = std::make_unique<ForgotPasswordController>(container_->read(accountCloudProvider));
    }
    void TearDown() override {
        // Released before the base class teardown, since its cloud client came from the base's
        // container.
        controller_.reset();
        SignInTest::TearDown();
    }
    // Reads through the pointer, so it stays right when a test swaps in a new controller.
    const ForgotPasswordState& state() const { return controller_->state(); }

    std::unique_ptr<ForgotPasswordController> controller_;
};

// One line for the whole state, so a failed row shows everything at once. The two messages go into
// a single arg() call, which fills both places in one pass; a percent sign with a digit inside the
// first message is then not taken for a place.
QString describe(const ForgotPasswordState& state) {
    return QStringLiteral("step %1 busy %2 error[%3] success[%4]")
        .arg(static_cast<int>(state.step))
        .arg(state.isBusy)
        .arg(state.errorMessage.value_or(QStringLiteral("-")), state.successMessage.value_or(QStringLiteral("-")));
}

// The rows share one controller and depend on their order: each starts from the state the one
// before left. The failed rows at step 0 must not move on, the good code earns the token, and the
// two failed resets must keep it for the last row.
TEST_F(ForgotPasswordControllerTest, StepsAsATransitionTable) {
    struct Row {
        const char* action;
        std::function<QCoro::Task<>(ForgotPasswordController&)> run;
        QString after;
    };
    const QString verifyFailed = QStringLiteral("Bilgi doğrulama başarısız. Lütfen bilgilerinizi kontrol ediniz.");
    const std::vector<Row> rows = {
        {"e-mail link", [](ForgotPasswordController& c) { return c.sendEmailReset(QStringLiteral("a@b.test")); },
         QStringLiteral("step 0 busy 0 error[-] success[Bağlantı gönderildi; gelen kutunuzu kontrol edin.]")},
        {"wrong code", [](ForgotPasswordController& c) {
             RecoveryCodeForm form = kGoodForm;
             form.recoveryCode = QStringLiteral("KRVL-0000");
             return c.verifyIdentity(form);
         },
         QStringLiteral("step 0 busy 0 error[%1] success[-]").arg(verifyFailed)},
        {"claim refused", [](ForgotPasswordController& c) { return c.claimAdminRecovery(QStringLiteral("prr-17"), QStringLiteral("bad")); },
         QStringLiteral("step 0 busy 0 error[Talep veya tek kullanımlık kod geçersiz ya da süresi dolmuş.] success[-]")},
        {"good code", [](ForgotPasswordController& c) { return c.verifyIdentity(kGoodForm); },
         QStringLiteral("step 1 busy 0 error[-] success[-]")},
        {"reset refused by the cloud", [this](ForgotPasswordController& c) {
             // The status is 200, so the refusal must be read from the body. The step stays at 1
             // and the token is kept.
             recovery_->scriptNext(kReset, ScriptedResponse::json(200, R"({"success": false})"));
             return c.resetPassword(QStringLiteral("yeni-parola-1"), QStringLiteral("yeni-parola-1"));
         },
         QStringLiteral("step 1 busy 0 error[Şifre güncellenemedi. Token geçersiz.] success[-]")},
        {"reset failing on the wire", [this](ForgotPasswordController& c) {
             recovery_->scriptNext(kReset, ScriptedResponse::json(503, "{}"));
             return c.resetPassword(QStringLiteral("yeni-parola-1"), QStringLiteral("yeni-parola-1"));
         },
         QStringLiteral("step 1 busy 0 error[Şifre güncellenirken hata oluştu: ApiException: HTTP Request failed with status code 503 "
                        "(Status: 503)] success[-]")},
        {"reset accepted with the kept token", [](ForgotPasswordController& c) {
             return c.resetPassword(QStringLiteral("  yeni parola 9 "), QStringLiteral("  yeni parola 9 "));
         },
         QStringLiteral("step 2 busy 0 error[-] success[-]")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        runTask(row.run(*controller_));
        EXPECT_EQ(describe(state()), row.after);
    }
    EXPECT_FALSE(controller_->hasResetToken());
    // The new password went exactly as typed, with the token the code earned.
    EXPECT_EQ(recovery_->newPasswords(), (std::map<QString, QString>{{QStringLiteral("reset-1"), QStringLiteral("  yeni parola 9 ")}}));
}

TEST_F(ForgotPasswordControllerTest, BodiesAreTrimmedAndKeepTheCaseOfIdentifierAndCode) {
    // An e-mail address is put into lower case as well as trimmed, unlike the identifier in the
    // next call.
    runTask(controller_->sendEmailReset(QStringLiteral("  KASA.IKI@Example.Test ")));
    runTask(controller_->verifyIdentity(kGoodForm));
    ASSERT_EQ(recovery_->bodiesTo(kForgot).size(), 1);
    EXPECT_EQ(dumpJson(recovery_->bodiesTo(kForgot)[0]), QStringLiteral(R"({"email":"kasa.iki@example.test"})"));
    EXPECT_EQ(dumpJson(recovery_->bodiesTo(kAuthorize)[0]),
              QStringLiteral(R"({"identifier":"Kasa.Bir@Example.test","company_name":"Çelik Market","tax_number":"1234567890",)"
                             R"("recovery_code":"KRVL-ab12-CD34-ef56-GH78"})"));

    // A second controller, because the first has already moved on to the new password.
    auto claimer = std::make_unique<ForgotPasswordController>(container_->read(accountCloudProvider));
    runTask(claimer->claimAdminRecovery(QStringLiteral(" prr-17 "), QStringLiteral(" Q7W8E9R0TY\t")));
    EXPECT_EQ(dumpJson(recovery_->bodiesTo(kClaim)[0]), QStringLiteral(R"({"request_id":"prr-17","claim_code":"Q7W8E9R0TY"})"));
    EXPECT_EQ(claimer->state().step, RecoveryStep::newPassword);
}

TEST_F(ForgotPasswordControllerTest, ResetTokenAnswersAndTheirOutcome) {
    struct Case {
        const char* name;
        QByteArray answer;
        bool isAccepted;
        QString sentToken;
    };
    // A number is accepted and turned into text. An empty, null or missing token, and an answer
    // that is no object, count as a refusal even though the status is 200.
    const Case cases[] = {
        {"number", R"({"reset_token": 987654})", true, QStringLiteral("987654")},
        {"empty", R"({"reset_token": ""})", false, {}},
        {"null", R"({"reset_token": null})", false, {}},
        {"missing", R"({"ok": true})", false, {}},
        {"not JSON", "reset_token=1", false, {}},
        {"JSON null", "null", false, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A new controller for each row, since an accepted token would otherwise leave the next
        // row at the later step.
        controller_ = std::make_unique<ForgotPasswordController>(container_->read(accountCloudProvider));
        recovery_->scriptNext(kClaim, ScriptedResponse::json(200, item.answer));
        runTask(controller_->claimAdminRecovery(QStringLiteral("prr-x"), QStringLiteral("code")));
        EXPECT_EQ(state().step == RecoveryStep::newPassword, item.isAccepted);
        if (!item.isAccepted) {
            EXPECT_EQ(state().errorMessage, QStringLiteral("Talep veya tek kullanımlık kod geçersiz ya da süresi dolmuş."));
            continue;
        }
        recovery_->scriptNext(kReset, ScriptedResponse::json(200, R"({"success": false, "message": {"code": 7}})"));
        runTask(controller_->resetPassword(QStringLiteral("abcdef12"), QStringLiteral("abcdef12")));
        // The recorder keeps the bodies of earlier calls, so the last one is this row's.
        EXPECT_EQ(jsonString(recovery_->bodiesTo(kReset).last(), "token"), item.sentToken);
        // A message that is an object is shown as its text; the token stays for another try.
        EXPECT_EQ(state().errorMessage, QStringLiteral(R"({"code":7})"));
        EXPECT_TRUE(controller_->hasResetToken());
    }
}

TEST_F(ForgotPasswordControllerTest, EmailAnswersAndRefusalsBeforeSending) {
    struct Case {
        const char* name;
        QString email;
        // Empty for rows that must be refused before anything is sent; it also decides below
        // whether a request is expected.
        std::optional<QByteArray> answer;
        std::optional<QString> success;
        std::optional<QString> error;
    };
    // Used when the answer is null and so carries no message. Its wording is conditional, so it
    // does not tell whether the account exists.
    const QString defaultText =
        QStringLiteral("Eğer bu e-posta adresiyle eşleşen bir hesap varsa, şifre sıfırlama bağlantısı gönderilmiştir.");
    const Case cases[] = {
        {"no at sign", QStringLiteral("kasa"), std::nullopt, std::nullopt, QStringLiteral("Lütfen geçerli bir e-posta adresi giriniz.")},
        {"blank", QStringLiteral("   "), std::nullopt, std::nullopt, QStringLiteral("Lütfen geçerli bir e-posta adresi giriniz.")},
        {"JSON null", QStringLiteral("a@b.test"), QByteArray("null"), defaultText, std::nullopt},
        {"numeric message", QStringLiteral("a@b.test"), QByteArray(R"({"message": 5})"), QStringLiteral("5"), std::nullopt},
        {"a list", QStringLiteral("a@b.test"), QByteArray("[1]"), std::nullopt,
         QStringLiteral("Şifre sıfırlama bağlantısı gönderilemedi: unexpected_answer")},
        {"not JSON", QStringLiteral("a@b.test"), QByteArray("ok"), std::nullopt,
         QStringLiteral("Şifre sıfırlama bağlantısı gönderilemedi: invalid_json")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The server is shared by all rows, so the count is compared with the one before: up by
        // one with an answer, unchanged without.
        const qsizetype before = recovery_->bodiesTo(kForgot).size();
        if (item.answer) recovery_->scriptNext(kForgot, ScriptedResponse::json(200, *item.answer));
        runTask(controller_->sendEmailReset(item.email));
        EXPECT_EQ(state().successMessage, item.success);
        EXPECT_EQ(state().errorMessage, item.error);
        EXPECT_EQ(recovery_->bodiesTo(kForgot).size(), before + (item.answer ? 1 : 0));
    }
}

TEST_F(ForgotPasswordControllerTest, SwitchingMethodClearsMessagesAndChecksCompareExactly) {
    runTask(controller_->sendEmailReset(QStringLiteral("x")));
    ASSERT_TRUE(state().errorMessage);
    controller_->setMethod(RecoveryMethod::recoveryCode);
    EXPECT_EQ(state().method, RecoveryMethod::recoveryCode);
    EXPECT_FALSE(state().errorMessage || state().successMessage);

    using Errors = QMap<QString, QString>;
    // Passwords are compared untrimmed, so one trailing space is a mismatch.
    EXPECT_EQ(ForgotPasswordController::checkNewPassword(QStringLiteral("abcdef12"), QStringLiteral("abcdef12 ")),
              (Errors{{RecoveryField::repeatPassword, QStringLiteral("Şifreler eşleşmiyor")}}));
    // Eight spaces are long enough and do not count as empty; they fail for having no letter and
    // no digit.
    EXPECT_EQ(ForgotPasswordController::checkNewPassword(QStringLiteral("        "), QStringLiteral("        ")),
              (Errors{{RecoveryField::newPassword, QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.")}}));
    // Two empty fields match each other, so just the missing password is reported.
    EXPECT_EQ(ForgotPasswordController::checkNewPassword(QString(), QString()),
              (Errors{{RecoveryField::newPassword, QStringLiteral("Şifre zorunludur")}}));
    // Space and tab count as empty in this form, unlike in a password. The code "k" is filled in
    // and passes, so three fields are reported.
    EXPECT_EQ(ForgotPasswordController::checkRecoveryForm({QStringLiteral(" "), QStringLiteral("k"), QString(), QStringLiteral("\t")}),
              (Errors{{RecoveryField::identifier, QStringLiteral("Bu alan zorunludur")},
                      {RecoveryField::businessName, QStringLiteral("İşletme adı zorunludur")},
                      {RecoveryField::taxNumber, QStringLiteral("Vergi no / TC zorunludur")}}));
    // A failed check sends nothing.
    runTask(controller_->verifyIdentity({}));
    EXPECT_TRUE(recovery_->bodiesTo(kAuthorize).isEmpty());
    runTask(controller_->claimAdminRecovery(QStringLiteral(" "), QStringLiteral("x")));
    EXPECT_EQ(state().errorMessage, QStringLiteral("Talep numarası ve tek kullanımlık kod zorunludur."));
    EXPECT_TRUE(recovery_->bodiesTo(kClaim).isEmpty());
}

TEST_F(ForgotPasswordControllerTest, NothingIsSentWhileTheClientsSessionIsMarkedExpired) {
    // A token the server does not know makes this request fail, and the client then marks its
    // session as expired. The recovery calls below meet that mark and are refused before sending:
    // the 401 in the message comes with no recorded body.
    api_->setJwtToken(QStringLiteral("unknown-token"));
    EXPECT_THROW(runTask(api_->get(QStringLiteral("/api/v1/users/me"))), ApiException);
    ASSERT_TRUE(api_->isSessionInvalidated());
    runTask(controller_->sendEmailReset(QStringLiteral("a@b.test")));
    EXPECT_EQ(state().errorMessage,
              QStringLiteral("Şifre sıfırlama bağlantısı gönderilemedi: ApiException: Session expired (Status: 401)"));
    runTask(controller_->verifyIdentity(kGoodForm));
    EXPECT_EQ(state().step, RecoveryStep::identify);
    EXPECT_TRUE(recovery_->bodiesTo(kForgot).isEmpty());
    EXPECT_TRUE(recovery_->bodiesTo(kAuthorize).isEmpty());
}

TEST_F(ForgotPasswordControllerTest, SecretsReachNoPreferenceTelemetryOrMessage) {
    runTask(controller_->verifyIdentity(kGoodForm));
    // The scripted failure repeats the token in its message, so a controller that showed the
    // server's text as it stands would fail the check below.
    recovery_->scriptNext(kReset, ScriptedResponse::json(500, R"({"message": "reset-1"})"));
    runTask(controller_->resetPassword(QStringLiteral("Gizli-Yeni-99"), QStringLiteral("Gizli-Yeni-99")));
    const QString shown = state().errorMessage.value_or(QString());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Şifre güncellenirken hata oluştu: ")));
    // The token, the new password and the start of the recovery code. They are plain ASCII, so
    // bytes and text compare alike.
    for (const QByteArray& secret : {QByteArray("reset-1"), QByteArray("Gizli-Yeni-99"), QByteArray("KRVL-ab12")}) {
        SCOPED_TRACE(secret.constData());
        EXPECT_FALSE(preferencesFile().contains(secret));
        EXPECT_FALSE(telemetryFile().contains(secret));
        EXPECT_FALSE(shown.contains(QString::fromLatin1(secret)));
    }
}

}  // namespace
}  // namespace korvala
