#pragma once

#include <QColor>
#include <QString>
#include <QDebug>
#include <functional>

#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// Where a screen's notices go: the given sink (a test's recorder, say), else the application's
// banner. Never throws.
inline void postNotice(const std::function<void(AppNotice)>& sink, AppNotice notice) noexcept {
    if (sink) {
        try {
            sink(std::move(notice));
        } catch (...) {
            qDebug().noquote() << "[Notice] sink failed";
        }
        return;
    }
    AppNotificationHost::show(std::move(notice));
}

inline void postNotice(const std::function<void(AppNotice)>& sink, const QString& text, const QColor& background) noexcept {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = background;
    postNotice(sink, std::move(notice));
}

}  // namespace korvala
