#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace korvala {

// Files and folders that hold the shop's data or secrets are the user's alone: 0600 files,
// 0700 folders. Everything here works on the path as given and never follows it elsewhere.
class PrivateFiles {
public:
    // Creates the folder and missing parents; the folders it creates are owner-only (one that
    // existed is left as it is: it may be the user's own). False when it cannot be made.
    static bool makeFolder(const QString& path);
    // The same for a folder only this application writes into: narrowed even when it existed,
    // since an older version made such folders open.
    static bool makeOwnFolder(const QString& path);
    // Narrows an existing file (0600) or folder (0700) to its owner; a missing path is left.
    static void restrict(const QString& path);
    // Creates an empty owner-only file; false when it exists already or cannot be made.
    static bool createEmptyFile(const QString& path);
    // Opens `file` (its name set) for writing as a new owner-only file, kept open; false when
    // anything, a link included, is at the path already or it cannot be made.
    static bool openNewFile(QFile& file);
    // Writes `bytes` into an owner-only file (made so, or narrowed before the first byte when it
    // existed), replacing its content, and syncs it to disk. False when any step fails; the file
    // may then be partly written, so write a temporary name and rename it when that matters.
    static bool writeDurably(const QString& path, const QByteArray& bytes);
    // Flushes the open `file` and waits until its bytes are on disk.
    static bool syncToDisk(QFile& file);
    // Replaces the file whole through a temporary name, owner-only whatever the old file's mode
    // was; a failure leaves the old content. On failure `error` (when given) says why.
    static bool replaceWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);
};

}  // namespace korvala
