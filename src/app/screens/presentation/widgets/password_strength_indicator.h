#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace korvala {

enum class PasswordStrength { empty, weak, medium, strong };

// "PasswordStrength.<member>".
QString toString(PasswordStrength strength);

// Pure; lengths count UTF-16 code units. Advice only: no form refuses a password by it.
PasswordStrength evaluatePasswordStrength(const QString& password);

// What the indicator shows for a password: filled segments (0-3), label, advice and the
// colour of the filled segments and the label (invalid for `empty`: the theme's secondary text).
struct PasswordStrengthLook {
    int filledSegments = 0;
    QString label;
    QString advice;
    QColor colour;
};
PasswordStrengthLook passwordStrengthLook(const QString& password);

// Three segments, a bold label and one line of advice, redrawn by setPassword.
class PasswordStrengthIndicator final : public QWidget {
public:
    explicit PasswordStrengthIndicator(QWidget* parent = nullptr);
    void setPassword(const QString& password);
    const PasswordStrengthLook& look() const { return look_; }

private:
    PasswordStrengthLook look_;
    QWidget* segments_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* advice_ = nullptr;
};

}  // namespace korvala
