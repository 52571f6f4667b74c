/*
 * Calls the transports directly, without queue or coordinator, and checks the answer each gives
 * for good, bad and interrupted sends. A helper turns an answer into one line: the observation's
 * JSON on success, or the error code with its two flags and message. The flags are what callers
 * act on: retryable says whether another try makes sense, uncertain whether something may already
 * have been printed. Fake printers and scripted callbacks stand in for the hardware, and the sends
 * that share a chain run one after another.
 */
#include <gtest/gtest.h>

#include "infrastructure/printing/bluetooth_print_transport.h"
#include "infrastructure/printing/cloud_relay_print_transport.h"
#include "infrastructure/printing/embedded_print_transport.h"
#include "infrastructure/printing/windows_spooler_print_transport.h"
#include "infrastructure/services/native_printer_bridge.h"
#include "queue_fixture.h"

namespace korvala::testing {
namespace {

// Runs a send and gives its observation's JSON or "code retryable uncertain: message".
QCoro::Task<QString> outcomeOf(std::shared_ptr<PrintTransport> transport, QByteArray bytes, Json config, int copies) {
    try {
        const auto observation = co_await transport->send(bytes, config, copies, std::make_shared<PrintSendProgress>());
        Json json = observation.toJson();
        // The acceptance time differs on each run. What remains is compared as text, so the order
        // of the keys counts as well.
        json.erase("acceptedAt");
        co_return dumpJson(json);
    } catch (const PrintTransportException& error) {
        co_return QStringLiteral("%1 %2 %3: %4")
            .arg(error.errorCode())
            .arg(error.retryable() ? "retryable" : "final")
            .arg(error.deliveryUncertain() ? "uncertain" : "certain")
            .arg(error.message());
    }
}

QString outcome(std::shared_ptr<PrintTransport> transport, Json config, int copies = 1, QByteArray bytes = "abc") {
    return QCoro::waitFor(outcomeOf(std::move(transport), std::move(bytes), std::move(config), copies));
}

TEST(TcpPrintTransportTest, PortRuleAndBadConfiguration) {
    // A missing or unreadable port falls back to 9100, and a fraction is cut off, so 9100.7 gives
    // 9100. Out of range gives -1, but 0 is passed through and refused by send. The last value is
    // 2^32 + 9100: squeezed into 32 bits it would pass for 9100, so the range must be checked on
    // the wide number.
    const std::vector<std::pair<Json, int>> ports = {
        {Json::object(), 9100}, {Json{{"port", "9101"}}, 9101}, {Json{{"port", 9100.7}}, 9100},
        {Json{{"port", "abc"}}, 9100}, {Json{{"port", 0}}, 0}, {Json{{"port", 70000}}, -1},
        {Json{{"port", 4294976396LL}}, -1}};
    for (const auto& [config, port] : ports) {
        SCOPED_TRACE(config.dump());
        EXPECT_EQ(TcpPrintTransport::portOf(config), port);
    }
    const QString invalid = QStringLiteral("invalid_tcp_configuration final certain: Yazıcı IP adresi veya portu geçersiz.");
    auto tcp = std::make_shared<TcpPrintTransport>(TcpPrintLimits{500ms, 500ms});
    // Blank host, port 0, port too high and no host at all give the same answer, final because a
    // retry would meet the same settings, and certain because nothing was sent.
    for (const Json& config : {Json{{"host", "  "}}, Json{{"host", "127.0.0.1"}, {"port", 0}},
                               Json{{"host", "127.0.0.1"}, {"port", 70000}}, Json::object()}) {
        SCOPED_TRACE(config.dump());
        EXPECT_EQ(outcome(tcp, config), invalid);
    }
}

TEST(TcpPrintTransportTest, CopiesAndAPrinterClosingMidStream) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    auto tcp = std::make_shared<TcpPrintTransport>(TcpPrintLimits{2s, 2s});
    // The host has spaces around it and the port is text; the observation shows both cleaned up,
    // as a trimmed host and a number.
    const Json config{{"host", " 127.0.0.1 "}, {"port", std::to_string(printer.port())}};
    EXPECT_EQ(outcome(tcp, config, 3),
              QStringLiteral(R"({"transport":"tcp","details":{"host":"127.0.0.1","port":%1,"bytesAccepted":9,"copies":3},"physicalConfirmationRequired":false})")
                  .arg(printer.port()));
    // Once the connection is closed no more bytes can follow, so the comparison sees the complete
    // stream: 3 copies of 3 bytes.
    ASSERT_TRUE(printer.waitForClosed(0));
    EXPECT_EQ(printer.received(0), QByteArray("abcabcabc"));

