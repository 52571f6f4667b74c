#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDirIterator>

#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/legacy_secret_scrub.h"
#include "infrastructure/database/legacy_secret_scrubber.h"
#include "infrastructure/security/secure_token_storage.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"
#include "providers/auth_providers.h"
#include "providers/database_providers.h"
#include "startup_fixture.h"

namespace korvala::testing {
namespace {

// Every file below `root` that holds `key` as UTF-8 or UTF-16 text.
QStringList filesHoldingSecret(const QString& root, const QString& key) {
    const QByteArray utf16le(reinterpret_cast<const char*>(key.utf16()), key.size() * 2);
    QByteArray utf16be = utf16le;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2) std::swap(utf16be[i], utf16be[i + 1]);
    QStringList holding;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        const QByteArray bytes = readFile(name);
        if (bytes.contains(key.toUtf8()) || bytes.contains(utf16le) || bytes.contains(utf16be)) holding << name;
    }
    return holding;
}

struct SecretStartCase {
    const char* name;
    bool isOlderVersion;
    bool isLegacyEngineKept;
};

void PrintTo(const SecretStartCase& c, std::ostream* out) { *out << c.name; }

class LegacySecretStartupTest : public StartupTest, public ::testing::WithParamInterface<SecretStartCase> {
protected:
    // A legacy file whose settings row holds `key` in clear, as an older version left it, and a
    // sealed cut-over snapshot of it.
    void writeLegacyFileHoldingSmsKey(const QString& key, bool isOlderVersion) {
        SqliteConnection& db = manager_->getDatabase();
        db.execute(QStringLiteral("UPDATE settings SET sms_api_key = ?"), {key});
        const QString cutoverFolder = QFileInfo(legacyPath()).absoluteDir().filePath(QStringLiteral("core_cutover"));
        ASSERT_TRUE(PrivateFiles::makeFolder(cutoverFolder));
        cutoverSnapshot_ = QDir(cutoverFolder).filePath(QStringLiteral("legacy_1767225600000000.db"));
        SqliteSnapshot::create(db, cutoverSnapshot_);
        // An earlier start's migration attempt: its backup and the bridge's copy of that.
        const QString migrationFolder = QDir(KnownFolders::documents()).filePath(QStringLiteral("KorvalaBackups"));
        ASSERT_TRUE(PrivateFiles::makeFolder(migrationFolder));
        migrationBackup_ = QDir(migrationFolder).filePath(QStringLiteral("korvala_pos_migration_backup_1767225600000.db"));
        SqliteSnapshot::create(db, migrationBackup_);
        {
            SqliteConnection backup(migrationBackup_, SqliteConnection::OpenMode::ReadOnly);
            SqliteSnapshot::create(backup, migrationBackup_ + QStringLiteral(".backup"));
        }
        if (isOlderVersion) db.exec(QStringLiteral("DROP TABLE trigger_audit_logs; PRAGMA user_version = 65;"));
        manager_->close();
    }
    std::int64_t keysInColumn(const QString& path) {
        SqliteConnection db(path, SqliteConnection::OpenMode::ReadOnly);
        return db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM settings WHERE sms_api_key IS NOT NULL")).value_or(-1);
    }

    QString cutoverSnapshot_;
    QString migrationBackup_;
};

