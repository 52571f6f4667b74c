#include "presentation/widgets/deferred_rebuild.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace korvala {

void discardLater(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    // Out of its parent, so that no search among the window's children finds it meanwhile.
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayoutLater(QLayout* layout) {
    if (!layout) return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        discardLater(item->widget());
        if (QLayout* inner = item->layout()) clearLayoutLater(inner);
        delete item;
    }
}

void QueuedRender::ask(QObject* owner, std::function<void()> render) {
    if (isQueued_) return;
    isQueued_ = true;
    // `owner` holds this: the timer goes with it.
    QTimer::singleShot(0, owner, [this, render = std::move(render)] {
        isQueued_ = false;
        render();
    });
}

}  // namespace korvala
