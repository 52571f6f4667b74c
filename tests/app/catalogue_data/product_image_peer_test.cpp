/*
 * Holds picture sharing between shop computers to its rules, from plain functions up to sockets on
 * loopback. The first three tests call the URI parser, the announcement check and the peer set
 * directly, with no network and, for the set, a clock moved by hand. The others use a fixture that
 * starts one fake cloud and builds picture computers against it; a computer's LAN side comes on
 * once its service is started with the company id. Requests then go from the test to a real
 * service, from a real service to a scripted peer, or between two real services.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTest>

#include "app/catalogue_data/product_pictures_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

using product_image_peers::admittedSender;
using product_image_peers::PeerSet;
using product_image_peers::signRequest;

// The parser forgives leading spaces, the case of the scheme and a third slash, but not the case
// of the digest: an upper-cased one yields no id here, although the HTTP side further down accepts
// it. The .gif row fails on its extension alone and the 63-character row on its length alone.
TEST(ProductPictureUri, sharedPicturesAreNamedByTheirDigestAndAnAllowedExtension) {
    const QString id = pictureIdOf("bytes");
    const QString upper = id.left(64).toUpper() + QStringLiteral(".jpg");
    const struct {
        QString text;
        std::optional<QString> id;
    } cases[] = {
        {QStringLiteral("device-image://") + id, id},
        {QStringLiteral("device-image:///") + id, id},
        {QStringLiteral("  DEVICE-IMAGE://") + id, id},
        {QStringLiteral("device-image:///") + upper, std::nullopt},
        {QStringLiteral("device-image://urun.jpg"), std::nullopt},
        {QStringLiteral("device-image://") + id.left(64) + QStringLiteral(".gif"), std::nullopt},
        {QStringLiteral("device-image://") + id.left(63) + QStringLiteral(".jpg"), std::nullopt},
        {QStringLiteral("file:///tmp/") + id, std::nullopt},
        {id, std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text.toStdString());
        EXPECT_EQ(ProductImagePeerService::imageIdFromUri(item.text), item.id);
    }
    // Only the scheme is looked at here, so "x" passes although it could not be an id. A true
    // answer therefore does not promise that imageIdFromUri returns anything.
    EXPECT_TRUE(ProductImagePeerService::isDeviceImageUri(QStringLiteral("  Device-Image://x")));
    EXPECT_FALSE(ProductImagePeerService::isDeviceImageUri(QStringLiteral("file:///x.jpg")));
}

// Announcements as they arrive, sender and bytes, against the production rule unless the
// loopback rule is named.
TEST(ProductPictureDiscovery, onlyTheShopsOwnAnnouncementsFromItsNetworkAdmitAPeer) {
    const QString scope = QString(64, u'a');
    // The port is passed as Json so that a row can send 48731 as text, which must be refused
    // although it reads the same. An empty ofScope means the shop's own scope; the row with 64 b's
    // has the same length and form, so only the comparison of scopes can refuse it.
    const auto announcement = [&](const Json& port, const char* kind = "korvala-product-images",
                                  const QString& ofScope = {}) {
        return dumpJsonBytes(Json{{"kind", kind}, {"scope", toStd(ofScope.isEmpty() ? scope : ofScope)}, {"port", port}});
    };
    const QByteArray good = announcement(48731);
    const struct {
        const char* what;
        QByteArray payload;
        QString sender;
        bool isLoopbackAllowed;
        bool isAdmitted;
    } cases[] = {
        {"a shop computer", good, "192.168.1.20", false, true},
        {"10/8", good, "10.1.2.3", false, true},
        {"172.16/12", good, "172.31.255.1", false, true},
        {"just outside 172.16/12", good, "172.32.0.1", false, false},
        {"link-local", good, "169.254.3.4", false, true},
        {"a public address", good, "8.8.8.8", false, false},
        {"loopback in production", good, "127.0.0.1", false, false},
        {"loopback when allowed", good, "127.0.0.1", true, true},
        {"another port", announcement(48730), "192.168.1.20", false, false},
        {"the port as text", announcement("48731"), "192.168.1.20", false, false},
        {"another kind", announcement(48731, "other"), "192.168.1.20", false, false},
        {"another shop", announcement(48731, "korvala-product-images", QString(64, u'b')), "192.168.1.20", false, false},
        {"malformed UTF-8", QByteArray("{\"kind\":\"korvala-product-images\xff\"}"), "192.168.1.20", false, false},
        {"not JSON", QByteArray("korvala-product-images"), "192.168.1.20", false, false},
        {"a JSON list", QByteArray("[1,2]"), "192.168.1.20", false, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        const auto rule = item.isLoopbackAllowed ? product_image_peers::isShopAddress : product_image_peers::isAnnouncingAddress;
        // The sender is handed in beside the payload because the announcement itself carries no
        // address. The port given here is the one the receiver expects, so an otherwise good
        // announcement of 48730 is refused.
        const auto admitted = admittedSender(item.payload, QHostAddress(item.sender), scope, 48731, rule);
        EXPECT_EQ(admitted.has_value(), item.isAdmitted);
        if (admitted) {
            EXPECT_EQ(admitted->toString(), item.sender);
        }
    }
}

TEST(ProductPictureDiscovery, thePeerSetHoldsSixteenAndForgetsSilentComputers) {
    ManualClock clock;
    PeerSet peers;
    // Fills the set to its exact capacity, with every peer heard at the same instant, so that
    // later only the refreshed one can differ in age.
    for (int i = 1; i <= PeerSet::kCapacity; ++i)
        EXPECT_TRUE(peers.note(QHostAddress(QStringLiteral("10.0.0.%1").arg(i)), clock.now()));
    EXPECT_FALSE(peers.note(QHostAddress(QStringLiteral("10.0.0.99")), clock.now()));
    EXPECT_TRUE(peers.note(QHostAddress(QStringLiteral("10.0.0.1")), clock.now())) << "a known peer is refreshed";

    clock.advanceMilliseconds(4 * 60 * 1000);
    peers.note(QHostAddress(QStringLiteral("10.0.0.2")), clock.now());
    clock.advanceMilliseconds(60 * 1000 + 1);
    const QList<QHostAddress> left = peers.current(clock.now());
    ASSERT_EQ(left.size(), 1) << "only the one heard within five minutes stays";
    EXPECT_EQ(left.front().toString(), QStringLiteral("10.0.0.2"));
    EXPECT_TRUE(peers.note(QHostAddress(QStringLiteral("10.0.0.99")), clock.now())) << "expiry made room";
}

// The exchange between two real services on 127.0.0.1.
class ProductPictureLanTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
        // cloud that does not listen.
        ASSERT_TRUE(cloud_.listen());
    }
    // The name becomes the computer's own path under the test's folder, so two computers in one
    // test need different names. They share the one cloud and with it the shop's secret.
    std::unique_ptr<PictureComputer> computer(const QString& name, ProductImagePeerService::Options options) {
        return std::make_unique<PictureComputer>(file(name), cloud_, std::move(options));
    }

    // Tests hold their computers as locals, so those are gone before the cloud they were built on
    // is destroyed.
    FakeCloud cloud_;
};

TEST_F(ProductPictureLanTest, theServiceAnswersOnlySignedRequestsOfTheShopForItsPictures) {
    const quint16 port = freePort();
    // After the address come, as the two-service test at the end pairs them, the port served, the
    // port expected of peers, the discovery port listened on and the one announced to.
    auto b = computer(QStringLiteral("b"), lanOptions(QHostAddress::LocalHost, port, port, freePort(), freePort()));
    runTask(b->service->start(FakeCloud::kCompanyId));
    ASSERT_TRUE(b->service->isLanOn());
    const QByteArray jpeg("jpeg bytes");
    const QByteArray png("png bytes");
    const QString jpegId = pictureIdOf(jpeg);
    const QString pngId = pictureIdOf(png, QStringLiteral("png"));
    writeBytes(b->picture(jpegId), jpeg);
    writeBytes(b->picture(pngId), png);
    // Each of these three breaks a different condition of the listing: an unfinished download, a
    // name that is not a digest, and a valid id that lies in a subfolder.
    writeBytes(b->picture(pictureIdOf("half") + QStringLiteral(".part")), "half");
    writeBytes(b->picture(QStringLiteral("8690000000011.jpg")), "barcode");
    writeBytes(b->picture(QStringLiteral("import/") + pictureIdOf("nested")), "nested");

    const QByteArray secret = cloud_.pictures().secretOf(FakeCloud::kCompanyId).toUtf8();
    QNetworkAccessManager network;
    // Seconds by b's own clock, so that the offsets below are measured against the time b keeps.
    const auto now = [&] { return b->clock.now().epochMilliseconds() / 1000; };
    // An empty optional sends no token header at all, which is a different case from sending a bad
    // one.
    const auto ask = [&](const QByteArray& verb, const QString& path, std::optional<QByteArray> token) {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (token) headers.append({ProductImagePeerService::kPeerTokenHeader, *token});
        return askOnce(network, verb, QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)), headers);
    };
    // An empty key selects the shop's secret. The path is part of what is signed, so a token made
    // for one path is refused on another.
    const auto signedFor = [&](const QString& path, std::int64_t offset = 0, const QByteArray& key = {}) {
        return signRequest(key.isEmpty() ? secret : key, "GET", path, now() + offset);
    };
    const QString manifest = QStringLiteral("/product-images/manifest");

    const HttpAnswer listed = ask("GET", manifest, signedFor(manifest));
    EXPECT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.contentType.startsWith("application/json"));
    const Json images = parseJson(listed.body).at("images");
    QStringList names;
    for (const Json& name : images) names << fromStd(name.get<std::string>());
    // Both lists are sorted so that the comparison does not depend on the order in which the
    // manifest names the pictures.
    names.sort();
    QStringList expected{jpegId, pngId};
    expected.sort();
    EXPECT_EQ(names, expected) << "no .part, barcode or nested file is offered";

    // Signed one second ahead so that it differs from the token already spent on the listing
    // above; with the same second it would be the same token and count as a replay. The table
    // sends it twice, so "first use" must stay before "replayed".
    const QByteArray once = signedFor(manifest, 1);
    // Status 400 appears only where the signature is good but the name is no picture id; the other
    // refusals are 404, like an absent picture. The POST and three-segment rows carry valid
    // signatures, so it is the verb and the path that are refused, not the token.
    const struct {
        const char* what;
        QByteArray verb;
        QString path;
        std::optional<QByteArray> token;
        int status;
    } cases[] = {
        {"no signature", "GET", manifest, std::nullopt, 404},
        {"another shop's secret", "GET", manifest, signedFor(manifest, 0, "other secret"), 404},
        {"signed for another path", "GET", manifest, signedFor(QStringLiteral("/product-images/") + jpegId), 404},
        {"stale", "GET", manifest, signedFor(manifest, -302), 404},
        {"from the future", "GET", manifest, signedFor(manifest, 302), 404},
        {"garbage", "GET", manifest, QByteArray("12.zz"), 404},
        {"first use", "GET", manifest, once, 200},
        {"replayed", "GET", manifest, once, 404},
        {"POST", "POST", manifest, signRequest(secret, "POST", manifest, now()), 404},
        {"three segments", "GET", QStringLiteral("/product-images/a/b"), signedFor(QStringLiteral("/product-images/a/b")), 404},
        {"not an id", "GET", QStringLiteral("/product-images/urun.jpg"), signedFor(QStringLiteral("/product-images/urun.jpg")), 400},
        {"a part file", "GET", QStringLiteral("/product-images/") + jpegId + QStringLiteral(".part"),
         signedFor(QStringLiteral("/product-images/") + jpegId + QStringLiteral(".part")), 400},
        {"an absent picture", "GET", QStringLiteral("/product-images/") + pictureIdOf("none"),
         signedFor(QStringLiteral("/product-images/") + pictureIdOf("none")), 404},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(ask(item.verb, item.path, item.token).status, item.status);
    }

    const QString upper = QStringLiteral("/product-images/") + jpegId.left(64).toUpper() + QStringLiteral(".jpg");
    // The token is signed for the upper-case path exactly as it is sent; the lower-casing concerns
    // the file lookup.
    const HttpAnswer shouted = ask("GET", upper, signedFor(upper));
    EXPECT_EQ(shouted.status, 200) << "the name is lower-cased before the lookup";
    EXPECT_EQ(shouted.contentType, "image/jpeg");
    EXPECT_EQ(shouted.body, jpeg);
    // The type follows the extension of the id: neither body is a real image, so the bytes could
    // not decide it.
    const QString pngPath = QStringLiteral("/product-images/") + pngId;
    const HttpAnswer picture = ask("GET", pngPath, signedFor(pngPath));
    EXPECT_EQ(picture.contentType, "image/png");
    EXPECT_EQ(picture.body, png);
}

// Downloads from a peer that lies, overflows or stalls: only a whole, matching picture is
// kept, and never with the cloud token on the wire.
TEST_F(ProductPictureLanTest, aPictureFromAPeerIsKeptOnlyWholeWithinItsCapAndTime) {
    const quint16 peerPort = freePort();
    RawPeer peer(peerPort);
    ASSERT_TRUE(peer.isListening());
    // The scripted peer's port goes in as the port expected of peers, so a's downloads and
    // manifest requests reach it.
    ProductImagePeerService::Options options = lanOptions(QHostAddress::LocalHost, freePort(), peerPort, freePort(), freePort());
    // Whole answers get limits no loaded machine reaches; the stalled peer meets tiny ones below.
    options.limits.picture = std::chrono::minutes(2);
    options.limits.manifest = std::chrono::minutes(2);
    auto a = computer(QStringLiteral("a"), options);
    runTask(a->service->start(FakeCloud::kCompanyId));
    ASSERT_TRUE(a->service->isLanOn());

    const qint64 cap = options.limits.pictureBytes;
    const QByteArray atCap(cap, 'x');
    const QByteArray overCap(cap + 1, 'x');
    // The oversized bodies carry ids that match their digests, so size alone can refuse them. In
    // the last row the declared 15 is the true length of the body, so only the digest is wrong.
    // The png ids give the second use of a body a file name of its own, otherwise the file left by
    // "exactly the cap" would already satisfy the next row.
    const struct {
        const char* what;
        QByteArray body;
        std::optional<qint64> declared;
        QString id;
        bool isKept;
    } cases[] = {
        {"exactly the cap", atCap, cap, pictureIdOf(atCap), true},
        {"the cap without a length", atCap, std::nullopt, pictureIdOf(atCap, QStringLiteral("png")), true},
        {"one byte over, declared", overCap, cap + 1, pictureIdOf(overCap), false},
        {"one byte over, undeclared", overCap, std::nullopt, pictureIdOf(overCap, QStringLiteral("png")), false},
        {"a wrong digest", QByteArray("not the picture"), 15, pictureIdOf("the picture"), false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        peer.answer(item.body, item.declared);
        EXPECT_EQ(runTask(a->service->download(QHostAddress::LocalHost, item.id, a->folder())), item.isKept);
        EXPECT_EQ(QFileInfo::exists(a->picture(item.id)), item.isKept);
        EXPECT_FALSE(QFileInfo::exists(a->picture(item.id + QStringLiteral(".part"))));
    }

    const qint64 manifestCap = options.limits.manifestBytes;
    const QByteArray listing = dumpJsonBytes(Json{{"images", Json::array({toStd(pictureIdOf("m"))})}});
    // Trailing spaces are legal in JSON, so the padding brings the listing to exactly the cap and
    // leaves its meaning alone. One more space, sent without a declared length, must then fail
    // while reading.
    const QByteArray fullManifest = listing + QByteArray(manifestCap - listing.size(), ' ');
    peer.answer(fullManifest, fullManifest.size(), "application/json");
    const auto received = runTask(a->service->fetchManifest(QHostAddress::LocalHost, std::chrono::seconds(5)));
    ASSERT_TRUE(received.has_value()) << "exactly 2 MiB of manifest is read";
    EXPECT_TRUE(received->contains(pictureIdOf("m")));
    peer.answer(fullManifest + ' ', std::nullopt, "application/json");
    EXPECT_FALSE(runTask(a->service->fetchManifest(QHostAddress::LocalHost, std::chrono::seconds(5))).has_value());

    peer.stall();
    ProductImagePeerService::Options hasty = lanOptions(QHostAddress::LocalHost, freePort(), peerPort, freePort(), freePort());
    hasty.limits.picture = std::chrono::milliseconds(300);
    hasty.limits.manifest = std::chrono::milliseconds(300);
    auto b = computer(QStringLiteral("b"), hasty);
    runTask(b->service->start(FakeCloud::kCompanyId));
    // Started after b's service is up, so it covers only the two stalled calls, about 600 ms at
    // their limits of 300 ms each. The wide bound leaves room for a slow machine.
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(runTask(b->service->download(QHostAddress::LocalHost, pictureIdOf("slow"), b->folder())));
    EXPECT_FALSE(runTask(b->service->fetchManifest(QHostAddress::LocalHost, std::chrono::milliseconds(300))).has_value());
    // Only a limit not kept lasts as long as a hang: the stalled peer never answers.
    EXPECT_LT(waited.elapsed(), 60'000) << "both ended at their limits";

    // Without this check the loop would pass on an empty list and prove nothing about the headers.
    ASSERT_FALSE(peer.heads().isEmpty());
    for (const QByteArray& head : peer.heads()) {
        EXPECT_FALSE(head.toLower().contains("authorization"));
        EXPECT_FALSE(head.contains(a->token.toUtf8()));
        EXPECT_FALSE(head.contains(b->token.toUtf8()));
        EXPECT_FALSE(head.contains(cloud_.pictures().secretOf(FakeCloud::kCompanyId).toUtf8())) << "the secret stays home";
    }
}

TEST_F(ProductPictureLanTest, anAnnouncementOverUdpMakesTheSenderAPeer) {
    const quint16 aDiscovery = freePort();
    const quint16 bDiscovery = freePort();
    const quint16 port = freePort();
    // The discovery ports are crossed, so each computer announces to the other. Both expect peers
    // to serve on port, but only b does, hence a admits b and b does not admit a.
    auto a = computer(QStringLiteral("a"), lanOptions(QHostAddress::LocalHost, freePort(), port, aDiscovery, bDiscovery));
    auto b = computer(QStringLiteral("b"), lanOptions(QHostAddress::LocalHost, port, port, bDiscovery, aDiscovery));
    runTask(a->service->start(FakeCloud::kCompanyId));
    runTask(b->service->start(FakeCloud::kCompanyId));
    // The wait keeps the event loop running, which lets the datagrams arrive, and returns as soon
    // as a peer is known.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !a->service->peers().isEmpty(); }, 60'000));
    ASSERT_EQ(a->service->peers().size(), 1);
    EXPECT_EQ(a->service->peers().front().toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(b->service->peers().isEmpty()) << "b's announcements carry its own port, a serves on another";
}

}  // namespace
}  // namespace korvala::testing
