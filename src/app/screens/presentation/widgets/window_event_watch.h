#pragma once

#include <QPointer>
#include <QWidget>

namespace korvala {

// Makes `watcher` filter the events of the window it is shown in, moving along when it is
// shown in another one; `watched` remembers the current window. Call from showEvent.
inline void watchOwnWindow(QWidget* watcher, QPointer<QWidget>& watched) {
    QWidget* host = watcher->window();
    if (watched == host) return;
    if (watched) watched->removeEventFilter(watcher);
    host->installEventFilter(watcher);
    watched = host;
}

}  // namespace korvala
