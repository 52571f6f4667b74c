#pragma once

#include <QColor>
#include <QString>

#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// A floating four-second notice in the given colour.
inline void showSaleNotice(const QString& text, const QColor& color) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = color;
    AppNotificationHost::show(std::move(notice));
}

}  // namespace korvala
