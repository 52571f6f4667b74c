#pragma once

#include <functional>

class QLayout;
class QObject;
class QWidget;

namespace korvala {

// Out of its window at once, deleted on the next turn of the event loop. A change of theme, font
// or style reaches every widget in one pass over a list taken before it began: a row deleted by a
// handler inside that pass would still be visited. A button's slot may also be running.
void discardLater(QWidget* widget);

// Takes every item out of `layout`, those of nested layouts too; their widgets go as by
// discardLater.
void clearLayoutLater(QLayout* layout);

// Runs a render once on the next turn of the loop, however often it is asked for before then:
// for a change event, which arrives inside the pass above, once per widget it reaches.
class QueuedRender {
public:
    void ask(QObject* owner, std::function<void()> render);

private:
    bool isQueued_ = false;
};

}  // namespace korvala
