/*
 * Runs device tests from start to stored result: a test print, the user's verdict on the paper,
 * tests of other devices and the refresh of all connections. A printer that accepts a job is not
 * ready yet; it stays unverified until confirmPhysicalPrintTest() is called with the result of
 * that test. Other devices become ready or failed at once. The checks compare the returned result
 * with the shown device, and fake network devices show whether anything was connected to or sent.
 */
#include <gtest/gtest.h>

#include "registry_fixture.h"
#include "support/fake_scale.h"

namespace korvala::testing {
namespace {

class TestPrintTest : public RegistryTest {
protected:
    // The base fixture goes first because it provides preferences_. start() is left to the tests,
    // so the flag is already in place when they call it. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override {
        RegistryTest::SetUp();
        preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
        ASSERT_TRUE(printer_.listen());
    }
    HardwareDevice tcpPrinter(const char* id, HardwareDeviceType type, quint16 port) {
        return makeDevice(QString::fromLatin1(id), type, HardwareConnectionType::tcp,
                          Json{{"host", "127.0.0.1"}, {"port", port}});
    }
    // An unknown id is reported as a failure, and the empty static device gives the caller
    // something valid to refer to, so the test can go on to its other checks.
    const HardwareDevice& shownDevice(const QString& id) {
        for (const HardwareDevice& device : shown()) {
            if (device.id == id) return device;
        }
        ADD_FAILURE() << "no device " << id.toStdString();
        static const HardwareDevice none;
        return none;
    }
    FakeTcpPrinter printer_;
};

TEST_F(TestPrintTest, DeliveredTestPrintWaitsForTheVerdictThenConfirmIsReady) {
    start();
    runTask(notifier_->save(tcpPrinter("kasa", HardwareDeviceType::receiptPrinter, printer_.port())));
    QList<HardwareDeviceStatus> seen;
    // Added after save(), so `seen` holds only the states that test() publishes. front() is the
    // one saved printer; the check before it covers a state without a value or without devices.
    auto subscription = notifier_->addListener(
        [&](const HardwareDevicesState& state) {
            if (state.value() && !state.value()->empty()) seen << state.value()->front().status;
        },
        false);

    const HardwareTestResult result = runTask(notifier_->test(shownDevice(QStringLiteral("kasa"))));
    EXPECT_TRUE(result.success) << result.detail.value_or(QString()).toStdString();
    EXPECT_EQ(result.message, QStringLiteral("Test işi yazıcıya teslim edildi. Kâğıt üzerindeki sonucu doğrulayın."));
    EXPECT_TRUE(result.requiresPhysicalConfirmation);
    // The result carries the device id and document kind because the confirmation gets no other
    // hint about which print is meant.
    EXPECT_EQ(result.physicalDeviceId, QStringLiteral("kasa"));
    EXPECT_EQ(result.physicalDocumentKind, QStringLiteral("receipt"));
    EXPECT_FALSE(printer_.allReceived().isEmpty());
    // The intermediate `testing` of a printer reads back as unverified.
    EXPECT_EQ(seen, (QList<HardwareDeviceStatus>{HardwareDeviceStatus::unverified, HardwareDeviceStatus::unverified}));
    EXPECT_EQ(shownDevice(QStringLiteral("kasa")).lastMessage, QStringLiteral("Fiziksel çıktı doğrulaması bekleniyor."));

    // Differs from the real result in one flag, and that is enough for the confirmation to be
    // refused.
    HardwareTestResult incomplete = result;
    incomplete.requiresPhysicalConfirmation = false;
    EXPECT_THROW(
        {
            try {
                runTask(notifier_->confirmPhysicalPrintTest(incomplete, true));
            } catch (const StateError& error) {
                EXPECT_EQ(error.message(), QStringLiteral("Fiziksel doğrulama bilgisi eksik."));
                throw;
            }
        },
        StateError);

    // Lets work queued by the save and the test finish before counting, so it is not taken for the
    // confirmation's doing. The second settle() gives a late backup the chance to show up.
    settle();
    const qsizetype backupsBefore = profiles_.backups().size();
    runTask(notifier_->confirmPhysicalPrintTest(result, true));
    EXPECT_EQ(shownDevice(QStringLiteral("kasa")).status, HardwareDeviceStatus::ready);
    EXPECT_EQ(shownDevice(QStringLiteral("kasa")).lastMessage,
              QStringLiteral("Fiziksel test çıktısı kullanıcı tarafından doğrulandı."));
    settle();
    EXPECT_EQ(profiles_.backups().size(), backupsBefore);
}

TEST_F(TestPrintTest, LabelTestOfAnotherKindFailsAndStaysInError) {
    start();
    runTask(notifier_->save(tcpPrinter("etiket", HardwareDeviceType::labelPrinter, printer_.port())));
    // A receipt is asked of a label printer. The error comes back as a failed result, and the
    // connection count below shows that it was found before the printer was contacted.
    const HardwareTestResult result =
        runTask(notifier_->test(shownDevice(QStringLiteral("etiket")), PrintDocumentKind::receipt));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, QStringLiteral("Test çıktısı yazıcıya teslim edilemedi."));
    EXPECT_EQ(result.detail, QStringLiteral("Etiket türü geçersiz."));
    EXPECT_FALSE(result.requiresPhysicalConfirmation);
    EXPECT_EQ(printer_.connectionCount(), 0);
    const HardwareDevice& stored = shownDevice(QStringLiteral("etiket"));
    EXPECT_EQ(stored.status, HardwareDeviceStatus::error);
    EXPECT_EQ(stored.lastError, QStringLiteral("Etiket türü geçersiz."));
    EXPECT_EQ(stored.lastTestedAt, result.testedAt);
}

