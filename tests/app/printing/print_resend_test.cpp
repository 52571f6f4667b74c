/*
 * Follows a receipt that could not be printed through to its resend, and pins down when a resend
 * is allowed. The fixture starts with the default route going to a spooler that refuses
 * connections, so the first pass of the runtime leaves a failed job. A resend creates a new job on
 * whatever route is current and cancels the old one, so the same receipt cannot go out from both.
 * A job whose bytes may already have left is refused.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/printing/windows_spooler_print_transport.h"
#include "infrastructure/services/native_printer_bridge.h"
#include "queue_fixture.h"

namespace korvala::testing {
namespace {

// A port on 127.0.0.1 that nothing listens on: connecting is refused at once.
quint16 closedLoopbackPort() {
    // Listening without a port number makes the system choose a free one. It has to be read before
    // close, after which the server no longer reports it.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// A fresh home: receipts go to the spooler's default queue, and the spooler is not running.
class PrintResendTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        bridge_ = std::make_shared<NativePrinterBridge>(
            createCupsRawPrinterSpooler(QStringLiteral("127.0.0.1:%1").arg(closedLoopbackPort())));
        // A lambda cannot copy a member directly, it would capture this instead. The local copy
        // gives the transport its own share of the bridge.
        auto bridge = bridge_;
        makeCoordinator({std::make_shared<TcpPrintTransport>(TcpPrintLimits{2s, 2s}),
                         std::make_shared<WindowsSpoolerPrintTransport>(
                             [bridge](QString name, QByteArray bytes) { return bridge->printUsbRaw(name, bytes); },
                             std::make_shared<PrintSendChain>())},
                        // Far beyond a refused connection: reaching it would mean waiting.
                        30s);
        makeRuntime();
    }
    void TearDown() override {
        // The base fixture is taken down first, while the bridge its transport uses is still held
        // here.
        QueueTest::TearDown();
        bridge_.reset();
    }

    // A receipt queued on the fresh home's route and one pass of the runtime.
    PrintJobRecord failedReceipt() {
        const PrintJobRecord queued = repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("fis-1"));
        EXPECT_EQ(repository_->getDevice(queued.deviceId)->transport, PrinterTransportKind::windowsSpooler);
        QCoro::waitFor(runtime_->start());
        return job(queued.id);
    }

    std::shared_ptr<NativePrinterBridge> bridge_;
};

// Unlike a refused TCP printer, which gets five attempts, an unreachable spooler is final at once:
// one attempt and no next time. The job therefore shows up as failed straight away and can be
// resent.
TEST_F(PrintResendTest, UnreachableSpoolerFailsTheJobAtItsFirstAttemptWithNothingSent) {
    const PrintJobRecord failed = failedReceipt();
    EXPECT_EQ(failed.state, PrintJobState::failed) << "no retries against a spooler that is not there";
    EXPECT_EQ(failed.errorCode, QStringLiteral("spooler_unreachable"));
    EXPECT_EQ(failed.attemptCount, 1);
    EXPECT_FALSE(failed.nextAttemptAt);
    EXPECT_EQ(attempts(failed.id), QStringList{"1:failed:spooler_unreachable"});
    const QStringList events = takeEvents();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last().startsWith(QStringLiteral("failed: Yazdırma servisine ulaşılamadı"))) << events.last().toStdString();
}

TEST_F(PrintResendTest, FailedReceiptSentAgainGoesToTheNewPrinterOnce) {
    const PrintJobRecord failed = failedReceipt();
    ASSERT_EQ(failed.state, PrintJobState::failed);
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    // The route changes only after the failure. The resent job must follow it, while the old job's
    // deviceId still names the spooler.
    routeReceiptsTo(QStringLiteral("fis-yazicisi"), printer.port());

    const PrintJobRecord resent = QCoro::waitFor(resendFailedPrintJob(repository_, runtime_, failed.id));
    EXPECT_NE(resent.id, failed.id);
    EXPECT_EQ(resent.deviceId, QStringLiteral("fis-yazicisi"));
    EXPECT_EQ(resent.payloadJson, failed.payloadJson);
    // The payload "fis-1" is 5 bytes long. No pass is requested between the resend and this wait,
    // so the resend must lead to a send without further help.
    ASSERT_TRUE(printer.waitForBytes(5));
    // Bytes reach the printer before the job row is updated, so the delivered state needs a wait
    // of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return job(resent.id).state == PrintJobState::delivered; }, 60'000));
    // Later passes find nothing more to send.
    QCoro::waitFor(runtime_->processNow());

    EXPECT_EQ(printer.allReceived(), QByteArray("fis-1"));
    EXPECT_EQ(printer.connectionCount(), 1);
    EXPECT_EQ(job(resent.id).state, PrintJobState::delivered);
    EXPECT_EQ(job(failed.id).state, PrintJobState::cancelled) << "the old job is not sent a second time";
    EXPECT_TRUE(repository_->getFailedJobs().empty());
    // Neither job is in the failed state any more, the old one being cancelled and the new one
    // delivered, so both resends are refused and the table stays at two rows.
    EXPECT_FALSE(refusal([&] { repository_->resendFailedJob(failed.id); }).isEmpty());
    EXPECT_FALSE(refusal([&] { repository_->resendFailedJob(resent.id); }).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 2);
}

// The receipt really is printed once, then its row is put back to sending. Recovery cannot tell
// whether the paper came out, so it neither retries nor fails the job but asks for a person.
TEST_F(PrintResendTest, JobWhoseBytesMayHaveLeftIsNeverSentAgain) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    routeReceiptsTo(QStringLiteral("fis-yazicisi"), printer.port());
    const PrintJobRecord queued = repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("fis-2"));
    QCoro::waitFor(coordinator_->processNext(queued.deviceId));
    ASSERT_EQ(job(queued.id).state, PrintJobState::delivered);
    // The send began and its end is unknown: as after a crash in the middle of it.
    db().execute(QStringLiteral("UPDATE print_jobs SET state = 'sending' WHERE id = ?"), {queued.id});
    repository_->recoverInterruptedJobs();
    ASSERT_EQ(job(queued.id).state, PrintJobState::awaitingUserCheck);

    EXPECT_FALSE(refusal([&] { repository_->resendFailedJob(queued.id); }).isEmpty());
    // A full pass of the runtime must skip the job too; a second connection here would mean a
    // duplicate receipt.
    QCoro::waitFor(runtime_->processNow());
    EXPECT_EQ(printer.connectionCount(), 1);
    EXPECT_EQ(job(queued.id).state, PrintJobState::awaitingUserCheck);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 1);
}

}  // namespace
}  // namespace korvala::testing
