// The picture exchange beside the bare work it wraps: 500 missing pictures fetched from a peer
// on 127.0.0.1 against plain GETs of the same files from a plain Qt HTTP server; the local
// preparation of 2 000 files against a bare hash-and-copy; and a manifest of 20 000 ids.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cstdio>

#include "bench_median_reporter.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/security/secret_key_source.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/product_image_peer_service.h"
#include "platform/crypto.h"
#include "platform/shared_preferences.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/picture_lan.h"
#include "support/run_task.h"

namespace korvala {
namespace {

using testing::FakeCloud;
using testing::freePort;
using testing::runTask;

// Runs whole picture services in one process, each on its own folder and database, and times them
// against the plain file and network work they contain. Exchange pairs a till that has the product
// rows with an office that has the files, so each picture is missing on the till; Preparation is a
// lone till with local files. Both are built on first use, kept for the whole run, and put back to
// their starting state with the clock paused before each iteration.
constexpr int kPictureBytes = 24 * 1024;

// The index seeds the generator, so one index yields the same bytes each time and another index
// yields others. The bytes are noise, not a decodable picture.
QByteArray pictureBytes(int index) {
    QByteArray bytes(kPictureBytes, Qt::Uninitialized);
    QRandomGenerator random(static_cast<quint32>(index + 1));
    for (char& byte : bytes) byte = static_cast<char>(random.generate() & 0xFF);
    return bytes;
}

// 64 hex digits and ".jpg", 68 characters in all; BM_BareFetch takes the digest back with
// left(64).
QString idOf(const QByteArray& bytes) { return crypto::sha256Hex(bytes) + QStringLiteral(".jpg"); }

// The folder has to exist already; a file that cannot be opened is skipped silently.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// One computer: a legacy file, preferences, secrets and the service.
struct Computer {
    // Declared first and so destroyed last: the database, the preferences and the service below
    // keep their files in it.
    QTemporaryDir dir;
    std::unique_ptr<DatabaseManager> manager;
    std::shared_ptr<SharedPreferences> preferences;
    std::unique_ptr<KeyFileSecretKeySource> keys;
    std::shared_ptr<SecureTokenStorage> secrets;
    std::shared_ptr<ApiClient> client;
    std::unique_ptr<ProductImagePeerService> service;

    // port is where this computer listens and peerPort where it expects its peer; discovery is
    // where it hears announcements and announceTo where it sends its own. A null cloud leaves the
    // service without an API client.
    Computer(FakeCloud* cloud, quint16 port, quint16 peerPort, quint16 discovery, quint16 announceTo) {
        const QString root = dir.path();
        DatabaseManagerOptions databaseOptions;
        databaseOptions.applicationSupportFolder = [root] { return root; };
        databaseOptions.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(databaseOptions));
        preferences = std::make_shared<SharedPreferences>(QDir(root).filePath(QStringLiteral("prefs.json")));
        keys = std::make_unique<KeyFileSecretKeySource>(QDir(root).filePath(QStringLiteral("secure_storage.key")));
        secrets = std::make_shared<SecureTokenStorage>(*preferences, *keys);
        ProductImagePeerService::Options options = testing::lanOptions(QHostAddress::LocalHost, port, peerPort, discovery, announceTo);
        options.limits.afterAnnouncement = std::chrono::milliseconds(1);
        if (cloud) {
            client = std::make_shared<ApiClient>(cloud->baseUrl());
            client->setJwtToken(cloud->issueToken());
            options.client = client;
        }
        options.preferences = preferences;
        options.secrets = secrets;
        options.supportDirectory = root;
        service = std::make_unique<ProductImagePeerService>(std::move(options));
    }
    // Has to be the folder the service itself uses under supportDirectory, since the benchmarks
    // place and delete pictures here directly.
    QString folder() const { return QDir(dir.path()).filePath(QStringLiteral("product_images")); }
    SqliteConnection& db() { return manager->getDatabase(); }
};

struct Exchange {
    FakeCloud cloud;
    std::unique_ptr<Computer> till;
    std::unique_ptr<Computer> office;
    QStringList ids;
    QHttpServer bare;
    quint16 barePort = 0;

