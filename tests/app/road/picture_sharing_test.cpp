#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <iostream>

#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/services/product_image_peer_service.h"
#include "infrastructure/sync_v4/product_image_sync.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/known_folders.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/products_page.h"
#include "presentation/pages/app_shell.h"
#include "providers/auth_providers.h"
#include "providers/legacy_sync_providers.h"
#include "providers/network_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/sync_providers.h"
#include "road_driver.h"
#include "support/picture_lan.h"
#include "support/standin_process.h"

namespace korvala::testing {
namespace {

// The shop the stand-in's --seed-shop opens; both computers sign in to it.
const QString kPictureShopEmail = QStringLiteral("deneme@korvala.test");
const QString kPictureShopPassword = QStringLiteral("Deneme.2026");

// The photo of each round, one flat colour apiece, so a card shows which one it has.
struct SharedPhoto {
    // Also the product's id: the sharing child stores the product under it, and the parent expects
    // it as the second word of the "received" line.
    QString barcode;
    QString name;
    // Matched exactly by pixelsOf(), so it has to be a colour the products page does not paint in
    // quantity by itself.
    QColor colour;
};
// The order is part of the protocol: entry 0 belongs to the flag photo-1, entry 1 to photo-2, and
// a receiver that expects n pictures looks for the first n colours.
const SharedPhoto kSharedPhotos[] = {
    {QStringLiteral("8690000000111"), QStringLiteral("Fındık Ezmesi 300 g"), QColor(0xC0, 0x39, 0x2B)},
    {QStringLiteral("8690000000128"), QStringLiteral("Çifte Kavrulmuş Lokum"), QColor(0x29, 0x80, 0xB9)},
};

// One shop computer: this test program again, running only the child case on its own home.
class PictureComputerProcess {
public:
    // Handed over one member to one environment variable. The test fills it by position, so a new
    // member belongs behind the ones it names there.
    struct Setup {
        // "share" takes the sharing branch; any other text that is not empty takes the receiving
        // one.
        QString role;
        // The receiver's second run gets the same home, and so finds its session, its shop file
        // and the pictures of the first run.
        QString home;
        QString cloud;
        QString flags;
        // Its own HTTP port, the other's, its own discovery port, the other's.
        QList<quint16> ports;
        // Read by the receiving role only.
        int expectedPictures = 0;
        bool isRestart = false;
        // "legacy" or "core": the file the computer keeps its shop in.
        QString engine = QStringLiteral("legacy");
    };

