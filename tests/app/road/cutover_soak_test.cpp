#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <iostream>
#include <random>
#include <sys/stat.h>

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/repositories/i_product_repository.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/sales_page.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/sales_providers.h"
#include "providers/sync_providers.h"
#include "road_fixture.h"
#include "soak_support.h"
#include "support/standin_process.h"

// Many starts of one shop, killed at the counter, through the change from the legacy engine to
// the core one: the sales the counter acknowledged must all be on the engine in use and on the
// cloud once, each with its receipt, and the copies the change leaves must be few, private and
// free of the old SMS key.
//
// KORVALA_SOAK_ROUNDS sets the number of rounds (default 1), KORVALA_SOAK_SEED the first
// round's seed (default: a fresh one, printed), KORVALA_SOAK_KEEP=1 keeps each round's folder.

namespace korvala::testing {
namespace {

// The key an older version left in clear in the legacy settings row; unique to the round so a
// scan finds only this round's copies.
QString smsKeyFor(quint32 seed) { return QStringLiteral("SOAKSMS-%1-9f2c7e41").arg(seed, 8, 16, QLatin1Char('0')); }

// What one round found; every figure but `acknowledged` counts faults.
struct SoakTally {
    int acknowledged = 0;
    int lost = 0;
    int lostLocally = 0;
    int lostOnCloud = 0;
    int doubled = 0;
    int withoutReceipt = 0;
    int copiesBeyondLimit = 0;
    int openModes = 0;
    int clearSmsKeys = 0;
    int brokenStarts = 0;

    int faults() const { return lost + doubled + withoutReceipt + copiesBeyondLimit + openModes + clearSmsKeys + brokenStarts; }
    SoakTally& operator+=(const SoakTally& other) {
        acknowledged += other.acknowledged;
        lost += other.lost;
        lostLocally += other.lostLocally;
        lostOnCloud += other.lostOnCloud;
        doubled += other.doubled;
        withoutReceipt += other.withoutReceipt;
        copiesBeyondLimit += other.copiesBeyondLimit;
        openModes += other.openModes;
        clearSmsKeys += other.clearSmsKeys;
        brokenStarts += other.brokenStarts;
        return *this;
    }
    std::string line() const {
        return QStringLiteral("acknowledged %1, lost %2 (not on the engine in use %3, not on the cloud %4), doubled %5, "
                              "without a receipt job %6, copies beyond the limit %7, open to others %8, clear SMS key "
                              "copies %9, broken starts %10")
            .arg(acknowledged)
            .arg(lost)
            .arg(lostLocally)
            .arg(lostOnCloud)
            .arg(doubled)
            .arg(withoutReceipt)
            .arg(copiesBeyondLimit)
            .arg(openModes)
            .arg(clearSmsKeys)
            .arg(brokenStarts)
            .toStdString();
    }
};

int legacyOutboxLeft(const QString& databaseFile) {
    if (!QFileInfo(databaseFile).isFile()) return 0;
    SqliteConnection database(databaseFile, SqliteConnection::OpenMode::ReadOnly);
    if (!database.tableExists(QStringLiteral("sync_outbox_v4"))) return 0;
    return int(database.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_outbox_v4 WHERE state IN ('PENDING', 'SENDING')"))
                   .value_or(0));
}

// What the walk of a home folder found.
struct HomeFindings {
    int copiesBeyondLimit = 0;
    QStringList copyAttempts;
    QStringList openEntries;
    QStringList clearKeyFiles;
};

// Every entry under `home`: the copies of migration and cut-over attempts by folder and kind
// (two attempts' copies may stay), modes open to group or others, and files holding `key`.
// `ownFolders` are the test's own and are not judged.
HomeFindings walkHome(const QString& home, const QSet<QString>& ownFolders, const QByteArray& key) {
    HomeFindings found;
    // A copy's kind and attempt stamp from its name.
    static const QRegularExpression migrationCopy(QStringLiteral("^korvala_pos_migration_backup_(\\d+)\\.db"));
    static const QRegularExpression cutoverCopy(QStringLiteral("^(legacy|preferences|core)_(\\d+)\\.(db|json)"));
    static const QRegularExpression supersededCopy(QStringLiteral("\\.superseded_(\\d+)"));
    QMap<QString, QSet<QString>> attempts;
    QDirIterator walk(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info = walk.fileInfo();
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) continue;
        const bool isFolder = S_ISDIR(status.st_mode);
        if (!isFolder && !S_ISREG(status.st_mode)) continue;
        const QString shown = QDir(home).relativeFilePath(path);
        if (!(isFolder && ownFolders.contains(info.absoluteFilePath())) && (status.st_mode & 077) != 0) {
            found.openEntries << QStringLiteral("%1 %2").arg(status.st_mode & 0777, 4, 8, QLatin1Char('0')).arg(shown);
        }
        if (isFolder) continue;
        const QString folder = QDir(home).relativeFilePath(info.absolutePath());
        const QString name = info.fileName();
        if (const auto match = migrationCopy.match(name); match.hasMatch()) {
            attempts[folder + QStringLiteral(" migration backups")].insert(match.captured(1));
        } else if (const auto cut = cutoverCopy.match(name); cut.hasMatch() && info.absolutePath().endsWith(QLatin1String("/core_cutover"))) {
            attempts[folder + QStringLiteral(" cut-over copies")].insert(cut.captured(2));
        } else if (const auto aside = supersededCopy.match(name); aside.hasMatch()) {
            attempts[folder + QStringLiteral(" superseded core files")].insert(aside.captured(1));
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(key)) found.clearKeyFiles << shown;
    }
    for (auto it = attempts.begin(); it != attempts.end(); ++it) {
        found.copyAttempts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value().size());
        found.copiesBeyondLimit += std::max(0, int(it.value().size()) - 2);
    }
    return found;
}

