/*
 * Checks who can lift a maintenance lock that a cut-off start left closed, and under which
 * conditions. The fixture builds a real database with an owner and a cashier, stores a record of
 * an interrupted maintenance and lets the lock restore itself from it. The test first goes through
 * refusals that must leave the lock, its stored record and the audit log as they were, then lifts
 * the lock once. At the end a second lock is built over the same preferences to stand for the next
 * start. The refusals have to come first, because a successful lift removes the state they need.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "domain/events/event_publisher.h"
#include "domain/models/auth_user.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/migration/maintenance_lock_release.h"
#include "infrastructure/migration/maintenance_persistence_storage.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"
#include "platform/sleeper.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// Taken from the storage class, so the record written here and the one the lock reads share one
// key.
const QString kRecordKey = QString::fromLatin1(SharedPreferencesMaintenanceStorage::kKey);

// A shop whose last start was cut off in the middle of a maintenance: the lock comes up closed.
class MaintenanceReleaseTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Set on the class rather than on an instance, and it points at a member of this fixture,
        // so TearDown has to clear it.
        DatabaseManager::setSleeper(&sleeper_);
        DatabaseManagerOptions options;
        const QString root = path();
        // The folder is captured by value because the function is kept in the options after SetUp
        // has returned.
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager_ = std::make_unique<DatabaseManager>(std::move(options));
        gateway_ = std::make_shared<DbGatewayImpl>(*manager_, events_);
        users_ = std::make_shared<SqliteUserRepository>(*gateway_);
        // The users are added before the closed lock is installed for DatabaseManager, so these
        // inserts do not run under it.
        addUser("u-owner", "sahip", UserRole::owner);
        addUser("u-cashier", "kasiyer", UserRole::cashier);

        preferences_ = std::make_shared<SharedPreferences>(file("shared_preferences.json"));
        // The stored phase is "draining", yet the lock must come up as locked: an interrupted
        // drain is restored as a closed lock.
        ASSERT_TRUE(preferences_->setString(kRecordKey, QStringLiteral(R"({"phase":"draining","reason":"kesim"})")));
        const std::shared_ptr<SharedPreferences> store = preferences_;
        // The lambda holds its own shared pointer, so the preferences live as long as the storage
        // that reads them.
        lock_ = std::make_shared<CutoffMaintenanceLock>(
            SharedPreferencesMaintenanceStorage::withInstance([store] { return store.get(); }));
        lock_->initializeFromStorage();
        DatabaseManager::setGlobalCutoffMaintenanceLock(lock_);
        ASSERT_EQ(lock_->state().phase, CutoffMaintenancePhase::locked);
    }
    void TearDown() override {
        // The global lock is detached first. Then the objects go in reverse order of building,
        // since the repository was built on the gateway and the gateway on the manager.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        users_.reset();
        gateway_.reset();
        manager_.reset();
        DatabaseManager::setSleeper(nullptr);
    }

    void addUser(const char* id, const char* username, UserRole role) {
        AuthUser user;
        user.id = QString::fromLatin1(id);
        user.name = QString::fromLatin1(username);
        user.role = role;
        NewUserFields fields;
        fields.username = QString::fromLatin1(username);
        // Both users get the same password, so the cashier's refusal below comes from the role and
        // not from the login.
        users_->insertUser(user, PasswordHashService(1000).hashPassword(QStringLiteral("Gizli.2026")), fields);
    }

    // Each call builds a new releaser over the same lock, preferences and users, so an attempt
    // meets whatever the one before it left. Without an argument there is no core file to check.
    MaintenanceLockRelease release(std::optional<QString> corePath = std::nullopt) {
        MaintenanceLockRelease::Sources sources;
        sources.lock = lock_;
        sources.preferences = preferences_;
        sources.users = users_;
        sources.gateway = gateway_;
        sources.legacyDbPath = manager_->getLegacyDatabasePath();
        sources.coreDbPath = [corePath] { return corePath; };
        return MaintenanceLockRelease(std::move(sources));
    }
    std::int64_t auditRows() {
        // A query without a value gives -1, which cannot be mistaken for an empty log.
        return manager_->getDatabase()
            .queryInt64(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = ?"), {MaintenanceLockRelease::kAuditAction})
            .value_or(-1);
    }

    // Members are destroyed in reverse order, so the sleeper and the publisher, declared first,
    // outlive the manager and gateway that were given them.
    RecordingSleeper sleeper_;
    EventPublisher events_;
    std::unique_ptr<DatabaseManager> manager_;
    std::shared_ptr<DbGatewayImpl> gateway_;
    std::shared_ptr<SqliteUserRepository> users_;
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<CutoffMaintenanceLock> lock_;
};

TEST_F(MaintenanceReleaseTest, OnlyAnOwnerOrAdministratorWithSoundFilesLiftsTheLock) {
    // A core file whose pages were overwritten.
    const QString damagedCore = file("core.db");
    {
        SqliteConnection db(damagedCore);
        db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT); CREATE INDEX t_body ON t(body);"));
        // The letter takes two bytes in UTF-8, so a row has over 600 bytes of text and 400 rows
        // over 240,000, with the index holding the text again. That spreads the data over many
        // pages, and the number at the end keeps the texts distinct.
        for (int row = 0; row < 400; ++row) {
            db.execute(QStringLiteral("INSERT INTO t (body) VALUES (?)"), {QString(300, QChar(u'ğ')) + QString::number(row)});
        }
    }
    {
        QFile data(damagedCore);
        ASSERT_TRUE(data.open(QIODevice::ReadWrite));
        // Overwrites 900 bytes in every 4096 across the middle half. In a file of 512,000 bytes
        // the writes start at 128,000 and stop before 384,000. The SQLite header at the start
        // stays intact, so the damage shows when the pages are examined, not from the header.
        for (qint64 offset = data.size() / 4; offset < data.size() * 3 / 4; offset += 4096) {
            data.seek(offset + 100);
            data.write(QByteArray(900, '\x5A'));
        }
    }
    // Each row fails in one respect and is otherwise a valid request, so the message shows which
    // check refused. A wrong password and an unknown user must give the same text, and a reason
    // made of blanks counts as none.
    const struct {
        const char* name;
        const char* username;
        const char* password;
        const char* reason;
        std::optional<QString> core;
        QString message;  // a prefix
    } refusals[] = {
        {"a cashier", "kasiyer", "Gizli.2026", "kesim bitti", std::nullopt,
         QStringLiteral("Bakım kilidini yalnızca işletme sahibi veya yönetici kaldırabilir.")},
        {"a wrong password", "sahip", "yanlış", "kesim bitti", std::nullopt, QStringLiteral("Kullanıcı adı veya şifre hatalı.")},
        {"an unknown user", "kimse", "Gizli.2026", "kesim bitti", std::nullopt, QStringLiteral("Kullanıcı adı veya şifre hatalı.")},
        {"no reason", "sahip", "Gizli.2026", "  ", std::nullopt, QStringLiteral("Kilidi kaldırma nedenini yazın.")},
        {"a damaged core file", "sahip", "Gizli.2026", "kesim bitti", damagedCore,
         QStringLiteral("Veritabanı denetimi geçmedi (çekirdek veritabanı)")},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const MaintenanceReleaseResult result =
            release(refusal.core).lift(QString::fromUtf8(refusal.username), QString::fromUtf8(refusal.password),
                                       QString::fromUtf8(refusal.reason));
        EXPECT_FALSE(result.isLifted);
        EXPECT_TRUE(result.message.startsWith(refusal.message)) << result.message.toStdString();
        // A refusal is checked in three places: the phase in memory, the stored record that would
        // close the lock again at the next start, and the check that writers call.
        EXPECT_EQ(lock_->state().phase, CutoffMaintenancePhase::locked);
        EXPECT_TRUE(preferences_->contains(kRecordKey));
        EXPECT_THROW(lock_->assertWritePermitted(QStringLiteral("test")), CutoffMaintenanceActiveException);
    }
    // Counted once after the whole table, so one refusal that wrote an audit row would be enough
    // to fail here.
    EXPECT_EQ(auditRows(), 0);

    const MaintenanceReleaseResult lifted = release().lift(QStringLiteral("sahip"), QStringLiteral("Gizli.2026"),
                                                           QStringLiteral("Kesim yarıda kaldı, kontrol edildi"));
    EXPECT_TRUE(lifted.isLifted) << lifted.message.toStdString();
    EXPECT_EQ(lock_->state().phase, CutoffMaintenancePhase::idle);
    EXPECT_NO_THROW(lock_->assertWritePermitted(QStringLiteral("test")));
    EXPECT_FALSE(preferences_->contains(kRecordKey));
    const auto audit = manager_->getDatabase().queryOne(
        QStringLiteral("SELECT user_id, user_name, details FROM audit_logs WHERE action = ?"), {MaintenanceLockRelease::kAuditAction});
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->textOr("user_id"), "u-owner");
    const Json details = parseJson(audit->textOr("details"));
    EXPECT_EQ(details.value("reason", ""), "Kesim yarıda kaldı, kontrol edildi");
    // The audit names the phase the lock had in memory, not the "draining" of the stored record.
    EXPECT_EQ(details.value("previous_phase", ""), "locked");

    // The next start finds nothing to restore.
    const std::shared_ptr<SharedPreferences> store = preferences_;
    // A new lock over the same preferences can learn of the maintenance from the stored record
    // alone, so idle here proves that the lift also holds after a restart.
    CutoffMaintenanceLock next(SharedPreferencesMaintenanceStorage::withInstance([store] { return store.get(); }));
    next.initializeFromStorage();
    EXPECT_EQ(next.state().phase, CutoffMaintenancePhase::idle);
}

}  // namespace
}  // namespace korvala::testing
