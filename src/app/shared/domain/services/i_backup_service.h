#pragma once

#include <QString>
#include <QStringList>

namespace korvala {

// Local backups of the two databases. Failures are AppErrors with a Turkish message.
class IBackupService {
public:
    virtual ~IBackupService() = default;

    // The full path of the new backup: the legacy one when written, else the core one.
    virtual QString backupDatabase() = 0;
    // Backup files, newest modification first; empty when the folder is missing.
    virtual QStringList getBackupFiles() = 0;
    virtual void deleteBackup(const QString& path) = 0;
    virtual void clearAllBackups() = 0;
    virtual void shareBackup(const QString& path) = 0;
    // True once both databases are back; throws on failure with the live files as they were.
    virtual bool restoreDatabase(const QString& path) = 0;
};

}  // namespace korvala
