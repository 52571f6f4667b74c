/*
 * Runs whole catalogue imports through the import service and checks what each run leaves behind:
 * products, outbox entries, picture files, import records and the write hold. The fixture supplies
 * the store, the folders and the service, and runTask keeps the event loop turning until the
 * import ends, so timers and progress callbacks fire during the wait. Tests step into a running
 * import through its progress callback, a trigger on the products table, the global maintenance
 * lock or a replaced memory reader. Failure cases compare the exact state afterwards, because an
 * import must either land completely or leave no trace but its record.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <memory>

#include "app/catalogue_data/catalogue_import_fixture.h"
#include "app/infrastructure/database/gate_support.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "domain/repositories/i_product_repository.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "providers/product_repository_providers.h"
#include "support/list_container_products.h"

namespace korvala::testing {
namespace {

// Progress reports whose status starts with this text belong to the write phase. Callbacks compare
// by prefix, so anything that follows it in the status does not matter; if the wording of the
// import changes, the tests that act during the write no longer step in.
const QString kWriting = QStringLiteral("Veritabanına kaydediliyor");

class CatalogueImportWorkerTest : public CatalogueImportTest {
protected:
    // The text a product write of the screens ends with now; empty when it went through.
    QString screenWrite(const QString& id) {
        // Turning the refusal into a return value lets a test compare it in one line. Only
        // AppError is caught, so an exception of another kind still fails the test instead of
        // passing for a refusal.
        try {
            container().read(productRepositoryProvider)->create(product(id, QStringLiteral("Kasadan ürün")));
            return {};
        } catch (const AppError& error) {
            return error.message();
        }
    }
    // Paths are relative to the folder and use forward slashes. Only files are listed, so an empty
    // folder does not show up here and needs a check of its own.
    QStringList filesUnder(const QString& folder) {
        QStringList found;
        // QDirIterator promises no order, hence the sort before lists are compared.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
        found.sort();
        return found;
    }
    // ABORT undoes only the INSERT that hit the trigger and leaves the transaction open, so rows
    // written before it vanish only if the import itself rolls back. The trigger stays in the
    // store until a test drops it by its name.
    void failAtRow(const QString& id) {
        store().exec(QStringLiteral("CREATE TRIGGER import_fails_here BEFORE INSERT ON products WHEN NEW.id = '%1' "
                                    "BEGIN SELECT RAISE(ABORT, 'üçüncü parçada disk hatası'); END")
                         .arg(id));
    }
};

// Both parameters are taken by value, so the task and the shared string live in the coroutine's
// own frame while it is suspended and do not depend on the callback that started it. The text
// stays empty if the import is not refused.
QCoro::Task<> recordRefusal(QCoro::Task<DatasetImportExecutor::Result> task, std::shared_ptr<QString> text) {
    try {
        co_await std::move(task);
    } catch (const AppError& error) {
        *text = error.message();
    }
}

TEST_P(CatalogueImportWorkerTest, WhileTheWriteRunsTheScreenStaysLiveAndOtherWritesAreRefusedAtOnce) {
    // The timer fires on the thread that runs the test, so its count grows only while that
    // thread's event loop is turning. A blocked screen would show up as a count that stands still.
    int ticks = 0;
    int ticksWhileWriting = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    QString refusal;
    bool wasHeld = false;
    auto second = std::make_shared<QString>();
    CatalogProgress progress = [&](double, const QString& status) {
        if (!status.startsWith(kWriting)) return;
        // The -1 lets this block run once, at the first report of the write phase. The tick count
        // is stored first, before the competing write and the second import are tried.
        if (ticksWhileWriting < 0) {
            ticksWhileWriting = ticks;
            refusal = screenWrite(QStringLiteral("KASA-1"));
            wasHeld = CatalogImportWriteHold::isHeld();
            // A second import started while the first one holds the write. It is not awaited here,
            // since the callback has to return for the first import to go on; its refusal text
            // lands in the shared string.
            recordRefusal(service()->importFromFile(workbookFile(numberedRows(1), QStringLiteral("ikinci.xlsx")), {}, {}, false),
                          second);
        }
    };
    // With 4000 rows the write lasts long enough for the 1 ms timer to fire several times; with a
    // handful of rows the tick comparison below could fail without any blocking.
    const QString path = workbookFile(numberedRows(4000));
    const DatasetImportExecutor::Result result = runTask(service()->importFromFile(path, progress, {}, false), 120000);
    const int ticksAtEnd = ticks;
    timer.stop();

    EXPECT_EQ(result.value(QStringLiteral("success")), 4000);
    // wasHeld becomes true only inside the write phase block, so this also proves that the
    // callback got there and that the tick difference is a real measurement.
    EXPECT_TRUE(wasHeld);
    EXPECT_EQ(refusal, QStringLiteral("Katalog aktarımı sürüyor; bitince tekrar deneyin."));
    EXPECT_TRUE(sleeper_.pauses().empty());  // refused, not retried
    EXPECT_EQ(*second, QStringLiteral("Bir katalog aktarımı zaten sürüyor."));
    EXPECT_GT(ticksAtEnd - ticksWhileWriting, 5);  // the screen thread went on while rows were written
    // The refused product left nothing behind, which is why the same id can be created on the next
    // line.
    EXPECT_FALSE(stored(QStringLiteral("KASA-1")).has_value());
    EXPECT_EQ(screenWrite(QStringLiteral("KASA-1")), QString());  // and writes are back once it ended
    EXPECT_TRUE(stored(QStringLiteral("KASA-1")).has_value());
}

TEST_P(CatalogueImportWorkerTest, AFailureInTheThirdChunkKeepsNothingOfTheRunAndNoOlderPictureIsLost) {
    // This picture has the file name that the archive's picture for 8690001 will take. A failed
    // import has to leave the old bytes in place, a successful one has to replace them.
    ASSERT_TRUE(writeFile(QDir(imagesFolder()).filePath(QStringLiteral("8690001.jpg")), "eski resim"));
    // A picture handed to the import through the cards map instead of the archive. It belongs to
    // this run, so it has to go with it when the run fails.
    const QString card = QDir(imagesFolder()).filePath(QStringLiteral("import_1/8690002.jpg"));
    ASSERT_TRUE(writeFile(card, "bu aktarımın kartı"));
    const QByteArray archive = zipOf({{QStringLiteral("katalog.xlsx"), workbook(numberedRows(600))},
                                      {QStringLiteral("resimler/8690001.jpg"), "yeni resim"}});
    const QMap<QString, QString> cards{{QStringLiteral("8690002"), card}};
    // The id lies well inside the 600 rows, so earlier rows are already inserted when the trigger
    // fires. A product count of 0 then shows a rollback and not merely an import that never began
    // to write.
    failAtRow(QStringLiteral("8690451"));

    QString failure;
    try {
        runTask(service()->importFromZip(archive, {}, {}, cards, false), 60000);
    } catch (const AppError& error) {
        failure = error.message();
    }
    // A contains check, because the database layer may put words of its own around the trigger's
    // text.
    EXPECT_TRUE(failure.contains(QStringLiteral("üçüncü parçada disk hatası"))) << failure.toStdString();
    EXPECT_EQ(productCount(), 0);
    EXPECT_EQ(outboxTotal(), 0);
    EXPECT_EQ(readFile(QDir(imagesFolder()).filePath(QStringLiteral("8690001.jpg"))), QByteArray("eski resim"));
    // The exact list proves two things at once: the old picture is still there, and import_1 with
    // the card of this run is gone.
    EXPECT_EQ(filesUnder(imagesFolder()), QStringList{QStringLiteral("8690001.jpg")});
    // Stops the test here if there is no record, since back() on an empty list is undefined.
    ASSERT_FALSE(importRecords().empty());
    const Json failed = importRecords().back().at("fields");
    EXPECT_EQ(failed.value("status", std::string()), "failed");
    EXPECT_NE(failed.value("error", std::string()).find("üçüncü parçada disk hatası"), std::string::npos);
    for (const char* key : {"time_ms", "start_rss_mb", "peak_rss_mb", "end_rss_mb"}) EXPECT_TRUE(failed.contains(key)) << key;
    // The row count belongs to a successful record only; a failed one carries status, error, time
    // and memory.
    EXPECT_FALSE(failed.contains("rows"));

    // Without the drop the second run would stop at the same row. It imports the same archive,
    // this time without cards, to show that the failed run left nothing that hinders a new one.
    store().exec(QStringLiteral("DROP TRIGGER import_fails_here"));
    const DatasetImportExecutor::Result result = runTask(service()->importFromZip(archive, {}, {}, {}, false), 60000);
    EXPECT_EQ(result.value(QStringLiteral("success")), 600);
    EXPECT_FALSE(result.contains(QStringLiteral("imageError")));
    EXPECT_EQ(readFile(QDir(imagesFolder()).filePath(QStringLiteral("8690001.jpg"))), QByteArray("yeni resim"));
    EXPECT_EQ(stored(QStringLiteral("8690001"))->imageUrl, QDir(imagesFolder()).filePath(QStringLiteral("8690001.jpg")));
    const Json succeeded = importRecords().back().at("fields");
    EXPECT_EQ(succeeded.value("status", std::string()), "success");
    // The default of -1 keeps an absent field from passing for a count.
    EXPECT_EQ(succeeded.value("rows", -1), 600);
    // Megabytes as text with two decimals.
    EXPECT_TRUE(QString::fromStdString(succeeded.value("peak_rss_mb", std::string())).contains(QRegularExpression("^\\d+\\.\\d\\d$")));
}

TEST_P(CatalogueImportWorkerTest, TheMaintenanceLockRefusesTheImportBeforeAnythingIsWritten) {
    // The lock is global to the process and would refuse the writes of later tests too, so the
    // last line clears it. The checks in between are EXPECT and not ASSERT, because a failed
    // ASSERT would return before that line.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    const QByteArray archive = zipOf({{QStringLiteral("katalog.xlsx"), workbook(numberedRows(3))},
                                      {QStringLiteral("8690001.jpg"), "resim"}});
    EXPECT_THROW(runTask(service()->importFromZip(archive, {}, {}, {}, false)), CutoffMaintenanceActiveException);
    EXPECT_EQ(productCount(), 0);
    EXPECT_TRUE(filesUnder(imagesFolder()).isEmpty());
    if (isCore()) {
        // Every core write meets the same lock at its one entry, before a transaction opens.
        bool ran = false;
        // The body only sets a flag, so a false flag means the refusal came before it was called,
        // and the store must not be left inside a transaction either.
        EXPECT_THROW(CoreNextTxContext::runInTransaction(store(), [&](SqliteConnection&) { ran = true; }),
                     CutoffMaintenanceActiveException);
        EXPECT_FALSE(ran);
        EXPECT_FALSE(store().inTransaction());
    }
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
}

TEST_P(CatalogueImportWorkerTest, AnImportWhoseCallerIsGoneRollsBackOnItsWorker) {
    const QString path = workbookFile(numberedRows(4000));
    // A service of its own next to the fixture's, with the same target and images folder, so that
    // the test can destroy it in the middle of an import.
    auto owned = std::make_unique<DatasetImportService>(container().read(productRepositoryProvider),
                                                        service()->executor().target(), imagesFolder(), [] {},
                                                        SystemClock::instance());
    // The reset is posted to the event loop instead of being done here, because this callback is
    // called from the import of the very service it would destroy. Several reports may each post a
    // reset before the first one runs; resetting an empty pointer does nothing.
    CatalogProgress progress = [&owned](double, const QString& status) {
        if (status.startsWith(kWriting) && owned) QTimer::singleShot(0, [&owned] { owned.reset(); });
    };
    QCoro::Task<DatasetImportExecutor::Result> import = owned->importFromFile(path, progress, {}, false);
    try {
        runTask(std::move(import), 60000);
        // Reached only if the import finishes normally; the expected way out is the StateError
        // with the cancelled code.
        ADD_FAILURE() << "the import ended as if its caller were there";
    } catch (const StateError& error) {
        EXPECT_EQ(error.errorCode(), AppErrorCode::cancelled);
    }
    // The caller hears of the cancellation while the worker may still be rolling back. The hold
    // and the product count are settled only once no worker is left, so this wait must come before
    // both checks.
    EXPECT_TRUE(QTest::qWaitFor([] { return CatalogFileReader::runningWorkers() == 0; }, 60'000));
    EXPECT_FALSE(CatalogImportWriteHold::isHeld());
    EXPECT_EQ(productCount(), 0);
}

TEST_P(CatalogueImportWorkerTest, FilesWithoutRowsAreRefusedWithTheirTextsAndNothingWritten) {
    // These relations lead to xl/workbook.xml, so the package is found to be a workbook; the
    // refusal then has to come from its empty sheet list.
    const QByteArray rootRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";
    const QByteArray noSheets =
        ZipFixture()
            .add(QStringLiteral("_rels/.rels"), rootRels, true)
            .add(QStringLiteral("xl/workbook.xml"),
                 R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)",
                 true)
            .add(QStringLiteral("xl/_rels/workbook.xml.rels"),
                 R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)",
                 true)
            .bytes();
    // Each case holds a trace title, a file name, the bytes and the expected text. If an import
    // went through, failure would stay empty and match none of the texts.
    const std::vector<std::tuple<const char*, QString, QByteArray, QString>> cases{
        {"header only", QStringLiteral("bos.xlsx"), workbook({}), QStringLiteral("Excel sayfası boş.")},
        {"no sheets", QStringLiteral("sayfasiz.xlsx"), noSheets, QStringLiteral("Excel dosyası okunamadı veya boş.")},
        {"no workbook", QStringLiteral("resimler.zip"), zipOf({{QStringLiteral("8690001.jpg"), pictureOf(Qt::red, "JPEG")}}),
         QStringLiteral("ZIP arşivinde Excel (.xlsx) dosyası bulunamadı.")},
    };
    for (const auto& [title, name, bytes, text] : cases) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(writeFile(file(name), bytes));
        QString failure;
        try {
            runTask(service()->importFromFile(file(name), {}, {}, false));
        } catch (const AppError& error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, text);
        EXPECT_EQ(productCount(), 0);
        EXPECT_EQ(outboxTotal(), 0);
    }
}

// An earlier import that died before its commit left its pictures, another an empty folder; an
// archive imported twice moves its products to the second import's files. After each import
// only the pictures a product names are left, and no empty folder.
TEST_P(CatalogueImportWorkerTest, EachImportLeavesOnlyThePicturesAProductNames) {
    // import_1 stands for the import that died: its picture is named by no product and has to
    // disappear. import_2 is the empty folder.
    const QString killed = QDir(imagesFolder()).filePath(QStringLiteral("import_1"));
    ASSERT_TRUE(QDir().mkpath(killed));
    ASSERT_TRUE(QDir().mkpath(QDir(imagesFolder()).filePath(QStringLiteral("import_2"))));
    ASSERT_TRUE(writeFile(QDir(killed).filePath(QStringLiteral("8690003.jpg")), pictureOf(Qt::green, "JPEG")));
    // Lies directly in the images folder, outside the import folders. No product names it, yet it
    // is expected to stay, so the clean-up must not reach files that no import put there.
    const QString own = QDir(imagesFolder()).filePath(QStringLiteral("logo.jpg"));
    ASSERT_TRUE(writeFile(own, pictureOf(Qt::green, "JPEG")));
    // A product another computer wrote names a file of this computer's earlier import by its path there.
    const QString synced = QDir(imagesFolder()).filePath(QStringLiteral("import_3"));
    ASSERT_TRUE(QDir().mkpath(synced));
    ASSERT_TRUE(writeFile(QDir(synced).filePath(QStringLiteral("8690005.jpg")), pictureOf(Qt::green, "JPEG")));
    // The stored path starts with another computer's folders, so it equals no local path. The
    // local file survives only if it is matched by its end, import_3/8690005.jpg.
    seed({QStringLiteral("8690005"), 1.0, 1, true, false, QStringLiteral("C:/Users/kasa/AppData/Roaming/korvala/product_images/import_3/8690005.jpg")});
    // The archive also carries 8690009.png, for which the sheet has no row; it must not be among
    // the files left afterwards.
    const QString archive = file(QStringLiteral("katalog.zip"));
    ASSERT_TRUE(writeFile(archive, zipOf({{QStringLiteral("katalog.xlsx"),
                                           workbook({row(QStringLiteral("8690001"), QStringLiteral("Çay"), QStringLiteral("5"), QStringLiteral("1")),
                                                     row(QStringLiteral("8690002"), QStringLiteral("Şeker"), QStringLiteral("7"), QStringLiteral("1"))})},
                                          {QStringLiteral("8690001.jpg"), pictureOf(Qt::red, "JPEG")},
                                          {QStringLiteral("8690002.png"), pictureOf(Qt::blue)},
                                          {QStringLiteral("8690009.png"), pictureOf(Qt::blue)}})));
    // Gives the picture paths in the order of the product ids: 8690001, 8690002, then the seeded
    // 8690005. The third is a foreign path and no local file, which is why the expected list below
    // spells out import_3/8690005.jpg.
    const auto namedPictures = [&] {
        QStringList named;
        for (const SqliteRow& picture : store().query(QStringLiteral("SELECT image_url FROM products WHERE image_url IS NOT NULL ORDER BY id"))) {
            named << QDir(imagesFolder()).relativeFilePath(picture.textOr(QStringLiteral("image_url")));
        }
        return named;
    };
    for (const char* round : {"first import", "the same archive again"}) {
        SCOPED_TRACE(round);
        runTask(service()->importFromFile(archive, {}, {}, false), 60000);
        const QStringList named = namedPictures();
        ASSERT_EQ(named.size(), 3);
        EXPECT_EQ(filesUnder(imagesFolder()),
                  (QStringList{named[0], named[1], QStringLiteral("import_3/8690005.jpg"), QStringLiteral("logo.jpg")}));
        // The two folders are import_3 and the one with the pictures of the latest run. In the
        // second round this also proves that the first round's folder was removed once its
        // products had moved on.
        EXPECT_EQ(QDir(imagesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    }
}

// The memory figures only fill the run's record: a reading that fails at the start, during the
// write or after the commit leaves the import as it went, its products and its pictures.
TEST_P(CatalogueImportWorkerTest, AFailedMemoryReadingNeverFailsTheImport) {
    const QByteArray archive = zipOf({{QStringLiteral("katalog.xlsx"), workbook(numberedRows(40))},
                                      {QStringLiteral("resimler/8690001.jpg"), "resim"}});
    for (const int failingCall : {1, 2, -1}) {
        SCOPED_TRACE(failingCall);
        // The executor keeps the reader after this round's scope ends, so the counter is shared
        // and not a local reference. It is atomic because readings may come from the worker as
        // well.
        auto calls = std::make_shared<std::atomic_int>(0);
        // Call 1 is the start; the write's chunks come next; -1 fails every reading.
        service()->executor().setMemoryReader([calls, failingCall]() -> std::int64_t {
            // With failingCall 2, call 1 returns 64 MiB, call 2 throws and later calls return 64
            // MiB again. With -1 the first test is true for each call, so the reading after the
            // commit fails too.
            const int call = ++*calls;
            if (failingCall < 0 || call == failingCall) throw AppError(AppErrorCode::io, QStringLiteral("İşlem belleği okunamadı"));
            return 64ll << 20;
        });
        // The later rounds import the same archive over products that are already stored and still
        // count 40 successes.
        const DatasetImportExecutor::Result result = runTask(service()->importFromZip(archive, {}, {}, {}, false), 60000);
        EXPECT_EQ(result.value(QStringLiteral("success")), 40);
        EXPECT_TRUE(stored(QStringLiteral("8690001")).has_value());
        EXPECT_TRUE(QFileInfo::exists(QDir(imagesFolder()).filePath(QStringLiteral("8690001.jpg"))));
        const Json record = importRecords().back().at("fields");
        EXPECT_EQ(record.value("status", std::string()), "success");
    }
}

// Runs each test above once per backend; listBackendName gives the suffix that tells the two apart
// in the test report.
INSTANTIATE_TEST_SUITE_P(Databases, CatalogueImportWorkerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
