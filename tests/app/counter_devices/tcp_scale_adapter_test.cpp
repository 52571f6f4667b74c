/*
 * Runs the scale adapter against a scripted local server and compares what it emits with an
 * expected list of events. FakeScale sends its chunks to whoever connects, ScaleEventLog writes
 * each frame, reading, failure or end of the channels as one line, and connectAndWait returns the
 * failure, if there was one. Where a test keeps a log, it is attached before connecting, so that
 * early frames are not missed. The last test covers the adapter that stands in when no scale is
 * set up.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "infrastructure/hardware/tcp_scale_adapter.h"
#include "platform/timestamp.h"
#include "scale_test_support.h"
#include "support/fake_scale.h"

namespace korvala {
namespace {

using testing::connectAndWait;
using testing::FakeScale;
using testing::ScaleEventLog;

// The port is read at the call, so each test runs listen() on the scale first.
TcpScaleAdapter::Settings adapterSettingsFor(const FakeScale& scale, QString defaultUnit = QStringLiteral("kg")) {
    return {QStringLiteral("127.0.0.1"), scale.port(), std::move(defaultUnit)};
}

TEST(TcpScaleAdapterTest, LinesSplitAcrossPacketsAndCrLfFramesAreNumbered) {
    // The chunks break inside a number, so packets have to be joined before a line is read. CR and
    // LF each end a line, so "\r\n" gives the text frame and then an empty one.
    FakeScale scale({"ST,GS,+  1.2", "50kg\r\nUS,GS,  0.7", "30kg\r\nST,GS,\r\n"});
    // Keeping the connection open keeps the closing failure out of the expected events.
    scale.setClosesAfterScript(false);
    ASSERT_TRUE(scale.listen());
    ManualClock clock;
    TcpScaleAdapter adapter(adapterSettingsFor(scale), clock);
    ScaleEventLog log(adapter);
    EXPECT_EQ(connectAndWait(adapter), std::nullopt);
    ASSERT_TRUE(log.waitFor(8));
    // A reading carries its frame's number plus one: frame 2 gives reading #3. Empty frames and
    // the weightless 'ST,GS,' use up a number without giving a reading.
    EXPECT_EQ(log.events(), (QStringList{
                                "frame 0 'ST,GS,+  1.250kg'", "reading #1 1250 g", "frame 1 ''",
                                "frame 2 'US,GS,  0.730kg'", "reading #3 730 g unstable", "frame 3 ''",
                                "frame 4 'ST,GS,'", "frame 5 ''",
                            }));
    EXPECT_EQ(adapter.deviceId(), QStringLiteral("tcp-scale-127.0.0.1:%1").arg(scale.port()));
}

TEST(TcpScaleAdapterTest, BadUtf8IsReplacedAndTheLineStillWeighs) {
    // FF and FE cannot occur in UTF-8, and each becomes one U+FFFD. A lone LF leaves no empty
    // frame, so frames and readings alternate and the 501 g reading is at index 3.
    FakeScale scale({"ST,\xFF\xFE,0.500kg\n", "0.501kg\n"});
    scale.setClosesAfterScript(false);
    ASSERT_TRUE(scale.listen());
    TcpScaleAdapter adapter(adapterSettingsFor(scale), SystemClock::instance());
    ScaleEventLog log(adapter);
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    ASSERT_TRUE(log.waitFor(4));
    EXPECT_EQ(log.events()[0], QStringLiteral("frame 0 'ST,\uFFFD\uFFFD,0.500kg'"));
    EXPECT_EQ(log.events()[1], QStringLiteral("reading #1 500 g"));
    EXPECT_EQ(log.events()[3], QStringLiteral("reading #2 501 g"));
}

TEST(TcpScaleAdapterTest, ARefusedConnectionNamesHostAndPort) {
    QTcpServer closed;
    // Port 0 lets the system pick a free port; closing the server leaves a number on which nothing
    // listens.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TcpScaleAdapter adapter({QStringLiteral("127.0.0.1"), port, QStringLiteral("kg")}, SystemClock::instance());
    const std::optional<HardwareFailure> failure = connectAndWait(adapter);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), QStringLiteral("SCALE_CONNECT_FAILED"));
    EXPECT_TRUE(failure->message().startsWith(QStringLiteral("Teraziye bağlanılamadı (127.0.0.1:%1): ").arg(port)))
        << failure->message().toStdString();
    EXPECT_GT(failure->message().size(), QStringLiteral("Teraziye bağlanılamadı (127.0.0.1:%1): ").arg(port).size());
}

TEST(TcpScaleAdapterTest, AClosedConnectionIsReportedAndAReconnectContinuesTheSequence) {
    // The second line has no line end. The close completes it, so frame 1 and reading #2 come
    // before the failure.
    FakeScale scale({"1.000kg\n", "1.001kg"});
    ASSERT_TRUE(scale.listen());
    TcpScaleAdapter adapter(adapterSettingsFor(scale), SystemClock::instance());
    ScaleEventLog log(adapter);
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    const QString closedText = QStringLiteral("SCALE_READ_FAILED: Terazi bağlantısı kapandı.");
    ASSERT_TRUE(log.waitForEvent(closedText));
    EXPECT_EQ(log.events(), (QStringList{"frame 0 '1.000kg'", "reading #1 1000 g", "frame 1 '1.001kg'",
                                         "reading #2 1001 g", closedText}));

    scale.setScript({"2.000kg\n"});
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    EXPECT_EQ(scale.connectionCount(), 2);
    ASSERT_TRUE(log.waitFor(8));
    // The first connection left five events, so the second one's begin at index 5.
    EXPECT_EQ(log.events().mid(5, 3), (QStringList{"frame 2 '2.000kg'", "reading #3 2000 g", closedText}));
}

TEST(TcpScaleAdapterTest, ConnectTwiceKeepsOneConnectionAndDisposeEndsTheChannels) {
    FakeScale scale({"1.000kg\n"});
    scale.setClosesAfterScript(false);
    ASSERT_TRUE(scale.listen());
    TcpScaleAdapter adapter(adapterSettingsFor(scale), SystemClock::instance());
    ScaleEventLog log(adapter);
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    ASSERT_EQ(connectAndWait(adapter), std::nullopt);
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(scale.connectionCount(), 1);
    adapter.dispose();
    scale.send("2.000kg\n");
    ASSERT_TRUE(log.waitForEvent(QStringLiteral("end")));
    // Gives a late frame or a read failure time to show up before the log is compared.
    QTest::qWait(50);
    EXPECT_EQ(log.events(), (QStringList{"frame 0 '1.000kg'", "reading #1 1000 g", "end"}));
}

TEST(UnconfiguredScaleAdapterTest, ConnectFailsAndTheChannelsEndAtOnce) {
    UnconfiguredScaleAdapter adapter;
    ScaleEventLog log(adapter);
    const std::optional<HardwareFailure> failure = connectAndWait(adapter);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text(), QStringLiteral("SCALE_NOT_CONFIGURED: Terazi IP ve port ayarı yapılmamış."));
    // The failure is only returned by connect; the log holds nothing but the end.
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("end")});
}

}  // namespace
}  // namespace korvala
