// Where a shop's catalogue comes from, beside the bare work underneath, in one run:
// - the ready cloud catalogue (200 MB) downloaded from the fake cloud on 127.0.0.1 into its
//   temporary file with progress and digest, against a bare QNetworkAccessManager download of
//   the same body to a file (goal: at most 1.2 times; the digest, which the bare download skips,
//   is most of the difference);
// - the legacy product list through a mounted 100 000-product dataset with the shop's own rows
//   laid over, against the bare join on the dataset (goal: at most 2 times);
// - the starter catalogue seeded into an empty shop on each database, against the seven bare
//   creates (no goal: the flag, the checks and the one transaction are the difference).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "bench_median_reporter.h"
#include "bench_shops.h"
#include "core_next/infrastructure/database/core_next_transaction_runner.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/starter_catalog_service.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/services/cloud_catalog_service.h"
#include "infrastructure/services/dataset_loader_service.h"
#include "platform/known_folders.h"
#include "platform/shared_preferences.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_ready_catalog.h"
#include "support/run_task.h"

namespace korvala {
namespace {

// The cast comes before the shift, so the megabytes turn into bytes at qsizetype width: 200 << 20
// is 209 715 200. Both downloads compare what they received with this figure.
const qsizetype kArchiveBytes = qsizetype(bench::sizedForRun(200)) << 20;
const int kDatasetProducts = bench::sizedForRun(100000);

// A function-local static, made at the first call and deleted with its contents at exit. main
// calls it before any benchmark runs, so it is built before cloud() and datasetShop() and is
// destroyed after them, while their files still need it.
QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

// Member order matters: ready is built from a reference to cloud, so cloud has to be declared
// first. The client comes last, from the base URL read after listen().
struct Cloud {
    testing::FakeCloud cloud;
    testing::FakeReadyCatalog ready{cloud};
    std::shared_ptr<ApiClient> client;
    Cloud() {
        cloud.server().setRecording(false);
        cloud.setRequireAuth(false);
        QByteArray archive(kArchiveBytes, Qt::Uninitialized);
        // The buffer starts uninitialised, so every byte has to be written here. The bytes run 0,
        // 131, 6 (262 & 0xFF) and so on, a cycle of 256; the i / 4093 term moves it on by one
        // every 4093 bytes, so byte 4093 is 120 where the plain product would give 119.
        for (qsizetype i = 0; i < archive.size(); ++i) archive[i] = char((i * 131 + i / 4093) & 0xFF);
        ready.setArchive(std::move(archive));
        if (!cloud.listen()) std::fprintf(stderr, "the fake cloud could not listen\n");
        client = std::make_shared<ApiClient>(cloud.baseUrl());
    }
};

// Built at the first call and shared, so both download benchmarks fetch the same body from the
// same server.
Cloud& cloud() {
    static Cloud serving;
    return serving;
}

void BM_CloudDownload(benchmark::State& state) {
    // Calling cloud() here, ahead of the loop, keeps filling the archive and starting the server
    // out of the timing.
    const std::shared_ptr<CloudCatalogService> service = createCloudCatalogService(cloud().client);
    std::int64_t lines = 0;
    for (auto _ : state) {
        const CloudCatalogDownload done = testing::runTask(service->download([&lines](double, const QString&) { ++lines; }));
        if (done.receivedBytes != kArchiveBytes) state.SkipWithError("short download");
        // Deleting the file is timed, but the bare download deletes its own inside the loop as
        // well, so the cost falls on both sides.
        QFile::remove(done.path);
    }
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
    // lines adds up over all rounds, so it is divided by them: 1000 calls in 5 downloads show as
    // 200 for each download.
    state.counters["progress_lines"] = double(lines) / double(state.iterations());
}

void BM_BareDownload(benchmark::State& state) {
    const QUrl url = cloud().client->resolveUri(QStringLiteral("/catalogs/ready/download"));
    const QString path = scratch().filePath(QStringLiteral("bare.zip"));
    for (auto _ : state) {
        // A new manager each round starts with no open connection to reuse, so every round pays
        // for its own connection.
        QNetworkAccessManager network;
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Declared after network and file, the reply is destroyed before them. The readyRead
        // lambda holds file by reference, and the manager would otherwise delete the reply as its
        // child.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Had the reply finished before the connection above was made, quit would never be called
        // and exec would not return.
        if (!reply->isFinished()) loop.exec();
        // Takes whatever arrived after the last readyRead; with nothing left, it writes an empty
        // array.
        file.write(reply->readAll());
        file.close();
        // Checked after close, when the buffered bytes are on disk. A request that failed also
        // ends here, since its body does not have the expected length.
        if (file.size() != kArchiveBytes) state.SkipWithError("short bare download");
        QFile::remove(path);
    }
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
}

// The members depend on those above them: loader is built on the shop's manager and products holds
// a raw pointer to loader. Destruction runs the other way, so the repository goes before the
// loader it points to.
struct DatasetShop {
    bench::LegacyShop shop{nullptr};
    std::shared_ptr<SharedPreferences> preferences;
    std::unique_ptr<DatasetLoaderService> loader;
    std::unique_ptr<SqliteProductRepository> products;

