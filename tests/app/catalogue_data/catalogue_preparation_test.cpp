/*
 * These tests build ZIP archives and plain files in a temporary folder, run them through the
 * catalogue preparation and check the workbook bytes, picture names, cards and progress reports
 * that come back. The table of cases covers archives prepared without extraction and goes through
 * twice, once with the archive read into memory and once read from disk, with the same results
 * expected. Separate tests cover extraction to the images root, naming of cards, the default
 * limits and missing files. A refusal arrives as an AppError whose message is compared word for
 * word, so rewording a message means changing it here too. Progress is gathered in the fixture and
 * starts afresh with each preparation.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <functional>

#include "app/catalogue_data/catalogue_fixtures.h"
#include "domain/services/dataset_import_archive_ops.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// One call of the progress callback. Within a preparation the fraction must not fall, and a
// successful one ends at exactly 1.0.
struct Report {
    double fraction;
    QString status;
};

// One row of the table. Rows are filled by position, so the order of the fields matters, and a row
// may stop early because everything after the file has a default.
struct PreparationCase {
    const char* title;
    // Builds the bytes when the case runs, once for each of the two passes.
    std::function<QByteArray()> file;
    QString fileName = QStringLiteral("katalog.zip");
    // Each row in the table leaves this false; extraction is tested on its own further down.
    bool isExtracting = false;
    // Lowers single limits for this case. When it is empty, the default limits stay in force.
    std::function<void(CatalogPreparationLimits&)> limit = {};
    QString error = {};              // the refusal, or empty for a file that prepares
    // Left empty, it stands for kWorkbook, which lets short rows such as "equal scores go by name"
    // leave it out.
    QByteArray workbook = {};        // the workbook taken out
    // A barcode is the entry's file name without folder and extension: images/8690001.JPG gives
    // 8690001.
    QStringList barcodes = {};       // in archive order
    // No row sets this, so 0 is expected: without extraction the pictures are not inflated, and
    // none can turn out to be broken.
    int skipped = 0;
};

// Not a readable workbook, so the tests also show that preparation hands the bytes on without
// parsing them. Its length of 28 bytes matters to the limit cases: it is over a limit of 10, and
// together with the 60 bytes of 2.txt it makes 88, over the total limit of 80, though either entry
// alone would fit.
const QByteArray kWorkbook = "PK-stand-in for the workbook";
// Must differ from kWorkbook, as it marks the entry that must not be chosen; a wrong choice then
// shows up as wrong bytes.
const QByteArray kOtherWorkbook = "PK-another workbook";

// Returns a new table on each call. Limits are lowered instead of building huge files, yet the
// expected messages still quote the usual figures, such as 250.000 files or 16 GB: their text does
// not follow the limit that was passed in.
std::vector<PreparationCase> preparationCases() {
    // The lambdas capture this by value because they run after the function has returned; a
    // reference would dangle by then.
    const QByteArray red = pictureOf(Qt::red);
    return {
        {"a plain workbook, upper-case extension", [] { return kWorkbook; }, QStringLiteral("Katalog.XLSX"), false, {}, {},
         kWorkbook},
        {"the catalogue's name beats a workbook in a folder",
         [] {
             // The expected workbook is the second entry, so simply taking the first .xlsx would
             // fail.
             return zipOf({{QStringLiteral("data/urunler.xlsx"), kOtherWorkbook}, {QStringLiteral("Katalog.xlsx"), kWorkbook}});
         },
         QStringLiteral("katalog.zip"), false, {}, {}, kWorkbook},
        {"equal scores go by name",
         [] { return zipOf({{QStringLiteral("b.xlsx"), kOtherWorkbook}, {QStringLiteral("a.xlsx"), kWorkbook}}); }},
        {"macOS leftovers and dot files are no pictures, the extension's case is not looked at",
         [red] {
             // The leftover and hidden entries hold real picture bytes, so only their names can
             // rule them out. The workbook under __MACOSX comes first and holds the other bytes,
             // which would give away a wrong choice.
             return zipOf({{QStringLiteral("__MACOSX/x.xlsx"), kOtherWorkbook},
                           {QStringLiteral("__MACOSX/._8690001.jpg"), red},
                           {QStringLiteral(".hidden.png"), red},
                           {QStringLiteral("images/"), {}},
                           {QStringLiteral("images/8690001.JPG"), red},
                           {QStringLiteral("notes.txt"), "x"},
                           {QStringLiteral("z.xlsx"), kWorkbook}});
         },
         QStringLiteral("katalog.zip"), false, {}, {}, kWorkbook, {QStringLiteral("8690001")}},
        {"the same picture twice is one picture",
         [red] {
             // Folder and extension differ, but both entries come down to 8690001, which is listed
             // once, at the place of its first entry. 8690003 shows that the list goes on after
             // the duplicate.
             return zipOf({{QStringLiteral("8690001.jpg"), red}, {QStringLiteral("fotolar/8690001.png"), red},
                           {QStringLiteral("8690003.webp"), red}, {QStringLiteral("urun.xlsx"), kWorkbook}});
         },
         QStringLiteral("katalog.zip"), false, {}, {}, kWorkbook, {QStringLiteral("8690001"), QStringLiteral("8690003")}},
        {"an honest but high ratio",
         [] { return zipOf({{QStringLiteral("a.xlsx"), kWorkbook}, {QStringLiteral("pad.txt"), QByteArray(200000, 'a')}}); },
         QStringLiteral("katalog.zip"), false, {}, QStringLiteral("Yüksek sıkıştırma oranı tespit edildi. Geçersiz arşiv.")},
        {"a directory that declares a tenth of what the workbook inflates to",
         [] {
             // The entry holds 20,000 + 28 bytes but declares 2,000. A check of the declared sizes
             // alone would let it pass, so the refusal has to come from what is really unpacked.
             // It uses the same message as an openly high ratio.
             return ZipFixture().add(QStringLiteral("a.xlsx"), QByteArray(20000, 'a') + kWorkbook, true, 2000).bytes();
         },
         QStringLiteral("katalog.zip"), false, {}, QStringLiteral("Yüksek sıkıştırma oranı tespit edildi. Geçersiz arşiv.")},
        {"a stored empty entry escapes the ratio test",
         [] { return zipOf({{QStringLiteral("empty.txt"), {}, true}, {QStringLiteral("a.xlsx"), kWorkbook, true}}); },
         QStringLiteral("katalog.zip"), false, {}, {}, kWorkbook},
        {"a parent folder in a name that is no picture",
         [] { return zipOf({{QStringLiteral("../notes.txt"), "x"}, {QStringLiteral("a.xlsx"), kWorkbook}}); },
         QStringLiteral("katalog.zip"), false, {}, QStringLiteral("Geçersiz arşiv yolu tespit edildi.")},
        {"a NUL in a stored name",
         [] {
             // Code that treats the name as a C string would stop at "869" and miss the rest. The
             // whole archive is refused, even though its workbook is sound.
             return ZipFixture()
                 .add(QStringLiteral("a.xlsx"), kWorkbook)
                 .add(QStringLiteral("869") + QChar(0) + QStringLiteral("0001.jpg"), "x")
                 .bytes();
         },
         QStringLiteral("katalog.zip"), false, {}, QStringLiteral("Geçersiz arşiv yolu tespit edildi.")},
        {"a nested archive",
         [] { return zipOf({{QStringLiteral("a.xlsx"), kWorkbook}, {QStringLiteral("eski/yedek.ZIP"), "PK"}}); },
         QStringLiteral("katalog.zip"), false, {}, QStringLiteral("İç içe arşiv dosyaları desteklenmiyor.")},
        {"too many files; folders are not counted",
         [] {
             // Four files stand against a limit of 3, without the two folder entries being needed
             // to exceed it.
             return zipOf({{QStringLiteral("a/"), {}}, {QStringLiteral("b/"), {}}, {QStringLiteral("1.txt"), "1"},
                           {QStringLiteral("a.xlsx"), kWorkbook}, {QStringLiteral("2.txt"), "2"}, {QStringLiteral("3.txt"), "3"}});
         },
         QStringLiteral("katalog.zip"), false, [](CatalogPreparationLimits& limits) { limits.maxFileEntries = 3; },
         QStringLiteral("Dosya sayısı çok fazla (Maks 250.000).")},
        {"too much unpacked in all",
         [] { return zipOf({{QStringLiteral("a.xlsx"), kWorkbook}, {QStringLiteral("2.txt"), QByteArray(60, 'x'), true}}); },
         QStringLiteral("katalog.zip"), false, [](CatalogPreparationLimits& limits) { limits.maxTotalBytes = 80; },
         QStringLiteral("Açılmış katalog içeriği 16 GB sınırını aşıyor.")},
        {"a picture too large", [red] { return zipOf({{QStringLiteral("a.xlsx"), kWorkbook}, {QStringLiteral("1.png"), red}}); },
         QStringLiteral("katalog.zip"), false, [](CatalogPreparationLimits& limits) { limits.maxPictureBytes = 10; },
         QStringLiteral("Bir ürün görseli 100 MB sınırını aşıyor.")},
        {"a workbook entry too large", [] { return zipOf({{QStringLiteral("a.xlsx"), kWorkbook}}); },
         QStringLiteral("katalog.zip"), false, [](CatalogPreparationLimits& limits) { limits.maxWorkbookBytes = 10; },
         QStringLiteral("Excel dosyası 100 MB sınırını aşıyor.")},
        {"a plain workbook too large", [] { return kWorkbook; }, QStringLiteral("k.xlsx"), false,
         [](CatalogPreparationLimits& limits) { limits.maxWorkbookBytes = 10; }, QStringLiteral("Excel dosyası 100 MB sınırını aşıyor.")},
        {"a file too large", [] { return kWorkbook; }, QStringLiteral("k.xlsx"), false,
         [](CatalogPreparationLimits& limits) { limits.maxFileBytes = 10; }, QStringLiteral("Katalog dosyası 8 GB sınırını aşıyor.")},
        {"no workbook", [red] { return zipOf({{QStringLiteral("1.png"), red}}); }, QStringLiteral("katalog.zip"), false, {},
         QStringLiteral("ZIP arşivinde Excel (.xlsx) dosyası bulunamadı.")},
        {"an empty workbook entry", [] { return zipOf({{QStringLiteral("a.xlsx"), {}}}); }, QStringLiteral("katalog.zip"), false, {},
         QStringLiteral("Excel dosyası arşivden okunamadı.")},
        {"no ZIP at all, whatever its extension", [] { return QByteArray("just some text, no archive"); },
         QStringLiteral("katalog.xls"), false, {}, QStringLiteral("Dosya bir ZIP arşivi değil ya da bozuk.")},
    };
}

// Each test gets a temporary folder from TempDirTest. Extracted cards go to product_images inside
// it, a folder that the fixture itself does not create.
class CataloguePreparationTest : public TempDirTest {
protected:
    // Reports are cleared first, so reports_ describes the latest call only. They stay readable
    // after a refusal too, because they live in the fixture and not in the result.
    PreparedCatalogFile prepare(const QString& path, bool isExtracting, const CatalogPreparationLimits& limits = {}) {
        reports_.clear();
        const CatalogProgress progress = [this](double fraction, const QString& status) { reports_.push_back({fraction, status}); };
        // Handing over a root is what switches extraction on; with nullopt the pictures are only
        // listed.
        const std::optional<QString> root = isExtracting ? std::optional<QString>(file(QStringLiteral("product_images"))) : std::nullopt;
        return DatasetImportArchiveOps::prepareFile(path, root, progress, nullptr, limits);
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = file(name);
        // EXPECT and not ASSERT, since GoogleTest's fatal assertions can only be used in functions
        // that return void.
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // Every card written under the images root.
    QStringList cards() const {
        // Looks exactly one level deep and returns "folder/name". A root that does not exist lists
        // nothing, so an empty result covers both a missing and an empty images root.
        QStringList found;
        const QDir root(file(QStringLiteral("product_images")));
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& name : QDir(root.filePath(folder)).entryList(QDir::Files)) found << folder + u'/' + name;
        }
        return found;
    }
    // Unlike cards(), this also finds an import folder that was left behind empty.
    QStringList importFolders() const {
        return QDir(file(QStringLiteral("product_images"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    std::vector<Report> reports_;
};

TEST_F(CataloguePreparationTest, ArchivesAreCheckedAndTheirWorkbookTakenOutFromMemoryAndFromDisk) {
    // The error and the result must not depend on how the archive is opened, so every case runs
    // both ways with the same expectations.
    for (const bool isFromDisk : {false, true}) {
        for (const PreparationCase& entry : preparationCases()) {
            SCOPED_TRACE(std::string(entry.title) + (isFromDisk ? " (read from disk)" : " (read into memory)"));
            CatalogPreparationLimits limits;
            // With a limit of 0, any archive that has bytes is too big for memory and is opened
            // from disk. No case changes this limit afterwards.
            if (isFromDisk) limits.maxInMemoryArchiveBytes = 0;
            // Calling an empty std::function would throw, hence the test.
            if (entry.limit) entry.limit(limits);
            const QString path = write(entry.fileName, entry.file());
            try {
                const PreparedCatalogFile prepared = prepare(path, entry.isExtracting, limits);
                // Reached only when nothing was thrown, so a case that names an error fails here.
                EXPECT_TRUE(entry.error.isEmpty()) << "prepared although it should fail with " << entry.error.toStdString();
                EXPECT_EQ(prepared.excelBytes, entry.workbook.isEmpty() ? kWorkbook : entry.workbook);
                EXPECT_EQ(prepared.imageBarcodes, entry.barcodes);
                EXPECT_EQ(prepared.skippedImages, entry.skipped);
                // No root was passed, so no card may have been written, even where barcodes are
                // listed.
                EXPECT_TRUE(prepared.extractedImagePaths.isEmpty());
                ASSERT_FALSE(reports_.empty());
                EXPECT_EQ(reports_.back().fraction, 1.0);
            } catch (const AppError& error) {
                // Also catches an unexpected refusal: such a case expects an empty message, which
                // the real one does not match.
                EXPECT_EQ(error.message(), entry.error);
            }
            // Only a successful archive has to report how it was opened. A plain workbook is not
            // opened as a ZIP, and a refusal may come before that step. The comparison ignores
            // case because one row is named Katalog.XLSX.
            if (!entry.fileName.endsWith(QStringLiteral("xlsx"), Qt::CaseInsensitive) && entry.error.isEmpty()) {
                const QString opening = isFromDisk ? QStringLiteral("Büyük ZIP arşivi dosyadan açılıyor...")
                                                   : QStringLiteral("ZIP arşivi güvenli biçimde belleğe alınıyor...");
                EXPECT_TRUE(std::any_of(reports_.begin(), reports_.end(), [&](const Report& report) { return report.status == opening; }));
            }
            // Most cases share the name katalog.zip, so each one clears up before the next writes
            // its own file.
            QFile::remove(path);
        }
    }
}

TEST_F(CataloguePreparationTest, AMissingFileAndAFolderAreNotFound) {
    // A folder that carries an archive's name exists but is no file, and must be reported just
    // like a missing path.
    QDir().mkpath(file(QStringLiteral("folder.zip")));
    for (const QString& name : {QStringLiteral("none.zip"), QStringLiteral("folder.zip")}) {
        try {
            prepare(file(name), false);
            // Without this line, a preparation that throws nothing would pass the test unnoticed.
            ADD_FAILURE() << "prepared " << name.toStdString();
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Seçilen katalog dosyası bulunamadı."));
            EXPECT_EQ(error.errorCode(), AppErrorCode::notFound);
        }
    }
}

// The refusal messages quote these figures as fixed text (8 GB, 16 GB, 100 MB, 250.000), so a
// changed default needs its message changed as well. The sizes are binary: 104,857,600 is 100 ×
// 1024 × 1024.
TEST_F(CataloguePreparationTest, TheShippedLimitsAreTheAgreedOnes) {
    const CatalogPreparationLimits limits;
    EXPECT_EQ(limits.maxFileBytes, 8'589'934'592ull);
    // The parser's own size: a workbook let through here is never refused there for its size.
    EXPECT_EQ(limits.maxWorkbookBytes, 104'857'600ull);
    EXPECT_EQ(limits.maxWorkbookBytes, CatalogParserLimits{}.maxTotalBytes);
    EXPECT_EQ(limits.maxInMemoryArchiveBytes, 1'073'741'824ull);
    EXPECT_EQ(limits.maxFileEntries, 250'000ull);
    EXPECT_EQ(limits.maxRatio, 100.0);
    EXPECT_EQ(limits.maxTotalBytes, 17'179'869'184ull);
    EXPECT_EQ(limits.maxPictureBytes, 104'857'600ull);
}

// Nine picture entries make eight products, as 8690001 occurs twice. Four become cards: 8690001,
// CON, com1.tar and "a b". Four are skipped: 8690002 is no picture, 8690004 is empty, "+ +" yields
// no file name, and a_b would need the card name already used by "a b". Bad pictures are counted
// here and do not stop the import.
TEST_F(CataloguePreparationTest, ExtractedPicturesBecomeCardsInAFolderOfTheirOwnAndBadOnesAreCounted) {
    const QString path = write(QStringLiteral("katalog.zip"),
                               zipOf({{QStringLiteral("8690001.jpg"), pictureOf(Qt::red, "JPEG")},
                                      {QStringLiteral("fotolar/8690001.png"), pictureOf(Qt::blue)},
                                      {QStringLiteral("8690002.jpg"), "not a picture at all"},
                                      {QStringLiteral("8690004.png"), {}},
                                      {QStringLiteral("+ +.png"), pictureOf(Qt::green)},  // nothing left of the name
                                      {QStringLiteral("CON.png"), pictureOf(Qt::green)},
                                      {QStringLiteral("com1.tar.png"), pictureOf(Qt::green)},
                                      {QStringLiteral("a b.webp"), encodedPicture(filledImage(50, 50, Qt::green), "WEBP")},
                                      // Its card's name is taken by "a b": never one file for two products.
                                      {QStringLiteral("a_b.png"), pictureOf(Qt::red)},
                                      {QStringLiteral("katalog.xlsx"), kWorkbook}}));
    const PreparedCatalogFile prepared = prepare(path, true);

    // Skipped products are missing from this list, so with extraction it names only those that
    // have a card, still in archive order.
    EXPECT_EQ(prepared.imageBarcodes, (QStringList{QStringLiteral("8690001"), QStringLiteral("CON"), QStringLiteral("com1.tar"),
                                                   QStringLiteral("a b")}));
    EXPECT_EQ(prepared.skippedImages, 4);
    // Fatal, because the lookups below would return an empty path for a missing key and fail in a
    // less telling way.
    ASSERT_EQ(prepared.extractedImagePaths.size(), 4);
    const QString card = prepared.extractedImagePaths.value(QStringLiteral("8690001"));
    const QString folder = QFileInfo(card).absolutePath();
    // The import folder lies directly under the images root, not deeper.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(file(QStringLiteral("product_images"))).absolutePath());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("import_")));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(fileMode(folder), 0700);
    EXPECT_EQ(QFileInfo(card).fileName(), QStringLiteral("8690001.jpg"));
    // The map's key keeps the barcode as it was, with its space; only the file name is changed.
    EXPECT_EQ(QFileInfo(prepared.extractedImagePaths.value(QStringLiteral("a b"))).fileName(), QStringLiteral("a_b.jpg"));
    // Windows would open a device for these names: they are prefixed.
    EXPECT_EQ(QFileInfo(prepared.extractedImagePaths.value(QStringLiteral("CON"))).fileName(), QStringLiteral("_CON.jpg"));
    EXPECT_EQ(QFileInfo(prepared.extractedImagePaths.value(QStringLiteral("com1.tar"))).fileName(),
              QStringLiteral("_com1.tar.jpg"));
    // The later entry, the blue one, is the card.
    const QImage image(card);
    // Fatal, so that the pixel below is not read from an image that failed to load or is smaller.
    ASSERT_EQ(image.size(), QSize(320, 320));
    // Bounds are used instead of exact values because JPEG encoding can shift colours slightly.
    // Had the red first entry won, both checks would fail.
    const QColor centre = image.pixelColor(160, 160);
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 60);
    // Counts what is really on disk: neither the skipped pictures nor the doubled 8690001 may
    // leave an extra file.
    EXPECT_EQ(cards().size(), 4);
    EXPECT_EQ(reports_.back().status, QStringLiteral("Görseller hazırlandı; 4 bozuk görsel atlandı."));
    // After two of the eight products, 8690001 is done and 8690002 has been refused, hence "2 / 8"
    // with one skipped.
    EXPECT_TRUE(std::any_of(reports_.begin(), reports_.end(), [](const Report& report) {
        return report.status == QStringLiteral("Görseller optimize ediliyor: 2 / 8 · 1 atlandı...");
    }));

    // A second import never writes into the first one's folder.
    const PreparedCatalogFile again = prepare(path, true);
    EXPECT_NE(QFileInfo(again.extractedImagePaths.value(QStringLiteral("8690001"))).absolutePath(), folder);
}

TEST_F(CataloguePreparationTest, APictureThatLiesAboutItsSizeFailsTheWholeExtractionAndLeavesNoCard) {
    const QString path = write(QStringLiteral("katalog.zip"),
                               ZipFixture()
                                   .add(QStringLiteral("katalog.xlsx"), kWorkbook)
                                   .add(QStringLiteral("1.png"), pictureOf(Qt::red))
                                   .add(QStringLiteral("2.png"), QByteArray(40000, '\0'), true, 4000)
                                   .bytes());
    try {
        prepare(path, true);
        ADD_FAILURE() << "prepared a lying archive";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Yüksek sıkıştırma oranı tespit edildi. Geçersiz arşiv."));
    }
    EXPECT_TRUE(cards().isEmpty());
    // The folder itself has to go too, not just the cards in it.
    EXPECT_EQ(importFolders(), QStringList{});
    // Without extraction the picture is never inflated, and so not found out.
    EXPECT_EQ(prepare(path, false).imageBarcodes, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// Preparation still succeeds, because the workbook is usable without pictures; only the empty
// import folder must not remain.
TEST_F(CataloguePreparationTest, AnArchiveWhosePicturesAreAllRefusedLeavesNoFolder) {
    const QString path = write(QStringLiteral("katalog.zip"), zipOf({{QStringLiteral("8690002.jpg"), "not a picture at all"},
                                                                     {QStringLiteral("8690003.png"), "no picture either"},
                                                                     {QStringLiteral("katalog.xlsx"), kWorkbook}}));
    const PreparedCatalogFile prepared = prepare(path, true);
    EXPECT_EQ(prepared.skippedImages, 2);
    EXPECT_TRUE(prepared.extractedImagePaths.isEmpty());
    EXPECT_EQ(importFolders(), QStringList{});
}

TEST_F(CataloguePreparationTest, CardFileNamesStayInsideTheirFolder) {
    // Separators and characters such as : * ? each become an underscore, and leading dots are
    // dropped: "..\..\x" becomes "_.._x", where the inner dots are harmless as part of a single
    // name. "..." leaves nothing, so there is no name at all. Device names count in any case and
    // by the part before the first dot, so "Aux.backup" gets the prefix, while COM10 and CONSOLE
    // only resemble device names and stay as they are.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("8690001"), QStringLiteral("8690001.jpg")},
        {QStringLiteral("..\\..\\x"), QStringLiteral("_.._x.jpg")},
        {QStringLiteral("a/b:c*?"), QStringLiteral("a_b_c__.jpg")},
        {QStringLiteral("...gizli"), QStringLiteral("gizli.jpg")},
        {QStringLiteral("ÇĞİÖŞÜ"), QStringLiteral("ÇĞİÖŞÜ.jpg")},
        {QStringLiteral("..."), std::nullopt},
        {QStringLiteral("nul"), QStringLiteral("_nul.jpg")},
        {QStringLiteral("Aux.backup"), QStringLiteral("_Aux.backup.jpg")},
        {QStringLiteral("LPT9"), QStringLiteral("_LPT9.jpg")},
        {QStringLiteral("COM10"), QStringLiteral("COM10.jpg")},
        {QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE.jpg")},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(DatasetImportArchiveOps::cardFileName(name), expected);
    }
}

TEST_F(CataloguePreparationTest, TheWalkIsReportedAboutOncePerPercentInOrder) {
    std::vector<CatalogueEntry> entries{{QStringLiteral("katalog.xlsx"), kWorkbook}};
    // Together with the workbook this makes 1,500 entries, so one percent is 15 entries.
    for (int index = 0; index < 1499; ++index) entries.push_back({QStringLiteral("n%1.txt").arg(index), "x", true});
    const QString path = write(QStringLiteral("katalog.zip"), zipOf(entries));
    prepare(path, false);
    int walkReports = 0;
    // Starts at 1 because each report is compared with the one before it; the first report is
    // checked separately below.
    for (size_t index = 1; index < reports_.size(); ++index) {
        EXPECT_GE(reports_[index].fraction, reports_[index - 1].fraction);
        if (reports_[index].status.startsWith(QStringLiteral("Arşiv taranıyor"))) ++walkReports;
    }
    // The range leaves room for an extra report at the start or end of the walk, but fails if
    // every entry is reported or whole stretches go unreported.
    EXPECT_LE(walkReports, 102);
    EXPECT_GE(walkReports, 99);
    EXPECT_EQ(reports_.front().status, QStringLiteral("Dosya denetleniyor..."));
    // The last entry must be reported even with the thinning out, so the display does not stop
    // short of the total. The workbook is part of the 1500.
    EXPECT_TRUE(std::any_of(reports_.begin(), reports_.end(),
                            [](const Report& report) { return report.status == QStringLiteral("Arşiv taranıyor: 1500 / 1500 dosya..."); }));
}

}  // namespace
}  // namespace korvala::testing
