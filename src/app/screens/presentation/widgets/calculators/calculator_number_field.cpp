/*
 * A line edit that draws its own box, floating label and unit beneath the text QLineEdit paints.
 * The validator strips foreign characters before the text is accepted, and what the user typed
 * then leaves through edited(). Text margins keep the value clear of the label and unit, so
 * whatever changes either one must recompute them. The decoration is cached as a picture under a
 * key made of the things it depends on, and the cached copy is laid down before the base class
 * paints text, selection and cursor.
 */
#include "presentation/widgets/calculators/calculator_number_field.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/calculators/calculator_colors.h"

namespace korvala {

namespace {

// ASCII digits alone count here, so digits of other scripts, which QChar::isDigit() would accept,
// are dropped too.
bool isNumberCharacter(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u','; }

constexpr int kPaddingX = 12;
constexpr int kLabelTop = 6;

// Takes the field's bold value font and returns a lighter copy at 72 percent: an 11-point value
// gets a label of about 7.9 points.
QFont labelFont(const QFont& base) {
    QFont font = base;
    font.setBold(false);
    font.setWeight(QFont::Medium);
    font.setPointSizeF(base.pointSizeF() * 0.72);
    return font;
}

QFont suffixFont(const QFont& base) {
    QFont font = labelFont(base);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

// Rewrites the input in place and accepts whatever remains, even an empty text or several
// separators; making sense of the number is left to the reader of the text. The cursor moves back
// by the characters dropped before it: "12 kg" with the cursor at 5 becomes "12" with the cursor
// at 2.
QValidator::State CalculatorNumberValidator::validate(QString& input, int& position) const {
    QString kept;
    kept.reserve(input.size());
    int keptBeforeCursor = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (!isNumberCharacter(input.at(i))) continue;
        kept += input.at(i);
        if (i < position) ++keptBeforeCursor;
    }
    input = kept;
    position = keptBeforeCursor;
    return Acceptable;
}

CalculatorNumberField::CalculatorNumberField(Config config, QWidget* parent)
    : QLineEdit(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("calculatorNumberField"));
    setValidator(new CalculatorNumberValidator(this));
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setAccessibleName(config_.label);
    // The box, label and unit are painted here; the application's sheet clears its own line-edit
    // box for this property. A sheet or palette per field would cost each field a style
    // resolution of its own, a third of the page's first build. The bundled fonts' digits are
    // tabular already.
    setProperty("calculatorField", true);
    setFrame(false);
    // The font comes before the margins because updateMargins() derives the label and unit sizes
    // from it.
    QFont value = font();
    value.setBold(true);
    value.setPointSizeF(value.pointSizeF() * (config_.dense ? 1.0 : 1.1));
    setFont(value);
    setFixedHeight(fieldHeight());
    updateMargins();
    // textEdited fires for user edits and not for setText(), so a value set through showText()
    // does not come back as an edit.
    connect(this, &QLineEdit::textEdited, this, &CalculatorNumberField::edited);
}

int CalculatorNumberField::fieldHeight() const { return config_.dense ? 46 : 54; }

// Without a label the value is centred in the full height; with one it is centred below the
// label's line. On the right the text stops 6 pixels before the unit's box, which itself ends 12
// pixels from the edge.
void CalculatorNumberField::updateMargins() {
    const int top = config_.label.isEmpty() ? 0 : QFontMetrics(labelFont(font())).height() + 2;
    const int right = config_.suffix.isEmpty() ? kPaddingX : suffixBox().width() + kPaddingX + 6;
    setTextMargins(kPaddingX, top, right, 0);
}

// The width comes from the text and font alone, so the margins and size hints can use it before
// the field has been laid out; the position is right once the field has its width. For a 14-pixel
// unit in a 200-pixel field the box is 28 wide and starts at 160.
QRect CalculatorNumberField::suffixBox() const {
    const QFontMetrics metrics(suffixFont(font()));
    const int width = metrics.horizontalAdvance(config_.suffix) + 14;
    const int height = metrics.height() + 6;
    return QRect(this->width() - kPaddingX - width, (fieldHeight() - height) / 2, width, height);
}

void CalculatorNumberField::setLabel(const QString& label) {
    if (label == config_.label) return;
    config_.label = label;
    setAccessibleName(label);
    updateMargins();
    update();
}

void CalculatorNumberField::setSuffix(const QString& suffix) {
    if (suffix == config_.suffix) return;
    config_.suffix = suffix;
    updateMargins();
    // Both size hints include the unit's box, so the layout has to ask for them again.
    updateGeometry();
    update();
}

void CalculatorNumberField::showText(const QString& text) {
    if (this->text() != text) setText(text);
}

// Label and value stand above each other, so the wider of the two lines decides. The sample number
// reserves room for six digits and two decimals whatever the current text is.
QSize CalculatorNumberField::sizeHint() const {
    const int suffixWidth = config_.suffix.isEmpty() ? 0 : suffixBox().width() + 6;
    const int labelWidth = QFontMetrics(labelFont(font())).horizontalAdvance(config_.label);
    const int valueWidth = fontMetrics().horizontalAdvance(QStringLiteral("000.000,00"));
    return {2 * kPaddingX + std::max(labelWidth, valueWidth + suffixWidth), fieldHeight()};
}

QSize CalculatorNumberField::minimumSizeHint() const {
    const int suffixWidth = config_.suffix.isEmpty() ? 0 : suffixBox().width() + 6;
    return {2 * kPaddingX + suffixWidth + fontMetrics().horizontalAdvance(QStringLiteral("0000")), fieldHeight()};
}

void CalculatorNumberField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (text().isEmpty()) return;
    // After the click that brought focus has placed the cursor; dropped if the field went away
    // or lost focus meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus()) setSelection(0, static_cast<int>(text().size()));
        },
        Qt::QueuedConnection);
}

