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

// One backup that passed its checks, its copy staged beside the live file, and that live file.
struct RestoreTarget {
    QString backupPath;
    QString livePath;
    QString stagedPath;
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

// The backup and its partner of the same stamp, each recognised by its tables, copied beside
// the live file it replaces (synced to disk) and checked there: the digests their manifests
// recorded and the copy's integrity, so what passed is the very bytes that go live. Touches no
// live file: the shop may stay open meanwhile. A backup that fails its checks throws
// StateError "Yedek dosyası doğrulanamadı: <cause>", a copy that cannot be written
// "Veritabanı geri yükleme hatası, değişiklikler geri alındı: <cause>"; either way no copy is
// left. Reports 0 to 0.9.
std::vector<RestoreTarget> stageBackups(const RestorePlan& plan, const RestoreProgress& progress);

// Removes the staged copies of a restore that goes no further.
void discardStaged(const std::vector<RestoreTarget>& targets);

// Moves each live file (and its -wal/-shm) aside and renames its staged copy into its place.
// Any failure puts every live file back first, removes the copies and throws StateError
// "Veritabanı geri yükleme hatası, değişiklikler geri alındı: <cause>". The databases must be
// closed. Reports 1. Returns the replaced files, renamed out of the way, for removeDiscarded.
std::vector<QString> replaceLiveFiles(const std::vector<RestoreTarget>& targets, const RestoreProgress& progress);

void removeDiscarded(const std::vector<QString>& paths);

}  // namespace backup_restore
}  // namespace korvala
