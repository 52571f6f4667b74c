#include "infrastructure/database/database_file_creation.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "infrastructure/database/database_open_hooks.h"
#include "platform/errors.h"
#include "platform/private_files.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

void removeLeftovers(const QString& path) {
    // Only a build that died half-way leaves these; nobody else writes under this name.
    for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix) && !QFile::remove(path + suffix)) {
            throw StateError(QStringLiteral("file_delete_failed:%1").arg(path + suffix));
        }
    }
}

}  // namespace

DatabaseCreationLock::DatabaseCreationLock(const QString& databasePath, std::chrono::milliseconds wait)
    : lock_(std::make_unique<QLockFile>(lockPath(databasePath))) {
    // Age alone never makes the lock stale: a large upgrade may hold it for minutes. A lock
    // whose process is gone is taken over.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(static_cast<int>(wait.count()))) {
        if (lock_->error() == QLockFile::LockFailedError) {
            throw StateError(QStringLiteral("Veritabanı dosyası başka bir işlem tarafından hazırlanıyor; lütfen biraz "
                                            "sonra yeniden deneyin."));
        }
        throw StateError(QStringLiteral("Veritabanı klasörüne yazılamıyor: %1").arg(QFileInfo(databasePath).absolutePath()));
    }
    PrivateFiles::restrict(lockPath(databasePath));
}

DatabaseCreationLock::~DatabaseCreationLock() { lock_->unlock(); }

QString DatabaseCreationLock::lockPath(const QString& databasePath) { return databasePath + QStringLiteral(".lock"); }

QString DatabaseFileCreation::buildingPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".creating");
}

void DatabaseFileCreation::createAtomically(const QString& databasePath, const DatabaseOpenHooks& createOnly) {
    const QString building = buildingPath(databasePath);
    removeLeftovers(building);
    if (!PrivateFiles::createEmptyFile(building)) {
        throw StateError(QStringLiteral("file_create_failed:%1").arg(building));
    }
    try {
        // Rollback journal while building: the finished file is one file, nothing beside it.
        DatabaseOpenHooks hooks;
        hooks.version = createOnly.version;
        hooks.create = createOnly.create;
        openDatabaseWithHooks(building, hooks)->close();
    } catch (...) {
        removeLeftovers(building);
        throw;
    }
    // QFile::rename never replaces a file that appeared meanwhile.
    if (QFileInfo::exists(databasePath) || !QFile::rename(building, databasePath)) {
        removeLeftovers(building);
        if (!QFileInfo::exists(databasePath)) {
            throw StateError(QStringLiteral("file_rename_failed:%1").arg(building));
        }
    }
}

}  // namespace korvala
