#include <gtest/gtest.h>

#include "domain/printing/print_job_record.h"
#include "domain/printing/print_transport.h"
#include "domain/printing/printer_device_profile.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

TEST(PrintingModelTest, StoredNamesRoundTripAndUnknownNamesFail) {
    for (PrintJobState state : allPrintJobStates()) {
        EXPECT_EQ(parsePrintJobState(printingName(state)), state);
    }
    for (PrinterTransportKind kind : allPrinterTransportKinds()) {
        EXPECT_EQ(parsePrinterTransportKind(printingName(kind)), kind);
    }
    EXPECT_EQ(printingText(PrintJobState::awaitingUserCheck), QStringLiteral("PrintJobState.awaitingUserCheck"));
    EXPECT_EQ(requiredLanguage(PrintDocumentKind::orderLabel), PrinterLanguage::tspl);
    for (const char* bad : {"Queued", "queued ", "", "printer"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parsePrintJobState(QString::fromLatin1(bad)), ArgumentError);
        EXPECT_THROW(parsePrinterTransportKind(QString::fromLatin1(bad)), ArgumentError);
    }
}

TEST(PrintingModelTest, RecordsReadBackWhatTheyWriteAndRefuseBadRows) {
    PrintJobRecord job;
    job.id = QStringLiteral("j");
    job.payloadJson = QStringLiteral("{}");
    job.copies = 2;
    job.designProfileId = QStringLiteral("p");
    job.designSnapshotJson = QStringLiteral("{}");
    job.deviceId = QStringLiteral("d");
    job.transportSnapshotJson = QStringLiteral("{}");
    job.capabilitySnapshotJson = QStringLiteral("{}");
    job.rendererVersion = QStringLiteral("escpos-v1");
    job.createdAt = Timestamp::fromLocal(2025, 1, 2, 3, 4, 5, 6000);
    job.updatedAt = Timestamp::fromLocal(2025, 1, 2, 3, 4, 5, 6007);
    job.nextAttemptAt = job.updatedAt;
    const Json map = job.toMap();
    EXPECT_EQ(map.size(), 19u);
    EXPECT_EQ(map["created_at"], "2025-01-02T03:04:05.006");
    EXPECT_EQ(map["updated_at"], "2025-01-02T03:04:05.006007");
    EXPECT_EQ(PrintJobRecord::fromMap(map), job);

    for (const auto& [key, value] : std::vector<std::pair<const char*, Json>>{
             {"copies", "2"}, {"attempt_count", 1.5}, {"state", "waiting"}, {"payload_json", nullptr}, {"created_at", "dün"}}) {
        SCOPED_TRACE(key);
        Json broken = map;
        broken[key] = value;
        EXPECT_THROW(PrintJobRecord::fromMap(broken), ArgumentError);
    }

    PrinterDeviceProfile device;
    device.id = QStringLiteral("d");
    device.name = QStringLiteral("Kasa");
    device.transportConfig = Json{{"host", "10.0.0.1"}, {"port", 9100}};
    device.lastTestSucceeded = false;
    const Json deviceMap = device.toMap();
    EXPECT_EQ(deviceMap["transport_config_json"], R"({"host":"10.0.0.1","port":9100})");
    EXPECT_EQ(deviceMap["last_test_succeeded"], 0);
    EXPECT_EQ(PrinterDeviceProfile::fromMap(deviceMap), device);
    Json disabled = deviceMap;
    disabled["enabled"] = 2;  // only exactly 1 is enabled
    EXPECT_FALSE(PrinterDeviceProfile::fromMap(disabled).enabled);
}

TEST(PrintingModelTest, ObservationJsonKeepsItsKeyOrder) {
    const PrintTransportObservation observation{QStringLiteral("tcp"), Timestamp::fromLocal(2025, 5, 6, 7, 8, 9),
                                                Json{{"copies", 1}}, false};
    EXPECT_EQ(dumpJson(observation.toJson()),
              QStringLiteral(R"({"transport":"tcp","acceptedAt":"2025-05-06T07:08:09.000","details":{"copies":1},"physicalConfirmationRequired":false})"));
}

}  // namespace
}  // namespace korvala::testing
