/*
 * Checks connections to real local sockets, fake devices and a made-up printer queue list,
 * comparing the text the user would get. outcomeOf() folds success and failure into one string, so
 * a table row needs a single expected value. The probe comes from the fixture and is tested
 * directly, while the last test goes through notifier_ to show that a failing probe becomes a
 * result and not an exception.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "registry_fixture.h"
#include "support/fake_scale.h"
#include "support/fake_terminal_bridge.h"

namespace korvala::testing {
namespace {

using ProbeTest = RegistryTest;

// No caller in these tests sets isDefault, so the cases that ask for the default printer pass with
// one queue that is not flagged as such.
DiscoveredPrinter queue(const char* name, bool isDefault = false) {
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("windows:") + QString::fromUtf8(name);
    printer.name = QString::fromUtf8(name);
    printer.isDefault = isDefault;
    return printer;
}

// The probe's message, or "! " and the failure's text.
QString outcomeOf(HardwareDeviceProbe& probe, const HardwareDevice& device) {
    // The "! " mark keeps a failure from passing for a success with the same words. Only
    // exceptions derived from std::exception are turned into text.
    try {
        return runTask(probe.probe(device));
    } catch (const std::exception& error) {
        return QStringLiteral("! ") + failureText(error);
    }
}

// A port that nobody listens on.
quint16 closedPort() {
    // Listening without a port number lets the system pick a free one. The port is read while the
    // server still listens, and the server closes when the function returns, so a later connection
    // finds nobody there.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

TEST_F(ProbeTest, PrinterConnections) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    FakeTcpPrinter refusing;
    ASSERT_TRUE(refusing.listen());
    // The server listens first so that there is a port number to put into the device's
    // configuration.
    refusing.refuseConnections();
    const auto probe = makeProbe();
    auto outcome = [&](const HardwareDevice& device) { return outcomeOf(*probe, device); };
    using C = HardwareConnectionType;
    using T = HardwareDeviceType;
    struct Case {
        const char* name;
        HardwareDevice device;
        std::vector<DiscoveredPrinter> queues;
        QString expected;  // "!" for a failure, then its text; a prefix when `isPrefix`
        // Set where the message goes on with a port chosen at run time and an error text that
        // depends on the system.
        bool isPrefix = false;
    };
    const std::vector<Case> cases = {
        {"blank host", makeDevice("r", T::receiptPrinter, C::tcp, Json{{"host", "   "}}), {}, "! Yazıcı IP adresi boş."},
        {"refused port",
         makeDevice("r", T::receiptPrinter, C::tcp, Json{{"host", "127.0.0.1"}, {"port", refusing.port()}}), {},
         "! Yazıcıya bağlanılamadı (127.0.0.1:", true},
        {"fake printer", makeDevice("r", T::receiptPrinter, C::tcp, Json{{"host", "127.0.0.1"}, {"port", printer.port()}}),
         {}, "Fiş yazıcısı erişilebilir; fiziksel çıktı testi bekleniyor"},
        {"label printer", makeDevice("l", T::labelPrinter, C::tcp, Json{{"host", "127.0.0.1"}, {"port", printer.port()}}),
         {}, "Etiket yazıcısı erişilebilir; fiziksel ölçü testi bekleniyor"},
        {"default word", makeDevice("r", T::receiptPrinter, C::windows, Json{{"printerName", "DEFAULT"}}),
         {queue("Kasa")}, "Fiş yazıcısı erişilebilir; fiziksel çıktı testi bekleniyor"},
        {"default words with dotless ı", makeDevice("r", T::receiptPrinter, C::bluetooth,
                                                   Json{{"printerName", "Varsayılan Yazıcı"}}),
         {queue("Kasa")}, "Fiş yazıcısı erişilebilir; fiziksel çıktı testi bekleniyor"},
        {"capitals with a plain I are a name", makeDevice("r", T::receiptPrinter, C::windows,
                                                         Json{{"printerName", "VARSAYILAN YAZICI"}}),
         {queue("Kasa"), queue("Etiket")},
         "! \"VARSAYILAN YAZICI\" Windows yazıcı listesinde bulunamadı. Mevcut yazıcılar: Kasa, Etiket"},
        {"other letter case", makeDevice("r", T::receiptPrinter, C::windows, Json{{"printerName", " epson tm-t20 "}}),
         {queue("EPSON TM-T20")}, "Fiş yazıcısı erişilebilir; fiziksel çıktı testi bekleniyor"},
        {"empty spooler", makeDevice("r", T::receiptPrinter, C::windows, Json{{"printerName", "Kasa"}}), {},
         "! Windows yazıcı listesi okunamadı. Yazıcı sürücüsünü ve Print Spooler hizmetini kontrol edin."},
        {"no name", makeDevice("r", T::receiptPrinter, C::windows), {queue("Kasa")},
         "! Windows yazıcı adı boş bırakılamaz."},
        {"embedded", makeDevice("r", T::receiptPrinter, C::embedded), {}, "! Gömülü yazıcı bulunamadı."},
        {"serial", makeDevice("r", T::receiptPrinter, C::serial), {}, "! Bu bağlantı türü yazıcı için desteklenmiyor."},
        {"cloud", makeDevice("r", T::labelPrinter, C::cloud), {},
         "! Ortak yazıcı sahibi cihaz üzerinden test edilmelidir."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe was built once, before the loop, and has to see the list set here for each
        // case.
        windowsPrinters_ = c.queues;
        const QString got = outcome(c.device);
        if (c.isPrefix) {
            EXPECT_TRUE(got.startsWith(c.expected)) << got.toStdString();
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
    // Only the reachable printer was connected to, twice, and sent nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return printer.connectionCount() == 2 && printer.isClosed(1); }, 60'000));
    EXPECT_TRUE(printer.allReceived().isEmpty());
}

TEST_F(ProbeTest, ScaleTerminalAndScanner) {
    FakeScale scaleServer;
    ASSERT_TRUE(scaleServer.listen());
    FakeTerminalBridge bridge;
    ASSERT_TRUE(bridge.listen());
    HardwareProbeLimits limits;
    // Keeps the scanner's timeout case short while leaving room for the scan sent after 20 ms
    // below.
    limits.firstScan = std::chrono::milliseconds(150);
    const auto probe = makeProbe(limits);
    auto outcome = [&](const HardwareDevice& device) { return outcomeOf(*probe, device); };
    using C = HardwareConnectionType;
    using T = HardwareDeviceType;
    const HardwareDevice terminal =
        makeDevice("t", T::paymentTerminal, C::tcp, Json{{"host", "127.0.0.1"}, {"port", bridge.port()}});

    EXPECT_EQ(outcome(makeDevice("s", T::scale, C::tcp, Json{{"host", "127.0.0.1"}, {"port", scaleServer.port()}})),
              QStringLiteral("Terazi bağlantısı hazır"));
    EXPECT_TRUE(outcome(makeDevice("s", T::scale, C::tcp, Json{{"host", "127.0.0.1"}, {"port", closedPort()}}))
                    .startsWith(QStringLiteral("! SCALE_CONNECT_FAILED: Teraziye bağlanılamadı (127.0.0.1:")));
    // The rest of the text comes from opening a missing serial port and differs between systems,
    // so only the failure mark is checked.
    EXPECT_TRUE(outcome(makeDevice("s", T::scale, C::serial, Json{{"serialPort", "/dev/yok-boyle-port"}}))
                    .startsWith(QStringLiteral("! ")));

    bridge.setCapabilities(BridgeReply::line({{"vendor", "acme"}, {"model", "T1"}, {"paired", true}, {"saleSupported", true}}));
    EXPECT_EQ(outcome(terminal), QStringLiteral("acme T1 satışa hazır"));
    // The device names no vendor, so the request says "generic"; "acme T1" in the message above
    // comes from the bridge's reply. The comparison is on the exact text, key order included.
    EXPECT_EQ(bridge.requests().back(), R"({"operation":"capabilities","vendor":"generic","protocol":"vendor_sdk"})");
    // The bridge still answers and is still paired; the missing sale support alone turns the
    // outcome into a failure.
    bridge.setCapabilities(BridgeReply::line({{"vendor", "acme"}, {"model", "T1"}, {"paired", true}, {"saleSupported", false}}));
    EXPECT_EQ(outcome(terminal), QStringLiteral("! Terminal yanıt verdi ancak satışa hazır değil."));

    const HardwareDevice scanner = makeDevice("b", T::barcodeScanner, C::keyboard);
    // No scan arrives, so the probe gives up after the 150 ms set above.
    EXPECT_EQ(outcome(scanner), QStringLiteral("! Barkod okuma zaman aşımına uğradı."));
    EXPECT_TRUE(scanner_->isInitialized());
    // Must be scheduled before outcome(), which does not return until the probe ends. The scan
    // arrives 20 ms into the wait of 150 ms.
    QTimer::singleShot(20, [this] { emit scanner_->scanStream().scanned(ScanEvent{QStringLiteral("8690000123456")}); });
    EXPECT_EQ(outcome(scanner), QStringLiteral("Barkod okundu: 8690000123456"));
}

TEST_F(ProbeTest, VerifyTurnsEveryFailureIntoAResult) {
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    start();
    // The blank host makes the probe throw. verify() puts the probe's text into `detail` under a
    // general message, and runTask() returns normally.
    const HardwareTestResult failed = runTask(notifier_->verify(
        makeDevice("r", HardwareDeviceType::receiptPrinter, HardwareConnectionType::tcp, Json{{"host", ""}})));
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.message, QStringLiteral("Cihaz doğrulanamadı"));
    EXPECT_EQ(failed.detail, QStringLiteral("Yazıcı IP adresi boş."));
    EXPECT_EQ(failed.testedAt, clock_.now());
    EXPECT_FALSE(failed.requiresPhysicalConfirmation);
    // Nothing was written.
    EXPECT_TRUE(repository_->getDevices().empty());
    EXPECT_TRUE(store_->getAll().empty());
}

}  // namespace
}  // namespace korvala::testing