    DatasetShop() {
        const QString documents = scratch().filePath(QStringLiteral("Belgeler"));
        const QString path = QDir(documents).filePath(QStringLiteral("datasets/2025-01/products.sqlite"));
        // SQLite creates a missing database file but not the folders above it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            // The inner scope closes this connection before the loader mounts the same file below.
            SqliteConnection db(path);
            db.exec(QStringLiteral("CREATE TABLE products (barcode TEXT PRIMARY KEY, name TEXT, brand TEXT, category TEXT, "
                                   "vat_rate REAL, sku TEXT); CREATE TABLE prices (barcode TEXT, market_name TEXT, "
                                   "price REAL); CREATE INDEX prices_by_market ON prices (barcode, market_name);"));
            // One transaction around all the inserts; without it SQLite would commit each of the
            // two per product on its own, which is far slower.
            SqliteTransaction filling(db);
            for (int i = 0; i < kDatasetProducts; ++i) {
                // The barcode is the primary key, so each has to differ: product 0 gets
                // 8690000000000 and product 100 gets 8690000000100. The number does not fit in 32
                // bits.
                const QString barcode = QString::number(8690000000000LL + i);
                db.execute(QStringLiteral("INSERT INTO products VALUES (?, ?, 'Marka', ?, 10, NULL)"),
                           {barcode, QStringLiteral("Ürün %1").arg(i), QStringLiteral("Reyon %1").arg(i % 40)});
                // Exactly one price per product, under the market the bare query asks for, so its
                // join returns one row per product. Prices run from 10 to 509 and start again:
                // product 499 costs 509, product 500 costs 10.
                db.execute(QStringLiteral("INSERT INTO prices VALUES (?, 'Genel', ?)"), {barcode, 10.0 + i % 500});
            }
            filling.commit();
        }
        preferences = std::make_shared<SharedPreferences>(scratch().filePath(QStringLiteral("prefs.json")));
        // The folder is captured by value, because the loader keeps living after this
        // constructor's locals are gone.
        loader = std::make_unique<DatasetLoaderService>(preferences, *shop.manager, [documents] { return documents; });
        products = std::make_unique<SqliteProductRepository>(*shop.gateway, loader.get());
        // The shop's own price on every hundredth product.
        for (int i = 0; i < kDatasetProducts; i += 100) {
            ProductEntity own;
            // The id equals the barcode of dataset product i, so the shop's row lies over that
            // product and is not one more. With 100 000 products this makes 1 000 such rows.
            own.id = QString::number(8690000000000LL + i);
            own.name = QStringLiteral("Dükkân ürünü %1").arg(i);
            own.price = 12.5;
            products->create(own);
        }
        if (!loader->mountVersion(QStringLiteral("2025-01"))) std::fprintf(stderr, "the dataset did not mount\n");
    }
};

DatasetShop& datasetShop() {
    static DatasetShop shop;
    return shop;
}

void BM_DatasetList(benchmark::State& state) {
    // The first call builds the whole shop, so it stands before the timed loop; the bare query
    // then reuses the same shop.
    DatasetShop& shop = datasetShop();
    for (auto _ : state) {
        const std::vector<ProductEntity> listed = shop.products->findAll();
        // The shop's own rows must replace their dataset twins: 100 000 products with 1 000 own
        // rows still list as 100 000, not 101 000.
        if (static_cast<int>(listed.size()) != kDatasetProducts) state.SkipWithError("dataset list incomplete");
        benchmark::DoNotOptimize(listed.data());
    }
}

void BM_BareDatasetQuery(benchmark::State& state) {
    DatasetShop& shop = datasetShop();
    SqliteConnection& dataset = *shop.loader->database();
    for (auto _ : state) {
        // The market is tested in the join condition and not in a WHERE, so a product without a
        // price there would still come back, with a null price.
        const auto rows = dataset.query(
            QStringLiteral("SELECT p.barcode, p.name, p.brand, p.category, p.vat_rate, pr.price FROM products p LEFT JOIN "
                           "prices pr ON pr.barcode = p.barcode AND pr.market_name = ?"),
            {QStringLiteral("Genel")});
        benchmark::DoNotOptimize(rows.data());
    }
}

// Shop only has to offer clear(), which lets one loop serve both databases. isBare picks between
// plain creates and the service's seeding.
template <class Shop>
void seedOnce(benchmark::State& state, Shop& shop, IProductRepository& products, IDbTransactionRunner& transactions,
              SharedPreferences& preferences, bool isBare) {
    for (auto _ : state) {
        // Each round starts again from an empty shop with empty preferences, because seedIfEmpty
        // works from both. The clearing stays outside the timing.
        state.PauseTiming();
        shop.clear();
        preferences.clear();
        state.ResumeTiming();
        // The bare side makes the same products through the same repository, but opens no
        // transaction here around the creates.
        if (isBare) {
            for (const StarterCatalogProduct& starter : StarterCatalogService::products()) {
                products.create(StarterCatalogService::productFor(QStringLiteral("firma-1"), starter));
            }
        } else if (StarterCatalogService::seedIfEmpty(QStringLiteral("firma-1"), preferences, products, transactions) != 7) {
            state.SkipWithError("starter catalogue incomplete");
        }
    }
}

// products is built from the shop's gateway, so shop has to come first. BM_StarterSeedLegacy
// passes that same gateway as the transaction runner, which puts creates and transaction on one
// gateway. clear() empties the outbox too, so its rows do not pile up from round to round.
struct LegacySeedShop {
    bench::LegacyShop shop{nullptr};
    SqliteProductRepository products{*shop.gateway};
    void clear() {
        shop.db().exec(QStringLiteral("DELETE FROM products; DELETE FROM sync_outbox_v4"));
    }
};

struct CoreSeedShop {
    bench::CoreShop shop{"seed.db"};
    CoreNextRepositoryContext context;
    std::unique_ptr<CoreNextProductRepository> products;
    std::unique_ptr<CoreNextTransactionRunner> transactions;
    CoreSeedShop() {
        // The repository and the transaction runner get the same connection, so the creates fall
        // inside the transaction the runner opens.
        context.connection = shop.database->targetDb();
        products = std::make_unique<CoreNextProductRepository>(context);
        transactions = std::make_unique<CoreNextTransactionRunner>(context.connection, std::make_shared<EventPublisher>());
    }
    void clear() {
        shop.database->targetDb()->exec(QStringLiteral("DELETE FROM sale_items; DELETE FROM products; DELETE FROM sync_events"));
    }
};

void BM_StarterSeedLegacy(benchmark::State& state) {
    LegacySeedShop shop;
    SharedPreferences preferences(scratch().filePath(QStringLiteral("seed-legacy.json")));
    seedOnce(state, shop, shop.products, *shop.shop.gateway, preferences, state.range(0) == 1);
}

void BM_StarterSeedCore(benchmark::State& state) {
    CoreSeedShop shop;
    SharedPreferences preferences(scratch().filePath(QStringLiteral("seed-core.json")));
    seedOnce(state, shop, *shop.products, *shop.transactions, preferences, state.range(0) == 1);
}

// Names must match a key of the medians exactly; if either is missing, as when a filter left that
// run out, nothing is printed. Medians of 260 and 200 ms give 1.30x, which misses a goal of 1.2; a
// ratio equal to the goal still meets it. A goal of 0 prints no verdict.
void printRatio(const char* label, const char* wrapped, const char* bare, double goal) {
    const auto& figures = bench::medians();
    const auto a = figures.find(wrapped);
    const auto b = figures.find(bare);
    if (a == figures.end() || b == figures.end()) return;
    const double ratio = a->second / b->second;
    std::printf("%-42s %9.2f ms against %9.2f ms bare: %.2fx", label, a->second, b->second, ratio);
    if (goal > 0) std::printf(" (goal <= %.1fx)%s", goal, ratio > goal ? "  GOAL MISSED" : "");
    std::printf("\n");
}

void printRatios() {
    std::printf("\n");
    printRatio("ready catalogue download", "sources/cloud_download", "sources/bare_download", 1.2);
    printRatio("legacy list through the dataset", "sources/dataset_list/real_time", "sources/bare_dataset_query/real_time",
               2.0);
    // The 0 and 1 in the names are the registered Arg values: 0 is the service's seeding, 1 the
    // bare creates.
    printRatio("starter catalogue, legacy", "sources/starter_seed_legacy/0/real_time",
               "sources/starter_seed_legacy/1/real_time", 0);
    printRatio("starter catalogue, core", "sources/starter_seed_core/0/real_time",
               "sources/starter_seed_core/1/real_time", 0);
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Set before any benchmark runs, so that folders looked up through KnownFolders lie in the
    // scratch folder and not in the user's own. The empty string at the end takes the override
    // away.
    korvala::KnownFolders::overrideRootForTesting(korvala::scratch().path());
    using benchmark::kMillisecond;
    // The count is fixed, so the library does not pick its own number of rounds for so large a
    // body. A smoke run does one.
    const int downloads = qEnvironmentVariableIsSet("KORVALA_BENCH_SMOKE") ? 1 : 5;
    benchmark::RegisterBenchmark("sources/cloud_download", korvala::BM_CloudDownload)
        ->Iterations(downloads)->UseRealTime()->Unit(kMillisecond);
    benchmark::RegisterBenchmark("sources/bare_download", korvala::BM_BareDownload)
        ->Iterations(downloads)->UseRealTime()->Unit(kMillisecond);
    benchmark::RegisterBenchmark("sources/dataset_list", korvala::BM_DatasetList)->UseRealTime()->Unit(kMillisecond);
    benchmark::RegisterBenchmark("sources/bare_dataset_query", korvala::BM_BareDatasetQuery)->UseRealTime()->Unit(kMillisecond);
    benchmark::RegisterBenchmark("sources/starter_seed_legacy", korvala::BM_StarterSeedLegacy)
        ->Arg(0)->Arg(1)->UseRealTime()->Unit(kMillisecond);
    benchmark::RegisterBenchmark("sources/starter_seed_core", korvala::BM_StarterSeedCore)
        ->Arg(0)->Arg(1)->UseRealTime()->Unit(kMillisecond);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    korvala::KnownFolders::overrideRootForTesting(QString());
    return 0;
}
