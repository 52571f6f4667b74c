#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace korvala {

enum class BackupSchema { legacy, core };

// Where a restore takes its files from and puts them; taken on the main thread.
struct RestorePlan {
    QString backupPath;
    QString legacyLivePath;
    QString coreLivePath;
};

// One backup that passed its checks and the live file it replaces.
struct RestoreTarget {
    QString backupPath;
    QString livePath;
    BackupSchema schema = BackupSchema::legacy;
    QByteArray sha256;
    qint64 size = 0;
};

// Fractions from 0 to 1; called on the thread doing the work.
using RestoreProgress = std::function<void(double fraction)>;

// The file work of a restore. Each step runs on any thread, opens its own connections and
// reads nothing shared, so a worker can carry it while the UI thread stays free.
namespace backup_restore {

// "yyyyMMdd_HHmmss" of a backup named "<prefix>_backup_<stamp>.db"; none otherwise.
std::optional<QString> stampOf(const QString& fileName);

// The backup and its partner of the same stamp: schema, integrity and the digests their
// manifests recorded. Reads only backup files. Throws StateError "Yedek dosyası
// doğrulanamadı: <cause>". Reports 0 to 0.4.
std::vector<RestoreTarget> checkBackups(const RestorePlan& plan, const RestoreProgress& progress);

// Moves each live file (and its -wal/-shm) aside, copies its backup in, and accepts the copy
// only when its length and digest are those of the checked backup: the very bytes that passed
// the integrity check. Any failure puts every live file back first and throws StateError
// "Veritabanı geri yükleme hatası, değişiklikler geri alındı: <cause>". The databases must be
// closed. Reports 0.4 to 1.
void replaceLiveFiles(const std::vector<RestoreTarget>& targets, const RestoreProgress& progress);

}  // namespace backup_restore
}  // namespace korvala
