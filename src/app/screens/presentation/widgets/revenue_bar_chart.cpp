/*
 * Draws daily revenue as bars with a grid, date labels and a tooltip on the selected day, or a
 * notice when there are no days. Setting the days restarts an animation that moves `growth_` from
 * 0 to 1, and each step asks for a repaint. The paint event computes the geometry afresh from the
 * days, the widget's size and `growth_`, so no positions are stored. Mouse and keyboard both write
 * the one `selected_` index, which the next paint reads.
 */
#include "presentation/widgets/revenue_bar_chart.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/report_tabs_model.h"

namespace korvala {

namespace {

// Starts from the widget's own font, so the family follows the application and only size and
// weight differ. Labels and tooltip measure and draw with the same font, or the boxes would not
// fit the text.
QFont chartLabelFont(const QWidget* widget, bool bold) {
    QFont font = widget->font();
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

}  // namespace

RevenueBarChart::RevenueBarChart(std::vector<DailyRevenue> days, int height, QColor barColour, QColor debtColour,
                                 QWidget* parent)
    : QWidget(parent), days_(std::move(days)), emptyHeight_(height), barColour_(barColour), debtColour_(debtColour) {
    setObjectName(QStringLiteral("revenueBarChart"));
    setFocusPolicy(Qt::StrongFocus);
    // With tracking on, move events arrive without a pressed button, which is what lets the
    // selection follow a hovering pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(days_.empty() ? emptyHeight_ : chartHeight);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(600);
    // Fast at first, then slowing: after 300 of the 600 ms the value is 1 - 0.5³ = 0.875.
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setGrowth(value.toDouble()); });
    // Must come after the animation is set up, as it stops and starts it.
    restartGrowth();
}

// The fixed height depends on whether there are days, so it is chosen again before the growth
// restarts.
void RevenueBarChart::setDays(std::vector<DailyRevenue> days) {
    days_ = std::move(days);
    setFixedHeight(days_.empty() ? emptyHeight_ : chartHeight);
    restartGrowth();
}

// The stop is needed because starting an animation that already runs has no effect; the new days
// would otherwise join the old run midway. With no days it stays stopped and only the repaint is
// asked for.
void RevenueBarChart::restartGrowth() {
    animation_->stop();
    growth_ = 0;
    if (!days_.empty()) animation_->start();
    update();
}

void RevenueBarChart::setGrowth(double growth) {
    growth_ = growth;
    update();
}

// Keeps the same choice of height as `setFixedHeight`. The width of 600 is only a wish, as the
// horizontal policy is expanding.
QSize RevenueBarChart::sizeHint() const { return {600, days_.empty() ? emptyHeight_ : chartHeight}; }

