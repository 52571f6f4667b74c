/*
 * Checks the typed passwords, runs the change through the given callback and turns its result or
 * an exception into an outcome with its text. isSaving_ spans the wait, so one form runs one
 * change at a time.
 */
#include "presentation/controllers/change_password_form.h"

#include "domain/utils/password_rule.h"
#include "platform/errors.h"

namespace korvala {

ChangePasswordForm::ChangePasswordForm(QString userId, Change change)
    : userId_(std::move(userId)), change_(std::move(change)) {}

std::optional<QString> ChangePasswordForm::check(const QString& current, const QString& fresh, const QString& repeated) {
    if (current.isEmpty()) return emptyCurrentText;
    if (const std::optional<QString> refusal = passwordRuleError(fresh)) return refusal;
    if (fresh == current) return sameAsCurrentText;
    if (repeated != fresh) return mismatchText;
    return std::nullopt;
}

QCoro::Task<PasswordChangeOutcome> ChangePasswordForm::submit(QString current, QString fresh, QString repeated) {
    // A second submit during the wait gets the default outcome, whose kind is ignored.
    if (isSaving_) co_return PasswordChangeOutcome{};
    if (const std::optional<QString> refusal = check(current, fresh, repeated)) {
        co_return PasswordChangeOutcome{PasswordChangeOutcome::Kind::refused, *refusal};
    }
    // No suspension lies between the isSaving_ test and this line, so two submits cannot both get
    // past it.
    isSaving_ = true;
    PasswordChangeOutcome outcome;
    try {
        const bool isOnServer = co_await change_(std::move(current), std::move(fresh), userId_);
        outcome.kind = isOnServer ? PasswordChangeOutcome::Kind::changedOnServer : PasswordChangeOutcome::Kind::changedLocally;
    } catch (const StateError& error) {
        // The dialog went away: this form may be gone too.
        if (error.errorCode() == AppErrorCode::cancelled) throw;
        outcome = {PasswordChangeOutcome::Kind::refused, shownError(error)};
    } catch (const std::exception& error) {
        outcome = {PasswordChangeOutcome::Kind::refused, shownError(error)};
    }
    isSaving_ = false;
    co_return outcome;
}

QString ChangePasswordForm::shownError(const std::exception& error) {
    QString text;
    // An AppError brings its own text for the user; other exceptions fall back to what().
    if (const auto* known = dynamic_cast<const AppError*>(&error)) {
        text = known->userMessage();
    } else {
        text = QString::fromUtf8(error.what());
    }
    // The longer prefix goes first: removing "Exception:" from "AuthException: x" would leave
    // "Auth x".
    text.remove(QStringLiteral("AuthException:"));
    text.remove(QStringLiteral("Exception:"));
    return text.trimmed();
}

}  // namespace korvala
