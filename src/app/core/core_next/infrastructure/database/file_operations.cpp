#include "core_next/infrastructure/database/file_operations.h"

#include <QFile>
#include <filesystem>

#include "platform/private_files.h"

namespace korvala {

namespace {

std::filesystem::path toFileSystemPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace

void copyFileReplacing(const QString& from, const QString& to) {
    std::filesystem::copy_file(toFileSystemPath(from), toFileSystemPath(to),
                               std::filesystem::copy_options::overwrite_existing);
    // A copy of the shop's data is private even when an older version left the source open.
    PrivateFiles::restrict(to);
}

void renameReplacing(const QString& from, const QString& to) {
    std::filesystem::rename(toFileSystemPath(from), toFileSystemPath(to));
}

void removeFileIfExists(const QString& path) { std::filesystem::remove(toFileSystemPath(path)); }

}  // namespace korvala
