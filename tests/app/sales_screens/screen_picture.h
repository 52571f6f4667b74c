#pragma once

#include <QDir>
#include <QString>
#include <QWidget>
#include "support/test_paths.h"

namespace korvala::testing {

// Saves what the widget shows under the build folder's "screens", for a look by eye.
inline void saveScreenPicture(QWidget& widget, const QString& name) {
    const QString folder = korvala::testing::buildDir() + QStringLiteral("/screens");
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace korvala::testing