    FakeTcpPrinter closing;
    ASSERT_TRUE(closing.listen());
    closing.closeAfter(1000);
    // Two copies of 4 MiB cannot be finished against a printer that hangs up after 1000 bytes. The
    // error is both retryable and uncertain, so a caller that looked only at the first flag would
    // risk a double print.
    const QString result = outcome(tcp, Json{{"host", "127.0.0.1"}, {"port", closing.port()}}, 2,
                                   QByteArray(4 * 1024 * 1024, 'x'));
    EXPECT_TRUE(result.startsWith(QStringLiteral("tcp_delivery_uncertain retryable uncertain"))) << result.toStdString();
}

// The spooler is called once per copy, and a refusal stops the rest. Refusing copy 0 means nothing
// was accepted, so the result is certain; refusing copy 1 comes after an accepted copy, so it is
// uncertain.
TEST(SpoolerPrintTransportTest, RefusedCopyIsUncertainOnlyAfterAnAcceptedOne) {
    struct Case {
        int refusedCopy;
        QString expected;
    };
    const std::vector<Case> cases = {
        {0, "native_spool_rejected retryable certain: Kasa ham yazdırma işini kabul etmedi."},
        {1, "native_spool_rejected retryable uncertain: Kasa ham yazdırma işini kabul etmedi."},
        {-1, R"({"transport":"windowsSpooler","details":{"printerName":"Kasa","bytesAccepted":9,"copies":3},"physicalConfirmationRequired":false})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusedCopy);
        auto calls = std::make_shared<QStringList>();
        const int refused = c.refusedCopy;
        auto spooler = std::make_shared<WindowsSpoolerPrintTransport>(
            [calls, refused](QString name, QByteArray) -> QCoro::Task<bool> {
                *calls << name;
                // The name was just added, so size minus one is this copy's index, counted from 0.
                // With refused at -1 no index matches and all three copies pass.
                co_return calls->size() - 1 != refused;
            },
            std::make_shared<PrintSendChain>());
        EXPECT_EQ(outcome(spooler, Json{{"printerName", " Kasa "}}, 3), c.expected);
        // Refusing copy 1 leaves two calls, as the third copy is not attempted.
        EXPECT_EQ(calls->size(), refused < 0 ? 3 : refused + 1);
    }
}

TEST(SpoolerPrintTransportTest, HungSendIsGivenUpAndTheChainMovesOn) {
    auto chain = std::make_shared<PrintSendChain>();
    auto log = std::make_shared<QStringList>();
    auto spooler = std::make_shared<WindowsSpoolerPrintTransport>(
        [log](QString name, QByteArray) -> QCoro::Task<bool> {
            *log << QStringLiteral("start ") + name;
            // Three times the 200 ms limit given to the transport, so this send is abandoned while
            // it is still running.
            if (name == QStringLiteral("asili")) co_await QCoro::sleepFor(600ms);
            *log << QStringLiteral("end ") + name;
            co_return true;
        },
        chain, 200ms);
    auto hung = outcomeOf(spooler, "x", Json{{"printerName", "asili"}}, 1);
    // Both tasks share the chain, so this one waits for its turn. It must start when the first is
    // given up, not when the first really ends.
    auto next = outcomeOf(spooler, "y", Json{{"printerName", "sonraki"}}, 1);
    EXPECT_TRUE(QCoro::waitFor(hung).startsWith(QStringLiteral("windows_spooler_timeout retryable certain")));
    EXPECT_TRUE(QCoro::waitFor(next).startsWith(QStringLiteral("{")));
    // The missing "end asili" is the point: the second send ran from start to end while the hung
    // one was still asleep.
    EXPECT_EQ(*log, (QStringList{"start asili", "start sonraki", "end sonraki"}));
    // The abandoned send is not cancelled and ends later on its own. Waiting for it keeps it from
    // outliving the objects of this test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->last() == QStringLiteral("end asili"); }, 60'000));
    EXPECT_EQ(log->last(), QStringLiteral("end asili"));
}

TEST(OtherPrintTransportsTest, DesktopAnswersAndCloudRelayRules) {
    // On the desktop the Bluetooth connect step fails before any data is sent, so the result is
    // certain. The embedded printer has no such step, and its failed print is reported as
    // uncertain.
    auto bluetooth = std::make_shared<BluetoothPrintTransport>(NativePrinterBridge::connectBluetoothDevice,
                                                               NativePrinterBridge::printBluetoothRaw,
                                                               std::make_shared<PrintSendChain>());
    EXPECT_EQ(outcome(bluetooth, Json{{"address", "AA:BB"}}),
              QStringLiteral("bluetooth_connect_failed retryable certain: Bluetooth yazıcıya bağlanılamadı."));
    auto embedded = std::make_shared<EmbeddedPrintTransport>(NativePrinterBridge::printSunmiRaw);
    EXPECT_EQ(outcome(embedded, Json::object()),
              QStringLiteral("embedded_delivery_uncertain retryable uncertain: Gömülü yazıcı çıktısı doğrulanamadı."));

    auto sent = std::make_shared<QStringList>();
    auto relay = std::make_shared<CloudRelayPrintTransport>(
        [sent](QString hardwareId, QString operation, QByteArray, int copies, QString key) -> QCoro::Task<QString> {
            *sent << QStringLiteral("%1 %2 %3 %4").arg(hardwareId, operation).arg(copies).arg(key);
            co_return QStringLiteral("uzak-1");
        });
    // The prefix "shared:" is cut from deviceId to get the hardware id. Unlike the spooler, the
    // relay gets one call with the copy count, and the job id goes along as the key. The answer
    // only names a remote job, so physical confirmation is still required.
    EXPECT_EQ(outcome(relay, Json{{"deviceId", "shared:abc"}, {"jobId", "j1"}, {"documentKind", "receipt"}}, 2),
              QStringLiteral(R"({"transport":"cloudRelay","details":{"remoteJobId":"uzak-1","hardwareId":"abc"},"physicalConfirmationRequired":true})"));
    // A hardwareId can also be given directly, and a document kind the relay does not know is sent
    // as testPrint.
    outcome(relay, Json{{"hardwareId", "hw"}, {"jobId", "j2"}, {"documentKind", "bilinmeyen"}});
    EXPECT_EQ(*sent, (QStringList{"abc printReceipt 2 j1", "hw testPrint 1 j2"}));
    // Without the "shared:" prefix a deviceId does not count as a hardware id, so the
    // configuration is incomplete.
    EXPECT_EQ(outcome(relay, Json{{"deviceId", "local-1"}}),
              QStringLiteral("invalid_cloud_relay_configuration final certain: Ortak yazıcı kimliği eksik."));
    // Built without a callback, the relay answers that no session is active, which is retryable
    // since one may appear later.
    EXPECT_EQ(outcome(std::make_shared<CloudRelayPrintTransport>(), Json{{"hardwareId", "hw"}}),
              QStringLiteral("cloud_relay_unavailable retryable certain: Ortak yazdırma kuyruğuna ulaşılamadı: Ortak "
                             "yazıcı için aktif oturum gerekli."));
}

TEST(NativePrinterBridgeTest, DefaultNameAliases) {
    // Blank names mean the default printer, and outer spaces and letter case are ignored.
    for (const char* alias : {"", "  ", "default", " Default Printer ", "DEFAULT", "Varsayılan Windows Yazıcısı",
                              "varsayılan yazıcı"}) {
        EXPECT_TRUE(NativePrinterBridge::isDefaultPrinterAlias(QString::fromUtf8(alias))) << alias;
    }
    for (const char* name : {"VARSAYILAN YAZICI", "Kasa", "default2"}) {
        EXPECT_FALSE(NativePrinterBridge::isDefaultPrinterAlias(QString::fromUtf8(name))) << name;
    }
}

}  // namespace
}  // namespace korvala::testing
