#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace korvala::testing {

// Saves what the widget shows under the build folder's "screens", for a look by eye.
inline void saveScreenPicture(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(KORVALA_BUILD_DIR) + QStringLiteral("/screens");
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace korvala::testing
