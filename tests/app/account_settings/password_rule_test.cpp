/*
 * Puts one table of passwords through the shared rule function, the change dialog's check, the
 * registration form, the recovery form and the auth service's user operations, and expects the
 * same verdict and the same text from all of them. The administrator's step has a table of its own
 * for the stronger rule. The form checks are called directly with plain values, while the service
 * test writes accounts and then verifies the stored hashes, so it also sees what a refusal leaves
 * behind. A row added to the shared table is tested in both places.
 */
#include <gtest/gtest.h>

#include "app/auth/auth_fixture.h"
#include "domain/utils/password_rule.h"
#include "presentation/controllers/admin_step_form.h"
#include "presentation/controllers/change_password_form.h"
#include "presentation/controllers/forgot_password_controller.h"
#include "presentation/controllers/register_controller.h"

namespace korvala {
namespace {

using testing::authFailureOf;
using testing::kPassword;

// One password and its verdict. Two tables use the type, so "passes" refers to the shop's rule in
// one and to the strong rule in the other.
struct RuleCase {
    const char* name;
    QString password;
    bool passes;
};

// One table for every place a new password is set.
const RuleCase passwordRuleTextCases[] = {
    {"seven letters and digits", QStringLiteral("abcd123"), false},
    {"eight letters", QStringLiteral("abcdefgh"), false},
    {"eight digits", QStringLiteral("12345678"), false},
    {"letters and digits", QStringLiteral("abcd1234"), true},
    {"Turkish letters are letters", QStringLiteral("şğüıöç12"), true},
    {"Turkish capitals are letters", QStringLiteral("İŞĞÜ1234"), true},
    {"blanks count as typed", QStringLiteral("ab 12   "), true},
    {"five with blanks", QStringLiteral(" ab1 "), false},
    {"leading and trailing blanks are not trimmed away", QStringLiteral("  abc123"), true},
};

// The id goes into the name and the address, so different ids give accounts that do not clash on
// either.
AuthUser person(const QString& id, UserRole role) {
    AuthUser user;
    user.id = id;
    user.name = QStringLiteral("Kişi ") + id;
    user.email = id + QStringLiteral("@example.test");
    user.role = role;
    return user;
}

TEST(PasswordRule, EveryScreenRefusesByTheSameRule) {
    for (const RuleCase& item : passwordRuleTextCases) {
        SCOPED_TRACE(item.name);
        // The exact text is compared and not just the fact of a refusal, so a screen with its own
        // wording for the same rule fails here.
        const std::optional<QString> expected = item.passes ? std::nullopt : std::optional<QString>(passwordRuleText);
        EXPECT_EQ(passwordRuleError(item.password), expected);
        // The dialog: the rule is its second check.
        EXPECT_EQ(ChangePasswordForm::check(QStringLiteral("Eski-Parola-7"), item.password, item.password), expected);

        RegisterForm form{QStringLiteral("Çınar Market"), QStringLiteral("Ayşe Yıldız"), QStringLiteral("0532 111 22 33"),
                          QStringLiteral("ayse@cinar.test"), item.password};
        const QMap<RegisterField, QString> registration = RegisterController::checkForm(form);
        // A field without an error has no key in the map. It is asked for with contains, because
        // value() would answer a missing key with an empty string, which is not the same as no
        // error.
        EXPECT_EQ(registration.contains(RegisterField::password) ? std::optional(registration.value(RegisterField::password))
                                                                 : std::nullopt,
                  expected);

        // The same text goes in twice, so a mismatch with the repeat cannot be the reason for an
        // error.
        const QMap<QString, QString> recovery = ForgotPasswordController::checkNewPassword(item.password, item.password);
        EXPECT_EQ(recovery.contains(RecoveryField::newPassword) ? std::optional(recovery.value(RecoveryField::newPassword))
                                                                : std::nullopt,
                  expected);

    }
}

// The first administrator's account holds every right and faces the cloud: a stronger rule of its
// own, with its own text, that the shop's rule would let through in most of these rows.
TEST(PasswordRule, TheAdministratorStepAsksForTheStrongRule) {
    // Twelve characters with an upper case letter, a lower case letter, a digit and a symbol.
    // "Abcdefgh12-x" has exactly twelve and passes, "Abcdefg12-x" has eleven and fails. Neither a
    // blank nor a Turkish letter is a symbol, but "é" is one, since it lies outside the alphabet
    // the rule knows.
    const RuleCase cases[] = {
        {"twelve with all four kinds", QStringLiteral("Abcdefgh12-x"), true},
        {"Turkish upper and lower letters count", QStringLiteral("İşçiğöü1234*"), true},
        {"dotless ı and Ş are letters, not symbols", QStringLiteral("ŞIıııııı1234"), false},
        {"eleven with all four kinds", QStringLiteral("Abcdefg12-x"), false},
        {"no symbol", QStringLiteral("Abcdefgh1234"), false},
        {"a blank is no symbol", QStringLiteral("Abcdefgh 123"), false},
        {"no upper case", QStringLiteral("abcdefgh12-x"), false},
        {"no lower case", QStringLiteral("ABCDEFGH12-X"), false},
        {"no digit", QStringLiteral("Abcdefghij-x"), false},
        {"a letter outside the alphabet is a symbol", QStringLiteral("Abcdefgh12éx"), true},
        {"the shop's rule passes it, this one does not", QStringLiteral("abcd1234"), false},
    };
    AdminStepForm admin;
    for (const RuleCase& item : cases) {
        SCOPED_TRACE(item.name);
        const std::optional<QString> expected = item.passes ? std::nullopt : std::optional<QString>(strongPasswordRuleText);
        EXPECT_EQ(strongPasswordRuleError(item.password), expected);
        EXPECT_EQ(admin.validate({QStringLiteral("Ali Kaya"), QStringLiteral("ali"), item.password}).password, expected);
        // Whatever the strong rule passes, the cloud's registration under the shop's rule takes.
        if (item.passes) {
            EXPECT_EQ(passwordRuleError(item.password), std::nullopt);
        }
    }
}

class PasswordRuleServiceTest : public testing::AuthTest {};

// Each row uses three accounts of its own, one per operation, so the result of one cannot hide
// that of another. authFailureOf gives an empty text when the operation went through.
TEST_F(PasswordRuleServiceTest, TheServiceRefusesEveryWayInAndStoresWhatWasTyped) {
    AuthUser actor = person(QStringLiteral("actor"), UserRole::owner);
    users_->insertUser(actor, PasswordHashService(1000).hashPassword(kPassword));
    auth_->setCurrentUser(actor);
    AuthServiceUserOps& ops = auth_->userOps();
    int index = 0;
    for (const RuleCase& item : passwordRuleTextCases) {
        SCOPED_TRACE(item.name);
        const QString expected = item.passes ? QString() : passwordRuleText;
        // The accounts of earlier rows stay in the store, so the running number keeps ids and
        // addresses unique.
        const QString suffix = QString::number(index++);

        const QString created = QStringLiteral("new-") + suffix;
        EXPECT_EQ(authFailureOf(ops.createUser(person(created, UserRole::cashier), item.password)), expected);
        // A refused creation must leave no password hash behind, not just report an error.
        EXPECT_EQ(users_->getPasswordHash(created).has_value(), item.passes);

        const AuthUser edited = person(QStringLiteral("edit-") + suffix, UserRole::cashier);
        // The account starts with a known password, so a refused edit can be told from one that
        // was carried out.
        users_->insertUser(edited, PasswordHashService(1000).hashPassword(kPassword));
        EXPECT_EQ(authFailureOf(ops.updateUser(edited, item.password)), expected);

        const QString changed = QStringLiteral("change-") + suffix;
        users_->insertUser(person(changed, UserRole::cashier), PasswordHashService(1000).hashPassword(kPassword));
        // The current password given is the right one, so a refusal here comes from the rule.
        EXPECT_EQ(authFailureOf(ops.changePassword(kPassword, item.password, changed)), expected);

        // Refused: the old password still opens every account; passed: exactly the typed text does.
        const QString works = item.passes ? item.password : kPassword;
        // The created account is not in this list: after a refusal it has no stored hash to
        // verify.
        for (const QString& id : {edited.id, changed}) {
            EXPECT_TRUE(PasswordHashService(1000).verifyPassword(works, *users_->getPasswordHash(id)).isValid) << id.toStdString();
        }
        // Applies to rows such as "  abc123": the trimmed "abc123" must not open the account,
        // which would happen if the text were trimmed before hashing.
        if (item.passes && item.password != item.password.trimmed()) {
            EXPECT_FALSE(PasswordHashService(1000).verifyPassword(item.password.trimmed(), *users_->getPasswordHash(changed)).isValid);
        }
    }
    // An empty password on an edit keeps the stored one.
    const AuthUser kept = person(QStringLiteral("kept"), UserRole::cashier);
    users_->insertUser(kept, PasswordHashService(1000).hashPassword(kPassword));
    // Here an empty text means "leave the password alone", so it must not be refused as too short.
    EXPECT_EQ(authFailureOf(ops.updateUser(kept, QString())), QString());
    EXPECT_TRUE(PasswordHashService(1000).verifyPassword(kPassword, *users_->getPasswordHash(QStringLiteral("kept"))).isValid);
    // Nothing typed reached the telemetry file.
    for (const RuleCase& item : passwordRuleTextCases) {
        if (item.passes) {
            EXPECT_FALSE(telemetryFile().contains(item.password.toUtf8())) << item.name;
        }
    }
}

}  // namespace
}  // namespace korvala