std::string joined(const QStringList& lines, int most = 12) {
    QStringList shown = lines.mid(0, most);
    if (lines.size() > most) shown << QStringLiteral("... %1 more").arg(lines.size() - most);
    return shown.join(QStringLiteral("\n    ")).toStdString();
}

class CutoverSoakTest : public ::testing::Test {
protected:
    // One round on a fresh home and a fresh cloud; what it found.
    SoakTally runRound(int round, quint32 seed);
};

SoakTally CutoverSoakTest::runRound(int round, quint32 seed) {
    SoakTally tally;
    std::mt19937 draws(seed);
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    if (qEnvironmentVariableIsSet("KORVALA_SOAK_KEEP")) {
        folder.setAutoRemove(false);
        std::cout << "soak round " << round << " keeps " << folder.path().toStdString() << std::endl;
    }
    const QDir root(folder.path());
    const QString home = root.filePath(QStringLiteral("shop"));
    const QString cloudFile = root.filePath(QStringLiteral("cloud.sqlite"));
    const QString smsKey = smsKeyFor(seed);
    FakeTcpPrinter printer;
    EXPECT_TRUE(printer.listen());

    quint16 cloudPort = 0;
    QString cloudAddress;
    // The cloud on the port it had, so that a child started while it is down meets a refusal.
    auto startCloud = [&](QStringList extra) {
        extra << QStringLiteral("--data") << cloudFile << QStringLiteral("--seed-shop") << QStringLiteral("--port")
              << QString::number(cloudPort);
        auto cloud = std::make_unique<StandinProcess>(QStringLiteral("korvala-cloud-standin"), extra);
        if (!cloud->start()) {
            ADD_FAILURE() << "the cloud stand-in did not start: " << cloud->errors().toStdString();
            return std::unique_ptr<StandinProcess>();
        }
        cloudAddress = cloud->address();
        cloudPort = quint16(QUrl(cloudAddress).port());
        return cloud;
    };

    QStringList acknowledged;
    QString company;
    int starts = 0;
    // One start in `role`; killed after `killAfter` acknowledged sales, or left to end by itself
    // when it is 0. Its lines, for the report.
    auto runStart = [&](const QString& role, int killAfter, const QString& phase) -> QStringList {
        ++starts;
        const QString log = root.filePath(QStringLiteral("start-%1-%2.log").arg(starts).arg(role));
        SoakChild child(QStringLiteral("CutoverSoakChild.*"),
                        {{QStringLiteral("KORVALA_SOAK_CHILD"), role},
                         {QStringLiteral("KORVALA_SOAK_HOME"), home},
                         {QStringLiteral("KORVALA_SOAK_CLOUD"), cloudAddress},
                         {QStringLiteral("KORVALA_SOAK_PRINTER"), QString::number(printer.port())},
                         {QStringLiteral("KORVALA_SOAK_SMS_KEY"), smsKey},
                         {QStringLiteral("KORVALA_SOAK_SEED"), QString::number(draws())}},
                        log);
        bool isBroken = !child.waitForLines(QStringLiteral("engine "), 1, kSoakStartLimitMs);
        if (!isBroken && killAfter > 0) {
            isBroken = !child.waitForLines(QStringLiteral("sale committed "), killAfter, kSoakSaleLimitMs * killAfter);
            child.kill();
        } else if (!isBroken) {
            isBroken = !child.waitForExit(kSoakStartLimitMs) || child.exitCode() != 0;
        }
        if (isBroken) child.kill();
        const QStringList sold = child.linesWith(QStringLiteral("sale committed "));
        for (const QString& sale : sold) {
            if (company.isEmpty()) company = sale.section(QLatin1Char(' '), 0, 0);
            acknowledged << sale.section(QLatin1Char(' '), 1, 1);
        }
        const QStringList engine = child.linesWith(QStringLiteral("engine "));
        std::cout << "  start " << starts << " (" << phase.toStdString() << "): engine "
                  << (engine.isEmpty() ? std::string("none") : engine.first().section(u' ', 0, 0).toStdString())
                  << ", sales acknowledged " << sold.size() << (killAfter > 0 ? ", killed" : "") << std::endl;
        if (isBroken) {
            ++tally.brokenStarts;
            std::cout << "  start " << starts << " broke; it printed:\n"
                      << child.transcript() << "\n  and its log ends:\n" << soakLogTail(log) << std::endl;
        }
        QStringList lines;
        for (const QString& prefix : {QStringLiteral("engine "), QStringLiteral("local sale "),
                                      QStringLiteral("outbox pending "), QStringLiteral("print store ")}) {
            for (const QString& rest : child.linesWith(prefix)) lines << prefix + rest;
        }
        return lines;
    };

    std::cout << "soak round " << round << " seed " << seed << std::endl;
    // a. The shop signs in on the legacy engine with the cloud up and sells in cash and by card.
    std::unique_ptr<StandinProcess> cloud = startCloud({});
    if (!cloud) return tally;
    runStart(QStringLiteral("legacy"), 0, QStringLiteral("legacy, cloud up"));
    cloud->kill();
    // b. Offline starts, each killed after some sale; a local copy may be tried at each of them.
    for (int i = 0, count = 2 + int(draws() % 2); i < count; ++i) {
        runStart(QStringLiteral("sell"), 1 + int(draws() % 3), QStringLiteral("cloud down"));
    }
    // c. The cloud is back and loses a fifth of its push answers: the engine changes here.
    cloud = startCloud({QStringLiteral("--drop-push-answer-rate"), QStringLiteral("20"), QStringLiteral("--seed"),
                        QString::number(seed)});
    if (!cloud) return tally;
    for (int i = 0, count = 1 + int(draws() % 2); i < count; ++i) {
        runStart(QStringLiteral("sell"), 1 + int(draws() % 3), QStringLiteral("cloud up, 20 % of answers lost"));
    }
    cloud->kill();
    // d. A last start with every answer delivered, left to sync and report.
    cloud = startCloud({});
    if (!cloud) return tally;
    const QStringList report = runStart(QStringLiteral("report"), 0, QStringLiteral("cloud up, report"));
    cloud->kill();

    auto reported = [&](const QString& prefix) {
        QStringList values;
        for (const QString& line : report) {
            if (line.startsWith(prefix)) values << line.mid(prefix.size());
        }
        return values;
    };
    const QStringList engine = reported(QStringLiteral("engine "));
    const QStringList localSales = reported(QStringLiteral("local sale "));
    const QSet<QString> local(localSales.begin(), localSales.end());
    QMap<QString, int> onCloud;
    if (!company.isEmpty()) {
        for (const StoredChange& change : standinChanges(cloudFile, company)) {
            if (change.entityType == QLatin1String("sale")) ++onCloud[change.entityId];
        }
    }
    QMap<QString, int> receipts;
    QStringList stores = reported(QStringLiteral("print store "));
    if (!engine.isEmpty()) stores << engine.first().section(u' ', 1);
    stores.removeDuplicates();
    for (const QString& store : stores) {
        const QMap<QString, int> found = receiptJobsBySale(store);
        for (auto it = found.begin(); it != found.end(); ++it) receipts[it.key()] += it.value();
    }

    tally.acknowledged = int(acknowledged.size());
    QStringList faults;
    const bool hasReport = !engine.isEmpty();
    for (const QString& sale : acknowledged) {
        const bool isLocal = local.contains(sale);
        const int copies = onCloud.value(sale);
        if (hasReport && !isLocal) ++tally.lostLocally;
        if (copies == 0) ++tally.lostOnCloud;
        if ((hasReport && !isLocal) || copies == 0) {
            ++tally.lost;
            faults << QStringLiteral("lost %1 (local %2, on the cloud %3 times)").arg(sale).arg(isLocal).arg(copies);
        }
        if (copies > 1) {
            ++tally.doubled;
            faults << QStringLiteral("doubled %1 (on the cloud %2 times)").arg(sale).arg(copies);
        }
        if (receipts.value(sale) == 0) {
            ++tally.withoutReceipt;
            faults << QStringLiteral("no receipt job for %1").arg(sale);
        }
    }
    if (acknowledged.size() != QSet<QString>(acknowledged.begin(), acknowledged.end()).size()) {
        ++tally.doubled;
        faults << QStringLiteral("one sale id acknowledged twice");
    }

    QSet<QString> ownFolders{QFileInfo(home).absoluteFilePath()};
    for (const char* own : {"home", "data", "config", "cache", "state", "runtime"}) {
        ownFolders.insert(QFileInfo(QDir(home).filePath(QString::fromLatin1(own))).absoluteFilePath());
    }
    const HomeFindings walked = walkHome(home, ownFolders, smsKey.toUtf8());
    tally.copiesBeyondLimit = walked.copiesBeyondLimit;
    tally.openModes = int(walked.openEntries.size());
    tally.clearSmsKeys = int(walked.clearKeyFiles.size());

    std::cout << "soak round " << round << " seed " << seed << ": " << tally.line() << std::endl;
    std::cout << "  engine at the end: "
              << (engine.isEmpty() ? std::string("no report") : engine.first().toStdString())
              << "; legacy outbox left unsent: "
              << legacyOutboxLeft(reported(QStringLiteral("print store ")).value(0)) << "; outbox pending reported: "
              << reported(QStringLiteral("outbox pending ")).value(0, QStringLiteral("?")).toStdString() << std::endl;
    if (!walked.copyAttempts.isEmpty()) std::cout << "  copy attempts:\n    " << joined(walked.copyAttempts) << std::endl;
    if (!faults.isEmpty()) std::cout << "  sales:\n    " << joined(faults) << std::endl;
    if (!walked.openEntries.isEmpty()) std::cout << "  open to others:\n    " << joined(walked.openEntries) << std::endl;
    if (!walked.clearKeyFiles.isEmpty()) std::cout << "  SMS key in clear:\n    " << joined(walked.clearKeyFiles) << std::endl;
    return tally;
}

