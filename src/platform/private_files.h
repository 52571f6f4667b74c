#pragma once

#include <QString>

namespace korvala {

// Files and folders that hold the shop's data or secrets are the user's alone: 0600 files,
// 0700 folders. Everything here works on the path as given and never follows it elsewhere.
class PrivateFiles {
public:
    // Creates the folder and missing parents; the folders it creates are owner-only (one that
    // existed is left as it is: it may be the user's own). False when it cannot be made.
    static bool makeFolder(const QString& path);
    // Narrows an existing file (0600) or folder (0700) to its owner; a missing path is left.
    static void restrict(const QString& path);
    // Creates an empty owner-only file; false when it exists already or cannot be made.
    static bool createEmptyFile(const QString& path);
};

}  // namespace korvala
