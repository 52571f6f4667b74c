// Worst lateness of a 1 ms timer on the UI thread while a 100 MB legacy file is backed up,
// with the copy on the UI thread (as the scheduler used to run it) and on a worker thread;
// then the two snapshot methods side by side; then a restore of that backup beside a bare copy
// and integrity check of the same file; then the backup page with 100 backups beside the bare
// listing. Prints the figures and any goal missed; asserts nothing.
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <functional>

#include "bench_bare_frame.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/services/backup_service.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/settings/backup_manage_page.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/auth_providers.h"

using namespace korvala;

namespace {

// Runs `work` while a 1 ms timer ticks; the longest gap between ticks beyond 1 ms.
struct Stall {
    // The longest gap less the timer's own 1 ms, never below 0.
    double worstMs = 0;
    // From whole milliseconds, with the two fixed waits of measure taken out.
    double totalMs = 0;
};

// Returns only after `work` has called the done it was given; without that call the loop never
// ends. `work` may finish before it returns or later from a coroutine, as both lead through the
// same loop.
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
        // A thread that is held cannot tick, so the whole blocked time shows up in the first tick
        // after it.
        worst = std::max(worst, now - lastTick);
        lastTick = now;
    });
    clock.start();
    total.start();
    ticker.start(1);
    // Started from the loop, as the scheduler's timer starts a run.
    QTimer::singleShot(5, [&] { work([&] { QTimer::singleShot(20, &loop, &QEventLoop::quit); }); });
    loop.exec();
    // 25 is the sum of the 5 ms and 20 ms waits: an elapsed time of 430 ms gives a total of 405
    // ms.
    return {std::max(0.0, worst / 1e6 - 1.0), total.elapsed() - 25.0};
}

// Fits work that is finished when it returns; a coroutine would be timed only up to its first
// suspension.
double timed(const std::function<void()>& work) {
    QElapsedTimer took;
    took.start();
    work();
    return took.nsecsElapsed() / 1e6;
}

void writeFile(const QString& path, int seed) {
    QFile file(path);
    // Filler and no database, enough for a folder listing. The seed also sets the length: 0 gives
    // 1024 bytes, 99 gives 1123.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(QByteArray(1024 + seed, 'x'));
}

void onlineBackup(const QString& source, const QString& target) {
    // Both connections are opened and closed in here, so the timed figure includes that, as it
    // does for VACUUM INTO.
    SqliteConnection from(source, SqliteConnection::OpenMode::ReadOnly);
    SqliteConnection to(target);
    // The destination comes first in this call and the source second.
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    // One step: the whole copy inside one read transaction of the source.
    const int rc = sqlite3_backup_step(backup, -1);
    // Ends the backup while both connections are still open; they close only when the function
    // returns.
    sqlite3_backup_finish(backup);
    // SQLITE_DONE is the one result that means every page was copied.
    if (rc != SQLITE_DONE) std::fprintf(stderr, "backup step failed: %d\n", rc);
}

}  // namespace

