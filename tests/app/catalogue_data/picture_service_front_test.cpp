/*
 * Tests how the picture service meets its network: which addresses it serves, whom it hears, and
 * how it treats connections before a valid request is known. The fixture starts a service with
 * short limits on loopback and reads the company's secret from the fake cloud, so that askSigned()
 * can make requests it accepts. Against it stand raw sockets that send garbage, stall or crowd the
 * service. Signed requests afterwards show that it still answers, and a changeable address list
 * shows it moving between interfaces.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/catalogue_data/product_pictures_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

using product_image_peers::signRequest;

const QString kManifest = QStringLiteral("/product-images/manifest");

TEST(PictureServiceAddresses, itListensOnlyOnTheShopsNetworksAndNeverTakesItselfForAPeer) {
    const struct {
        const char* address;
        bool isListening;
    } cases[] = {
        {"192.168.1.5", true}, {"10.20.30.40", true},  {"172.16.0.1", true},  {"169.254.7.7", true},
        {"fd12:3456::1", true}, {"fc00::1", true},     {"127.0.0.1", false},  {"8.8.8.8", false},
        {"100.64.0.1", false},  {"172.32.0.1", false}, {"fe80::1", false},    {"2001:db8::1", false},
        {"::1", false},         {"0.0.0.0", false},    {"::ffff:192.168.1.5", true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.address);
        EXPECT_EQ(product_image_peers::isListeningAddress(QHostAddress(QString::fromLatin1(item.address))), item.isListening);
    }

    const QString scope = QString(64, u'a');
    // The same announcement, with matching scope and port, goes into all three calls, so the
    // sender's address alone decides.
    const QByteArray announcement = dumpJsonBytes(Json{{"kind", "korvala-product-images"}, {"scope", toStd(scope)}, {"port", 48731}});
    const QList<QHostAddress> own{QHostAddress(QStringLiteral("192.168.1.5")), QHostAddress(QStringLiteral("fd12::5"))};
    EXPECT_FALSE(product_image_peers::admittedSender(announcement, QHostAddress(QStringLiteral("192.168.1.5")), scope, 48731,
                                                     product_image_peers::isAnnouncingAddress, own))
        << "its own broadcast heard back";
    // A socket serving both IP versions reports an IPv4 sender in this form, so it has to be
    // recognised as the same own address.
    EXPECT_FALSE(product_image_peers::admittedSender(announcement, QHostAddress(QStringLiteral("::ffff:192.168.1.5")), scope,
                                                     48731, product_image_peers::isAnnouncingAddress, own));
    EXPECT_TRUE(product_image_peers::admittedSender(announcement, QHostAddress(QStringLiteral("192.168.1.6")), scope, 48731,
                                                    product_image_peers::isAnnouncingAddress, own));
}

// What a raw client got from the service before the connection ended.
struct RawOutcome {
    bool isClosed = false;
    QByteArray received;
};

// Sends `first`, then `chunk` again and again (when not empty) until the service closes, or
// `within` ends.
RawOutcome sendRaw(const QHostAddress& to, quint16 port, const QByteArray& first, const QByteArray& chunk, int within) {
    QTcpSocket socket;
    RawOutcome outcome;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { outcome.received += socket.readAll(); });
    // Each write that drains asks for the next, which keeps the stream going without a loop. The
    // bound of four chunks stops the socket's buffer from growing when the service no longer
    // reads.
    QObject::connect(&socket, &QTcpSocket::bytesWritten, [&] {
        if (!chunk.isEmpty() && socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() < 4 * chunk.size())
            socket.write(chunk);
    });
    socket.connectToHost(to, port);
    // Waits for the connection first, because a socket that has not connected yet is not to be
    // taken for one the service closed. On a timeout isClosed stays false.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000)) return outcome;
    socket.write(first);
    if (!chunk.isEmpty()) socket.write(chunk);
    outcome.isClosed = QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, within);
    // Bytes can still lie in the buffer after the connection has ended.
    outcome.received += socket.readAll();
    return outcome;
}

class PictureServiceFrontTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
    }
    // A computer serving on 127.0.0.1 (or the addresses `listen` gives) with short limits.
    std::unique_ptr<PictureComputer> serving(std::function<QList<QHostAddress>()> listen = {}) {
        port_ = freePort();
        ProductImagePeerService::Options options = lanOptions(QHostAddress::LocalHost, port_, port_, freePort(), freePort());
        if (listen) options.listenAddresses = std::move(listen);
        // The head limit is what ends silent and unfinished requests here. The limit for the whole
        // exchange is longer than the 10 seconds sendRaw() is given, so a close seen within that
        // time does not come from it.
        options.limits.serving.head = std::chrono::milliseconds(400);
        options.limits.serving.whole = std::chrono::milliseconds(20000);
        auto computer = std::make_unique<PictureComputer>(file(QStringLiteral("b")), cloud_, std::move(options));
        runTask(computer->service->start(FakeCloud::kCompanyId));
        EXPECT_TRUE(computer->service->isLanOn());
        // The same secret the service checks against; askSigned() signs with it.
        secret_ = cloud_.pictures().secretOf(FakeCloud::kCompanyId).toUtf8();
        return computer;
    }
    // Each signed for an earlier second: the same signature twice would be a replay.
    HttpAnswer askSigned(PictureComputer& computer, const QString& path, const QHostAddress& to = QHostAddress::LocalHost) {
        // The count is taken off the current second: at second 1000 the first three requests are
        // signed for 1000, 999 and 998. The signature also covers method and path, and the time
        // comes from the computer's own clock, so both sides agree on it.
        const std::int64_t now = computer.clock.now().epochMilliseconds() / 1000 - signedCount_++;
        const QUrl url(QStringLiteral("http://%1:%2%3").arg(to.toString()).arg(port_).arg(path));
        return askOnce(network_, "GET", url, {{ProductImagePeerService::kPeerTokenHeader, signRequest(secret_, "GET", path, now)}});
    }

    FakeCloud cloud_;
    QNetworkAccessManager network_;
    quint16 port_ = 0;
    QByteArray secret_;
    int signedCount_ = 0;
};

// Strangers that never finish, stream without end or declare a body are cut off with no
// answer, before anything past the head's cap is read.
TEST_F(PictureServiceFrontTest, aRequestIsRefusedFromItsHeadAndNothingPastItsCapIsRead) {
    auto b = serving();
    // 64 KB is 10000 in hexadecimal, which is the size line that makes the chunked case below well
    // formed.
    const QByteArray garbage(64 * 1024, 'x');
    const QByteArray longHeader = "GET /product-images/manifest HTTP/1.1\r\nX-Pad: " + QByteArray(17 * 1024, 'a') + "\r\n\r\n";
    const struct {
        const char* what;
        QByteArray first;
        QByteArray chunk;  // sent without end when not empty
        QByteArray answer;  // the start of the answer; empty: none; "?": either (it may be cut by the stream)
    } cases[] = {
        {"garbage without end", {}, garbage, {}},
        {"64 KB of garbage once", garbage, {}, {}},
        {"a head over its cap", longHeader, {}, {}},
        {"a head that never ends", "GET /product-images/manifest HTTP/1.1\r\nHost: till\r\n", {}, {}},
        {"a silent connection", {}, {}, {}},
        {"a length of 10^15 and a body without end",
         "GET /product-images/manifest HTTP/1.1\r\nContent-Length: 1000000000000000\r\n\r\n", garbage, {}},
        {"a chunked body without end", "GET /product-images/manifest HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + garbage + "\r\n", {}},
        {"a length that is no number", "GET /product-images/manifest HTTP/1.1\r\nContent-Length: x\r\n\r\n", {}, {}},
        {"not HTTP", "HELLO\r\n\r\n", {}, {}},
        {"unsigned, then a stream", "GET /product-images/manifest HTTP/1.1\r\n\r\n", garbage, "?"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        const RawOutcome outcome = sendRaw(QHostAddress::LocalHost, port_, item.first, item.chunk, 10000);
        EXPECT_TRUE(outcome.isClosed);
        if (item.answer.isEmpty()) {
            EXPECT_TRUE(outcome.received.isEmpty()) << outcome.received.left(80).toStdString();
        } else if (item.answer == "?") {
            EXPECT_TRUE(outcome.received.isEmpty() || outcome.received.startsWith("HTTP/1.1 404 "));
        }
        // The service has to let go of its side too, or connections left over from one case would
        // weigh on the next.
        EXPECT_TRUE(QTest::qWaitFor([&] { return b->service->openConnections() == 0; }, 5000));
    }
    EXPECT_EQ(askSigned(*b, kManifest).status, 200) << "the service still answers";
}

TEST_F(PictureServiceFrontTest, manyIdleConnectionsDoNotKeepASignedRequestOut) {
    auto b = serving();
    const QByteArray picture("a real picture");
    // The id is derived from the picture's bytes, so the file has to be stored under this very id
    // to be found by it.
    const QString id = pictureIdOf(picture);
    writeBytes(b->picture(id), picture);

    // Two hundred idle strangers: forty addresses of five connections each.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int index = 0; index < 200; ++index) {
        auto socket = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + index / 5)), 0));
        socket->connectToHost(QHostAddress::LocalHost, port_);
        idle.push_back(std::move(socket));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.cbegin(), idle.cend(),
                               [](const auto& socket) { return socket->state() != QAbstractSocket::ConnectingState; });
        },
        10000));
    EXPECT_LE(b->service->openConnections(), 32);

    // Sent while the idle sockets are still held, so it has to get a place although strangers have
    // filled the service.
    const HttpAnswer answered = askSigned(*b, QStringLiteral("/product-images/") + id);
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(answered.body, picture);
    EXPECT_EQ(askSigned(*b, kManifest).status, 200);

    // One address opening ever more connections holds four at most.
    std::vector<std::unique_ptr<QTcpSocket>> greedy;
    for (int index = 0; index < 20; ++index) {
        auto socket = std::make_unique<QTcpSocket>();
        // An address not used by the idle group, so its count starts from zero.
        ASSERT_TRUE(socket->bind(QHostAddress(QStringLiteral("127.0.1.1")), 0));
        socket->connectToHost(QHostAddress::LocalHost, port_);
        greedy.push_back(std::move(socket));
    }
    const auto stillOpen = [&] {
        return std::count_if(greedy.cbegin(), greedy.cend(),
                             [](const auto& socket) { return socket->state() != QAbstractSocket::UnconnectedState; });
    };
    // The closing reaches these sockets through the event loop, so the count has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stillOpen() <= 4; }, 10000)) << stillOpen();
    EXPECT_LE(b->service->openConnections(), 32);
}

TEST_F(PictureServiceFrontTest, theServiceMovesWithTheInterfacesItIsGiven) {
    // Captured by reference and declared before the service, so the list can be changed under it
    // and outlives it.
    QList<QHostAddress> listed{QHostAddress(QStringLiteral("127.0.0.1"))};
    auto b = serving([&listed] { return listed; });
    const QHostAddress first(QStringLiteral("127.0.0.1"));
    const QHostAddress second(QStringLiteral("127.0.0.2"));
    EXPECT_EQ(b->service->listeningAddresses(), QList<QHostAddress>{first});
    EXPECT_EQ(askSigned(*b, kManifest, first).status, 200);
    // Status 0 stands for no HTTP answer at all, as distinct from a refusal by the service.
    EXPECT_EQ(askSigned(*b, kManifest, second).status, 0) << "nothing listens there";

    listed = {second};
    // Makes the service take the current list: it opens the new address and closes the one no
    // longer given, on the same port.
    b->service->refreshAddresses();
    EXPECT_EQ(b->service->listeningAddresses(), QList<QHostAddress>{second});
    EXPECT_EQ(askSigned(*b, kManifest, second).status, 200);
    EXPECT_EQ(askSigned(*b, kManifest, first).status, 0);

    listed = {};
    b->service->refreshAddresses();
    EXPECT_TRUE(b->service->listeningAddresses().isEmpty()) << "no shop network, no service";
    EXPECT_EQ(askSigned(*b, kManifest, second).status, 0);
}

}  // namespace
}  // namespace korvala::testing
