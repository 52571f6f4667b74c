#pragma once

// The floor under a settings page's first paint: the same frame with its title and no more
// than the page must show, made, shown and painted the way the page's own figure is. Whatever
// the page adds to that is its own cost; a goal below this figure is out of reach for any page
// in this frame.
#include <QWidget>
#include <functional>

#include "presentation/pages/settings/widgets/full_screen_settings_page.h"

namespace korvala::bench {

inline void openBareFrame(const QString& title, QSize size, const std::function<void(QWidget&)>& paint,
                          const std::function<void(FullScreenSettingsPage&)>& fill = {}) {
    FullScreenSettingsPage frame(title, false);
    if (fill) {
        fill(frame);
    } else {
        frame.setBody(new QWidget);
    }
    frame.resize(size);
    frame.show();
    paint(frame);
}

}  // namespace korvala::bench
