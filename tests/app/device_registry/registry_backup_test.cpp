/*
 * Checks what the registry sends to the cloud as backup and presence, and what it accepts back
 * from a restore. Registry-level tests call start(), change devices through notifier_, then
 * settle() before reading what the fakes recorded, since publishing may still be running when the
 * change returns. Service-level tests call service_ directly, over the same client and cloud but
 * without a notifier. The last test covers the order of a save and a running device test.
 */
#include <gtest/gtest.h>

#include "registry_fixture.h"

namespace korvala::testing {
namespace {

// Starts signed in, unlike RegistryTest, so a test of the signed-out case has to clear the token
// itself.
class BackupTest : public RegistryTest {
protected:
    void SetUp() override {
        // The base call comes first because it creates client_ and starts the cloud that signIn()
        // takes its token from.
        RegistryTest::SetUp();
        signIn();
        service_ = std::make_shared<DeviceHardwareProfileService>(client_, [] { return QStringLiteral("device-a"); });
    }
    // Scripts the answer before the request is made and runs the restore to its end. An error
    // inside the task comes out here as an exception, which the EXPECT_THROW below relies on.
    std::vector<HardwareDevice> restoreWith(const QByteArray& body) {
        profiles_.answerRestoreWith(ScriptedResponse::json(200, body));
        return runTask(service_->restore());
    }
    std::shared_ptr<DeviceHardwareProfileService> service_;
};

TEST_F(BackupTest, SecretKeysNeverLeaveTheComputerAndStayLocal) {
    // With this flag set an empty registry starts empty, so the two devices saved below are the
    // only ones in the backup.
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    start();
    // The spellings mix upper case, camel case and snake case, so the filter cannot pass by
    // knowing a single form. Only host and port are not secrets.
    const Json config{{"host", "10.0.0.5"}, {"PIN", "1234"},       {"ApiKey", "k"},  {"posPin", "9"},
                      {"apiToken", "t"},    {"adminPassword", "p"}, {"api_key", "a"}, {"clientSecret", "s"},
                      {"port", 4100}};
    HardwareDevice terminal = makeDevice(QStringLiteral("pos"), HardwareDeviceType::paymentTerminal,
                                         HardwareConnectionType::tcp, config);
    HardwareDevice receipt = makeDevice(QStringLiteral("kasa"), HardwareDeviceType::receiptPrinter,
                                        HardwareConnectionType::tcp, Json{{"host", "10.0.0.6"}, {"accessToken", "x"}});
    runTask(notifier_->save(terminal));
    runTask(notifier_->save(receipt));
    settle();

    ASSERT_FALSE(profiles_.backups().isEmpty());
    const Json last = profiles_.backups().back();
    EXPECT_EQ(last["device_id"], "device-a");
    ASSERT_EQ(last["profile"].size(), 2u);
    // Printers are listed before other devices, so the terminal is entry 1 although it was saved
    // first. Of its nine keys the seven secret ones are gone; host and port stay, and isActive
    // appears without being set here.
    EXPECT_EQ(last["profile"][1]["configuration"], (Json{{"host", "10.0.0.5"}, {"port", 4100}, {"isActive", true}}));
    EXPECT_FALSE(last["profile"][0]["configuration"].contains("accessToken"));

    const Json announced = presence_.presenceOf(QStringLiteral("device-a"));
    ASSERT_EQ(announced.size(), 2u);
    for (const Json& entry : announced) {
        for (const char* key : {"PIN", "ApiKey", "posPin", "apiToken", "accessToken", "adminPassword"}) {
            EXPECT_FALSE(entry["configuration"].contains(key)) << key;
        }
    }
    EXPECT_TRUE(log_.contains(QStringLiteral("presence")));
    // The local registry keeps every key.
    EXPECT_EQ(store_->getAll().front().configuration["PIN"], "1234");
}

TEST_F(BackupTest, PrintersOfOtherComputersAreNotBackedUp) {
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    start();
    SharedHardwareDevice remote;
    remote.id = QStringLiteral("owner:kasa");
    remote.name = QStringLiteral("Kasa");
    remote.type = HardwareDeviceType::receiptPrinter;
    remote.online = true;
    remote.lastSeenAt = clock_.now();
    runTask(notifier_->activateSharedPrinter(remote));
    settle();
    // A backup is still sent; its profile is an empty array, not null or missing.
    ASSERT_FALSE(profiles_.backups().isEmpty());
    EXPECT_EQ(profiles_.backups().back()["profile"], Json::array());
}

TEST_F(BackupTest, RestoreAnswersOfTheWrongShape) {
    const Json scale = makeDevice(QStringLiteral("s"), HardwareDeviceType::scale, HardwareConnectionType::tcp).toJson();
    EXPECT_TRUE(restoreWith(R"({"profile":{"id":"s"}})").empty());
    EXPECT_TRUE(restoreWith(R"({"profile":null})").empty());
    EXPECT_TRUE(restoreWith(R"([1,2])").empty());
    // Elements that are not objects are skipped.
    EXPECT_EQ(restoreWith(dumpJsonBytes(Json{{"profile", Json::array({42, scale})}})).size(), 1u);
    // One element that is not a device fails the whole restore.
    Json bad = scale;
    // The type is the only difference from the valid scale, so it alone makes the element
    // unreadable.
    bad["type"] = "printer";
    EXPECT_THROW(restoreWith(dumpJsonBytes(Json{{"profile", Json::array({scale, bad})}})), AppError);

    // In the registry that failure counts as an empty profile: nothing restored.
    profiles_.answerRestoreWith(ScriptedResponse::json(200, dumpJsonBytes(Json{{"profile", Json::array({scale, bad})}})));
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    EXPECT_TRUE(start().empty());
    EXPECT_TRUE(store_->getAll().empty());
}

TEST_F(BackupTest, SignedOutOrNoDeviceIdSendsNothing) {
    client_->setJwtToken(std::nullopt);
    runTask(service_->backup({makeDevice(QStringLiteral("s"), HardwareDeviceType::scale, HardwareConnectionType::tcp)}));
    EXPECT_TRUE(runTask(service_->restore()).empty());
    signIn();
    // Signed in again, so the empty device id is now the only reason to send nothing. The request
    // check at the end covers both halves.
    DeviceHardwareProfileService anonymous(client_, [] { return QString(); });
    runTask(anonymous.backup({}));
    EXPECT_TRUE(cloud_.requests().isEmpty());
}

// A save made while a test is probing is written after it, so the test's own write does not
// bring the old copy back.
TEST_F(BackupTest, ASaveDuringAProbeSurvivesTheTest) {
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    HardwareProbeLimits limits;
    // The scan window has to stay clearly longer than the 50 ms wait below, so that the save
    // arrives while the probe is still waiting.
    limits.firstScan = std::chrono::milliseconds(300);
    start(limits);
    const HardwareDevice scanner = makeDevice(QStringLiteral("okuyucu"), HardwareDeviceType::barcodeScanner,
                                              HardwareConnectionType::keyboard);
    runTask(notifier_->save(scanner));

    QStringList order;
    // The lambda is a named local because its coroutine reaches the captures through the closure
    // object, which must outlive the suspended task.
    auto testing = [&]() -> QCoro::Task<void> {
        const HardwareTestResult result = co_await notifier_->test(scanner);
        order << (result.success ? QStringLiteral("test ok") : QStringLiteral("test failed"));
    };
    auto editing = [&]() -> QCoro::Task<void> {
        HardwareDevice renamed = scanner;
        renamed.name = QStringLiteral("Kasa okuyucusu");
        co_await notifier_->save(renamed);
        order << QStringLiteral("save");
    };
    // A QCoro task starts running when it is created, so the probe is under way during the wait.
    // The task is kept and awaited only after the edit.
    QCoro::Task<void> test = testing();
    QTest::qWait(50);
    runTask(editing());
    runTask(std::move(test));
    // Nothing is scanned, so the test ends as failed, and the save requested in the meantime
    // completes after it.
    EXPECT_EQ(order, QStringList({"test failed", "save"}));
    const HardwareDevice stored = store_->getAll().front();
    EXPECT_EQ(stored.name, QStringLiteral("Kasa okuyucusu"));
    EXPECT_EQ(shown().front().name, QStringLiteral("Kasa okuyucusu"));
}

}  // namespace
}  // namespace korvala::testing
