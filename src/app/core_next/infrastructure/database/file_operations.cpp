/*
 * Copies, renames and removes files through std::filesystem, whose failures reach the caller as
 * exceptions.
 */
#include "core_next/infrastructure/database/file_operations.h"

#include <QFile>
#include <filesystem>

namespace korvala {

namespace {

std::filesystem::path toFileSystemPath(const QString& path) {
#ifdef Q_OS_WIN
    // Wide strings keep characters that the ANSI code page cannot hold.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace

void copyFileReplacing(const QString& from, const QString& to) {
    std::filesystem::copy_file(toFileSystemPath(from), toFileSystemPath(to),
                               std::filesystem::copy_options::overwrite_existing);
}

void renameReplacing(const QString& from, const QString& to) {
    // An existing target is replaced. Nothing is copied, so both paths must lie on the same file
    // system.
    std::filesystem::rename(toFileSystemPath(from), toFileSystemPath(to));
}

// A missing file is no error: remove() just returns false.
void removeFileIfExists(const QString& path) { std::filesystem::remove(toFileSystemPath(path)); }

}  // namespace korvala
