/*
 * Shows the number of orders in each of four stages and leads from a stage to its filtered order
 * list. pipelineTiles turns the summary into tile data, the card's constructor resolves a colour
 * and icon from each tile's status and builds a badge, and a click or key on the badge calls go
 * with the tile's route. Card and badge paint their own rounded background, over which their child
 * labels are drawn.
 */
#include "presentation/pages/home/order_pipeline_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/pages/orders/components/order_card.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/order_status_style.h"

namespace korvala {

namespace {

// Works on its own copy, so the caller's colour keeps its alpha; alpha runs from 0 to 1.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

}  // namespace

// The order here is the order on screen. The status must agree with the one in the route, as it
// picks the colour and icon: a waitingCount of 3 gives 3, "Yeni", "/orders?status=created" and
// "created".
std::vector<PipelineTile> pipelineTiles(const DashboardOrderSummary& summary) {
    return {
        {summary.waitingCount, QStringLiteral("Yeni"), QStringLiteral("/orders?status=created"), QStringLiteral("created")},
        {summary.preparingCount, QStringLiteral("Hazırlanıyor"), QStringLiteral("/orders?status=preparing"),
         QStringLiteral("preparing")},
        {summary.readyCount, QStringLiteral("Hazır"), QStringLiteral("/orders?status=ready"), QStringLiteral("ready")},
        {summary.deliveredCount, QStringLiteral("Teslim"), QStringLiteral("/orders?status=delivered"),
         QStringLiteral("delivered")},
    };
}

PipelineBadge::PipelineBadge(const QString& label, std::int64_t count, const QColor& colour, const QString& icon,
                             std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), colour_(colour), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("pipelineBadge"));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(78);
    const bool isDark = posColors(this).isDark;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 8);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* circle = new QLabel(icon, this);
    circle->setFixedSize(28, 28);
    circle->setAlignment(Qt::AlignCenter);
    // Radius 14 is half of the fixed 28, which makes the label a circle. HexArgb keeps the tint's
    // alpha.
    circle->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px; font-size: 15px;")
                              .arg(withAlpha(colour, isDark ? 0.16 : 0.14).name(QColor::HexArgb), colour.name()));
    top->addWidget(circle);
    count_ = new QLabel(QString::number(count), this);
    count_->setObjectName(QStringLiteral("pipelineCount"));
    QFont large = count_->font();
    large.setBold(true);
    // Scaled from the current font, so 10 points become 16.
    large.setPointSizeF(large.pointSizeF() * 1.6);
    count_->setFont(large);
    top->addWidget(count_, 1);
    column->addLayout(top);
    label_ = new ElidedLabel(this);
    label_->setObjectName(QStringLiteral("pipelineLabel"));
    label_->setFullText(label);
    column->addWidget(label_);
}

void PipelineBadge::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half pixel inset puts a one pixel line on pixel centres, so it stays crisp and inside
    // the widget: a badge 100 wide is outlined from 0.5 to 99.5.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(outline, colors.isDark ? colors.mutedSurface : withAlpha(colour_, 0.08));
    // Focus is shown by the full stage colour and a two pixel line, the only sign of it the badge
    // draws.
    painter.setPen(QPen(hasFocus() ? colour_ : colors.isDark ? colors.border : withAlpha(colour_, 0.24), hasFocus() ? 2 : 1));
    painter.drawPath(outline);
}

// Acts on release, and only with the pointer still over the badge, so a press can be called off by
// dragging away.
void PipelineBadge::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// Keys other than Return, Enter and Space, and all keys when there is no action, go to the base,
// which leaves them to the parents.
void PipelineBadge::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
        onTap_();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Each closure keeps its own copy of go. With an empty go the badges and the button still look
// active but do nothing.
OrderPipelineCard::OrderPipelineCard(const DashboardOrderSummary& summary, std::function<void(const QString&)> go,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("orderPipelineCard"));
    const PosColorPalette& colors = posColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* stripe = new QFrame(this);
    stripe->setFixedSize(4, 18);
    stripe->setStyleSheet(QStringLiteral("background: #E8BD3F; border-radius: 2px;"));
    header->addWidget(stripe);
    auto* title = new ElidedLabel(this);
    title->setObjectName(QStringLiteral("pipelineTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setFullText(QStringLiteral("Sipariş Operasyon Aşamaları"));
    header->addWidget(title, 1);
    seeAll_ = new QPushButton(QStringLiteral("Tümünü Gör  →"), this);
    seeAll_->setObjectName(QStringLiteral("pipelineSeeAll"));
    seeAll_->setFlat(true);
    seeAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 8px; }")
                               .arg(PosFixedColors::brandGreen.name()));
    connect(seeAll_, &QPushButton::clicked, this, [go] {
        if (go) go(QStringLiteral("/orders"));
    });
    header->addWidget(seeAll_);
    column->addLayout(header);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    for (const PipelineTile& tile : pipelineTiles(summary)) {
        const OrderStatusStyle style = OrderStatusStyle::resolve(colors, colors.isDark, tile.status);
        // Copied because tile refers into a temporary vector that is gone after the loop, while
        // the closure stays with the badge.
        const QString route = tile.route;
        auto* badge = new PipelineBadge(tile.label, tile.count, QColor::fromRgba(style.foreground), OrderCard::glyphOf(style.icon),
                                        [go, route] {
                                            if (go) go(route);
                                        },
                                        this);
        tiles->addWidget(badge, 1);
        badges_.push_back(badge);
    }
    column->addLayout(tiles);
}

void OrderPipelineCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(outline, colors.card);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(outline);
}

}  // namespace korvala
