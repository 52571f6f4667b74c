/*
 * Holds two columns in one scroll area and switches them between side by side and stacked as the
 * width changes. resizeEvent() compares the new width with the limit and calls arrange() just when
 * the layout has to flip, so ordinary resizing leaves the column settings alone. scrollTo() moves
 * the shared scroll bar through one reusable animation.
 */
#include "presentation/widgets/calculators/calculator_tab_frame.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include "presentation/widgets/calculators/mobile_live_result_bar.h"

namespace korvala {

CalculatorTabFrame::CalculatorTabFrame(int inputParts, int summaryParts, QWidget* parent)
    : QWidget(parent),
      inputParts_(inputParts),
      summaryParts_(summaryParts),
      scroll_(new QScrollArea(this)),
      content_(new QWidget),
      resultBar_(new MobileLiveResultBar(this)),
      scrolling_(new QVariantAnimation(this)) {
    scroll_->setObjectName(QStringLiteral("calculatorScroll"));
    scroll_->setProperty("posRole", QStringLiteral("plain"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setObjectName(QStringLiteral("calculatorContent"));
    content_->setProperty("posRole", QStringLiteral("page"));
    content_->setAttribute(Qt::WA_StyledBackground);
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, content_);
    columns_->setContentsMargins(16, 16, 16, 16);
    columns_->setSpacing(16);
    inputColumn_ = new QWidget(content_);
    summaryColumn_ = new QWidget(content_);
    inputs_ = new QVBoxLayout(inputColumn_);
    summary_ = new QVBoxLayout(summaryColumn_);
    for (QVBoxLayout* column : {inputs_, summary_}) {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
    }
    columns_->addWidget(inputColumn_, inputParts_, Qt::AlignTop);
    columns_->addWidget(summaryColumn_, summaryParts_, Qt::AlignTop);
    // The scroll area takes ownership of content_, which was created without a parent.
    scroll_->setWidget(content_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(resultBar_);
    scrolling_->setDuration(300);
    scrolling_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scrolling_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { scroll_->verticalScrollBar()->setValue(value.toInt()); });
    // Has to be called here: isWide_ already starts as true, so a first resize to a wide size
    // would see no change and skip it.
    arrange(true);
}

// Side by side, the parts share the width and each column keeps its own height at the top.
// Stacked, a stretch would divide the height instead, and without an alignment each column fills
// the width.
void CalculatorTabFrame::arrange(bool isWide) {
    isWide_ = isWide;
    columns_->setDirection(isWide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    columns_->setStretchFactor(inputColumn_, isWide ? inputParts_ : 0);
    columns_->setStretchFactor(summaryColumn_, isWide ? summaryParts_ : 0);
    columns_->setAlignment(inputColumn_, isWide ? Qt::AlignTop : Qt::Alignment());
    columns_->setAlignment(summaryColumn_, isWide ? Qt::AlignTop : Qt::Alignment());
    resultBar_->setVisible(!isWide);
}

void CalculatorTabFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limit belongs to the wide layout: 900 pixels gives two columns, 899 gives one.
    const bool isWide = event->size().width() >= kWideFrom;
    if (isWide != isWide_) arrange(isWide);
}

// The target must lie inside content_, as mapTo() needs an ancestor; a hidden or null one is
// ignored. Measuring against the content makes the result independent of the present scroll
// position. A target at 700 asks for 692, leaving 8 pixels above it, or for the bar's maximum if
// that is smaller.
void CalculatorTabFrame::scrollTo(QWidget* target) {
    if (!target || !target->isVisible()) return;
    const int top = target->mapTo(content_, QPoint(0, 0)).y() - 8;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A call during a running scroll stops it and starts again from where the bar now stands, so
    // there is no jump.
    scrolling_->stop();
    scrolling_->setStartValue(bar->value());
    scrolling_->setEndValue(std::clamp(top, bar->minimum(), bar->maximum()));
    scrolling_->start();
}

}  // namespace korvala
