#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace korvala {

namespace {
constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;
}  // namespace

bool PrivateFiles::makeFolder(const QString& path) {
    QStringList created;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!current.isEmpty() && !QFileInfo::exists(current)) {
        created.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current) break;
        current = parent;
    }
    if (!QDir().mkpath(path)) return false;
    for (const QString& folder : created) QFile::setPermissions(folder, kOwnerFolder);
    return true;
}

void PrivateFiles::restrict(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists()) return;
    QFile::setPermissions(path, info.isDir() ? kOwnerFolder : kOwnerFile);
}

bool PrivateFiles::createEmptyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile)) return false;
    file.close();
    return true;
}

}  // namespace korvala
