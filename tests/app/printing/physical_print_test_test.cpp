/*
 * Exercises the physical test print from dispatch to verdict: a device is saved, a coordinator and
 * a runtime are put together, and the service queues a sample document and waits for its delivery.
 * dispatch() returns a handle with job, device and document kind; confirm() takes that handle with
 * the user's yes or no, which settles the job and is written to the device. The tests make the
 * coordinator before makeService(), which builds the runtime. The last two tests need no queue and
 * check the sample payload itself.
 */
#include <gtest/gtest.h>

#include "infrastructure/printing/physical_print_test_service.h"
#include "queue_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Fails every send with an uncertain delivery, as a printer that took part of the bytes.
class UncertainTransport final : public PrintTransport {
public:
    bool supports(PrinterTransportKind kind) const override { return kind == PrinterTransportKind::tcp; }
    // The unreachable co_return is what makes this a coroutine. The exception is therefore stored
    // in the task and reaches whoever awaits it; without that line it would leave the call itself,
    // before there was a task to await.
    QCoro::Task<PrintTransportObservation> send(QByteArray, Json, int, std::shared_ptr<PrintSendProgress> progress) override {
        // Set before the throw, so the shared progress already says that sending began when the
        // exception arrives.
        progress->begun = true;
        throw PrintTransportException(QStringLiteral("tcp_delivery_uncertain"), QStringLiteral("Onay alınamadı."), true,
                                      true);
        co_return PrintTransportObservation{};
    }
};

