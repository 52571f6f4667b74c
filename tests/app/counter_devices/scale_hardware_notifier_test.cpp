/*
 * Drives the scale notifier and its providers against a fake TCP scale, and compares the states
 * that listeners hear. Each state is flattened to one line of text, so a whole connect sequence
 * can be checked as a list, order included. The adapter reports a connection, a raw frame and a
 * reading as separate steps, and each shows up as its own state. The provider test goes one level
 * up and checks that a changed configuration replaces both adapter and notifier.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>

#include "domain/hardware/hardware_config.h"
#include "domain/hardware/scale_hardware_notifier.h"
#include "infrastructure/hardware/serial_scale_adapter.h"
#include "infrastructure/hardware/tcp_scale_adapter.h"
#include "platform/serial_port.h"
#include "platform/shared_preferences.h"
#include "providers/hardware_providers.h"
#include "providers/scale_providers.h"
#include "support/fake_scale.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::FakeScale;

// A dash stands for an absent reading, frame or error, so a missing reading cannot be confused
// with a weight of 0.
QString describe(const ScaleHardwareState& state) {
    return QStringLiteral("%1 reading=%2 frame=%3 error=%4")
        .arg(state.connected ? "connected" : "offline")
        .arg(state.reading ? QString::number(state.reading->grams) : QStringLiteral("-"))
        .arg(state.rawFrame.value_or(QStringLiteral("-")))
        .arg(state.error ? state.error->text() : QStringLiteral("-"));
}

class StateLog {
public:
    explicit StateLog(ScaleHardwareNotifier& notifier)
        : subscription_(notifier.addListener([this](const ScaleHardwareState& state) { states.append(describe(state)); })) {}
    // Runs the event loop until at least count states are in, and returns false after 60 seconds.
    // It returns as soon as the count is reached, so a surplus state that comes later needs a
    // further wait to be seen.
    bool waitFor(qsizetype count) {
        return QTest::qWaitFor([&] { return states.size() >= count; }, 60'000);
    }
    QStringList states;

private:
    // Declared after states on purpose: members are built in order and destroyed in reverse, so
    // the list exists before the listener can first fire and outlives the subscription.
    ListenerSubscription subscription_;
};

TEST(ScaleHardwareStateTest, CopyWithKeepsValuesAndClearsTheError) {
    ScaleHardwareState state;
    ScaleReading reading;
    reading.grams = 500;
    state = state.copyWith({.reading = reading, .connected = true});
    // The reading is not named here and must survive: the scale is offline, yet its last 500 g
    // stay visible.
    state = state.copyWith({.error = HardwareFailure(QStringLiteral("SCALE_READ_FAILED"), QStringLiteral("x")), .connected = false});
    EXPECT_EQ(describe(state), QStringLiteral("offline reading=500 frame=- error=SCALE_READ_FAILED: x"));
    // The error works the other way round from the other fields: a copy that does not name it
    // drops it, so any later update clears an old failure.
    state = state.copyWith({.rawFrame = QStringLiteral("0.500kg")});
    EXPECT_EQ(describe(state), QStringLiteral("offline reading=500 frame=0.500kg error=-"));
}

TEST(ScaleHardwareNotifierTest, ConnectOutcomesLandInTheState) {
    QTcpServer refused;
    ASSERT_TRUE(refused.listen(QHostAddress::LocalHost, 0));
    const quint16 refusedPort = refused.serverPort();
    // Listening on port 0 obtained a free port; closing it again leaves a number where nobody
    // listens, so connecting there is refused at once.
    refused.close();
    FakeScale scale({"0.250kg\n"});
    // The connection stays open after the script, otherwise an offline state with a read error
    // would follow the reading.
    scale.setClosesAfterScript(false);
    ASSERT_TRUE(scale.listen());

    struct Case {
        const char* name;
        // A factory rather than an adapter, so each row's adapter is built only when its turn
        // comes in the loop.
        std::function<std::shared_ptr<IScaleAdapter>()> adapter;
        QStringList states;
    };
    const std::vector<Case> cases{
        {"unconfigured", [] { return std::make_shared<UnconfiguredScaleAdapter>(); },
         {"offline reading=- frame=- error=-",
          "offline reading=- frame=- error=SCALE_NOT_CONFIGURED: Terazi IP ve port ayarı yapılmamış."}},
        {"refused",
         [&] {
             return std::make_shared<TcpScaleAdapter>(
                 TcpScaleAdapter::Settings{QStringLiteral("127.0.0.1"), refusedPort, QStringLiteral("kg")},
                 SystemClock::instance());
         },
         {"offline reading=- frame=- error=-",
          QStringLiteral("offline reading=- frame=- error=SCALE_CONNECT_FAILED: Teraziye bağlanılamadı (127.0.0.1:%1): Connection refused")
              .arg(refusedPort)}},
        {"reachable",
         [&] {
             return std::make_shared<TcpScaleAdapter>(
                 TcpScaleAdapter::Settings{QStringLiteral("127.0.0.1"), scale.port(), QStringLiteral("kg")},
                 SystemClock::instance());
         },
         {"offline reading=- frame=- error=-", "connected reading=- frame=- error=-",
          "connected reading=- frame=0.250kg error=-", "connected reading=250 frame=0.250kg error=-"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto notifier = std::make_shared<ScaleHardwareNotifier>(item.adapter());
        StateLog log(*notifier);
        notifier->startConnect();
        ASSERT_TRUE(log.waitFor(item.states.size()));
        // A short extra wait lets a surplus state arrive, which the exact list comparison then
        // catches.
        QTest::qWait(20);
        EXPECT_EQ(log.states, item.states);
        notifier->dispose();
    }
}

TEST(ScaleHardwareNotifierTest, AClosingScaleGoesOfflineAndAReconnectClearsTheError) {
    FakeScale scale({"1.000kg\n"});
    ASSERT_TRUE(scale.listen());
    auto notifier = std::make_shared<ScaleHardwareNotifier>(std::make_shared<TcpScaleAdapter>(
        TcpScaleAdapter::Settings{QStringLiteral("127.0.0.1"), scale.port(), QStringLiteral("kg")}, SystemClock::instance()));
    StateLog log(*notifier);
    notifier->startConnect();
    // Five states: the initial offline one, connected, the frame, the reading, and offline again
    // once the scale closes. The comparison skips the first.
    ASSERT_TRUE(log.waitFor(5));
    EXPECT_EQ(log.states.mid(1), (QStringList{
                                     "connected reading=- frame=- error=-",
                                     "connected reading=- frame=1.000kg error=-",
                                     "connected reading=1000 frame=1.000kg error=-",
                                     "offline reading=1000 frame=1.000kg error=SCALE_READ_FAILED: Terazi bağlantısı kapandı.",
                                 }));
    // The new script has to be in place before the reconnect, since the fake scale plays it to the
    // next connection.
    scale.setScript({"2.000kg\n"});
    scale.setClosesAfterScript(false);
    notifier->startConnect();
    ASSERT_TRUE(log.waitFor(8));
    // The first state after the reconnect has lost its error but still shows 1000 g and the old
    // frame; both are replaced only as new data comes in, the frame before the reading.
    EXPECT_EQ(log.states.mid(5), (QStringList{
                                     "connected reading=1000 frame=1.000kg error=-",
                                     "connected reading=1000 frame=2.000kg error=-",
                                     "connected reading=2000 frame=2.000kg error=-",
                                 }));
    // Numbering goes on across the reconnect of the same adapter: the 1.000kg line was 1, so the
    // 2.000kg line is 2.
    EXPECT_EQ(notifier->state().reading->sequence, 2);
    notifier->dispose();
}

class ScaleProvidersTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the preferences file is placed through the fixture's
        // file().
        TempDirTest::SetUp();
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }
    std::shared_ptr<SharedPreferences> preferences_;
};

TEST_F(ScaleProvidersTest, AConfigurationChangeRebuildsAdapterAndNotifier) {
    FakeScale scale({"0.100kg\n"});
    scale.setClosesAfterScript(false);
    ASSERT_TRUE(scale.listen());
    // The serial provider gets an empty port list, so the test does not depend on the ports of the
    // machine it runs on.
    ProviderContainer container({sharedPreferencesProvider.overrideWithValue(preferences_),
                                 serialPortsProvider.overrideWithValue(std::make_shared<TermiosSerialPortProvider>(QStringList{}))});

    const auto first = container.read(scaleHardwareProvider.notifier);
    EXPECT_NE(dynamic_cast<UnconfiguredScaleAdapter*>(first->adapter().get()), nullptr);
    // The test never calls startConnect here; reading the provider is enough to set a connection
    // attempt going.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->state().error.has_value(); }, 60'000));
    EXPECT_EQ(first->state().error->code(), QStringLiteral("SCALE_NOT_CONFIGURED"));

    HardwareConfig config;
    config.scaleHost = QStringLiteral("127.0.0.1");
    config.scalePort = scale.port();
    saveHardwareConfig(*preferences_, config);
    // The configuration provider is invalidated after the save, so that the next read builds from
    // the stored values. The old notifier is still held by first, which allows its disposal to be
    // checked afterwards.
    container.invalidate(hardwareConfigProvider);
    const auto second = container.read(scaleHardwareProvider.notifier);
    EXPECT_TRUE(first->isDisposed());
    auto* tcp = dynamic_cast<TcpScaleAdapter*>(second->adapter().get());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->deviceId(), QStringLiteral("tcp-scale-127.0.0.1:%1").arg(scale.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state().reading.has_value(); }, 60'000));
    EXPECT_EQ(container.read(scaleHardwareProvider.state)->reading->grams, 100);

    // Host and port stay filled in, so the switch to the serial adapter comes from the connection
    // kind and not from missing TCP settings.
    config.scaleConnection = QStringLiteral("serial");
    config.scaleSerialPort = QStringLiteral("/dev/ttyS77");
    saveHardwareConfig(*preferences_, config);
    container.invalidate(hardwareConfigProvider);
    const auto third = container.read(scaleHardwareProvider.notifier);
    EXPECT_TRUE(second->isDisposed());
    // Disposing the notifier must take its adapter with it, or the old TCP connection would live
    // on beside the new one.
    EXPECT_TRUE(second->adapter()->isDisposed());
    auto* serial = dynamic_cast<SerialScaleAdapter*>(third->adapter().get());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->deviceId(), QStringLiteral("serial-scale-/dev/ttyS77"));
    // The port name is not in the empty list given above, so this connect ends in an error and the
    // notifier stays offline.
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->state().error.has_value(); }, 60'000));
    EXPECT_FALSE(third->state().connected);
}

}  // namespace
}  // namespace korvala
