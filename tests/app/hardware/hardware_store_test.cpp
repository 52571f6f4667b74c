#include <gtest/gtest.h>

#include <QRegularExpression>

#include "domain/hardware/hardware_config.h"
#include "domain/services/device_manager.h"
#include "domain/services/sound_feedback_service.h"
#include "infrastructure/repositories/shared_preferences_hardware_device_repository.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::TempDirTest;

HardwareDevice device(const char* id, HardwareDeviceType type = HardwareDeviceType::scale) {
    HardwareDevice made;
    made.id = QString::fromLatin1(id);
    made.name = QString::fromLatin1(id).toUpper();
    made.type = type;
    made.connectionType = HardwareConnectionType::serial;
    return made;
}

QStringList idsOf(const std::vector<HardwareDevice>& devices) {
    QStringList ids;
    for (const HardwareDevice& stored : devices) ids.append(stored.id);
    return ids;
}

class HardwareStoreTest : public TempDirTest {
protected:
    std::shared_ptr<SharedPreferences> openPreferences() {
        return std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }
};

TEST_F(HardwareStoreTest, MissingAndEmptyTextReadAsAnEmptyRegistry) {
    auto preferences = openPreferences();
    SharedPreferencesHardwareDeviceRepository repository(preferences);
    EXPECT_TRUE(repository.getAll().empty());
    preferences->setString(QStringLiteral("hardware_device_registry_v1"), QString());
    EXPECT_TRUE(repository.getAll().empty());
}

TEST_F(HardwareStoreTest, ReplacesInPlaceAppendsAndDeletesUnknownIdsHarmlessly) {
    auto preferences = openPreferences();
    SharedPreferencesHardwareDeviceRepository repository(preferences);
    repository.save(device("scale-primary"));
    repository.save(device("payment-terminal-primary", HardwareDeviceType::paymentTerminal));
    repository.save(device("scanner", HardwareDeviceType::barcodeScanner));

    HardwareDevice renamed = device("scale-primary");
    renamed.name = QStringLiteral("Yeni terazi");
    repository.save(renamed);
    EXPECT_EQ(idsOf(repository.getAll()),
              QStringList({"scale-primary", "payment-terminal-primary", "scanner"}));
    EXPECT_EQ(repository.getAll().front().name, QStringLiteral("Yeni terazi"));

    const QString before = *preferences->getString(QStringLiteral("hardware_device_registry_v1"));
    repository.remove(QStringLiteral("no-such-device"));
    EXPECT_EQ(*preferences->getString(QStringLiteral("hardware_device_registry_v1")), before);

    repository.remove(QStringLiteral("payment-terminal-primary"));
    // A second handle on the file sees what was written.
    SharedPreferencesHardwareDeviceRepository reopened(openPreferences());
    EXPECT_EQ(idsOf(reopened.getAll()), QStringList({"scale-primary", "scanner"}));
}

TEST_F(HardwareStoreTest, AnUnreadableTextFailsEveryCallAndIsLeftIntact) {
    auto preferences = openPreferences();
    const QString key = QStringLiteral("hardware_device_registry_v1");
    for (const QString& text : {QStringLiteral(R"({"id":"x"})"), QStringLiteral("[{")}) {
        SCOPED_TRACE(text.toStdString());
        preferences->setString(key, text);
        SharedPreferencesHardwareDeviceRepository repository(preferences);
        EXPECT_THROW(repository.getAll(), ArgumentError);
        EXPECT_THROW(repository.save(device("scanner")), ArgumentError);
        EXPECT_THROW(repository.remove(QStringLiteral("scale-primary")), ArgumentError);
        EXPECT_EQ(*preferences->getString(key), text);
    }
}

