/*
 * Drives DeviceEditorNotifier through opening, step changes, validation, building, saving and
 * discovery without any window. A test makes an Editor fixture, replaces the services it cares
 * about and only then calls open, so that the notifier gets them. It changes the draft through
 * edit and the select and choose methods, and runs the coroutine methods to their end with
 * runTask. The results are read from state(), from the device that buildDevice returns, or from
 * the lists in the fixture that record saves, adoptions and notices. Readiness after a save rests
 * on deviceFingerprint, which is why several tests pin the exact content and key order of the
 * configuration.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

#include "platform/errors.h"
#include "presentation/controllers/device_editor_notifier.h"
#include "support/fake_tcp_printer.h"
#include "support/run_task.h"

namespace korvala {
namespace {

using testing::runTask;
using T = HardwareDeviceType;
using C = HardwareConnectionType;

// The fixed id and name differ from what a new editor makes, so a test can tell kept values from
// defaults. Fields not set here keep the defaults of HardwareDevice; a test that depends on
// status, enabled or lastError sets them itself.
HardwareDevice stored(T type, C connection, Json configuration = Json::object()) {
    HardwareDevice d;
    d.id = QStringLiteral("stored-1");
    d.name = QStringLiteral("Kasa 1");
    d.type = type;
    d.connectionType = connection;
    d.configuration = std::move(configuration);
    return d;
}

// One text fills both leading fields, and the two address fields stay empty, as a queue has no
// address. Lists of these are compared as a whole, so all fields count for equality.
DiscoveredPrinter queue(const char* name, bool isDefault = false) {
    return {QString::fromUtf8(name), QString::fromUtf8(name), DiscoveredPrinterKind::windows, std::nullopt, std::nullopt, isDefault};
}

// The address is used three times: in both leading fields and in the address field that
// chooseNetworkCandidate later needs for the host.
DiscoveredPrinter candidate(const char* ip, int port) {
    return {QString::fromUtf8(ip), QString::fromUtf8(ip), DiscoveredPrinterKind::network, QString::fromUtf8(ip), port, false};
}

// The name is derived from the id, so "pc2:p2" gives "Ortak pc2:p2", which the adoption test
// expects in the draft. An entry with isLocal set belongs to this computer and is left out by
// discoverSharedDevices.
SharedHardwareDevice shared(const char* id, T type, bool online = true, bool isLocal = false) {
    SharedHardwareDevice s;
    s.id = QString::fromUtf8(id);
    s.name = QStringLiteral("Ortak ") + s.id;
    s.type = type;
    s.connectionType = QStringLiteral("tcp");
    s.online = online;
    s.isLocal = isLocal;
    return s;
}

// The caller passes the test time, so a save can be checked for carrying the time of the test and
// not the time of the save.
HardwareTestResult result(bool success, const char* message, std::optional<QString> detail, Timestamp at) {
    HardwareTestResult r;
    r.success = success;
    r.message = QString::fromUtf8(message);
    r.detail = std::move(detail);
    r.testedAt = at;
    return r;
}

// The editor over recording services; each test sets the lookups it needs.
struct Editor {
    // The time stands still unless a test moves it. The id of a new device ends in these
    // microseconds, which makes it predictable: "scale-1750000000123456".
    ManualClock clock{Timestamp::fromMicroseconds(1'750'000'000'123'456)};
    // Filled in call order by all editors opened from one fixture, so back() is the latest save
    // even when a test opens several editors.
    std::vector<HardwareDevice> saved;
    std::vector<SharedHardwareDevice> adopted;
    std::vector<std::pair<QString, QString>> notices;
    // When set, both save and activateSharedPrinter throw this text before they record anything,
    // so a failed call leaves saved and adopted unchanged.
    std::optional<QString> saveFailure;
    // Read when verify runs, not when the editor opens, so a test may set it at any time before
    // testDraft.
    HardwareTestResult verifyResult;
    DeviceEditorNotifier::Services services;

    // The services hold a pointer to clock and lambdas that capture this. The fixture must
    // therefore not be copied or moved once built, and must outlive calls made by its editors.
    explicit Editor(std::optional<QString> failure = std::nullopt) : saveFailure(std::move(failure)) {
        services.clock = &clock;
        // The lambda is a coroutine, so the StateError is stored in the returned task and comes
        // out where the task is awaited. The captures live in the lambda object and not in the
        // coroutine frame, so the lambda must outlive a suspended call.
        services.save = [this](HardwareDevice device) -> QCoro::Task<void> {
            if (saveFailure) throw StateError(*saveFailure);
            saved.push_back(std::move(device));
            co_return;
        };
        services.activateSharedPrinter = [this](SharedHardwareDevice device) -> QCoro::Task<void> {
            if (saveFailure) throw StateError(*saveFailure);
            adopted.push_back(std::move(device));
            co_return;
        };
        services.verify = [this](HardwareDevice) -> QCoro::Task<HardwareTestResult> { co_return verifyResult; };
        services.notify = [this](QString text, QString colour) { notices.emplace_back(text, colour); };
    }

    // Each call makes a fresh notifier, so rows of a table do not share a draft. A device means
    // editing, a type alone means a new device of that type, and neither means an empty start.
    // When both are given, the device's own type wins.
    std::shared_ptr<DeviceEditorNotifier> open(std::optional<HardwareDevice> device = std::nullopt,
                                               std::optional<T> type = std::nullopt) {
        return std::make_shared<DeviceEditorNotifier>(services, std::move(device), type);
    }
};

// The way of opening sets the first step: 0 with nothing given, 1 with a type, 2 with a stored
// device. Stored values come before the defaults of the type, and the defaults fill what the
// stored configuration lacks.
TEST(DeviceEditorOpening, StepConnectionAndDefaultsByHowItOpens) {
    struct Case {
        const char* label;
        std::optional<HardwareDevice> device;
        std::optional<T> type;
        int step;
        T expectedType;
        C connection;
        const char* name;
        const char* port;
        const char* vendor;
        const char* protocol;
        bool openDrawer;
    };
    // The "editing" row passes labelPrinter next to a stored scale and must still open as a scale.
    // Its port 4002 and vendor "x" replace the defaults 4001 and "generic". The stored terminal
    // has no configuration, so port, vendor and protocol come from the terminal defaults. The
    // drawer is on for new devices, but off for a stored device without that key.
    const std::vector<Case> cases{
        {"empty", std::nullopt, std::nullopt, 0, T::receiptPrinter, C::windows, "Fiş yazıcısı", "9100", "generic", "vendor_sdk", true},
        {"preset terminal", std::nullopt, T::paymentTerminal, 1, T::paymentTerminal, C::serial, "Fiziksel POS", "4100", "pax", "pax_d230", true},
        {"preset scale", std::nullopt, T::scale, 1, T::scale, C::serial, "Terazi", "4001", "generic", "vendor_sdk", true},
        {"editing", stored(T::scale, C::tcp, {{"port", 4002}, {"vendor", "x"}}), T::labelPrinter, 2, T::scale, C::tcp, "Kasa 1", "4002", "x", "vendor_sdk", false},
        {"editing terminal", stored(T::paymentTerminal, C::tcp), std::nullopt, 2, T::paymentTerminal, C::tcp, "Kasa 1", "4100", "pax", "pax_d230", false},
    };
    Editor fixture;
    for (const auto& c : cases) {
        const auto editor = fixture.open(c.device, c.type);
        const auto& s = editor->state();
        EXPECT_EQ(s.step, c.step) << c.label;
        EXPECT_EQ(s.draft.type, c.expectedType) << c.label;
        EXPECT_EQ(s.draft.connection, c.connection) << c.label;
        EXPECT_EQ(s.draft.name, QString::fromUtf8(c.name)) << c.label;
        EXPECT_EQ(s.draft.port, QString::fromUtf8(c.port)) << c.label;
        EXPECT_EQ(s.draft.vendor, QString::fromUtf8(c.vendor)) << c.label;
        EXPECT_EQ(s.draft.protocol, QString::fromUtf8(c.protocol)) << c.label;
        EXPECT_EQ(s.draft.openDrawer, c.openDrawer) << c.label;
        EXPECT_EQ(s.draft.baudRate, QStringLiteral("9600")) << c.label;
    }
}

// Stored values are brought to the supported choices. Widths 72 and 76 become 80 while 70 becomes
// 58; a dpi other than 300, such as 200 or 301, becomes 203; direction 2 becomes 0. Numbers stored
// as text are read like numbers, and null or text that is no number gives the default.
TEST(DeviceEditorOpening, ReadsStoredWidthDpiAndDirection) {
    struct Case {
        Json paperWidth, dpi, direction;
        int expectedWidth, expectedDpi, expectedDirection;
    };
    const std::vector<Case> cases{
        {76, 300, 1, 80, 300, 1},
        {70, 200, 2, 58, 203, 0},
        {"80", "300", "1", 80, 300, 1},
        {"geniş", nullptr, "x", 58, 203, 0},
        {72, 301, 0, 80, 203, 0},
    };
    Editor fixture;
    for (const auto& c : cases) {
        // The dump of this configuration labels a failing row. autoCut is false in each row
        // because a new draft has it on, so a true value would mean the stored one was ignored.
        const Json config{{"paperWidth", c.paperWidth}, {"dpi", c.dpi}, {"printDirection", c.direction}, {"autoCut", false}};
        const auto editor = fixture.open(stored(T::receiptPrinter, C::windows, config));
        const auto& d = editor->state().draft;
        EXPECT_EQ(d.paperWidth, c.expectedWidth) << config.dump();
        EXPECT_EQ(d.dpi, c.expectedDpi) << config.dump();
        EXPECT_EQ(d.printDirection, c.expectedDirection) << config.dump();
        EXPECT_FALSE(d.autoCut);
    }
}

// The answer depends on the stored connection. A new editor starts on another connection, so it
// has no shared device to look up yet.
TEST(DeviceEditorOpening, OnlyAnEditedCloudDeviceAsksForSharedDiscovery) {
    Editor fixture;
    EXPECT_TRUE(fixture.open(stored(T::receiptPrinter, C::cloud))->wantsSharedDiscoveryOnOpen());
    EXPECT_FALSE(fixture.open(stored(T::receiptPrinter, C::tcp))->wantsSharedDiscoveryOnOpen());
    EXPECT_FALSE(fixture.open()->wantsSharedDiscoveryOnOpen());
}

TEST(DeviceEditorSteps, TypeChoiceResetsNamePortConnectionAndLists) {
    Editor fixture;
    const auto editor = fixture.open();
    // The name must be lost when the type changes, even though it was typed. Host and copy count
    // do not depend on the type and must survive.
    editor->edit([](DeviceEditorDraft& d) {
        d.name = QStringLiteral("Benim yazıcım");
        d.host = QStringLiteral("10.0.0.5");
        d.labelCopies = QStringLiteral("3");
    });
    editor->selectType(T::paymentTerminal);
    const auto& d = editor->state().draft;
    EXPECT_EQ(d.name, QStringLiteral("Fiziksel POS"));
    EXPECT_EQ(d.port, QStringLiteral("4100"));
    EXPECT_EQ(d.connection, C::serial);
    // Vendor defaults belong to the opening type only; typed values stay.
    EXPECT_EQ(d.vendor, QStringLiteral("generic"));
    EXPECT_EQ(d.protocol, QStringLiteral("vendor_sdk"));
    EXPECT_EQ(d.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(d.labelCopies, QStringLiteral("3"));
    // Choosing a type does not move the editor on; continueStep does that.
    EXPECT_EQ(editor->state().step, 0);
}

// Choosing a connection resets the texts of the connection being entered, not those of the one
// being left: serial clears serialPort, windows clears printerName, and tcp clears host and puts
// back the default port of the type.
TEST(DeviceEditorSteps, ConnectionChoiceClearsOnlyItsOwnTexts) {
    Editor fixture;
    const auto editor = fixture.open(std::nullopt, T::receiptPrinter);
    editor->selectConnection(C::tcp);
    // All texts are filled at once, so each later switch shows both what it clears and what it
    // leaves alone.
    editor->edit([](DeviceEditorDraft& d) {
        d.host = QStringLiteral("10.0.0.9");
        d.port = QStringLiteral("9200");
        d.serialPort = QStringLiteral("COM4");
        d.printerName = QStringLiteral("Kuyruk");
    });
    editor->selectConnection(C::tcp);  // already chosen: nothing changes
    EXPECT_EQ(editor->state().draft.host, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(editor->state().draft.port, QStringLiteral("9200"));

    editor->selectConnection(C::serial);
    EXPECT_TRUE(editor->state().draft.serialPort.isEmpty());
    EXPECT_EQ(editor->state().draft.host, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(editor->state().draft.printerName, QStringLiteral("Kuyruk"));

    // A port that is not the default makes the reset visible: coming back to tcp must give 9100,
    // the receipt printer's port, and not the typed "1".
    editor->edit([](DeviceEditorDraft& d) { d.port = QStringLiteral("1"); });
    editor->selectConnection(C::tcp);
    EXPECT_TRUE(editor->state().draft.host.isEmpty());
    EXPECT_EQ(editor->state().draft.port, QStringLiteral("9100"));

    editor->selectConnection(C::windows);
    EXPECT_TRUE(editor->state().draft.printerName.isEmpty());
    EXPECT_EQ(editor->state().step, 1);
}

// The lowest step that back can reach is 0 for a new device and 1 for a stored one, because the
// type of a stored device is fixed. canGoBack follows the same limit.
TEST(DeviceEditorSteps, BackStopsAtTheConnectionStepWhenEditing) {
    Editor fixture;
    const auto fresh = fixture.open();
    EXPECT_FALSE(fresh->canGoBack());
    // Two calls go from step 0 to 2 without validating or saving. A call made on step 2 would save
    // instead of moving on.
    runTask(fresh->continueStep());
    runTask(fresh->continueStep());
    EXPECT_EQ(fresh->state().step, 2);
    EXPECT_TRUE(fixture.saved.empty());
    fresh->back();
    fresh->back();
    EXPECT_EQ(fresh->state().step, 0);

    const auto edited = fixture.open(stored(T::scale, C::serial));
    EXPECT_TRUE(edited->canGoBack());
    edited->back();
    EXPECT_EQ(edited->state().step, 1);
    EXPECT_FALSE(edited->canGoBack());
    // Calling back at the limit is allowed and leaves the step as it is.
    edited->back();
    EXPECT_EQ(edited->state().step, 1);
}

// validate returns the first broken rule only, so rows that break several rules at once pin the
// order. In the first row both name and host are blank, and the name is reported.
TEST(DeviceEditorValidation, RulesInOrderWithInclusiveBounds) {
    struct Case {
        T type;
        C connection;
        std::function<void(DeviceEditorDraft&)> change;
        const char* expected;  // nullptr: passes
    };
    // Takes a pointer to a text field of the draft, so one helper serves the rules that need a
    // single field changed. The pointer to the text is kept until the edit runs, so it must be a
    // literal or live as long.
    const auto set = [](auto field, const char* value) {
        return [field, value](DeviceEditorDraft& d) { d.*field = QString::fromUtf8(value); };
    };
    // Also fills printerName, since a Windows connection requires one; that leaves the label sizes
    // as the only thing that can fail.
    const auto label = [](const char* w, const char* h, const char* g, const char* c) {
        return [=](DeviceEditorDraft& d) {
            d.labelWidth = QString::fromUtf8(w);
            d.labelHeight = QString::fromUtf8(h);
            d.labelGap = QString::fromUtf8(g);
            d.labelCopies = QString::fromUtf8(c);
            d.printerName = QStringLiteral("Q");
        };
    };
    const auto tcp = [](const char* host, const char* port) {
        return [=](DeviceEditorDraft& d) {
            d.host = QString::fromUtf8(host);
            d.port = QString::fromUtf8(port);
        };
    };
    const auto serial = [](const char* com, const char* baud) {
        return [=](DeviceEditorDraft& d) {
            d.serialPort = QString::fromUtf8(com);
            d.baudRate = QString::fromUtf8(baud);
        };
    };
    // The label rows repair one value at a time: "29, 19, 11, 0" reports the width, a width of 30
    // moves the report to the height, a height of 20 to the gap, and a gap of 0 to the count. Both
    // ends of a range pass, such as 1 and 65535 for the port. The copy limit has its own wording
    // for receipt and label printers and does not apply to a scale, which passes with 99.
    const std::vector<Case> cases{
        {T::scale, C::tcp, [](DeviceEditorDraft& d) { d.name = QStringLiteral("  "); d.host.clear(); }, "Aygıt adı gereklidir."},
        {T::scale, C::tcp, tcp(" ", "4001"), "IP adresi gereklidir."},
        {T::scale, C::tcp, tcp("h", "0"), "Port 1-65535 arasında olmalıdır."},
        {T::scale, C::tcp, tcp("h", "65536"), "Port 1-65535 arasında olmalıdır."},
        {T::scale, C::tcp, tcp("h", "dört"), "Port 1-65535 arasında olmalıdır."},
        {T::scale, C::tcp, tcp("h", "65535"), nullptr},
        {T::scale, C::tcp, tcp("h", "1"), nullptr},
        {T::scale, C::serial, serial("", "0"), "COM portu gereklidir."},
        {T::scale, C::serial, serial("COM1", "0"), "Baud değeri sıfırdan büyük olmalıdır."},
        {T::scale, C::serial, serial("COM1", "1"), nullptr},
        {T::receiptPrinter, C::windows, set(&DeviceEditorDraft::printerName, " "), "Windows yazıcı adı gereklidir."},
        {T::receiptPrinter, C::bluetooth, set(&DeviceEditorDraft::printerName, ""), "Bluetooth cihaz kimliği gereklidir."},
        // No name is needed for a shared printer, only the choice.
        {T::receiptPrinter, C::cloud, set(&DeviceEditorDraft::name, ""), "Kullanılacak ortak cihazı seçin."},
        {T::receiptPrinter, C::tcp, [](DeviceEditorDraft& d) { d.host = "h"; d.labelCopies = "21"; }, "Kopya sayısı 1-20 arasında olmalıdır."},
        {T::receiptPrinter, C::tcp, [](DeviceEditorDraft& d) { d.host = "h"; d.labelCopies = "20"; }, nullptr},
        {T::labelPrinter, C::windows, label("29", "19", "11", "0"), "Etiket eni 30-100 mm arasında olmalıdır."},
        {T::labelPrinter, C::windows, label("101", "30", "2", "1"), "Etiket eni 30-100 mm arasında olmalıdır."},
        {T::labelPrinter, C::windows, label("30", "19", "11", "0"), "Etiket boyu 20-100 mm arasında olmalıdır."},
        {T::labelPrinter, C::windows, label("30", "20", "-1", "0"), "Etiket boşluğu 0-10 mm arasında olmalıdır."},
        {T::labelPrinter, C::windows, label("30", "20", "0", "yirmi"), "Etiket adedi 1-20 arasında olmalıdır."},
        {T::labelPrinter, C::windows, label("30", "20", "0", "20"), nullptr},
        {T::labelPrinter, C::windows, label("100", "100", "10", "1"), nullptr},
        {T::scale, C::serial, [](DeviceEditorDraft& d) { d.serialPort = "COM2"; d.labelCopies = "99"; }, nullptr},
        {T::barcodeScanner, C::keyboard, [](DeviceEditorDraft&) {}, nullptr},
    };
    Editor fixture;
    for (const auto& c : cases) {
        const auto editor = fixture.open(std::nullopt, c.type);
        // The connection must be chosen before the edit, because choosing it clears texts that the
        // edit is about to fill.
        editor->selectConnection(c.connection);
        editor->edit(c.change);
        const auto problem = editor->validate();
        if (c.expected) {
            // value_or turns a missing problem into an empty text, so a rule that did not fire
            // shows up as a mismatch with the expected message.
            EXPECT_EQ(problem.value_or(QString()), QString::fromUtf8(c.expected)) << memberName(c.type).toStdString();
        } else {
            EXPECT_FALSE(problem) << problem.value_or(QString()).toStdString();
        }
    }
}

// buildDevice does not reject bad numbers but falls back: port "yok" gives 4001, baud rate "x"
// gives 9600 and label width "geniş" gives 50. Name and serial port are trimmed. The gap detection
// set in the draft comes out false for this escpos scale.
TEST(DeviceEditorBuild, KeyOrderValuesAndId) {
    Editor fixture;
    const auto editor = fixture.open(std::nullopt, T::scale);
    editor->edit([](DeviceEditorDraft& d) {
        d.name = QStringLiteral("  Terazi 2 ");
        d.port = QStringLiteral("yok");
        d.serialPort = QStringLiteral(" COM3 ");
        d.baudRate = QStringLiteral("x");
        d.labelWidth = QStringLiteral("geniş");
        d.autoDetectLabelGap = true;
        d.language = QStringLiteral("escpos");
    });
    const HardwareDevice built = editor->buildDevice();
    EXPECT_EQ(built.id, QStringLiteral("scale-1750000000123456"));
    EXPECT_EQ(built.name, QStringLiteral("Terazi 2"));
    EXPECT_EQ(built.status, HardwareDeviceStatus::unverified);
    // The whole text is compared, not single keys, because the order of the keys is part of the
    // fingerprint that decides whether a device stays ready.
    EXPECT_EQ(dumpJson(built.configuration),
              QStringLiteral(R"({"host":"","port":4001,"serialPort":"COM3","baudRate":9600,"dataBits":8,"stopBits":1,)"
                             R"("parity":"none","defaultUnit":"kg","printerName":"","paperWidth":58,"vendor":"generic",)"
                             R"("protocol":"vendor_sdk","language":"escpos","labelWidthMm":50,"labelHeightMm":30,)"
                             R"("labelGapMm":2,"autoDetectLabelGap":false,"dpi":203,"printableWidthDots":384,)"
                             R"("printDirection":0,"copies":1,"autoCut":true,"openDrawer":true})"));
}

// The configuration is written anew from the draft instead of being merged into the stored one, so
// keys the draft does not know disappear. An embedded connection gets a fixed printerName although
// none was stored.
TEST(DeviceEditorBuild, EditedDeviceKeepsIdDropsUnknownKeysAndSavesEnabled) {
    Editor fixture;
    // Stored as inactive in three ways, by key, by flag and by status, to show that none of them
    // survives into the built device.
    auto device = stored(T::barcodeScanner, C::embedded, {{"isActive", false}, {"hardwareId", "h"}});
    device.enabled = false;
    device.status = HardwareDeviceStatus::disabled;
    device.lastError = QStringLiteral("eski");
    const HardwareDevice built = fixture.open(device)->buildDevice();
    EXPECT_EQ(built.id, QStringLiteral("stored-1"));
    EXPECT_TRUE(built.enabled);
    EXPECT_EQ(built.status, HardwareDeviceStatus::unverified);
    EXPECT_FALSE(built.lastError);
    EXPECT_EQ(built.configuration["printerName"], "sunmi");
    EXPECT_FALSE(built.configuration.contains("isActive"));
    EXPECT_FALSE(built.configuration.contains("hardwareId"));
}

// Dots are millimetres times dpi divided by 25.4, rounded: 55 mm at 203 dpi is 439.6, so 440. The
// 50 and 54 mm rows count as 48 mm: 48 at 203 dpi gives 383.6, so 384, and at 300 dpi 566.9, so
// 567.
TEST(DeviceEditorBuild, PrintableDots) {
    struct Case {
        int width, dpi, dots;
    };
    for (const auto& c : std::vector<Case>{{30, 203, 240}, {50, 203, 384}, {54, 203, 384}, {55, 203, 440}, {100, 203, 799},
                                           {50, 300, 567}, {58, 300, 685}, {30, 300, 354}})
        EXPECT_EQ(printableWidthDots(c.width, c.dpi), c.dots) << c.width << " mm " << c.dpi;
    Editor fixture;
    const auto editor = fixture.open(std::nullopt, T::labelPrinter);
    // Shows that buildDevice uses the same calculation with the label width text and dpi of the
    // draft: 58 mm at 300 dpi gives 685.
    editor->edit([](DeviceEditorDraft& d) {
        d.labelWidth = QStringLiteral("58");
        d.dpi = 300;
    });
    EXPECT_EQ(editor->buildDevice().configuration["printableWidthDots"], 685);
}

// Equal values in another key order give another fingerprint. The configuration must therefore
// keep insertion order and be written in one fixed order, or an unchanged device would look
// changed.
TEST(DeviceEditorBuild, FingerprintFollowsConfigurationOrder) {
    HardwareDevice a = stored(T::scale, C::tcp, {{"host", "h"}, {"port", 1}});
    HardwareDevice b = stored(T::scale, C::tcp, {{"port", 1}, {"host", "h"}});
    EXPECT_EQ(deviceFingerprint(a),
              QStringLiteral(R"({"name":"Kasa 1","type":"scale","connection":"tcp","configuration":{"host":"h","port":1}})"));
    EXPECT_NE(deviceFingerprint(a), deviceFingerprint(b));
}

// A ready device whose stored configuration is exactly what the editor builds.
HardwareDevice readyTcpScale(Editor& fixture) {
    auto device = stored(T::scale, C::tcp, {{"host", "10.0.0.2"}});
    // Opening and building once fills in the full set of keys. With only the host stored, the next
    // build would add the others, its fingerprint would differ and the device would not count as
    // unchanged.
    device.configuration = fixture.open(device)->buildDevice().configuration;
    device.status = HardwareDeviceStatus::ready;
    device.lastTestedAt = Timestamp::fromMilliseconds(1'000);
    device.lastMessage = QStringLiteral("Terazi yanıt verdi");
    // An old error on a ready device lets the save test see that it is dropped.
    device.lastError = QStringLiteral("eski hata");
    return device;
}

TEST(DeviceEditorSave, UnchangedReadyDeviceStaysReady) {
    Editor fixture;
    const auto device = readyTcpScale(fixture);
    const auto editor = fixture.open(device);
    // A stored device opens on the last step, so continueStep saves here, just as saveDevice does.
    runTask(editor->continueStep());
    ASSERT_EQ(fixture.saved.size(), 1u);
    EXPECT_TRUE(editor->state().saved);
    const auto& saved = fixture.saved.front();
    EXPECT_EQ(saved.status, HardwareDeviceStatus::ready);
    EXPECT_EQ(saved.lastTestedAt, device.lastTestedAt);
    EXPECT_EQ(saved.lastMessage, device.lastMessage);
    EXPECT_FALSE(saved.lastError);

    // Without a stored message, the save supplies its own text instead of leaving the field empty.
    auto silent = device;
    silent.lastMessage.reset();
    // The temporary shared pointer lives until the full expression ends, so the editor is still
    // there while runTask waits.
    runTask(fixture.open(silent)->saveDevice());
    EXPECT_EQ(fixture.saved.back().lastMessage.value_or(QString()), QStringLiteral("Ayarlar korundu; aygıt hazır."));
}

// A save is ready in two cases: the built device matches the stored ready one, or it matches the
// draft of the last passed test. Otherwise it becomes unverified and loses its test time.
TEST(DeviceEditorSave, ChangeMakesItUnverifiedAndAPassedTestOnlyCountsForItsDraft) {
    Editor fixture;
    const auto device = readyTcpScale(fixture);
    const auto editor = fixture.open(device);
    editor->edit([](DeviceEditorDraft& d) { d.port = QStringLiteral("4002"); });
    runTask(editor->saveDevice());
    ASSERT_EQ(fixture.saved.size(), 1u);
    EXPECT_EQ(fixture.saved[0].status, HardwareDeviceStatus::unverified);
    EXPECT_FALSE(fixture.saved[0].lastTestedAt);
    EXPECT_EQ(fixture.saved[0].lastMessage.value_or(QString()), QStringLiteral("Ayarlar kaydedildi; test edilmeyi bekliyor."));

    fixture.verifyResult = result(true, "Terazi bağlı", std::nullopt, Timestamp::fromMilliseconds(5'000));
    const auto tested = fixture.open(device);
    // This draft differs from the stored device, so only the passed test can make the save ready.
    // Time and message must then come from the test result, 5,000 ms and "Terazi bağlı", not from
    // the stored device.
    tested->edit([](DeviceEditorDraft& d) { d.port = QStringLiteral("4003"); });
    runTask(tested->testDraft());
    EXPECT_FALSE(tested->state().message);
    ASSERT_EQ(fixture.notices.size(), 1u);
    EXPECT_EQ(fixture.notices[0], std::make_pair(QStringLiteral("Terazi bağlı"), QStringLiteral("#11875D")));
    runTask(tested->saveDevice());
    EXPECT_EQ(fixture.saved.back().status, HardwareDeviceStatus::ready);
    EXPECT_EQ(fixture.saved.back().lastTestedAt, Timestamp::fromMilliseconds(5'000));
    EXPECT_EQ(fixture.saved.back().lastMessage.value_or(QString()), QStringLiteral("Terazi bağlı"));

    const auto changedAfter = fixture.open(device);
    changedAfter->edit([](DeviceEditorDraft& d) { d.port = QStringLiteral("4003"); });
    runTask(changedAfter->testDraft());
    // The fingerprint was taken with port 4003. The edit to 4004 no longer matches it, so the
    // passed test does not count.
    changedAfter->edit([](DeviceEditorDraft& d) { d.port = QStringLiteral("4004"); });
    runTask(changedAfter->saveDevice());
    EXPECT_EQ(fixture.saved.back().status, HardwareDeviceStatus::unverified);
}

// A failed test joins message and detail with a line break and sends no notice. The fingerprint
// stays empty, so a later save cannot treat the draft as tested.
TEST(DeviceEditorSave, FailedTestShowsMessageAndDetail) {
    Editor fixture;
    fixture.verifyResult = result(false, "Cihaz doğrulanamadı", QStringLiteral("Bağlantı reddedildi"), {});
    const auto editor = fixture.open(stored(T::scale, C::tcp, {{"host", "h"}}));
    runTask(editor->testDraft());
    EXPECT_EQ(editor->state().message.value_or(QString()), QStringLiteral("Cihaz doğrulanamadı\nBağlantı reddedildi"));
    EXPECT_FALSE(editor->state().lastTestFingerprint);
    EXPECT_FALSE(editor->state().busy);
    EXPECT_TRUE(fixture.notices.empty());

    // A probe that throws still ends in the message line.
    fixture.services.verify = [](HardwareDevice) -> QCoro::Task<HardwareTestResult> {
        // The co_return after the throw is not reached, but it makes the lambda a coroutine.
        // Without it the exception would leave the call itself instead of being carried by a task.
        throw StateError(QStringLiteral("yazma hatası"));
        co_return {};
    };
    const auto throwing = fixture.open(stored(T::scale, C::tcp, {{"host", "h"}}));
    runTask(throwing->testDraft());
    EXPECT_EQ(throwing->state().message.value_or(QString()), QStringLiteral("Test başarısız\nyazma hatası"));
}

// A new scale starts on the serial connection with an empty port, which breaks the first rule
// after the name. Neither the probe nor the save may run with such a draft.
TEST(DeviceEditorSave, ValidationStopsSaveAndTest) {
    Editor fixture;
    bool probed = false;
    fixture.services.verify = [&probed](HardwareDevice) -> QCoro::Task<HardwareTestResult> {
        probed = true;
        co_return {};
    };
    const auto editor = fixture.open(std::nullopt, T::scale);
    runTask(editor->testDraft());
    // The first call only moves from step 1 to step 2; the second tries to save and is stopped by
    // validation.
    runTask(editor->continueStep());
    runTask(editor->continueStep());
    EXPECT_EQ(editor->state().message.value_or(QString()), QStringLiteral("COM portu gereklidir."));
    EXPECT_FALSE(probed);
    EXPECT_TRUE(fixture.saved.empty());
}

// With a cloud connection, saveDevice hands the chosen device to activateSharedPrinter and does
// not call save. Choosing a device also puts its name into the draft, and an offline device is
// refused without changing the selection.
TEST(DeviceEditorSave, AdoptsTheChosenSharedPrinter) {
    Editor fixture;
    const auto editor = fixture.open(std::nullopt, T::receiptPrinter);
    editor->selectConnection(C::cloud);
    editor->selectShared(shared("pc2:p1", T::receiptPrinter, false));
    EXPECT_FALSE(editor->state().selectedShared);  // an offline owner cannot be chosen
    editor->selectShared(shared("pc2:p2", T::receiptPrinter));
    EXPECT_EQ(editor->state().draft.name, QStringLiteral("Ortak pc2:p2"));
    runTask(editor->saveDevice());
    ASSERT_EQ(fixture.adopted.size(), 1u);
    EXPECT_EQ(fixture.adopted[0].id, QStringLiteral("pc2:p2"));
    EXPECT_TRUE(fixture.saved.empty());
    EXPECT_TRUE(editor->state().saved);
}

TEST(DeviceEditorSave, FailedSaveKeepsTheEditorAndDraft) {
    Editor fixture(QStringLiteral("Ortak yazıcının sahibi olan cihaz çevrimdışı."));
    const auto editor = fixture.open(stored(T::scale, C::tcp, {{"host", "h"}}));
    // Taken by value, so the last check compares with the draft as it was before the save and not
    // with the draft itself.
    const DeviceEditorDraft before = editor->state().draft;
    runTask(editor->saveDevice());
    EXPECT_EQ(editor->state().message.value_or(QString()),
              QStringLiteral("Cihaz ayarları kaydedilemedi: Ortak yazıcının sahibi olan cihaz çevrimdışı."));
    EXPECT_FALSE(editor->state().saved);
    EXPECT_FALSE(editor->state().busy);
    EXPECT_EQ(editor->state().draft, before);
}

TEST(DeviceEditorDiscovery, WindowsQueuesReplaceOnlyTheirOwnKind) {
    Editor fixture;
    // The default queue is second on purpose: taking "Kasa" shows that the default flag decides
    // and not the position.
    std::vector<DiscoveredPrinter> queues{queue("Ofis"), queue("Kasa", true)};
    // Reads queues by reference when called, so assigning to the variable changes what the next
    // scan finds.
    fixture.services.listWindowsPrinters = [&queues]() -> QCoro::Task<std::vector<DiscoveredPrinter>> { co_return std::vector<DiscoveredPrinter>(queues); };
    fixture.services.localIpv4Subnets = []() -> QCoro::Task<QStringList> { co_return QStringList{QStringLiteral("10.1.1")}; };
    fixture.services.scanSubnet = [](QString, std::vector<quint16>) -> QCoro::Task<std::vector<DiscoveredPrinter>> {
        co_return std::vector<DiscoveredPrinter>{candidate("10.1.1.7", 9100)};
    };
    const auto editor = fixture.open();
    // The network scan runs first so that there is a network entry which the Windows scans must
    // leave in the list.
    runTask(editor->discoverNetworkPrinters());
    runTask(editor->discoverWindowsPrinters());
    EXPECT_EQ(editor->state().draft.printerName, QStringLiteral("Kasa"));
    queues = {queue("Yeni")};
    runTask(editor->discoverWindowsPrinters());
    // The second scan removes "Ofis" and "Kasa" and adds "Yeni" after the network entry, which
    // keeps its place.
    const std::vector<DiscoveredPrinter> expected{candidate("10.1.1.7", 9100), queue("Yeni")};
    EXPECT_EQ(editor->state().discoveredPrinters, expected);
    EXPECT_EQ(editor->state().draft.printerName, QStringLiteral("Kasa"));  // a text already there stays
    EXPECT_FALSE(editor->state().scanningWindows);

    // The default name follows a chosen queue; a typed one stays.
    editor->chooseWindowsPrinter(queue("Yeni"));
    EXPECT_EQ(editor->state().draft.name, QStringLiteral("Yeni"));
    editor->edit([](DeviceEditorDraft& d) { d.name = QStringLiteral("Benim"); });
    editor->chooseWindowsPrinter(queue("Ofis"));
    EXPECT_EQ(editor->state().draft.name, QStringLiteral("Benim"));
    EXPECT_EQ(editor->state().draft.printerName, QStringLiteral("Ofis"));

    queues.clear();
    runTask(editor->discoverWindowsPrinters());
    EXPECT_EQ(editor->state().message.value_or(QString()),
              QStringLiteral("Windows yazıcısı bulunamadı. Yazıcı sürücüsünü ve Print Spooler hizmetini kontrol edin."));

    fixture.services.listWindowsPrinters = []() -> QCoro::Task<std::vector<DiscoveredPrinter>> {
        throw StateError(QStringLiteral("spooler kapalı"));
        co_return {};
    };
    // A lookup that throws must leave the earlier network result in the list and still end the
    // scanning state, or the editor would seem to scan forever.
    const auto failing = fixture.open();
    runTask(failing->discoverNetworkPrinters());
    runTask(failing->discoverWindowsPrinters());
    EXPECT_EQ(failing->state().message.value_or(QString()), QStringLiteral("Windows yazıcıları okunamadı: spooler kapalı"));
    EXPECT_EQ(failing->state().discoveredPrinters.size(), 1u);
    EXPECT_FALSE(failing->state().scanningWindows);
}

// A scan fills the serial port only while it is empty, and takes the first device in the order
// given: COM7, not the lower COM2.
TEST(DeviceEditorDiscovery, SerialPortsFillAnEmptyPort) {
    Editor fixture;
    QStringList asked;
    fixture.services.serialPortNames = [] { return QStringList{QStringLiteral("COM7"), QStringLiteral("COM2")}; };
    // Records the ports it was asked about, which shows that the names from serialPortNames are
    // passed on in the same order.
    fixture.services.listSerialDevices = [&asked](QStringList ports) -> QCoro::Task<std::vector<DiscoveredSerialDevice>> {
        asked = ports;
        std::vector<DiscoveredSerialDevice> devices;
        for (const auto& port : ports) devices.push_back({port, QStringLiteral("USB Seri ") + port});
        co_return devices;
    };
    const auto editor = fixture.open(std::nullopt, T::scale);
    runTask(editor->discoverSerialPorts());
    EXPECT_EQ(asked, (QStringList{QStringLiteral("COM7"), QStringLiteral("COM2")}));
    EXPECT_EQ(editor->state().serialDevices.size(), 2u);
    EXPECT_EQ(editor->state().draft.serialPort, QStringLiteral("COM7"));
    EXPECT_FALSE(editor->state().message);

    // After an explicit choice, the second scan finds COM7 first again but must leave COM2 in the
    // draft.
    editor->chooseSerialDevice({QStringLiteral("COM2"), QString()});
    runTask(editor->discoverSerialPorts());
    EXPECT_EQ(editor->state().draft.serialPort, QStringLiteral("COM2"));

    fixture.services.serialPortNames = [] { return QStringList{}; };
    const auto empty = fixture.open(std::nullopt, T::scale);
    runTask(empty->discoverSerialPorts());
    EXPECT_EQ(empty->state().message.value_or(QString()),
              QStringLiteral("USB / COM aygıtı bulunamadı. Sürücünün kurulu olduğunu kontrol edin."));
    EXPECT_FALSE(empty->state().scanningSerial);
}

// Uses the real discovery service against a fake printer on this machine. Three subnets are
// offered, but only the first two are scanned.
TEST(DeviceEditorDiscovery, NetworkScanFindsTheFakePrinterOnLoopback) {
    testing::FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    PrinterDiscoveryService discovery(nullptr);
    Editor fixture;
    QStringList scanned;
    fixture.services.localIpv4Subnets = []() -> QCoro::Task<QStringList> {
        co_return QStringList{QStringLiteral("127.0.0"), QStringLiteral("127.0.1"), QStringLiteral("127.0.2")};
    };
    // Not a coroutine itself: it notes the prefix and returns the task of the service, so the
    // order of scanned is the order of the calls.
    fixture.services.scanSubnet = [&](QString prefix, std::vector<quint16> ports) {
        scanned << prefix;
        return discovery.scanSubnet(prefix, std::move(ports));
    };
    const quint16 port = printer.port();
    // Replaces the usual port of the type with the one the fake printer listens on. The number is
    // copied, so the lambda does not depend on the local variable.
    fixture.services.scanPort = [port](T) { return port; };
    const auto editor = fixture.open();
    runTask(editor->discoverNetworkPrinters(), 60'000);
    EXPECT_EQ(scanned, (QStringList{QStringLiteral("127.0.0"), QStringLiteral("127.0.1")}));
    ASSERT_EQ(editor->state().discoveredPrinters.size(), 1u);
    const auto& found = editor->state().discoveredPrinters.front();
    // In a discovered network printer, port holds the address as text and tcpPort holds the
    // number. chooseNetworkCandidate copies them to host and port of the draft.
    EXPECT_EQ(found.port.value_or(QString()), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(found.tcpPort, int(port));
    EXPECT_FALSE(editor->state().message);
    EXPECT_FALSE(editor->state().scanningNetwork);
    editor->chooseNetworkCandidate(found);
    EXPECT_EQ(editor->state().draft.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(editor->state().draft.port, QString::number(port));
}

// The message for an empty result names the port and the kind of device, both taken from the type:
// 9100 for a receipt printer and 4100 for a payment terminal.
TEST(DeviceEditorDiscovery, NetworkScanMessages) {
    Editor fixture;
    fixture.services.localIpv4Subnets = []() -> QCoro::Task<QStringList> { co_return QStringList{}; };
    fixture.services.scanSubnet = [](QString, std::vector<quint16>) -> QCoro::Task<std::vector<DiscoveredPrinter>> {
        co_return std::vector<DiscoveredPrinter>{};
    };
    struct Case {
        T type;
        const char* expected;
    };
    for (const auto& c : std::vector<Case>{
             {T::receiptPrinter, "Aynı ağda 9100 portunu kullanan yazıcı adayı bulunamadı. Cihaz farklı VLAN üzerindeyse IP adresini manuel girin."},
             {T::paymentTerminal, "Aynı ağda 4100 portunu kullanan pos bridge adayı bulunamadı. Cihaz farklı VLAN üzerindeyse IP adresini manuel girin."}}) {
        const auto editor = fixture.open(std::nullopt, c.type);
        runTask(editor->discoverNetworkPrinters());
        EXPECT_EQ(editor->state().message.value_or(QString()), QString::fromUtf8(c.expected));
    }

    PrinterDiscoveryService discovery(nullptr);
    // A prefix of two parts instead of three makes the real scan fail. Only the start of the
    // message is compared, since the rest is the text of the error.
    fixture.services.localIpv4Subnets = []() -> QCoro::Task<QStringList> { co_return QStringList{QStringLiteral("127.0")}; };
    fixture.services.scanSubnet = [&discovery](QString prefix, std::vector<quint16> ports) {
        return discovery.scanSubnet(prefix, std::move(ports));
    };
    const auto editor = fixture.open();
    runTask(editor->discoverNetworkPrinters());
    EXPECT_TRUE(editor->state().message.value_or(QString()).startsWith(QStringLiteral("Ağ taraması tamamlanamadı: ")))
        << editor->state().message.value_or(QString()).toStdString();
    EXPECT_FALSE(editor->state().scanningNetwork);
}

// Of the four devices, "pc1:a" is dropped as local and "pc2:b" as another type. The offline
// "pc2:c" stays in the list, and can even be preselected for a stored device, although
// selectShared refuses an offline one.
TEST(DeviceEditorDiscovery, SharedDevicesOfOtherComputersAndTheSameType) {
    Editor fixture;
    fixture.services.sharedDevices = []() -> QCoro::Task<std::vector<SharedHardwareDevice>> {
        co_return std::vector<SharedHardwareDevice>{shared("pc1:a", T::receiptPrinter, true, true), shared("pc2:b", T::labelPrinter),
                                                    shared("pc2:c", T::receiptPrinter, false), shared("pc3:d", T::receiptPrinter)};
    };
    struct Case {
        const char* label;
        HardwareDevice device;
        const char* preselected;  // nullptr: none
    };
    auto byId = stored(T::receiptPrinter, C::cloud);
    // The second way to find the stored choice: without a hardwareId key, the id after "shared:"
    // is matched, so this gives "pc3:d".
    byId.id = QStringLiteral("shared:pc3:d");
    const std::vector<Case> cases{
        {"by key", stored(T::receiptPrinter, C::cloud, {{"hardwareId", "pc2:c"}}), "pc2:c"},
        {"by id", byId, "pc3:d"},
        {"none", stored(T::receiptPrinter, C::cloud), nullptr},
    };
    for (const auto& c : cases) {
        const auto editor = fixture.open(c.device);
        runTask(editor->discoverSharedDevices());
        const auto& s = editor->state();
        ASSERT_EQ(s.sharedDevices.size(), 2u) << c.label;
        EXPECT_EQ(s.sharedDevices[0].id, QStringLiteral("pc2:c"));
        EXPECT_EQ(s.sharedDevices[1].id, QStringLiteral("pc3:d"));
        EXPECT_EQ(s.selectedShared ? s.selectedShared->id : QString(), QString::fromUtf8(c.preselected ? c.preselected : ""))
            << c.label;
        EXPECT_FALSE(s.loadingShared);
    }

    // The service still returns four devices, but none is a scale, so the message for an empty
    // list appears and names the type.
    const auto scale = fixture.open(stored(T::scale, C::cloud));
    runTask(scale->discoverSharedDevices());
    EXPECT_EQ(scale->state().message.value_or(QString()),
              QStringLiteral("Başka bir açık cihaz tarafından paylaşılan terazi bulunamadı."));
    fixture.services.sharedDevices = []() -> QCoro::Task<std::vector<SharedHardwareDevice>> {
        co_return std::vector<SharedHardwareDevice>{};
    };
    const auto none = fixture.open();
    runTask(none->discoverSharedDevices());
    EXPECT_EQ(none->state().message.value_or(QString()),
              QStringLiteral("Başka bir açık cihaz tarafından paylaşılan fiş yazıcısı bulunamadı."));
}

TEST(DeviceEditorDiscovery, ResultsAfterCloseAreDropped) {
    Editor fixture;
    fixture.services.sharedDevices = []() -> QCoro::Task<std::vector<SharedHardwareDevice>> {
        co_return std::vector<SharedHardwareDevice>{shared("pc2:b", T::receiptPrinter)};
    };
    // Copies the previous service into the lambda before replacing it, so inner does not call
    // itself. The sleep keeps the task suspended long enough for close to come before the result.
    fixture.services.sharedDevices = [inner = fixture.services.sharedDevices]() -> QCoro::Task<std::vector<SharedHardwareDevice>> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return co_await inner();
    };
    const auto editor = fixture.open(stored(T::receiptPrinter, C::cloud));
    // A QCoro task starts at once and runs to its first suspension, so the lookup is already under
    // way when close is called. The task must still end normally, but its result may not reach the
    // state.
    auto task = editor->discoverSharedDevices();
    editor->close();
    runTask(std::move(task));
    EXPECT_TRUE(editor->state().sharedDevices.empty());
}

}  // namespace
}  // namespace korvala
