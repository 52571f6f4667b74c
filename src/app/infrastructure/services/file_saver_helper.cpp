/*
 * Writes the bytes under a plain file name in the temporary folder and, when a visible widget is
 * given, passes the path to the share callback or opens the folder.
 */
#include "infrastructure/services/file_saver_helper.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "platform/errors.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"

namespace korvala {

namespace {

bool revealInFileManager(const QString& path, const QString& subject) {
    qDebug().noquote() << "[FileSaverHelper]" << subject << path;
    // Opens the folder that holds the file, not the file itself.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

QString FileSaverHelper::saveAndShareFile(const QByteArray& bytes, const QWidget* context, const QString& fileName,
                                          const Share& share) {
    const QString folder = QDir(KnownFolders::temporary()).absolutePath();
    const QString name = fileName.trimmed();
    // The name must be a single path component: the leading-dot test also refuses "..", and the
    // separator tests refuse "a/b" and "a\b". The comparison with the folder below then checks
    // where the joined path really ends up.
    const bool isPlainName = !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
                             !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                             !name.contains(QChar(u'\0'));
    const QString path = QDir::cleanPath(QDir(folder).filePath(name));
    if (!isPlainName || QFileInfo(path).absolutePath() != folder) {
        throw StateError(QStringLiteral("Dosya adı kullanılamıyor: %1").arg(fileName));
    }
    if (!PrivateFiles::makeFolder(folder)) {
        throw StateError(QStringLiteral("Dosya kaydedilemedi: geçici klasör oluşturulamadı."));
    }
    QString error;
    if (!PrivateFiles::replaceWhole(path, bytes, &error)) throw StateError(QStringLiteral("Dosya kaydedilemedi: %1").arg(error));
    // With no widget or a hidden one the file is written and its path returned without sharing. A
    // share that fails throws, but the written file stays in the folder.
    if (context && context->isVisible()) {
        const bool isShared = share ? share(path, kShareSubject) : revealInFileManager(path, kShareSubject);
        if (!isShared) throw StateError(QStringLiteral("Dosya paylaşılamadı: %1").arg(path));
    }
    return path;
}

}  // namespace korvala
