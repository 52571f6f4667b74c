/*
 * Checks that a card sale cut off by SIGKILL is not sent to the terminal a second time. The parent
 * test starts this same executable again, filtered down to the child test, and passes it the
 * database folder and the fake terminal's port through the environment. Once the requests have
 * arrived it kills the child, opens the same database and retries under the same key.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <csignal>

#include "infrastructure/database/database_manager.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "platform/sqlite.h"
#include "support/fake_terminal_bridge.h"
#include "support/temp_dir.h"
#include "terminal_test_support.h"

namespace korvala {
namespace {

using testing::BridgeReply;
using testing::FakeTerminalBridge;
using testing::runTask;

constexpr const char* kFolderVariable = "KORVALA_CARD_CRASH_FOLDER";
constexpr const char* kPortVariable = "KORVALA_CARD_CRASH_PORT";

// The database goes to disk, not memory, because the parent has to find the row a killed process
// wrote.
std::unique_ptr<DatabaseManager> managerIn(const QString& folder) {
    DatabaseManagerOptions options;
    options.applicationSupportFolder = [folder] { return folder; };
    options.inMemory = false;
    return std::make_unique<DatabaseManager>(std::move(options));
}

// Callers create the manager before the service, so it is destroyed after it.
std::shared_ptr<PhysicalCardPaymentService> serviceOn(DatabaseManager& manager, quint16 port) {
    auto adapter = std::make_shared<TcpPaymentTerminalAdapter>(TcpPaymentTerminalAdapter::Settings{
        QStringLiteral("127.0.0.1"), port, QStringLiteral("generic"), QStringLiteral("vendor_sdk")});
    return std::make_shared<PhysicalCardPaymentService>(adapter, std::make_shared<TerminalPaymentJournal>(manager));
}

// The process the parent kills: it waits on the terminal's answer until then.
TEST(CardPaymentCrashChild, AuthorisesUntilKilled) {
    // An ordinary run of the whole suite also reaches this test; without the variable it would
    // have no terminal to wait on.
    if (qEnvironmentVariableIsEmpty(kFolderVariable)) GTEST_SKIP() << "runs only as the child of the crash test";
    auto manager = managerIn(qEnvironmentVariable(kFolderVariable));
    auto service = serviceOn(*manager, quint16(qEnvironmentVariableIntValue(kPortVariable)));
    runTask(service->authorize(QStringLiteral("crash-key"), MoneyCents(9990)));
    ADD_FAILURE() << "the sale ended before the child was killed";
}

// The terminal charged while the program was killed waiting for its answer: the pending row is
// never sent again; its outcome is left to the cashier.
TEST(CardPaymentCrash, AKilledAttemptIsLeftToTheCashierNeverSentAgain) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FakeTerminalBridge bridge;
    ASSERT_TRUE(bridge.listen());
    // The terminal takes the money but sends no answer, which holds the child in authorize().
    BridgeReply charging = BridgeReply::silence();
    charging.isCharged = true;
    bridge.queueSale(charging);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFolderVariable), folder.path());
    environment.insert(QString::fromLatin1(kPortVariable), QString::number(bridge.port()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CardPaymentCrashChild.AuthorisesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(bridge.waitForRequests(2, 60000)) << "the child never reached the terminal";
    // SIGKILL cannot be caught, so no destructor or shutdown code runs in the child; the pending
    // row must already be committed by now.
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    auto manager = managerIn(folder.path());
    const auto rows = manager->getDatabase().query(
        QStringLiteral("SELECT idempotency_key, state, amount FROM terminal_payment_intents"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].textOr(QStringLiteral("state")), QStringLiteral("pending"));
    // The 9990 cents of the sale are stored as 99.9, so the column holds whole units with a
    // fraction.
    EXPECT_EQ(rows[0].realOr(QStringLiteral("amount"), 0), 99.9);

    const auto service = serviceOn(*manager, bridge.port());
    // Same key and amount as the child used, so the service meets the pending row instead of
    // starting a new sale.
    const auto retry = runTask(service->authorize(QStringLiteral("crash-key"), MoneyCents(9990)));
    EXPECT_EQ(retry.text,
              QStringLiteral("Önceki kart işleminin sonucu POS cihazından alınamadı; kart tekrar çekilmedi."));
    // The count covers both processes: the one sale is the child's, and the retry added none.
    EXPECT_EQ(bridge.requestCount("sale"), 1);
    EXPECT_EQ(manager->getDatabase().queryText(QStringLiteral("SELECT state FROM terminal_payment_intents")),
              QStringLiteral("unknown"));
    EXPECT_EQ(bridge.chargeCount(QStringLiteral("crash-key")), 1);
}

}  // namespace
}  // namespace korvala
