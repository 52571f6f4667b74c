// Worst lateness of a 1 ms timer on the UI thread while a 100 MB legacy file is backed up,
// with the copy on the UI thread (as the scheduler used to run it) and on a worker thread;
// then the two snapshot methods side by side. Prints the figures; asserts nothing.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <functional>

#include "infrastructure/database/database_manager.h"
#include "infrastructure/services/backup_service.h"
#include "platform/sqlite.h"

using namespace korvala;

namespace {

// Runs `work` while a 1 ms timer ticks; the longest gap between ticks beyond 1 ms.
struct Stall {
    double worstMs = 0;
    double totalMs = 0;
};

Stall measure(const std::function<void(std::function<void()> done)>& work) {
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer total;
    qint64 lastTick = 0;
    qint64 worst = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - lastTick);
        lastTick = now;
    });
    clock.start();
    total.start();
    ticker.start(1);
    // Started from the loop, as the scheduler's timer starts a run.
    QTimer::singleShot(5, [&] { work([&] { QTimer::singleShot(20, &loop, &QEventLoop::quit); }); });
    loop.exec();
    return {std::max(0.0, worst / 1e6 - 1.0), total.elapsed() - 25.0};
}

double timed(const std::function<void()>& work) {
    QElapsedTimer took;
    took.start();
    work();
    return took.nsecsElapsed() / 1e6;
}

void onlineBackup(const QString& source, const QString& target) {
    SqliteConnection from(source, SqliteConnection::OpenMode::ReadOnly);
    SqliteConnection to(target);
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    // One step: the whole copy inside one read transaction of the source.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) std::fprintf(stderr, "backup step failed: %d\n", rc);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    DatabaseManagerOptions options;
    const QString root = folder.path();
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    SqliteConnection& db = manager.getDatabase();
    db.exec(QStringLiteral("CREATE TABLE ballast (b BLOB NOT NULL);"
                           "INSERT INTO ballast SELECT randomblob(4000) FROM (WITH RECURSIVE n(i) AS "
                           "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) SELECT i FROM n);"
                           "PRAGMA wal_checkpoint(TRUNCATE);"));
    const QString live = manager.getLegacyDatabasePath();
    std::printf("legacy file: %.1f MB\n", QFileInfo(live).size() / 1e6);

    BackupServiceOptions backupOptions;
    backupOptions.backupFolder = [root] { return QDir(root).filePath(QStringLiteral("KorvalaBackups")); };
    backupOptions.coreDatabasePath = [] { return QString(); };
    BackupService service(manager, backupOptions);

    const Stall onUiThread = measure([&](std::function<void()> done) {
        service.backupDualDatabases();
        done();
    });
    service.clearAllBackups();
    std::printf("backup on the UI thread:     worst stall %8.1f ms, total %8.1f ms\n", onUiThread.worstMs,
                onUiThread.totalMs);

    QCoro::Task<DualBackupResult> running;
    const Stall onWorker = measure([&](std::function<void()> done) {
        running = [](BackupService* backups, std::function<void()> finished) -> QCoro::Task<DualBackupResult> {
            DualBackupResult result = co_await backups->backupDualDatabasesInBackground();
            finished();
            co_return result;
        }(&service, std::move(done));
    });
    service.clearAllBackups();
    std::printf("backup on a worker thread:   worst stall %8.1f ms, total %8.1f ms\n", onWorker.worstMs, onWorker.totalMs);

    // Alternating rounds, so neither method always meets a warmer page cache.
    std::vector<double> vacuumRuns;
    std::vector<double> onlineRuns;
    for (int round = 0; round < 3; ++round) {
        const QString vacuumTarget = QDir(root).filePath(QStringLiteral("vacuum%1.db").arg(round));
        const QString backupTarget = QDir(root).filePath(QStringLiteral("online%1.db").arg(round));
        const auto vacuum = [&] {
            vacuumRuns.push_back(timed([&] {
                SqliteConnection source(live, SqliteConnection::OpenMode::ReadOnly);
                source.execute(QStringLiteral("VACUUM INTO ?"), {vacuumTarget});
            }));
        };
        const auto online = [&] { onlineRuns.push_back(timed([&] { onlineBackup(live, backupTarget); })); };
        if (round % 2 == 0) {
            vacuum();
            online();
        } else {
            online();
            vacuum();
        }
        QFile::remove(vacuumTarget);
        QFile::remove(backupTarget);
    }
    std::sort(vacuumRuns.begin(), vacuumRuns.end());
    std::sort(onlineRuns.begin(), onlineRuns.end());
    std::printf("snapshot only, median of 3: VACUUM INTO %8.1f ms, online backup API %8.1f ms\n", vacuumRuns[1],
                onlineRuns[1]);
    manager.close();
    return 0;
}
