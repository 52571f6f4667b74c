/*
 * Checks what becomes of a queued receipt once the coordinator claims it, renders it and hands it
 * to a transport. The queue tests point a route at a device, build a coordinator on real or
 * scripted transports, enqueue, and call processNext, which reports whether it took a job. The
 * outcome is then read from the job row, the emitted events and the bytes or calls that reached
 * the far end. Most failures turn on one split: while nothing has left, a job may be retried or
 * failed, but once bytes may have left it waits for a person.
 */
#include <gtest/gtest.h>

#include "infrastructure/printing/windows_spooler_print_transport.h"
#include "platform/crypto.h"
#include "queue_fixture.h"

namespace korvala::testing {
namespace {

using PrintQueueCoordinatorTest = QueueTest;

// The copies travel over one connection, back to back. With 3 copies the printer gets the payload
// three times and bytesAccepted is three times its UTF-8 size, while renderedChecksum covers a
// single copy.
TEST_F(PrintQueueCoordinatorTest, QueuedReceiptReachesThePrinterOncePerCopy) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    routeReceiptsTo(QStringLiteral("p1"), printer.port());
    makeTcpCoordinator();
    const QString payload = QStringLiteral("{\"fis\":\"Çay 2 x 15,00 ₺\"}");
    const PrintJobRecord queued = repository_->enqueue(3, PrintDocumentKind::receipt, payload);