// On either engine the start moves the key into the secure storage and no file of the
// application keeps it: not the live file, its upgrade backup, its safe snapshot (also the one
// the next open makes), the cut-overs' proofs, a migration attempt's copies, an automatic
// backup nor the logs.
TEST_P(LegacySecretStartupTest, StartMovesTheClearSmsKeyAndNoFileKeepsIt) {
    const SecretStartCase& c = GetParam();
    const QString key = QStringLiteral("sk-live-%1-gizli-anahtar").arg(c.isOlderVersion ? 65 : 66);
    writeLegacyFileHoldingSmsKey(key, c.isOlderVersion);
    if (c.isLegacyEngineKept) keepLegacyEngine();

    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ProviderContainer& container = *root_->container();
    QCoro::waitFor(container.read(legacySecretScrubberProvider)->settled());
    waitForStartedBackup();
    // The open's own check and snapshot run on a worker; what they write is looked at too.
    DatabaseFileRecovery::waitForFileWork();
    EXPECT_EQ(container.read(secureTokenStorageProvider)->readSecretSync(QStringLiteral("sms_api_key")), key);
    EXPECT_EQ(keysInColumn(legacyPath()), 0);
    const QString safeSnapshot = DatabaseFileRecovery::safeSnapshotPath(legacyPath());
    ASSERT_TRUE(QFileInfo::exists(safeSnapshot));
    EXPECT_EQ(keysInColumn(safeSnapshot), 0);
    EXPECT_EQ(QFileInfo::exists(DatabaseFileRecovery::upgradeBackupPath(legacyPath())), c.isOlderVersion);
    // Still the proofs the cut-over gate takes.
    EXPECT_TRUE(SqliteSnapshot::verify(cutoverSnapshot_, legacyPath()));
    EXPECT_TRUE(SqliteSnapshot::verify(migrationBackup_, legacyPath()));
    EXPECT_TRUE(SqliteSnapshot::verify(migrationBackup_ + QStringLiteral(".backup"), migrationBackup_));
    const QString baseline = QFileInfo(legacyPath()).absoluteDir().filePath(QStringLiteral("KorvalaBackups/core_next_fresh_baseline.db"));
    EXPECT_EQ(QFileInfo::exists(baseline), !c.isLegacyEngineKept);
    if (QFileInfo::exists(baseline)) {
        EXPECT_TRUE(SqliteSnapshot::verify(baseline, legacyPath()));
    }
    EXPECT_EQ(filesHoldingSecret(path(), key).join(QLatin1Char('\n')).toStdString(), "");

    // The next start's open makes the snapshot again, from the cleared file.
    waitForSyncPass();
    waitForStartedBackup();
    root_.reset();
    host_.reset();
    AppBootstrap::resetForRetry(*manager_);
    manager_->getDatabase();
    DatabaseFileRecovery::waitForFileWork();
    manager_->close();
    EXPECT_EQ(keysInColumn(safeSnapshot), 0);
    EXPECT_EQ(filesHoldingSecret(path(), key).join(QLatin1Char('\n')).toStdString(), "");
}

// The shop closes the window as soon as the start is ready, before the moved key's copies are
// cleared: the next start clears them, though its settings row no longer holds the key.
TEST_P(LegacySecretStartupTest, AStartClosedBeforeItsScrubRanLeavesTheNextStartToClearEveryCopy) {
    const SecretStartCase& c = GetParam();
    const QString key = QStringLiteral("sk-live-%1-kapanan-anahtar").arg(c.isOlderVersion ? 65 : 66);
    writeLegacyFileHoldingSmsKey(key, c.isOlderVersion);
    if (c.isLegacyEngineKept) keepLegacyEngine();
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    // Closed as a quit does: the first pass, still waiting on the cloud, and a backup the start
    // may have begun end before their start.
    waitForSyncPass();
    waitForStartedBackup();
    root_.reset();
    host_.reset();
    AppBootstrap::resetForRetry(*manager_);
    DatabaseFileRecovery::waitForFileWork();
    EXPECT_EQ(keysInColumn(legacyPath()), 0);

    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("legacySecretScrub done")));
    QCoro::waitFor(root_->container()->read(legacySecretScrubberProvider)->settled());
    waitForStartedBackup();
    DatabaseFileRecovery::waitForFileWork();
    EXPECT_EQ(root_->container()->read(secureTokenStorageProvider)->readSecretSync(QStringLiteral("sms_api_key")), key);
    EXPECT_EQ(filesHoldingSecret(path(), key).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(LegacySecretScrub::owedMarkerPath(legacyPath())));
    EXPECT_TRUE(SqliteSnapshot::verify(cutoverSnapshot_, legacyPath()));
}

INSTANTIATE_TEST_SUITE_P(Files, LegacySecretStartupTest,
                         ::testing::Values(SecretStartCase{"CurrentFileOnTheLegacyEngine", false, true},
                                           SecretStartCase{"OlderFileUpgradedAtTheStart", true, false}),
                         [](const ::testing::TestParamInfo<SecretStartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvala::testing