    Exchange() {
        cloud.listen();
        // One port serves both sides: the office listens on it and the till calls it. The office
        // announces to the till's discovery port, while the till's own announcements go to a port
        // picked for nothing else.
        const quint16 port = freePort();
        const quint16 tillDiscovery = freePort();
        till = std::make_unique<Computer>(&cloud, freePort(), port, tillDiscovery, freePort());
        office = std::make_unique<Computer>(&cloud, port, port, freePort(), tillDiscovery);
        runTask(till->service->start(FakeCloud::kCompanyId));
        runTask(office->service->start(FakeCloud::kCompanyId));
        const int count = bench::sizedForRun(500);
        DbExecutorImpl executor(till->db());
        for (int i = 0; i < count; ++i) {
            const QByteArray bytes = pictureBytes(i);
            ids << idOf(bytes);
            writeFile(QDir(office->folder()).filePath(ids.back()), bytes);
            executor.rawInsert(QStringLiteral("INSERT INTO products (id, name, price, quantity, image_url, created_at, updated_at) "
                                              "VALUES (?, 'Ürün', 10, 1, ?, 'x', 'x')"),
                               {QStringLiteral("p-%1").arg(i), QStringLiteral("device-image://") + ids.back()});
        }
        // The till has to know a peer before it can fetch. Both computers live in this process, so
        // the loop below keeps handling events until the announcement has come through and the
        // till lists a peer.
        office->service->announce();
        while (till->service->peers().isEmpty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        const QString source = office->folder();
        bare.route(QStringLiteral("/files/<arg>"), [source](const QString& name, QHttpServerResponder&& responder) {
            responder.write(new QFile(QDir(source).filePath(name)), QByteArrayLiteral("image/jpeg"));
        });
        // Port 0 lets the system pick a free one; the returned number goes into the URLs of the
        // bare fetch.
        barePort = bare.listen(QHostAddress::LocalHost, 0);
    }
    // Deletes the fetched files but not the product rows, so the same pictures count as missing
    // again. The folder is made anew because writeFile needs it.
    void clearTill() {
        QDir(till->folder()).removeRecursively();
        QDir().mkpath(till->folder());
    }
};

// Built before the first timed loop that needs it and shared by both fetch benchmarks. It is never
// deleted, so its servers and services are not torn down after the QCoreApplication has gone.
Exchange& exchange() {
    static Exchange* shared = new Exchange;
    return *shared;
}

void BM_PeerFetch(benchmark::State& state) {
    Exchange& shop = exchange();
    for (auto _ : state) {
        state.PauseTiming();
        shop.clearTill();
        state.ResumeTiming();
        const int fetched = runTask(shop.till->service->syncMissingImages(shop.till->db()), 120'000);
        if (fetched != shop.ids.size()) state.SkipWithError("not every picture came");
    }
}

// The same files by plain GETs, checked and written the same way.
void BM_BareFetch(benchmark::State& state) {
    Exchange& shop = exchange();
    QNetworkAccessManager network;
    for (auto _ : state) {
        state.PauseTiming();
        shop.clearTill();
        state.ResumeTiming();
        for (const QString& id : shop.ids) {
            QNetworkReply* reply =
                network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/files/%2").arg(shop.barePort).arg(id))));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // A reply that has already finished will not emit finished again, and waiting for it
            // would never end.
            if (!reply->isFinished()) loop.exec();
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            if (crypto::sha256Hex(body) != id.left(64)) state.SkipWithError("bare body differs");
            writeFile(QDir(shop.till->folder()).filePath(id), body);
        }
    }
}

struct Preparation {
    std::unique_ptr<Computer> till;
    QStringList sources;

    Preparation() {
        till = std::make_unique<Computer>(nullptr, freePort(), freePort(), freePort(), freePort());
        runTask(till->service->start(FakeCloud::kCompanyId));
        // The source photos sit one level down, in a subfolder; reset() lists only the files
        // directly in the till's folder, so it clears the copies and leaves the sources.
        const QString photos = QDir(till->folder()).filePath(QStringLiteral("form"));
        QDir().mkpath(photos);
        for (int i = 0; i < bench::sizedForRun(2000); ++i) {
            sources << QDir(photos).filePath(QStringLiteral("p-%1.jpg").arg(i));
            // Numbered from 10 000, so these bytes differ from those of the exchange's pictures,
            // which start at 0.
            writeFile(sources.back(), pictureBytes(10'000 + i));
        }
    }
    // Brings back the state before a preparation: no files beside the subfolder, an empty outbox,
    // and each row pointing at its source path.
    void reset() {
        for (const QString& name : QDir(till->folder()).entryList(QDir::Files)) QFile::remove(QDir(till->folder()).filePath(name));
        DbExecutorImpl executor(till->db());
        executor.execute(QStringLiteral("DELETE FROM products"));
        executor.execute(QStringLiteral("DELETE FROM sync_outbox_v4"));
        for (int i = 0; i < sources.size(); ++i) {
            executor.rawInsert(QStringLiteral("INSERT INTO products (id, name, price, quantity, image_url, created_at, updated_at) "
                                              "VALUES (?, 'Ürün', 10, 1, ?, 'x', 'x')"),
                               {QStringLiteral("p-%1").arg(i), sources[i]});
        }
    }
};

Preparation& preparation() {
    static Preparation* shared = new Preparation;
    return *shared;
}

void BM_Prepare(benchmark::State& state) {
    Preparation& shop = preparation();
    for (auto _ : state) {
        state.PauseTiming();
        shop.reset();
        state.ResumeTiming();
        runTask(shop.till->service->prepareLocalImages(shop.till->db()));
    }
}

// Each file hashed as a stream and copied under its digest: the floor of the preparation.
void BM_BareHashAndCopy(benchmark::State& state) {
    Preparation& shop = preparation();
    for (auto _ : state) {
        state.PauseTiming();
        shop.reset();
        state.ResumeTiming();
        for (const QString& source : shop.sources) {
            QFile file(source);
            file.open(QIODevice::ReadOnly);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            // QFile::copy does not overwrite an existing target, so without the reset the later
            // iterations would copy nothing.
            QFile::copy(source, QDir(shop.till->folder()).filePath(QString::fromLatin1(hash.result().toHex()) + ".jpg"));
        }
    }
}

// The service answering a manifest of 20 000 ids, and the client reading it.
void BM_Manifest(benchmark::State& state) {
    // Google Benchmark may call this function several times, to settle the iteration count or to
    // repeat it; the statics keep the costly setup to the first call.
    static Computer* office = nullptr;
    static Computer* till = nullptr;
    if (!office) {
        FakeCloud* cloud = new FakeCloud;
        cloud->listen();
        const quint16 port = freePort();
        office = new Computer(cloud, port, port, freePort(), freePort());
        till = new Computer(cloud, freePort(), port, freePort(), freePort());
        runTask(office->service->start(FakeCloud::kCompanyId));
        runTask(till->service->start(FakeCloud::kCompanyId));
        for (int i = 0; i < bench::sizedForRun(20'000); ++i) {
            // The name is the digest of the number, not of the one-byte body. That gives distinct
            // ids for hardly any data, and this benchmark fetches no picture.
            writeFile(QDir(office->folder()).filePath(crypto::sha256Hex(QByteArray::number(i)) + ".jpg"), "x");
        }
    }
    for (auto _ : state) {
        const auto ids = runTask(till->service->fetchManifest(QHostAddress::LocalHost, std::chrono::seconds(5)));
        if (!ids || ids->isEmpty()) state.SkipWithError("no manifest");
        benchmark::DoNotOptimize(ids);
    }
}

void printRatios() {
    const auto& figures = bench::medians();
    const auto ratio = [&](const char* label, const char* wrapped, const char* bare) {
        const auto a = figures.find(wrapped);
        const auto b = figures.find(bare);
        if (a == figures.end() || b == figures.end()) return;
        // 600 ms against 500 ms gives 1.20x and passes; 800 ms against 500 ms gives 1.60x and is
        // marked as missed.
        const double value = a->second / b->second;
        std::printf("%-44s %9.1f ms against %9.1f ms bare: %.2fx (goal <= 1.5x)%s\n", label, a->second, b->second, value,
                    value > 1.5 ? "  GOAL MISSED" : "");
    };
    std::printf("\n");
    // Google Benchmark adds "/real_time" to names registered with UseRealTime, so the lookup needs
    // the suffix although main registers the names without it.
    ratio("missing pictures from a peer", "pictures/peer_fetch/real_time", "pictures/bare_fetch/real_time");
    ratio("local pictures prepared", "pictures/prepare/real_time", "pictures/bare_hash_and_copy/real_time");
    if (const auto manifest = figures.find("pictures/manifest_20000/real_time"); manifest != figures.end()) {
        std::printf("%-44s %9.1f ms\n", "a manifest of 20 000 ids", manifest->second);
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const auto add = [](const char* name, void (*bench)(benchmark::State&)) {
        // Wall time is counted because much of the work is waiting on sockets and files, which CPU
        // time would leave out.
        benchmark::RegisterBenchmark(name, bench)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    add("pictures/peer_fetch", korvala::BM_PeerFetch);
    add("pictures/bare_fetch", korvala::BM_BareFetch);
    add("pictures/prepare", korvala::BM_Prepare);
    add("pictures/bare_hash_and_copy", korvala::BM_BareHashAndCopy);
    add("pictures/manifest_20000", korvala::BM_Manifest);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    return 0;
}