TEST_F(HardwareStoreTest, AnUnreadableEntryIsLeftOutAndKeptByEveryWrite) {
    auto preferences = openPreferences();
    const QString key = QStringLiteral("hardware_device_registry_v1");
    const QString good = dumpJson(device("scale-primary").toJson());
    const QString printer = QStringLiteral(R"({"id":"p","name":"P","type":"printer","connection_type":"tcp","configuration":{}})");
    for (const QString& bad : {printer, QStringLiteral("42")}) {
        SCOPED_TRACE(bad.toStdString());
        preferences->setString(key, QStringLiteral("[") + bad + QStringLiteral(",") + good + QStringLiteral("]"));
        SharedPreferencesHardwareDeviceRepository repository(preferences);
        EXPECT_EQ(idsOf(repository.getAll()), QStringList{"scale-primary"});
        repository.save(device("scanner", HardwareDeviceType::barcodeScanner));
        repository.remove(QStringLiteral("scale-primary"));
        // A device with the unreadable entry's id is another entry; the unreadable one stays.
        repository.remove(QStringLiteral("p"));
        EXPECT_EQ(idsOf(repository.getAll()), QStringList{"scanner"});
        const Json stored = parseJson(*preferences->getString(key));
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(dumpJson(stored[0]), bad);
    }
}

TEST_F(HardwareStoreTest, ConfigurationDefaultsFlagsAndTrimmedSave) {
    auto preferences = openPreferences();
    const HardwareConfig defaults = HardwareConfig::fromPreferences(*preferences);
    EXPECT_EQ(defaults, HardwareConfig{});
    EXPECT_EQ(defaults.scaleConnection, QStringLiteral("tcp"));
    EXPECT_EQ(defaults.scalePort, 4001);
    EXPECT_EQ(defaults.posPort, 4100);
    EXPECT_EQ(defaults.posVendor, QStringLiteral("generic"));
    EXPECT_EQ(defaults.posProtocol, QStringLiteral("vendor_sdk"));
    EXPECT_FALSE(defaults.hasScale());
    EXPECT_FALSE(defaults.hasPosBridge());

    struct FlagCase {
        const char* name;
        HardwareConfig config;
        bool hasScale;
        bool hasPosBridge;
    };
    HardwareConfig serialScaleWithHostOnly;
    serialScaleWithHostOnly.scaleConnection = QStringLiteral("serial");
    serialScaleWithHostOnly.scaleHost = QStringLiteral("10.0.0.9");
    HardwareConfig blankPosHost;
    blankPosHost.posHost = QStringLiteral("   ");
    HardwareConfig serialBoth;
    serialBoth.scaleConnection = QStringLiteral("serial");
    serialBoth.scaleSerialPort = QStringLiteral("COM4");
    serialBoth.posConnection = QStringLiteral("serial");
    serialBoth.posSerialPort = QStringLiteral("COM3");
    HardwareConfig tcpBoth;
    tcpBoth.scaleHost = QStringLiteral("10.0.0.9");
    tcpBoth.posHost = QStringLiteral("10.0.0.8");
    for (const FlagCase& item : std::vector<FlagCase>{{"serial scale, host only", serialScaleWithHostOnly, false, false},
                                                      {"blank terminal host", blankPosHost, false, false},
                                                      {"both serial", serialBoth, true, true},
                                                      {"both tcp", tcpBoth, true, true}}) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.config.hasScale(), item.hasScale);
        EXPECT_EQ(item.config.hasPosBridge(), item.hasPosBridge);
    }

    HardwareConfig edited;
    edited.scaleHost = QStringLiteral("  192.168.1.20 ");
    edited.posSerialPort = QStringLiteral(" COM3 ");
    edited.posHost = QStringLiteral("\t10.0.0.8 ");
    edited.scaleParity = QStringLiteral(" even ");
    edited.posPort = 5100;
    saveHardwareConfig(*preferences, edited);

    const HardwareConfig reread = HardwareConfig::fromPreferences(*openPreferences());
    EXPECT_EQ(reread.scaleHost, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(reread.posSerialPort, QStringLiteral("COM3"));
    EXPECT_EQ(reread.posHost, QStringLiteral("10.0.0.8"));
    EXPECT_EQ(reread.scaleParity, QStringLiteral(" even "));
    EXPECT_EQ(reread.posPort, 5100);
    EXPECT_EQ(openPreferences()->keys().size(), 16);
    EXPECT_EQ(openPreferences()->getInt(QStringLiteral("hardware_scale_baud_rate")), 9600);
}

