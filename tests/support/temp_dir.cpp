/*
 * Small file helpers that report failure through their return value instead of throwing.
 */
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace korvala::testing {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

// A file that can't be opened and an empty one both give an empty array.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

int fileMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    return static_cast<int>(info.st_mode & 0777);
}

}  // namespace korvala::testing
