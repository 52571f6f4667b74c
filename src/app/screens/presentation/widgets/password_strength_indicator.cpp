/*
 * Rates a password and shows the result as three bar segments, a label and a line of advice. The
 * rating gives a level, and passwordStrengthLook turns it into segment count, texts and colour,
 * letting the form rule's refusal replace the advice. PasswordStrengthIndicator stores that look,
 * not the password, and the segment row reads it through a reference each time it paints.
 */
#include "presentation/widgets/password_strength_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/utils/password_rule.h"

namespace korvala {

namespace {

const QString kTurkishLetters = QStringLiteral("ÇĞİÖŞÜçğıöşü");

// Knows the ASCII letters and the twelve Turkish ones; another letter, such as é, counts as a
// symbol in the rating.
bool isLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || kTurkishLetters.contains(c);
}
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

constexpr int kSegmentHeight = 4;
constexpr int kSegmentGap = 6;

// The bar row paints itself so the segments follow the widget's width.
class SegmentRow final : public QWidget {
public:
    // The owner is also the Qt parent and deletes the row, so the reference lasts as long as the
    // row paints.
    explicit SegmentRow(PasswordStrengthIndicator& owner) : QWidget(&owner), owner_(owner) {
        setFixedHeight(kSegmentHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const PosColorPalette& colours = posColors(this);
        // Three bars and two gaps fill the row: at 312 wide each bar is (312 - 12) / 3 = 100,
        // starting at 0, 106 and 212.
        const double width = (this->width() - 2.0 * kSegmentGap) / 3.0;
        for (int i = 0; i < 3; ++i) {
            const QRectF bar(i * (width + kSegmentGap), 0, width, kSegmentHeight);
            QPainterPath path;
            path.addRoundedRect(bar, kSegmentHeight / 2.0, kSegmentHeight / 2.0);
            // With no filled segment the look's colour is not used, so the empty look can leave it
            // invalid.
            painter.fillPath(path, i < owner_.look().filledSegments ? owner_.look().colour : colours.border);
        }
    }

private:
    const PasswordStrengthIndicator& owner_;
};

}  // namespace

QString toString(PasswordStrength strength) {
    switch (strength) {
        case PasswordStrength::empty: return QStringLiteral("PasswordStrength.empty");
        case PasswordStrength::weak: return QStringLiteral("PasswordStrength.weak");
        case PasswordStrength::medium: return QStringLiteral("PasswordStrength.medium");
        case PasswordStrength::strong: return QStringLiteral("PasswordStrength.strong");
    }
    return {};
}

// "abcdef" is weak, "abc123" and "abcdefgh" are medium, "abcd123!" and "abcde12345" are strong.
PasswordStrength evaluatePasswordStrength(const QString& password) {
    const QString trimmed = password.trimmed();
    if (trimmed.isEmpty()) return PasswordStrength::empty;
    // Outer spaces do not help to reach 6 characters, but the checks after this one use the text
    // as typed, spaces included.
    if (trimmed.size() < 6) return PasswordStrength::weak;
    bool hasLetter = false;
    bool hasDigit = false;
    bool hasSymbol = false;
    for (const QChar c : password) {
        if (isLetter(c)) {
            hasLetter = true;
        } else if (isDigit(c)) {
            // Whitespace belongs to no class, so it adds length only.
            hasDigit = true;
        } else if (!c.isSpace()) {
            hasSymbol = true;
        }
    }
    const qsizetype length = password.size();
    // Below 8 characters both a letter and a digit are needed to leave weak; from 8 on, one kind
    // alone gives medium.
    if (length < 8 && (!hasLetter || !hasDigit)) return PasswordStrength::weak;
    if (length >= 10 && hasLetter && hasDigit) return PasswordStrength::strong;
    // Matters for lengths 8 and 9, where a symbol makes up for the missing length.
    if (length >= 8 && hasLetter && hasDigit && hasSymbol) return PasswordStrength::strong;
    return PasswordStrength::medium;
}

PasswordStrengthLook passwordStrengthLook(const QString& password) {
    // The bar is advice; the hint names the rule the forms refuse by, whatever the bar says.
    const std::optional<QString> refusal = passwordRuleError(password);
    switch (evaluatePasswordStrength(password)) {
        case PasswordStrength::empty:
            // An empty field shows the rule itself instead of a refusal, and its invalid colour
            // makes setPassword use the secondary text colour.
            return {0, passwordRuleHint, passwordRuleText, {}};
        case PasswordStrength::weak:
            return {1, QStringLiteral("Şifre: Zayıf"),
                    refusal ? *refusal : QStringLiteral("İpucu: Harf ve rakamı birlikte kullanmanız önerilir."),
                    PosFixedColors::dangerRed};
        case PasswordStrength::medium:
            return {2, QStringLiteral("Şifre: Orta"),
                    refusal ? *refusal : QStringLiteral("Kullanım için yeterli; isterseniz uzatarak güçlendirebilirsiniz."),
                    PosFixedColors::warningAmber};
        case PasswordStrength::strong:
            return {3, QStringLiteral("Şifre: Güçlü"),
                    refusal ? *refusal : QStringLiteral("Harika! Tahmin edilmesi zor bir şifre oluşturdunuz."),
                    PosFixedColors::brandGreen};
    }
    return {};
}

PasswordStrengthIndicator::PasswordStrengthIndicator(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    segments_ = new SegmentRow(*this);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("strengthLabel"));
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    // The row takes the spare width, so the segments shrink when the label's text grows.
    row->addWidget(segments_, 1, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    advice_ = new QLabel(this);
    advice_->setObjectName(QStringLiteral("strengthAdvice"));
    advice_->setProperty("posRole", QStringLiteral("secondaryText"));
    advice_->setWordWrap(true);
    column->addWidget(advice_);
    // Must come last, as it writes to the labels and the row created above; it also gives the
    // widget its empty look.
    setPassword({});
}

void PasswordStrengthIndicator::setPassword(const QString& password) {
    look_ = passwordStrengthLook(password);
    label_->setText(look_.label);
    advice_->setText(look_.advice);
    const QColor colour = look_.colour.isValid() ? look_.colour : posColors(this).textSecondary;
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    // The labels repaint when their text changes, but the row draws from `look_` and has to be
    // told.
    segments_->update();
}

}  // namespace korvala