TEST_F(CutoverSoakTest, KilledStartsThroughTheEngineChangeLoseNothingAndLeaveNothingOpen) {
    const int rounds = soakCountFrom("KORVALA_SOAK_ROUNDS", 1);
    const quint32 seed = soakSeedFrom("KORVALA_SOAK_SEED");
    std::cout << "soak seed " << seed << ", rounds " << rounds << " (KORVALA_SOAK_SEED=" << seed
              << " repeats them)" << std::endl;
    SoakTally total;
    for (int round = 1; round <= rounds; ++round) total += runRound(round, seed + quint32(round - 1));
    std::cout << "soak total over " << rounds << " rounds: " << total.line() << std::endl;
    EXPECT_EQ(total.faults(), 0) << total.line();
    EXPECT_GT(total.acknowledged, 0);
}

// What an older version left: the SMS key in clear in the legacy settings row.
void plantClearSmsKey(RoadDriver& app, const QString& key) {
    SqliteConnection& legacy = app.container().read(databaseManagerProvider)->getDatabase();
    if (legacy.execute(QStringLiteral("UPDATE settings SET sms_api_key = ?"), {key}) == 0) {
        legacy.execute(QStringLiteral("INSERT INTO settings (business_name, business_phone, business_address, "
                                      "created_at, sms_api_key) VALUES ('Deneme Bakkal', '', '', ?, ?)"),
                       {QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), key});
    }
}