    EXPECT_TRUE(processNext(QStringLiteral("p1")));
    ASSERT_TRUE(printer.waitForClosed(0));
    EXPECT_EQ(printer.connectionCount(), 1);
    EXPECT_EQ(printer.received(0), payload.toUtf8().repeated(3));
    EXPECT_EQ(takeEvents(), (QStringList{"claimed: İş işleniyor.", "rendered: Belge oluşturuldu.",
                                         "delivered: İş yazıcıya teslim edildi."}));
    const PrintJobRecord done = job(queued.id);
    EXPECT_EQ(done.state, PrintJobState::delivered);
    EXPECT_EQ(done.renderedChecksum, crypto::sha256Hex(payload.toUtf8()));
    const Json observation = parseJson(*done.deliveryObservationJson);
    EXPECT_EQ(observation["transport"], "tcp");
    EXPECT_EQ(observation["details"]["bytesAccepted"], 3 * payload.toUtf8().size());
    EXPECT_EQ(observation["details"]["copies"], 3);
    // A delivered job cannot be claimed again, so with nothing else queued the second call has no
    // work and answers false.
    EXPECT_FALSE(processNext(QStringLiteral("p1")));
}

// The start of a receipt that opens the drawer, as the receipt renderer writes it.
QByteArray drawerReceipt(const QByteArray& text) {
    // The lengths are spelled out because both literals contain a zero byte, where a plain C
    // string would end. The opening part is 10 bytes and the pulse 5, so the receipt's text starts
    // at offset 15.
    return QByteArray("\x1b\x40\x1b\x4d\x00\x1c\x2e\x1b\x74\x12", 10) + QByteArray("\x1b\x70\x00\x19\xfa", 5) + text;
}

// The function gives the joined bytes of all copies when the pulse must be dropped from the later
// ones, and no value when there is nothing to drop. For two copies that is the whole receipt
// followed by one without its 5 pulse bytes.
TEST(DrawerPulseOfCopies, OnlyTheFirstCopyOpensTheDrawer) {
    const QByteArray pulse("\x1b\x70\x00\x19\xfa", 5);
    const QByteArray receipt = drawerReceipt("Fis\n");
    // replace edits in place, so it works on a copy and leaves receipt intact for the expected
    // values.
    const QByteArray quiet = QByteArray(receipt).replace(pulse, QByteArray());
    struct Case {
        const char* name;
        QByteArray document;
        int copies;
        std::optional<QByteArray> sent;
    };
    // In the last case the pulse bytes come after 40 others. A match outside the document's
    // opening is taken as picture data, and cutting it out would damage the picture, so the answer
    // is again no value.
    const Case cases[] = {
        {"two copies", receipt, 2, receipt + quiet},
        {"three copies", receipt, 3, receipt + quiet + quiet},
        {"one copy", receipt, 1, std::nullopt},
        {"no drawer", quiet, 2, std::nullopt},
        {"the bytes only in the picture", QByteArray(40, 'x') + pulse, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(copiesWithOneDrawerPulse(c.document, c.copies), c.sent);
        if (c.sent) {
            EXPECT_EQ(c.sent->count(pulse), 1);
        }
    }
}

// A renderer whose every job is one drawer-opening receipt.
class DrawerRenderer final : public PrintRenderer {
public:
    // Accepting every kind and version makes this renderer fit whatever the route's profile asks
    // for.
    bool supports(PrintDocumentKind, const QString&) const override { return true; }
    RenderedPrintDocument render(const PrintJobRecord&) const override { return {drawerReceipt("Fis\n")}; }
};

TEST_F(PrintQueueCoordinatorTest, ATwoCopyCashReceiptPulsesTheDrawerOnce) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    routeReceiptsTo(QStringLiteral("p1"), printer.port());
    // Built here directly so that DrawerRenderer is the only renderer the coordinator can pick.
    coordinator_ = std::make_shared<PrintQueueCoordinator>(
        repository_, std::vector<std::shared_ptr<const PrintRenderer>>{std::make_shared<DrawerRenderer>()},
        std::vector<std::shared_ptr<PrintTransport>>{std::make_shared<TcpPrintTransport>(TcpPrintLimits{2s, 2s})}, 3s);
    repository_->enqueue(2, PrintDocumentKind::receipt, QStringLiteral("{}"));
    EXPECT_TRUE(processNext(QStringLiteral("p1")));
    ASSERT_TRUE(printer.waitForClosed(0));
    const QByteArray received = printer.received(0);
    // The two counts belong together: one pulse alone could also mean that the second copy was
    // lost, and two texts show that it was printed.
    EXPECT_EQ(received.count(QByteArray("\x1b\x70\x00\x19\xfa", 5)), 1);
    EXPECT_EQ(received.count("Fis\n"), 2);
}

// A refused connection proves that nothing was sent, so trying again cannot print twice. Four
// attempts end in a wait and the fifth in failure, after which processNext finds no job and the
// loop stops.
TEST_F(PrintQueueCoordinatorTest, RefusedConnectionRetriesWithWaitsThenFails) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    printer.refuseConnections();
    routeReceiptsTo(QStringLiteral("p1"), printer.port());
    makeTcpCoordinator();
    const PrintJobRecord queued = repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));

    QStringList log;
    while (processNext(QStringLiteral("p1"))) {
        const PrintJobRecord after = job(queued.id);
        const QStringList events = takeEvents();
        // Events read "name: message"; the part before the first colon is kept, giving lines such
        // as "retryScheduled retryWait tcp_connect_failed".
        log << QStringLiteral("%1 %2 %3").arg(events.last().section(QLatin1Char(':'), 0, 0), printingName(after.state),
                                              after.errorCode.value_or(QString()));
        // Moves the test clock to the moment the retry is due. Without this the waiting job would
        // not be claimable and the loop would end after one attempt.
        if (after.nextAttemptAt) clock_.set(*after.nextAttemptAt);
    }
    EXPECT_EQ(log, (QStringList{"retryScheduled retryWait tcp_connect_failed", "retryScheduled retryWait tcp_connect_failed",
                                "retryScheduled retryWait tcp_connect_failed", "retryScheduled retryWait tcp_connect_failed",
                                "failed failed tcp_connect_failed"}));
    EXPECT_EQ(job(queued.id).errorMessage,
              QStringLiteral("Yazıcıya bağlanılamadı. IP adresini ve ağ bağlantısını kontrol edin."));
}

