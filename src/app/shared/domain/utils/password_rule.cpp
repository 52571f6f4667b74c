#include "domain/utils/password_rule.h"

#include <QList>

namespace korvala {

std::optional<QString> passwordRuleError(const QString& password) {
    // Code points, so a letter outside the basic plane counts once.
    const QList<uint> characters = password.toUcs4();
    bool hasLetter = false;
    bool hasDigit = false;
    for (const uint c : characters) {
        if (QChar::isLetter(c)) hasLetter = true;
        if (QChar::isDigit(c)) hasDigit = true;
    }
    if (characters.size() < passwordMinimumLength || !hasLetter || !hasDigit) return passwordRuleText;
    return std::nullopt;
}

}  // namespace korvala
