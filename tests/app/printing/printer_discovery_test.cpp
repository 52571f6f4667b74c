/*
 * Checks how printers are found: by trying the hosts of a /24 network, by naming serial ports and
 * by listing the spooler's queues. The service takes its bridge, connection probe and port
 * describer from outside, so a test replaces just the part it needs and passes null for the rest.
 * Two tests touch the real machine, one scanning loopback addresses and one reading the local
 * interfaces, and these allow for what the machine may add.
 */
#include <gtest/gtest.h>

#include <QHostAddress>
#include <algorithm>
#include <set>

#include "infrastructure/printing/printer_discovery_service.h"
#include "infrastructure/services/native_printer_bridge.h"
#include "support/fake_tcp_printer.h"
#include "support/run_task.h"
#include <qcorotimer.h>

namespace korvala::testing {
namespace {

using namespace std::chrono_literals;

PrinterDiscoveryService::SerialDescriber describer(std::map<QString, QString> names) {
    return [names] { return names; };
}

TEST(PrinterDiscovery, ScanFindsExactlyThePrintersListeningInTheLoopbackPrefix) {
    // Two printers on one port, at .10 and .9, and a third address with nothing on it.
    FakeTcpPrinter tenth;
    FakeTcpPrinter ninth;
    ASSERT_TRUE(tenth.listen(QStringLiteral("127.0.0.10"), 0));
    // The first printer lets the system pick a port and the second takes the same number on
    // another address, so a scan of a single port must tell them apart by host.
    ASSERT_TRUE(ninth.listen(QStringLiteral("127.0.0.9"), tenth.port()));
    PrinterDiscoveryService service(nullptr);

    const auto found = runTask(service.scanSubnet(QStringLiteral("127.0.0"), {tenth.port()}));
    QStringList ids;
    for (const DiscoveredPrinter& printer : found) ids << printer.id;
    const QString port = QString::number(tenth.port());
    // Text order puts .10 before .9. The host's own 127.0.0.1 may answer on that port too,
    // only when some other program listens there.
    ids.removeAll(QStringLiteral("network:127.0.0.1:") + port);
    EXPECT_EQ(ids, (QStringList{"network:127.0.0.10:" + port, "network:127.0.0.9:" + port}));
    // For a network printer the port field holds the address; the TCP port number is kept in a
    // separate integer.
    const auto tenthFound = std::find_if(found.begin(), found.end(),
                                         [](const DiscoveredPrinter& p) { return p.port == "127.0.0.10"; });
    ASSERT_NE(tenthFound, found.end());
    EXPECT_EQ(*tenthFound, (DiscoveredPrinter{"network:127.0.0.10:" + port, "ESC/POS adayı 127.0.0.10:" + port,
                                              DiscoveredPrinterKind::network, QStringLiteral("127.0.0.10"),
                                              int(tenth.port()), false}));
    // One connection each: the scan does not go back to a host that has answered.
    EXPECT_EQ(tenth.connectionCount(), 1);
    EXPECT_EQ(ninth.connectionCount(), 1);
}

TEST(PrinterDiscovery, ScanTriesEveryHostOnceOnEveryPortAtMostThirtyTwoAtATime) {
    struct Log {
        // A multiset keeps repeats, so a host and port tried twice would raise its size. Comparing
        // it with a plain set of the same entries then shows that there were none.
        std::multiset<QString> tried;
        int inFlight = 0;
        int maxInFlight = 0;
    };
    auto log = std::make_shared<Log>();
    PrinterDiscoveryService service(nullptr, [log](QString host, quint16 port, std::chrono::milliseconds limit) -> QCoro::Task<bool> {
        EXPECT_EQ(limit, 220ms);
        log->tried.insert(host + QLatin1Char(':') + QString::number(port));
        log->maxInFlight = std::max(log->maxInFlight, ++log->inFlight);
        // Gives way to the other probes. Without a pause each would finish before the next began
        // and maxInFlight would stay at 1.
        co_await QCoro::sleepFor(1ms);
        --log->inFlight;
        // A probe that throws must count as no printer and leave the scan running. The counter is
        // lowered first, so the throw does not distort it.
        if (host.endsWith(QStringLiteral(".7"))) throw StateError(QStringLiteral("connect_failed"));
        co_return host.endsWith(QStringLiteral(".254")) && port == 9100;
    });

    // The prefix is accepted although 999 is no valid octet, so only the number and length of the
    // digit groups matter.
    const auto found = runTask(service.scanSubnet(QStringLiteral("999.1.1"), {9100, 4001}));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().id, QStringLiteral("network:999.1.1.254:9100"));
    // Hosts 1 to 254 on two ports make 508 attempts; the network address .0 and the broadcast
    // address .255 are left out.
    EXPECT_EQ(log->tried.size(), 254u * 2);
    EXPECT_EQ(std::set<QString>(log->tried.begin(), log->tried.end()).size(), 254u * 2);
    EXPECT_EQ(log->tried.count(QStringLiteral("999.1.1.0:9100")) + log->tried.count(QStringLiteral("999.1.1.255:9100")),
              0u);
    // Exactly 32, not merely at most: the scan must also use its full width, or a /24 network
    // would take needlessly long.
    EXPECT_EQ(log->maxInFlight, 32);
}

TEST(PrinterDiscovery, MalformedPrefixesAreRefused) {
    // The probe reports a failure if it runs at all, which shows that the prefix is checked before
    // the first connection.
    PrinterDiscoveryService service(nullptr, [](QString, quint16, std::chrono::milliseconds) -> QCoro::Task<bool> {
        ADD_FAILURE() << "no host may be tried";
        co_return false;
    });
    // Covers four groups, two groups, nothing, a group of four digits, letters, a trailing dot and
    // a leading space; the space shows that the prefix is not trimmed.
    for (const char* prefix : {"10.0.0.0", "10.0", "", "1234.1.1", "a.b.c", "10.0.0.", " 10.0.0"}) {
        try {
            runTask(service.scanSubnet(QString::fromLatin1(prefix), {9100}));
            ADD_FAILURE() << prefix;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Geçersiz /24 ağ öneki")) << prefix;
        }
    }
}

TEST(PrinterDiscovery, SerialPortsAreNamedByTheSystemOrByThemselves) {
    PrinterDiscoveryService service(nullptr, nullptr,
                                    describer({{"COM3", "USB Seri Aygıt (COM3)"}, {"/DEV/TTYUSB0", "FT232R"}}));
    // Names are looked up without regard to case, but the id keeps the caller's spelling, so
    // "com3" finds the entry for COM3 and stays "com3". A port the system does not describe is
    // shown under its own name.
    const auto devices = runTask(service.listSerialDevices({"com3", "COM9", "/dev/ttyUSB0"}));
    EXPECT_EQ(devices, (std::vector<DiscoveredSerialDevice>{
                           {"com3", "USB Seri Aygıt (COM3)"}, {"COM9", "COM9"}, {"/dev/ttyUSB0", "FT232R"}}));

    // A describer that throws costs only the friendly names; the ports are still listed.
    PrinterDiscoveryService failing(nullptr, nullptr, [] () -> std::map<QString, QString> {
        throw StateError(QStringLiteral("no_ports"));
    });
    EXPECT_EQ(runTask(failing.listSerialDevices({"COM1"})), (std::vector<DiscoveredSerialDevice>{{"COM1", "COM1"}}));
    bool asked = false;
    PrinterDiscoveryService idle(nullptr, nullptr, [&asked] { asked = true; return std::map<QString, QString>{}; });
    // With no ports there is nothing to name, so the system query is skipped.
    EXPECT_TRUE(runTask(idle.listSerialDevices({})).empty());
    EXPECT_FALSE(asked);
}

// A spooler with fixed queues.
class ListedSpooler final : public RawPrinterSpooler {
public:
    ListedSpooler(QStringList queues, std::optional<QString> defaultQueue)
        : queues_(std::move(queues)), default_(std::move(defaultQueue)) {}
    QStringList printers() override { return queues_; }
    std::optional<QString> defaultPrinter() override { return default_; }
    // Listing needs no printing, so this only completes the interface and refuses.
    bool printRaw(const QString&, const QByteArray&, const QString&) override { return false; }

private:
    QStringList queues_;
    std::optional<QString> default_;
};

TEST(PrinterDiscovery, SpoolerQueuesComeInTheirOrderWithTheDefaultMarked) {
    // Turns a listing into short lines, with " *" marking the default queue, so that order and
    // mark are compared at once.
    const auto names = [](std::shared_ptr<RawPrinterSpooler> spooler) {
        PrinterDiscoveryService service(std::make_shared<NativePrinterBridge>(std::move(spooler)), nullptr, nullptr);
        QStringList lines;
        for (const DiscoveredPrinter& printer : runTask(service.listWindowsPrinters())) {
            EXPECT_EQ(printer.kind, DiscoveredPrinterKind::windows);
            EXPECT_FALSE(printer.port.has_value());
            lines << printer.id + (printer.isDefault ? QStringLiteral(" *") : QString());
        }
        return lines;
    };
    // The default is matched without regard to case, so "KASA" marks the queue "Kasa", which keeps
    // its own spelling and its second place.
    EXPECT_EQ(names(std::make_shared<ListedSpooler>(QStringList{"Mutfak", "Kasa"}, QStringLiteral("KASA"))),
              (QStringList{"windows:Mutfak", "windows:Kasa *"}));
    EXPECT_EQ(names(std::make_shared<ListedSpooler>(QStringList{"Kasa"}, std::nullopt)), (QStringList{"windows:Kasa"}));
    // A default name that is not among the queues does not add an entry.
    EXPECT_TRUE(names(std::make_shared<ListedSpooler>(QStringList{}, QStringLiteral("Kasa"))).isEmpty());
    EXPECT_EQ(discoveredPrinterKindText(DiscoveredPrinterKind::network), QStringLiteral("DiscoveredPrinterKind.network"));
}

TEST(PrinterDiscovery, LocalPrefixesAreDistinctSortedIpv4GroupsWithoutLoopback) {
    PrinterDiscoveryService service(nullptr);
    // The result depends on the machine's network, so only its form is checked; with no network
    // the list may be empty and the loop does nothing.
    const QStringList prefixes = runTask(service.localIpv4Subnets());
    QStringList sorted = prefixes;
    sorted.sort();
    sorted.removeDuplicates();
    EXPECT_EQ(prefixes, sorted);
    for (const QString& prefix : prefixes) {
        EXPECT_EQ(prefix.split(QLatin1Char('.')).size(), 3) << prefix.toStdString();
        EXPECT_FALSE(prefix.startsWith(QStringLiteral("127."))) << prefix.toStdString();
    }
}

}  // namespace
}  // namespace korvala::testing