// The printer accepts the connection and then stalls, so part of the receipt may be on paper.
// Resending could print it twice, which is why the job leaves the retry path altogether.
TEST_F(PrintQueueCoordinatorTest, PrinterThatStopsReadingWaitsForAPersonAndIsNotResent) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    printer.stopReadingAfter(1000);
    routeReceiptsTo(QStringLiteral("p1"), printer.port());
    makeTcpCoordinator({2s, 300ms});
    // Far larger than every socket buffer between the two ends.
    const QString payload(16 * 1024 * 1024, QLatin1Char('x'));
    const PrintJobRecord queued = repository_->enqueue(1, PrintDocumentKind::receipt, payload);

    EXPECT_TRUE(processNext(QStringLiteral("p1")));
    const PrintJobRecord after = job(queued.id);
    EXPECT_EQ(after.state, PrintJobState::awaitingUserCheck);
    EXPECT_EQ(after.errorCode, QStringLiteral("delivery_uncertain"));
    EXPECT_TRUE(after.errorMessage->startsWith(QStringLiteral("Yazıcıya veri gönderildi ancak onay alınamadı.")));
    EXPECT_EQ(takeEvents().last(), QStringLiteral("awaitingUserCheck: ") + *after.errorMessage);

    // One hour is far past the 2 seconds of a first retry, so a retry scheduled by mistake would
    // be due by now and processNext would answer true.
    clock_.advanceMilliseconds(3'600'000);
    EXPECT_FALSE(processNext(QStringLiteral("p1")));
    // Runs the event loop for a moment, so that a stray second connection would reach the fake
    // printer before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(printer.connectionCount(), 1);
    EXPECT_LE(printer.received(0).size(), 1000);
}

// The transport needs 400 ms and the coordinator allows 100 ms, so both cases time out. What
// differs is whether the transport had reported the start of sending: if not, the job is retried,
// otherwise a person must look.
TEST_F(PrintQueueCoordinatorTest, SendLimitDecidesBetweenRetryAndUserCheck) {
    struct Case {
        const char* name;
        bool begun;
        PrintJobState state;
        QString code;
        QString event;
    };
    const std::vector<Case> cases = {
        {"nothing left yet", false, PrintJobState::retryWait, "transport_timeout",
         "retryScheduled: Yazıcı yanıt vermedi (15 saniye zaman aşımı)."},
        {"bytes were leaving", true, PrintJobState::awaitingUserCheck, "delivery_uncertain", "awaitingUserCheck: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty tables, so the job it enqueues is the only one processNext
        // can claim.
        db().execute(QStringLiteral("DELETE FROM print_job_attempts"));
        db().execute(QStringLiteral("DELETE FROM print_jobs"));
        auto script = std::make_shared<SlowTransport::Script>();
        script->delay = 400ms;
        script->beginFirst = c.begun;
        makeCoordinator({std::make_shared<SlowTransport>(script)}, 100ms);
        routeReceiptsTo(QStringLiteral("p1"), 9100);
        const PrintJobRecord queued = repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));
        // Read before the call; the exact comparison with nextAttemptAt below relies on this clock
        // standing still while processNext runs.
        const Timestamp failedAt = clock_.now();

        EXPECT_TRUE(processNext(QStringLiteral("p1")));
        // Only the start is logged: processNext returned at its own limit while the transport was
        // still busy.
        EXPECT_EQ(script->log, QStringList{"start 127.0.0.1"});
        // The late answer arrives and changes nothing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return script->log.size() == 2; }, 60'000));
        EXPECT_EQ(script->log, (QStringList{"start 127.0.0.1", "end 127.0.0.1"}));
        // Read after the transport has ended, so a late success that overwrote the timeout's
        // verdict would show up here.
        const PrintJobRecord after = job(queued.id);
        EXPECT_EQ(after.state, c.state);
        EXPECT_EQ(after.errorCode, c.code);
        EXPECT_TRUE(takeEvents().last().startsWith(c.event));
        if (!c.begun) {
            // The first retry is due exactly 2 seconds after the failure.
            EXPECT_EQ(after.nextAttemptAt, failedAt.plusMilliseconds(2000));
        }
    }
}