    // Starts the child at once and does not wait for it. A child that cannot start shows up later,
    // as a waitForLine() that gives nothing.
    explicit PictureComputerProcess(const Setup& setup) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVALA_PICTURES_CHILD"), setup.role);
        environment.insert(QStringLiteral("KORVALA_PICTURES_HOME"), setup.home);
        environment.insert(QStringLiteral("KORVALA_PICTURES_CLOUD"), setup.cloud);
        environment.insert(QStringLiteral("KORVALA_PICTURES_FLAGS"), setup.flags);
        QStringList ports;
        for (const quint16 port : setup.ports) ports << QString::number(port);
        // Ports 5001 to 5004 travel as "5001,5002,5003,5004"; the child splits at the commas and
        // insists on four.
        environment.insert(QStringLiteral("KORVALA_PICTURES_PORTS"), ports.join(u','));
        environment.insert(QStringLiteral("KORVALA_PICTURES_EXPECT"), QString::number(setup.expectedPictures));
        // The child asks whether this variable exists, not what it holds, so it is left out
        // altogether for a first run.
        if (setup.isRestart) environment.insert(QStringLiteral("KORVALA_PICTURES_RESTART"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KORVALA_PICTURES_ENGINE"), setup.engine);
        process_.setProcessEnvironment(environment);
        // Errors go straight to the parent's own error output. Standard output stays readable
        // here; gtest's lines arrive on it too and waitForLine() passes over them.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The filter names the child's suite alone. Without it the child would run the parent case
        // as well and start children of its own.
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PictureSharingChild.*")});
    }
    // A failed ASSERT leaves the test early; the kill keeps the child from running on without its
    // parent.
    ~PictureComputerProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    // Runs this process's event loop until the child prints a line starting with `prefix`;
    // the rest of that line. Lines are taken once, in order.
    std::optional<QString> waitForLine(const QString& prefix, int timeoutMs) {
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                // A line still without its newline stays in the process's buffer until the rest
                // has come.
                while (process_.canReadLine()) {
                    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                    // Everything read is kept here for transcript(), while unread_ is used up by
                    // the search below.
                    lines_ << line;
                    unread_ << line;
                }
                while (!found && !unread_.isEmpty()) {
                    // Lines ahead of the match are dropped and lines behind it stay for the next
                    // call. So two "received" lines serve two calls, but waiting for a line that
                    // was already passed never succeeds.
                    const QString line = unread_.takeFirst();
                    // "received ab12 869 /x/ab12" with the prefix "received" gives "ab12 869
                    // /x/ab12". A bare "ready" gives an empty string, which still counts as found.
                    if (line.startsWith(prefix)) found = line.mid(prefix.size()).trimmed();
                }
                // A child that has ended prints nothing more, so the wait stops early. Its output
                // was drained above first, so its last lines still count.
                return found.has_value() || process_.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }
    // Tells only that the child is gone; the test looks at exitCode() separately.
    bool waitForExit(int timeoutMs) {
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }
    int exitCode() const { return process_.exitCode(); }
    // Holds what waitForLine() has read so far, not what the child printed after the last wait.
    std::string transcript() const { return lines_.join(u'\n').toStdString(); }

private:
    QProcess process_;
    QStringList lines_;
    QStringList unread_;
};

// Draws again when freePort() repeats a number, as the two computers' HTTP and discovery ports
// must all differ.
QList<quint16> distinctFreePorts(int count) {
    QList<quint16> ports;
    while (ports.size() < count) {
        const quint16 port = freePort();
        if (!ports.contains(port)) ports << port;
    }
    return ports;
}

// 64 lower-case hex digits, or an empty string for a file that cannot be opened, which then
// matches no id.
QString digestOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

// Two shop computers on 127.0.0.1, each its own process and home, with the cloud stand-in: a
// photo set on a product on the first shows on the second after a pass, taken from the first
// computer while it runs; a later photo, set while the second is off and the first gone
// before it comes back, comes from the cloud's picture store. On either engine's file.
class PictureSharingTest : public ::testing::TestWithParam<const char*> {};

// Each photo has one way open to it. The first is set while both computers run, and the cloud's
// log must show no download of it; the second is set while the receiver is off, and the sharer has
// exited before the receiver returns.
TEST_P(PictureSharingTest, APhotoSetOnOneComputerShowsOnTheOtherOverTheLanThenThroughTheCloud) {
    // Holds the cloud's data, both homes and the flags. Declared first, it is removed last, after
    // the child processes have ended.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = [&](const QString& name) { return QDir(folder.path()).filePath(name); };
    StandinProcess cloud(QStringLiteral("korvala-cloud-standin"),
                         {QStringLiteral("--data"), path(QStringLiteral("cloud.sqlite")), QStringLiteral("--seed-shop")});
    ASSERT_TRUE(cloud.start()) << cloud.errors().toStdString();
    QString requests;
    // Each call adds the cloud's latest output to `requests`. The checks that read `requests`
    // directly rely on a call just before them.
    const auto cloudRequests = [&] { return requests += QString::fromUtf8(cloud.errors()); };
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("flags"))));
    // An empty file is enough, as the child only looks for its existence. A flag is never taken
    // down, so each name serves once.
    const auto raiseFlag = [&](const QString& name) {
        QFile flag(QDir(path(QStringLiteral("flags"))).filePath(name));
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    };
    // HTTP of the first and the second, then their discovery ports.
    const QList<quint16> ports = distinctFreePorts(4);
    PictureComputerProcess::Setup first{QStringLiteral("share"), path(QStringLiteral("first")), cloud.address(),
                                        path(QStringLiteral("flags")), {ports[0], ports[1], ports[2], ports[3]}};
    first.engine = QString::fromLatin1(GetParam());
    // Both port pairs are swapped: if the first computer gets 1, 2, 3, 4, this one gets 2, 1, 4,
    // 3, so that one's own port is the other's peer port. The closing 1 is the number of pictures
    // expected.
    PictureComputerProcess::Setup second{QStringLiteral("receive"), path(QStringLiteral("second")), cloud.address(),
                                         path(QStringLiteral("flags")), {ports[1], ports[0], ports[3], ports[2]}, 1};
    second.engine = first.engine;

    // On the heap, so that it can be ended before another process opens the same home.
    auto receiver = std::make_unique<PictureComputerProcess>(second);
    // Its "ready" cannot be awaited yet: that needs a peer, and the sharer starts only after this.
    ASSERT_TRUE(receiver->waitForLine(QStringLiteral("signed in"), 180000)) << receiver->transcript();
    PictureComputerProcess sharer(first);
    // Each has heard the other's announcement.
    ASSERT_TRUE(sharer.waitForLine(QStringLiteral("ready"), 180000)) << sharer.transcript();
    ASSERT_TRUE(receiver->waitForLine(QStringLiteral("ready"), 60000)) << receiver->transcript();

