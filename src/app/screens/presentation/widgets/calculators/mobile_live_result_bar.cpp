/*
 * Paints the live result of a calculator by hand and leaves the button on its right to a real
 * child widget. setContent stores three strings and schedules a repaint; paintEvent then lays them
 * out in the space left of the button, so the layout decides how far the text may run. The size
 * hints are built from the same fonts and shadow height that the painting uses, and have to change
 * together with it.
 */
#include "presentation/widgets/calculators/mobile_live_result_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/calculators/calculator_colors.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

// This strip at the top belongs to the widget, so margins, size hints and painting each have to
// count it.
constexpr int kShadow = 6;
constexpr int kPadding = 14;

}  // namespace

MobileLiveResultBar::MobileLiveResultBar(QWidget* parent)
    : QFrame(parent), details_(new QPushButton(QStringLiteral("Detaya Git  \u2193"), this)) {
    setObjectName(QStringLiteral("mobileLiveResultBar"));
    details_->setObjectName(QStringLiteral("mobileLiveResultDetails"));
    details_->setCursor(Qt::PointingHandCursor);
    details_->setAutoDefault(false);
    details_->setFixedHeight(40);
    auto* layout = new QHBoxLayout(this);
    // Starting below the shadow centres the button in the bar proper: 6 + 10 + 40 + 10 gives 66,
    // the least height sizeHint returns.
    layout->setContentsMargins(kPadding, kShadow + 10, kPadding, 10);
    layout->addStretch(1);
    layout->addWidget(details_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(details_, &QPushButton::clicked, this, &MobileLiveResultBar::detailsRequested);
    applyColors();
}

void MobileLiveResultBar::setContent(const QString& label, const QString& value, const QString& subtitle) {
    // Equal content returns early, so a caller may pass its result on each state change without
    // causing a repaint.
    if (label == label_ && value == value_ && subtitle == subtitle_) return;
    label_ = label;
    value_ = value;
    subtitle_ = subtitle;
    update();
}

// The three fonts scale the widget's own point size: at 10 pt the label gets 8.5, the value 16 and
// the subtitle 9.
QFont MobileLiveResultBar::labelFont() const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::Bold);
    return font;
}

QFont MobileLiveResultBar::valueFont() const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setWeight(QFont::ExtraBold);
    return font;
}

QFont MobileLiveResultBar::subtitleFont() const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

QSize MobileLiveResultBar::sizeHint() const {
    const int text = QFontMetrics(labelFont()).height() + QFontMetrics(valueFont()).height();
    return {400, kShadow + 20 + std::max(text, 40)};
}

// The 120 pixels cover the margins too: less 14 on each side and the 12 pixel gap, 80 remain for
// text.
QSize MobileLiveResultBar::minimumSizeHint() const { return {details_->sizeHint().width() + 120, sizeHint().height()}; }

void MobileLiveResultBar::applyColors() {
    const PosColorPalette& colors = posColors(this);
    setStyleSheetIfChanged(*details_, QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                                     " font-weight: 700; padding: 0 14px; }"
                                                     "QPushButton:focus { border: 2px solid %2; }")
                                          .arg(colors.success.tint.name(), calculatorGreen(this).name()));
}

void MobileLiveResultBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The painted colors are read afresh in paintEvent; the button's style sheet holds fixed color
    // names and has to be rebuilt.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColors();
}

void MobileLiveResultBar::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The upward shadow fades towards the content above.
    QLinearGradient shadow(0, 0, 0, kShadow);
    QColor dark = colors.shadow;
    // Doubling may pass full opacity, hence the cap: 0.2 becomes 0.4, while 0.6 stops at 1.
    dark.setAlphaF(std::min(1.0f, dark.alphaF() * 2));
    QColor clear = dark;
    clear.setAlpha(0);
    shadow.setColorAt(0, clear);
    shadow.setColorAt(1, dark);
    painter.fillRect(QRect(0, 0, width(), kShadow), shadow);
    const QRect bar(0, kShadow, width(), height() - kShadow);
    painter.fillRect(bar, colors.surface);
    painter.fillRect(QRect(0, kShadow, width(), 1), colors.border);

    // Read from the laid-out button, so a wider button caption shortens the texts by itself.
    const int textRight = details_->geometry().left() - 12;
    const QFontMetrics labelMetrics(labelFont());
    const QFontMetrics valueMetrics(valueFont());
    const int top = bar.top() + (bar.height() - labelMetrics.height() - valueMetrics.height()) / 2;
    painter.setFont(labelFont());
    painter.setPen(calculatorGreen(this));
    painter.drawText(QRect(kPadding, top, textRight - kPadding, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(label_, Qt::ElideRight, textRight - kPadding));
    const int valueWidth = std::min(valueMetrics.horizontalAdvance(value_) + 2, textRight - kPadding);
    const QRect valueBox(kPadding, top + labelMetrics.height(), valueWidth, valueMetrics.height());
    painter.setFont(valueFont());
    painter.setPen(colors.textPrimary);
    painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter, value_);
    // A value that fills the whole room ends at textRight - 1, which puts this start 9 pixels past
    // the limit, and the subtitle is left out.
    const int subtitleLeft = valueBox.right() + 10;
    if (subtitleLeft < textRight) {
        const QFontMetrics subtitleMetrics(subtitleFont());
        painter.setFont(subtitleFont());
        painter.setPen(colors.textSecondary);
        painter.drawText(QRect(subtitleLeft, valueBox.top(), textRight - subtitleLeft, valueBox.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, textRight - subtitleLeft));
    }
}

}  // namespace korvala
