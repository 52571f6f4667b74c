#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <iostream>

#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/state/provider_container.h"
#include "providers/sync_providers.h"
#include "road_fixture.h"
#include "support/standin_process.h"
#include <QTemporaryDir>

namespace korvala::testing {
namespace {

// The shop the stand-in's --seed-shop opens.
const QString kSeedEmail = QStringLiteral("deneme@korvala.test");
const QString kSeedPassword = QStringLiteral("Deneme.2026");

// The application as a child process: this test program again, running only the child case.
class RoadChild {
public:
    RoadChild(const QString& role, bool isLegacy, const QString& home, const QString& cloud, quint16 printerPort) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVALA_ROAD_CHILD"), role);
        if (isLegacy) environment.insert(QStringLiteral("KORVALA_ROAD_LEGACY"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KORVALA_ROAD_HOME"), home);
        environment.insert(QStringLiteral("KORVALA_ROAD_CLOUD"), cloud);
        environment.insert(QStringLiteral("KORVALA_ROAD_PRINTER"), QString::number(printerPort));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=RoadFaultChild.*")});
    }
    ~RoadChild() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    // Runs this process's event loop (the printer lives in it) until the child prints a line
    // starting with `prefix`; the rest of that line.
    std::optional<QString> waitForLine(const QString& prefix, int timeoutMs) {
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                while (process_.canReadLine()) {
                    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                    lines_ << line;
                    if (!found && line.startsWith(prefix)) found = line.mid(prefix.size()).trimmed();
                }
                return found.has_value() || process_.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool waitForExit(int timeoutMs) {
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }
    int exitCode() const { return process_.exitCode(); }
    std::string transcript() const { return lines_.join(QLatin1Char('\n')).toStdString(); }

private:
    QProcess process_;
    QStringList lines_;
};

// A lost push answer and a SIGKILL right after the sale commits: the next start on the same
// home finishes the push, and neither the cloud nor the shop holds the sale twice.
class RoadFaultTest : public ::testing::TestWithParam<bool> {
protected:
    QString file(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    QTemporaryDir folder_;
};

TEST_P(RoadFaultTest, ALostPushAnswerAndAKillAfterTheSaleLeaveOneSaleAndOneReceipt) {
    const bool isLegacy = GetParam();
    StandinProcess cloud(QStringLiteral("korvala-cloud-standin"),
                         {QStringLiteral("--data"), file(QStringLiteral("cloud.sqlite")), QStringLiteral("--seed-shop"),
                          QStringLiteral("--drop-push-answers"), QStringLiteral("1")});
    ASSERT_TRUE(cloud.start()) << cloud.errors().toStdString();
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    const QString home = file(QStringLiteral("shop"));
    auto saleCount = [&](const QString& company) {
        const auto changes = standinChanges(file(QStringLiteral("cloud.sqlite")), company);
        return std::count_if(changes.begin(), changes.end(),
                             [](const StoredChange& change) { return change.entityType == QLatin1String("sale"); });
    };

    QString company;
    {
        RoadChild seller(QStringLiteral("sell"), isLegacy, home, cloud.address(), printer.port());
        const std::optional<QString> committed = seller.waitForLine(QStringLiteral("sale committed"), 90000);
        ASSERT_TRUE(committed.has_value()) << seller.transcript();
        company = committed->section(QLatin1Char(' '), 0, 0);
        // The push has reached the cloud, whose answer is lost: the kill comes before any retry.
        ASSERT_TRUE(QTest::qWaitFor([&] { return saleCount(company) > 0; }, 60'000)) << seller.transcript();
        seller.kill();
    }
    const int copiesBeforeRestart = printer.connectionCount();

    RoadChild resumed(QStringLiteral("resume"), isLegacy, home, cloud.address(), printer.port());
    const std::optional<QString> localSales = resumed.waitForLine(QStringLiteral("local sales"), 90000);
    ASSERT_TRUE(localSales.has_value()) << resumed.transcript();
    ASSERT_TRUE(resumed.waitForExit(30000));
    EXPECT_EQ(resumed.exitCode(), 0) << resumed.transcript();

    EXPECT_EQ(*localSales, QStringLiteral("1"));
    EXPECT_EQ(saleCount(company), 1);
    // One copy in all: printed before the kill, or by the next start's queue when the kill came
    // first; a job cut off while sending waits for the cashier's answer instead.
    EXPECT_LE(printer.connectionCount(), 1) << "copies before the restart: " << copiesBeforeRestart;
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadFaultTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Legacy" : "Core"; });

// Runs only as the child of the test above, with its environment.
TEST(RoadFaultChild, RunsTheShopAsTheParentSays) {
    const QString role = qEnvironmentVariable("KORVALA_ROAD_CHILD");
    if (role.isEmpty()) GTEST_SKIP() << "runs as the child of the fault test";
    RoadDriver::useHome(qEnvironmentVariable("KORVALA_ROAD_HOME"), qEnvironmentVariable("KORVALA_ROAD_CLOUD"));
    const std::unique_ptr<FakeScale> scale = listeningScale();
    if (role == QLatin1String("sell")) {
        RoadDriver::useScaleAt(scale->port());
        if (qEnvironmentVariableIsSet("KORVALA_ROAD_LEGACY")) RoadDriver::keepLegacyEngine();
    }
    RoadDriver app;
    ASSERT_TRUE(app.start());
    if (role == QLatin1String("sell")) {
        ASSERT_TRUE(app.signIn(kSeedEmail, kSeedPassword));
        ASSERT_NE(app.openCounter(), nullptr);
        app.routeReceiptsTo(quint16(qEnvironmentVariableIntValue("KORVALA_ROAD_PRINTER")));
        // What the scheduler knows, for the parent's transcript: a lost answer leaves the sale
        // pending here while the cloud already holds it.
        const std::shared_ptr<SyncNotifier> sync = app.container().read(syncProvider);
        const ListenerSubscription told = sync->addListener([](const SyncState& state) {
            std::cout << "sync " << toString(state.status).toStdString() << " pending " << state.pendingOutboxCount
                      << " error " << state.lastError.value_or(QString()).toStdString() << std::endl;
        });
        const std::optional<SaleEntity> sale = ringUpRoadSale(app, *scale);
        ASSERT_TRUE(sale.has_value());
        std::cout << "sale committed " << app.companyId().toStdString() << " " << sale->id.toStdString() << std::endl;
        // Until the parent kills this process.
        QTest::qWait(120000);
        FAIL() << "not killed";
    }
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/")));
    EXPECT_TRUE(app.waitForDiagnostics(QStringLiteral("printRuntime done")));
    EXPECT_TRUE(app.waitForSyncedOutbox());
    std::cout << "local sales " << app.sales().size() << std::endl;
}

}  // namespace
}  // namespace korvala::testing
