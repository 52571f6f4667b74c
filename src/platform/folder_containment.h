#pragma once

#include <QString>

namespace korvala {

// Whether `path` names an existing entry strictly below `folder`, after links and ".." are
// resolved on both. False when either does not exist. For paths stored as text that must not
// lead out of the application's own folders.
bool isInsideFolder(const QString& path, const QString& folder);

}  // namespace korvala