TEST_F(PrintQueueCoordinatorTest, JobsThatCannotBePrintedFailOrRetryByTheirError) {
    struct Case {
        const char* name;
        QString payload;
        QString rendererVersion;
        Json config;
        QString state;
        QString code;
        QString lastEvent;
    };
    // The first three cases end before any transport is used. A render error normally fails the
    // job, but one whose text looks like a network fault is retried. The last two get as far as
    // the TCP transport, which turns down a host that is blank after trimming and a port above
    // 65535; repeating those would change nothing, so they are final.
    const std::vector<Case> cases = {
        {"renderer missing", "{}", "1.0.0", Json{{"host", "127.0.0.1"}}, "failed", "renderer_not_found",
         "failed: Renderer bulunamadı."},
        {"payload the renderer refuses", "bozuk", "escpos-v1", Json{{"host", "127.0.0.1"}}, "failed", "render_failed",
         "failed: invalid_json"},
        {"network-looking error", "ag-hatasi", "escpos-v1", Json{{"host", "127.0.0.1"}}, "retryWait", "transport_error",
         "retryScheduled: Connection Refused by peer"},
        {"no usable host", "{}", "escpos-v1", Json{{"host", "  "}}, "failed", "invalid_tcp_configuration",
         "failed: Yazıcı IP adresi veya portu geçersiz."},
        {"port out of range", "{}", "escpos-v1", Json{{"host", "127.0.0.1"}, {"port", 70000}}, "failed",
         "invalid_tcp_configuration", "failed: Yazıcı IP adresi veya portu geçersiz."},
    };
    makeTcpCoordinator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM print_job_attempts"));
        db().execute(QStringLiteral("DELETE FROM print_jobs"));
        // The renderer is looked up by the version in the profile the route names, so the profile
        // is changed before the job is enqueued.
        db().execute(QStringLiteral("UPDATE print_design_profiles SET renderer_version = ? WHERE id = 'receipt-default-v1'"),
                     {c.rendererVersion});
        repository_->saveDevice(device(QStringLiteral("p1"), PrinterLanguage::escPos, c.config));
        repository_->saveRoute({PrintDocumentKind::receipt, QStringLiteral("p1"), QStringLiteral("receipt-default-v1"),
                                clock_.now()});
        const PrintJobRecord queued = repository_->enqueue(1, PrintDocumentKind::receipt, c.payload);
        EXPECT_TRUE(processNext(QStringLiteral("p1")));
        const PrintJobRecord after = job(queued.id);
        EXPECT_EQ(printingName(after.state), c.state);
        EXPECT_EQ(after.errorCode, c.code);
        EXPECT_EQ(takeEvents().last(), c.lastEvent);
    }
}

TEST_F(PrintQueueCoordinatorTest, SpoolerDeviceWithoutNameFailsWithoutASpoolerCall) {
    int spoolerCalls = 0;
    // This spooler would accept anything, so the failure can only come from the name check ahead
    // of it. A name of one space counts as missing.
    makeCoordinator({std::make_shared<WindowsSpoolerPrintTransport>(
        [&spoolerCalls](QString, QByteArray) -> QCoro::Task<bool> {
            ++spoolerCalls;
            co_return true;
        },
        std::make_shared<PrintSendChain>())});
    repository_->saveDevice(device(QStringLiteral("usb"), PrinterLanguage::escPos, Json{{"printerName", " "}},
                                   PrinterTransportKind::usb));
    repository_->saveRoute({PrintDocumentKind::receipt, QStringLiteral("usb"), QStringLiteral("receipt-default-v1"),
                            clock_.now()});
    const PrintJobRecord queued = repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));
    EXPECT_TRUE(processNext(QStringLiteral("usb")));
    EXPECT_EQ(job(queued.id).state, PrintJobState::failed);
    EXPECT_EQ(job(queued.id).errorCode, QStringLiteral("printer_name_missing"));
    EXPECT_EQ(job(queued.id).errorMessage, QStringLiteral("Windows/USB yazıcı adı tanımlı değil."));
    EXPECT_EQ(spoolerCalls, 0);
}

TEST_F(PrintQueueCoordinatorTest, BusyDeviceIsRefusedWithoutTouchingTheQueue) {
    auto script = std::make_shared<SlowTransport::Script>();
    makeCoordinator({std::make_shared<SlowTransport>(script)});
    routeReceiptsTo(QStringLiteral("p1"), 9100);
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));
    // A QCoro task starts running when it is called, so the first job is already in progress here,
    // although nothing has awaited it yet.
    auto first = coordinator_->processNext(QStringLiteral("p1"));
    EXPECT_FALSE(QCoro::waitFor(coordinator_->processNext(QStringLiteral("p1"))));
    // The refused call must leave the second job unclaimed; otherwise it would sit in a working
    // state with nobody sending it.
    EXPECT_EQ(job(QStringLiteral("job-2")).state, PrintJobState::queued);
    EXPECT_TRUE(QCoro::waitFor(first));
    // Once the first send has ended the device is free again, and the job that was left alone is
    // taken normally.
    EXPECT_TRUE(processNext(QStringLiteral("p1")));
}

}  // namespace
}  // namespace korvala::testing
