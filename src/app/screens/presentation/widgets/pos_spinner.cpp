/*
 * Draws a three-quarter arc whose start angle a timer advances, with the timer running from show
 * to hide so a hidden spinner causes no wakeups.
 */
#include "presentation/widgets/pos_spinner.h"

#include <QPainter>
#include <QTimer>

namespace korvala {

PosSpinner::PosSpinner(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), color_(color), diameter_(diameter), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("posSpinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(60);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 60 ms make one turn in about 720 ms.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void PosSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt counts sixteenths of a degree, counter-clockwise; the negative start makes it turn
    // clockwise.
    painter.drawArc(area, -angle_ * 16, 270 * 16);
}

void PosSpinner::showEvent(QShowEvent*) { timer_->start(); }

void PosSpinner::hideEvent(QHideEvent*) { timer_->stop(); }

}  // namespace korvala