    // Raised only when both are ready, so the way over the LAN is open before there is a photo to
    // fetch.
    raiseFlag(QStringLiteral("photo-1"));
    const std::optional<QString> firstId = sharer.waitForLine(QStringLiteral("shared"), 180000);
    ASSERT_TRUE(firstId.has_value()) << sharer.transcript();
    std::optional<QString> received = receiver->waitForLine(QStringLiteral("received"), 180000);
    ASSERT_TRUE(received.has_value()) << receiver->transcript() << cloudRequests().toStdString();
    EXPECT_EQ(received->section(u' ', 0, 0), *firstId);
    EXPECT_EQ(received->section(u' ', 1, 1), kSharedPhotos[0].barcode);
    // The line reads id, product id, path. Section 2 runs to the end of the line, so a path with
    // spaces stays whole. The first 64 characters of the id are the digest the file must have.
    EXPECT_EQ(digestOfFile(received->section(u' ', 2)), firstId->left(64));
    EXPECT_TRUE(receiver->waitForLine(QStringLiteral("shown"), 60000)) << receiver->transcript();
    // The receiver has to end by itself, because its home is used again below.
    ASSERT_TRUE(receiver->waitForExit(180000));
    EXPECT_EQ(receiver->exitCode(), 0) << receiver->transcript();
    receiver.reset();
    // The cloud took the upload, but the second computer had the photo from the first.
    EXPECT_TRUE(cloudRequests().contains(QStringLiteral("POST /api/v1/products/image 201"))) << requests.toStdString();
    // A download from the cloud would be logged with this path and id. Its absence shows that the
    // photo came over the LAN.
    EXPECT_FALSE(requests.contains(QStringLiteral("/uploads/product-images/") + *firstId)) << requests.toStdString();

    // The second computer is off; the first sets another photo and is gone before it returns.
    raiseFlag(QStringLiteral("photo-2"));
    // The child prints "shared" only after its upload is done and its outbox empty, so the cloud
    // holds everything when the sharer exits.
    const std::optional<QString> secondId = sharer.waitForLine(QStringLiteral("shared"), 180000);
    ASSERT_TRUE(secondId.has_value()) << sharer.transcript();
    ASSERT_TRUE(sharer.waitForExit(180000));
    EXPECT_EQ(sharer.exitCode(), 0) << sharer.transcript();

