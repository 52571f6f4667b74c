/*
 * Checks how the hardware providers turn stored settings into a payment terminal adapter and a
 * card service, and that device identity and the device registry work from the same preferences. A
 * test saves a configuration, invalidates the provider that reads it, and then reads the dependent
 * providers, which must come back rebuilt. The preferences live in a temporary directory, and the
 * journal provider is replaced by one that yields a null pointer, so no database is needed.
 */
#include <gtest/gtest.h>

#include "domain/hardware/hardware_config.h"
#include "domain/hardware/hardware_device_repository.h"
#include "domain/services/device_manager.h"
#include "infrastructure/hardware/serial_payment_terminal_adapter.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "providers/hardware_providers.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

class HardwareProvidersTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }

    // The container reads the same preferences object that the test writes to, so saved settings
    // reach the providers without reopening the file.
    std::unique_ptr<ProviderContainer> container() {
        return std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            sharedPreferencesProvider.overrideWithValue(preferences_),
            // The journal is not reached here: no payment is made.
            terminalPaymentJournalProvider.overrideWith([](Ref&) { return std::shared_ptr<TerminalPaymentJournal>(); }),
        });
    }

    std::shared_ptr<SharedPreferences> preferences_;
};

TEST_F(HardwareProvidersTest, TheAdapterFollowsTheTerminalConfiguration) {
    struct Case {
        const char* name;
        std::function<void(HardwareConfig&)> edit;
        // Names the adapter type expected for the case; address, vendor and protocol are compared
        // just for the tcp and serial kinds.
        const char* kind;
        QString address;
        QString vendor;
        QString protocol;
    };
    const std::vector<Case> cases{
        {"nothing stored", [](HardwareConfig&) {}, "unconfigured", {}, {}, {}},
        {"blank host", [](HardwareConfig& config) { config.posHost = QStringLiteral("  "); }, "unconfigured", {}, {}, {}},
        {"bridge", [](HardwareConfig& config) { config.posHost = QStringLiteral(" 10.0.0.8 "); config.posPort = 4200; },
         "tcp", QStringLiteral("10.0.0.8:4200"), QStringLiteral("generic"), QStringLiteral("vendor_sdk")},
        {"serial without vendor and protocol",
         [](HardwareConfig& config) {
             config.posConnection = QStringLiteral("serial");
             config.posSerialPort = QStringLiteral("COM3");
             config.posBaudRate = 115200;
             config.posVendor.clear();
             config.posProtocol.clear();
         },
         "serial", QStringLiteral("COM3@115200"), QStringLiteral("pax"), QStringLiteral("pax_d230")},
        {"serial without a port",
         [](HardwareConfig& config) {
             config.posConnection = QStringLiteral("serial");
             config.posHost = QStringLiteral("10.0.0.8");
         },
         "unconfigured", {}, {}, {}},
    };
    // One container serves all cases, so each case also checks the change from the previous
    // configuration and not just a first build.
    auto providers = container();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        HardwareConfig config;
        item.edit(config);
        saveHardwareConfig(*preferences_, config);
        // Asking exists() first matters because read() would build the service; in the first pass
        // there is none and the old one is null. Holding the old pointer also keeps that service
        // alive, so a new one cannot appear at the same address and pass for the old.
        const auto oldService = providers->exists(physicalCardPaymentServiceProvider)
                                    ? providers->read(physicalCardPaymentServiceProvider)
                                    : nullptr;
        // Saving alone changes nothing for providers that are already built. Invalidating the
        // configuration is enough: the adapter and the service are not invalidated by name, yet
        // both must follow it.
        providers->invalidate(hardwareConfigProvider);
        const auto adapter = providers->read(paymentTerminalAdapterProvider);
        EXPECT_NE(providers->read(physicalCardPaymentServiceProvider), oldService);
        // The real type of the adapter selects the branch, and each branch then checks the
        // expected kind, so an adapter of the wrong type fails whatever its settings hold.
        if (const auto* tcp = dynamic_cast<const TcpPaymentTerminalAdapter*>(adapter.get())) {
            EXPECT_STREQ(item.kind, "tcp");
            EXPECT_EQ(tcp->settings().host + ':' + QString::number(tcp->settings().port), item.address);
            EXPECT_EQ(tcp->settings().vendor, item.vendor);
            EXPECT_EQ(tcp->settings().protocol, item.protocol);
        } else if (const auto* serial = dynamic_cast<const SerialPaymentTerminalAdapter*>(adapter.get())) {
            EXPECT_STREQ(item.kind, "serial");
            EXPECT_EQ(serial->settings().serialPort + '@' + QString::number(serial->settings().baudRate), item.address);
            EXPECT_EQ(serial->settings().vendor, item.vendor);
            EXPECT_EQ(serial->settings().protocol, item.protocol);
        } else {
            EXPECT_NE(dynamic_cast<const UnconfiguredPaymentTerminal*>(adapter.get()), nullptr);
            EXPECT_STREQ(item.kind, "unconfigured");
        }
    }
}

TEST_F(HardwareProvidersTest, DeviceIdAndRegistryShareThePreferencesFile) {
    auto providers = container();
    const QString id = providers->read(deviceManagerProvider)->getDeviceId();
    // The id that the manager returns must already be stored under this key, in the preferences
    // object the test itself holds; otherwise another reader of the file would not find it.
    EXPECT_EQ(preferences_->getString(QStringLiteral("korvala_device_id")), id);
    // The registry reads from the same preferences, and the stored device id must not be taken for
    // a registered device.
    EXPECT_TRUE(providers->read(hardwareDeviceRepositoryProvider)->getAll().empty());
}

}  // namespace
}  // namespace korvala
