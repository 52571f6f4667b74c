/*
 * Pins down how a password is rated and how the indicator presents that rating. The first test
 * feeds evaluatePasswordStrength() with passwords on both sides of each limit; the second passes
 * some through PasswordStrengthIndicator and reads segments, label, advice and colour from look().
 * The rating and the rule behind the advice are separate, so a password can reach medium and still
 * break the rule.
 */
#include <gtest/gtest.h>

#include "domain/utils/password_rule.h"
#include "presentation/widgets/password_strength_indicator.h"

namespace korvala {
namespace {

TEST(PasswordStrengthTest, EveryRuleAsOneTable) {
    struct Case {
        const char* name;
        QString password;
        PasswordStrength expected;
    };
    // Blanks at the ends do not count towards the first limit of six but do count towards eight
    // and ten. "   abc1    " has 11 characters around a core of 4 and stays weak, while "  abc123
    // " has a core of 6 and 10 in all and is strong. Eight characters reach medium even without a
    // digit. Strong takes letters and digits with either ten characters or eight and a symbol.
    // Turkish letters count as letters; é counts as a symbol.
    const Case cases[] = {
        {"empty", QString(), PasswordStrength::empty},
        {"blanks only", QStringLiteral("   \t "), PasswordStrength::empty},
        {"five letters and digits", QStringLiteral("ab12c"), PasswordStrength::weak},
        {"six letters no digit", QStringLiteral("abcdef"), PasswordStrength::weak},
        {"six digits no letter", QStringLiteral("123456"), PasswordStrength::weak},
        {"six mixed", QStringLiteral("abc123"), PasswordStrength::medium},
        {"eight digits only", QStringLiteral("12345678"), PasswordStrength::medium},
        {"eight mixed no symbol", QStringLiteral("abcd1234"), PasswordStrength::medium},
        {"eight mixed with symbol", QStringLiteral("abc-1234"), PasswordStrength::strong},
        {"ten mixed", QStringLiteral("abcde12345"), PasswordStrength::strong},
        {"nine mixed", QStringLiteral("abcde1234"), PasswordStrength::medium},
        {"turkish letters count", QStringLiteral("şğıöçü12"), PasswordStrength::medium},
        {"turkish capitals with digit, ten", QStringLiteral("ŞĞİÖÇÜ1234"), PasswordStrength::strong},
        {"accented non-turkish is a symbol", QStringLiteral("abcé1234"), PasswordStrength::strong},
        {"only accented letters and digits, seven", QStringLiteral("éééé123"), PasswordStrength::weak},
        {"padded short core stays weak", QStringLiteral("   abc1    "), PasswordStrength::weak},
        {"blanks reach ten around six", QStringLiteral("  abc123  "), PasswordStrength::strong},
        {"inner blank is no symbol", QStringLiteral("abcd 123"), PasswordStrength::medium},
        {"blanks reach eight around six no digit", QStringLiteral(" abcdef "), PasswordStrength::medium},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Comparing the texts lets a failure print the level's name. It relies on toString()
        // giving each level a different text.
        EXPECT_EQ(toString(evaluatePasswordStrength(item.password)), toString(item.expected));
    }
}

TEST(PasswordStrengthTest, IndicatorShowsSegmentsLabelAdviceAndColours) {
    struct Case {
        QString password;
        int segments;
        QString label;
        QString advice;
        QString colour;  // empty: the theme's secondary text
    };
    const QString rule = QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.");
    // Whatever the bar says, the advice names the rule while the password breaks it.
    const Case cases[] = {
        {QStringLiteral("  "), 0, passwordRuleHint, rule, QString()},
        {QStringLiteral("ab12"), 1, QStringLiteral("Şifre: Zayıf"), rule, QStringLiteral("#dc2626")},
        {QStringLiteral("abc123"), 2, QStringLiteral("Şifre: Orta"), rule, QStringLiteral("#d97706")},
        {QStringLiteral("abcdefgh"), 2, QStringLiteral("Şifre: Orta"), rule, QStringLiteral("#d97706")},
        {QStringLiteral("abcd1234"), 2, QStringLiteral("Şifre: Orta"),
         QStringLiteral("Kullanım için yeterli; isterseniz uzatarak güçlendirebilirsiniz."), QStringLiteral("#d97706")},
        {QStringLiteral("abcde12345"), 3, QStringLiteral("Şifre: Güçlü"),
         QStringLiteral("Harika! Tahmin edilmesi zor bir şifre oluşturdunuz."), QStringLiteral("#11875d")},
    };
    // One indicator goes through all rows, so setPassword() must replace everything the previous
    // password left, including the colour.
    PasswordStrengthIndicator indicator;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.password.toStdString());
        indicator.setPassword(item.password);
        EXPECT_EQ(indicator.look().filledSegments, item.segments);
        EXPECT_EQ(indicator.look().label, item.label);
        EXPECT_EQ(indicator.look().advice, item.advice);
        // An invalid QColor would give its name as "#000000", so it is turned into an empty text
        // to keep "no colour of its own" apart from black.
        EXPECT_EQ(indicator.look().colour.isValid() ? indicator.look().colour.name() : QString(), item.colour);
    }
}

}  // namespace
}  // namespace korvala