// Takes a copy, so the caller's runs keep their order. Needs at least one run and gives the true
// middle for an odd count, which every caller here has: 9, 2, 5 sorts to 2, 5, 9 and gives 5.
double medianOf(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Only prints; a missed goal does not change the program's exit code.
void goal(bool isMet, const char* text) {
    if (!isMet) std::printf("goal missed: %s\n", text);
}

// A restore of `backup` with its progress, against a copy and integrity check of the same file
// alone; three alternating rounds, medians.
void benchRestore(BackupService& service, const QString& backup, const QString& root) {
    std::vector<double> bareRuns;
    std::vector<double> restoreRuns;
    // The worst over all three rounds, where the times are medians; the progress count below is
    // likewise a sum over the rounds.
    double worstStall = 0;
    int progressCalls = 0;
    for (int round = 0; round < 3; ++round) {
        const auto bare = [&] {
            const QString copy = QDir(root).filePath(QStringLiteral("bare-copy.db"));
            bareRuns.push_back(timed([&] {
                // QFile::copy does not overwrite, so an older copy has to go first.
                QFile::remove(copy);
                QFile::copy(backup, copy);
                SqliteConnection check(copy, SqliteConnection::OpenMode::ReadOnly);
                if (check.queryText(QStringLiteral("PRAGMA integrity_check")) != QStringLiteral("ok")) std::fprintf(stderr, "bare check failed\n");
            }));
            // Outside the timed part, so deleting the copy adds nothing to the bare figure.
            QFile::remove(copy);
        };
        const auto restore = [&] {
            // Lives until measure has returned, and so through the whole restore.
            QCoro::Task<bool> running;
            QElapsedTimer took;
            took.start();
            const Stall stall = measure([&](std::function<void()> done) {
                // No captures, because the lambda is a temporary that is gone once the coroutine
                // first suspends; everything it needs is passed as a parameter and kept in its
                // frame.
                running = [](BackupService* backups, QString path, int* calls, std::function<void()> finished) -> QCoro::Task<bool> {
                    QCoro::Task<bool> restoring = backups->restoreDatabaseInBackground(path, [calls](double) { ++*calls; });
                    const bool ok = co_await std::move(restoring);
                    // Called whatever the restore returned, so a restore that reports false still
                    // ends the loop.
                    finished();
                    co_return ok;
                }(&service, backup, &progressCalls, std::move(done));
            });
            restoreRuns.push_back(stall.totalMs);
            worstStall = std::max(worstStall, stall.worstMs);
        };
        // Rounds 0 and 2 begin with the bare copy and round 1 with the restore, so neither side
        // always finds the file cached by the other.
        if (round % 2 == 0) {
            bare();
            restore();
        } else {
            restore();
            bare();
        }
    }
    const double bareMs = medianOf(bareRuns);
    const double restoreMs = medianOf(restoreRuns);
    std::printf("restore of the backup, median of 3: %8.1f ms; bare copy + integrity_check %8.1f ms; ratio %.2f (goal <= 1.30)\n",
                restoreMs, bareMs, restoreMs / bareMs);
    std::printf("restore: UI thread's longest stall %8.1f ms (goal <= 50), %d progress reports\n", worstStall, progressCalls);
    goal(restoreMs <= 1.3 * bareMs, "restore <= 1.3x the bare copy and check");
    goal(worstStall <= 50.0, "the UI thread's longest stall during a restore <= 50 ms");
}

// The page's first paint and its rebuild after one more backup, with 100 backups listed.
void benchPage(BackupService& service, const QString& backup, const QString& root) {
    const QString folder = service.backupFolder();
    const QDateTime now = QDateTime::currentDateTime();
    for (int index = 0; index < 100; ++index) {
        const QString name = QStringLiteral("korvala_pos_backup_2026%1_120000.db").arg(1000 + index, 4, 10, QLatin1Char('0'));
        const QString path = QDir(folder).filePath(name);
        // writeFile has closed the file again before its time is set below; a later write would
        // move the time to now.
        writeFile(path, index);
        QFile file(path);
        // setFileTime works only on an open file. Each file is a minute older than the one before,
        // so no two share a time: index 0 is from now, index 99 from 99 minutes ago.
        if (file.open(QIODevice::ReadWrite)) file.setFileTime(now.addSecs(-60 * index), QFileDevice::FileModificationTime);
    }
    std::vector<double> bareRuns;
    // Listed from the same folder the page will show, before any page exists.
    for (int round = 0; round < 5; ++round) bareRuns.push_back(timed([&] { (void)service.getBackupFiles(); }));
    // Does not own the service, which belongs to main and outlives the containers made here.
    const auto shared = std::shared_ptr<BackupService>(&service, [](BackupService*) {});
    AuthUser owner;
    owner.id = QStringLiteral("u-owner");
    owner.name = QStringLiteral("Ayşe Çelik");
    owner.role = UserRole::owner;
    std::vector<double> firstRuns;
    std::vector<double> rebuildRuns;
    for (int round = 0; round < 3; ++round) {
        // A new container each round, so nothing a provider kept from the last round makes the
        // next page faster.
        ProviderContainer container({backupServiceProvider.overrideWithValue(shared),
                                     currentUserProvider.overrideWith([owner](Ref&) { return std::make_shared<const AuthUser>(owner); })});
        // Declared after the container it is built on, so it is also destroyed before it.
        std::unique_ptr<BackupManagePage> page;
        // Building, showing and painting count together; grab renders the widget at once, without
        // waiting for a paint event.
        firstRuns.push_back(timed([&] {
            page = std::make_unique<BackupManagePage>(container);
            page->resize(1280, 720);
            page->show();
            (void)page->grab();
        }));
        // The rows below the first screen come over the next turns, before the shop can act.
        while (!page->isComplete()) QCoreApplication::processEvents();
        // Written before the clock starts, so the rebuild's figure holds only the refresh and the
        // paint. Round 2 gives the time part 021000.
        const QString added = QDir(folder).filePath(QStringLiteral("korvala_pos_backup_20270101_0%1000.db").arg(round));
        writeFile(added, 1);
        rebuildRuns.push_back(timed([&] {
            page->refreshBackups();
            (void)page->grab();
        }));
        // The page and the extra backup both go before the next round, which then finds the same
        // list as this one.
        page.reset();
        QFile::remove(added);
        QCoreApplication::processEvents();
    }
    // The page's first screen of rows with their three buttons each, and nothing else.
    const auto rowsOfButtons = [](FullScreenSettingsPage& frame) {
        auto* body = new QWidget;
        frame.setBody(body);
        auto* column = new QVBoxLayout(body);
        // Takes the count from the page itself, so the floor follows if the page changes how many
        // rows it builds first.
        for (int row = 0; row < BackupManagePage::firstRows; ++row) {
            auto* line = new QWidget(body);
            auto* buttons = new QHBoxLayout(line);
            buttons->addStretch(1);
            for (const QString& symbol : {QStringLiteral("⇪"), QStringLiteral("⟲"), QStringLiteral("✕")}) {
                auto* button = new QToolButton(line);
                button->setText(symbol);
                button->setAutoRaise(true);
                button->setMinimumSize(36, 36);
                buttons->addWidget(button);
            }
            column->addWidget(line);
        }
    };
    std::vector<double> floorRuns;
    for (int round = 0; round < 5; ++round) {
        floorRuns.push_back(timed([&rowsOfButtons] {
            // Opened and painted inside the timer like the page, so the two figures cover the same
            // steps.
            bench::openBareFrame(QStringLiteral("Yedekleme ve Geri Yükleme"), QSize(1280, 720),
                                 [](QWidget& frame) { (void)frame.grab(); }, rowsOfButtons);
        }));
    }
    (void)backup;
    (void)root;
    const double bareMs = medianOf(bareRuns);
    const double floorMs = medianOf(floorRuns);
    const double firstMs = medianOf(firstRuns);
    const double rebuildMs = medianOf(rebuildRuns);
    std::printf("page with 100 backups: first paint %8.1f ms, rebuild after one more %8.1f ms; bare getBackupFiles %8.2f ms;"
                " ratios %.1f and %.1f (goal <= 2)\n",
                firstMs, rebuildMs, bareMs, firstMs / bareMs, rebuildMs / bareMs);
    std::printf("its first rows' buttons in the bare frame: %8.1f ms, %.1fx the bare listing; with the listing %.1fx (no"
                " page showing them paints below it)\n",
                floorMs, floorMs / bareMs, (floorMs + bareMs) / bareMs);
    // Two separate goals: a fixed limit in milliseconds, then one relative to the bare listing.
    // Paint and rebuild must both meet each of them.
    goal(firstMs <= 50.0 && rebuildMs <= 50.0, "the page's first paint and rebuild <= 50 ms");
    goal(firstMs <= 2 * bareMs && rebuildMs <= 2 * bareMs, "the page's paint and rebuild <= 2x the bare listing");
}

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Declared before the manager, so the folder is removed only after the manager is gone.
    QTemporaryDir folder;
    DatabaseManagerOptions options;
    const QString root = folder.path();
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    SqliteConnection& db = manager.getDatabase();
    // 25 000 rows of 4000 random bytes make the 100 MB. The checkpoint moves them out of the
    // write-ahead log, so the size printed below and the copies see them in the main file.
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

    // The backup holds the thread from start to end, so no tick gets through and the stall comes
    // close to the whole run.
    const Stall onUiThread = measure([&](std::function<void()> done) {
        service.backupDualDatabases();
        done();
    });
    // Each of the two backup runs starts without the other's files.
    service.clearAllBackups();
    std::printf("backup on the UI thread:     worst stall %8.1f ms, total %8.1f ms\n", onUiThread.worstMs,
                onUiThread.totalMs);

    // Outlives measure's loop, which ends only after the coroutine has called finished.
    QCoro::Task<DualBackupResult> running;
    const Stall onWorker = measure([&](std::function<void()> done) {
        // The coroutine takes the service and the callback as parameters for the same reason as in
        // benchRestore: captures would not survive the first suspension.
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
        // VACUUM INTO fails on a target that already holds data, so each round writes to a new
        // name and removes it afterwards.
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
    // With three sorted runs, index 1 is the median.
    std::printf("snapshot only, median of 3: VACUUM INTO %8.1f ms, online backup API %8.1f ms\n", vacuumRuns[1],
                onlineRuns[1]);

    // As the application's start sets it: the open's quick check and safe snapshot on a worker.
    manager.setChecksAfterOpen(true);
    // This one file feeds both benches below. The path is optional and is read without a check, so
    // the backup has to have succeeded.
    const QString backup = *service.backupDualDatabases().legacyPath;
    benchRestore(service, backup, root);
    benchPage(service, backup, root);
    manager.close();
    // The last reopen's checks write a safe snapshot on their worker: let it end before the folder goes.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 4000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return 0;
}
