/*
 * Answers where each kind of file lives, from QStandardPaths or, once a test root is set, from
 * fixed names below that root. The root is read on every call, so an override acts from the next
 * call on and reaches the support folder and the dialog start through the getters they build on.
 */
#include "platform/known_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace korvala {

namespace {

// Set only by tests, before any folder is asked for; the application never changes it.
QString& testRoot() {
    static QString root;
    return root;
}

QString belowTestRoot(const char* name) { return QDir::cleanPath(testRoot() + QLatin1Char('/') + QLatin1String(name)); }

}  // namespace

QString KnownFolders::roamingData() {
    if (!testRoot().isEmpty()) return belowTestRoot("roaming");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString KnownFolders::applicationSupport() {
    return QDir::cleanPath(roamingData() + QStringLiteral("/Korvala"));
}

QString KnownFolders::documents() {
    if (!testRoot().isEmpty()) return belowTestRoot("documents");
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString KnownFolders::pictures() {
    if (!testRoot().isEmpty()) return belowTestRoot("pictures");
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString KnownFolders::fileDialogStart(bool isPicture) {
    QStringList candidates;
    if (isPicture) candidates << pictures();
    candidates << documents();
    for (const QString& folder : candidates) {
        // An empty location is skipped first, since QDir reads an empty path as the working
        // folder.
        if (!folder.isEmpty() && QDir(folder).exists()) return folder;
    }
    return QDir::homePath();
}

QString KnownFolders::temporary() {
    if (!testRoot().isEmpty()) return belowTestRoot("temp");
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

void KnownFolders::overrideRootForTesting(const QString& root) {
    // Made absolute at once, so a later change of working folder does not move it.
    testRoot() = root.isEmpty() ? QString() : QDir(root).absolutePath();
}

}  // namespace korvala
