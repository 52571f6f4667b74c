/*
 * Draws a basket icon with a count badge and pops the icon when the count grows. A listener on the
 * sales flow turns a state into an item count and hands it to setCount, which drops repeats,
 * starts the pop on a rise and fits the widget to its badge. The animation writes scale_ as it
 * ticks and asks for a repaint; paintEvent only reads scale_ and lastCount_.
 */
#include "presentation/widgets/sales/animated_cart_tab.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPath>
#include <QVariantAnimation>

#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/sales/cart_panel_model.h"
#include "providers/sales_providers.h"

namespace korvala {
namespace {

// Points are fractions of the box, so the basket follows its size: in a 22 by 22 box the rim runs
// from x 1.76 to 20.24 at y 9.24.
void paintBasket(QPainter& painter, const QRectF& box, const QColor& colour) {
    painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const double w = box.width();
    const double h = box.height();
    const QPointF o = box.topLeft();
    QPainterPath body;
    body.moveTo(o + QPointF(w * 0.08, h * 0.42));
    body.lineTo(o + QPointF(w * 0.92, h * 0.42));
    body.lineTo(o + QPointF(w * 0.80, h * 0.90));
    body.lineTo(o + QPointF(w * 0.20, h * 0.90));
    body.closeSubpath();
    painter.drawPath(body);
    painter.drawLine(o + QPointF(w * 0.30, h * 0.42), o + QPointF(w * 0.45, h * 0.12));
    painter.drawLine(o + QPointF(w * 0.70, h * 0.42), o + QPointF(w * 0.55, h * 0.12));
    painter.drawLine(o + QPointF(w * 0.40, h * 0.55), o + QPointF(w * 0.40, h * 0.78));
    painter.drawLine(o + QPointF(w * 0.60, h * 0.55), o + QPointF(w * 0.60, h * 0.78));
}

}  // namespace

AnimatedCartTab::AnimatedCartTab(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("animatedCartTab"));
    // Clicks pass through to the widget underneath; this one only displays.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pop_ = new QVariantAnimation(this);
    pop_->setDuration(popMs);
    pop_->setEasingCurve(QEasingCurve::InOutCubic);
    pop_->setStartValue(1.0);
    // The easing bends the whole run, so these steps are not at 30 and 60 percent of the time:
    // over 500 ms the 1.3 peak comes after about 211 ms and the 0.9 dip after about 268 ms.
    pop_->setKeyValueAt(0.3, 1.3);
    pop_->setKeyValueAt(0.6, 0.9);
    pop_->setEndValue(1.0);
    connect(pop_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toDouble();
        update();
    });
    connect(pop_, &QVariantAnimation::finished, this, [this] {
        scale_ = 1.0;
        update();
    });
    flowListener_ = container.read(salesFlowProvider.notifier)->addListener([this](const SalesFlowState& state) {
        setCount(cartItemCount(state.cartQuantities, state.cartProducts));
    });
}

bool AnimatedCartTab::isPopping() const { return pop_->state() == QAbstractAnimation::Running; }

// A rise during a pop restarts it: 2 to 3 to 5 within 500 ms counts two runs. A fall from 3 to 1
// changes only the badge.
void AnimatedCartTab::setCount(std::int64_t count) {
    if (count == lastCount_) return;
    if (count > lastCount_) {
        ++popRuns_;
        pop_->stop();
        pop_->start();
    }
    lastCount_ = count;
    // The tab bar keeps a button at the size it had; the badge widens with the number.
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

// Without items the width is 30. A number 10 px wide gets the minimum badge of 18, so 36 in all;
// one 30 px wide gets 38, so 56.
QSize AnimatedCartTab::sizeHint() const {
    const int badge = lastCount_ > 0 ? std::max(18, fontMetrics().horizontalAdvance(QString::number(lastCount_)) + 8) : 0;
    return {std::max(30, 18 + badge), 34};
}

void AnimatedCartTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF icon(2, 9, 22, 22);
    painter.save();
    // Moving the centre to the origin and back makes the icon grow around its middle; restore()
    // then keeps the badge at full size.
    painter.translate(icon.center());
    painter.scale(scale_, scale_);
    painter.translate(-icon.center());
    paintBasket(painter, icon, palette().color(QPalette::WindowText));
    painter.restore();
    if (lastCount_ <= 0) return;
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(11);
    painter.setFont(bold);
    const QString text = QString::number(lastCount_);
    const int width = std::max(18, QFontMetrics(bold).horizontalAdvance(text) + 8);
    const QRectF badge(icon.right() - 8, 1, width, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PosFixedColors::dangerRed);
    painter.drawRoundedRect(badge, 9, 9);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

}  // namespace korvala