TEST_F(TestPrintTest, NonPrinterTestIsReadyOrErrorWithItsMessage) {
    FakeScale scale;
    ASSERT_TRUE(scale.listen());
    start();
    runTask(notifier_->save(makeDevice(QStringLiteral("terazi"), HardwareDeviceType::scale, HardwareConnectionType::tcp,
                                       Json{{"host", "127.0.0.1"}, {"port", scale.port()}})));
    const HardwareTestResult passed = runTask(notifier_->test(shownDevice(QStringLiteral("terazi"))));
    EXPECT_TRUE(passed.success);
    EXPECT_EQ(shownDevice(QStringLiteral("terazi")).status, HardwareDeviceStatus::ready);
    EXPECT_EQ(shownDevice(QStringLiteral("terazi")).lastMessage, QStringLiteral("Terazi bağlantısı hazır"));

    // A copy is changed and passed in while the stored scale keeps its working host. The failure
    // therefore shows that test() uses the device it is given. The old lastError must give way to
    // the new detail.
    HardwareDevice moved = shownDevice(QStringLiteral("terazi"));
    moved.configuration["host"] = "";
    moved.lastError = QStringLiteral("eski");
    const HardwareTestResult failed = runTask(notifier_->test(moved));
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(shownDevice(QStringLiteral("terazi")).status, HardwareDeviceStatus::error);
    EXPECT_EQ(shownDevice(QStringLiteral("terazi")).lastError, failed.detail);
}

TEST_F(TestPrintTest, RefreshKeepsVerifiedPrintersAndFailedOnesReadAsError) {
    FakeTcpPrinter refusing;
    ASSERT_TRUE(refusing.listen());
    refusing.refuseConnections();
    start();
    // Three printers for three outcomes: `ready` was verified earlier and is reachable, `fresh` is
    // reachable but never verified, and `gone` refuses connections. `gone` is also disabled, so
    // its error shows that the refresh covers disabled printers.
    HardwareDevice ready = tcpPrinter("a-hazir", HardwareDeviceType::receiptPrinter, printer_.port());
    ready.status = HardwareDeviceStatus::ready;
    ready.lastTestedAt = clock_.now();
    HardwareDevice fresh = tcpPrinter("b-yeni", HardwareDeviceType::labelPrinter, printer_.port());
    HardwareDevice gone = tcpPrinter("c-kapali", HardwareDeviceType::receiptPrinter, refusing.port());
    gone.enabled = false;
    for (const HardwareDevice& device : {ready, fresh, gone}) runTask(notifier_->save(device));
    HardwareDevice scanner = makeDevice(QStringLiteral("okuyucu"), HardwareDeviceType::barcodeScanner,
                                        HardwareConnectionType::keyboard);
    runTask(notifier_->save(scanner));
    HardwareDevice remote = makeDevice(QStringLiteral("shared:x"), HardwareDeviceType::labelPrinter,
                                       HardwareConnectionType::cloud);
    remote.enabled = false;
    // Written straight to the repository; the copy read back next is the reference for showing
    // that the refresh leaves shared printers alone.
    repository_->saveDevice(toPrinterProfile(remote, clock_.now()));
    const PrinterDeviceProfile remoteRow = *repository_->getDevice(QStringLiteral("shared:x"));
    const QString scannerText = *preferences_->getString(QStringLiteral("hardware_device_registry_v1"));
    // Any timestamp renewed by the refresh would now differ from the saved one, both in the rows
    // and in the scanner's stored text.
    clock_.advanceMilliseconds(1000);

    runTask(notifier_->refreshConnections());
    const HardwareDevice& keptReady = shownDevice(QStringLiteral("a-hazir"));
    EXPECT_EQ(keptReady.status, HardwareDeviceStatus::ready);
    EXPECT_EQ(keptReady.lastMessage, QStringLiteral("Bağlantı erişilebilir. Fiziksel çıktı doğrulaması korunuyor."));
    // A reachable connection is no new print test, so the time of the real one must stay.
    EXPECT_EQ(keptReady.lastTestedAt, ready.lastTestedAt);
    EXPECT_EQ(shownDevice(QStringLiteral("b-yeni")).status, HardwareDeviceStatus::unverified);
    const HardwareDevice& failed = shownDevice(QStringLiteral("c-kapali"));
    EXPECT_EQ(failed.status, HardwareDeviceStatus::error);
    EXPECT_TRUE(failed.lastError->startsWith(QStringLiteral("Yazıcıya bağlanılamadı"))) << failed.lastError->toStdString();
    EXPECT_EQ(*repository_->getDevice(QStringLiteral("shared:x")), remoteRow);
    // The scanner's entry is unchanged to the letter: the refresh neither tests it nor writes it
    // again.
    EXPECT_EQ(*preferences_->getString(QStringLiteral("hardware_device_registry_v1")), scannerText);
}

}  // namespace
}  // namespace korvala::testing
