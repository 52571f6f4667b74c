/*
 * Stores what a reset of this computer still has to delete as one compact JSON object, and works
 * through that list later. finishPending() takes the databases first, then the folders, then the
 * preferences file, and drops the marker last. A throw on the way therefore leaves the marker on
 * disk, and the next run starts the whole list again, passing over whatever is already gone.
 */
#include "infrastructure/services/device_reset_marker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "infrastructure/services/data_reset_service.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"

namespace korvala {

namespace {

QJsonArray toArray(const QStringList& list) {
    QJsonArray array;
    for (const QString& item : list) array.append(item);
    return array;
}

// Entries that are empty or not strings are dropped. A missing key or a value that is no array
// gives an empty list, because toArray() then returns an empty array.
QStringList fromArray(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString() && !item.toString().isEmpty()) list << item.toString();
    }
    return list;
}

void deleteMarkerFile(const QString& path) {
    // exists() follows links, so it answers false for a link whose target is gone; the isSymLink()
    // test makes sure such a link is still removed.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return;
    if (!QFile::remove(path)) throw StateError(QStringLiteral("Dosya silinemedi: ") + QDir::toNativeSeparators(path));
}

}  // namespace

QString DeviceResetMarker::path() { return QDir(KnownFolders::applicationSupport()).filePath(kFileName); }

void DeviceResetMarker::write() const {
    QJsonObject object;
    object.insert(QStringLiteral("databases"), toArray(databases));
    object.insert(QStringLiteral("folders"), toArray(folders));
    object.insert(QStringLiteral("preferences"), preferencesFile);
    QString error;
    PrivateFiles::makeOwnFolder(KnownFolders::applicationSupport());
    if (!PrivateFiles::replaceWhole(path(), QJsonDocument(object).toJson(QJsonDocument::Compact), &error)) {
        throw StateError(QStringLiteral("Sıfırlama işareti yazılamadı: ") + error);
    }
}

std::optional<DeviceResetMarker> DeviceResetMarker::read() {
    QFile file(path());
    if (!file.exists()) return std::nullopt;
    DeviceResetMarker marker;
    // A file that is there but cannot be opened still counts as a marker, one that names nothing;
    // only an absent file gives nullopt.
    if (!file.open(QIODevice::ReadOnly)) return marker;
    // Broken JSON parses to a null document whose object() is empty, so the fields below all stay
    // empty instead of an error being raised.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    marker.databases = fromArray(object.value(QStringLiteral("databases")));
    marker.folders = fromArray(object.value(QStringLiteral("folders")));
    marker.preferencesFile = object.value(QStringLiteral("preferences")).toString();
    return marker;
}

void DeviceResetMarker::remove() { QFile::remove(path()); }

bool DeviceResetMarker::finishPending() {
    const std::optional<DeviceResetMarker> marker = read();
    if (!marker) return false;
    for (const QString& database : marker->databases) {
        // The list holds the files that exist at this moment, so a repeated run sees only what an
        // earlier one left behind.
        for (const QString& file : DataResetService::databaseFiles(database)) deleteMarkerFile(file);
    }
    for (const QString& folder : marker->folders) {
        // A link is removed, never followed into whatever it points at.
        if (QFileInfo(folder).isSymLink()) {
            deleteMarkerFile(folder);
            continue;
        }
        // A folder removed by an earlier run ends here, as does a path that is no folder.
        if (!QFileInfo(folder).isDir()) continue;
        if (!QDir(folder).removeRecursively())
            throw StateError(QStringLiteral("Klasör silinemedi: ") + QDir::toNativeSeparators(folder));
    }
    if (!marker->preferencesFile.isEmpty()) deleteMarkerFile(marker->preferencesFile);
    remove();
    return true;
}

}  // namespace korvala