// Runs only as a child of the soak above, with its environment: "legacy" signs in on the
// legacy engine and sells twice, "sell" sells until it is killed, "report" syncs and says what
// the shop holds.
TEST(CutoverSoakChild, RunsOneStartAsTheSoakSays) {
    const QString role = qEnvironmentVariable("KORVALA_SOAK_CHILD");
    if (role.isEmpty()) GTEST_SKIP() << "runs as a child of the cut-over soak";
    RoadDriver::useHome(qEnvironmentVariable("KORVALA_SOAK_HOME"), qEnvironmentVariable("KORVALA_SOAK_CLOUD"));
    const bool isFirst = role == QLatin1String("legacy");
    if (isFirst) RoadDriver::keepLegacyEngine();
    RoadDriver app;
    ASSERT_TRUE(app.start());
    if (isFirst) {
        ASSERT_TRUE(app.signIn(kSoakEmail, kSoakPassword));
    } else {
        ASSERT_TRUE(app.waitForLocation(QStringLiteral("/"), 60000));
    }
    DatabaseManager& manager = *app.container().read(databaseManagerProvider);
    const QString corePath = CoreAppDatabase::coreDatabasePathOverride().value_or(
        DatabaseManager::coreNextDatabasePathOverride().value_or(manager.getCoreNextDatabasePath()));
    const bool isCore = isOnCoreEngine(app);
    std::cout << "engine " << (isCore ? "core " : "legacy ")
              << (isCore ? corePath : manager.getLegacyDatabasePath()).toStdString() << std::endl;
    // The print queue lives beside the legacy tables whichever engine sells.
    std::cout << "print store " << manager.getLegacyDatabasePath().toStdString() << std::endl;

    if (role == QLatin1String("report")) {
        EXPECT_TRUE(app.waitForDiagnostics(QStringLiteral("printRuntime done"), 60000));
        // The receipts a kill left unqueued are queued by the start before they are counted.
        EXPECT_TRUE(app.waitForDiagnostics(QStringLiteral("pendingSaleReceipts done"), 60000));
        EXPECT_TRUE(syncEverything(app, 120000));
        std::cout << "outbox pending " << app.container().read(syncProvider)->state().pendingOutboxCount << std::endl;
        for (const SaleEntity& sale : app.sales()) std::cout << "local sale " << sale.id.toStdString() << std::endl;
        return;
    }

    const QPointer<SalesPage> counter = app.openCounter();
    ASSERT_FALSE(counter.isNull());
    app.routeReceiptsTo(quint16(qEnvironmentVariableIntValue("KORVALA_SOAK_PRINTER")));
    ensureSoakProduct(app);
    // A cart the kill interrupted comes back at the next start; the cashier starts afresh.
    app.container().read(salesFlowProvider.notifier)->clearCart();
    if (isFirst) plantClearSmsKey(app, qEnvironmentVariable("KORVALA_SOAK_SMS_KEY"));
    std::mt19937 draws(qEnvironmentVariable("KORVALA_SOAK_SEED").toUInt());
    const QString company = app.companyId();
    // The legacy start sells once in cash and once by card; later ones go on until killed.
    for (int i = 0; i < (isFirst ? 2 : 500); ++i) {
        const bool isCard = isFirst ? i == 1 : draws() % 2 == 1;
        // The code as the scanner hands it over: key timing under a loaded sanitizer build is
        // not what this soak is about.
        ASSERT_FALSE(counter.isNull());
        counter->onBarcodeScanned(kSoakBarcode);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.cartLines() == QStringList{kSoakBarcode + QStringLiteral("=1")}; }, 60'000))
            << app.cartLines().join(u' ').toStdString();
        std::cout << "paying " << (isCard ? "card" : "cash") << std::endl;
        const std::optional<SaleEntity> sale = app.payExactly(isCard ? RoadDriver::PayWith::card : RoadDriver::PayWith::cash);
        ASSERT_TRUE(sale.has_value());
        std::cout << "sale committed " << company.toStdString() << " " << sale->id.toStdString() << " "
                  << (isCard ? "card" : "cash") << std::endl;
    }
    if (isFirst) {
        EXPECT_TRUE(syncEverything(app, 120000));
        return;
    }
    QTest::qWait(600000);
    FAIL() << "not killed";
}

}  // namespace
}  // namespace korvala::testing
