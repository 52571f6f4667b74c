/*
 * Drives password recovery: by an e-mailed link, or by trading a recovery code or an admin claim
 * for a reset token that then permits a new password. Each request validates its input, takes the
 * busy flag through begin, awaits the cloud and publishes the outcome through finish.
 * verifyIdentity and claimAdminRecovery share requestToken and move to the newPassword step when
 * they get a token. resetPassword needs that token and moves to done. The e-mail path never
 * touches the token or the step.
 */
#include "presentation/controllers/forgot_password_controller.h"

#include <QPointer>

#include "domain/utils/contact_checks.h"
#include "domain/utils/password_rule.h"
#include "domain/exceptions/cloud_error.h"
#include "domain/services/i_account_cloud.h"
#include "presentation/controllers/auth_answer_text.h"

namespace korvala {

namespace {

// The wording is conditional, so it does not tell whether the address has an account. It is used
// when the answer carries no message of its own.
const QString kEmailDefault =
    QStringLiteral("Eğer bu e-posta adresiyle eşleşen bir hesap varsa, şifre sıfırlama bağlantısı gönderilmiştir.");

// Turns a body that is not JSON into an exception, so callers handle it in the same catch as a
// failed request.
Json answerOf(const QString& body) {
    const std::optional<Json> answer = answerJson(body);
    if (!answer) throw ArgumentError(QStringLiteral("invalid_json"));
    return *answer;
}

void requireObject(const Json& answer) {
    if (!answer.is_object()) throw ArgumentError(QStringLiteral("unexpected_answer"));
}

}  // namespace

ForgotPasswordController::ForgotPasswordController(std::shared_ptr<IAccountCloud> cloud, QObject* parent)
    : QObject(parent), StateNotifier<ForgotPasswordState>(ForgotPasswordState{}), cloud_(std::move(cloud)) {}

ForgotPasswordController::~ForgotPasswordController() { dropToken(); }

void ForgotPasswordController::dropToken() {
    // The characters are overwritten before the optional is emptied; after that hasResetToken is
    // false. Calling this without a token does nothing.
    if (resetToken_) resetToken_->fill(QLatin1Char('\0'));
    resetToken_.reset();
}

void ForgotPasswordController::update(const std::function<void(ForgotPasswordState&)>& change) {
    ForgotPasswordState next = state();
    change(next);
    setState(std::move(next));
}

// Returns false while another request runs, and the caller must then stop without calling finish,
// as that would end the other request's busy state. After true, the caller owes one finish unless
// the controller is gone.
bool ForgotPasswordController::begin(bool clearsSuccess) {
    if (state().isBusy) return false;
    update([clearsSuccess](ForgotPasswordState& next) {
        next.isBusy = true;
        next.errorMessage.reset();
        if (clearsSuccess) next.successMessage.reset();
    });
    return true;
}

void ForgotPasswordController::finish(const std::function<void(ForgotPasswordState&)>& change) {
    update([&](ForgotPasswordState& next) {
        change(next);
        // Busy goes off in the same state change that brings the result, so the screen never sees
        // one without the other.
        next.isBusy = false;
    });
}

// Clears the messages of the method being left; the step, the busy flag and the field errors stay
// as they are.
void ForgotPasswordController::setMethod(RecoveryMethod method) {
    update([method](ForgotPasswordState& next) {
        next.method = method;
        next.errorMessage.reset();
        next.successMessage.reset();
    });
}

void ForgotPasswordController::toggleNewPasswordHidden() {
    update([](ForgotPasswordState& next) { next.isNewPasswordHidden = !next.isNewPasswordHidden; });
}

void ForgotPasswordController::toggleRepeatHidden() {
    update([](ForgotPasswordState& next) { next.isRepeatHidden = !next.isRepeatHidden; });
}

QMap<QString, QString> ForgotPasswordController::checkRecoveryForm(const RecoveryCodeForm& form) {
    QMap<QString, QString> errors;
    // Each field is judged after trimming, so spaces alone count as empty, and one pass reports
    // all the empty fields together.
    if (form.identifier.trimmed().isEmpty()) errors.insert(RecoveryField::identifier, QStringLiteral("Bu alan zorunludur"));
    if (form.recoveryCode.trimmed().isEmpty()) errors.insert(RecoveryField::recoveryCode, QStringLiteral("Kurtarma kodu zorunludur"));
    if (form.businessName.trimmed().isEmpty()) errors.insert(RecoveryField::businessName, QStringLiteral("İşletme adı zorunludur"));
    if (form.taxNumber.trimmed().isEmpty()) errors.insert(RecoveryField::taxNumber, QStringLiteral("Vergi no / TC zorunludur"));
    return errors;
}

// The password is not trimmed here, and the repetition is checked independently of the rule. Two
// empty inputs give only the required-password error, as they match each other; a refused password
// with a different repetition gives both errors.
QMap<QString, QString> ForgotPasswordController::checkNewPassword(const QString& newPassword, const QString& repetition) {
    QMap<QString, QString> errors;
    if (newPassword.isEmpty()) {
        errors.insert(RecoveryField::newPassword, QStringLiteral("Şifre zorunludur"));
    } else if (const std::optional<QString> refusal = passwordRuleError(newPassword)) {
        errors.insert(RecoveryField::newPassword, *refusal);
    }
    if (repetition != newPassword) errors.insert(RecoveryField::repeatPassword, QStringLiteral("Şifreler eşleşmiyor"));
    return errors;
}

QCoro::Task<> ForgotPasswordController::sendEmailReset(QString email) {
    // Unicode lower case: an address typed with "I" keeps its "i".
    const QString address = email.trimmed().toLower();
    if (!isPlausibleEmail(address)) {
        update([](ForgotPasswordState& next) { next.errorMessage = QStringLiteral("Lütfen geçerli bir e-posta adresi giriniz."); });
        co_return;
    }
    // The address is checked before this point, so a malformed one shows its error without ever
    // setting the busy flag.
    if (!begin(true)) co_return;
    // The controller may be destroyed while the request is under way; the QPointer then turns
    // null, and the coroutine must end without touching a member.
    const QPointer<ForgotPasswordController> self(this);
    std::optional<QString> success;
    std::optional<QString> failure;
    try {
        const Json body{{"email", toStd(address)}};
        const Json answer = answerOf(co_await cloud_->requestPasswordReset(body));
        // A JSON null is accepted as an answer without details; any other non-object counts as a
        // failure.
        if (!answer.is_null()) requireObject(answer);
        success = answerMemberText(answer, "message").value_or(kEmailDefault);
    } catch (const std::exception& error) {
        failure = QStringLiteral("Şifre sıfırlama bağlantısı gönderilemedi: ") + CloudError::textOf(error);
    }
    if (!self) co_return;
    // Both messages are assigned, and one of them is empty, so a success clears an old error and a
    // failure leaves no success text.
    finish([&](ForgotPasswordState& next) {
        next.successMessage = success;
        next.errorMessage = failure;
    });
}

// The exchange is a pointer to a cloud method, so both ways to a token share one reading of the
// answer. A failed request, bad JSON and a missing or empty reset_token all give nullopt. No
// member is used after the await; the caller checks that the controller still exists before it
// stores the token.
QCoro::Task<std::optional<QString>> ForgotPasswordController::requestToken(TokenExchange exchange, Json body) {
    try {
        const Json answer = answerOf(co_await (cloud_.get()->*exchange)(body));
        std::optional<QString> token = answerMemberText(answer, "reset_token");
        if (token && !token->isEmpty()) co_return token;
    } catch (const std::exception&) {
        // The screen shows a fixed text whatever the cloud said.
    }
    co_return std::nullopt;
}

QCoro::Task<> ForgotPasswordController::verifyIdentity(RecoveryCodeForm form) {
    const QMap<QString, QString> errors = checkRecoveryForm(form);
    // Written even when the check passes, which removes the marks of an earlier attempt.
    update([&](ForgotPasswordState& next) { next.fieldErrors = errors; });
    if (!errors.isEmpty()) co_return;
    if (!begin(true)) co_return;
    const QPointer<ForgotPasswordController> self(this);
    // The identifier and the code keep their case.
    Json body{{"identifier", toStd(form.identifier.trimmed())},
              {"company_name", toStd(form.businessName.trimmed())},
              {"tax_number", toStd(form.taxNumber.trimmed())},
              {"recovery_code", toStd(form.recoveryCode.trimmed())}};
    std::optional<QString> token = co_await requestToken(&IAccountCloud::authorizeRecoveryCode, std::move(body));
    if (!self) co_return;
    // Stored before finish, so the token is already there when the newPassword step is published.
    resetToken_ = std::move(token);
    finish([&](ForgotPasswordState& next) {
        if (resetToken_) {
            next.step = RecoveryStep::newPassword;
        } else {
            next.errorMessage = QStringLiteral("Bilgi doğrulama başarısız. Lütfen bilgilerinizi kontrol ediniz.");
        }
    });
}

// Both values are trimmed and must not be empty. This form has no per-field messages, so a gap is
// reported through errorMessage.
QCoro::Task<> ForgotPasswordController::claimAdminRecovery(QString requestId, QString claimCode) {
    const QString request = requestId.trimmed();
    const QString code = claimCode.trimmed();
    if (request.isEmpty() || code.isEmpty()) {
        update([](ForgotPasswordState& next) {
            next.errorMessage = QStringLiteral("Talep numarası ve tek kullanımlık kod zorunludur.");
        });
        co_return;
    }
    // An existing success message stays in place here, unlike in verifyIdentity.
    if (!begin(false)) co_return;
    const QPointer<ForgotPasswordController> self(this);
    Json body{{"request_id", toStd(request)}, {"claim_code", toStd(code)}};
    std::optional<QString> token = co_await requestToken(&IAccountCloud::claimRecovery, std::move(body));
    if (!self) co_return;
    resetToken_ = std::move(token);
    finish([&](ForgotPasswordState& next) {
        if (resetToken_) {
            next.step = RecoveryStep::newPassword;
        } else {
            next.errorMessage = QStringLiteral("Talep veya tek kullanımlık kod geçersiz ya da süresi dolmuş.");
        }
    });
}

QCoro::Task<> ForgotPasswordController::resetPassword(QString newPassword, QString repetition) {
    const QMap<QString, QString> errors = checkNewPassword(newPassword, repetition);
    update([&](ForgotPasswordState& next) { next.fieldErrors = errors; });
    // Without a token nothing is sent, even for a valid password; the field errors above are still
    // updated.
    if (!errors.isEmpty() || !resetToken_) co_return;
    if (!begin(false)) co_return;
    const QPointer<ForgotPasswordController> self(this);
    bool isDone = false;
    std::optional<QString> failure;
    try {
        // The new password goes exactly as typed.
        const Json body{{"token", toStd(*resetToken_)}, {"newPassword", toStd(newPassword)}};
        const Json answer = answerOf(co_await cloud_->resetPassword(body));
        requireObject(answer);
        const auto success = answer.find("success");
        // Only the JSON boolean true counts as success. A missing member, the number 1 or the text
        // "true" leaves isDone false and shows the answer's message or the fallback text.
        isDone = success != answer.end() && success->is_boolean() && success->get<bool>();
        if (!isDone) failure = answerMemberText(answer, "message").value_or(QStringLiteral("Şifre güncellenemedi. Token geçersiz."));
    } catch (const std::exception& error) {
        failure = QStringLiteral("Şifre güncellenirken hata oluştu: ") + CloudError::textOf(error);
    }
    if (!self) co_return;
    // The token goes before the done step is published. After a failure it is kept, so the user
    // can try again without a new identity check.
    if (isDone) dropToken();
    finish([&](ForgotPasswordState& next) {
        if (isDone) next.step = RecoveryStep::done;
        next.errorMessage = failure;
    });
}

}  // namespace korvala
