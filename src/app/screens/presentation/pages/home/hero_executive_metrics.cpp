/*
 * Paints the headline cards and lays them out in a grid that follows the band's width.
 * HeroExecutiveMetrics takes ready texts from home_view::metricCards, pairs them by index with a
 * glyph and an accent, and builds the four cards once; a resize then moves the same widgets
 * between grid cells. Label and dot colours are fixed when a card is built, while its surface,
 * border and the opacity of its bar follow the palette at each paint.
 */
#include "presentation/pages/home/hero_executive_metrics.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/home_view_model.h"
#include "presentation/pages/home/home_card_frame.h"
#include "presentation/widgets/elided_label.h"

namespace korvala {

namespace {

// Index 1 takes the palette's accent as it is. The fixed colours are the same in both themes, so
// they are brightened on a dark one: lighter(140) multiplies the HSV value by 1.4.
QColor accentOf(int index, const PosColorPalette& colors) {
    switch (index) {
        case 0: return colors.isDark ? PosFixedColors::brandGreen.lighter(140) : PosFixedColors::brandGreen;
        case 1: return colors.accent;
        case 2: return colors.isDark ? PosFixedColors::warningAmber.lighter(130) : PosFixedColors::warningAmber;
        default: return colors.isDark ? PosFixedColors::infoBlue.lighter(140) : PosFixedColors::infoBlue;
    }
}

// Shares its index with accentOf and with the texts of metricCards, so a change of card order has
// to be made in all three.
const std::array<QString, 4> kGlyphs{QStringLiteral("₺"), QStringLiteral("▤"), QStringLiteral("➜"), QStringLiteral("≡")};

}  // namespace

KorvalaMetricCard::KorvalaMetricCard(const QString& title, const QString& value, const QString& subLine, const QString& glyph,
                                     const QColor& accent, QWidget* parent)
    : QWidget(parent), accent_(accent) {
    setObjectName(QStringLiteral("metricCard"));
    const PosColorPalette& colors = posColors(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    title_ = homeLabel(this, title, colors.textSecondary, true, 0.85);
    top->addWidget(title_, 1);
    top->addWidget(homeGlyphBadge(this, glyph, accent, 30));
    column->addLayout(top);
    value_ = homeLabel(this, value, colors.textPrimary, true, 1.7);
    // Starts from the label's own font, so the 1.7 scale from homeLabel is kept and only the
    // weight changes.
    QFont figures = value_->font();
    figures.setWeight(QFont::ExtraBold);
    value_->setFont(figures);
    column->addWidget(value_);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    auto* dot = new QWidget(this);
    dot->setFixedSize(6, 6);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(accent.name()));
    bottom->addWidget(dot);
    subLine_ = homeLabel(this, subLine, colors.textMuted, false, 0.9);
    bottom->addWidget(subLine_, 1);
    column->addLayout(bottom);
    setMinimumWidth(0);
}

void KorvalaMetricCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(outline, colors.card);
    // The clip gives the square bar the card's round top corners. It is lifted before the border
    // is drawn, which would otherwise lose the outer half of its line, and the border comes last
    // to lie over the bar.
    painter.setClipPath(outline);
    QColor bar = accent_;
    if (colors.isDark) bar.setAlphaF(0.7f);
    painter.fillRect(QRect(0, 0, width(), 4), bar);
    painter.setClipping(false);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(outline);
}

HeroExecutiveMetrics::HeroExecutiveMetrics(const DashboardSummary& summary, const DashboardOrderSummary& orders,
                                           bool isWideBody, QWidget* parent, bool showsMoney)
    : QWidget(parent), isWideBody_(isWideBody), grid_(new QGridLayout(this)),
      arrangement_(HomeLayout::metricsArrangement(isWideBody, 0)) {
    setObjectName(QStringLiteral("heroExecutiveMetrics"));
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(12);
    const PosColorPalette& colors = posColors(parent ? parent : this);
    const std::array<home_view::MetricCardText, 4> texts = home_view::metricCards(summary, orders, showsMoney);
    for (int i = 0; i < 4; ++i) {
        const auto& text = texts[static_cast<std::size_t>(i)];
        cards_[static_cast<std::size_t>(i)] =
            new KorvalaMetricCard(text.title, text.value, text.subLine, kGlyphs[static_cast<std::size_t>(i)], accentOf(i, colors), this);
    }
    arrangement_ = HomeLayout::MetricsArrangement::stacked;
    // The band has no real width yet, so this is a first guess; resizeEvent arranges again with
    // the true width.
    arrange(isWideBody ? HomeLayout::wideBodyWidth : 0);
}

void HeroExecutiveMetrics::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// Returns early while the arrangement stays the same, so a resize within one arrangement moves no
// card. The count test lets the constructor's call through: the grid is still empty then, whatever
// arrangement_ holds.
void HeroExecutiveMetrics::arrange(int width) {
    const HomeLayout::MetricsArrangement next = HomeLayout::metricsArrangement(isWideBody_, width);
    if (next == arrangement_ && grid_->count() == 4) return;
    arrangement_ = next;
    // removeWidget takes a card out of the layout only. It stays a child of this widget and is
    // placed again below.
    for (KorvalaMetricCard* card : cards_) grid_->removeWidget(card);
    // Stretch belongs to the column, not to the card. Without the reset, going from four columns
    // to two would leave columns 2 and 3 empty but still claiming half the width.
    for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, 0);
    for (int i = 0; i < 4; ++i) {
        const auto [row, column] = HomeLayout::metricCell(next, i);
        grid_->addWidget(cards_[static_cast<std::size_t>(i)], row, column, Qt::AlignTop);
        grid_->setColumnStretch(column, 1);
    }
}

}  // namespace korvala
