#pragma once

#include <QString>
#include <optional>

namespace korvala {

// The shop's one rule for a new password, wherever one is set (sign-up, recovery, a change, a
// user account): at least 8 characters, a letter and a digit.
// Counted on the text exactly as typed: blanks count and nothing is trimmed. Pure.
inline const QString passwordRuleText = QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.");
inline constexpr int passwordMinimumLength = 8;
// What a field that checks the rule says before anything is typed.
inline const QString passwordRuleHint = QStringLiteral("En az 8 karakter, harf ve rakam");

// None when the password passes, else `passwordRuleText`.
std::optional<QString> passwordRuleError(const QString& password);

// The first administrator's stronger rule: 12 or more UTF-16 units with an upper-case and a
// lower-case letter of the Turkish alphabet (or A–Z), a digit 0–9 and a symbol (anything else
// but white space). Every password it passes also passes the shop's rule. Pure.
inline const QString strongPasswordRuleText = QStringLiteral("En az 12 karakter; büyük/küçük harf, rakam ve özel karakter gerekli");
inline const QString strongPasswordHint = QStringLiteral("12+ karakter, büyük/küçük harf, rakam ve sembol");
inline constexpr int strongPasswordMinimumLength = 12;

// None when the password passes, else `strongPasswordRuleText`.
std::optional<QString> strongPasswordRuleError(const QString& password);

}  // namespace korvala
