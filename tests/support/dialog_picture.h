#pragma once

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include "support/test_paths.h"

namespace korvala::testing {

// The single-line labels of `root` whose text is wider than the label shows: cut-off words.
inline QStringList clippedLabels(QWidget& root) {
    QStringList clipped;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull() ||
            Qt::mightBeRichText(label->text())) {
            continue;
        }
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin();
        if (needed > label->contentsRect().width() + 1) {
            clipped.append(label->text() + QStringLiteral(" (%1 > %2)").arg(needed).arg(label->contentsRect().width()));
        }
    }
    return clipped;
}

// `dialog` centred over `window`, as the cashier sees it, saved as build/.../screens/<name>.png.
inline bool saveOverWindow(QWidget& window, QWidget& dialog, const QString& name) {
    QPixmap picture = window.grab();
    const QPixmap shown = dialog.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    painter.drawPixmap((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2, shown);
    painter.end();
    const QString folder = korvala::testing::buildPath(QStringLiteral("screens"));
    QDir().mkpath(folder);
    return picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace korvala::testing
