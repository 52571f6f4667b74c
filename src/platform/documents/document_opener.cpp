/*
 * Opens a file, or the folder that holds it, through the desktop's URL handler or a replacement
 * set by tests.
 */
#include "platform/documents/document_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>

namespace korvala {

namespace {

QMutex& seamMutex() {
    static QMutex mutex;
    return mutex;
}

DocumentOpener::OpenUrl& seam() {
    static DocumentOpener::OpenUrl openUrl;
    return openUrl;
}

bool openThroughDesktop(const QUrl& url) {
    DocumentOpener::OpenUrl replaced;
    {
        // Only the copy is made under the lock. The call runs outside it, so a replacement may
        // itself call setOpenUrlForTesting without deadlocking.
        const QMutexLocker lock(&seamMutex());
        replaced = seam();
    }
    return replaced ? replaced(url) : QDesktopServices::openUrl(url);
}

}  // namespace

bool DocumentOpener::open(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    return openThroughDesktop(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DocumentOpener::share(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    return openThroughDesktop(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void DocumentOpener::setOpenUrlForTesting(OpenUrl openUrl) {
    const QMutexLocker lock(&seamMutex());
    seam() = std::move(openUrl);
}

}  // namespace korvala
