#include "presentation/widgets/card_over_backdrop_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace korvala {

CardOverBackdropFrame::CardOverBackdropFrame(QWidget* card, Bounds bounds, QWidget* parent)
    : QWidget(parent), card_(card), bounds_(bounds) {
    card_->setParent(this);
    // The frame stands in a translucent window: the card paints the page's ground itself, or its
    // title row would stand on the backdrop.
    card_->setProperty("posRole", QStringLiteral("page"));
    card_->setAttribute(Qt::WA_StyledBackground);
}

void CardOverBackdropFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    isCard_ = width() > bounds_.breakpoint;
    if (!isCard_) {
        card_->setGeometry(rect());
    } else {
        const int cardWidth = std::min(bounds_.maximumWidth, width() - 48);
        const int cardHeight = std::min(bounds_.maximumHeight, height() - 48);
        card_->setGeometry((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
    }
    // Restyled only when the card comes or goes.
    if (card_->styleSheet().isEmpty() == isCard_) {
        card_->setStyleSheet(isCard_ ? QStringLiteral("#%1 { border-radius: 16px; }").arg(card_->objectName()) : QString());
    }
    update();
}

void CardOverBackdropFrame::paintEvent(QPaintEvent*) {
    if (!isCard_) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 115));
}

void CardOverBackdropFrame::mousePressEvent(QMouseEvent* event) {
    if (isCard_ && !card_->geometry().contains(event->position().toPoint())) {
        emit backdropPressed();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace korvala
