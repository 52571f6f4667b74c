#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <iostream>
#include <random>

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sync_providers.h"
#include "road_driver.h"

// What the soaks of killed starts share: the stand-in's shop, a child start read line by line,
// and the counts taken from the files a round leaves.

namespace korvala::testing {

// The shop the stand-in's --seed-shop opens.
inline const QString kSoakEmail = QStringLiteral("deneme@korvala.test");
inline const QString kSoakPassword = QStringLiteral("Deneme.2026");
inline const QString kSoakBarcode = QStringLiteral("8690000000036");
// How long one start may take to reach the counter, and one sale to be acknowledged: ample
// under the sanitizers on a shared machine.
inline constexpr int kSoakStartLimitMs = 180000;
inline constexpr int kSoakSaleLimitMs = 90000;

inline ProductEntity soakBiscuit() {
    ProductEntity biscuit;
    biscuit.id = kSoakBarcode;
    biscuit.name = QStringLiteral("Ülker Çikolatalı Gofret");
    biscuit.price = 12.50;
    // Stock for any number of rounds' sales.
    biscuit.quantity = 100000;
    return biscuit;
}

// A positive number from the environment, or `fallback`.
inline int soakCountFrom(const char* variable, int fallback) {
    bool isNumber = false;
    const int value = qEnvironmentVariableIntValue(variable, &isNumber);
    return isNumber && value > 0 ? value : fallback;
}

// A seed from the environment, or a fresh one.
inline quint32 soakSeedFrom(const char* variable) {
    bool isNumber = false;
    const quint32 seed = qEnvironmentVariable(variable).toUInt(&isNumber);
    return isNumber ? seed : std::random_device{}();
}

// One start of the shop: this test program again, running only the child cases `childFilter`
// names with `settings` added to its environment, its stdout read line by line and its log
// kept in `logFile`.
class SoakChild {
public:
    SoakChild(const QString& childFilter, const QMap<QString, QString>& settings, const QString& logFile) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = settings.begin(); it != settings.end(); ++it) environment.insert(it.key(), it.value());
        process_.setProcessEnvironment(environment);
        process_.setStandardErrorFile(logFile);
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childFilter});
    }
    ~SoakChild() { kill(); }
    SoakChild(const SoakChild&) = delete;
    SoakChild& operator=(const SoakChild&) = delete;

    // Runs this process's event loop (the printer lives in it) until the child has printed
    // `count` lines starting with `prefix`; false when it ended or the time ran out first.
    bool waitForLines(const QString& prefix, int count, int timeoutMs) {
        return QTest::qWaitFor(
                   [&] {
                       readLines();
                       return linesWith(prefix).size() >= count || process_.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               (readLines(), linesWith(prefix).size() >= count);
    }
    QStringList linesWith(const QString& prefix) const {
        QStringList found;
        for (const QString& line : lines_) {
            if (line.startsWith(prefix)) found << line.mid(prefix.size()).trimmed();
        }
        return found;
    }
    std::string transcript(int count = 40) const {
        return lines_.mid(std::max<qsizetype>(0, lines_.size() - count)).join(u'\n').toStdString();
    }
    // SIGKILL, then whatever whole lines it had printed before.
    void kill() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
        readLines();
    }
    bool waitForExit(int timeoutMs) {
        const bool isDone = QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
        readLines();
        return isDone;
    }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }

private:
    void readLines() {
        while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
    QStringList lines_;
};

// The last lines of a child's log, for a start that broke.
inline std::string soakLogTail(const QString& logFile, int count = 30) {
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly)) return "(no log)";
    const QList<QByteArray> lines = file.readAll().split('\n');
    QByteArray tail;
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - count); i < lines.size(); ++i) tail += lines[i] + '\n';
    return tail.toStdString();
}

// Receipt jobs per sale id, from a print store's queue; the sale's id is in the QR text.
inline QMap<QString, int> receiptJobsBySale(const QString& databaseFile) {
    QMap<QString, int> jobs;
    if (!QFileInfo(databaseFile).isFile()) return jobs;
    SqliteConnection database(databaseFile, SqliteConnection::OpenMode::ReadOnly);
    if (!database.tableExists(QStringLiteral("print_jobs"))) return jobs;
    for (const SqliteRow& row :
         database.query(QStringLiteral("SELECT payload_json FROM print_jobs WHERE kind = 'receipt'"))) {
        const Json payload = tryParseJson(row.textOr(QStringLiteral("payload_json")).toUtf8()).value_or(Json::object());
        const QString qr = jsonString(payload.value("document", Json::object()), "qrData");
        if (qr.startsWith(QLatin1String("sale|"))) ++jobs[qr.section(QLatin1Char('|'), 1, 1)];
    }
    return jobs;
}

// The one product the soaks sell, added when the engine in use does not know it.
inline void ensureSoakProduct(RoadDriver& app) {
    const std::shared_ptr<IProductRepository> products = app.container().read(productRepositoryProvider);
    if (!products->findById(kSoakBarcode)) {
        products->create(soakBiscuit());
        std::cout << "product added" << std::endl;
    }
}

inline bool isOnCoreEngine(RoadDriver& app) {
    return app.container().read(saleRepositoryProvider) == app.container().read(coreNextSaleRepositoryProvider);
}

// The file the engine in use keeps its sales in.
inline QString engineDatabasePath(RoadDriver& app) {
    DatabaseManager& manager = *app.container().read(databaseManagerProvider);
    if (!isOnCoreEngine(app)) return manager.getLegacyDatabasePath();
    return CoreAppDatabase::coreDatabasePathOverride().value_or(
        DatabaseManager::coreNextDatabasePathOverride().value_or(manager.getCoreNextDatabasePath()));
}

// The shop presses sync again while something is left, until nothing is or the time is up.
inline bool syncEverything(RoadDriver& app, int timeoutMs) {
    const std::shared_ptr<SyncNotifier> sync = app.container().read(syncProvider);
    if (!sync) return false;
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    return QTest::qWaitFor(
        [&] {
            sync->refreshPendingCount();
            const bool isIdle = !sync->isPassRunning();
            if (isIdle && sync->state().pendingOutboxCount > 0 && sinceAsked.elapsed() > 2000) {
                sync->requestSync();
                sinceAsked.restart();
            }
            return isIdle && sync->state().pendingOutboxCount == 0;
        },
        timeoutMs);
}

}  // namespace korvala::testing
