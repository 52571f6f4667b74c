/*
 * Runs the serial scale adapter on a pseudo-terminal, with the test playing the scale at the other
 * end. The checks look at the result from outside: the termios settings on the device, the number
 * of open handles on it, and the events the adapter emits. Wrapper ports that throw on close or on
 * a read bring in driver failures while real handles stay in play. Across the tests the rule is
 * that a failed or ended connection leaves no handle behind and the adapter can connect again.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "infrastructure/hardware/serial_scale_adapter.h"
#include "platform/serial_port.h"
#include "platform/timestamp.h"
#include "scale_test_support.h"
#include "support/pty_pair.h"

namespace korvala {
namespace {

using testing::connectAndWait;
using testing::PtyPair;
using testing::ScaleEventLog;

// Opens the device a second time to read its settings, without making it the controlling terminal
// and without blocking. The handle is closed before returning, so it does not add to a later
// portHandleCount.
termios settingsOf(const QString& path) {
    termios options{};
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    tcgetattr(fd, &options);
    ::close(fd);
    return options;
}

// Fields not set here keep the defaults of Settings. The baud rate of 19200 is what the first test
// expects back as B19200.
SerialScaleAdapter::Settings settingsFor(const PtyPair& pty, QString parity = QStringLiteral("none")) {
    SerialScaleAdapter::Settings settings;
    settings.serialPort = pty.slavePath();
    settings.baudRate = 19200;
    settings.parity = std::move(parity);
    return settings;
}

std::shared_ptr<SerialPortProvider> portsFor(const PtyPair& pty) {
    return std::make_shared<TermiosSerialPortProvider>(QStringList{pty.slavePath()});
}

TEST(SerialScaleAdapterTest, TheSettingsAreAppliedToThePort) {
    struct Case {
        const char* parity;
        bool isOdd;
    };
    // A pseudo-terminal keeps the odd flag but always clears the parity-enable one.
    const std::vector<Case> cases{{"none", false}, {"odd", true}, {"even", false}, {"ODD", false}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.parity);
        PtyPair pty;
        ASSERT_TRUE(pty.isValid());
        SerialScaleAdapter adapter(settingsFor(pty, QString::fromLatin1(item.parity)), portsFor(pty), SystemClock::instance());
        ASSERT_EQ(connectAndWait(adapter), std::nullopt);
        const termios options = settingsOf(pty.slavePath());
        EXPECT_EQ(options.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(options.c_cflag & CSTOPB, tcflag_t(0));
        EXPECT_EQ((options.c_cflag & PARODD) != 0, item.isOdd);
        EXPECT_EQ(options.c_cflag & CRTSCTS, tcflag_t(0));
        EXPECT_EQ(cfgetispeed(&options), speed_t(B19200));
        EXPECT_EQ(adapter.deviceId(), QStringLiteral("serial-scale-") + pty.slavePath());
        // One handle while connected and none straight after disconnect, with no wait between: the
        // release is synchronous.
        EXPECT_EQ(pty.portHandleCount(), 1);
        adapter.disconnect();
        EXPECT_EQ(pty.portHandleCount(), 0);
    }
}

TEST(SerialScaleAdapterTest, ChunkedInputGivesLinesInOrder) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    SerialScaleAdapter adapter(settingsFor(pty), portsFor(pty), SystemClock::instance());
    ScaleEventLog log(adapter);
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    // The first cut falls inside a number and the second between CR and LF, so both the line and
    // the line ending have to be put together across reads.
    pty.sendChunks({"ST,GS,+0.2", "50kg\r", "\nUS,GS,+0.251kg\r\n"});
    ASSERT_TRUE(log.waitFor(6));
    // An empty frame yields no reading but still uses up a sequence number: the first weight is 1,
    // the blank after its CR takes 2, and the next weight is 3.
    EXPECT_EQ(log.events(), (QStringList{"frame 0 'ST,GS,+0.250kg'", "reading #1 250 g", "frame 1 ''",
                                         "frame 2 'US,GS,+0.251kg'", "reading #3 251 g unstable", "frame 3 ''"}));
    // The port is read only: nothing is ever written to the scale.
    EXPECT_TRUE(pty.received().isEmpty());
}

TEST(SerialScaleAdapterTest, APortThatCannotBeSetUpFailsAndIsReleased) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    SerialScaleAdapter::Settings settings = settingsFor(pty);
    // Not a rate the port layer supports, so the connect fails on the settings of a port that does
    // exist. The handle count at the end shows that nothing stays open.
    settings.baudRate = 12345;
    SerialScaleAdapter adapter(settings, portsFor(pty), SystemClock::instance());
    const std::optional<HardwareFailure> failure = connectAndWait(adapter);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), QStringLiteral("SCALE_SERIAL_CONNECT_FAILED"));
    EXPECT_EQ(failure->message(), pty.slavePath() + QStringLiteral(" seri terazisine bağlanılamadı: unsupported baud rate 12345"));
    EXPECT_EQ(pty.portHandleCount(), 0);
}

TEST(SerialScaleAdapterTest, AnUnknownPortFailsWithThePortLayersOwnError) {
    const QString missing = QStringLiteral("/dev/korvala-no-such-port");
    SerialScaleAdapter::Settings settings;
    settings.serialPort = missing;
    // An empty port list makes any name unknown.
    SerialScaleAdapter adapter(settings, std::make_shared<TermiosSerialPortProvider>(QStringList{}), SystemClock::instance());
    struct Outcome {
        bool isDone = false;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    // connectAndWait does not fit here: it catches HardwareFailure, while this failure comes
    // through as the port layer's SerialPortError and would end there as a timeout.
    auto run = [](SerialScaleAdapter* target, std::shared_ptr<Outcome> result) -> QCoro::Task<> {
        try {
            co_await target->connect();
        } catch (const SerialPortError& error) {
            result->error = error.message();
        }
        result->isDone = true;
    };
    QCoro::Task<> task = run(&adapter, outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->isDone; }, 60'000));
    EXPECT_EQ(outcome->error, QStringLiteral("no such port: ") + missing);
}

// A real pty port whose close or first read fails, as a driver's may.
class FlakyPort final : public SerialPort {
public:
    FlakyPort(std::unique_ptr<SerialPort> port, bool failsClose, std::shared_ptr<int> readFailures)
        : port_(std::move(port)), failsClose_(failsClose), readFailures_(std::move(readFailures)) {}
    const QString& name() const override { return port_->name(); }
    void open(SerialAccess access) override { port_->open(access); }
    void configure(const SerialPortSettings& settings) override { port_->configure(settings); }
    void discardInput() override { port_->discardInput(); }
    qint64 writeNonBlocking(const QByteArray& bytes) override { return port_->writeNonBlocking(bytes); }
    QByteArray readAvailable() override {
        // The bytes are taken from the real port before the failure is decided, so those of a
        // refused read are gone and do not turn up in the next one.
        QByteArray bytes = port_->readAvailable();
        // An empty read does not use up a failure; the count drops only when data was there to be
        // lost.
        if (!bytes.isEmpty() && *readFailures_ > 0) {
            --*readFailures_;
            throw SerialPortError(QStringLiteral("read refused"));
        }
        return bytes;
    }
    int readHandle() const override { return port_->readHandle(); }
    void close() override {
        // Throws before the wrapped port is closed, so its handle stays open until port_ is
        // destroyed. That lets the disconnect test tell whether the adapter lets go of the port
        // object even after a failed close.
        if (failsClose_) throw SerialPortError(QStringLiteral("close refused"));
        port_->close();
    }

private:
    std::unique_ptr<SerialPort> port_;
    const bool failsClose_;
    const std::shared_ptr<int> readFailures_;
};

// Hands out a new FlakyPort for each lookup, all sharing one failure counter. With a count of 1
// the first connection's read fails, and the port opened by the next connect reads normally.
class FlakyPorts final : public SerialPortProvider {
public:
    FlakyPorts(QString path, bool failsClose, int readFailures = 0)
        : ports_(QStringList{path}), failsClose_(failsClose), readFailures_(std::make_shared<int>(readFailures)) {}
    QStringList listPorts() const override { return ports_.listPorts(); }
    std::unique_ptr<SerialPort> portByName(const QString& name) const override {
        return std::make_unique<FlakyPort>(ports_.portByName(name), failsClose_, readFailures_);
    }

private:
    TermiosSerialPortProvider ports_;
    const bool failsClose_;
    const std::shared_ptr<int> readFailures_;
};

TEST(SerialScaleAdapterTest, DisconnectRunsEveryStepWhenOneFails) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    SerialScaleAdapter adapter(settingsFor(pty), std::make_shared<FlakyPorts>(pty.slavePath(), true),
                               SystemClock::instance());
    ScaleEventLog log(adapter);
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    ASSERT_EQ(pty.portHandleCount(), 1);

    QStringList warnings;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture; it reaches
    // the local list through this static pointer.
    static QStringList* captured = nullptr;
    captured = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { captured->append(message); });
    adapter.disconnect();
    // Restored before the checks, so later messages no longer go to a list that ends with this
    // test.
    qInstallMessageHandler(previous);

    EXPECT_EQ(warnings, QStringList{QStringLiteral("[ScaleService] Port close error: close refused")});
    // Released all the same, and no reader is left to hear the scale.
    EXPECT_EQ(pty.portHandleCount(), 0);
    // Sent while disconnected: a reader left over from the first connection would log it during
    // the wait that follows.
    pty.send("1.000kg\n");
    QTest::qWait(50);
    EXPECT_TRUE(log.events().isEmpty());

    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    pty.send("1.000kg\n");
    ASSERT_TRUE(log.waitFor(2));
    // Still number 1, since the adapter handled no line before this connection.
    EXPECT_EQ(log.events()[1], QStringLiteral("reading #1 1000 g"));
}

TEST(SerialScaleAdapterTest, AFailedReadIsReportedAndTheNextConnectOpensThePortAgain) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    SerialScaleAdapter adapter(settingsFor(pty), std::make_shared<FlakyPorts>(pty.slavePath(), false, 1),
                               SystemClock::instance());
    ScaleEventLog log(adapter);
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    pty.send("1.000kg\n");
    // A failed read gives a single error event, with neither a frame nor a reading for the line it
    // lost.
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("SCALE_SERIAL_READ_FAILED: Seri terazi okunamadı: read refused")});

    // Connects again without a disconnect in between, so the read failure itself must have left
    // the adapter ready for a new connection. The single handle checked next shows that the failed
    // port was released.
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    EXPECT_EQ(pty.portHandleCount(), 1);
    pty.send("2.000kg\n");
    ASSERT_TRUE(log.waitFor(3));
    // Sequence 1 shows that the refused read did not use up a number. The 1.000kg line was lost
    // with it and does not come back.
    EXPECT_EQ(log.events().mid(1), (QStringList{"frame 0 '2.000kg'", "reading #1 2000 g"}));
}

}  // namespace
}  // namespace korvala
