#pragma once

// A page's frame as the shop sees it: the window's own paint of what changed, once. A grab()
// after it would draw every widget a second time, which no screen does.
#include <QApplication>
#include <QEvent>
#include <QObject>

namespace korvala::bench {

class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the queued events (layout, expose, update requests) and returns how many paint events
// widgets got; 0 means nothing was drawn.
inline int paintQueued() {
    PaintCounter counter;
    QApplication::instance()->installEventFilter(&counter);
    QApplication::processEvents();
    QApplication::instance()->removeEventFilter(&counter);
    return counter.paints;
}

}  // namespace korvala::bench
