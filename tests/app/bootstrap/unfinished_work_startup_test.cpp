#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/services/backup_restore_steps.h"
#include "startup_fixture.h"

namespace korvala::testing {
namespace {

// Work the application did not live to finish, met by the next start.
class UnfinishedWorkStartupTest : public StartupTest {
protected:
    std::int64_t customersIn(SqliteConnection& db) {
        return db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id LIKE 'c-%'")).value_or(-1);
    }
    void addCustomer(SqliteConnection& db, const QString& id) {
        db.execute(QStringLiteral("INSERT INTO customers (id, name, balance, status, created_at, updated_at) "
                                  "VALUES (?, ?, 0, 'active', 't', 't')"),
                   {id, id});
    }
};

// The application dies with the shop's file moved aside and the restored one not yet in its
// place: the start finds the shop's own file, not a new empty one, and nothing of the restore.
TEST_F(UnfinishedWorkStartupTest, AStartAfterADeathBetweenTheRenamesOpensTheShopsOwnFile) {
    keepLegacyEngine();
    {
        SqliteConnection& db = manager_->getDatabase();
        addCustomer(db, QStringLiteral("c-1"));
        manager_->close();
    }
    const QString backup = file(QStringLiteral("KorvalaBackups/korvala_pos_backup_20260101_090000.db"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backup).absolutePath()));
    ASSERT_TRUE(QFile::copy(legacyPath(), backup));
    {
        SqliteConnection& db = manager_->getDatabase();
        addCustomer(db, QStringLiteral("c-2"));
        addCustomer(db, QStringLiteral("c-3"));
        manager_->close();
    }
    DatabaseFileRecovery::waitForFileWork();
    const std::vector<RestoreTarget> targets =
        backup_restore::stageBackups({backup, legacyPath(), manager_->getCoreNextDatabasePath()}, {});
    ASSERT_EQ(targets.size(), 1u);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        backup_restore::setSwapStepHook([](const QString& step) {
            if (step.startsWith(QStringLiteral("rename korvala_pos.db.restore_incoming"))) ::raise(SIGKILL);
        });
        try {
            backup_restore::replaceLiveFiles(targets, {});
        } catch (...) {
            _exit(3);
        }
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << WEXITSTATUS(status);
    ASSERT_FALSE(QFile::exists(legacyPath()));

    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    EXPECT_EQ(customersIn(manager_->getDatabase()), 3);
    const QDir folder = QFileInfo(legacyPath()).absoluteDir();
    EXPECT_EQ(folder.entryList({QStringLiteral("*.restore_*"), QStringLiteral("korvala_restore_swap*")}, QDir::Files),
              QStringList{});
}

// An import the application did not live to commit left its pictures: the start removes them
// and their folder, and leaves the shop's other pictures alone.
TEST_F(UnfinishedWorkStartupTest, AStartRemovesThePicturesOfAnImportThatNeverCommitted) {
    keepLegacyEngine();
    const QDir pictures(QDir(supportFolder()).filePath(QStringLiteral("product_images")));
    const QString killed = pictures.filePath(QStringLiteral("import_1767225600000000"));
    ASSERT_TRUE(QDir().mkpath(killed));
    for (const char* name : {"8690001.jpg", "8690002.jpg", "8690003.jpg"}) {
        ASSERT_TRUE(writeFile(QDir(killed).filePath(QLatin1String(name)), QByteArray("kart")));
    }
    ASSERT_TRUE(writeFile(pictures.filePath(QStringLiteral("8690009.jpg")), QByteArray("el ile")));

    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("catalogueImportPictures done")));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(pictures.filePath(QStringLiteral("8690009.jpg"))));
}

}  // namespace
}  // namespace korvala::testing
