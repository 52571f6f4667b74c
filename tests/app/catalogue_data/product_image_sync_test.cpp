/*
 * Runs the picture service against tills with real databases and a fake cloud, and checks what a
 * pass leaves in the product rows, the outbox, the picture folder and the cloud. One direction
 * turns local files into shared ids, rewrites the rows and uploads the bytes; the other finds rows
 * whose picture is missing and fetches it from peers, then from the cloud. The fixture keeps one
 * service per till and destroys them before the tills. Uploads can outlast the call that began
 * them, so tests settle the service before they look at the cloud. The last two tests drive the
 * service through a whole sync pass instead.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "platform/crypto.h"

#include "app/catalogue_data/product_pictures_fixture.h"
#include "app/legacy_sync/legacy_sync_fixture.h"

namespace korvala::testing {
namespace {

// Tills of one shop on real v66 files and the fake cloud, each with its picture service.
class ProductPictureSyncTest : public LegacySyncTest {
protected:
    // The key source is declared before the storage that is built with it, so it is destroyed
    // after it. The notices collect what the service reports through onNotice.
    struct Pictures {
        KeyFileSecretKeySource keys;
        std::shared_ptr<SecureTokenStorage> secrets;
        std::shared_ptr<ProductImagePeerService> service;
        QStringList notices;
    };

    // Builds the till's service on the first call and returns the same one afterwards, so options
    // given on a later call have no effect. The service is not started here; use started for that.
    ProductImagePeerService& pictures(Device& till, ProductImagePeerService::Options options = {}) {
        auto& held = pictures_[&till];
        if (held) return *held->service;
        held = std::make_unique<Pictures>(Pictures{KeyFileSecretKeySource(QDir(till.manager->getDatabasesPath()).filePath(
                                                       QStringLiteral("secure_storage.key"))),
                                                   nullptr, nullptr, {}});
        held->secrets = std::make_shared<SecureTokenStorage>(*till.preferences, held->keys);
        // These fields are overwritten whatever the caller passed, so each service works on its
        // own till's client, preferences and folder.
        options.client = till.client;
        options.preferences = till.preferences;
        options.secrets = held->secrets;
        options.supportDirectory = till.manager->getDatabasesPath();
        // The callback keeps a bare pointer to the holder. That works because the holder lives on
        // the heap behind a unique_ptr, so its address stays put when the map grows.
        Pictures* raw = held.get();
        options.onNotice = [raw](const QString& text) { raw->notices.append(text); };
        held->service = std::make_shared<ProductImagePeerService>(std::move(options));
        // A weak pointer keeps the token source from prolonging the client's life. Once the client
        // is gone the source answers with no token.
        std::weak_ptr<ApiClient> client = till.client;
        held->service->setAccessTokenSource([client]() -> std::optional<QString> {
            const auto alive = client.lock();
            return alive ? alive->jwtToken() : std::nullopt;
        });
        return *held->service;
    }
    // Each call runs start again, even on a service that already exists.
    ProductImagePeerService& started(Device& till, ProductImagePeerService::Options options = {}) {
        ProductImagePeerService& service = pictures(till, std::move(options));
        runTask(service.start(FakeCloud::kCompanyId));
        return service;
    }
    void TearDown() override {
        // The services hold their tills' client and preferences, and the map is keyed by till
        // address, so they must go before the base class takes the tills down.
        pictures_.clear();
        LegacySyncTest::TearDown();
    }
    static QString folderOf(Device& till) {
        return QDir(till.manager->getDatabasesPath()).filePath(QStringLiteral("product_images"));
    }
    // Writes the row by plain SQL, past the code that queues changes, so a product added here
    // starts with nothing in the outbox. The image address is stored exactly as given, leading
    // spaces included.
    static void addProduct(Device& till, const QString& id, const QString& imageUrl, int isDeleted = 0) {
        till.sql().rawInsert(QStringLiteral("INSERT INTO products (id, name, price, quantity, image_url, is_deleted, created_at, "
                                            "updated_at) VALUES (?, ?, 10, 1, ?, ?, 'x', 'x')"),
                             {id, QStringLiteral("Ürün ") + id, imageUrl, isDeleted});
    }
    static QString imageOf(Device& till, const QString& id) {
        return till.text(QStringLiteral("SELECT image_url FROM products WHERE id = ?"), {id});
    }
    // Counts queued changes of one product. As addProduct queues none, what is counted comes from
    // the picture service.
    static std::int64_t mutationsOf(Device& till, const QString& id) {
        return till.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_type = 'product' AND entity_id = ?"),
                          {id});
    }
    // Waits until no upload is under way, whether it succeeded or failed, so an empty count does
    // not mean that the cloud has the picture.
    void settle(ProductImagePeerService& service) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.uploadsInFlight() == 0; }, 60'000));
    }

    // Tests reach in here by till address for the notices or the shared service pointer, which
    // works only after pictures or started has made the entry.
    std::map<Device*, std::unique_ptr<Pictures>> pictures_;
};

TEST_F(ProductPictureSyncTest, localPicturesBecomeSharedOnceAndReachTheCloud) {
    Device& a = device();
    // Free ports: a start elsewhere on this machine may hold the shop's own.
    ProductImagePeerService& service = started(a, lanOptions(QHostAddress::LocalHost, freePort(), freePort(), freePort(), freePort()));
    const QString folder = folderOf(a);
    const QByteArray png("png picture");
    const QByteArray gif("gif picture");
    const QByteArray same("one photo for two products");
    writeBytes(folder + QStringLiteral("/form/photo.PNG"), png);
    writeBytes(folder + QStringLiteral("/anim.gif"), gif);
    writeBytes(folder + QStringLiteral("/same-1.jpg"), same);
    writeBytes(folder + QStringLiteral("/same-2.jpg"), same);
    const QString outside = file(QStringLiteral("elsewhere/secret.jpg"));
    writeBytes(outside, "not a shop picture");
    // The link lies inside the picture folder but leads to a file outside it. Its row must stay
    // unchanged, so the path as written is not enough to qualify a file.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.jpg")));
    const QString database = a.manager->getLegacyDatabasePath();

    // The file is called photo.PNG but its id ends in lower-case png. The GIF has no allowed
    // extension of its own and is shared under the default one, jpg.
    const QString pngUri = QStringLiteral("device-image://") + pictureIdOf(png, QStringLiteral("png"));
    const QString gifUri = QStringLiteral("device-image://") + pictureIdOf(gif);
    const QString sameUri = QStringLiteral("device-image://") + pictureIdOf(same);
    // Four rows change. The others are web addresses, inline data, a missing file, or files
    // outside the picture folder, and must keep their text to the letter.
    const struct {
        QString id;
        QString imageUrl;
        QString after;  // empty: unchanged
    } rows[] = {
        {QStringLiteral("p-png"), folder + QStringLiteral("/form/photo.PNG"), pngUri},
        {QStringLiteral("p-gif"), folder + QStringLiteral("/anim.gif"), gifUri},
        {QStringLiteral("p-same-1"), QStringLiteral("  ") + folder + QStringLiteral("/same-1.jpg"), sameUri},
        {QStringLiteral("p-same-2"), folder + QStringLiteral("/same-2.jpg"), sameUri},
        {QStringLiteral("p-https"), QStringLiteral("https://cdn.example/a.jpg"), {}},
        {QStringLiteral("p-http"), QStringLiteral("HTTP://cdn.example/a.jpg"), {}},
        {QStringLiteral("p-data"), QStringLiteral("data:image/png;base64,AAAA"), {}},
        {QStringLiteral("p-missing"), folder + QStringLiteral("/gone.jpg"), {}},
        {QStringLiteral("p-outside"), outside, {}},
        {QStringLiteral("p-link"), folder + QStringLiteral("/link.jpg"), {}},
        {QStringLiteral("p-database"), database, {}},
    };
    for (const auto& row : rows) addProduct(a, row.id, row.imageUrl);

    runTask(service.prepareLocalImages(a.db()));
    settle(service);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_EQ(imageOf(a, row.id), row.after.isEmpty() ? row.imageUrl : row.after);
        // One queued change for each rewritten row and none for the rest: an untouched product
        // must not travel to the other tills.
        EXPECT_EQ(mutationsOf(a, row.id), row.after.isEmpty() ? 0 : 1);
    }
    // The queued payload holds more than the new address: the name goes along with it, and
    // is_synced is 0.
    const Json payload = parseJson(a.text(QStringLiteral("SELECT payload FROM sync_outbox_v4 WHERE entity_id = 'p-png'")).toUtf8());
    EXPECT_EQ(payload.at("image_url"), toStd(pngUri));
    EXPECT_EQ(payload.at("is_synced"), 0);
    EXPECT_EQ(payload.at("name"), "Ürün p-png");
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files).size(), 0);
    for (const QString& uri : {pngUri, gifUri, sameUri}) {
        const QString id = *ProductImagePeerService::imageIdFromUri(uri);
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(id)));
        EXPECT_TRUE(cloud_.pictures().pictures().contains(id));
    }
    // Four rows but three uploads, because same-1 and same-2 have equal bytes, hence one digest
    // and one id.
    EXPECT_EQ(cloud_.requestsTo("POST", QStringLiteral("/api/v1/products/image")).size(), 3) << "one upload per picture";
    EXPECT_TRUE(a.preferences->getStringList(kPendingPictureUploadsKey).value_or(QStringList()).isEmpty());

    // The rewritten rows now hold shared ids instead of paths, so a second pass has nothing to
    // convert and the outbox stays at four.
    runTask(service.prepareLocalImages(a.db()));
    settle(service);
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4")), 4) << "a second pass changes nothing";
    EXPECT_EQ(cloud_.requestsTo("POST", QStringLiteral("/api/v1/products/image")).size(), 3);
}

TEST_F(ProductPictureSyncTest, anUploadTheStoreRefusedIsSentAgainByTheNextPass) {
    Device& a = device();
    // Free ports: a start elsewhere on this machine may hold the shop's own.
    ProductImagePeerService& service = started(a, lanOptions(QHostAddress::LocalHost, freePort(), freePort(), freePort(), freePort()));
    // The first upload sees 1 > 0 and gets the 503, leaving 0. The next sees 0 > 0, which is
    // false, and the empty result passes the request on to the cloud's normal answer.
    int refusals = 1;
    cloud_.route("POST", QStringLiteral("/api/v1/products/image"), [&](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        if (refusals-- > 0) return ScriptedResponse::json(503, R"({"error":"busy"})");
        return std::nullopt;
    });
    const QByteArray photo("a photo taken at the till");
    writeBytes(folderOf(a) + QStringLiteral("/p-1.jpg"), photo);
    addProduct(a, QStringLiteral("p-1"), folderOf(a) + QStringLiteral("/p-1.jpg"));
    const QString id = pictureIdOf(photo);

    runTask(service.prepareLocalImages(a.db()));
    settle(service);
    // The row already carries the shared id at this point, so the list in the preferences is what
    // remembers that the cloud still lacks the bytes.
    EXPECT_EQ(a.preferences->getStringList(kPendingPictureUploadsKey), QStringList{id});
    EXPECT_FALSE(cloud_.pictures().pictures().contains(id));

    runTask(service.prepareLocalImages(a.db()));
    settle(service);
    EXPECT_TRUE(cloud_.pictures().pictures().contains(id));
    EXPECT_TRUE(a.preferences->getStringList(kPendingPictureUploadsKey).value_or(QStringList()).isEmpty());
    // The retry sends only the picture. The product was rewritten in the first pass and must not
    // be queued a second time.
    EXPECT_EQ(mutationsOf(a, QStringLiteral("p-1")), 1);
}

// A lacks four pictures: one only b has, one b has damaged and c whole, one only the cloud has,
// and one of a deleted product.
TEST_F(ProductPictureSyncTest, missingPicturesComeFromTheFirstPeerThatDeliversThenFromTheCloud) {
    // One port for both b and c, since a asks its peers on a single port. They can share it
    // because c listens on 127.0.0.2.
    const quint16 port = freePort();
    const quint16 aDiscovery = freePort();
    Device& a = device(QStringLiteral("dev-a"));
    Device& b = device(QStringLiteral("dev-b"));
    Device& c = device(QStringLiteral("dev-c"));
    ProductImagePeerService& onA = started(a, lanOptions(QHostAddress::LocalHost, freePort(), port, aDiscovery, freePort()));
    ProductImagePeerService& onB = started(b, lanOptions(QHostAddress::LocalHost, port, port, freePort(), aDiscovery));
    ProductImagePeerService& onC =
        started(c, lanOptions(QHostAddress(QStringLiteral("127.0.0.2")), port, port, freePort(), aDiscovery));
    ASSERT_TRUE(onA.isLanOn() && onB.isLanOn() && onC.isLanOn());
    // Announced one at a time, each waited for, so that a knows b before c. That order puts b's
    // damaged copy in the way before c's whole one.
    onB.announce();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onA.peers().size() == 1; }, 60'000));
    onC.announce();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onA.peers().size() == 2; }, 60'000));

    const QByteArray onlyB("only b has it"), both("b's copy is damaged"), cloudOnly("only the cloud"), deleted("deleted");
    writeBytes(folderOf(b) + u'/' + pictureIdOf(onlyB), onlyB);
    // Stored under the id of the whole picture, so b offers it in good faith and only the digest
    // of the received bytes can show the damage.
    writeBytes(folderOf(b) + u'/' + pictureIdOf(both), "damaged bytes");
    writeBytes(folderOf(c) + u'/' + pictureIdOf(both), both);
    writeBytes(folderOf(b) + u'/' + pictureIdOf(deleted), deleted);
    cloud_.pictures().pictures()[pictureIdOf(cloudOnly)] = cloudOnly;
    addProduct(a, QStringLiteral("p-b"), QStringLiteral("device-image://") + pictureIdOf(onlyB));
    // Names the same picture as p-b with the scheme in capitals. It must count as one missing
    // picture, not two.
    addProduct(a, QStringLiteral("p-b-again"), QStringLiteral("DEVICE-IMAGE://") + pictureIdOf(onlyB));
    addProduct(a, QStringLiteral("p-both"), QStringLiteral("device-image:///") + pictureIdOf(both));
    addProduct(a, QStringLiteral("p-cloud"), QStringLiteral("device-image://") + pictureIdOf(cloudOnly));
    // The final 1 marks the product as deleted. As b does hold this picture, its absence on a
    // later shows that it was not asked for, not that it could not be found.
    addProduct(a, QStringLiteral("p-deleted"), QStringLiteral("device-image://") + pictureIdOf(deleted), 1);

    // Five rows give three pictures: p-b and p-b-again share one, and the deleted product's is
    // left out.
    EXPECT_EQ(runTask(onA.syncMissingImages(a.db())), 3);
    for (const QByteArray& bytes : {onlyB, both, cloudOnly}) {
        QFile stored(folderOf(a) + u'/' + pictureIdOf(bytes));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), bytes);
    }
    EXPECT_FALSE(QFileInfo::exists(folderOf(a) + u'/' + pictureIdOf(deleted)));
    EXPECT_EQ(cloud_.requestsTo("GET", QStringLiteral("/uploads/product-images/") + pictureIdOf(cloudOnly)).size(), 1);
    EXPECT_EQ(cloud_.requestsTo("GET", QStringLiteral("/uploads/product-images/") + pictureIdOf(both)).size(), 0)
        << "c delivered what b could not";

    // Counts requests of every kind, so the second pass must not even ask the cloud whether
    // something is new.
    const qsizetype before = cloud_.requests().size();
    EXPECT_EQ(runTask(onA.syncMissingImages(a.db())), 0);
    EXPECT_EQ(cloud_.requests().size(), before) << "nothing missing, nothing sent";
}

// Anyone on the network can announce the shop's scope hash; stalling forgers cost a pass one
// round budget, and the cloud still delivers.
TEST_F(ProductPictureSyncTest, forgedAnnouncementsCannotStallAPass) {
    const quint16 port = freePort();
    const quint16 aDiscovery = freePort();
    Device& a = device();
    ProductImagePeerService::Options options = lanOptions(QHostAddress::LocalHost, freePort(), port, aDiscovery, freePort());
    // The budget covers the round of manifest requests as a whole, however many peers are in it.
    options.limits.manifestRound = std::chrono::milliseconds(800);
    ProductImagePeerService& service = started(a, options);
    std::vector<std::unique_ptr<RawPeer>> forgers;
    // Kind, scope and port are what a expects, the scope being the digest of the company id, so
    // all four senders are admitted as peers and have to be dealt with by the time limit.
    const QByteArray forged = dumpJsonBytes(Json{{"kind", "korvala-product-images"},
                                                 {"scope", toStd(crypto::sha256Hex(FakeCloud::kCompanyId.toUtf8()))},
                                                 {"port", port}});
    for (int i = 2; i <= 5; ++i) {
        const QHostAddress address(QStringLiteral("127.0.0.%1").arg(i));
        forgers.push_back(std::make_unique<RawPeer>(port, address));
        forgers.back()->stall();
        QUdpSocket sender;
        // Binding to the forger's own address makes it the source of the datagram, and so the
        // address at which a will look for a manifest. The stalled peer made above waits there on
        // the expected port.
        ASSERT_TRUE(sender.bind(address, 0));
        sender.writeDatagram(forged, QHostAddress::LocalHost, aDiscovery);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.peers().size() == 4; }, 60'000));

    const QByteArray picture("the cloud's copy");
    cloud_.pictures().pictures()[pictureIdOf(picture)] = picture;
    addProduct(a, QStringLiteral("p-1"), QStringLiteral("device-image://") + pictureIdOf(picture));
    QElapsedTimer pass;
    pass.start();
    EXPECT_EQ(runTask(service.syncMissingImages(a.db())), 1);
    // Four stalled peers at five seconds each would take 20 seconds. One round of 800 ms plus the
    // cloud download fits well under the bound.
    EXPECT_LT(pass.elapsed(), 3000) << "one budget for all manifests, not five seconds each";
}

TEST_F(ProductPictureSyncTest, withoutTheSharedSecretTheLanStaysOffAndTheCloudStillServes) {
    cloud_.pictures().setSecretsOff(true);
    Device& a = device();
    ProductImagePeerService& service = started(a, lanOptions(QHostAddress::LocalHost, freePort(), freePort(), freePort(), freePort()));
    // The second start in a row without a secret, as started has already made one. Two failures
    // must still leave a single notice.
    runTask(service.start(FakeCloud::kCompanyId));
    EXPECT_FALSE(service.isLanOn());
    EXPECT_EQ(service.httpPort(), 0) << "nothing listens";
    EXPECT_EQ(pictures_[&a]->notices, QStringList{ProductImagePeerService::kLanOffNotice}) << "one notice per run";

    const QByteArray picture("from the cloud");
    cloud_.pictures().pictures()[pictureIdOf(picture)] = picture;
    addProduct(a, QStringLiteral("p-1"), QStringLiteral("device-image://") + pictureIdOf(picture));
    EXPECT_EQ(runTask(service.syncMissingImages(a.db())), 1);
    EXPECT_TRUE(QFileInfo::exists(folderOf(a) + u'/' + pictureIdOf(picture)));

    cloud_.pictures().setSecretsOff(false);
    // The same service object is started once more, so the earlier failure must not have switched
    // its LAN side off for good.
    runTask(service.start(FakeCloud::kCompanyId));
    EXPECT_TRUE(service.isLanOn()) << "a later pass asks again";
    EXPECT_NE(service.httpPort(), 0);
}

// Another computer's reset: what peers and the cloud can give again goes, the shop's own
// files and pictures still waiting for their upload stay.
TEST_F(ProductPictureSyncTest, aPulledResetKeepsTheShopsOwnAndPendingPictures) {
    Device& a = device();
    ProductImagePeerService& service = pictures(a, lanOptions(QHostAddress::LocalHost, freePort(), freePort(), freePort(), freePort()));
    const QString folder = folderOf(a);
    const QString shared = pictureIdOf("shared");
    const QString pending = pictureIdOf("waiting for upload", QStringLiteral("png"));
    writeBytes(folder + u'/' + shared, "shared");
    writeBytes(folder + u'/' + pending, "waiting for upload");
    writeBytes(folder + QStringLiteral("/8690000000011.jpg"), "imported under its barcode");
    writeBytes(folder + QStringLiteral("/p-7.jpg"), "a form photo");
    writeBytes(folder + QStringLiteral("/import/") + shared, "a working folder");
    // This entry is what protects the file: its name has the same form as the shared picture that
    // goes.
    a.preferences->setStringList(kPendingPictureUploadsKey, {pending});
    // Refuses every upload, so the pending picture cannot reach the cloud during the pass and is
    // still waiting when the reset is applied.
    cloud_.route("POST", QStringLiteral("/api/v1/products/image"),
                 [](const HttpRequestRecord&) { return std::optional(ScriptedResponse::json(503, "{}")); });
    remote(QStringLiteral("system_reset"), QStringLiteral("r-1"), Json{{"scope", "catalog"}});

    SyncV4Service::Options options = a.options();
    // The sync gets the very service that pictures made, so settle below waits for the uploads
    // this pass begins.
    options.images = std::shared_ptr<ProductImageSync>(pictures_[&a]->service);
    options.companyId = [] { return FakeCloud::kCompanyId; };
    SyncV4Service sync(options);
    runTask(sync.sync());
    settle(service);

    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + shared));
    // The last name is the id of the removed picture, only inside the import folder: the reset
    // clears ids at the top level and leaves subfolders alone.
    for (const QString& kept : {pending, QStringLiteral("8690000000011.jpg"), QStringLiteral("p-7.jpg"),
                                QStringLiteral("import/") + shared}) {
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + kept)) << kept.toStdString();
    }
}

// A pass that pulls only a customer but fetches a picture names the products among what it
// touched: the catalogue's screens draw again and the photo shows.
TEST_F(ProductPictureSyncTest, aPassThatFetchesAPictureTouchesTheProducts) {
    Device& a = device();
    pictures(a, lanOptions(QHostAddress::LocalHost, freePort(), freePort(), freePort(), freePort()));
    const QByteArray photo("a photo only the cloud has");
    cloud_.pictures().pictures()[pictureIdOf(photo)] = photo;
    addProduct(a, QStringLiteral("p-photo"), QStringLiteral("device-image://") + pictureIdOf(photo));
    // The customer is the only change the cloud has to give, so nothing pulled can put the
    // products among the touched types; only the fetched picture can.
    remote(QStringLiteral("customer"), QStringLiteral("c-1"), Json{{"id", "c-1"}, {"name", "Ayşe Öztürk"}});

    SyncV4Service::Options options = a.options();
    options.images = std::shared_ptr<ProductImageSync>(pictures_[&a]->service);
    options.companyId = [] { return FakeCloud::kCompanyId; };
    SyncV4Service sync(options);
    const SyncV4Result result = runTask(sync.sync());
    // Stops the test if the picture did not arrive, so that a failed download is not mistaken for
    // a missing entity type.
    ASSERT_TRUE(QFileInfo::exists(folderOf(a) + u'/' + pictureIdOf(photo)));
    ASSERT_TRUE(result.touchedEntityTypes.contains(QStringLiteral("customer")));
    EXPECT_TRUE(result.touchedEntityTypes.contains(QStringLiteral("product")));
}

}  // namespace
}  // namespace korvala::testing
