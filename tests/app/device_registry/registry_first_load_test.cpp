/*
 * Checks where the first device list comes from when a notifier is built. Devices already in the
 * printing tables or the store win; an empty registry asks the server for its profile when
 * somebody is signed in; if that yields nothing, the legacy settings are taken over and the
 * migrated flag is set. Each test fills the stores before start(), because the build reads them
 * then, and afterwards looks at the list, the routes, the flag and the number of restore requests.
 */
#include <gtest/gtest.h>

#include "registry_fixture.h"

namespace korvala::testing {
namespace {

using FirstLoadTest = RegistryTest;

// Gives a device in the serialized form that the server profile holds, built by the same toJson()
// as the real data so the two cannot drift apart.
Json deviceJson(const QString& id, HardwareDeviceType type, HardwareConnectionType connection, Json config) {
    return makeDevice(id, type, connection, std::move(config)).toJson();
}

TEST_F(FirstLoadTest, ExistingPrintersOrStoreDevicesAreTheListWithoutAskingTheServer) {
    signIn();
    // The server profile holds a different device, so an unwanted restore would show up as scale-x
    // in the list.
    profiles_.setProfile(QStringLiteral("device-a"),
                         Json::array({deviceJson("scale-x", HardwareDeviceType::scale, HardwareConnectionType::tcp, {})}));
    // Store only: the scale is the list.
    store_->save(makeDevice(QStringLiteral("scanner"), HardwareDeviceType::barcodeScanner, HardwareConnectionType::keyboard));
    EXPECT_EQ(idsOf(start()), QStringList{"scanner"});
    // The next start() builds a second notifier over the same stores, as a restart of the program
    // would.
    notifier_.reset();

    // A printer row as well: printers first.
    repository_->saveDevice(device(QStringLiteral("kasa"), PrinterLanguage::escPos, Json{{"host", "127.0.0.1"}}));
    EXPECT_EQ(idsOf(start()), QStringList({"kasa", "scanner"}));
    EXPECT_EQ(restoreRequests(), 0);
    // The flag stays unset because it belongs to the take-over, which did not run here.
    EXPECT_FALSE(preferences_->getBool(QStringLiteral("hardware_device_registry_migrated_v1")).has_value());
}

TEST_F(FirstLoadTest, EmptyRegistryRestoresTheServerProfileAndTheLaterScaleAddressStays) {
    signIn();
    // A legacy printer that a take-over would turn into receipt-printer-primary; its absence from
    // the ids below shows that the restore came instead.
    setSettings(QStringLiteral("printer_name = 'EPSON'"));
    profiles_.setProfile(QStringLiteral("device-a"),
                         Json::array({deviceJson("scale-1", HardwareDeviceType::scale, HardwareConnectionType::tcp,
                                                 Json{{"host", "10.0.0.1"}}),
                                      deviceJson("label-1", HardwareDeviceType::labelPrinter, HardwareConnectionType::tcp,
                                                 Json{{"host", "10.0.0.9"}, {"labelWidthMm", 60}}),
                                      deviceJson("scale-2", HardwareDeviceType::scale, HardwareConnectionType::tcp,
                                                 Json{{"host", "10.0.0.2"}})}));
    const auto devices = start();
    // The profile order is scale, label, scale, but printers come first in the list; the two
    // scales keep their order.
    EXPECT_EQ(idsOf(devices), QStringList({"label-1", "scale-1", "scale-2"}));
    EXPECT_EQ(hardwareConfig().scaleHost, QStringLiteral("10.0.0.2"));
    // The restored label printer becomes the route for both kinds of label.
    EXPECT_EQ(routeOf(PrintDocumentKind::productLabel), QStringLiteral("label-1"));
    EXPECT_EQ(routeOf(PrintDocumentKind::orderLabel), QStringLiteral("label-1"));
    // Derived on restore from the 60 mm label width, as the profile gives no dot count: 480 dots
    // is 8 per millimetre.
    EXPECT_EQ(devices.front().configuration["printableWidthDots"], 480);
    // A restore is not a take-over: the legacy receipt printer was not made, the flag is unset.
    EXPECT_FALSE(preferences_->getBool(QStringLiteral("hardware_device_registry_migrated_v1")).has_value());
    EXPECT_EQ(restoreRequests(), 1);
}

TEST_F(FirstLoadTest, FlagSetMeansAnEmptyRegistryStaysEmpty) {
    // The first case of the table below shows that this setting alone yields a printer, so the
    // flag is what keeps the list empty.
    setSettings(QStringLiteral("printer_name = 'sunmi'"));
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    EXPECT_TRUE(start().empty());
    EXPECT_TRUE(repository_->getDevices().empty());
}

TEST_F(FirstLoadTest, LegacyTakeOverCasesThenTheFlag) {
    // One legacy set-up and the list it must produce. settingsSql is an assignment list for
    // setSettings(), and left empty it changes nothing; ids are compared in order; check runs only
    // when the number of devices is right.
    struct Case {
        const char* name;
        QString settingsSql;
        HardwareConfig hardware;
        QStringList ids;
        std::function<void(const std::vector<HardwareDevice>&)> check;
    };
    HardwareConfig scaleAndTerminal;
    scaleAndTerminal.scaleConnection = QStringLiteral("serial");
    scaleAndTerminal.scaleSerialPort = QStringLiteral("COM3");
    scaleAndTerminal.posHost = QStringLiteral("192.168.1.50");
    const std::vector<Case> cases = {
        {"embedded", QStringLiteral("printer_name = 'sunmi'"), {}, {"receipt-printer-primary"},
         [](const auto& devices) {
             EXPECT_EQ(devices[0].name, QStringLiteral("sunmi"));
             // The name sunmi selects the embedded connection; no address is needed.
             EXPECT_EQ(devices[0].connectionType, HardwareConnectionType::embedded);
             EXPECT_EQ(devices[0].configuration["activeFor"], Json::array({"receipt"}));
             EXPECT_EQ(devices[0].status, HardwareDeviceStatus::unverified);
         }},
        {"ip only", QStringLiteral("printer_ip = '10.1.1.1', paper_width = 80"), {}, {"receipt-printer-primary"},
         [](const auto& devices) {
             EXPECT_EQ(devices[0].name, QStringLiteral("Fiş Yazıcısı"));
             // An address without a name does not make a network printer here: the connection is
             // windows with an empty printerName, and the address is only carried along as host.
             // The display name falls back to a default.
             EXPECT_EQ(devices[0].connectionType, HardwareConnectionType::windows);
             EXPECT_EQ(devices[0].configuration["printerName"], "");
             EXPECT_EQ(devices[0].configuration["host"], "10.1.1.1");
             EXPECT_EQ(devices[0].configuration["paperWidth"], 80);
         }},
        {"bluetooth name", QStringLiteral("printer_name = 'AA:BB:CC'"), {}, {"receipt-printer-primary"},
         [](const auto& devices) { EXPECT_EQ(devices[0].connectionType, HardwareConnectionType::bluetooth); }},
        {"label on the network",
         QStringLiteral("label_printer_enabled = 1, label_printer_ip = '10.0.0.7', label_width_mm = 60, label_dpi = 300"),
         {}, {"label-printer-primary"},
         [](const auto& devices) {
             EXPECT_EQ(devices[0].name, QStringLiteral("Etiket Yazıcısı"));
             EXPECT_EQ(devices[0].connectionType, HardwareConnectionType::tcp);
             // 60 mm at 300 dpi is 60 / 25.4 * 300 = 708.66 dots, rounded to 709.
             EXPECT_EQ(devices[0].configuration["printableWidthDots"], 709);
             EXPECT_EQ(devices[0].configuration["activeFor"], Json::array({"productLabel", "orderLabel"}));
         }},
        {"scale and terminal", {}, scaleAndTerminal, {"scale-primary", "payment-terminal-primary"},
         [](const auto& devices) {
             // The scale follows scaleConnection and takes its port along, while a posHost is
             // enough to create a tcp terminal. The vendor is generic because the case sets none.
             EXPECT_EQ(devices[0].connectionType, HardwareConnectionType::serial);
             EXPECT_EQ(devices[0].configuration["serialPort"], "COM3");
             EXPECT_EQ(devices[1].connectionType, HardwareConnectionType::tcp);
             EXPECT_EQ(devices[1].configuration["host"], "192.168.1.50");
             EXPECT_EQ(devices[1].configuration["vendor"], "generic");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters. Resetting clears the preferences and with them the flag the previous
        // case set, which would otherwise keep this registry empty; the hardware configuration
        // must be saved after that or it would be wiped too.
        resetRegistry();
        if (!c.settingsSql.isEmpty()) setSettings(c.settingsSql);
        saveHardwareConfig(*preferences_, c.hardware);
        const auto devices = start();
        EXPECT_EQ(idsOf(devices), c.ids);
        // The checks index into the list, so a wrong count must end as the failed id comparison
        // above and not as an access past the end.
        if (devices.size() == std::size_t(c.ids.size())) {
            c.check(devices);
        }
        EXPECT_EQ(preferences_->getBool(QStringLiteral("hardware_device_registry_migrated_v1")), true);
        // Taken-over printers live in the printing tables only.
        for (const HardwareDevice& stored : store_->getAll()) EXPECT_FALSE(isPrinterType(stored.type));
    }
}

TEST_F(FirstLoadTest, StrayPrintersMoveWithRoutesAndADisabledOneGetsNone) {
    HardwareDevice receipt = makeDevice(QStringLiteral("stray-receipt"), HardwareDeviceType::receiptPrinter,
                                        HardwareConnectionType::tcp, Json{{"host", "10.0.0.3"}});
    HardwareDevice label = makeDevice(QStringLiteral("stray-label"), HardwareDeviceType::labelPrinter,
                                      HardwareConnectionType::tcp, Json{{"host", "10.0.0.4"}});
    // Disabling a printer does not keep it from being moved; it only costs it the route.
    label.enabled = false;
    // Written straight to the store, since a save through the notifier would put printers in the
    // printing tables and leave nothing to move.
    store_->save(receipt);
    store_->save(label);
    store_->save(makeDevice(QStringLiteral("scale"), HardwareDeviceType::scale, HardwareConnectionType::tcp));

    const auto devices = start();
    ASSERT_FALSE(notifier_->state().hasError()) << notifier_->state().errorMessage().toStdString();
    EXPECT_EQ(idsOf(devices), QStringList({"stray-receipt", "stray-label", "scale"}));
    EXPECT_EQ(routeOf(PrintDocumentKind::receipt), QStringLiteral("stray-receipt"));
    EXPECT_EQ(routeOf(PrintDocumentKind::productLabel), std::nullopt);
    // After the move the store holds only the scale, so no printer is kept in both places.
    EXPECT_EQ(idsOf(store_->getAll()), QStringList{"scale"});
}

TEST_F(FirstLoadTest, NobodySignedInSendsNothingAndTheTakeOverRuns) {
    setSettings(QStringLiteral("printer_name = 'EPSON'"));
    EXPECT_EQ(idsOf(start()), QStringList{"receipt-printer-primary"});
    // Publishing has to finish first, or a late request could be missed by the check below.
    settle();
    EXPECT_TRUE(cloud_.requests().isEmpty());
}

TEST_F(FirstLoadTest, AFailedRestoreCountsAsEmptyAndTheTakeOverGoesOn) {
    signIn();
    setSettings(QStringLiteral("printer_name = 'EPSON'"));
    profiles_.answerRestoreWith(ScriptedResponse::json(500, R"({"error":"down"})"));
    EXPECT_EQ(idsOf(start()), QStringList{"receipt-printer-primary"});
    // One request shows that the restore was tried and not repeated after the 500 answer.
    EXPECT_EQ(restoreRequests(), 1);
}

TEST_F(FirstLoadTest, AnUnreadableStoreEntryIsLeftOutAndKept) {
    // The type is not one the registry can read; the rest of the entry is well formed.
    const QString bad = QStringLiteral(R"({"id":"p","name":"P","type":"printer","connection_type":"tcp","configuration":{}})");
    const QString good = dumpJson(makeDevice(QStringLiteral("scale"), HardwareDeviceType::scale,
                                             HardwareConnectionType::tcp).toJson());
    preferences_->setString(QStringLiteral("hardware_device_registry_v1"),
                            QStringLiteral("[") + bad + QStringLiteral(",") + good + QStringLiteral("]"));
    EXPECT_EQ(idsOf(start()), QStringList{"scale"});

    // Saving rewrites the whole stored list, which is the moment the unreadable entry could get
    // lost.
    runTask(notifier_->save(makeDevice(QStringLiteral("scanner"), HardwareDeviceType::barcodeScanner,
                                       HardwareConnectionType::keyboard)));
    const Json stored = parseJson(*preferences_->getString(QStringLiteral("hardware_device_registry_v1")));
    // Three entries are stored, the unreadable one, the scale and the new scanner, while the list
    // shown has two. The first is compared as text, so its fields and their order must survive
    // unchanged.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(dumpJson(stored[0]), bad);
    EXPECT_EQ(idsOf(shown()), QStringList({"scale", "scanner"}));
}

TEST_F(FirstLoadTest, AStoreThatIsNotAListIsTheErrorState) {
    preferences_->setString(QStringLiteral("hardware_device_registry_v1"), QStringLiteral("{\"id\":1}"));
    // start() assigns notifier_ before it waits, so the error state can still be read after the
    // exception.
    EXPECT_THROW(start(), AppError);
    EXPECT_TRUE(notifier_->state().hasError());
}

}  // namespace
}  // namespace korvala::testing