void CalculatorNumberField::paintDecoration(QPainter& painter) const {
    // The theme is read from the parent: the sheet's transparent background sets this field's
    // own window colour to transparent black, which reads as dark.
    const QWidget* context = parentWidget() ? parentWidget() : this;
    const PosColorPalette& colors = posColors(context);
    const bool focused = hasFocus();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width, so the whole stroke stays inside the widget: the 2-pixel focus line
    // needs 1, the 1-pixel border 0.5.
    const qreal inset = focused ? 1.0 : 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(focused ? calculatorGreen(context) : colors.border, focused ? 2.0 : 1.0));
    painter.setBrush(isEnabled() ? colors.surface : colors.mutedSurface);
    painter.drawRoundedRect(box, 10, 10);
    if (!config_.label.isEmpty()) {
        const QFont font = labelFont(this->font());
        painter.setFont(font);
        painter.setPen(focused ? calculatorGreen(context) : colors.textSecondary);
        // The label ends before the unit's box, since the box is centred in the field's height and
        // can reach up into the label's line.
        const int labelWidth = width() - 2 * kPaddingX - (config_.suffix.isEmpty() ? 0 : suffixBox().width() + 6);
        const QString text = QFontMetrics(font).elidedText(config_.label, Qt::ElideRight, labelWidth);
        painter.drawText(QRect(kPaddingX, kLabelTop, labelWidth, QFontMetrics(font).height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
    }
    if (!config_.suffix.isEmpty()) {
        const QRect suffix = suffixBox();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.chipFill);
        painter.drawRoundedRect(suffix, 6, 6);
        painter.setFont(suffixFont(font()));
        painter.setPen(colors.textSecondary);
        painter.drawText(suffix, Qt::AlignCenter, config_.suffix);
    }
}

void CalculatorNumberField::paintEvent(QPaintEvent* event) {
    // The box, label and unit change with focus, size, theme and font only, not with typing:
    // drawn once into a picture and copied on every keystroke's repaint.
    const QWidget* context = parentWidget() ? parentWidget() : this;
    // Whatever paintDecoration() reads must be part of this key, or an outdated picture stays on
    // screen. The three strings go in last and in a single arg() call, so a percent sign in a
    // label or unit is not taken for a placeholder.
    const QString key = QStringLiteral("%1x%2|%3%4|%5|%6|%7|%8|%9")
                            .arg(width())
                            .arg(height())
                            .arg(hasFocus())
                            .arg(isEnabled())
                            .arg(isDarkMode(context))
                            .arg(devicePixelRatioF())
                            .arg(config_.label, config_.suffix, font().key());
    if (key != decorationKey_) {
        // The picture holds device pixels while painting uses logical ones: a field of 200 by 54
        // at a ratio of 1.5 gets 300 by 81. Without the ratio set on it, it would be drawn too
        // large and blurred.
        decoration_ = QPixmap(size() * devicePixelRatioF());
        decoration_.setDevicePixelRatio(devicePixelRatioF());
        // A new pixmap starts with undefined content, which would show outside the rounded
        // corners.
        decoration_.fill(Qt::transparent);
        QPainter painter(&decoration_);
        paintDecoration(painter);
        decorationKey_ = key;
    }
    {
        // The inner scope ends this painter before the base class opens its own; two painters
        // cannot be active on one widget at a time.
        QPainter painter(this);
        painter.drawPixmap(0, 0, decoration_);
    }
    QLineEdit::paintEvent(event);
}

}  // namespace korvala
