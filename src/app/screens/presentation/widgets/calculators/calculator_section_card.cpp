/*
 * Lays out a header row over an empty body and paints the rounded card and its shadow behind them.
 * The colours take two routes: paintEvent() reads the palette each time, while the accent bar and
 * title carry theirs in style sheets that applyColors() must rebuild. That is why changeEvent()
 * watches for palette changes.
 */
#include "presentation/widgets/calculators/calculator_section_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

constexpr int kRadius = 14;
// Room for the soft shadow below the card.
constexpr int kShadow = 3;

}  // namespace

CalculatorSectionCard::CalculatorSectionCard(const QString& title, QColor accentColor, QWidget* parent)
    : QFrame(parent), accent_(accentColor), title_(new QLabel(title, this)) {
    setObjectName(QStringLiteral("calculatorSectionCard"));
    title_->setObjectName(QStringLiteral("calculatorSectionTitle"));
    auto* outer = new QVBoxLayout(this);
    // The lowest pixels of the widget belong to the shadow, so the bottom margin grows by its
    // height to keep the body's distance from the card's edge.
    outer->setContentsMargins(16, 14, 16, 16 + kShadow);
    outer->setSpacing(12);
    header_ = new QHBoxLayout;
    header_->setSpacing(10);
    accentBar_ = new QWidget(this);
    accentBar_->setObjectName(QStringLiteral("calculatorSectionAccent"));
    accentBar_->setAttribute(Qt::WA_StyledBackground);
    accentBar_->setFixedSize(4, 18);
    header_->addWidget(accentBar_);
    header_->addWidget(title_, 1);
    outer->addLayout(header_);
    body_ = new QVBoxLayout;
    body_->setSpacing(10);
    outer->addLayout(body_);
    applyColors();
}

QString CalculatorSectionCard::title() const { return title_->text(); }

// Null just removes the present control. The old one is deleted through the event loop, so it may
// be replaced from within its own signal. The title's stretch pushes the new one to the right end.
void CalculatorSectionCard::setTrailing(QWidget* trailing) {
    if (trailing_) trailing_->deleteLater();
    trailing_ = trailing;
    if (trailing_) header_->addWidget(trailing_, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void CalculatorSectionCard::setAccentColor(QColor color) {
    accent_ = color;
    applyColors();
}

void CalculatorSectionCard::applyColors() {
    // On the two children, not the card: a sheet on the card would reach every field inside it.
    setStyleSheetIfChanged(*accentBar_, QStringLiteral("QWidget { background: %1; border-radius: 2px; }").arg(accent_.name()));
    setStyleSheetIfChanged(*title_, QStringLiteral("QLabel { color: %1; font-weight: 700; }").arg(posColors(this).textPrimary.name()));
}

void CalculatorSectionCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColors();
}

void CalculatorSectionCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the 1-pixel border on the pixel grid, and the bottom is raised to
    // leave room for the shadow.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kShadow);
    painter.setPen(Qt::NoPen);
    QColor shadow = colors.shadow;
    // Painted from the farthest copy to the nearest, each stronger than the one before: a shadow
    // alpha of 0.1 gives about 0.05, 0.08 and 0.16 at offsets 3, 2 and 1. The card then covers
    // their middle, leaving the soft edge.
    for (int i = kShadow; i >= 1; --i) {
        shadow.setAlphaF(std::min(1.0f, colors.shadow.alphaF() * 1.6f / static_cast<float>(i)));
        painter.setBrush(shadow);
        painter.drawRoundedRect(card.translated(0, i), kRadius, kRadius);
    }
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.card);
    painter.drawRoundedRect(card, kRadius, kRadius);
}

}  // namespace korvala
