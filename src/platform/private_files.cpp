/*
 * Creates, narrows and writes files and folders with owner-only modes, reporting failure by return
 * value. New files get their mode at creation, existing ones through a separate permission change,
 * so content is written only after the mode is set.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvala {

namespace {
constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;
}  // namespace

bool PrivateFiles::makeFolder(const QString& path) {
    QStringList created;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Collects the missing folders before mkpath, because afterwards new and old look alike. With
    // only /a present, /a/b/c gives /a/b, then /a/b/c.
    while (!current.isEmpty() && !QFileInfo::exists(current)) {
        created.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        // The file system root is its own parent; without this the loop would not end.
        if (parent == current) break;
        current = parent;
    }
    if (!QDir().mkpath(path)) return false;
    for (const QString& folder : created) QFile::setPermissions(folder, kOwnerFolder);
    return true;
}

bool PrivateFiles::makeOwnFolder(const QString& path) {
    if (!makeFolder(path)) return false;
    restrict(path);
    return true;
}

void PrivateFiles::restrict(const QString& path) {
    const QFileInfo info(path);
    // Setting permissions follows a link and would change its target, so links are left alone.
    if (info.isSymLink() || !info.exists()) return;
    QFile::setPermissions(path, info.isDir() ? kOwnerFolder : kOwnerFile);
}

bool PrivateFiles::createEmptyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile)) return false;
    file.close();
    return true;
}

bool PrivateFiles::openNewFile(QFile& file) {
    // NewOnly is an exclusive create: it never follows what an other user placed at the path.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile);
}

bool PrivateFiles::writeDurably(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The mode given to open counts only for a file it creates; setPermissions covers one that
    // existed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerFile) || !file.setPermissions(kOwnerFile) ||
        file.write(bytes) != bytes.size()) {
        return false;
    }
    return syncToDisk(file);
}

bool PrivateFiles::syncToDisk(QFile& file) {
    // fsync sees only what the system has received, so Qt's own buffer must be emptied first.
    if (!file.flush()) return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool PrivateFiles::replaceWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // The temporary file takes the old file's mode on open; narrowed before the first byte.
    const bool isWritten = file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerFile) &&
                           file.write(bytes) == bytes.size() && file.commit();
    if (!isWritten && error) *error = file.errorString();
    return isWritten;
}

}  // namespace korvala
