/*
 * Drives the bootstrap coordinator over a real legacy database and checks the core copy it makes,
 * the state it leaves behind, and how later starts and the pilot gate react to that state. The
 * fixture builds a new coordinator for each start, so what carries over between starts is the
 * preferences, the legacy database, the core file and the backups folder. A test typically alters
 * the legacy shop or the preferences, runs coordinate(), then reads the result, the stored keys
 * and the files on disk. Tests that copy again over an existing core file close the active core
 * connections first. The last test starts this same executable as a child process and kills it in
 * the middle of a run.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <map>
#include <QThread>
#include <csignal>
#include <QTimer>

#include "app/core_next/migration/migration_fixture.h"
#include "cutover_fixture.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "infrastructure/bootstrap/core_next_bootstrap_coordinator.h"
#include "infrastructure/bootstrap/pilot_cutover_wiring.h"
#include "infrastructure/services/error_reference.h"
#include "platform/shared_preferences.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

namespace keys = cutover_keys;
using Stage = startup_migration::MigrationStage;

// Stands in for a runner that finishes without throwing but reports a failure. Apart from the
// message the report keeps its defaults, and the state table below expects those to count as a
// failure even when the message is nullopt. The message is taken by value so that it lives in the
// coroutine frame.
QCoro::Task<MigrationReport> failingReport(std::optional<QString> message) {
    MigrationReport report;
    report.errorMessage = std::move(message);
    co_return report;
}

// A real legacy shop, the coordinator over its manager and a preferences file of its own.
class CoordinatorTest : public MigrationTest {
protected:
    // The base comes first because the preferences path and the shop need its folder and manager.
    // Clearing the path override makes targetPath() come from this test's manager and not from a
    // path set earlier in the process.
    void SetUp() override {
        MigrationTest::SetUp();
        DatabaseManager::setCoreNextDatabasePathOverride(std::nullopt);
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        buildShop();
    }
    void TearDown() override {
        // gate() installs a generator outside the fixture, so it has to be taken out here or the
        // next test in the process would start with it.
        setRoutingOverrideGenerator({});
        MigrationTest::TearDown();
    }

    QString targetPath() const { return manager_->getCoreNextDatabasePath(); }
    // The child-process test at the end builds this same path by hand from its root folder, so the
    // two have to change together.
    QString backups() const { return file(QStringLiteral("documents/KorvalaBackups")); }

    // With no arguments this gives a run with the real bridge and no catch-up step. An empty
    // runner is passed on as it is, which is how the "no runner" cases are made. The logging
    // callback captures the fixture, so a coordinator must not outlive the test that made it.
    CoreNextBootstrapCoordinator coordinator(MigrationRunner runner = makeMigrationBridgeRunner(kTenant),
                                             CatchUpRunner catchUp = {}) {
        CoreNextBootstrapCoordinatorOptions options;
        options.runner = std::move(runner);
        options.catchUpRunner = std::move(catchUp);
        options.backupsFolder = backups();
        options.onFailureLogged = [this](const QString& error, const QString& reference) {
            logged_.push_back({error, reference});
        };
        options.appVersion = appVersion_;
        return CoreNextBootstrapCoordinator(*manager_, preferences_, std::move(options));
    }
    // The coordinator is taken by value and stays alive until runTask returns, so the coroutine
    // never outlives the object it runs on. Clearing progress_ first means it holds the steps of
    // the latest run only.
    BootstrapCoordinatorResult coordinate(CoreNextBootstrapCoordinator coordinator) {
        progress_.clear();
        return runTask(coordinator.coordinate([this](const MigrationProgress& step) { progress_.push_back(step); }));
    }
    // Evaluates the gate with both pilot switches on, over the same preferences and files the
    // coordinator uses. The call is not a pure query: when the legacy shop has moved on since the
    // copy, the stored migration state becomes failed_recoverable, and the late-sale tests depend
    // on that to get another copy. The overrides are dropped because the callers look at the
    // status alone.
    PilotGateResult gate() {
        preferences_->setBool(keys::pilotEnabled, true);
        preferences_->setBool(keys::salesEngineEnabled, true);
        setRoutingOverrideGenerator(realOverrides);
        const PilotCutoverGate gate = makePilotCutoverGate();
        PilotGateResult result = runTask(gate.evaluate(preferences_, kTenant, dbPath(), targetPath()));
        result.overrides.clear();
        return result;
    }
    // A missing key reads as "<absent>", so an expectation can tell it from a key stored with an
    // empty text.
    QString stored(const QString& key) const { return preferences_->getString(key).value_or(QStringLiteral("<absent>")); }

    // The attempts whose copies lie in the backups folder, by stamp, each with its file names.
    std::map<QString, QStringList> attemptCopies() const {
        std::map<QString, QStringList> attempts;
        // The pattern has no end anchor, so everything belonging to one attempt falls under one
        // stamp: for stamp 1700, both "..._1700.db" and "..._1700.db.backup-shm" land in
        // attempts["1700"].
        const QRegularExpression stamp(QStringLiteral("^korvala_pos_migration_backup_(\\d+)\\.db"));
        // Hidden files are listed too, so a leftover with a dot name also counts as a stranger.
        // Such a file fails the expectation and is then filed under an empty stamp, which also
        // changes the number of attempts.
        for (const QString& name : QDir(backups()).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            const QRegularExpressionMatch match = stamp.match(name);
            EXPECT_TRUE(match.hasMatch()) << "a stranger in the backups folder: " << name.toStdString();
            attempts[match.captured(1)] << name;
        }
        return attempts;
    }

    // One object is shared by the coordinators and the gate of a test; it is what makes a second
    // coordinator behave like the next start of the same installation.
    std::shared_ptr<SharedPreferences> preferences_;
    std::vector<MigrationProgress> progress_;
    // Pairs of error text and error reference, in the order the coordinator logged them.
    std::vector<std::pair<QString, QString>> logged_;
    // Read each time a coordinator is built, so changing it between two starts plays the part of
    // an application upgrade.
    QString appVersion_ = QStringLiteral("1.5.3+411");
};

// A card sale at the counter without a customer: the copy books it as the core checkout does
// (the sale's card payment in kuruş, nothing in the cash drawer) and the figures reconcile.
TEST_F(CoordinatorTest, AWalkInCardSaleIsCarriedAndTheCopyReconciles) {
    // The empty first argument is the missing customer. The two lines add up to 30 + 12.35 =
    // 42.35, which the copy must hold as 4235 in its cent columns.
    const SaleEntity card = sell({}, {line("p2", 1, 30), line("p1", 1, 12.35)}, QStringLiteral("card"), 42.35);
    const BootstrapCoordinatorResult result = coordinate(coordinator());
    ASSERT_TRUE(result.isSuccess) << result.toString().toStdString();
    ASSERT_TRUE(result.report);
    EXPECT_TRUE(result.report->skippedMovements.empty());
    const QString movement =
        db().queryText(QStringLiteral("SELECT id FROM financial_transactions WHERE reference_id = ?"), {card.id}).value_or(QString());
    // The id has to be real before it is used below: with an empty one, the count of cash rows
    // would be 0 whatever the copy did.
    ASSERT_FALSE(movement.isEmpty());

    SqliteConnection copied(targetPath(), SqliteConnection::OpenMode::ReadOnly);
    EXPECT_EQ(copied.queryInt64(QStringLiteral("SELECT SUM(amount_cents) FROM sale_payments WHERE sale_id = ? AND "
                                               "payment_type = 'creditCard'"),
                                {card.id}),
              4235);
    EXPECT_EQ(copied.queryInt64(QStringLiteral("SELECT total_cents FROM sales WHERE id = ?"), {card.id}), 4235);
    // The movement must not turn up in the drawer under its own id. It leaves its trace as an
    // audit event whose id is "financial-import-" followed by the movement id.
    EXPECT_EQ(copied.queryInt64(QStringLiteral("SELECT COUNT(*) FROM cash_transactions WHERE id = ?"), {movement}), 0);
    EXPECT_EQ(copied.queryText(QStringLiteral("SELECT event_type FROM audit_events WHERE id = ?"),
                               {QStringLiteral("financial-import-") + movement}),
              QStringLiteral("ANONYMOUS_CARD_IMPORTED"));
    // The walk-in cash sale of the same shop still lands in the drawer.
    EXPECT_EQ(copied.queryInt64(QStringLiteral("SELECT COUNT(*) FROM cash_transactions WHERE category = 'SALE'")), 1);
}

// A copy that fails the same way at every start is stopped after the second time, until the
// application changes or someone asks for another attempt; only the last two attempts keep
// their copies, and the proof of a completed copy stays.
TEST_F(CoordinatorTest, ARunThatFailsTheSameWayTwiceWaitsForANewVersionOrAnAskAndOldCopiesGo) {
    // Paid more than its total: the sales step refuses it every time.
    saleRow(QStringLiteral("bad-sale"), 10, 20);
    // Closes the core connections of the previous attempt before the next one, as a restart of the
    // application would.
    const auto attemptStart = [this] {
        CoreAppDatabase::closeAllActiveConnections();
        return coordinate(coordinator());
    };
    // One start of the application and what it must leave behind. The failures and attemptsKept
    // values are totals after the start, not changes made by it.
    struct Start {
        const char* name;
        std::function<void()> before;
        bool isAttempt;  // a copy was taken and the bridge ran
        std::int64_t failures;
        std::size_t attemptsKept;
    };
    // The rows form one history and cannot be reordered. The count goes 1, 2 and stays at 2 while
    // starts wait; a new version begins again at 1. A requested retry runs although the count is
    // already 2, raises it to 3, and opens the way for that single attempt only, so the row after
    // it waits.
    const std::vector<Start> starts{
        {"first failure", [] {}, true, 1, 1},
        {"second failure", [] {}, true, 2, 2},
        {"third start waits", [] {}, false, 2, 2},
        {"fourth start waits", [] {}, false, 2, 2},
        {"an upgrade tries again", [this] { appVersion_ = QStringLiteral("1.5.4+412"); }, true, 1, 2},
        {"and again", [] {}, true, 2, 2},
        {"then waits", [] {}, false, 2, 2},
        {"support asks once", [this] { ASSERT_TRUE(CoreNextBootstrapCoordinator::requestRetry(*preferences_)); }, true, 3, 2},
        {"and it waits again", [] {}, false, 3, 2},
    };
    QString firstStamp;
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        start.before();
        // Remembered before the start, so that a waiting start can be shown to leave the recorded
        // backup path as it was.
        const QString backupBefore = stored(keys::backupPath);
        const BootstrapCoordinatorResult result = attemptStart();
        EXPECT_FALSE(result.isSuccess);
        EXPECT_EQ(result.state, CoreNextMigrationState::failedRecoverable);
        EXPECT_EQ(stored(keys::migrationState), QStringLiteral("failed_recoverable"));
        ASSERT_TRUE(result.error);
        // This holds for waiting starts as well: their message begins with the notice about two
        // equal failures but still carries the original reason, so the cause stays visible.
        EXPECT_TRUE(result.error->contains(QStringLiteral("GEÇMİŞ SATIŞ MUTABAKAT HATASI: Satış bad-sale")))
            << result.error->toStdString();
        // A waiting start is skipped and unsuccessful at once: it did no work, yet the shop still
        // has no finished copy.
        EXPECT_EQ(result.skipped, !start.isAttempt);
        EXPECT_EQ(result.backupPath.has_value(), start.isAttempt);
        if (!start.isAttempt) {
            EXPECT_TRUE(result.error->startsWith(QStringLiteral("Migration bu sürümde aynı hata ile iki kez başarısız oldu")));
            EXPECT_EQ(stored(keys::backupPath), backupBefore) << "no copy while waiting";
        }
        EXPECT_EQ(preferences_->getInt(keys::failureCount), start.failures);
        EXPECT_EQ(stored(keys::failedAppVersion), appVersion_);
        // The request is used up by the attempt it allows. If it stayed, the row after the asked
        // retry would run again instead of waiting.
        EXPECT_FALSE(preferences_->contains(keys::retryRequested));
        const auto attempts = attemptCopies();
        EXPECT_EQ(attempts.size(), start.attemptsKept);
        // True in the first round only, when a single attempt exists, so begin() is that attempt.
        // Two journals are planted beside it, one for the .db file and one for the .db.backup
        // file, to see that pruning removes them with the copies.
        if (firstStamp.isEmpty()) {
            firstStamp = attempts.begin()->first;
            // Journals left beside a copy go with it.
            writeFile(backups() + QStringLiteral("/korvala_pos_migration_backup_") + firstStamp + QStringLiteral(".db-wal"), "x");
            writeFile(backups() + QStringLiteral("/korvala_pos_migration_backup_") + firstStamp +
                          QStringLiteral(".db.backup-shm"), "x");
        }
        // The first attempt is passed over because the planted journals change its file count. The
        // other attempts must hold exactly four files, the .db.backup among them.
        for (const auto& [stamp, names] : attempts) {
            if (stamp == firstStamp) continue;
            EXPECT_TRUE(names.contains(QStringLiteral("korvala_pos_migration_backup_") + stamp + QStringLiteral(".db.backup")))
                << names.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(names.size(), 4) << names.join(QLatin1Char(' ')).toStdString();
        }
        const QString latest = stored(keys::backupPath);
        EXPECT_TRUE(QFileInfo::exists(latest)) << "the recorded backup is never pruned";
    }
    // Counting by stamp covers the planted journals too: one of them left behind would keep the
    // stamp in the map.
    EXPECT_EQ(attemptCopies().count(firstStamp), 0u);

    // Mended by hand and asked for again: the copy completes and forgets the failures.
    legacy(QStringLiteral("DELETE FROM sales WHERE id = 'bad-sale'"));
    // Removing the bad sale is not enough by itself: this version has already reached its limit of
    // equal failures, so without a request the start would wait and never see the mended data.
    ASSERT_TRUE(CoreNextBootstrapCoordinator::requestRetry(*preferences_));
    const BootstrapCoordinatorResult done = attemptStart();
    ASSERT_TRUE(done.isSuccess) << done.toString().toStdString();
    // The backup of the successful run is also recorded under a key of its own, since backupPath
    // moves on with later attempts.
    const QString proof = *done.backupPath;
    EXPECT_EQ(stored(keys::completedBackupPath), proof);
    for (const QString& key : {keys::failureReason, keys::failureCount, keys::failedAppVersion, keys::retryRequested}) {
        EXPECT_FALSE(preferences_->contains(key)) << key.toStdString();
    }

    // Sales after the copy send the shop through more copies; these fail again, and the proof
    // of the completed one outlives them.
    preferences_->setString(keys::migrationState, QStringLiteral("failed_recoverable"));
    saleRow(QStringLiteral("bad-sale-2"), 10, 20);
    // The success cleared the failure count, so the limit applies afresh: the first two starts
    // fail on bad-sale-2 and take copies, the last two wait and take none.
    for (int start = 0; start < 4; ++start) attemptStart();
    const auto attempts = attemptCopies();
    // Two failed attempts plus the proof. The completed copy is kept in addition to the two newest
    // attempts and does not use up one of their places.
    EXPECT_EQ(attempts.size(), 3u);
    // Gets the stamp out of the path: "korvala_pos_migration_backup_1700.db" loses its suffix, and
    // the last part after an underscore is "1700".
    EXPECT_EQ(attempts.count(QFileInfo(proof).completeBaseName().section(QLatin1Char('_'), -1)), 1u);
    EXPECT_TRUE(SqliteSnapshot::verify(proof, dbPath()));
}

// Follows a first start through to completion and checks what it stores. A second coordinator over
// the same preferences must then skip with success and take no backup, because nothing was sold in
// between.
TEST_F(CoordinatorTest, ALegacyShopIsCopiedReconciledAndLaterSkipped) {
    const BootstrapCoordinatorResult result = coordinate(coordinator());
    ASSERT_TRUE(result.isSuccess) << result.toString().toStdString();
    EXPECT_EQ(result.state, CoreNextMigrationState::completed);
    EXPECT_FALSE(result.skipped);
    ASSERT_TRUE(result.backupPath);
    EXPECT_TRUE(result.backupPath->startsWith(backups() + QStringLiteral("/korvala_pos_migration_backup_")));
    EXPECT_TRUE(SqliteSnapshot::verify(*result.backupPath, dbPath()));
    EXPECT_EQ(stored(keys::backupPath), *result.backupPath);
    EXPECT_EQ(stored(keys::migrationState), QStringLiteral("completed"));
    EXPECT_NE(stored(keys::completedAt), QStringLiteral("<absent>"));
    EXPECT_TRUE(LegacyMigrationFigures::fromJson(stored(kLegacyMigrationFiguresKey)));
    // The flag belongs to the class and not to one manager, so a run that left it set would affect
    // later work in the whole process.
    EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    ASSERT_TRUE(result.report);
    EXPECT_EQ(result.report->customerCount, 3);  // with the walk-in customer

    std::vector<Stage> stages;
    for (const MigrationProgress& step : progress_) stages.push_back(step.stage);
    // The whole list is compared, so a stage that is missing, repeated or out of order fails, not
    // just a wrong last one.
    EXPECT_EQ(stages, (std::vector<Stage>{Stage::sourceVerifying, Stage::backupPreparing, Stage::dataMigrating,
                                          Stage::reconciliation, Stage::integrityChecking, Stage::completed}));
    EXPECT_EQ(progress_.back().toString(),
              QStringLiteral("MigrationProgress(stage: completed, title: İşlem tamamlandı, progress: 100.0%, detail: Vudu "
                             "Divu veritabanı başarıyla hazırlandı ve yönlendirildi.)"));

    const BootstrapCoordinatorResult again = coordinate(coordinator());
    EXPECT_TRUE(again.isSuccess);
    EXPECT_TRUE(again.skipped);
    EXPECT_FALSE(again.backupPath);
}

// A sale taken on the legacy engine after the copy but before the switch must reach the core
// file: the gate refuses, the next run copies again into a fresh file, and only then it approves.
TEST_F(CoordinatorTest, ASaleAfterTheCopyIsCopiedAgainBeforeTheSwitch) {
    ASSERT_TRUE(coordinate(coordinator()).isSuccess);
    EXPECT_EQ(gate().status, PilotGateStatus::pilotActiveApproved);
    CoreAppDatabase::closeAllActiveConnections();

    saleRow(QStringLiteral("late-sale"), 45.5, 45.5);
    // Besides refusing, the gate takes the stored state back from completed to failed_recoverable.
    // Without that the next start would find a completed copy and skip, and the late sale would
    // stay behind in the legacy file.
    const PilotGateResult refused = gate();
    EXPECT_EQ(refused.status, PilotGateStatus::blockedMigrationNotCompleted);
    EXPECT_EQ(stored(keys::migrationState), QStringLiteral("failed_recoverable"));
    CoreAppDatabase::closeAllActiveConnections();

    const BootstrapCoordinatorResult second = coordinate(coordinator());
    ASSERT_TRUE(second.isSuccess) << second.toString().toStdString();
    // The wildcard would also match journals that lie beside a set-aside file. The filter keeps
    // names that end in the digits of the stamp, so database files alone are counted.
    const QStringList aside = QDir(QFileInfo(targetPath()).absolutePath())
                                  .entryList({QFileInfo(targetPath()).fileName() + QStringLiteral(".superseded_*")})
                                  .filter(QRegularExpression(QStringLiteral("superseded_\\d+$")));
    ASSERT_EQ(aside.size(), 1);
    {
        // The earlier copy is kept whole, without the late sale.
        SqliteConnection earlier(QFileInfo(targetPath()).absolutePath() + QLatin1Char('/') + aside.front(),
                                 SqliteConnection::OpenMode::ReadOnly);
        EXPECT_EQ(earlier.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'late-sale'")), 0);
        EXPECT_EQ(earlier.queryText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    {
        // The block ends this connection before the gate looks at the same file again.
        SqliteConnection core(targetPath(), SqliteConnection::OpenMode::ReadOnly);
        EXPECT_EQ(core.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 'late-sale'")), 1);
    }
    EXPECT_EQ(gate().status, PilotGateStatus::pilotActiveApproved);
}

// A shop that keeps selling on legacy between copies sets one core file aside per copy: only
// the two newest stay, and the newest copy holds every sale.
TEST_F(CoordinatorTest, RepeatedCopiesKeepTheTwoNewestSetAsideFiles) {
    ASSERT_TRUE(coordinate(coordinator()).isSuccess);
    const QDir folder(QFileInfo(targetPath()).absolutePath());
    const QString asidePattern = QFileInfo(targetPath()).fileName() + QStringLiteral(".superseded_*");
    QStringList seen;
    for (int round = 1; round <= 4; ++round) {
        CoreAppDatabase::closeAllActiveConnections();
        saleRow(QStringLiteral("late-sale-%1").arg(round), 10.0, 10.0);
        // This call is needed for its effect as much as for its status: it marks the copy as out
        // of date, so that the coordinate() below copies instead of skipping.
        EXPECT_EQ(gate().status, PilotGateStatus::blockedMigrationNotCompleted);
        CoreAppDatabase::closeAllActiveConnections();
        // Distinct stamps: they are milliseconds.
        QTest::qWait(5);
        ASSERT_TRUE(coordinate(coordinator()).isSuccess) << round;
        const QStringList aside = folder.entryList({asidePattern}).filter(QRegularExpression(QStringLiteral("superseded_\\d+$")));
        // Round 1 sets the first core file aside, giving 1; round 2 gives 2; rounds 3 and 4 each
        // add one and drop the oldest, so the number stays at 2.
        EXPECT_EQ(aside.size(), std::min(round, 2)) << aside.join(", ").toStdString();
        seen << aside;
    }
    seen.removeDuplicates();
    // With files a to d the rounds see {a}, {a, b}, {b, c} and {c, d}, which makes four different
    // names. If pruning removed the newest instead of the oldest, fewer names would turn up here
    // although each round's count was still right.
    EXPECT_EQ(seen.size(), 4) << "each copy set a file aside";
    SqliteConnection core(targetPath(), SqliteConnection::OpenMode::ReadOnly);
    EXPECT_EQ(core.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id LIKE 'late-sale-%'")), 4);
}

// One stored state, one runner and the expected outcome. A persisted value of nullopt leaves the
// state key unset. With hasRunner false the coordinator gets an empty runner; with it true, an
// empty factory means the real bridge. The error prefix is compared only for failures, while
// lastError must match exactly, "<absent>" meaning that the key is not there.
struct StateCase {
    const char* name;
    std::optional<QString> persisted;
    std::function<MigrationRunner()> runner;  // none: the bridge
    bool hasRunner;
    CoreNextMigrationState to;
    bool isSuccess;
    bool skipped;
    QString error;  // a prefix
    QString lastError;
};

TEST_F(CoordinatorTest, PersistedStatesAndRunOutcomes) {
    const auto throwing = [] {
        return MigrationRunner([](MigrationRunnerArguments) -> QCoro::Task<MigrationReport> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // The error is therefore kept in the task and comes out when the task is awaited, not
            // from the call that creates it.
            throw StateError(QStringLiteral("core_file_locked"));
            co_return MigrationReport{};
        });
    };
    // State names are matched by case: "COMPLETED" is unknown and counts as not started. An
    // interrupted run leaves its note in lastError even though the retry succeeds. A stored
    // "completed" is not enough for a skip when the core file is gone, so the last row copies
    // again.
    const std::vector<StateCase> cases{
        {"blocked stays blocked", QStringLiteral("failed_blocked"), {}, true, CoreNextMigrationState::failedBlocked, false,
         false, "Önceki migration denemesinde kritik blokaj oluştu.", "<absent>"},
        {"no runner", QStringLiteral("failed_recoverable"), {}, false, CoreNextMigrationState::failedRecoverable, false, true,
         "MigrationRunner enjekte edilmedi.", "<absent>"},
        {"unknown state and no runner", QStringLiteral("COMPLETED"), {}, false, CoreNextMigrationState::notStarted, false, true,
         "MigrationRunner enjekte edilmedi.", "<absent>"},
        {"failing report", std::nullopt, [] { return MigrationRunner([](auto) { return failingReport(QStringLiteral("boom")); }); },
         true, CoreNextMigrationState::failedRecoverable, false, false, "Migration motoru aktarım hatası: boom",
         "Migration motoru aktarım hatası: boom"},
        {"failing report without a message", std::nullopt,
         [] { return MigrationRunner([](auto) { return failingReport(std::nullopt); }); }, true,
         CoreNextMigrationState::failedRecoverable, false, false, "Migration motoru aktarım hatası: Başarısız",
         "Migration motoru aktarım hatası: Başarısız"},
        {"throwing runner", std::nullopt, throwing, true, CoreNextMigrationState::failedRecoverable, false, false,
         "core_file_locked", "core_file_locked"},
        {"interrupted run is retried", QStringLiteral("migration_in_progress"), {}, true, CoreNextMigrationState::completed,
         true, false, "", "Önceki oturum işlem ortasında sonlandı."},
        {"completed without a completed target runs again", QStringLiteral("completed"), {}, true,
         CoreNextMigrationState::completed, true, false, "", "<absent>"},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row must start from nothing: no core file, no stored keys, no log and no backups.
        // The connections are closed before the file beneath them is removed.
        CoreAppDatabase::closeAllActiveConnections();
        QFile::remove(targetPath());
        preferences_->clear();
        logged_.clear();
        QDir(backups()).removeRecursively();
        if (c.persisted) preferences_->setString(keys::migrationState, *c.persisted);
        MigrationRunner runner = c.hasRunner ? (c.runner ? c.runner() : makeMigrationBridgeRunner(kTenant)) : MigrationRunner();
        const BootstrapCoordinatorResult result = coordinate(coordinator(std::move(runner)));
        EXPECT_EQ(toString(result.state), toString(c.to));
        EXPECT_EQ(result.isSuccess, c.isSuccess);
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(stored(keys::lastError), c.lastError);
        if (c.isSuccess) {
            EXPECT_FALSE(result.error);
        } else {
            ASSERT_TRUE(result.error);
            EXPECT_TRUE(result.error->startsWith(c.error)) << result.error->toStdString();
            // The reference can be worked out again from the error text alone, so the same error
            // gives the same reference on every start.
            EXPECT_EQ(result.errorReference, generateErrorReference(*result.error));
        }
        if (c.to == CoreNextMigrationState::failedBlocked || c.skipped) {
            EXPECT_FALSE(QDir(backups()).exists()) << "no backup before the checks pass";
        }
        EXPECT_FALSE(DatabaseManager::isBackupInProgress());
    }
}

// A thrown error is logged once, with its bare text; the prefix "Migration motoru aktarım hatası:
// " is put only before messages that come from a report. The progress listener still gets a final
// step, with the stage failed.
TEST_F(CoordinatorTest, AThrowingRunnerIsLoggedWithItsReference) {
    const BootstrapCoordinatorResult result = coordinate(coordinator(
        [](MigrationRunnerArguments) -> QCoro::Task<MigrationReport> {
            throw StateError(QStringLiteral("disk_full"));
            co_return MigrationReport{};
        }));
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_EQ(logged_[0].first, QStringLiteral("disk_full"));
    EXPECT_EQ(logged_[0].second, *result.errorReference);
    EXPECT_TRUE(result.errorReference->startsWith(QStringLiteral("ERR-")));
    EXPECT_EQ(progress_.back().stage, Stage::failed);
}

TEST_F(CoordinatorTest, AFailedCatchUpBlocksTheCompletion) {
    // The bridge copies for real here, so the failure can come only from the catch-up that answers
    // false.
    const BootstrapCoordinatorResult result = coordinate(coordinator(
        makeMigrationBridgeRunner(kTenant), [](CatchUpArguments) -> QCoro::Task<bool> { co_return false; }));
    EXPECT_EQ(result.state, CoreNextMigrationState::failedRecoverable);
    EXPECT_EQ(*result.error, QStringLiteral("ReconciliationException: Canlı işlem catch-up ve mutabakat doğrulaması "
                                            "başarısız. Cutover engellendi."));
}

TEST_F(CoordinatorTest, ASecondCallDuringARunIsRefused) {
    auto release = std::make_shared<bool>(false);
    // The runner holds the first run open until the test sets the flag, waiting on short timers so
    // that the event loop keeps turning. The captures of a coroutine lambda live in the closure
    // and not in the frame, so the coordinator that was given it is a named local that lasts until
    // the run has ended.
    auto first = coordinator([release](MigrationRunnerArguments arguments) -> QCoro::Task<MigrationReport> {
        while (!*release) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(10);
            co_await qCoro(timer).waitForTimeout();
        }
        // The bridge and its task are locals of this coroutine, so both stay alive in its frame
        // while the copy is awaited.
        const MigrationRunner bridge = makeMigrationBridgeRunner(kTenant);
        QCoro::Task<MigrationReport> copying = bridge(std::move(arguments));
        MigrationReport report = co_await std::move(copying);
        co_return report;
    });
    QCoro::Task<BootstrapCoordinatorResult> running = first.coordinate();
    QElapsedTimer waited;
    waited.start();
    // The run moves on only while events are processed. The loop ends when the run has stored its
    // in-progress state; after ten seconds without it the loop gives up and the expectations below
    // fail instead of the test hanging.
    while (stored(keys::migrationState) != QStringLiteral("migration_in_progress") && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(CoreNextBootstrapCoordinator::isRunning());
    // This is a different coordinator object, so the refusal shows that the guard covers the whole
    // process and not one instance. It reports the state of the run under way.
    const BootstrapCoordinatorResult second = coordinate(coordinator());
    EXPECT_FALSE(second.isSuccess);
    EXPECT_EQ(*second.error,
              QStringLiteral("CoreNextBootstrapCoordinator işlemi şu anda başka bir akış tarafından yürütülüyor."));
    EXPECT_EQ(second.state, CoreNextMigrationState::migrationInProgress);
    *release = true;
    // The first run has to finish inside the test, because it works on the fixture's manager and
    // preferences.
    EXPECT_TRUE(runTask(std::move(running)).isSuccess);
    EXPECT_FALSE(CoreNextBootstrapCoordinator::isRunning());
}

// Each row changes one figure of a core copy that reconciled.
TEST_F(CoordinatorTest, ReconciliationNamesTheFirstFigureThatDiffers) {
    ASSERT_TRUE(coordinate(coordinator()).isSuccess);
    CoreAppDatabase::closeAllActiveConnections();
    struct Case {
        const char* sql;
        QString message;  // a prefix; empty: passes
    };
    // Stock has a tolerance: a difference of 0.0005 passes and 0.002 does not. Money has none, one
    // cent is enough. The rows that add to one product or customer and take the same from another
    // leave the totals equal, so only the comparison item by item can find them. Foreign keys are
    // switched off where a row must break a reference that SQLite would otherwise protect.
    const std::vector<Case> cases{
        {"UPDATE products SET stock_quantity = stock_quantity + 0.0005 WHERE id = 'p1'", ""},
        {"UPDATE products SET stock_quantity = stock_quantity + 0.002 WHERE id = 'p1'", "Stok miktar mutabakat sapması: Hedef ("},
        {"UPDATE products SET stock_quantity = stock_quantity + 1 WHERE id = 'p1';"
         "UPDATE products SET stock_quantity = stock_quantity - 1 WHERE id = 'p2'",
         "Ürün bazlı stok sapması: Ürün p1 için Hedef ("},
        {"PRAGMA foreign_keys = OFF; DELETE FROM products WHERE id = 'p2'", "Ürün mutabakat sapması: Hedef (1) < Kaynak (2)"},
        {"UPDATE customers SET balance_cents = balance_cents + 1 WHERE id = 'c1'", "Müşteri bakiye mutabakat sapması"},
        {"UPDATE customers SET balance_cents = balance_cents + 1 WHERE id = 'c1';"
         "UPDATE customers SET balance_cents = balance_cents - 1 WHERE id = 'c2'",
         // Either customer may be read first: the walk has no order of its own.
         "Müşteri bazlı bakiye sapması: Müşteri c"},
        {"UPDATE sales SET total_cents = total_cents + 1 WHERE id = (SELECT id FROM sales WHERE status != 'REFUND' LIMIT 1)",
         "Satış tutar mutabakat sapması"},
        {"UPDATE sale_payments SET amount_cents = amount_cents + 1 WHERE rowid = (SELECT MIN(rowid) FROM sale_payments)",
         "Ödeme tutar mutabakat sapması: Hedef ödemeler ("},
        {"UPDATE sales SET total_cents = total_cents - 1 WHERE status = 'REFUND'", "İade geçmişi mutabakat sapması: Kaynak {count: 1"},
        {"PRAGMA foreign_keys = OFF; UPDATE sale_items SET sale_id = 'no-such-sale' WHERE rowid = (SELECT MIN(rowid) FROM sale_items)",
         "Hedef veritabanında 1 adet yabancı anahtar ihlali tespit edildi."},
        {"DELETE FROM sync_events WHERE rowid = (SELECT MIN(rowid) FROM sync_events)",
         "Senkron kuyruğu mutabakat sapması: buluta ulaşmamış 1 eski kayıt hedef kuyrukta yok"},
    };
    const QString pristine = file(QStringLiteral("pristine.db"));
    {
        SqliteConnection core(targetPath());
        // Recent changes may still sit in the write-ahead log. The checkpoint moves them into the
        // main file, so that the plain file copy below is complete without its journal.
        core.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    ASSERT_TRUE(QFile::copy(targetPath(), pristine));
    // The comparison is made against the backup that the copy was taken with, not against the live
    // legacy database.
    const QString backup = stored(keys::backupPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString copy = file(QStringLiteral("changed.db"));
        // QFile::copy does not overwrite, so the previous row's file has to go first. Starting
        // from the pristine file keeps one row's change out of the next.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(pristine, copy));
        SqliteConnection core(copy, SqliteConnection::OpenMode::ReadWrite);
        core.exec(QString::fromLatin1(c.sql));
        // Switching enforcement back on does not check rows that are already there, so a reference
        // broken by the row above stays in place for the reconciliation to find.
        core.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        SqliteConnection legacy(backup, SqliteConnection::OpenMode::ReadOnly);
        try {
            verifyReconciliation(legacy, core);
            // Reached only when nothing was thrown, which is right just for the row with an empty
            // message. An empty prefix would match any text, so the handler checks for it
            // separately.
            EXPECT_TRUE(c.message.isEmpty()) << "passed";
        } catch (const ReconciliationException& error) {
            EXPECT_FALSE(c.message.isEmpty()) << error.message().toStdString();
            EXPECT_TRUE(error.message().startsWith(c.message)) << error.message().toStdString();
        }
    }
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// The child half of the test below: a run over the parent's folder whose copy never ends.
TEST(CoordinatorChild, DISABLED_RunsUntilKilled) {
    const QString root = qEnvironmentVariable("KORVALA_CUTOVER_CHILD_ROOT");
    // Without the variable there is no parent folder to work on, so running the disabled tests by
    // hand skips this one.
    if (root.isEmpty()) GTEST_SKIP();
    DatabaseManagerOptions managerOptions;
    managerOptions.applicationSupportFolder = [root] { return root; };
    managerOptions.inMemory = false;
    DatabaseManager manager(std::move(managerOptions));
    CoreNextBootstrapCoordinatorOptions options;
    options.backupsFolder = root + QStringLiteral("/documents/KorvalaBackups");
    // The runner has no co_return because it is meant never to finish; waiting on timers keeps it
    // suspended until the process is killed.
    options.runner = [root](MigrationRunnerArguments) -> QCoro::Task<MigrationReport> {
        // The marker tells the parent that the run has reached the copy. A kill before this point
        // could hit a run that had not yet stored its in-progress state.
        writeFile(root + QStringLiteral("/child_in_copy"), "1");
        while (true) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(50);
            co_await qCoro(timer).waitForTimeout();
        }
    };
    // The preferences file is the one the parent's fixture uses, so the state stored here outlives
    // the child and is what the parent finds.
    CoreNextBootstrapCoordinator coordinator(
        manager, std::make_shared<SharedPreferences>(root + QStringLiteral("/shared_preferences.json")), std::move(options));
    runTask(coordinator.coordinate(), 120'000);
}

// Needs a second process: the state under test is what remains on disk when a run ends with no
// chance to clean up, and an exception inside one process cannot show that.
TEST_F(CoordinatorTest, ARunKilledInTheMiddleIsRecordedAndTheNextCallCompletes) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVALA_CUTOVER_CHILD_ROOT"), path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CoordinatorChild.DISABLED_RunsUntilKilled"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Waits for the marker, but stops early when the child has died or a minute has passed. Events
    // are processed in the loop so that QProcess notices a change in the child's state.
    while (!QFileInfo::exists(file(QStringLiteral("child_in_copy"))) && waited.elapsed() < 60'000 &&
           child.state() == QProcess::Running) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    ASSERT_TRUE(QFileInfo::exists(file(QStringLiteral("child_in_copy")))) << child.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    // CrashExit shows that the signal ended the child; a run that failed and returned by itself
    // would exit normally.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // This object was created in SetUp, before the child wrote to the file. Without the reload the
    // parent would go on with its old values and miss the interrupted run.
    preferences_->reload();
    EXPECT_EQ(stored(keys::migrationState), QStringLiteral("migration_in_progress"));
    // The stored in-progress state does not block this call, since the guard against a second run
    // lives in the memory of the process that died. The state is taken as an interrupted session,
    // noted in lastError, and the copy is made from the start.
    const BootstrapCoordinatorResult result = coordinate(coordinator());
    EXPECT_TRUE(result.isSuccess) << result.toString().toStdString();
    EXPECT_EQ(stored(keys::lastError), QStringLiteral("Önceki oturum işlem ortasında sonlandı."));
    EXPECT_EQ(stored(keys::migrationState), QStringLiteral("completed"));
}

}  // namespace
}  // namespace korvala::testing
