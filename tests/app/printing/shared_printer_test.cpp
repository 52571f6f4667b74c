#include <gtest/gtest.h>

#include "infrastructure/network/api_client.h"
#include "infrastructure/printing/cloud_relay_print_transport.h"
#include "infrastructure/services/shared_hardware_presence_runtime.h"
#include "infrastructure/services/shared_hardware_service.h"
#include "infrastructure/services/shared_hardware_worker.h"
#include "queue_fixture.h"
#include "support/fake_cloud/fake_shared_hardware.h"
#include "support/run_task.h"
#include <qcorotimer.h>

namespace korvala::testing {
namespace {

// Computer A (this fixture's legacy file) prints on computer B's printer "kasa" (a second
// legacy file); both are signed in to one company of one fake cloud.
class SharedPrinterTest : public QueueTest {
protected:
    using QueuePrintFn = CloudRelayPrintTransport::QueuePrint;

    void SetUp() override {
        QueueTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        ASSERT_TRUE(printerB_.listen());
        clientA_ = std::make_shared<ApiClient>(cloud_.baseUrl());
        clientB_ = std::make_shared<ApiClient>(cloud_.baseUrl());
        clientA_->setJwtToken(cloud_.issueToken());
        clientB_->setJwtToken(cloud_.issueToken());
        serviceA_ = std::make_shared<SharedHardwareService>(clientA_, [] { return QStringLiteral("device-a"); });
        serviceB_ = std::make_shared<SharedHardwareService>(clientB_, [] { return QStringLiteral("device-b"); });

        DatabaseManagerOptions options;
        const QString folderB = path() + QStringLiteral("/b");
        QDir().mkpath(folderB);
        options.applicationSupportFolder = [folderB] { return folderB; };
        options.inMemory = false;
        managerB_ = std::make_unique<DatabaseManager>(std::move(options));
        gatewayB_ = std::make_unique<DbGatewayImpl>(*managerB_, eventsB_);
        repositoryB_ = std::make_shared<SqlitePrintingRepository>(
            *gatewayB_, clock_, PrintingAutoProvisioner(clock_, [] { return std::optional<QString>(); }),
            [] { return QStringLiteral("b-job"); });
        repositoryB_->saveDevice(device(QStringLiteral("kasa"), PrinterLanguage::escPos,
                                        Json{{"host", "127.0.0.1"}, {"port", printerB_.port()}}));
        workerB_ = makeWorker(serviceB_);
    }
    void TearDown() override {
        QTest::qWait(20);
        workerB_.reset();
        repositoryB_.reset();
        gatewayB_.reset();
        managerB_.reset();
        QueueTest::TearDown();
    }

    std::shared_ptr<SharedHardwareWorker> makeWorker(std::shared_ptr<SharedHardwareService> service) {
        return std::make_shared<SharedHardwareWorker>(
            service, [] { return QStringLiteral("device-b"); }, [service] { return service->identity().has_value(); },
            [this](const QString& id) { return repositoryB_->getDevice(id); },
            std::vector<std::shared_ptr<PrintTransport>>{std::make_shared<TcpPrintTransport>(TcpPrintLimits{2min, 2min})},
            [this](const QString& name, const Json& fields) { metrics_ << name + QLatin1Char(' ') + dumpJson(fields); });
    }

    QueuePrintFn queuePrintOf(std::shared_ptr<SharedHardwareService> service) {
        return [service](QString hardwareId, QString operation, QByteArray bytes, int copies, QString key) {
            return service->queuePrint(std::move(bytes), copies, std::move(hardwareId), std::move(key),
                                       std::move(operation));
        };
    }

    // What B's worker reported for a job: "state code: message".
    QString reported(const QString& jobId) {
        const FakeSharedHardware::Job* job = hardware_.job(jobId);
        if (!job) return QStringLiteral("missing");
        return job->state + QStringLiteral(" ") + jsonString(job->reported, "error_code") + QStringLiteral(": ") +
               jsonString(job->reported, "error_message");
    }

