/*
 * Places visible items at their size hints, row by row. Measuring and placing share arrange, so
 * heightForWidth predicts the very rows setGeometry produces at the same width.
 */
#include "presentation/widgets/pos_flow_layout.h"

#include <QWidget>

namespace korvala {

PosFlowLayout::PosFlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

PosFlowLayout::~PosFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void PosFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* PosFlowLayout::takeAt(int index) {
    // Null past the end is what stops the destructor's loop.
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

// Only the largest single item counts; the height of wrapped rows comes from heightForWidth.
QSize PosFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void PosFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int PosFlowLayout::arrange(const QRect& rect, bool isApplied) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->widget() && item->widget()->isHidden()) continue;
        const QSize hint = item->sizeHint();
        // The first item of a row never wraps, however wide. With width 200 and gap 8, two items
        // of 96 end exactly at 200 and share a row.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (isApplied) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins margins = contentsMargins();
    // The top margin is already in y.
    return y + rowHeight - rect.y() + margins.bottom();
}

}  // namespace korvala
