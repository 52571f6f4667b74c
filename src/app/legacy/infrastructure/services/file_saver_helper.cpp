/*
 * Validates the name before touching the disk, then creates the export folder, writes the bytes
 * and shares the result if a visible widget was given.
 */
#include "infrastructure/services/file_saver_helper.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "platform/documents/document_opener.h"
#include "platform/documents/export_folder.h"
#include "platform/errors.h"

namespace korvala {

QString FileSaverHelper::saveAndShareFile(const QByteArray& bytes, const QWidget* context, const QString& fileName,
                                          const Share& share, const QString& subject) {
    const ExportFolder exports;
    const QString folder = exports.path();
    const QString name = fileName.trimmed();
    // The leading-dot test rejects hidden files as well as "." and "..".
    const bool isPlainName = !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
                             !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                             !name.contains(QChar(u'\0'));
    const QString path = QDir::cleanPath(QDir(folder).filePath(name));
    // The cleaned path must sit directly in the export folder. This is a plain text comparison, so
    // both sides need the same absolute spelling.
    if (!isPlainName || QFileInfo(path).absolutePath() != folder) {
        throw StateError(QStringLiteral("Dosya adı kullanılamıyor: %1").arg(fileName));
    }
    try {
        exports.ensure();
    } catch (const StateError& refused) {
        // The detailed reason goes to the log; the caller gets a general message.
        qWarning().noquote() << "[FileSaverHelper]" << refused.message();
        throw StateError(QStringLiteral("Dosya kaydedilemedi: geçici klasör oluşturulamadı."));
    }
    // Reduced once more by the folder (a blank or a mark becomes "_"); the path says how.
    const QString saved = exports.writeFile(name, bytes);
    // A null or hidden context skips sharing, and the path is still returned.
    if (context && context->isVisible()) {
        qDebug().noquote() << "[FileSaverHelper]" << subject << saved;
        const bool isShared = share ? share(saved, subject) : DocumentOpener::share(saved);
        // The written file stays on disk; the message says where.
        if (!isShared) throw StateError(QStringLiteral("Dosya paylaşılamadı: %1").arg(saved));
    }
    return saved;
}

}  // namespace korvala
