#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QWidget>
#include <memory>

#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/backup_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/known_folders.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "providers/shared_preferences_providers.h"
#include "platform/sleeper.h"
#include "platform/sqlite.h"
#include "presentation/controllers/app_start_notifier.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "providers/app_composition_root.h"
#include "providers/sync_providers.h"
#include "support/temp_dir.h"

namespace korvala::testing {

// A database with a table, an index and `rows` rows whose foreign keys are not enforced.
inline QString writeFilledDatabase(const QString& path, int rows) {
    SqliteConnection db(path);
    db.exec(QStringLiteral("PRAGMA foreign_keys = OFF; CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                           "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id), "
                           "body TEXT); CREATE INDEX child_body ON child(body);"));
    db.exec(QStringLiteral("BEGIN"));
    for (int row = 0; row < rows; ++row) {
        db.execute(QStringLiteral("INSERT INTO child (parent_id, body) VALUES (NULL, ?)"),
                   {QString(300, QChar(u'ş')) + QString::number(row)});
    }
    db.exec(QStringLiteral("COMMIT"));
    return path;
}

// Overwrites the middle half of the bytes from `from` to `to` (the whole file by default), a
// page at a time, past each page's header.
inline void damageDatabaseFile(const QString& path, qint64 from = 0, qint64 to = -1) {
    QFile data(path);
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    const qint64 end = to < 0 ? data.size() : to;
    const qint64 span = end - from;
    for (qint64 offset = from + span / 4; offset < from + span * 3 / 4; offset += 4096) {
        data.seek(offset + 100);
        data.write(QByteArray(900, '\x5A'));
    }
}

// A start in a temporary home: its own folders, legacy manager, telemetry file and API
// address on a closed local port, and nothing left in process-wide values afterwards.
class StartupTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        KnownFolders::overrideRootForTesting(path());
        DatabaseManager::setSleeper(&sleeper_);
        const QString support = KnownFolders::applicationSupport();
        DatabaseManagerOptions managerOptions;
        managerOptions.applicationSupportFolder = [support] { return support; };
        managerOptions.inMemory = false;
        manager_ = std::make_unique<DatabaseManager>(std::move(managerOptions));
        TelemetryService::setInstance(std::make_unique<TelemetryService>(telemetryPath()));
        options_.bootstrap.databaseManager = manager_.get();
        options_.bootstrap.certificatePath = file("missing-root.pem");
        options_.bootstrap.apiBaseUrl = QStringLiteral("http://127.0.0.1:9");
        options_.crashMarkerFolder = support;
    }
    void TearDown() override {
        waitForSyncPass();
        waitForStartedBackup();
        root_.reset();
        host_.reset();
        // A task of the gone start (a session check on a slow cloud) may still be running: it
        // must end before the process-wide telemetry and folders it reaches are replaced.
        waitForGuardedTasks();
        AppBootstrap::resetForRetry(*manager_);
        manager_.reset();
        TelemetryService::setInstance(nullptr);
        DatabaseManager::setSleeper(nullptr);
        KnownFolders::overrideRootForTesting(QString());
    }

    // A backup the diagnostics began ends on the root's database objects: let it end first. A
    // failed backup marks nothing, hence the short cap.
    void waitForStartedBackup() {
        if (!root_ || !root_->container()) return;
        const DiagnosticsLog& log = root_->diagnosticsLog();
        if (std::find(log.begin(), log.end(), QStringLiteral("automaticBackupSchedule started")) == log.end()) return;
        const auto preferences = root_->container()->read(sharedPreferencesProvider);
        const QString key = QString::fromLatin1(BackupService::lastAutomaticBackupKey);
        QElapsedTimer waited;
        waited.start();
        while (!preferences->getString(key) && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // The scheduler's first pass works on the test's database manager: stop it and let it end.
    void waitForSyncPass() {
        if (!root_ || !root_->container() || !root_->container()->exists(syncProvider)) return;
        const std::shared_ptr<SyncNotifier> sync = root_->container()->read(syncProvider);
        sync->dispose();
        QElapsedTimer waited;
        waited.start();
        while (sync->isPassRunning() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    static bool waitForGuardedTasks() {
        return QTest::qWaitFor([] { return GuardedTaskRunner::bodiesRunning() == 0; }, 60000);
    }

    QString telemetryPath() const { return file("telemetry.jsonl"); }
    QString supportFolder() const { return KnownFolders::applicationSupport(); }
    QString legacyPath() const { return manager_->getLegacyDatabasePath(); }

    // A database file of a schema newer than this application knows.
    void writeNewerSchemaLegacyFile() {
        QDir().mkpath(QFileInfo(legacyPath()).absolutePath());
        SqliteConnection db(legacyPath());
        db.exec(QStringLiteral("CREATE TABLE future_things (id INTEGER PRIMARY KEY); PRAGMA user_version = 99;"));
    }

    // Builds the root and runs the start until it is ready or failed.
    AppCompositionRoot& startApp() {
        host_ = std::make_unique<QWidget>();
        host_->resize(1280, 720);
        root_ = std::make_unique<AppCompositionRoot>(host_.get(), options_);
        root_->start();
        waitWhileStarting();
        return *root_;
    }
    void waitWhileStarting(int timeoutMs = 120000) {
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        } while (root_->startNotifier().state().phase == AppStartState::Phase::starting && waited.elapsed() < timeoutMs);
    }
    // Runs the event loop until the diagnostics have logged `line`.
    bool waitForDiagnostics(const QString& line, int timeoutMs = 120000) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            const DiagnosticsLog& log = root_->diagnosticsLog();
            if (std::find(log.begin(), log.end(), line) != log.end()) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }
    AppStartState::Phase phase() const { return root_->startNotifier().state().phase; }

    // The shop's own emergency switch: every start keeps the legacy engine.
    void keepLegacyEngine() {
        SharedPreferences preferences(SharedPreferences::defaultFilePath());
        ASSERT_TRUE(preferences.setBool(QStringLiteral("core_next_kill_switch"), true));
    }
    // A migration recorded as finished with a plain backup as its proof, so the gate goes on to
    // look at the core file itself.
    void recordFinishedMigration() {
        const QString backup = file("proof.db");
        ASSERT_TRUE(writeFile(backup, QByteArray(600, 'x')));
        SharedPreferences preferences(SharedPreferences::defaultFilePath());
        ASSERT_TRUE(preferences.update(Json{{"core_next_pilot_enabled", true},
                                            {"core_next_bootstrap_migration_state", "completed"},
                                            {"core_next_migration_backup_path", backup.toStdString()}}));
    }

    RecordingSleeper sleeper_;
    std::unique_ptr<DatabaseManager> manager_;
    AppRootOptions options_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<AppCompositionRoot> root_;
};

}  // namespace korvala::testing
