/*
 * Takes one shop through the start-up paths that copy its database and checks that the copies, and
 * the folders holding them, are open to their owner alone. Three helpers of the fixture each drive
 * one path and return where its files went; the test gathers those paths in one table and compares
 * modes, 0600 for a file and 0700 for a folder. The umask is fixed for the whole test, so a
 * private mode can't be a gift of the runner's own mask. The local migration and the cloud
 * cut-over share one legacy database, and the cut-over deletes that database's outbox rows, so the
 * migration runs first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <sys/stat.h>

#include "app/core_next/migration/migration_fixture.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "infrastructure/bootstrap/cloud_core_cutover.h"
#include "infrastructure/bootstrap/core_next_bootstrap_coordinator.h"
#include "infrastructure/bootstrap/core_next_fresh_install_initializer.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "platform/shared_preferences.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// The umask a shop's machine usually has, whatever the test runner's is.
class SharedUmask {
public:
    // umask() sets the new mask and returns the old one in one call, so the old value can be kept
    // for the destructor. Under 022 a file created with 0666 ends up 0644 and a folder created
    // with 0777 ends up 0755, so a copy made with default modes fails the checks.
    SharedUmask() : previous_(::umask(022)) {}
    ~SharedUmask() { ::umask(previous_); }
    // A copy would put the mask back a second time when its own scope ends. The mask belongs to
    // the whole process, not to one thread.
    SharedUmask(const SharedUmask&) = delete;
    SharedUmask& operator=(const SharedUmask&) = delete;

private:
    const mode_t previous_;
};

// "0600"-style text, so a failure reads as a mode; "-1" for a missing path.
std::string privateCopyModeText(int mode) {
    if (mode < 0) return "-1";
    std::string text(1, '0');
    // Takes the octal digits from the top: 0755 is 493, and 493 / 64 = 7, 61 % 8 = 5, 493 % 8 = 5
    // give "0755". The first quotient has no % 8, so higher bits still show: 01700 is 960 and
    // gives "01500", which can't pass for 0700.
    for (const int digit : {mode / 64, mode / 8 % 8, mode % 8}) text += std::to_string(digit);
    return text;
}

// One real shop through every start-up path that copies it: the local migration, the cloud
// cut-over and the fresh-install baseline, each with files of its own in one temporary folder.
class PrivateCopiesTest : public MigrationTest {
protected:
    void SetUp() override {
        MigrationTest::SetUp();
        DatabaseManager::setCoreNextDatabasePathOverride(std::nullopt);
        buildShop();
    }
    void TearDown() override {
        // Cleared before the base tears down, so an override set during a start-up can't carry
        // over into the next test of the process.
        CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
        MigrationTest::TearDown();
    }

    // A separate file per start-up path keeps the backup path recorded by one from being read back
    // as another's: "cloud" gives cloud_preferences.json.
    std::shared_ptr<SharedPreferences> preferencesNamed(const QString& name) {
        return std::make_shared<SharedPreferences>(file(name + QStringLiteral("_preferences.json")));
    }

    QString migrateLocally(const QString& backups) {
        CoreNextBootstrapCoordinatorOptions options;
        options.runner = makeMigrationBridgeRunner(kTenant);
        options.backupsFolder = backups;
        CoreNextBootstrapCoordinator coordinator(*manager_, preferencesNamed(QStringLiteral("migration")),
                                                 std::move(options));
        const BootstrapCoordinatorResult result = runTask(coordinator.coordinate());
        EXPECT_TRUE(result.isSuccess) << result.toString().toStdString();
        // A failed migration is reported above but doesn't stop the helper. The empty path it may
        // return is caught later by the test's check for empty paths.
        return result.backupPath.value_or(QString());
    }

    // The legacy snapshot and the core file of a first cut-over from the fake cloud's bootstrap.
    std::pair<QString, QString> cutOverFromCloud(const std::shared_ptr<SharedPreferences>& preferences) {
        // Lives to the end of this function, and runTask waits for the cut-over, so the server is
        // there for the whole of the download.
        FakeCloud cloud;
        EXPECT_TRUE(cloud.listen());
        Json customer{{"name", "Müşteri Çağrı"}, {"balance", 0}};
        cloud.sync().append(FakeCloud::kCompanyId, {0, QStringLiteral("m-c-7"), QStringLiteral("device-other"),
                                                    QStringLiteral("customer"), QStringLiteral("c-7"),
                                                    QStringLiteral("UPSERT"), std::move(customer), {}});
        CloudCutoverInputs inputs;
        inputs.deviceId = QStringLiteral("device-this");
        // Address and token are copied into the lambda, so it needs no reference to the cloud. A
        // coroutine's captures stay in the lambda object and not in the coroutine's frame, so the
        // function stored in the inputs has to outlive the task it returns.
        inputs.fetchBootstrap = [base = cloud.baseUrl().chopped(7) + QStringLiteral("/api/v4/sync"),
                                 token = cloud.issueToken()]() -> QCoro::Task<core_next::SyncBootstrapResponseDto> {
            core_next::SyncV4HttpClient client(
                base, QStringLiteral("device-this"), nullptr,
                [token]() -> QCoro::Task<std::optional<QString>> { co_return token; }, std::chrono::milliseconds(2000));
            core_next::SyncBootstrapResponseDto reply = co_await client.bootstrap();
            co_return reply;
        };
        inputs.legacyDbPath = dbPath();
        // The shop's changes reached the cloud before this start: nothing holds the switch back.
        SqliteConnection(dbPath()).exec(QStringLiteral("DELETE FROM sync_outbox_v4"));
        inputs.preferences = preferences;
        inputs.companyId = FakeCloud::kCompanyId;
        // Run as a statement of its own because the backup path is read from the preferences after
        // it. Braced initialisers are evaluated left to right, so with this call inside the pair
        // below the preference would be read before the cut-over had run.
        const QString core = runTask(CloudCoreCutover::prepare(std::move(inputs)));
        return {preferences->getString(cutover_keys::backupPath).value_or(QString()), core};
    }

    // The baseline of a new shop whose folder holds `legacy` (none: no legacy file at all).
    QString freshBaseline(const QString& folder, const std::optional<QString>& legacySql) {
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString legacy = folder + QStringLiteral("/korvala_pos.db");
        // Opening the connection creates the file, so without SQL the folder has no legacy
        // database at all. That is the difference between a baseline copied from the core file and
        // a snapshot of the legacy one.
        if (legacySql) SqliteConnection(legacy).exec(*legacySql);
        const auto preferences = preferencesNamed(QFileInfo(folder).fileName());
        EXPECT_TRUE(CoreNextFreshInstallInitializer::ensureCoreNextForFreshInstall(
            folder + QStringLiteral("/korvala_core_v2.db"), legacy, *preferences));
        return preferences->getString(cutover_keys::backupPath).value_or(QString());
    }
};

TEST_F(PrivateCopiesTest, EveryCopyOfTheShopIsTheUsersAloneAndSoIsEveryFolderHoldingThem) {
    // Declared before anything is written and destroyed last, also when an ASSERT leaves the test
    // early.
    const SharedUmask umask;
    const QString backups = file(QStringLiteral("documents/KorvalaBackups"));
    const QString migrationBackup = migrateLocally(backups);

    // A folder an older version made readable by everyone.
    const QString cutover = QFileInfo(dbPath()).absolutePath() + QStringLiteral("/core_cutover");
    ASSERT_TRUE(QDir().mkpath(cutover));
    // The mode is set outright, not left to mkpath and the umask. It proves that the cut-over
    // tightens a folder it finds, not just one it creates; were the chmod to fail, that row would
    // prove nothing, hence the ASSERT.
    ASSERT_EQ(::chmod(QFile::encodeName(cutover).constData(), 0755), 0);
    const auto cloudPreferences = preferencesNamed(QStringLiteral("cloud"));
    ASSERT_TRUE(cloudPreferences->setString(QStringLiteral("printer_name"), QStringLiteral("Kasa")));
    const auto [legacySnapshot, cutoverCore] = cutOverFromCloud(cloudPreferences);
    // completeBaseName() drops the last suffix and mid(7) the first seven characters. The rest is
    // the stamp that the preferences copy of the same cut-over has in its name too, which is how
    // its path is built below.
    const QString stamp = QFileInfo(legacySnapshot).completeBaseName().mid(7);

    const QString emptyBaseline = freshBaseline(file(QStringLiteral("fresh-empty")), std::nullopt);
    const QString settingsBaseline = freshBaseline(
        file(QStringLiteral("fresh-settings")),
        QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
                       "INSERT INTO settings VALUES ('store_name', 'Fındık Dükkânı');"));

    const struct {
        const char* name;
        QString path;
        int mode;
    } copies[] = {
        {"migration backups folder", backups, 0700},
        {"migration backup", migrationBackup, 0600},
        {"migration backup manifest", SqliteSnapshot::manifestPath(migrationBackup), 0600},
        {"bridge's copy of the backup", migrationBackup + QStringLiteral(".backup"), 0600},
        {"bridge's copy manifest", SqliteSnapshot::manifestPath(migrationBackup + QStringLiteral(".backup")), 0600},
        {"cut-over folder left open", cutover, 0700},
        {"cut-over legacy snapshot", legacySnapshot, 0600},
        {"cut-over legacy manifest", SqliteSnapshot::manifestPath(legacySnapshot), 0600},
        {"cut-over preferences copy", cutover + QStringLiteral("/preferences_") + stamp + QStringLiteral(".json"), 0600},
        {"cut-over core file", cutoverCore, 0600},
        {"fresh baseline folder", QFileInfo(emptyBaseline).absolutePath(), 0700},
        {"fresh baseline copied from the core file", emptyBaseline, 0600},
        {"fresh baseline folder beside a legacy file", QFileInfo(settingsBaseline).absolutePath(), 0700},
        {"fresh baseline snapshot of the legacy file", settingsBaseline, 0600},
        {"fresh baseline snapshot manifest", SqliteSnapshot::manifestPath(settingsBaseline), 0600},
    };
    // Folder rows are checked twice over: their own mode, then everything found inside them at any
    // depth. A path that doesn't exist reads as "-1" and so fails against "0600" or "0700".
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.name);
        ASSERT_FALSE(copy.path.isEmpty());
        EXPECT_EQ(privateCopyModeText(fileMode(copy.path)), privateCopyModeText(copy.mode)) << copy.path.toStdString();
        if (copy.mode != 0700) continue;
        // Whatever else lands in these folders, a temporary file or a journal left over, is private too.
        for (QDirIterator entries(copy.path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDirIterator::Subdirectories);
             entries.hasNext();) {
            // The walk lists hidden and system entries as well, and leaves out "." and "..", since
            // ".." would bring in a parent folder that nobody promised to keep private.
            const QFileInfo entry(entries.next());
            EXPECT_EQ(privateCopyModeText(fileMode(entry.absoluteFilePath())), privateCopyModeText(entry.isDir() ? 0700 : 0600))
                << entry.absoluteFilePath().toStdString();
        }
    }
}

}  // namespace
}  // namespace korvala::testing
