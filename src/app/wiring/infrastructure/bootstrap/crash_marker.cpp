/*
 * Tells a crashed run from a clean one by whether a marker file outlived it. The start must call
 * begin() once before relying on the crash flag, and the clean quit calls end(); a second begin()
 * in the same run would find its own marker and report a crash.
 */
#include "infrastructure/bootstrap/crash_marker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/known_folders.h"
#include "platform/private_files.h"
#include "platform/timestamp.h"

namespace korvala {

CrashMarker::CrashMarker(QString folder) : folder_(std::move(folder)) {}

QString CrashMarker::path() const {
    const QString folder = folder_.isEmpty() ? KnownFolders::applicationSupport() : folder_;
    return QDir(folder).filePath(QString::fromLatin1(fileName));
}

bool CrashMarker::begin() {
    const QString markerPath = path();
    const QFileInfo info(markerPath);
    // Read before the new marker is written, which would otherwise be found here. exists() follows
    // links and is false for a dangling one, hence the separate link test.
    crashDetected_ = info.exists() || info.isSymLink();
    if (info.isDir()) {
        // Left by something else; it can never be our marker, so it is cleared out of the way.
        if (!QDir(markerPath).removeRecursively()) qDebug().noquote() << "[CrashMarker] cannot remove folder" << markerPath;
    }
    if (!PrivateFiles::makeFolder(info.absolutePath())) {
        qDebug().noquote() << "[CrashMarker] cannot create folder for" << markerPath;
        return crashDetected_;
    }
    QSaveFile file(markerPath);
    const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                               SystemClock::instance().now().toUtcIso().toUtf8() + '\n';
    // QSaveFile puts the content in place only on commit, so a short or failed write leaves no
    // half-written marker.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qDebug().noquote() << "[CrashMarker] cannot write" << markerPath << file.errorString();
    }
    return crashDetected_;
}

void CrashMarker::end() noexcept {
    // An exception leaving a noexcept function would terminate the process, turning a clean quit
    // into a crash.
    try {
        const QString markerPath = path();
        if (QFileInfo(markerPath).isDir()) {
            QDir(markerPath).removeRecursively();
        } else if (QFileInfo::exists(markerPath) && !QFile::remove(markerPath)) {
            qDebug().noquote() << "[CrashMarker] cannot remove" << markerPath;
        }
    } catch (...) {
        qDebug().noquote() << "[CrashMarker] clean quit not recorded";
    }
}

}  // namespace korvala
