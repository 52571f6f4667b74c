/*
 * Sends print jobs the whole way from the queue to a printer: the coordinator takes a job from the
 * repository, the spooler transport hands its bytes to the native bridge, and the bridge passes
 * them to a private CUPS server whose two queues lead to fake TCP printers. The tests check that
 * bytes arrive unchanged, that a server that does not answer leaves the event loop running, and
 * that jobs for different queues do not overlap.
 */
#include <gtest/gtest.h>

#include "infrastructure/printing/windows_spooler_print_transport.h"
#include "infrastructure/services/native_printer_bridge.h"
#include "queue_fixture.h"
#include "support/private_cupsd.h"

namespace korvala::testing {
namespace {

class CupsSpoolerTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        // Both printers must listen before the server is set up, since their port numbers are
        // written into the queue addresses below.
        ASSERT_TRUE(first_.listen());
        ASSERT_TRUE(second_.listen());
        cupsd_ = std::make_unique<PrivateCupsd>(std::map<QString, QString>{
            {QStringLiteral("fis"), QStringLiteral("socket://127.0.0.1:%1").arg(first_.port())},
            {QStringLiteral("mutfak"), QStringLiteral("socket://127.0.0.1:%1").arg(second_.port())}});
        ASSERT_TRUE(cupsd_->start()) << cupsd_->failure().toStdString();
    }
    // The bridge is let go before the server it talks to. The reset drops only the fixture's
    // share; the transport's callback holds another.
    void TearDown() override {
        QueueTest::TearDown();
        bridge_.reset();
        cupsd_.reset();
    }

    // The spooler transport over the bridge; `log` records each spooler call's start and end.
    void makeSpoolerQueue(std::chrono::milliseconds callLimit, std::chrono::milliseconds transportLimit,
                          std::chrono::milliseconds sendLimit) {
        bridge_ = std::make_shared<NativePrinterBridge>(createCupsRawPrinterSpooler(cupsd_->server()), callLimit);
        // Local copies let the callback own the bridge and the log instead of reaching through the
        // fixture. The name and bytes are taken by value so that they live in the coroutine while
        // it is suspended.
        auto bridge = bridge_;
        auto log = log_;
        makeCoordinator({std::make_shared<WindowsSpoolerPrintTransport>(
                            [bridge, log](QString name, QByteArray bytes) -> QCoro::Task<bool> {
                                *log << QStringLiteral("start ") + name;
                                // An "end" entry is written for a refused job as well as an
                                // accepted one, so the log shows when a call finished, not whether
                                // it worked.
                                const bool accepted = co_await bridge->printUsbRaw(name, bytes);
                                *log << QStringLiteral("end ") + name;
                                co_return accepted;
                            },
                            std::make_shared<PrintSendChain>(), transportLimit)},
                        sendLimit);
    }
    void addSpoolerDevice(const QString& id, const QString& printerName) {
        repository_->saveDevice(device(id, PrinterLanguage::escPos, Json{{"printerName", toStd(printerName)}},
                                       PrinterTransportKind::windowsSpooler));
    }

    // Stands behind the queue "fis"; second_ stands behind "mutfak".
    FakeTcpPrinter first_;
    FakeTcpPrinter second_;
    std::unique_ptr<PrivateCupsd> cupsd_;
    std::shared_ptr<NativePrinterBridge> bridge_;
    std::shared_ptr<QStringList> log_ = std::make_shared<QStringList>();
};

