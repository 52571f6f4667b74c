/*
 * Drives the hardware device registry through notifier_ and checks where each operation leaves its
 * mark: the shown state, the device store, the repository's printer rows and routes, and the
 * mirrored scale and terminal addresses. Tests that use the notifier set the migration flag, call
 * start(), then run one task at a time to its end with runTask(). The conversion test skips all
 * that and turns devices into repository rows and back. Steps within a test build on what earlier
 * ones left behind, so their order matters.
 */
#include <gtest/gtest.h>

#include "registry_fixture.h"

namespace korvala::testing {
namespace {

using RegistryOperationsTest = RegistryTest;

HardwareDevice scale(const char* id, const char* host) {
    return makeDevice(QString::fromLatin1(id), HardwareDeviceType::scale, HardwareConnectionType::tcp,
                      Json{{"host", host}});
}

HardwareDevice terminal(const char* id, const char* host) {
    return makeDevice(QString::fromLatin1(id), HardwareDeviceType::paymentTerminal, HardwareConnectionType::tcp,
                      Json{{"host", host}});
}

// Renders the list in its own order, such as "s1=off s2=on", so one comparison covers which
// devices exist and which are active. An empty list gives an empty string, as the last removal
// step expects.
QString activeFlags(const std::vector<HardwareDevice>& devices) {
    QStringList flags;
    for (const HardwareDevice& device : devices) {
        flags << device.id + QLatin1Char('=') +
                     (HardwareDeviceOperations::isActiveNonPrinter(device) ? QStringLiteral("on") : QStringLiteral("off"));
    }
    return flags.join(QLatin1Char(' '));
}

// The pointer leads into the caller's vector and is valid only while that vector is alive and
// unchanged. It is null when no id matches; the steps below dereference it at once, so their
// device must still be listed.
const HardwareDevice* find(const std::vector<HardwareDevice>& devices, const QString& id) {
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const HardwareDevice& d) { return d.id == id; });
    return found == devices.end() ? nullptr : &*found;
}

