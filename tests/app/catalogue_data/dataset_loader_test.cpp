/*
 * Mounts versioned SQLite datasets next to the shop's own database and checks what is mounted,
 * remembered and listed. Helpers write small dataset files under a documents folder, and loaders
 * built over the same preferences play successive starts of the program. Mounting a version stores
 * its name, init() mounts the stored name again, and unmounting stores "None". On top of that, the
 * tests read products through the repository, run the matching bootstrap step by itself, and let
 * the sync scheduler pull resets that may unmount the dataset.
 */
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "app/infrastructure/database/legacy_db_fixture.h"
#include "app/onboarding_screens/debug_capture.h"
#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "domain/events/event_publisher.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/bootstrap/app_bootstrap.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/services/dataset_loader_service.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "providers/catalogue_source_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

struct DatasetProduct {
    QString barcode;
    QString name;
    QString category;
    // Without a value the column is written as NULL, and the product list then falls back to its
    // default rate.
    std::optional<double> vat;
    // Market → shelf price in lira.
    std::vector<std::pair<QString, double>> prices;
};

// The folder name is the version, so a version text holding ".." or a slash changes which file is
// meant; the tests below use this.
QString datasetFile(const QString& documents, const QString& version) {
    return QDir(documents).filePath(QStringLiteral("datasets/%1/products.sqlite").arg(version));
}

// A dataset as the loader finds it: the two tables its readers use, nothing written by us later.
void writeDataset(const QString& path, const std::vector<DatasetProduct>& products) {
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SqliteConnection db(path);
    db.exec(QStringLiteral("CREATE TABLE products (barcode TEXT PRIMARY KEY, name TEXT, brand TEXT, category TEXT, "
                           "vat_rate REAL, sku TEXT); CREATE TABLE prices (barcode TEXT, market_name TEXT, price REAL);"));
    for (const DatasetProduct& product : products) {
        db.execute(QStringLiteral("INSERT INTO products VALUES (?, ?, 'Marka', ?, ?, NULL)"),
                   {product.barcode, product.name, product.category,
                    product.vat ? SqliteValue(*product.vat) : SqliteValue()});
        // One row for each market; a product with no row for the selected market has no price
        // there.
        for (const auto& [market, price] : product.prices) {
            db.execute(QStringLiteral("INSERT INTO prices VALUES (?, ?, ?)"), {product.barcode, market, price});
        }
    }
}

class DatasetLoaderTest : public LegacyDbTest {
protected:
    void SetUp() override {
        LegacyDbTest::SetUp();
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }
    // Each call gives a new service over the same preferences and database manager, which is how a
    // test plays a restart. The documents path is captured by value, so the callback does not lean
    // on the fixture.
    std::unique_ptr<DatasetLoaderService> loader() {
        const QString documents = documents_;
        return std::make_unique<DatasetLoaderService>(preferences_, *manager_, [documents] { return documents; });
    }
    void dataset(const QString& version) {
        writeDataset(datasetFile(documents_, version), {{QStringLiteral("8690000000011"), QStringLiteral("Çay"),
                                                         QStringLiteral("İçecek"), 1.0, {{QStringLiteral("Genel"), 30.0}}}});
    }
    // "(none)" means the key was never written. It differs from "None", which an unmount stores,
    // so tests can tell the two apart.
    QString storedVersion() const {
        return preferences_->getString(DatasetLoaderService::activeVersionKey).value_or(QStringLiteral("(none)"));
    }

    const QString documents_ = file(QStringLiteral("Belgeler"));
    std::shared_ptr<SharedPreferences> preferences_;
};

TEST_F(DatasetLoaderTest, AFirstStartMountsNothing) {
    auto first = loader();
    EXPECT_EQ(first->activeVersion(), QStringLiteral("None"));
    EXPECT_EQ(first->selectedMarket(), DatasetLoaderService::defaultMarket);
    // With no version stored, init() still creates the datasets folder, but mounts nothing and
    // leaves the preference unwritten.
    first->init();
    EXPECT_EQ(first->database(), nullptr);
    EXPECT_EQ(storedVersion(), QStringLiteral("(none)"));
    EXPECT_TRUE(QFileInfo(first->datasetsDirectory()).isDir());
}

