#pragma once

#include <QString>
#include <optional>

namespace korvala {

// The shop's one rule for a new password, wherever one is set (sign-up, recovery, the first
// administrator, a change, a user account): at least 8 characters, a letter and a digit.
// Counted on the text exactly as typed: blanks count and nothing is trimmed. Pure.
inline const QString passwordRuleText = QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.");
inline constexpr int passwordMinimumLength = 8;

// None when the password passes, else `passwordRuleText`.
std::optional<QString> passwordRuleError(const QString& password);

}  // namespace korvala
