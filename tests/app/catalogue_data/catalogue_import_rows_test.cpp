/*
 * Checks the steps between a catalogue that has been read and the store, without a file in
 * between. Joining duplicate rows and choosing a picture are tried on plain values with no
 * database. The chunked core write is called directly on the fixture's store, so the test itself
 * can hold the transaction around it and decide whether it is kept.
 */
#include <gtest/gtest.h>

#include "app/catalogue_data/catalogue_import_fixture.h"
#include "domain/services/catalog_import_rows.h"
#include "domain/services/dataset_import_core_next_ops.h"
#include "platform/uuid.h"

namespace korvala::testing {
namespace {

// The price is in hundredths and is not checked here, so a test can build a row that the write
// must refuse.
CatalogRow catalogRow(const QString& barcode, std::int64_t priceCents, const QString& category = QStringLiteral("Gıda")) {
    CatalogRow row;
    row.barcode = barcode;
    row.name = QStringLiteral("Ürün ") + barcode;
    row.category = category;
    row.price = MoneyCents(priceCents);
    row.quantity = 1;
    return row;
}

std::vector<QString> barcodesOf(const std::vector<CatalogRow>& rows) {
    std::vector<QString> codes;
    for (const CatalogRow& row : rows) codes.push_back(row.barcode);
    return codes;
}

TEST(CatalogueRowsTest, DuplicatesKeepTheFirstPlaceAndTheLastValues) {
    const std::vector<CatalogRow> rows{catalogRow("86900011", 100), catalogRow("86900022", 200), catalogRow("86900011", 300),
                                       catalogRow("1234567", 400), catalogRow("01234567", 500)};
    const std::vector<CatalogRow> fromFile = dedupeCatalogRows(rows, false);
    // 86900011 stands first and third: it keeps the first place but takes the third row's price,
    // 300 instead of 100. From a shop's own file, 1234567 and 01234567 remain two products.
    EXPECT_EQ(barcodesOf(fromFile), (std::vector<QString>{"86900011", "86900022", "1234567", "01234567"}));
    EXPECT_EQ(fromFile[0].price.value(), 300);
    EXPECT_EQ(fromFile[1].price.value(), 200);
    // The ready cloud catalogue's seven digits are an eight-digit code that lost its zero, and
    // so the same product as the eight-digit row after it.
    const std::vector<CatalogRow> fromCloud = dedupeCatalogRows(rows, true);
    EXPECT_EQ(barcodesOf(fromCloud), (std::vector<QString>{"86900011", "86900022", "01234567"}));
    // The joined product stands where the seven-digit row was, with the price of the eight-digit
    // row: 500, not 400.
    EXPECT_EQ(fromCloud[2].price.value(), 500);
}

TEST(CatalogueRowsTest, APictureComesFromTheArchiveByCodeOrItsOtherFormElseFromAWebLink) {
    // 8690003 is both in the packaged list and among the extracted cards, and the card's path is
    // the one expected. Packaged codes give a path in the folder passed last.
    const CatalogPictureRule rule({"8690001", "0123456789012", "8690003"}, {{"8690003", "/kartlar/8690003.jpg"}}, "/resimler");
    // The first case also has a web link, which the packaged picture beats. 123456789012 is found
    // through its form with a leading zero. 8690009 is in neither list, so its cases depend on the
    // link alone.
    const struct {
        const char* name;
        QString barcode;
        QString link;
        std::optional<QString> picture;
    } cases[] = {
        {"packaged under its code", "8690001", "https://cdn.example/x.jpg", QStringLiteral("/resimler/8690001.jpg")},
        {"packaged under its thirteen digits", "123456789012", {}, QStringLiteral("/resimler/0123456789012.jpg")},
        {"extracted as a card", "8690003", {}, QStringLiteral("/kartlar/8690003.jpg")},
        {"a web link", "8690009", " https://cdn.example/x.jpg ", QStringLiteral("https://cdn.example/x.jpg")},
        {"a plain web link", "8690009", "http://cdn.example/x.jpg", QStringLiteral("http://cdn.example/x.jpg")},
        {"a path into the archive", "8690009", "images/8690009.jpg", std::nullopt},
        {"a Windows path", "8690009", "C:\\x.jpg", std::nullopt},
        {"a local file address", "8690009", "file:///etc/passwd", std::nullopt},
        {"another scheme", "8690009", "ftp://cdn.example/x.jpg", std::nullopt},
        {"nothing", "8690009", {}, std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        CatalogRow row = catalogRow(item.barcode, 1);
        row.remoteUrl = item.link;
        EXPECT_EQ(rule.pictureFor(row), item.picture);
    }
}

// Separate from the other suites because it runs on the core database only.
class CoreChunkWriterTest : public CatalogueImportTest {};

TEST_P(CoreChunkWriterTest, TheCoreWriteJoinsAnOpenTransactionAndEnsuresEachCategoryOnce) {
    // The name differs from the id, so the test can tell whether the import renames a category
    // that already exists.
    store().execute(QStringLiteral("INSERT INTO categories (id, name, updated_at) VALUES ('Süt', 'Süt Ürünleri', 1)"));
    const CatalogPictureRule noPictures({}, {}, imagesFolder());
    RandomUuidSource uuids;
    ImportStrategy noNew;
    noNew.addNewProducts = false;
    // Three kinds of category: one that exists, one that differs from it only in case, and a blank
    // one.
    const std::vector<CatalogRow> rows{catalogRow("8690001", 100, "Süt"), catalogRow("8690002", 100, "süt"),
                                       catalogRow("8690003", 100, "  ")};
    {
        SqliteTransaction outer(store());
        // Rows passed over still bring their categories.
        EXPECT_EQ(DatasetImportCoreNextOps::importChunkedCoreNext(store(), rows, noNew, noPictures, {}, SystemClock::instance(), uuids), 0);
        EXPECT_EQ(DatasetImportCoreNextOps::importChunkedCoreNext(store(), rows, {}, noPictures, {}, SystemClock::instance(), uuids), 3);
        // The write must not end a transaction it did not open. The rollback after this takes its
        // three products along.
        EXPECT_TRUE(store().inTransaction());
    }  // rolled back with the caller's transaction
    EXPECT_EQ(productCount(), 0);
    {
        SqliteTransaction outer(store());
        DatasetImportCoreNextOps::importChunkedCoreNext(store(), rows, {}, noPictures, {}, SystemClock::instance(), uuids);
        // The same write again, this time kept, because the caller commits.
        outer.commit();
    }
    EXPECT_EQ(productCount(), 3);
    std::vector<QString> categories;
    for (const SqliteRow& row : store().query(QStringLiteral("SELECT id || '=' || name AS c FROM categories ORDER BY id"))) {
        categories.push_back(row.textOr(QStringLiteral("c")));
    }
    // "Süt" keeps its own name, "süt" is a category apart, and the blank one became "Genel". Three
    // writes have named them by now, yet each stands here once.
    EXPECT_EQ(categories, (std::vector<QString>{"Genel=Genel", "Süt=Süt Ürünleri", "süt=süt"}));
    EXPECT_EQ(store().queryText(QStringLiteral("SELECT category_id FROM products WHERE id = '8690003'")), QStringLiteral("Genel"));
}

TEST_P(CoreChunkWriterTest, ANegativePriceFailsTheWholeCoreWrite) {
    const CatalogPictureRule noPictures({}, {}, imagesFolder());
    RandomUuidSource uuids;
    std::vector<CatalogRow> rows;
    for (int index = 0; index < 450; ++index) rows.push_back(catalogRow(QString::number(8690001 + index), 100));
    // The bad row comes last, behind 450 good ones with codes up to 8690450, so the zero counts
    // below show that the good rows leave neither products nor outbox entries behind.
    rows.push_back(catalogRow("8699999", -1));
    EXPECT_THROW(DatasetImportCoreNextOps::importChunkedCoreNext(store(), rows, {}, noPictures, {}, SystemClock::instance(), uuids),
                 ArgumentError);
    EXPECT_EQ(productCount(), 0);
    EXPECT_EQ(outboxTotal(), 0);
}

INSTANTIATE_TEST_SUITE_P(Core, CoreChunkWriterTest, ::testing::Values(ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