    FakeCloud cloud_;
    FakeSharedHardware hardware_{cloud_};
    FakeTcpPrinter printerB_;
    std::shared_ptr<ApiClient> clientA_;
    std::shared_ptr<ApiClient> clientB_;
    std::shared_ptr<SharedHardwareService> serviceA_;
    std::shared_ptr<SharedHardwareService> serviceB_;
    std::unique_ptr<DatabaseManager> managerB_;
    EventPublisher eventsB_;
    std::unique_ptr<DbGatewayImpl> gatewayB_;
    std::shared_ptr<SqlitePrintingRepository> repositoryB_;
    std::shared_ptr<SharedHardwareWorker> workerB_;
    QStringList metrics_;
};

TEST_F(SharedPrinterTest, ReceiptOfAGoesThroughTheCloudAndOutOfBsPrinter) {
    makeCoordinator({std::make_shared<CloudRelayPrintTransport>(queuePrintOf(serviceA_))});
    repository_->saveDevice(device(QStringLiteral("shared:device-b:kasa"), PrinterLanguage::escPos,
                                   Json{{"hardwareId", "device-b:kasa"}}, PrinterTransportKind::cloudRelay));
    const QString receipt = QStringLiteral("{\"fis\":\"Çay 2 x 12,50 TL\"}");
    repository_->enqueueForDevice(QStringLiteral("shared:device-b:kasa"), PrintDocumentKind::receipt, receipt);
    ASSERT_TRUE(processNext(QStringLiteral("shared:device-b:kasa")));

    ASSERT_EQ(hardware_.jobs().size(), 1);
    const FakeSharedHardware::Job remote = hardware_.jobs().front();
    EXPECT_EQ(remote.idempotencyKey, QStringLiteral("job-1"));
    EXPECT_EQ(remote.hardwareId, QStringLiteral("device-b:kasa"));
    EXPECT_EQ(remote.operation, QStringLiteral("printReceipt"));
    EXPECT_EQ(dumpJson(remote.payload),
              QStringLiteral("{\"bytes_base64\":\"%1\",\"copies\":1}").arg(QString::fromLatin1(receipt.toUtf8().toBase64())));
    // A retried send asks for the same remote job.
    EXPECT_EQ(runTask(serviceA_->queuePrint(receipt.toUtf8(), 1, QStringLiteral("device-b:kasa"),
                                            QStringLiteral("job-1"), QStringLiteral("printReceipt"))),
              remote.id);
    EXPECT_EQ(hardware_.jobs().size(), 1);

    runTask(workerB_->processNow());
    ASSERT_TRUE(printerB_.waitForBytes(receipt.toUtf8().size()));
    EXPECT_EQ(printerB_.allReceived(), receipt.toUtf8());
    EXPECT_EQ(reported(remote.id), QStringLiteral("succeeded : "));
    EXPECT_EQ(jsonString(hardware_.job(remote.id)->reported["result"], "transport"), QStringLiteral("tcp"));
    EXPECT_EQ(metrics_, (QStringList{QStringLiteral("shared_hardware_job_succeeded {\"job_id\":\"%1\","
                                                    "\"hardware_id\":\"device-b:kasa\",\"transport\":\"tcp\"}")
                                         .arg(remote.id)}));
}

TEST_F(SharedPrinterTest, JobsTheOwnerMustNotPrintAreReportedAndNeverPrinted) {
    const QByteArray bytes = QByteArray("FIS");
    const Json payload{{"bytes_base64", bytes.toBase64().toStdString()}, {"copies", 1}};
    const QString foreign = hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-a:kasa"), payload);
    const QString prefixOnly = hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-bx:kasa"), payload);
    const QString missing = hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-b:yok"), payload);
    auto relay = device(QStringLiteral("aktarma"), PrinterLanguage::escPos, Json{{"hardwareId", "device-c:kasa"}},
                        PrinterTransportKind::cloudRelay);
    repositoryB_->saveDevice(relay);
    const QString relayed = hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-b:aktarma"), payload);
    repositoryB_->saveDevice(device(QStringLiteral("kapali"), PrinterLanguage::escPos,
                                    Json{{"host", "127.0.0.1"}, {"port", printerB_.port()}},
                                    PrinterTransportKind::tcp, false));
    const QString disabled = hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-b:kapali"), payload);
    repositoryB_->saveDevice(device(QStringLiteral("usb"), PrinterLanguage::escPos, Json::object(),
                                    PrinterTransportKind::windowsSpooler));
    const QString noDriver = hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-b:usb"), payload);

    runTask(workerB_->processNow());
    EXPECT_EQ(reported(foreign), QStringLiteral("failed hardware_owner_mismatch: İş bu cihazın donanımına ait değil."));
    EXPECT_EQ(reported(prefixOnly), QStringLiteral("failed hardware_owner_mismatch: İş bu cihazın donanımına ait değil."));
    EXPECT_EQ(reported(missing),
              QStringLiteral("retry_wait local_hardware_unavailable: Yerel yazıcı bulunamadı veya devre dışı."));
    EXPECT_EQ(reported(relayed),
              QStringLiteral("retry_wait local_hardware_unavailable: Yerel yazıcı bulunamadı veya devre dışı."));
    EXPECT_EQ(reported(disabled),
              QStringLiteral("retry_wait local_hardware_unavailable: Yerel yazıcı bulunamadı veya devre dışı."));
    EXPECT_EQ(reported(noDriver),
              QStringLiteral("failed local_transport_unavailable: windowsSpooler bağlantı sürücüsü bulunamadı."));
    for (const QString& id : {foreign, prefixOnly, missing, relayed, disabled, noDriver}) {
        EXPECT_EQ(cloud_.requestsTo("POST", "/api/v4/sync/hardware-jobs/" + id + "/start").size(), 0);
    }
    QTest::qWait(50);
    EXPECT_EQ(printerB_.connectionCount(), 0);
}

TEST_F(SharedPrinterTest, PayloadSizeAndCopiesAreCheckedAtTheirEdges) {
    const auto encoded = [](qsizetype size) { return QByteArray(size, 'x').toBase64().toStdString(); };
    const QString invalid = QStringLiteral("failed invalid_remote_payload: Uzak yazdırma verisi geçersiz.");
    const QString badSize = QStringLiteral("failed invalid_remote_payload: Uzak yazdırma verisi boş veya çok büyük.");
    struct Case {
        const char* label;
        Json payload;
        QString report;
        qsizetype printed;
    };
    const std::vector<Case> cases = {
        {"copies 0", Json{{"bytes_base64", encoded(3)}, {"copies", 0}}, invalid, 0},
        {"copies 21", Json{{"bytes_base64", encoded(3)}, {"copies", 21}}, invalid, 0},
        {"no bytes", Json{{"copies", 1}}, invalid, 0},
        {"bytes a number", Json{{"bytes_base64", 5}}, invalid, 0},
        {"empty", Json{{"bytes_base64", ""}}, badSize, 0},
        {"one too many", Json{{"bytes_base64", encoded(384'001)}}, badSize, 0},
        {"copies text", Json{{"bytes_base64", encoded(3)}, {"copies", "2"}},
         QStringLiteral("failed worker_failure: copies bir sayı değil"), 0},
        {"not base64", Json{{"bytes_base64", "@@@"}}, QStringLiteral("failed worker_failure: bytes_base64 çözülemedi"), 0},
        {"largest, one copy", Json{{"bytes_base64", encoded(384'000)}}, QStringLiteral("succeeded : "), 384'000},
        {"twenty copies", Json{{"bytes_base64", encoded(3)}, {"copies", 20.7}}, QStringLiteral("succeeded : "), 60},
    };
    for (const Case& c : cases) {
        const qsizetype before = printerB_.allReceived().size();
        const QString id = hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-b:kasa"), c.payload);
        runTask(workerB_->processNow());
        if (c.printed > 0) {
            EXPECT_TRUE(printerB_.waitForBytes(before + c.printed, 60'000)) << c.label;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return reported(id) == c.report; }, 60'000)) << c.label;
        EXPECT_EQ(reported(id), c.report) << c.label;
        EXPECT_EQ(printerB_.allReceived().size() - before, c.printed) << c.label;
    }
}

TEST_F(SharedPrinterTest, ElevenWaitingJobsTakeTwoPasses) {
    const Json payload{{"bytes_base64", QByteArray("F").toBase64().toStdString()}};
    for (int i = 0; i < 11; ++i) hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-b:kasa"), payload);
    runTask(workerB_->processNow());
    EXPECT_EQ(cloud_.requestsTo("POST", "/api/v4/sync/hardware-jobs/claim").size(), 10);
    EXPECT_EQ(hardware_.jobs().back().state, QStringLiteral("queued"));
    runTask(workerB_->processNow());
    EXPECT_EQ(hardware_.jobs().back().state, QStringLiteral("succeeded"));
    // The second pass ends on the empty claim.
    EXPECT_EQ(cloud_.requestsTo("POST", "/api/v4/sync/hardware-jobs/claim").size(), 12);
}

TEST_F(SharedPrinterTest, WithoutASessionNothingIsClaimedQueuedOrReported) {
    hardware_.offer(QStringLiteral("device-b"), QStringLiteral("device-b:kasa"),
                    Json{{"bytes_base64", QByteArray("F").toBase64().toStdString()}});
    clientB_->setJwtToken(std::nullopt);
    runTask(workerB_->processNow());
    EXPECT_TRUE(cloud_.requests().isEmpty());
    EXPECT_EQ(runTask(serviceB_->claim()), std::nullopt);
    EXPECT_TRUE(runTask(serviceB_->list()).empty());
    runTask(serviceB_->publishPresence({HardwareDevice{}}));
    EXPECT_TRUE(cloud_.requests().isEmpty());

    const auto refusal = [](QCoro::Task<void> task) {
        try {
            runTask(std::move(task));
        } catch (const StateError& error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal([](auto service) -> QCoro::Task<void> {
                  co_await service->queuePrint("F", 1, QStringLiteral("device-a:kasa"), QStringLiteral("k"),
                                               QStringLiteral("printReceipt"));
              }(serviceB_)),
              QStringLiteral("Ortak yazıcı için aktif oturum gerekli."));
    EXPECT_EQ(refusal(serviceB_->markExecuting(QStringLiteral("hwjob-1"))), QStringLiteral("Donanım işi kimliği bulunamadı."));
    EXPECT_EQ(refusal(serviceB_->reportResult(QStringLiteral("hwjob-1"), QStringLiteral("failed"))),
              QStringLiteral("Donanım işi kimliği bulunamadı."));
    EXPECT_EQ(hardware_.jobs().front().state, QStringLiteral("queued"));
}

TEST_F(SharedPrinterTest, PresencePublishesOwnEnabledDevicesWithTheirCapabilities) {
    const auto hardware = [](const char* id, HardwareDeviceType type, HardwareConnectionType connection, Json config,
                             bool enabled = true) {
        HardwareDevice device;
        device.id = QString::fromLatin1(id);
        device.name = device.id;
        device.type = type;
        device.connectionType = connection;
        device.configuration = std::move(config);
        device.enabled = enabled;
        return device;
    };
    using T = HardwareDeviceType;
    using C = HardwareConnectionType;
    std::vector<HardwareDevice> devices = {
        hardware("fis80", T::receiptPrinter, C::tcp, Json{{"paperWidth", 80.9}, {"autoCut", true}, {"openDrawer", "true"}}),
        hardware("fis", T::receiptPrinter, C::windows, Json{{"sharingScope", "device"}}),
        hardware("etiket", T::labelPrinter, C::tcp, Json{{"dpi", 300}, {"labelWidthMm", 57.5}, {"language", "zpl"}}),
        hardware("terazi", T::scale, C::serial, Json::object()),
        hardware("kapali", T::receiptPrinter, C::tcp, Json::object(), false),
        hardware("ortak", T::receiptPrinter, C::cloud, Json::object()),
    };
    auto runtime = std::make_shared<SharedHardwarePresenceRuntime>(
        serviceA_, [&devices]() -> QCoro::Task<std::vector<HardwareDevice>> { co_return std::vector<HardwareDevice>(devices); });
    runTask(runtime->publishNow());

    QStringList lines;
    for (const Json& entry : hardware_.presenceOf(QStringLiteral("device-a"))) {
        lines << jsonString(entry, "id") + QLatin1Char(' ') + jsonString(entry, "sharing_scope") + QLatin1Char(' ') +
                     fromStd(entry["language"].dump()) + QLatin1Char(' ') + dumpJson(entry["capabilities"]);
    }
    EXPECT_EQ(lines, (QStringList{
                         R"(fis80 company "escPos" {"paperWidthMm":80,"printableWidthDots":576,"cutter":true,"cashDrawer":false})",
                         R"(fis device "escPos" {"paperWidthMm":58,"printableWidthDots":384,"cutter":false,"cashDrawer":false})",
                         R"(etiket company "zpl" {"dpi":300,"mediaWidthMm":57,"mediaHeightMm":30,"gapMm":2,"printableWidthDots":384})",
                         R"(terazi company null {})",
                     }));
    // The device record itself travels with the entry.
    EXPECT_EQ(hardware_.presenceOf(QStringLiteral("device-a"))[0]["configuration"]["paperWidth"], 80.9);

    const std::vector<SharedHardwareDevice> listed = runTask(serviceB_->list());
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].id, QStringLiteral("device-a:fis80"));
    EXPECT_FALSE(listed[0].isLocal);
    EXPECT_TRUE(listed[0].online);
    EXPECT_EQ(listed[3].type, HardwareDeviceType::scale);

    // A number of the wrong kind refuses the publish, and the runtime swallows it.
    devices.push_back(hardware("bozuk", T::labelPrinter, C::tcp, Json{{"dpi", "203"}}));
    EXPECT_THROW(runTask(serviceA_->publishPresence(devices)), ArgumentError);
    runTask(runtime->publishNow());
    EXPECT_EQ(hardware_.presenceOf(QStringLiteral("device-a")).size(), 4u);
}

TEST_F(SharedPrinterTest, PresencePublishesOneAtATimeAndStopsWithItsTimer) {
    HardwareDevice printer;
    printer.id = QStringLiteral("fis");
    int loads = 0;
    auto runtime = std::make_shared<SharedHardwarePresenceRuntime>(
        serviceA_,
        [&]() -> QCoro::Task<std::vector<HardwareDevice>> {
            ++loads;
            co_await QCoro::sleepFor(50ms);
            co_return std::vector<HardwareDevice>{printer};
        },
        100ms);
    runtime->start();
    runTask(runtime->publishNow());  // returns at once: the start's publish still runs
    EXPECT_EQ(loads, 1);
    // The timer's own publish follows the start's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loads >= 2; }, 60'000));
    runtime->dispose();
    const int afterDispose = loads;
    EXPECT_GE(afterDispose, 2);
    // Each load begun still reaches the cloud; none begins after the dispose.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return cloud_.requestsTo("PUT", "/api/v4/sync/shared-hardware/presence").size() >= afterDispose;
    }, 60'000));
    QTest::qWait(250);
    EXPECT_EQ(loads, afterDispose);
    EXPECT_EQ(cloud_.requestsTo("PUT", "/api/v4/sync/shared-hardware/presence").size(), afterDispose);
}

TEST_F(SharedPrinterTest, ClaimAnswersAreReadStrictly) {
    const auto claimWith = [this](QByteArray body) {
        cloud_.route("POST", QStringLiteral("/api/v4/sync/hardware-jobs/claim"), [body](const HttpRequestRecord&) {
            return std::optional(ScriptedResponse::json(200, body));
        });
        return runTask(serviceB_->claim());
    };
    EXPECT_EQ(claimWith("{}"), std::nullopt);
    EXPECT_EQ(claimWith(R"({"job":null})"), std::nullopt);
    EXPECT_THROW(claimWith("[]"), ArgumentError);
    EXPECT_THROW(claimWith(R"({"job":{"id":"j","hardware_id":"device-b:kasa","operation":"printReceipt"}})"),
                 ArgumentError);
    EXPECT_EQ(claimWith(R"({"job":{"id":"j","hardware_id":"device-b:kasa","operation":"printReceipt","payload":{}}})"),
              (ClaimedHardwareJob{QStringLiteral("j"), QStringLiteral("device-b:kasa"), Json::object()}));
    // A claim that is no object ends the pass without printing.
    EXPECT_THROW(claimWith("[]"), ArgumentError);
    EXPECT_NO_THROW(runTask(workerB_->processNow()));
}

}  // namespace
}  // namespace korvala::testing
