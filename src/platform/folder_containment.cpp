/*
 * Compares the two resolved paths as text, with a slash added so that /data/shop2 does not count
 * as inside /data/shop.
 */
#include "platform/folder_containment.h"

#include <QFileInfo>

namespace korvala {

bool isInsideFolder(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString inside = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (inside.isEmpty() || root.isEmpty()) return false;
    return inside.startsWith(root + u'/');
}

}  // namespace korvala