// Places icon and text around the middle. At a height of 300 the icon box runs from 110 to 162 and
// the text box starts at 170.
void RevenueBarChart::paintEmpty(QPainter& painter) {
    const PosColorPalette& colors = posColors(this);
    QFont icon = font();
    icon.setPixelSize(48);
    painter.setFont(icon);
    painter.setPen(colors.textMuted);
    const QRectF iconBox(0, height() / 2.0 - 40, width(), 52);
    painter.drawText(iconBox, Qt::AlignCenter, QStringLiteral("▮"));
    painter.setFont(font());
    painter.setPen(colors.textSecondary);
    painter.drawText(QRectF(0, iconBox.bottom() + 8, width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Veri yok"));
}

void RevenueBarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (days_.empty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintEmpty(painter);
        return;
    }
    // Bars and grid are axis-aligned: smoothing their small corners costs most of a frame of
    // the growth with three months of days. Text keeps its own smoothing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const report_tabs::BarChartGeometry geometry = report_tabs::layoutBarChart(days_, size(), growth_);
    // A blank geometry ends the paint here, before even the grid is drawn.
    if (geometry.isBlank()) return;
    const PosColorPalette& colors = posColors(this);
    const double left = report_tabs::BarChartGeometry::leftMargin;
    const double right = width() - report_tabs::BarChartGeometry::rightMargin;
    const QFont font = chartLabelFont(this, false);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const auto& line : geometry.grid) {
        painter.setPen(QPen(colors.divider, 1));
        painter.drawLine(QPointF(left, line.y), QPointF(right, line.y));
        const double labelWidth = metrics.horizontalAdvance(line.label);
        painter.setPen(colors.textSecondary);
        // The label's right edge lies 4 before the start of the grid, and its middle is on the
        // line.
        painter.drawText(QRectF(left - labelWidth - 4, line.y - metrics.height() / 2, labelWidth, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, line.label);
    }
    painter.setPen(QPen(colors.border, 1));
    painter.drawLine(QPointF(left, geometry.baseY), QPointF(right, geometry.baseY));

    QColor faded = barColour_;
    // An opacity of 0.8 equals the 204 of 255 used for the debt below. Only the selected bar is
    // drawn at its full colour.
    faded.setAlphaF(0.8);
    QColor debt = debtColour_;
    debt.setAlpha(204);
    const QFont tipFont = chartLabelFont(this, true);
    const QFontMetricsF tipMetrics(tipFont);
    for (int i = 0; i < static_cast<int>(geometry.bars.size()); ++i) {
        // Bar `i` stands for `days_[i]`; the tooltip relies on the geometry keeping the order of
        // the days.
        const auto& bar = geometry.bars[static_cast<std::size_t>(i)];
        const bool isSelected = selected_ == i;
        if (!bar.rect.isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isSelected ? barColour_ : faded);
            painter.drawRoundedRect(bar.rect, 3, 3);
            // Painted after the bar, so the debt part lies over it.
            if (!bar.debt.isEmpty()) {
                painter.setBrush(debt);
                painter.drawRoundedRect(bar.debt, 3, 3);
            }
        }
        // Date labels don't depend on the bar, so a day without a visible bar can still carry one.
        // An empty label is skipped.
        if (!bar.dateLabel.isEmpty()) {
            painter.setFont(font);
            painter.setPen(colors.textSecondary);
            const double labelWidth = metrics.horizontalAdvance(bar.dateLabel);
            painter.drawText(QRectF(bar.centreX - labelWidth / 2, geometry.baseY + 4, labelWidth, metrics.height()),
                             Qt::AlignCenter, bar.dateLabel);
        }
        if (isSelected) {
            const QString text = report_tabs::barTooltipText(days_[static_cast<std::size_t>(i)]);
            // The large rectangle is only room to measure in; the result is the natural size of
            // the text.
            const QRectF textBox = tipMetrics.boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignLeft, text);
            // A day without a visible bar hangs its tooltip from the base line instead.
            const double barTop = bar.rect.isEmpty() ? geometry.baseY : bar.rect.top();
            const QRectF box = report_tabs::barTooltipBox(bar.centreX, barTop, textBox.size(), width());
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 221));
            // Smoothing is switched on for the tooltip's box alone and off again, since more bars
            // may follow in the loop.
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawRoundedRect(box, 4, 4);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setFont(tipFont);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(box.left() + 6, box.top() + 4, textBox.width(), textBox.height()), Qt::AlignLeft,
                             text);
        }
    }
}

// The tap helper is given the current selection as well as the position, unlike the plain hit test
// used for moves.
void RevenueBarChart::mousePressEvent(QMouseEvent* event) {
    if (days_.empty()) return;
    selected_ = report_tabs::barChartTap(selected_, event->position().x(), width(), static_cast<int>(days_.size()));
    update();
}

void RevenueBarChart::mouseMoveEvent(QMouseEvent* event) {
    if (days_.empty()) return;
    selected_ = report_tabs::barChartHitIndex(event->position().x(), width(), static_cast<int>(days_.size()));
    update();
}

// Takes the tooltip away with the pointer, also when the selection came from the keyboard.
void RevenueBarChart::leaveEvent(QEvent*) {
    selected_.reset();
    update();
}

// Left and right step the selection by -1 or 1 through the days.
void RevenueBarChart::keyPressEvent(QKeyEvent* event) {
    const int n = static_cast<int>(days_.size());
    if (n > 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        selected_ = report_tabs::barChartStep(selected_, event->key() == Qt::Key_Left ? -1 : 1, n);
        update();
        return;
    }
    // Escape is used up only when there is a selection to clear. Otherwise it goes on to the base
    // class like any other key, so a surrounding dialog can still react to it.
    if (event->key() == Qt::Key_Escape && selected_) {
        selected_.reset();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace korvala
