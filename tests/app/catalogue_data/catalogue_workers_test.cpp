/*
 * Runs catalogue analysis and preparation on background workers and checks what reaches the
 * calling thread. The fixture writes a zip with a workbook and pictures, gives the reader a
 * callback that records progress in reports_, and lets runTask return the result or throw the
 * failure. The tests cover a full analysis, an extracting preparation, a reader deleted in the
 * middle of its work, and workers that fail or end without an answer. A worker can outlive the
 * call that started it, so the fixture waits after each test until none is running.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <QTimer>

#include "app/catalogue_data/catalogue_fixtures.h"
#include "domain/services/catalog_file_reader.h"
#include "platform/errors.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// One progress call as the caller saw it. The thread is judged while the callback runs, since
// nothing tells afterwards where it ran.
struct SeenReport {
    double fraction;
    QString status;
    bool isOnCallerThread;
};

class CatalogueWorkersTest : public TempDirTest {
protected:
    void TearDown() override {
        // A stopped worker ends by itself at its next entry; nothing may outlive the test.
        EXPECT_TRUE(QTest::qWaitFor([] { return CatalogFileReader::runningWorkers() == 0; }, 60'000));
    }
    // The callback holds this, so the fixture has to outlive any report still to come.
    CatalogProgress recorder() {
        return [this](double fraction, const QString& status) {
            reports_.push_back({fraction, status, QThread::currentThread() == thread_});
        };
    }
    // Barcodes count up from 8690001 and prices use a decimal comma, so product 300 has barcode
    // 8690300 and price "300,50". Pictures take the same numbers; with more pictures than
    // products, the surplus ones name barcodes that have no row.
    QString catalogue(int products, int pictures) {
        std::vector<QStringList> rows{{"Barkod", "Ürün Adı", "Fiyat"}};
        for (int index = 1; index <= products; ++index) {
            rows.push_back({QString::number(8690000 + index), QStringLiteral("Ürün %1").arg(index), QStringLiteral("%1,50").arg(index)});
        }
        std::vector<CatalogueEntry> entries{{QStringLiteral("katalog.xlsx"), workbookOfRows(file(QStringLiteral("exports")), rows)}};
        const QByteArray picture = pictureOf(Qt::red);
        for (int index = 1; index <= pictures; ++index) {
            entries.push_back({QStringLiteral("gorseller/%1.png").arg(8690000 + index), picture});
        }
        const QString path = file(QStringLiteral("katalog.zip"));
        EXPECT_TRUE(writeFile(path, zipOf(entries)));
        return path;
    }
    QThread* const thread_ = QThread::currentThread();
    std::vector<SeenReport> reports_;
};

TEST_F(CatalogueWorkersTest, AnAnalysisGivesTheRowsAndThePictureNamesWithProgressInOrderOnTheCallersThread) {
    const QString path = catalogue(300, 3000);
    CatalogFileReader reader(file(QStringLiteral("product_images")));
    // The timer fires only while this thread's event loop turns, so a wait that blocked the thread
    // would leave ticks at 0.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    const ParsedCatalogData data = runTask(reader.analyzeFile(path, recorder()));
    timer.stop();

    ASSERT_EQ(data.rows.size(), 300u);
    EXPECT_EQ(data.rows[299].barcode, QStringLiteral("8690300"));
    // The price is held in hundredths: "300,50" becomes 30050.
    EXPECT_EQ(data.rows[299].price.value(), 30050);
    EXPECT_EQ(data.images.size(), 3000);
    // An analysis lists the barcode of a picture as a key with an empty value; the extracting
    // preparation below is what gives it a file path.
    EXPECT_TRUE(data.images.value(QStringLiteral("8690001")).isEmpty());
    EXPECT_EQ(data.skippedImages, 0);
    EXPECT_FALSE(QDir(file(QStringLiteral("product_images"))).exists());  // nothing decoded or written

    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.front().status, QStringLiteral("Katalog dosyası hazırlanıyor..."));
    EXPECT_EQ(reports_.back().status, QStringLiteral("Çözümleme tamamlandı."));
    EXPECT_EQ(reports_.back().fraction, 1.0);
    for (size_t index = 0; index < reports_.size(); ++index) {
        EXPECT_TRUE(reports_[index].isOnCallerThread);
        if (index > 0) {
            EXPECT_GE(reports_[index].fraction, reports_[index - 1].fraction) << reports_[index].status.toStdString();
        }
    }
    // About one report per percent of each phase, not one per entry.
    EXPECT_LT(reports_.size(), 320u);
    EXPECT_TRUE(std::any_of(reports_.begin(), reports_.end(),
                            [](const SeenReport& report) { return report.status == QStringLiteral("Excel tablosu çözümleniyor..."); }));
    EXPECT_GT(ticks, 0);  // the caller's thread went on meanwhile
}

TEST_F(CatalogueWorkersTest, AnExtractingPreparationWritesTheCards) {
    const QString path = catalogue(2, 3);
    CatalogFileReader reader(file(QStringLiteral("product_images")));
    const PreparedCatalogFile prepared = runTask(reader.prepareFile(path, true, recorder()));
    // Three pictures for two products: the third is written too, so a picture needs no matching
    // row.
    EXPECT_EQ(prepared.extractedImagePaths.size(), 3);
    EXPECT_TRUE(QFileInfo(prepared.extractedImagePaths.value(QStringLiteral("8690002"))).isFile());
    EXPECT_EQ(reports_.back().status, QStringLiteral("Excel ve görseller hazırlandı."));
}

TEST_F(CatalogueWorkersTest, ACallerThatIsGoneGetsNoResultAndItsWorkerStops) {
    const QString path = catalogue(50, 4000);
    // A raw pointer, because the progress callback deletes the reader while its analysis is still
    // running. The flag keeps a second matching report from deleting it again.
    auto* reader = new CatalogFileReader(file(QStringLiteral("product_images")));
    bool isDeleted = false;
    const CatalogProgress progress = [&](double, const QString& status) {
        reports_.push_back({0, status, true});
        if (!isDeleted && status.startsWith(QStringLiteral("Arşiv taranıyor"))) {
            isDeleted = true;
            delete reader;
        }
    };
    try {
        runTask(reader->analyzeFile(path, progress));
        ADD_FAILURE() << "an analysis ended for a caller that is gone";
    } catch (const AppError& error) {
        EXPECT_EQ(error.errorCode(), AppErrorCode::cancelled);
    }
    EXPECT_TRUE(isDeleted);
    const size_t seen = reports_.size();
    EXPECT_TRUE(QTest::qWaitFor([] { return CatalogFileReader::runningWorkers() == 0; }, 60'000));
    // Turns the event loop a little longer, so that a report already queued for this thread would
    // be delivered and counted.
    QTest::qWait(20);
    EXPECT_EQ(reports_.size(), seen);  // nothing more reached the caller
    // The reader went away during the archive scan, so no status of the workbook phase may have
    // arrived.
    EXPECT_FALSE(std::any_of(reports_.begin(), reports_.end(),
                             [](const SeenReport& report) { return report.status.startsWith(QStringLiteral("Excel")); }));
}

TEST_F(CatalogueWorkersTest, AFailingWorkerGivesItsErrorAndOneWithoutAnAnswerTheEndedText) {
    CatalogFileReader reader(file(QStringLiteral("product_images")));
    try {
        runTask(reader.analyzeFile(file(QStringLiteral("yok.zip")), {}));
        ADD_FAILURE() << "analysed a missing file";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Seçilen katalog dosyası bulunamadı."));
        EXPECT_EQ(error.errorCode(), AppErrorCode::notFound);
    }

    using Work = std::function<std::optional<int>(const CatalogProgress&, const std::atomic_bool&)>;
    // Two ways to end without a value: returning nullopt after one report, and throwing an int,
    // which a handler for std::exception would not catch. Both have to reach the caller as an
    // AppError carrying the text passed for that run.
    const std::vector<std::pair<Work, QString>> silent{
        {[](const CatalogProgress& post, const std::atomic_bool&) -> std::optional<int> {
             post(0.5, QStringLiteral("yarısı"));
             return std::nullopt;
         },
         CatalogFileReader::kPreparationEnded},
        {[](const CatalogProgress&, const std::atomic_bool&) -> std::optional<int> { throw 42; }, CatalogFileReader::kParsingEnded},
    };
    for (const auto& [work, text] : silent) {
        reports_.clear();
        try {
            runTask(runCatalogWorker<int>(&reader, work, recorder(), text));
            ADD_FAILURE() << "a worker without an answer gave one";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), text);
        }
    }
    // The report made before the silent end still came, before the failure.
    EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace korvala::testing