    // Both products count now; the first photo is still in this home's folder from the earlier
    // run.
    second.expectedPictures = 2;
    second.isRestart = true;
    PictureComputerProcess returned(second);
    QStringList receivedIds;
    // The lines follow the order of the product list, which is not fixed here. So the ids are
    // collected, and each file is checked against its own id.
    for (int index = 0; index < 2; ++index) {
        received = returned.waitForLine(QStringLiteral("received"), 180000);
        ASSERT_TRUE(received.has_value()) << returned.transcript() << cloudRequests().right(3000).toStdString();
        receivedIds << received->section(u' ', 0, 0);
        EXPECT_EQ(digestOfFile(received->section(u' ', 2)), received->left(64));
    }
    EXPECT_TRUE(receivedIds.contains(*secondId)) << receivedIds.join(u' ').toStdString();
    EXPECT_TRUE(returned.waitForLine(QStringLiteral("shown"), 60000)) << returned.transcript();
    ASSERT_TRUE(returned.waitForExit(180000));
    EXPECT_EQ(returned.exitCode(), 0) << returned.transcript();
    EXPECT_TRUE(cloudRequests().contains(QStringLiteral("GET /uploads/product-images/") + *secondId +
                                         QStringLiteral(" 200")))
        << requests.toStdString();
    // The first photo must not come from the cloud on the restart either, as it is already in the
    // picture folder.
    EXPECT_FALSE(requests.contains(QStringLiteral("/uploads/product-images/") + *firstId)) << requests.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, PictureSharingTest, ::testing::Values("legacy", "core"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// How many pixels of the list's viewport have exactly `colour`.
int pixelsOf(QListView& list, const QColor& colour) {
    // Drawn anew at each call, so polling sees a picture that came later. Cards scrolled out of
    // view do not count.
    const QImage shown = list.viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        // Exact equality: pixels blended at a picture's edge are left out.
        for (int x = 0; x < shown.width(); ++x) count += shown.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

// Runs only as a child of the test above, with its environment: "share" sets a photo on a
// product each time the parent raises its flag; "receive" waits for the shop's shared photos
// in its picture folder and on the products page's cards.
TEST(PictureSharingChild, RunsOneComputerAsTheParentSays) {
    const QString role = qEnvironmentVariable("KORVALA_PICTURES_CHILD");
    // An ordinary run of all tests has no parent and so no role, and passes over this case.
    if (role.isEmpty()) GTEST_SKIP() << "runs as a child of the picture sharing test";
    // The home comes first, because stayOnLegacyEngine() already writes preferences.
    RoadDriver::useHome(qEnvironmentVariable("KORVALA_PICTURES_HOME"), qEnvironmentVariable("KORVALA_PICTURES_CLOUD"));
    if (qEnvironmentVariable("KORVALA_PICTURES_ENGINE") != QLatin1String("core")) RoadDriver::stayOnLegacyEngine();
    const QStringList ports = qEnvironmentVariable("KORVALA_PICTURES_PORTS").split(u',');
    ASSERT_EQ(ports.size(), 4);
    ProductImagePeerService::Options lan = lanOptions(QHostAddress(QHostAddress::LocalHost), ports[0].toUShort(),
                                                      ports[1].toUShort(), ports[2].toUShort(), ports[3].toUShort());
    // One announcement a second, so the two computers find each other soon after they start.
    lan.limits.announceInterval = std::chrono::milliseconds(1000);
    RoadDriver app;
    app.setScreensFolder(QStringLiteral("screens/pictures"));
    // The service is built later, from the app's own client, preferences and secrets. `lan` is
    // captured by value to outlive this statement, and copied inside so that the members can be
    // filled in. It has to be given before start(), which hands the overrides on.
    app.useOverrides({productImagePeerServiceProvider.overrideWith([lan](Ref& ref) {
        ProductImagePeerService::Options options = lan;
        options.client = ref.read(apiClientProvider);
        options.preferences = ref.read(sharedPreferencesProvider);
        options.secrets = ref.read(secureTokenStorageProvider);
        return std::make_shared<ProductImagePeerService>(std::move(options));
    })});
    ASSERT_TRUE(app.start());
    // The kept session opens the app at "/". signIn() would wait for "/login" in vain.
    if (qEnvironmentVariableIsSet("KORVALA_PICTURES_RESTART")) {
        ASSERT_TRUE(app.waitForLocation(QStringLiteral("/"), 60000));
    } else {
        ASSERT_TRUE(app.signIn(kPictureShopEmail, kPictureShopPassword));
    }
    // std::endl matters in all these reports: standard output is a pipe here, and an unflushed
    // line would leave the parent waiting.
    std::cout << "signed in" << std::endl;
    const std::shared_ptr<ProductImagePeerService> pictures = app.container().read(productImagePeerServiceProvider);
    const std::shared_ptr<SyncNotifier> sync = app.container().read(syncProvider);
    const std::shared_ptr<IProductRepository> products = app.container().read(productRepositoryProvider);
    // The scheduler's own passes are 30 s apart: this computer asks for one every two.
    QTimer passes;
    QObject::connect(&passes, &QTimer::timeout, [&] {
        // A tick during a running pass is let go; the next comes two seconds later.
        if (!sync->isPassRunning()) sync->requestSync();
    });
    passes.start(2000);
    // The sharer has exited by the time of a restart, so insisting on a peer would run into the
    // timeout.
    const bool isRestart = qEnvironmentVariableIsSet("KORVALA_PICTURES_RESTART");
    // The first pass fetched the LAN secret; a computer started beside the other has heard it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures->isLanOn() && (isRestart || !pictures->peers().isEmpty()); },
                                120000))
        << "LAN " << (pictures->isLanOn() ? "on" : "off") << ", " << pictures->peers().size() << " peers, company "
        << app.companyId().toStdString() << ", last sync error " << sync->state().lastError.value_or(QString()).toStdString();
    std::cout << "ready" << std::endl;
    const QString folder = QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("product_images"));