TEST_F(DatasetLoaderTest, ARememberedVersionIsMountedOnlyWhenItNamesADatasetFile) {
    struct Case {
        const char* label;
        QString version;
        std::function<void()> place;
        bool isMounted;
        // Kept apart from isMounted because a removed folder is a quiet miss: nothing is mounted,
        // yet no error is recorded.
        bool hasReason;
    };
    // These bytes lack the header of an SQLite file. SQLite opens files lazily, so such a file may
    // show itself only at the first read.
    const auto garbage = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(writeFile(path, QByteArray(8192, 'x')));
    };
    const std::vector<Case> cases{
        {"its file on disk", QStringLiteral("2025-01"), [this] { dataset(QStringLiteral("2025-01")); }, true, false},
        {"its folder removed", QStringLiteral("2024-12"), [] {}, false, false},
        {"a file that is no database", QStringLiteral("bozuk"),
         [&, this] { garbage(datasetFile(documents_, QStringLiteral("bozuk"))); }, false, true},
        {"a database without the dataset's tables", QStringLiteral("yabanci"),
         [this] {
             const QString path = datasetFile(documents_, QStringLiteral("yabanci"));
             QDir().mkpath(QFileInfo(path).absolutePath());
             SqliteConnection(path).exec(QStringLiteral("CREATE TABLE notes (id INTEGER)"));
         },
         false, true},
        {"a step out of the folder", QStringLiteral("../disari"),
         [this] { writeDataset(QDir(documents_).filePath(QStringLiteral("disari/products.sqlite")), {}); }, false, true},
        {"a path of its own", QStringLiteral("a/b"), [this] { dataset(QStringLiteral("a/b")); }, false, true},
        {"an empty text", QString(), [] {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.place();
        preferences_->setString(DatasetLoaderService::activeVersionKey, c.version);
        // Made after the preference is set, as at a start that finds the choice of an earlier run.
        auto started = loader();
        started->init();
        EXPECT_EQ(started->database() != nullptr, c.isMounted);
        EXPECT_EQ(!started->lastError().isEmpty(), c.hasReason) << started->lastError().toStdString();
        // The stored choice stays: the file may come back by the next start.
        EXPECT_EQ(storedVersion(), c.version);
    }
}

TEST_F(DatasetLoaderTest, AMountReplacesTheLastAndAnUnmountForgetsIt) {
    dataset(QStringLiteral("v1"));
    dataset(QStringLiteral("v2"));
    auto service = loader();
    ASSERT_TRUE(service->mountVersion(QStringLiteral("v1")));
    ASSERT_TRUE(service->mountVersion(QStringLiteral("v2")));
    EXPECT_EQ(service->database()->path(), datasetFile(documents_, QStringLiteral("v2")));
    EXPECT_EQ(storedVersion(), QStringLiteral("v2"));

    // The missing file is noticed before the current dataset is let go, so v2 stays mounted and
    // active.
    EXPECT_FALSE(service->mountVersion(QStringLiteral("v3")));
    ASSERT_NE(service->database(), nullptr) << "a missing version keeps the mounted one";
    EXPECT_EQ(service->activeVersion(), QStringLiteral("v2"));

    ASSERT_TRUE(writeFile(datasetFile(documents_, QStringLiteral("bozuk")), QByteArray(4096, 'x')));
    // Here the file exists, so v2 is released before the open fails. Only the mounted database is
    // lost: the stored choice is still v2.
    EXPECT_FALSE(service->mountVersion(QStringLiteral("bozuk")));
    EXPECT_EQ(service->database(), nullptr) << "a failed open leaves nothing mounted";
    EXPECT_EQ(storedVersion(), QStringLiteral("v2"));

    // A failed open does not block later mounts.
    ASSERT_TRUE(service->mountVersion(QStringLiteral("v1")));
    service->unmountActiveVersion();
    EXPECT_EQ(service->database(), nullptr);
    EXPECT_EQ(service->activeVersion(), QStringLiteral("None"));
    EXPECT_EQ(storedVersion(), QStringLiteral("None"));
    // Unmounting with nothing mounted is allowed and stores the same value again.
    EXPECT_NO_THROW(service->unmountActiveVersion());
    EXPECT_EQ(storedVersion(), QStringLiteral("None"));
}

TEST_F(DatasetLoaderTest, TheLegacyListReadsThroughTheDatasetWithTheShopsOwnRowsLaidOver) {
    // Each row stands for one rule: the first has prices in two markets, the second has none in
    // the chosen market and no rate, the third will be overlaid by a product of the shop, and the
    // fourth will be hidden by a removed one.
    writeDataset(datasetFile(documents_, QStringLiteral("v1")),
                 {{QStringLiteral("8690000000011"), QStringLiteral("Çay 1 kg"), QStringLiteral("İçecek"), 1.0,
                   {{QStringLiteral("Genel"), 99.0}, {QStringLiteral("Kıyı"), 120.5}}},
                  {QStringLiteral("8690000000028"), QStringLiteral("Şeker"), QStringLiteral("Gıda"), std::nullopt,
                   {{QStringLiteral("Genel"), 40.0}}},
                  {QStringLiteral("8690000000035"), QStringLiteral("Un"), QStringLiteral("Gıda"), 1.0,
                   {{QStringLiteral("Kıyı"), 22.0}}},
                  {QStringLiteral("8690000000042"), QStringLiteral("Tuz"), QStringLiteral("Gıda"), 1.0,
                   {{QStringLiteral("Kıyı"), 9.0}}}});
    preferences_->setString(DatasetLoaderService::selectedMarketKey, QStringLiteral("Kıyı"));
    EventPublisher events;
    DbGatewayImpl gateway(*manager_, events);
    auto service = loader();
    // The repository gets a plain pointer to the loader, so the loader is declared first and
    // destroyed later.
    SqliteProductRepository products(gateway, service.get());
    ProductEntity own;
    // The shop's product and the dataset row meet through this: the product's id equals the row's
    // barcode.
    own.id = QStringLiteral("8690000000035");
    own.name = QStringLiteral("Un (dükkân)");
    own.price = 25.0;
    own.quantity = 7;
    products.create(own);
    ProductEntity hidden = own;
    hidden.id = QStringLiteral("8690000000042");
    products.create(hidden);
    // Created and then removed, so that the shop's database knows this id as deleted rather than
    // not at all. That is what keeps the dataset row out of the list.
    products.remove(hidden.id);

    // Keyed by id, so the checks do not depend on the order of the list.
    const auto byId = [&products] {
        std::map<QString, ProductEntity> listed;
        for (const ProductEntity& product : products.findAll()) listed.emplace(product.id, product);
        return listed;
    };
    EXPECT_EQ(byId().size(), 1u) << "unmounted, only the shop's own products";

    ASSERT_TRUE(service->mountVersion(QStringLiteral("v1")));
    const auto listed = byId();
    // Four dataset rows less the removed one; the shop's own product takes the place of its
    // dataset row instead of adding a fourth entry.
    ASSERT_EQ(listed.size(), 3u) << "the shop's removed row hides its dataset row";
    // The price of the selected market, not the 99.0 listed under the other one.
    EXPECT_DOUBLE_EQ(listed.at(QStringLiteral("8690000000011")).price, 120.5);
    EXPECT_EQ(listed.at(QStringLiteral("8690000000011")).vat, 1);
    EXPECT_DOUBLE_EQ(listed.at(QStringLiteral("8690000000028")).price, 0.0) << "no price in the chosen market";
    // The dataset has NULL here, which reads as 18.
    EXPECT_EQ(listed.at(QStringLiteral("8690000000028")).vat, 18);
    EXPECT_EQ(listed.at(QStringLiteral("8690000000035")).name, QStringLiteral("Un (dükkân)"));
    EXPECT_DOUBLE_EQ(listed.at(QStringLiteral("8690000000035")).price, 25.0);
    EXPECT_DOUBLE_EQ(listed.at(QStringLiteral("8690000000035")).quantity, 7.0);
    // exists() looks through the dataset as well, so it has to change its answer after the unmount
    // below.
    EXPECT_TRUE(products.exists(QStringLiteral("8690000000028")));

    service->unmountActiveVersion();
    EXPECT_EQ(byId().size(), 1u);
    EXPECT_FALSE(products.exists(QStringLiteral("8690000000028")));
}

TEST_F(DatasetLoaderTest, TheStartMountsTheRememberedDatasetAndSaysWhyNot) {
    dataset(QStringLiteral("v1"));
    ASSERT_TRUE(writeFile(datasetFile(documents_, QStringLiteral("bozuk")), QByteArray(4096, 'x')));
    BootstrapOptions options;
    options.databaseManager = manager_.get();
    options.documentsFolder = documents_;
    AppBootstrap bootstrap(options);
    const auto& steps = bootstrap.preAppSteps();
    // Picks one start-up step by name and runs it alone, with a hand-made state in place of what
    // earlier steps would have filled in.
    const auto step = std::find_if(steps.begin(), steps.end(),
                                   [](const AppBootstrap::Step& s) { return s.name == QStringLiteral("datasetLoader"); });
    ASSERT_NE(step, steps.end());
    for (const QString& version : {QStringLiteral("v1"), QStringLiteral("bozuk")}) {
        SCOPED_TRACE(version.toStdString());
        preferences_->setString(DatasetLoaderService::activeVersionKey, version);
        // A new state for each version, so the step has to build a new loader rather than find the
        // one from the last round.
        PreAppState state;
        state.preferences = preferences_;
        // Has to exist before the step runs, or the message would be missed.
        DebugCapture debug;
        step->body(state);
        const bool isGood = version == QStringLiteral("v1");
        // The loader is handed on even when its dataset cannot be read; just its database is
        // missing, and the start goes on.
        ASSERT_TRUE(state.datasetLoader);
        EXPECT_EQ(state.datasetLoader->database() != nullptr, isGood);
        EXPECT_EQ(debug.contains(QStringLiteral("[Bootstrap] Dataset loader init skipped: dataset bozuk unreadable")),
                  !isGood)
            << debug.captured().join(QLatin1Char('\n')).toStdString();
        ProviderContainer container(state.overrides);
        // The override must give the rest of the program the same instance the step created, not a
        // second loader.
        EXPECT_EQ(container.read(datasetLoaderServiceProvider), state.datasetLoader);
    }
}

// The scheduler's own legacy pass, over the container the start-up would have filled.
class DatasetCatalogueResetTest : public SyncSchedulerTest {
protected:
    // Mounts an empty dataset, which is enough since the test asks only whether one is mounted.
    // The loader uses the device's own preferences, where the test later reads the stored version,
    // and the override lets the scheduler act on the same object as loader_.
    std::vector<ProviderOverride> extraOverrides() override {
        Device& shop = device();
        const QString documents = file(QStringLiteral("Belgeler"));
        writeDataset(datasetFile(documents, QStringLiteral("v1")), {});
        loader_ = std::make_shared<DatasetLoaderService>(shop.preferences, *shop.manager, [documents] { return documents; });
        EXPECT_TRUE(loader_->mountVersion(QStringLiteral("v1")));
        return {datasetLoaderServiceProvider.overrideWithValue(loader_)};
    }
    std::shared_ptr<DatasetLoaderService> loader_;
};

TEST_F(DatasetCatalogueResetTest, APulledCatalogueResetUnmountsTheDataset) {
    // The operational reset comes first, while the dataset is mounted, so the later unmount can be
    // laid to the catalogue scope alone.
    remote(QStringLiteral("system_reset"), QStringLiteral("r-op"), Json{{"scope", "operational"}});
    SyncNotifier& sync = make(options(false));
    runTask(sync.triggerSync());
    ASSERT_NE(loader_->database(), nullptr) << "an operational reset leaves the catalogue source";

    remote(QStringLiteral("system_reset"), QStringLiteral("r-cat"), Json{{"scope", "catalog"}});
    runTask(sync.triggerSync());
    EXPECT_EQ(loader_->database(), nullptr);
    EXPECT_EQ(device().preferences->getString(DatasetLoaderService::activeVersionKey), QStringLiteral("None"));
}

}  // namespace
}  // namespace korvala::testing