class PhysicalPrintTest : public QueueTest {
protected:
    // The limit bounds how long dispatch() waits for the job. Two minutes leave ample room for the
    // local printer; the timeout test passes 400 ms instead.
    PhysicalPrintTestService makeService(std::chrono::milliseconds limit = 2min) {
        makeRuntime({std::chrono::milliseconds(60'000)});
        return PhysicalPrintTestService(repository_, runtime_, clock_, limit);
    }
    void addPrinter(quint16 port) {
        repository_->saveDevice(device(QStringLiteral("kasa"), PrinterLanguage::escPos,
                                       Json{{"host", "127.0.0.1"}, {"port", port}}));
    }
    // Turns the outcome of a dispatch into a text to compare: the message of the AppError, or an
    // empty string when the dispatch succeeds. An exception of another type is not caught here and
    // fails the test.
    QString failure(PhysicalPrintTestService& service, PrintDocumentKind kind = PrintDocumentKind::receipt) {
        try {
            runTask(service.dispatch(QStringLiteral("kasa"), kind));
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(PhysicalPrintTest, DeliveredTestWaitsForTheVerdictThatIsRecordedOnTheDevice) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    addPrinter(printer.port());
    makeTcpCoordinator();
    PhysicalPrintTestService service = makeService();

    const PhysicalPrintTestDispatch dispatch = runTask(service.dispatch(QStringLiteral("kasa"), PrintDocumentKind::receipt));
    EXPECT_EQ(dispatch, (PhysicalPrintTestDispatch{QStringLiteral("job-1"), QStringLiteral("kasa"),
                                                   PrintDocumentKind::receipt}));
    // Delivery alone does not settle a test print: the bytes have left, but the job stays open
    // until confirm() brings the user's answer.
    EXPECT_EQ(job(dispatch.jobId).state, PrintJobState::awaitingUserCheck);
    // The echo renderer prints the payload itself.
    EXPECT_EQ(printer.allReceived(),
              dumpJsonBytes(PhysicalPrintTestService::testPayload(PrintDocumentKind::receipt, std::nullopt)));
    EXPECT_FALSE(repository_->getDevice(QStringLiteral("kasa"))->lastTestedAt.has_value());

    // The clock is manual, so these five seconds set the verdict apart from the dispatch;
    // lastTestedAt equal to now() then proves that the device carries the time of confirm().
    clock_.advanceMilliseconds(5000);
    service.confirm(dispatch, true);
    EXPECT_EQ(job(dispatch.jobId).state, PrintJobState::confirmed);
    const PrinterDeviceProfile tested = *repository_->getDevice(QStringLiteral("kasa"));
    EXPECT_EQ(tested.lastTestedAt, clock_.now());
    EXPECT_EQ(tested.updatedAt, clock_.now());
    EXPECT_EQ(tested.lastTestSucceeded, true);
    EXPECT_EQ(tested.lastTestMessage, QStringLiteral("Fiziksel test çıktısı kullanıcı tarafından doğrulandı."));

    // A second verdict is refused and leaves the device as it was.
    clock_.advanceMilliseconds(5000);
    EXPECT_THROW(service.confirm(dispatch, false), AppError);
    EXPECT_EQ(*repository_->getDevice(QStringLiteral("kasa")), tested);
}

TEST_F(PhysicalPrintTest, RefusedOutputIsRecordedAndADeletedDeviceIsNotSavedAgain) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    addPrinter(printer.port());
    makeTcpCoordinator();
    PhysicalPrintTestService service = makeService();

    const auto refused = runTask(service.dispatch(QStringLiteral("kasa"), PrintDocumentKind::receipt));
    service.confirm(refused, false);
    EXPECT_EQ(job(refused.jobId).state, PrintJobState::rejected);
    EXPECT_EQ(job(refused.jobId).errorCode, QStringLiteral("physical_output_rejected"));
    EXPECT_EQ(repository_->getDevice(QStringLiteral("kasa"))->lastTestSucceeded, false);
    EXPECT_EQ(repository_->getDevice(QStringLiteral("kasa"))->lastTestMessage,
              QStringLiteral("Fiziksel test çıktısı kullanıcı tarafından reddedildi."));

    // The handle outlives the device: confirming it settles the job, but must not bring the
    // deleted profile back through a save.
    const auto orphan = runTask(service.dispatch(QStringLiteral("kasa"), PrintDocumentKind::receipt));
    repository_->deleteDevice(QStringLiteral("kasa"));
    service.confirm(orphan, true);
    EXPECT_EQ(job(orphan.jobId).state, PrintJobState::confirmed);
    EXPECT_FALSE(repository_->getDevice(QStringLiteral("kasa")).has_value());
}

TEST_F(PhysicalPrintTest, UncertainDeliveryFailsTheTestAndTheJobKeepsWaiting) {
    addPrinter(9100);
    makeCoordinator({std::make_shared<UncertainTransport>()});
    PhysicalPrintTestService service = makeService();
    EXPECT_EQ(failure(service), QStringLiteral("Onay alınamadı."));
    // Part of the output may be on paper already, so the job waits for the user's answer although
    // dispatch() has reported a failure.
    EXPECT_EQ(job(QStringLiteral("job-1")).state, PrintJobState::awaitingUserCheck);
}

TEST_F(PhysicalPrintTest, PrinterThatNeverAnswersTimesOutAndTheJobStaysQueued) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    addPrinter(printer.port());
    // Called after the port was read, so the device points at a port that is known but turns
    // connections away.
    printer.refuseConnections();
    makeTcpCoordinator({300ms, 300ms});
    PhysicalPrintTestService service = makeService(400ms);
    EXPECT_EQ(failure(service), QStringLiteral("Yazıcı test işi zaman aşımına uğradı."));
    // A refused connection is retried later; the manual clock keeps it waiting.
    EXPECT_EQ(job(QStringLiteral("job-1")).state, PrintJobState::retryWait);
}

TEST_F(PhysicalPrintTest, DevicesThatCannotTakeTheTestAreRefusedBeforeAnythingIsQueued) {
    makeTcpCoordinator();
    PhysicalPrintTestService service = makeService();
    // No device exists yet, which gives the first message; once the ESC/POS printer is saved, the
    // product label is refused for its language instead. The count of zero shows that both checks
    // come before the enqueue.
    EXPECT_EQ(failure(service), QStringLiteral("Test edilecek etkin yazıcı bulunamadı."));
    addPrinter(9100);
    EXPECT_EQ(failure(service, PrintDocumentKind::productLabel),
              QStringLiteral("Test türü seçilen yazıcının diliyle uyumlu değil."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 0);
}

TEST(PhysicalPrintPayload, LabelMediaComesFromCapabilitiesThenConfigurationThenDefaults) {
    const auto media = [](Json capabilities, Json config) {
        PrinterDeviceProfile device;
        device.capabilities = std::move(capabilities);
        device.transportConfig = std::move(config);
        Json payload = PhysicalPrintTestService::testPayload(PrintDocumentKind::productLabel, device);
        payload.erase("labels");
        return dumpJson(payload);
    };
    EXPECT_EQ(media(Json::object(), Json::object()),
              QStringLiteral(R"({"labelWidthMm":50,"labelHeightMm":30,"labelGapMm":2,"labelDpi":203})"));
    // Traced key by key: the capability width 57.5 is cut to 57 and beats the configured 80; no
    // capability gives a height, so the configured 40 counts; the gap "3" is text, not a number,
    // and falls back to 2; 440.9 dots become 440, a key that is absent when the device does not
    // give it.
    EXPECT_EQ(media(Json{{"mediaWidthMm", 57.5}, {"dpi", 300}, {"printableWidthDots", 440.9}},
                    Json{{"labelWidthMm", 80}, {"labelHeightMm", 40}, {"labelGapMm", "3"}}),
              QStringLiteral(
                  R"({"labelWidthMm":57,"labelHeightMm":40,"labelGapMm":2,"labelDpi":300,"printableWidthDots":440})"));
}

TEST(PhysicalPrintPayload, SampleDocumentsAreFixedTexts) {
    EXPECT_EQ(dumpJson(PhysicalPrintTestService::testPayload(PrintDocumentKind::receipt, std::nullopt)),
              QStringLiteral(
                  R"({"business":{"name":"KORVALA OS"},"document":{"number":"FIZIKSEL-TEST","date":"04.08.2026 12:34",)"
                  R"("payment":"TEST","customerName":"Çağrı Işıkçı DOĞUŞ İnce Öztürk Ünlü","total":299.95,"paid":299.95,)"
                  R"("barcode":"1234567890"},"items":[{"name":"Sağ kenar ölçüm ürünü","quantity":1,"unitPrice":299.95}],)"
                  R"("currency":"TL"})"));
    EXPECT_EQ(dumpJson(PhysicalPrintTestService::testPayload(PrintDocumentKind::productLabel, std::nullopt)),
              QStringLiteral(
                  R"({"labels":[{"productName":"Ürününüzün adı","weight":1.0,"price":299.95,"barcode":"1234567890",)"
                  R"("qrData":"physical-test","timestamp":"2026-08-04T12:34:00.000Z","unit":"adet",)"
                  R"("businessName":"KORVALA OS","origin":"TÜRKİYE","batchNo":null,"brand":null,"shelfCode":null,)"
                  R"("vat":null,"unitPrice":null}],"labelWidthMm":50,"labelHeightMm":30,"labelGapMm":2,"labelDpi":203})"));
    // Two pieces at 149.975 make the 299.95 of totalAmount. The order label carries the same media
    // keys as the product label, here at their defaults because no device is given.
    EXPECT_EQ(dumpJson(PhysicalPrintTestService::testPayload(PrintDocumentKind::orderLabel, std::nullopt)),
              QStringLiteral(
                  R"({"orderNo":"12345678","customerName":"Şükrü Çağlar İçözü","productName":"Sipariş ürünü",)"
                  R"("quantity":2.0,"items":[{"product_name":"Sağ kenar ölçüm ürünü","quantity":2.0,)"
                  R"("unit_price":149.975}],"note":"Özenle hazırlayınız","timestamp":"2026-08-04T12:34:00.000Z",)"
                  R"("totalAmount":299.95,"itemsCount":1,"businessName":null,"labelWidthMm":50,"labelHeightMm":30,)"
                  R"("labelGapMm":2,"labelDpi":203})"));
}

}  // namespace
}  // namespace korvala::testing