TEST_F(RegistryOperationsTest, OneActiveDevicePerTypeAndTheMirrorFollowsIt) {
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    start();
    // `flags` is the activeFlags() text expected after the operation, `log` the mirror lines
    // written by this step alone, empty when the mirror must not be touched.
    struct Step {
        const char* name;
        std::function<QCoro::Task<void>()> run;
        QString flags;
        QStringList log;
    };
    const std::vector<Step> steps = {
        {"the only scale is active and mirrored", [&] { return notifier_->save(scale("s1", "10.0.0.1")); }, "s1=on",
         {"config scale=10.0.0.1 pos="}},
        {"a second scale is stored off, nothing written",
         [&] { return notifier_->save(scale("s2", "10.0.0.2")); }, "s1=on s2=off", {}},
        {"an edit keeps the stored flag whatever it says",
         [&] {
             HardwareDevice edited = scale("s2", "10.0.0.22");
             edited.configuration["isActive"] = true;
             return notifier_->save(edited);
         },
         "s1=on s2=off", {}},
        {"activating the second turns the first off", [&] { return notifier_->activate(scale("s2", "10.0.0.22")); },
         "s1=off s2=on", {"config scale=10.0.0.22 pos="}},
        {"a terminal has its own active one", [&] { return notifier_->save(terminal("t1", "10.0.1.1")); },
         "s1=off s2=on t1=on", {"config scale=10.0.0.22 pos=10.0.1.1"}},
        {"removing the active scale promotes the other",
         [&] { return notifier_->remove(*find(shown(), QStringLiteral("s2"))); }, "s1=on t1=on",
         {"config scale=10.0.0.1 pos=10.0.1.1"}},
        {"removing the only scale clears its address",
         [&] { return notifier_->remove(*find(shown(), QStringLiteral("s1"))); }, "t1=on", {"config scale= pos=10.0.1.1"}},
        {"removing the only terminal clears its address",
         [&] { return notifier_->remove(*find(shown(), QStringLiteral("t1"))); }, "", {"config scale= pos="}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        log_.clear();
        runTask(step.run());
        // The shown state and the store must both match, so an operation that updates only one of
        // them fails here.
        EXPECT_EQ(activeFlags(shown()), step.flags);
        EXPECT_EQ(activeFlags(store_->getAll()), step.flags);
        EXPECT_EQ(log_.filter(QStringLiteral("config")), step.log);
    }
    EXPECT_FALSE(hardwareConfig().hasScale());
    EXPECT_FALSE(hardwareConfig().hasPosBridge());
    // Removing the terminal clears its address but leaves this value in place.
    EXPECT_EQ(hardwareConfig().posPort, 4100);
}

// Shows what a device loses on its way through a row. Bluetooth and windows share the
// windowsSpooler transport, serial and tcp share tcp, yet each reads back as itself, so the row
// must carry the original connection as well. Status shrinks to a test outcome, so offline returns
// as error and testing as unverified.
TEST_F(RegistryOperationsTest, PrinterRowsInBothDirections) {
    struct Case {
        const char* name;
        HardwareDevice device;
        PrinterTransportKind transport;
        // Ready gives true, error and offline give false, and no value stands for a printer
        // without a verdict (unverified or testing).
        std::optional<bool> outcome;
        HardwareConnectionType readConnection;
        HardwareDeviceStatus readStatus;
        Json capabilities;
    };
    auto printer = [](HardwareDeviceType type, HardwareConnectionType connection, HardwareDeviceStatus status,
                      Json config) {
        HardwareDevice device = makeDevice(QStringLiteral("p"), type, connection, std::move(config));
        device.status = status;
        device.lastMessage = QStringLiteral("mesaj");
        return device;
    };
    using T = HardwareDeviceType;
    using C = HardwareConnectionType;
    using S = HardwareDeviceStatus;
    using P = PrinterTransportKind;
    const Json receiptDefaults{{"paperWidthMm", 58}, {"printableWidthDots", 384}, {"raster", true},
                               {"cutter", false},    {"cashDrawer", false}};
    // The dots agree with width and resolution: 50 mm at 203 dpi is 50 * 203 / 25.4 = 399.6,
    // stored as 400, and the 60 mm case gives 479.5, stored as 480. That case also passes dpi as
    // text and expects a number.
    const Json labelDefaults{{"dpi", 203}, {"mediaWidthMm", 50}, {"mediaHeightMm", 30}, {"gapMm", 2},
                             {"autoDetectGap", false}, {"printableWidthDots", 400}, {"direction", 0}, {"raster", true}};
    const std::vector<Case> cases = {
        {"tcp ready", printer(T::receiptPrinter, C::tcp, S::ready, Json::object()), P::tcp, true, C::tcp, S::ready,
         receiptDefaults},
        {"windows error", printer(T::receiptPrinter, C::windows, S::error, Json::object()), P::windowsSpooler, false,
         C::windows, S::error, receiptDefaults},
        {"bluetooth reads back as itself", printer(T::receiptPrinter, C::bluetooth, S::unverified, Json::object()),
         P::windowsSpooler, std::nullopt, C::bluetooth, S::unverified, receiptDefaults},
        {"embedded, offline reads as error", printer(T::receiptPrinter, C::embedded, S::offline, Json::object()),
         P::embedded, false, C::embedded, S::error, receiptDefaults},
        {"cloud, testing reads as unverified", printer(T::labelPrinter, C::cloud, S::testing, Json::object()),
         P::cloudRelay, std::nullopt, C::cloud, S::unverified, labelDefaults},
        {"serial goes over tcp and stays serial", printer(T::receiptPrinter, C::serial, S::ready, Json::object()), P::tcp,
         true, C::serial, S::ready, receiptDefaults},
        {"80 mm paper", printer(T::receiptPrinter, C::tcp, S::ready, Json{{"paperWidth", 80}, {"autoCut", true}}), P::tcp,
         true, C::tcp, S::ready,
         Json{{"paperWidthMm", 80}, {"printableWidthDots", 576}, {"raster", true}, {"cutter", true}, {"cashDrawer", false}}},
        {"60 mm label", printer(T::labelPrinter, C::tcp, S::ready, Json{{"labelWidthMm", 60}, {"dpi", "203"}}), P::tcp,
         true, C::tcp, S::ready,
         Json{{"dpi", 203}, {"mediaWidthMm", 60}, {"mediaHeightMm", 30}, {"gapMm", 2}, {"autoDetectGap", false},
              {"printableWidthDots", 480}, {"direction", 0}, {"raster", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrinterDeviceProfile row = toPrinterProfile(c.device, clock_.now());
        EXPECT_EQ(row.transport, c.transport);
        EXPECT_EQ(row.lastTestSucceeded, c.outcome);
        EXPECT_EQ(row.capabilities, c.capabilities);
        // Routes are not kept in the row; fromPrinterProfile gets them as a separate argument and
        // lists them under activeFor.
        EXPECT_FALSE(row.transportConfig.contains("activeFor"));
        const HardwareDevice back = fromPrinterProfile(row, {PrintDocumentKind::receipt});
        EXPECT_EQ(back.connectionType, c.readConnection);
        EXPECT_EQ(back.status, c.readStatus);
        EXPECT_EQ(back.type, c.device.type);
        EXPECT_EQ(back.configuration["activeFor"], Json::array({"receipt"}));
        // The status read back decides where the message lands: an offline device with "mesaj" in
        // lastMessage returns with it in lastError instead.
        if (c.readStatus == S::error) {
            EXPECT_EQ(back.lastError, QStringLiteral("mesaj"));
            EXPECT_EQ(back.lastMessage, std::nullopt);
        } else {
            EXPECT_EQ(back.lastMessage, QStringLiteral("mesaj"));
        }
    }

    // A row of another program: usb reads as windows, missing capabilities as null keys.
    PrinterDeviceProfile usb = device(QStringLiteral("u"), PrinterLanguage::tspl, Json::object(), P::usb);
    usb.capabilities = Json::object();
    const HardwareDevice read = fromPrinterProfile(usb, {});
    EXPECT_EQ(read.connectionType, C::windows);
    EXPECT_TRUE(read.configuration["dpi"].is_null());
    EXPECT_EQ(read.configuration["language"], "tspl");

    // Only the leading "shared:" is cut off; the colon inside "owner:kasa" belongs to the hardware
    // id.
    const PrinterDeviceProfile shared =
        toPrinterProfile(makeDevice(QStringLiteral("shared:owner:kasa"), T::receiptPrinter, C::cloud), clock_.now());
    EXPECT_EQ(shared.transportConfig["hardwareId"], "owner:kasa");
}

TEST_F(RegistryOperationsTest, RoutesRefusalsAndSharedPrinters) {
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    start();
    const HardwareDevice label = makeDevice(QStringLiteral("etiket"), HardwareDeviceType::labelPrinter,
                                            HardwareConnectionType::tcp, Json{{"host", "10.0.0.5"}});
    // EXPECT_THROW looks at the type alone, so the inner catch checks the message and rethrows.
    EXPECT_THROW(
        {
            try {
                runTask(notifier_->setPrinterRoute(label, PrintDocumentKind::receipt));
            } catch (const StateError& error) {
                EXPECT_EQ(error.message(), QStringLiteral("Bu yazıcı bu belge türü için kullanılamaz."));
                throw;
            }
        },
        StateError);
    // A refused route must not store the printer either.
    EXPECT_FALSE(repository_->getDevice(QStringLiteral("etiket")).has_value());

    // With a kind that suits the printer, the same call stores the device and sets the route for
    // that one kind.
    runTask(notifier_->setPrinterRoute(label, PrintDocumentKind::orderLabel));
    EXPECT_EQ(routeOf(PrintDocumentKind::orderLabel), QStringLiteral("etiket"));
    EXPECT_EQ(routeOf(PrintDocumentKind::productLabel), std::nullopt);

    // Wrong in one respect at a time, so each refusal has a single cause: first the type, then
    // being offline.
    SharedHardwareDevice remote;
    remote.id = QStringLiteral("owner-1:kasa");
    remote.name = QStringLiteral("Depo yazıcısı");
    remote.type = HardwareDeviceType::scale;
    remote.connectionType = QStringLiteral("tcp");
    remote.online = true;
    remote.lastSeenAt = clock_.now();
    // Gives the refusal's text, or an empty string when the activation went through.
    auto refusal = [&](const SharedHardwareDevice& shared) {
        try {
            runTask(notifier_->activateSharedPrinter(shared));
        } catch (const StateError& error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal(remote), QStringLiteral("Bu ortak donanım henüz uzaktan kullanılamaz."));
    remote.type = HardwareDeviceType::receiptPrinter;
    remote.online = false;
    EXPECT_EQ(refusal(remote), QStringLiteral("Ortak yazıcının sahibi olan cihaz çevrimdışı."));
    EXPECT_EQ(repository_->getDevices().size(), 1u);

    remote.online = true;
    runTask(notifier_->activateSharedPrinter(remote));
    const PrinterDeviceProfile row = *repository_->getDevice(QStringLiteral("shared:owner-1:kasa"));
    EXPECT_EQ(row.transport, PrinterTransportKind::cloudRelay);
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ(row.transportConfig, (Json{{"hardwareId", "owner-1:kasa"}, {"ownerConnection", "tcp"}}));
    EXPECT_EQ(row.capabilities, (Json{{"paperWidthMm", 58}, {"printableWidthDots", 384}}));
    // Activation itself records a passed test; none was run here.
    EXPECT_EQ(row.lastTestSucceeded, true);
    EXPECT_EQ(row.lastTestMessage, QStringLiteral("Sahip cihaz üzerinden ortak kullanılıyor."));
    EXPECT_EQ(routeOf(PrintDocumentKind::receipt), QStringLiteral("shared:owner-1:kasa"));
}

TEST_F(RegistryOperationsTest, LabelSizesReachEveryLocalLabelPrinter) {
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    signIn();
    start();
    // Nothing to write: no write, no backup.
    runTask(notifier_->updateLabelPrinterDimensions(50, 10));
    settle();
    EXPECT_TRUE(profiles_.backups().isEmpty());

    HardwareDevice at203 = makeDevice(QStringLiteral("l203"), HardwareDeviceType::labelPrinter, HardwareConnectionType::tcp,
                                      Json{{"host", "10.0.0.1"}, {"labelGapMm", 3}});
    HardwareDevice at300 = makeDevice(QStringLiteral("l300"), HardwareDeviceType::labelPrinter,
                                      HardwareConnectionType::windows, Json{{"printerName", "Zebra"}, {"dpi", 300}});
    // A disabled printer must get the new size too, and must not be switched on by it.
    at300.enabled = false;
    // The rows go straight into the repository, past notifier_, so the update has to find them
    // there.
    repository_->saveDevice(toPrinterProfile(at203, clock_.now()));
    repository_->saveDevice(toPrinterProfile(at300, clock_.now()));
    PrinterDeviceProfile cloud = toPrinterProfile(
        makeDevice(QStringLiteral("shared:x"), HardwareDeviceType::labelPrinter, HardwareConnectionType::cloud),
        clock_.now());
    repository_->saveDevice(cloud);
    const Timestamp created = clock_.now();
    // Without this step createdAt and updatedAt would be equal, and a row rebuilt with a new
    // creation time would go unnoticed.
    clock_.advanceMilliseconds(60'000);

    struct Case {
        int width, height;
        int storedWidth, storedHeight, dots203, dots300;
    };
    // Sizes are clamped before they are stored: width 10 becomes 30 and 120 becomes 100, height 10
    // becomes 20 and 150 becomes 100. The dots are rounded from the stored width: 30 mm at 203 dpi
    // is 239.8, so 240, and 100 mm at 300 dpi is 1181.1, so 1181. The 50 mm case expects less than
    // its full width: 384 and 567 are what 48 mm gives.
    for (const Case& c : {Case{50, 10, 50, 20, 384, 567}, Case{120, 150, 100, 100, 799, 1181}, Case{10, 30, 30, 30, 240, 354}}) {
        SCOPED_TRACE(c.width);
        runTask(notifier_->updateLabelPrinterDimensions(c.width, c.height));
        const PrinterDeviceProfile row203 = *repository_->getDevice(QStringLiteral("l203"));
        const PrinterDeviceProfile row300 = *repository_->getDevice(QStringLiteral("l300"));
        EXPECT_EQ(row203.capabilities["mediaWidthMm"], c.storedWidth);
        EXPECT_EQ(row203.capabilities["mediaHeightMm"], c.storedHeight);
        EXPECT_EQ(row203.capabilities["printableWidthDots"], c.dots203);
        EXPECT_EQ(row300.capabilities["printableWidthDots"], c.dots300);
        EXPECT_EQ(row203.capabilities["gapMm"], 3);
        EXPECT_FALSE(row300.enabled);
        // The row keeps its creation time.
        EXPECT_EQ(row203.createdAt, created);
        EXPECT_EQ(row203.updatedAt, clock_.now());
    }
    // Compares the whole row, so even a new updatedAt on the shared printer would fail.
    EXPECT_EQ(*repository_->getDevice(QStringLiteral("shared:x")), cloud);
    settle();
    EXPECT_FALSE(profiles_.backups().isEmpty());
}

TEST_F(RegistryOperationsTest, RemovingARoutedPrinterMovesItsRoutesOrIsRefused) {
    preferences_->setBool(QStringLiteral("hardware_device_registry_migrated_v1"), true);
    start();
    const HardwareDevice first = makeDevice(QStringLiteral("a-kasa"), HardwareDeviceType::receiptPrinter,
                                            HardwareConnectionType::tcp, Json{{"host", "10.0.0.1"}});
    // Saving the first enabled receipt printer is enough to give it the receipt route.
    runTask(notifier_->save(first));
    EXPECT_EQ(routeOf(PrintDocumentKind::receipt), QStringLiteral("a-kasa"));

    auto refusal = [&](const HardwareDevice& printer) {
        try {
            runTask(notifier_->remove(printer));
        } catch (const AppError& error) {
            return error.message();
        }
        return QString();
    };
    // No other printer could take over the route, so the removal is refused and the row stays.
    EXPECT_EQ(refusal(first), QStringLiteral("Aktif bir yazdırma rotasında kullanılan cihaz silinemez."));
    EXPECT_TRUE(repository_->getDevice(QStringLiteral("a-kasa")).has_value());

    // A disabled printer is written and routes nothing.
    HardwareDevice second = makeDevice(QStringLiteral("b-kasa"), HardwareDeviceType::receiptPrinter,
                                       HardwareConnectionType::tcp, Json{{"host", "10.0.0.2"}});
    second.enabled = false;
    runTask(notifier_->save(second));
    EXPECT_EQ(routeOf(PrintDocumentKind::receipt), QStringLiteral("a-kasa"));
    // A disabled printer does not count as a replacement, so the answer is the same with b-kasa
    // stored.
    EXPECT_EQ(refusal(first), QStringLiteral("Aktif bir yazdırma rotasında kullanılan cihaz silinemez."));

    // Moves the route to b-kasa although the object passed still says enabled = false. The next
    // activate() brings it back to a-kasa, so that the removal has a route to hand over.
    runTask(notifier_->activate(second));
    EXPECT_EQ(routeOf(PrintDocumentKind::receipt), QStringLiteral("b-kasa"));
    runTask(notifier_->activate(first));
    // Empty text means the removal went through: b-kasa, once activated, is accepted as the
    // replacement.
    EXPECT_EQ(refusal(first), QString());
    EXPECT_EQ(routeOf(PrintDocumentKind::receipt), QStringLiteral("b-kasa"));
    EXPECT_EQ(idsOf(shown()), QStringList{"b-kasa"});
    EXPECT_EQ(shown().front().configuration["activeFor"], Json::array({"receipt"}));
}

}  // namespace
}  // namespace korvala::testing