TEST_F(HardwareStoreTest, DeviceIdTakesAnOlderKeyOverOnceAndRemovesThem) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;
        const char* expected;  // nullptr: a new UUID
    };
    const std::vector<Case> cases{
        {"current key kept trimmed", {{"korvala_device_id", "  dev-1  "}, {"device_uuid", "old"}}, "dev-1"},
        {"first older key", {{"device_uuid", " u-1 "}, {"sync_v4_device_id", "s-1"}}, "u-1"},
        {"second older key", {{"brimelano_device_id", "b-1"}, {"sync_v4_device_id", "s-1"}}, "b-1"},
        {"only the sync key", {{"sync_v4_device_id", "s-1"}}, "s-1"},
        {"blank older key ends the search", {{"device_uuid", "  "}, {"brimelano_device_id", "b-1"}}, nullptr},
        {"blank current key", {{"korvala_device_id", " "}, {"sync_v4_device_id", "s-1"}}, "s-1"},
        {"nothing stored", {}, nullptr},
    };
    const QRegularExpression uuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QString path = file(QString::fromLatin1(item.name).replace(' ', '_') + QStringLiteral(".json"));
        auto preferences = std::make_shared<SharedPreferences>(path);
        for (const auto& [key, value] : item.stored) preferences->setString(QString::fromLatin1(key), QString::fromLatin1(value));
        const bool hadCurrent = preferences->getString(QStringLiteral("korvala_device_id")).value_or(QString()).trimmed().size() > 0;

        const QString id = DeviceManager(preferences).getDeviceId();
        if (item.expected != nullptr) {
            EXPECT_EQ(id, QString::fromLatin1(item.expected));
        } else {
            EXPECT_TRUE(uuidV4.match(id).hasMatch()) << id.toStdString();
        }
        SharedPreferences reopened(path);
        if (!hadCurrent) {
            EXPECT_EQ(reopened.getString(QStringLiteral("korvala_device_id")), id);
            for (const char* older : {"device_uuid", "brimelano_device_id", "sync_v4_device_id"}) {
                EXPECT_FALSE(reopened.contains(QString::fromLatin1(older))) << older;
            }
        }
        EXPECT_EQ(DeviceManager::resolveDeviceId(reopened), id);
    }
}

class RecordingSoundBackend final : public SoundBackend {
public:
    explicit RecordingSoundBackend(std::vector<std::uint32_t>& played) : played_(played) {}
    void messageBeep(std::uint32_t soundType) override { played_.push_back(soundType); }

private:
    std::vector<std::uint32_t>& played_;
};

// Puts the headless marker back however the test ends.
class PlatformVariable {
public:
    explicit PlatformVariable(const char* value) : saved_(qgetenv("QT_QPA_PLATFORM")) {
        value != nullptr ? qputenv("QT_QPA_PLATFORM", value) : qunsetenv("QT_QPA_PLATFORM");
    }
    ~PlatformVariable() {
        qputenv("QT_QPA_PLATFORM", saved_);
        SoundFeedbackService::setBackend(nullptr);
    }

private:
    QByteArray saved_;
};

TEST(SoundFeedback, PlaysEachSoundTypeUnlessHeadless) {
    std::vector<std::uint32_t> played;
    {
        const PlatformVariable headless("offscreen");
        SoundFeedbackService::setBackend(std::make_unique<RecordingSoundBackend>(played));
        SoundFeedbackService::playBeep();
        SoundFeedbackService::playSaleSuccess();
        EXPECT_TRUE(played.empty());
    }
    {
        const PlatformVariable onScreen("xcb");
        SoundFeedbackService::setBackend(std::make_unique<RecordingSoundBackend>(played));
        SoundFeedbackService::playBeep();
        SoundFeedbackService::playSaleSuccess();
        EXPECT_EQ(played, (std::vector<std::uint32_t>{0, 0x40}));
    }
}

QStringList* capturedLines = nullptr;
void captureDebug(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (capturedLines != nullptr) capturedLines->append(text);
}

TEST(SoundFeedback, MissingSystemBeepLogsOnceAndStaysSilent) {
    QStringList lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    WindowsMessageBeepBackend backend;
    backend.messageBeep(0);
    backend.messageBeep(0x40);
    qInstallMessageHandler(previous);
    capturedLines = nullptr;
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("[SoundFeedbackService] Windows MessageBeep hatası:")));
}

}  // namespace
}  // namespace korvala
