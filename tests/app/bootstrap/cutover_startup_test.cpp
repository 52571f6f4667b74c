/*
 * Runs the real start sequence on temporary files and checks which database engine serves the shop
 * afterwards, the legacy one or the core one. Each test prepares the disk first (legacy rows, a
 * stored sign-in, a migration record, a maintenance lock or a fake cloud), then calls startApp()
 * and reads the outcome from the providers, the preferences and the telemetry. The copy to the
 * core file runs in the background after the start, so tests wait for "cutoverCoordinator done"
 * before they look at its result. A finished copy takes effect at a later start, which is why many
 * tests go through restart().
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "config/theme/my_app.h"
#include "domain/events/event_publisher.h"
#include "domain/services/password_hash_service.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "infrastructure/repositories/sqlite_user_repository.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "support/fake_cloud/fake_cloud.h"
#include "presentation/widgets/app_notification_banner.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/branded_splash_screen.h"
#include "presentation/widgets/maintenance_unlock_dialog.h"
#include "presentation/widgets/pos_dialog_footer.h"

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/models/auth_user.h"
#include "infrastructure/bootstrap/core_next_bootstrap_coordinator.h"
#include "infrastructure/bootstrap/core_next_fresh_install_initializer.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/services/auth_service.h"
#include "platform/json.h"
#include "platform/known_folders.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "providers/core_next_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "startup_fixture.h"

namespace korvala::testing {
namespace {

// The company of the stored sign-in. A core file is stamped with its company under tenant_id, and
// the tests compare that stamp with this value.
const QString kCompany = QStringLiteral("comp-1700000000000-0a1b2c3d");

// Starts through the real start sequence on the files of a temporary home.
class CutoverStartupTest : public StartupTest {
protected:
    // Built anew on each call, so a check reads what the app has stored by then and not a copy
    // taken earlier in the test.
    SharedPreferences preferences() const { return SharedPreferences(SharedPreferences::defaultFilePath()); }
    QString migrationState() const {
        return preferences().getString(cutover_keys::migrationState).value_or(QStringLiteral("<none>"));
    }

    // A signed-in account of this company was stored on this computer.
    void storeSignIn() {
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.name = QStringLiteral("Ayşe");
        user.role = UserRole::owner;
        user.companyId = kCompany;
        ASSERT_TRUE(preferences().setString(AuthService::userJsonKey, dumpJson(user.toJson())));
    }

    // A legacy shop with business data: `products` products and two customers.
    void writeLegacyShop(int products = 3) {
        // Price and price_minor give the same amount in two units, 10.5 and 1050, and have to be
        // changed together.
        SqliteConnection& db = manager_->getDatabase();
        // One transaction for all the rows; without it SQLite would commit each insert on its own,
        // which is slow for large shops.
        db.exec(QStringLiteral("BEGIN"));
        for (int index = 0; index < products; ++index) {
            // Index 2 gives the id p-2 and the sku 8690000000002, as the index is padded to ten
            // digits. The 200 letters "ş" take two bytes each in UTF-8 and so add 400 bytes to
            // each name.
            db.execute(QStringLiteral("INSERT INTO products (id, name, sku, price, price_minor, quantity, created_at, "
                                      "updated_at) VALUES (?, ?, ?, 10.5, 1050, 4, datetime('now'), datetime('now'))"),
                       {QStringLiteral("p-%1").arg(index), QStringLiteral("Fındık ezmesi %1 ").arg(index) + QString(200, u'ş'),
                        QStringLiteral("869%1").arg(index, 10, 10, QChar(u'0'))});
        }
        for (const char* id : {"c-1", "c-2"}) {
            db.execute(QStringLiteral("INSERT INTO customers (id, name, phone, balance, created_at, updated_at) "
                                      "VALUES (?, 'Müşteri Şahin', '05550000000', 0, datetime('now'), datetime('now'))"),
                       {QString::fromLatin1(id)});
        }
        db.exec(QStringLiteral("COMMIT"));
        // Closed so that the tests can change the file through a connection of their own and the
        // start opens it afresh.
        manager_->close();
    }

    // Ends this start, as a quit does, leaving the files.
    void stop() {
        // The order matters: running sync and backup work ends first, then root_ and host_ go, and
        // last the start's static state is reset so that startApp() can run again in this process.
        waitForSyncPass();
        waitForStartedBackup();
        root_.reset();
        host_.reset();
        AppBootstrap::resetForRetry(*manager_);
    }
    void restart() {
        stop();
        startApp();
    }

    // Compares the repository in use with the core one by identity. The null check comes first
    // because two missing repositories would be equal too and would pass for the core engine.
    bool isOnCoreEngine() {
        const auto customers = root_->container()->read(customerRepositoryProvider);
        return customers && customers == root_->container()->read(coreNextCustomerRepositoryProvider);
    }

    // The telemetry file holds one JSON object per line and keeps growing over restarts. In the
    // tests that count them, each start adds one status line, so the index in the list is the
    // number of the start, from 0.
    QStringList engineStatusLines() const {
        QStringList lines;
        for (const QByteArray& line : readFile(telemetryPath()).split('\n')) {
            if (line.contains("startup_engine_status")) lines << QString::fromUtf8(line);
        }
        return lines;
    }
};

TEST_F(CutoverStartupTest, AFreshInstallComesUpOnTheCoreEngineWithItsBaselineAsProof) {
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    EXPECT_TRUE(isOnCoreEngine());
    EXPECT_TRUE(root_->container()->read(coreNextSalesEngineEnabledProvider.state).operator*());
    EXPECT_EQ(migrationState(), "completed");
    // A fresh install has no legacy data to back up, so its baseline file is recorded under the
    // backup key as the proof of a completed migration.
    const QString baseline = preferences().getString(cutover_keys::backupPath).value_or(QString());
    EXPECT_EQ(QFileInfo(baseline).fileName(), CoreNextFreshInstallInitializer::kBaselineFileName);
    EXPECT_TRUE(QFileInfo::exists(baseline));
    EXPECT_EQ(AppBootstrap::selectedCoreDatabasePath(), manager_->getCoreNextDatabasePath());
    const QStringList status = engineStatusLines();
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].contains("\"db_engine\":\"core_next\"")) << status[0].toStdString();
    EXPECT_TRUE(status[0].contains("\"pilot_status\":\"pilotActiveApproved\""));
    EXPECT_TRUE(status[0].contains("\"sales_engine_active\":true"));
    EXPECT_TRUE(status[0].contains("\"platform\":\"windows\""));

    // Signing in later makes the same file the company's: the next start still serves it.
    storeSignIn();
    restart();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    EXPECT_TRUE(isOnCoreEngine());
    // Read-only, so the check cannot change the file the running app is using.
    SqliteConnection core(manager_->getCoreNextDatabasePath(), SqliteConnection::OpenMode::ReadOnly);
    EXPECT_EQ(core.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'tenant_id'")), kCompany);
}

TEST_F(CutoverStartupTest, AFinishedMigrationSwitchesTheEngineAtTheNextStartOnly) {
    // Three starts follow. The first makes the copy, the second finds it out of date and copies
    // again, and the third runs on the core engine.
    writeLegacyShop();
    storeSignIn();
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    // A shop with business data is not a fresh install: the copy runs after the first frame.
    EXPECT_FALSE(isOnCoreEngine());
    EXPECT_FALSE(root_->container()->read(coreNextSalesEngineEnabledProvider.state).operator*());
    // While the legacy engine serves, there must be no executor syncing the core file.
    EXPECT_EQ(root_->container()->read(coreNextSyncExecutorProvider), nullptr);
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("cutoverCoordinator done"), 60000));
    EXPECT_EQ(migrationState(), "completed") << preferences().getString(cutover_keys::lastError).value_or("").toStdString();
    // Completed on disk but not in use: repositories already handed out must not change under a
    // running app.
    EXPECT_FALSE(isOnCoreEngine()) << "the engine changed inside a running start";

    // A sale at the counter before the next start: that start keeps the legacy engine and the
    // diagnostics copy again, so the switch comes one start later with the sale in it.
    stop();
    {
        // Opened after stop(), when the app has let go of the file. The inner block closes the
        // connection before the next start.
        SqliteConnection legacy(legacyPath());
        legacy.exec(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, total_amount_minor, paid_amount, "
                                   "paid_amount_minor, created_at, updated_at) VALUES ('late-sale', 'c-1', 45.5, 4550, "
                                   "45.5, 4550, datetime('now'), datetime('now'))"));
    }
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    EXPECT_FALSE(isOnCoreEngine());
    // The start found the copy stale; the copy it sends the shop through may be under way already.
    EXPECT_TRUE(preferences().getString(cutover_keys::lastError).value_or(QString()).startsWith(
        QStringLiteral("Migration sonrasında legacy veritabanında yeni hareketler var")))
        << migrationState().toStdString();
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("cutoverCoordinator done"), 60000));
    EXPECT_EQ(migrationState(), "completed") << preferences().getString(cutover_keys::lastError).value_or("").toStdString();

    restart();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    EXPECT_TRUE(isOnCoreEngine());
    // The three products of writeLegacyShop() arrive once, although the copy ran twice.
    EXPECT_EQ(root_->container()->read(productRepositoryProvider)->count(), 3);
    {
        SqliteConnection core(manager_->getCoreNextDatabasePath(), SqliteConnection::OpenMode::ReadOnly);
        EXPECT_EQ(core.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'late-sale'")), 1);
    }
    const QStringList status = engineStatusLines();
    // One line for each of the three starts: legacy by default, legacy because the copy was stale,
    // then core.
    ASSERT_EQ(status.size(), 3);
    EXPECT_TRUE(status[0].contains("\"db_engine\":\"legacy\""));
    EXPECT_TRUE(status[0].contains("\"pilot_status\":\"disabledByDefault\""));
    EXPECT_TRUE(status[1].contains("\"pilot_status\":\"blockedMigrationNotCompleted\""));
    EXPECT_TRUE(status[2].contains("\"db_engine\":\"core_next\""));
}

// A shop whose copy fails the same way at every start keeps selling on the legacy engine: the
// copy is tried twice, then waits for another version, and its copies do not pile up.
TEST_F(CutoverStartupTest, ACopyThatKeepsFailingLeavesTheShopOnTheLegacyEngineWithoutPilingUpCopies) {
    writeLegacyShop();
    {
        SqliteConnection legacy(legacyPath());
        // Paid more than its total: the copy refuses it every time.
        legacy.exec(QStringLiteral("INSERT INTO sales (id, total_amount, paid_amount, created_at, updated_at) "
                                   "VALUES ('bad-sale', 10, 20, datetime('now'), datetime('now'))"));
    }
    storeSignIn();
    const QDir backups(KnownFolders::documents() + QStringLiteral("/KorvalaBackups"));
    // The failure count and the number of backups both go 1, 2, 2, 2 over the four starts: the
    // third and fourth start do not try again.
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        // The first round has no running app to stop, so it calls startApp() directly.
        if (start > 1) restart(); else startApp();
        ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
        EXPECT_FALSE(isOnCoreEngine());
        ASSERT_TRUE(waitForDiagnostics(QStringLiteral("cutoverCoordinator done"), 60000));
        // Recoverable, unlike the failed_blocked of a damaged source: here the data of one sale
        // stops the copy, and the legacy file itself is sound.
        EXPECT_EQ(migrationState(), "failed_recoverable");
        EXPECT_EQ(preferences().getInt(cutover_keys::failureCount), std::min(start, 2));
        QSet<QString> attempts;
        for (const QString& name : backups.entryList({QStringLiteral("korvala_pos_migration_backup_*.db")}, QDir::Files)) {
            attempts.insert(name);
        }
        EXPECT_EQ(attempts.size(), std::min(start, 2));
    }
}

TEST_F(CutoverStartupTest, ABlockedGateKeepsTheLegacyEngineAndARequiredCutOverStopsTheStart) {
    // Both cases have the same files on disk. Only the stored sign-in differs, and it decides
    // whether a refused core file is passed over or ends the start.
    struct Case {
        const char* name;
        bool isSignedIn;
        const char* status;
        bool isStartFailed;
    };
    const Case cases[] = {
        {"not signed in: the legacy engine serves", false, "blockedResolverRejection", false},
        {"signed in: the cut-over is required", true, "blockedTenantMismatch", true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Called by hand so that each case gets a fresh home. The calls stay paired, because the
        // framework's own SetUp ran before the first round and its TearDown follows the last.
        TearDown();
        SetUp();
        // A finished migration into a core file stamped for another company.
        {
            // SQLite creates a missing file but not a missing folder.
            QDir().mkpath(QFileInfo(manager_->getCoreNextDatabasePath()).absolutePath());
            auto core = CoreAppDatabase::open(manager_->getCoreNextDatabasePath());
            // The key may already be in a newly created file, so the row is replaced and not just
            // inserted.
            core->targetDb()->exec(QStringLiteral(
                "INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES ('tenant_id', 'comp-1700000000000-ffffffff', 1)"));
            core->close();
        }
        // Without this record the gate would stop at the unfinished migration and the foreign
        // stamp would not be what decides.
        recordFinishedMigration();
        if (testCase.isSignedIn) storeSignIn();
        startApp();
        const QStringList status = engineStatusLines();
        ASSERT_FALSE(status.isEmpty());
        EXPECT_TRUE(status.last().contains(QStringLiteral("\"pilot_status\":\"%1\"").arg(testCase.status)))
            << status.last().toStdString();
        // Holds for the failed start as well: the status line is written even when the start then
        // ends in an error.
        EXPECT_TRUE(status.last().contains("\"db_engine\":\"legacy\""));
        if (!testCase.isSignedIn) {
            // Without a company the gate compares no stamp: the routing refuses the foreign file.
            ASSERT_EQ(phase(), AppStartState::Phase::ready);
            EXPECT_FALSE(isOnCoreEngine());
            continue;
        }
        ASSERT_EQ(phase(), AppStartState::Phase::failed);
        const QString error = root_->startNotifier().state().errorText;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Yeni veri motoru başlatılamadı: Tenant ID uyuşmazlığı"))) << error.toStdString();
        // The failure screen must be the page on show, not just exist in the stack.
        EXPECT_EQ(root_->stack()->currentWidget(), static_cast<QWidget*>(root_->failureScreen()));
    }
}

TEST_F(CutoverStartupTest, ADamagedLegacyFileBlocksTheMigrationForGoodWithoutACopy) {
    writeLegacyShop();
    // An index that no longer matches its table: the file opens and passes the quick check the
    // start runs, but not the full check the migration starts with.
    {
        SqliteConnection db(legacyPath());
        // The index was filled from column a and so holds x1 and x2. Its definition is then
        // rewritten to column b, where the table has y1 and y2. SQLite allows the UPDATE of
        // sqlite_master only while writable_schema is on.
        db.exec(QStringLiteral("CREATE TABLE stock_notes (a TEXT, b TEXT); CREATE INDEX stock_notes_a ON stock_notes(a);"
                               "INSERT INTO stock_notes VALUES ('x1', 'y1'), ('x2', 'y2');"
                               "PRAGMA writable_schema = ON;"
                               "UPDATE sqlite_master SET sql = 'CREATE INDEX stock_notes_a ON stock_notes(b)' "
                               "WHERE name = 'stock_notes_a'; PRAGMA writable_schema = OFF;"));
    }
    storeSignIn();
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("cutoverCoordinator done"), 60000));
    EXPECT_EQ(migrationState(), "failed_blocked");
    EXPECT_EQ(preferences().getString(cutover_keys::lastError),
              QStringLiteral("Kaynak veritabanı (korvala_pos.db) SQLite bütünlük testini geçemedi. Migration durduruldu."));
    EXPECT_FALSE(QFileInfo::exists(manager_->getCoreNextDatabasePath()));
    // The pattern has no .db ending, so side files or a half-written copy would be noticed too.
    EXPECT_TRUE(QDir(KnownFolders::documents() + "/KorvalaBackups").entryList({"korvala_pos_migration_backup_*"}).isEmpty());
    EXPECT_FALSE(isOnCoreEngine());

    // A blocked source stays blocked: the next start neither copies nor switches.
    restart();
    ASSERT_EQ(phase(), AppStartState::Phase::ready);
    ASSERT_TRUE(waitForDiagnostics(QStringLiteral("cutoverCoordinator done"), 60000));
    EXPECT_EQ(migrationState(), "failed_blocked");
    EXPECT_FALSE(isOnCoreEngine());
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// Follows the lock from the notice to the dialog: a wrong password must change nothing, the right
// one must lift the lock, clear its stored state and leave an audit entry.
TEST_F(CutoverStartupTest, AStuckMaintenanceLockIsOfferedToTheOwnerAndLiftedFromTheStart) {
    keepLegacyEngine();
    {
        // The shop's owner, in the local users; and a maintenance the last start never finished.
        EventPublisher events;
        DbGatewayImpl gateway(*manager_, events);
        SqliteUserRepository users(gateway);
        AuthUser owner;
        owner.id = QStringLiteral("u-owner");
        owner.name = QStringLiteral("Ayşe Öztürk");
        owner.role = UserRole::owner;
        NewUserFields fields;
        fields.username = QStringLiteral("ayse");
        // Hashed from the same text that is typed into the dialog below; change both together.
        users.insertUser(owner, PasswordHashService(1000).hashPassword(QStringLiteral("Gizli.2026")), fields);
        manager_->close();
        // Written as raw JSON under the key itself, just as an earlier run would have left it for
        // this start to find.
        ASSERT_TRUE(preferences().setString(QStringLiteral("korvala_cutoff_maintenance_state_v1"),
                                            QStringLiteral(R"({"phase":"locked","reason":"kesim"})")));
    }
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    // The lock object the app itself uses, so its phase can be followed while the dialog works on
    // it.
    const auto lock = DatabaseManager::globalCutoffMaintenanceLock();
    ASSERT_EQ(lock->state().phase, CutoffMaintenancePhase::locked);
    AppNotificationHost& notices = AppNotificationHost::instance();
    // A short notice of the start (the picture exchange's, with no LAN key from this cloud) may
    // stand before it for its few seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.state().current && notices.state().current->action; }, 60'000));
    EXPECT_EQ(notices.state().current->action->label, QStringLiteral("Bakım kilidini kaldır"));
    // It has to stay until someone acts on it; a notice that timed out would leave the shop locked
    // with no way to the dialog.
    EXPECT_TRUE(notices.state().current->isPersistent);

    // isVisible() is true only when the parent windows are shown too, so the banner check below
    // needs the host on screen.
    host_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root_->frame()->notificationBanner()->isVisible(); }, 60'000));
    EXPECT_EQ(root_->frame()->notificationBanner()->actionButton()->text(), QStringLiteral("Bakım kilidini kaldır"));
    root_->frame()->notificationBanner()->grab().save(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/maintenance_notice_banner.png"));
    notices.pressAction();
    // Found right after the action, so the dialog has to open without blocking and as a child of
    // the frame.
    auto* dialog = root_->frame()->findChild<MaintenanceUnlockDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // First with a wrong password. The message does not tell which of the two fields was wrong,
    // the password field is emptied and the lock stays.
    QTest::keyClicks(dialog->usernameField(), QStringLiteral("ayse"));
    QTest::keyClicks(dialog->passwordField(), QStringLiteral("yanlis"));
    // Typed keys are ASCII only in the test driver; the Turkish reason goes in whole.
    dialog->reasonField()->setText(QStringLiteral("Kesim yarıda kaldı, dosyalar denetlendi"));
    QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Kullanıcı adı veya şifre hatalı."));
    EXPECT_TRUE(dialog->passwordField()->text().isEmpty());
    EXPECT_EQ(lock->state().phase, CutoffMaintenancePhase::locked);
    dialog->resize(520, dialog->sizeHint().height());
    dialog->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/maintenance_unlock_dialog.png"));

    // Only the password is typed again: the user name and the reason must have survived the failed
    // attempt.
    QTest::keyClicks(dialog->passwordField(), QStringLiteral("Gizli.2026"));
    // Closing may delete the dialog. The QPointer turns null in that case, so the check below
    // accepts a deleted dialog as well as a hidden one.
    QPointer<MaintenanceUnlockDialog> watched(dialog);
    QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!watched || !watched->isVisible());
    EXPECT_EQ(lock->state().phase, CutoffMaintenancePhase::idle);
    // A key left behind would bring the lock back at the next start.
    EXPECT_FALSE(preferences().contains(QStringLiteral("korvala_cutoff_maintenance_state_v1")));
    // The entry names the owner who entered the password in the dialog; no account was signed in
    // at this start.
    EXPECT_EQ(manager_->getDatabase().queryText(QStringLiteral("SELECT user_id FROM audit_logs WHERE action = 'maintenance_lock_lifted'")),
              QStringLiteral("u-owner"));
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// No legacy rows are written here: the core file is filled from the cloud's data during the start
// itself, so the first start already runs on the core engine.
TEST_F(CutoverStartupTest, ASignedInShopIsBuiltFromTheCloudBootstrapAndStartsOnIt) {
    FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    // One customer, sent by another device, serves as the trace: finding c-cloud in the installed
    // file proves that the rows came from the cloud.
    cloud.sync().append(FakeCloud::kCompanyId, {0, QStringLiteral("m-c1"), QStringLiteral("device-other"),
                                                QStringLiteral("customer"), QStringLiteral("c-cloud"),
                                                QStringLiteral("UPSERT"), Json{{"name", "Bulut Müşterisi"}, {"balance", 0}}, {}});
    // Taken after listen(), once the server is up, and before startApp(), which works from
    // options_.
    options_.bootstrap.apiBaseUrl = cloud.baseUrl();
    {
        // Does not use storeSignIn(): the account must belong to the fake cloud's company, and the
        // requests need a token that this cloud has issued.
        SharedPreferences store(SharedPreferences::defaultFilePath());
        KeyFileSecretKeySource keys(KeyFileSecretKeySource::defaultFilePath());
        SecureTokenStorage secrets(store, keys);
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.name = QStringLiteral("Ayşe");
        user.role = UserRole::owner;
        user.companyId = FakeCloud::kCompanyId;
        ASSERT_TRUE(store.setString(AuthService::userJsonKey, dumpJson(user.toJson())));
        secrets.saveToken(AuthService::accessTokenKey, cloud.issueToken());
    }
    startApp();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    EXPECT_EQ(cloud.requestsTo("GET", QStringLiteral("/api/v4/sync/bootstrap")).size(), 1);
    const QString installed = preferences().getString(cutover_keys::cloudCutoverPath).value_or(QString());
    EXPECT_TRUE(QFileInfo(installed).fileName().startsWith(QStringLiteral("core_"))) << installed.toStdString();
    // The path in the preferences lasts over restarts and the override is what this process uses;
    // both must name the same file.
    EXPECT_EQ(CoreAppDatabase::coreDatabasePathOverride(), installed);
    EXPECT_TRUE(isOnCoreEngine());
    const auto customers = root_->container()->read(customerRepositoryProvider);
    const QStringList status = engineStatusLines();
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].contains("\"db_engine\":\"core_next\"")) << status[0].toStdString();
    {
        SqliteConnection core(installed, SqliteConnection::OpenMode::ReadOnly);
        EXPECT_EQ(core.queryInt64(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = 'c-cloud'")), 1);
    }

    // The next start reuses the recorded file and asks the cloud nothing.
    restart();
    ASSERT_EQ(phase(), AppStartState::Phase::ready) << root_->startNotifier().state().errorText.toStdString();
    EXPECT_TRUE(isOnCoreEngine());
    // Still 1 in total, counted over both starts.
    EXPECT_EQ(cloud.requestsTo("GET", QStringLiteral("/api/v4/sync/bootstrap")).size(), 1);
    // The signed-in session's own requests end before the cloud goes.
    stop();
    // The cloud is a local of this test and is destroyed at its end. Events are handled for
    // another 1.5 seconds so that requests still open can finish while it is there to answer.
    QElapsedTimer settled;
    settled.start();
    while (settled.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace
}  // namespace korvala::testing
