#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <utility>

#include "presentation/widgets/app_notification_host.h"

namespace korvala::testing {

// Every notice the process-wide queue holds, oldest first, with its colour; the queue is left
// empty, so a test starts from nothing by calling it once.
inline QList<std::pair<QString, QColor>> takeShownNotices() {
    AppNotificationHost& host = AppNotificationHost::instance();
    const bool wasMounted = host.state().isMounted;
    if (!wasMounted) host.mount();
    QList<std::pair<QString, QColor>> shown;
    while (host.state().current) {
        shown.append({host.state().current->text, host.state().current->backgroundColor.value_or(QColor())});
        host.dismiss();
    }
    if (!wasMounted) host.unmount();
    return shown;
}

}  // namespace korvala::testing