    if (role == QLatin1String("share")) {
        const QDir flags(qEnvironmentVariable("KORVALA_PICTURES_FLAGS"));
        SharedPreferences& preferences = *app.container().read(sharedPreferencesProvider);
        for (int round = 0; round < 2; ++round) {
            const SharedPhoto& photo = kSharedPhotos[round];
            // After "shared" the parent may spend 180 + 60 + 180 = 420 s on the receiver before it
            // raises the next flag; 600 s outlasts that.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return QFileInfo::exists(flags.filePath(QStringLiteral("photo-%1").arg(round + 1))); }, 600000));
            // Where the product form keeps a photo it was given.
            QImage image(240, 240, QImage::Format_RGB32);
            image.fill(photo.colour);
            const QString taken = QDir(folder).filePath(QStringLiteral("form-") + photo.barcode + QStringLiteral(".png"));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(image.save(taken, "PNG"));
            ProductEntity product;
            product.id = photo.barcode;
            product.name = photo.name;
            product.price = 120.00;
            product.quantity = 10;
            // A plain file path at first. The wait below ends only when the stored product carries
            // an address that imageIdFromUri() can read an id from.
            product.imageUrl = taken;
            app.addProduct(product);
            std::optional<QString> id;
            const bool isShared = QTest::qWaitFor(
                [&] {
                    const std::optional<ProductEntity> stored = products->findById(photo.barcode);
                    id = stored ? ProductImagePeerService::imageIdFromUri(stored->imageUrl.value_or(QString())) : std::nullopt;
                    // Counted again at each turn, so the test of the outbox below does not rest on
                    // an old number.
                    sync->refreshPendingCount();
                    // A missing list counts as empty. Both are needed: an upload may be waiting in
                    // the list without being in flight.
                    const bool isUploaded = pictures->uploadsInFlight() == 0 &&
                                            preferences.getStringList(kPendingPictureUploadsKey).value_or(QStringList()).isEmpty();
                    return id && isUploaded && !sync->isPassRunning() && sync->state().pendingOutboxCount == 0;
                },
                180000);
            ASSERT_TRUE(isShared) << "picture " << id.value_or(QStringLiteral("none")).toStdString();
            std::cout << "shared " << id->toStdString() << std::endl;
        }
        // Stopped before the app, whose stop() runs the event loop: a tick in there would ask a
        // disposed notifier for a pass.
        passes.stop();
        app.stop();
        return;
    }

    const int expected = qEnvironmentVariableIntValue("KORVALA_PICTURES_EXPECT");
    std::vector<std::pair<QString, QString>> arrived;  // picture id, product id
    const bool isComplete = QTest::qWaitFor(
        [&] {
            // Rebuilt at each turn; otherwise one picture would be counted again at every poll.
            arrived.clear();
            for (const ProductEntity& product : products->findAll()) {
                const std::optional<QString> id = ProductImagePeerService::imageIdFromUri(product.imageUrl.value_or(QString()));
                // Takes both halves: the product must have come with a picture id, and the file of
                // that id must lie in the folder.
                if (id && QFileInfo(QDir(folder).filePath(*id)).isFile()) arrived.emplace_back(*id, product.id);
            }
            return int(arrived.size()) >= expected;
        },
        240000);
    // Only after a timeout. The parent reads these lines while it waits for "received", so they
    // end up in the transcript of its failure.
    if (!isComplete) {
        for (const ProductEntity& product : products->findAll()) {
            std::cout << "product " << product.id.toStdString() << ' ' << product.imageUrl.value_or(QString()).toStdString()
                      << std::endl;
        }
        std::cout << "folder " << QDir(folder).entryList(QDir::Files).join(u' ').toStdString() << std::endl;
    }
    ASSERT_TRUE(isComplete) << arrived.size() << " of " << expected << " pictures";
    for (const auto& [id, product] : arrived) {
        std::cout << "received " << id.toStdString() << ' ' << product.toStdString() << ' '
                  << QDir(folder).filePath(id).toStdString() << std::endl;
    }
    passes.stop();

    auto* shell = app.window()->findChild<AppShell*>();
    ASSERT_NE(shell, nullptr);
    QTabBar* tabs = shell->tabBar();
    // Index 4 is the products tab, both in the tab bar and in tabPage() below.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(4).center());
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/products")));
    auto* page = qobject_cast<ProductsPage*>(shell->tabPage(4));
    ASSERT_NE(page, nullptr);
    // A card's picture is a square of its colour.
    const bool isShown = QTest::qWaitFor(
        [&] {
            // `expected` may not exceed the entries of kSharedPhotos. 400 pixels are a square of
            // 20 by 20, so a few stray pixels do not pass for a photo.
            for (int round = 0; round < expected; ++round) {
                if (pixelsOf(*page->list(), kSharedPhotos[round].colour) < 400) return false;
            }
            return true;
        },
        30000);
    // Taken before the assertion, so a failure leaves a picture too.
    app.shot(QStringLiteral("products-with-shared-pictures-") + QString::number(expected));
    ASSERT_TRUE(isShown) << pixelsOf(*page->list(), kSharedPhotos[0].colour) << " pixels of the first photo";
    std::cout << "shown" << std::endl;
    // Closes this home's files before the process ends; the restarted computer opens them again.
    app.stop();
}

}  // namespace
}  // namespace korvala::testing
