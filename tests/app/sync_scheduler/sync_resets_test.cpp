/*
 * Checks the two resets, operational and catalogue, and the full resync: what they ask of the
 * server, what they delete on the device and where they leave the pull cursor. Most tests seed one
 * customer and one product with a pending change each, call a reset on a service built from the
 * device's own options, and count the rows left. The last two go through the scheduler, which adds
 * the reported state and the waiting for a running pass. The server is asked first, and the device
 * is cleared only once a valid revision has come back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/sync_scheduler/sync_scheduler_fixture.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

const QString kOperationalPath = QStringLiteral("/api/v4/sync/operational-reset");
const QString kCatalogPath = QStringLiteral("/api/v4/sync/catalog-reset");

class SyncResetsTest : public SyncSchedulerTest {
protected:
    // Leaves 1 customer, 1 product, 2 outbox rows and no cursor row, the numbers the tests compare
    // with. The ids are fixed, so a second call needs the first rows gone.
    void seed() {
        DbExecutor& sql = device().sql();
        sql.rawInsert(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('c-1', 'Ayşe', 'x', 'x')"));
        sql.rawInsert(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES "
                                     "('p-1', 'Çay', 10, 10, 'x', 'x')"));
        device().enqueue(QStringLiteral("p-1"), QStringLiteral("product"), Json{{"id", "p-1"}});
        device().enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}});
    }
    std::int64_t count(const char* query) { return device().count(QString::fromLatin1(query)); }
    // -1 stands for no stored cursor, which keeps it apart from a stored 0.
    std::int64_t cursor() {
        const auto rows = device().sql().rawQuery(QStringLiteral("SELECT cursor FROM sync_cursor_v4 WHERE key = 'global'"));
        return rows.empty() ? -1 : rows.front().int64Or(QStringLiteral("cursor"), -1);
    }
    // A service on the device's file and client, with the catalogue source's reset replaced by a
    // counter. The int behind sourceResets must outlive the service; null means that nobody
    // counts.
    SyncV4Service service(int* sourceResets = nullptr) {
        SyncV4Service::Options chosen = device().options();
        chosen.catalogSourceResetter = [sourceResets]() -> QCoro::Task<> {
            if (sourceResets) ++*sourceResets;
            co_return;
        };
        return SyncV4Service(std::move(chosen));
    }
    int requests(const QString& path) { return static_cast<int>(cloud_.requestsTo("POST", path).size()); }
};

TEST_F(SyncResetsTest, anAnswerWithoutAValidRevisionClearsNothing) {
    struct Case {
        const char* name;
        bool isOperational;
        QByteArray answer;
        QString refusal;
    };
    const std::vector<Case> cases{
        {"operational zero", true, R"({"reset_revision": 0})", QStringLiteral("invalid_operational_reset_revision")},
        {"operational none", true, R"({"ok": true})", QStringLiteral("invalid_operational_reset_revision")},
        {"catalogue negative", false, R"({"reset_revision": -4})", QStringLiteral("invalid_catalog_reset_revision")},
        {"catalogue text", false, R"({"reset_revision": "abc"})", QStringLiteral("invalid_catalog_reset_revision")},
    };
    // Seeded once for the four rows: a refusal must change nothing, so each row finds what the one
    // before it found.
    seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler keeps its own copy, as the cloud holds the route beyond this round.
        const QByteArray answer = c.answer;
        cloud_.route("POST", c.isOperational ? kOperationalPath : kCatalogPath,
                     [answer](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
                         return ScriptedResponse::json(200, answer);
                     });
        SyncV4Service reset = service();
        try {
            // The local clearing is asked for, so it is the refused revision that saves the rows
            // and not the flag.
            runTask(c.isOperational ? reset.resetOperationalData(true) : reset.resetProductCatalog(true));
            ADD_FAILURE() << "no refusal";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), c.refusal);
        }
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers WHERE id = 'c-1'"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM products WHERE is_deleted = 0"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sync_outbox_v4"), 2);
        // The cursor was not written either: a 0 or -4 taken from the answer would show here.
        EXPECT_EQ(cursor(), -1);
    }
}

TEST_F(SyncResetsTest, anOperationalResetMovesTheCursorSoTheNextPassPullsFromIt) {
    seed();
    // Stored on the cloud before the reset, so its revision lies below the one the reset returns
    // and it must not come back.
    remote(QStringLiteral("customer"), QStringLiteral("c-old"), Json{{"id", "c-old"}, {"name", "Eski"}});
    SyncV4Service reset = service();

    const std::int64_t revision = runTask(reset.resetOperationalData(true));

    EXPECT_EQ(revision, cloud_.sync().latestRevision(FakeCloud::kCompanyId));
    EXPECT_EQ(cursor(), revision);
    // Rows with an empty id or the id 'default' are left out, as they may outlast the reset.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers WHERE id NOT IN ('', 'default')"), 0);
    // The products are gone here, while a catalogue reset keeps them as deleted rows.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM products"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sync_outbox_v4"), 0);

    remote(QStringLiteral("customer"), QStringLiteral("c-new"), Json{{"id", "c-new"}, {"name", "Yeni"}});
    const SyncV4Result next = device().sync();
    // The stored cursor spares the device a bootstrap. If the reset answered 8, say, the first
    // pull asks for cursor=8 and brings c-new, which was written later, but not c-old.
    EXPECT_EQ(cloud_.requestsTo("GET", QStringLiteral("/api/v4/sync/bootstrap")).size(), 0);
    const auto pulls = cloud_.requestsTo("GET", QStringLiteral("/api/v4/sync/pull"));
    ASSERT_FALSE(pulls.empty());
    EXPECT_EQ(pulls.front().query.queryItemValue(QStringLiteral("cursor")), QString::number(revision));
    EXPECT_EQ(next.pulled, 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers WHERE id IN ('c-old', 'c-new')"), 1);
}

TEST_F(SyncResetsTest, withoutLocalClearingOnlyTheServerIsAsked) {
    seed();
    SyncV4Service reset = service();
    // The server still answers with a positive revision, but the device keeps its rows and stores
    // no cursor for it.
    EXPECT_GT(runTask(reset.resetOperationalData(false)), 0);
    EXPECT_EQ(requests(kOperationalPath), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers WHERE id = 'c-1'"), 1);
    EXPECT_EQ(cursor(), -1);
}

// A mass delete must not pass the maintenance lock or a running backup.
TEST_F(SyncResetsTest, bothResetsAreRefusedBehindTheWriteGateBeforeAnythingHappens) {
    seed();
    for (const bool isOperational : {true, false}) {
        SCOPED_TRACE(isOperational ? "operational" : "catalogue");
        DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
        SyncV4Service reset = service();
        EXPECT_THROW(runTask(isOperational ? reset.resetOperationalData(true) : reset.resetProductCatalog(true)),
                     CutoffMaintenanceActiveException);
        // Lifted before the backup flag is set, so the second refusal can come only from the
        // backup.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        DatabaseManager::setBackupInProgress(true);
        EXPECT_ANY_THROW(runTask(isOperational ? reset.resetOperationalData(true) : reset.resetProductCatalog(true)));
        DatabaseManager::setBackupInProgress(false);
    }
    // The gate is asked before the server. In the other order the cloud would record a reset that
    // this device then refused to carry out.
    EXPECT_EQ(requests(kOperationalPath) + requests(kCatalogPath), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers WHERE id = 'c-1'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM products WHERE is_deleted = 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sync_outbox_v4"), 2);
}

TEST_F(SyncResetsTest, aCatalogueResetKeepsProductsAsDeletedAndDropsTheirPendingChanges) {
    seed();
    int sourceResets = 0;
    SyncV4Service reset = service(&sourceResets);

    const std::int64_t revision = runTask(reset.resetProductCatalog(true));

    EXPECT_EQ(cursor(), revision);
    // The row stays, but marked as deleted, inactive and already synced.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM products WHERE id = 'p-1' AND is_deleted = 1 AND is_active = 0 AND "
                    "is_synced = 1 AND deleted_at IS NOT NULL"),
              1);
    // A product change left in the outbox would still go up after the reset. The customer's change
    // has nothing to do with the catalogue and stays.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_type = 'product'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_type = 'customer'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers WHERE id = 'c-1'"), 1);
    EXPECT_EQ(sourceResets, 1);
}

// This computer's own reset takes only the shared copies the cloud gives again: the shop's own
// pictures and those still waiting for their upload exist nowhere else.
TEST_F(SyncResetsTest, bothResetsLeaveThePicturesNoOtherComputerHas) {
    // 64 characters and an extension are the form of a shared picture's name. waiting has the same
    // form, so its name alone would not save it.
    const QString shared = QString(64, QLatin1Char('a')) + QStringLiteral(".jpg");
    const QString waiting = QString(64, QLatin1Char('b')) + QStringLiteral(".png");
    // A barcode, a product id and a file in a subfolder: names that do not have the shared form,
    // so these must stay.
    const QStringList kept{QStringLiteral("8690000000017.jpg"), QStringLiteral("p-1.png"), waiting,
                           QStringLiteral("cards/8690000000017.png")};
    const QStringList written = QStringList(kept) << shared;
    // The operational reset has to come first: it deletes the seeded rows, so seed() can insert
    // the same ids again. The catalogue reset leaves the customer and the marked product behind.
    for (const bool isOperational : {true, false}) {
        SCOPED_TRACE(isOperational ? "operational" : "catalogue");
        seed();
        const QDir folder(QDir(device().options().supportDirectory.value()).filePath(QStringLiteral("product_images")));
        QDir().mkpath(folder.filePath(QStringLiteral("cards")));
        for (const QString& name : written) {
            // The file is closed at the end of each round, so the picture is on the disk before
            // the reset looks at the folder.
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("picture");
        }
        // This list is what marks the picture as not yet uploaded and keeps it from the deletion.
        device().preferences->setStringList(QStringLiteral("product_images_pending_upload"), {waiting});
        SyncV4Service reset = service();
        runTask(isOperational ? reset.resetOperationalData(true) : reset.resetProductCatalog(true));
        EXPECT_FALSE(folder.exists(shared));
        for (const QString& name : kept) EXPECT_TRUE(folder.exists(name)) << name.toStdString();
    }
}

TEST_F(SyncResetsTest, theSchedulerReportsAResetAndRefusesOneDuringMaintenance) {
    seed();
    SyncNotifier& sync = make(options(false));
    runTask(sync.resetOperationalData());
    EXPECT_EQ(sync.state().status, SyncStatus::success);
    EXPECT_EQ(sync.state().lastSyncedCount, 0);
    // The scheduler goes on working after a reset, unlike after the preparation for a factory
    // reset.
    EXPECT_FALSE(sync.isDisabled());
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers WHERE id = 'c-1'"), 0);

    cloud_.route("POST", kCatalogPath, [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        return ScriptedResponse::json(200, R"({"reset_revision": 0})");
    });
    // A refused revision reaches the caller as an exception and the screens as an error state;
    // neither replaces the other.
    EXPECT_THROW(runTask(sync.resetProductCatalog()), StateError);
    EXPECT_EQ(sync.state().status, SyncStatus::error);
    EXPECT_EQ(sync.state().lastError, QStringLiteral("invalid_catalog_reset_revision"));
    EXPECT_FALSE(sync.isDisabled());

    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    // Still the error of the catalogue reset above. A refusal during maintenance throws, but it
    // must not write over what was last reported.
    const SyncState before = sync.state();
    EXPECT_THROW(runTask(sync.resetOperationalData()), CutoffMaintenanceActiveException);
    EXPECT_THROW(runTask(sync.forceFullSync()), CutoffMaintenanceActiveException);
    EXPECT_EQ(sync.state(), before);
    // The lock is process-wide and would hold back the tests that follow.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
}

// Without waiting, the running pass would store its cursor after the deletion.
TEST_F(SyncResetsTest, aFullResyncDuringAPassStartsOverFromNothing) {
    device().sql().rawInsert(QStringLiteral("INSERT INTO sync_cursor_v4 (key, cursor) VALUES ('global', 0)"));
    for (int index = 0; index < 3; ++index)
        remote(QStringLiteral("customer"), QStringLiteral("c-%1").arg(index), Json{{"name", "Müşteri"}});
    // Keeps the answer to the pull away for 120 ms, so the resync is asked for while the pass
    // still waits with its old cursor.
    cloud_.sync().delayAnswers(std::chrono::milliseconds(120));
    SyncNotifier& sync = make(options(false));
    sync.requestSync();
    // The pass has read its cursor and waits for the answer of its pull.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cloud_.requestsTo("GET", QStringLiteral("/api/v4/sync/pull")).empty(); }, 60'000));
    ASSERT_TRUE(sync.isPassRunning());

    runTask(sync.forceFullSync(), 10000);
    settle();

    // The bootstrap shows that the pass after the resync found no cursor. Had the first pass
    // stored its own after the deletion, the next one would have pulled from there and this would
    // be 0.
    EXPECT_EQ(cloud_.requestsTo("GET", QStringLiteral("/api/v4/sync/bootstrap")).size(), 1);
    EXPECT_EQ(cursor(), cloud_.sync().latestRevision(FakeCloud::kCompanyId));
    EXPECT_EQ(sync.state().status, SyncStatus::success);
}

}  // namespace
}  // namespace korvala::testing
