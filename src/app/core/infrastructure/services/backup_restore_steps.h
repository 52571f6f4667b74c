#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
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
    // The swap's journal, beside the shop's legacy file whichever file this target replaces.
    QString journalPath;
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
// Before the first rename a journal names every target, and says when all of them are in, so
// a start after the application died midway can settle the swap (settleInterruptedSwap). Any
// failure puts every live file back first, removes the copies and throws StateError
// "Veritabanı geri yükleme hatası, değişiklikler geri alındı: <cause>". The databases must be
// closed. Reports 1. Returns the replaced files, renamed out of the way, for removeDiscarded.
std::vector<QString> replaceLiveFiles(const std::vector<RestoreTarget>& targets, const RestoreProgress& progress);

void removeDiscarded(const std::vector<QString>& paths);

// The swap's journal for the shop whose legacy file is `legacyLivePath`.
QString swapJournalPath(const QString& legacyLivePath);

// Run at the start before any database opens. A swap whose journal says every restored file
// was in place is finished; any other is rolled back, so the shop opens on the whole old set
// of files or the whole restored one. Then no copy a restore made is left beside the files
// the journal names, `liveFiles` or in the journal's folder: staged copies of a restore that never began
// its swap, replaced files not yet removed. A file moved aside by an older version with no
// file in its place is put back. True when a journal was found. Throws StateError (Turkish)
// when a file cannot be put back; the journal then stays for the next start.
bool settleInterruptedSwap(const QString& journalPath, const QStringList& liveFiles = {});

// Called with the name of each step of the swap before it is taken (each rename, each journal
// write); lets a test end the process at a chosen point. Unset in the application.
void setSwapStepHook(std::function<void(const QString& step)> hook);

}  // namespace backup_restore
}  // namespace korvala