TEST_F(CupsSpoolerTest, RawJobReachesThePrinterUnchanged) {
    // The limits are nested, 10 s inside 12 s inside 15 s, so the innermost call runs out first.
    makeSpoolerQueue(10s, 12s, 15s);
    EXPECT_EQ(QCoro::waitFor(bridge_->getWindowsPrinters()), (QStringList{"fis", "mutfak"}));
    EXPECT_EQ(QCoro::waitFor(bridge_->getDefaultWindowsPrinter()), QStringLiteral("fis"));
    EXPECT_EQ(bridge_->lastKnownDefaultPrinter(), QStringLiteral("fis"));

    // A default-style name goes to the default queue.
    addSpoolerDevice(QStringLiteral("usb"), QStringLiteral("  Default Printer "));
    // Mixes printer control bytes with Turkish letters, so a filter or a change of encoding on the
    // way would show. The bytes must be valid UTF-8, because the payload is stored as a QString
    // and has to turn back into the same bytes.
    const QByteArray escPos = QByteArrayLiteral("\x1b@Merhaba \xc3\xa7\xc4\x9f\n\x1dVA");
    const PrintJobRecord queued =
        repository_->enqueueForDevice(QStringLiteral("usb"), PrintDocumentKind::receipt, QString::fromUtf8(escPos));

    EXPECT_TRUE(processNext(QStringLiteral("usb")));
    EXPECT_EQ(job(queued.id).state, PrintJobState::delivered) << job(queued.id).errorMessage.value_or("").toStdString();
    // The job counts as delivered once the spooler has accepted it; the bytes may reach the
    // printer later, hence the wait.
    ASSERT_TRUE(first_.waitForBytes(escPos.size(), 60'000)) << cupsd_->errorLog().right(4000).toStdString();
    EXPECT_EQ(first_.allReceived(), escPos);
    EXPECT_EQ(second_.connectionCount(), 0);
}

TEST_F(CupsSpoolerTest, HungSpoolerNeverFreezesTheEventLoop) {
    makeSpoolerQueue(400ms, 1s, 3s);
    addSpoolerDevice(QStringLiteral("usb"), QStringLiteral("fis"));
    const PrintJobRecord queued = repository_->enqueueForDevice(QStringLiteral("usb"), PrintDocumentKind::receipt, "{}");
    cupsd_->pause();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // At 20 ms a tick, 400 ms leave room for about 20 ticks. Asking for 10 allows for a slow
    // machine, while a blocked loop would stay far below that.
    ticker.start(20);

    EXPECT_TRUE(processNext(QStringLiteral("usb")));
    EXPECT_GE(ticks, 10);  // 400 ms of waiting, every tick served
    const PrintJobRecord after = job(queued.id);
    // A timeout must leave the job waiting for another try instead of ending it.
    EXPECT_EQ(after.state, PrintJobState::retryWait);
    EXPECT_EQ(after.errorCode, QStringLiteral("windows_spooler_timeout"));
    // The checks above are EXPECTs, so a failed one still lets the server run again before
    // TearDown.
    cupsd_->resume();
}

TEST_F(CupsSpoolerTest, SpoolerJobsForTwoQueuesGoOneAfterTheOther) {
    // Two sends of up to 12 s one after the other take 24 s, which still fits the 30 s limit.
    makeSpoolerQueue(10s, 12s, 30s);
    addSpoolerDevice(QStringLiteral("a"), QStringLiteral("fis"));
    addSpoolerDevice(QStringLiteral("b"), QStringLiteral("mutfak"));
    repository_->enqueueForDevice(QStringLiteral("a"), PrintDocumentKind::receipt, QStringLiteral("birinci"));
    repository_->enqueueForDevice(QStringLiteral("b"), PrintDocumentKind::receipt, QStringLiteral("ikinci"));

    auto first = coordinator_->processNext(QStringLiteral("a"));
    // Started before the first is waited for, so the two sends could overlap. Overlapping calls
    // would log "start mutfak" ahead of "end fis".
    auto second = coordinator_->processNext(QStringLiteral("b"));
    EXPECT_TRUE(QCoro::waitFor(first));
    EXPECT_TRUE(QCoro::waitFor(second));
    EXPECT_EQ(*log_, (QStringList{"start fis", "end fis", "start mutfak", "end mutfak"}));
    // 7 and 6 are the byte lengths of "birinci" and "ikinci".
    ASSERT_TRUE(first_.waitForBytes(7, 60'000));
    ASSERT_TRUE(second_.waitForBytes(6, 60'000));
    EXPECT_EQ(first_.allReceived(), QByteArray("birinci"));
    EXPECT_EQ(second_.allReceived(), QByteArray("ikinci"));
}

}  // namespace
}  // namespace korvala::testing
