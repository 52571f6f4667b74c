#include "platform/documents/export_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/errors.h"
#include "platform/file_name_rule.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace korvala {

QString ExportFolder::defaultPath() {
    // The user's own documents, where a person looks for a file and which a reboot keeps; a
    // home without that folder keeps them beside the application's data.
    const QString documents = KnownFolders::documents();
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return QDir(documents).filePath(QStringLiteral("Korvala"));
    return QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("exports"));
}

ExportFolder::ExportFolder(QString path) : path_(QDir::cleanPath(QFileInfo(path).absoluteFilePath())) {}

void ExportFolder::ensure() const {
    const QString parent = QFileInfo(path_).absolutePath();
    if (!QFileInfo::exists(parent) && !PrivateFiles::makeFolder(parent)) {
        throw StateError(QStringLiteral("Dışa aktarma klasörü oluşturulamadı: %1").arg(parent));
    }
    const QByteArray native = QFile::encodeName(path_);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw StateError(QStringLiteral("Dışa aktarma klasörü oluşturulamadı: %1").arg(path_));
    }
    // Checked on the entry itself: a link to a folder of the user's is refused as well, since
    // whoever placed it chose where the files go.
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) {
        throw StateError(QStringLiteral("Dışa aktarma klasörü oluşturulamadı: %1").arg(path_));
    }
    if (S_ISLNK(status.st_mode)) {
        throw StateError(QStringLiteral("Dışa aktarma klasörü bir bağlantı, kullanılmadı: %1").arg(path_));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw StateError(QStringLiteral("Dışa aktarma klasörünün yerinde bir dosya var: %1").arg(path_));
    }
    if (status.st_uid != ::geteuid()) {
        throw StateError(QStringLiteral("Dışa aktarma klasörü başka bir kullanıcının: %1").arg(path_));
    }
    if ((status.st_mode & 077) != 0) {
        throw StateError(QStringLiteral("Dışa aktarma klasörü başkalarına açık, kullanılmadı: %1").arg(path_));
    }
}

QString ExportFolder::reduceFileName(const QString& name) { return file_name_rule::reduce(name); }

QString ExportFolder::writeFile(const QString& name, const QByteArray& bytes) const {
    const QString reduced = reduceFileName(name);
    if (reduced.isEmpty()) throw StateError(QStringLiteral("Dosya adı kullanılamıyor: %1").arg(name));
    const QString target = QDir::cleanPath(QDir(path_).filePath(reduced));
    if (QFileInfo(target).absolutePath() != path_) {
        throw StateError(QStringLiteral("Dosya adı kullanılamıyor: %1").arg(name));
    }
    ensure();
    QString error;
    if (!PrivateFiles::replaceWhole(target, bytes, &error)) {
        throw StateError(QStringLiteral("Dosya kaydedilemedi: %1").arg(error));
    }
    return target;
}

}  // namespace korvala
