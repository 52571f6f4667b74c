#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "app/catalogue_screens/catalogue_screens_fixture.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/catalogue_export_ops.h"
#include "providers/product_repository_providers.h"

namespace korvala::testing {
namespace {

class CatalogueExportTest : public CatalogueScreensTest {
protected:
    // Everything the round trip compares of one product.
    struct Seen {
        QString name, category, brand, unit, saleType;
        std::int64_t priceCents = 0, costCents = 0;
        int vat = 0;
        double quantity = 0;
        QByteArray picture;  // the bytes of the picture its reference leads to, if any
        bool operator==(const Seen&) const = default;
    };
    std::map<QString, Seen> seen() {
        std::map<QString, Seen> products;
        for (const ProductEntity& product : container().read(productRepositoryProvider)->findAll()) {
            QByteArray bytes;
            const QString reference = product.imageUrl.value_or(QString());
            if (!reference.isEmpty() && !reference.startsWith(QLatin1String("http"))) {
                QFile picture(reference.startsWith(QLatin1String("device-image://"))
                                  ? QDir(imagesFolder()).filePath(reference.mid(15))
                                  : reference);
                if (picture.open(QIODevice::ReadOnly)) bytes = picture.readAll();
            }
            products[product.id] = {product.name,
                                    product.category,
                                    product.brand,
                                    product.unit,
                                    product.saleType,
                                    std::llround(product.price * 100),
                                    std::llround(product.purchasePrice * 100),
                                    product.vat.value_or(20),
                                    product.quantity,
                                    bytes};
        }
        return products;
    }
    void emptyTheShop() {
        store().execute(QStringLiteral("DELETE FROM products"));
        QDir(imagesFolder()).removeRecursively();
        container().invalidate(productRepositoryProvider);
    }
};

TEST_P(CatalogueExportTest, TheArchiveHoldsEachFoundPictureFirstAndTheWorkbookLast) {
    const QByteArray local = cardPicture(Qt::red);
    const QByteArray shared = cardPicture(Qt::blue);
    const QString sharedId = QString::fromLatin1(QCryptographicHash::hash(shared, QCryptographicHash::Sha256).toHex()) +
                             QStringLiteral(".jpg");
    const QString localPath = writePicture(QStringLiteral("yerel.jpg"), local);
    writePicture(sharedId, shared);
    create(catalogueProduct(QStringLiteral("8690000000011"), QStringLiteral("Yerel Görselli"), 12.5, 3, localPath));
    create(catalogueProduct(QStringLiteral("8690000000028"), QStringLiteral("Paylaşılan Görselli"), 7, 2,
                            QStringLiteral("device-image://") + sharedId));
    create(catalogueProduct(QStringLiteral("8690000000035"), QStringLiteral("Web Görselli"), 3.75, 1,
                            QStringLiteral("https://cdn.ornek.com.tr/findik.jpg")));
    create(catalogueProduct(QStringLiteral("8690000000042"), QStringLiteral("Kayıp Görselli"), 1, 1,
                            QDir(imagesFolder()).filePath(QStringLiteral("yok.jpg"))));
    // Outside the picture folder: a path another computer's change names is never read.
    const QString outside = file(QStringLiteral("gizli.jpg"));
    ASSERT_TRUE(writeFile(outside, local));
    create(catalogueProduct(QStringLiteral("8690000000059"), QStringLiteral("Dışarıdan"), 1, 1, outside));

    std::vector<double> fractions;
    const QByteArray zip = exportArchive(&fractions);

    const QStringList names = entryNames(zip);
    EXPECT_TRUE(names.contains(QStringLiteral("images/8690000000011.jpg")));
    EXPECT_TRUE(names.contains(QStringLiteral("images/8690000000028.jpg")));
    EXPECT_EQ(names.size(), 3) << names.join(u',').toStdString();
    EXPECT_EQ(names.last(), QStringLiteral("market_data_catalog.xlsx"));
    const ZipArchive archive = ZipArchive::fromBytes(zip);
    EXPECT_EQ(archive.read(QStringLiteral("images/8690000000011.jpg"), {}), local);
    EXPECT_EQ(archive.read(QStringLiteral("images/8690000000028.jpg"), {}), shared);

    QStringList sheets;
    const std::vector<ExportedRow> rows = sheetOf(zip, &sheets);
    EXPECT_EQ(sheets, QStringList{QStringLiteral("market_data_catalog")});
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const ExportedRow& row = rows[i];
        if (row[0].text != u"8690000000035") {
            EXPECT_TRUE(row[6].text.isEmpty()) << row[0].text.toStdString();
            continue;
        }
        EXPECT_EQ(row[6].text, QStringLiteral("https://cdn.ornek.com.tr/findik.jpg"));
    }

    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.front(), 0.05);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_NE(std::find(fractions.begin(), fractions.end(), 0.85), fractions.end());
}

TEST_P(CatalogueExportTest, TheSheetKeepsTextAsTextAndNumbersAsTheImportReadsThem) {
    ProductEntity weighed = catalogueProduct(QStringLiteral("2000001"), QStringLiteral("Fındık İç"), 289.9, 1.25);
    weighed.saleType = QStringLiteral("weighed");
    weighed.unit = QStringLiteral("kg");
    create(weighed);
    ProductEntity noVat = catalogueProduct(QStringLiteral("8690000000066"), QStringLiteral("=HYPERLINK(\"x\")"), 10, 4);
    noVat.vat.reset();
    create(noVat);
    create(catalogueProduct(QStringLiteral("8690000000073"), QStringLiteral("+90 Çay"), 55.5, 0));
    create(catalogueProduct(QStringLiteral("8690000000080"), QStringLiteral("-İndirimli Şeker"), 20, 7));
    create(catalogueProduct(QStringLiteral("8690000000097"), QStringLiteral("@etiket Ğ"), 20, 7));

    const std::vector<ExportedRow> rows = sheetOf(exportArchive());
    ASSERT_EQ(rows.size(), 6u);
    const QStringList header{"Barkod",       "Urun Adi",     "Kategori", "Marka",      "Fiyat (TL)", "KDV Orani (%)",
                             "Gorsel Linki", "Stok Miktari", "Birim",    "Satis Tipi", "Alis Fiyati"};
    for (int column = 0; column < header.size(); ++column) {
        EXPECT_EQ(rows[0][static_cast<std::size_t>(column)].text, header[column]);
    }
    std::map<QString, ExportedRow> byId;
    for (std::size_t i = 1; i < rows.size(); ++i) byId[rows[i][0].text] = rows[i];
    for (const auto& [id, row] : byId) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(row[0].isNumber);
        EXPECT_FALSE(row[1].isNumber);
        EXPECT_TRUE(row[4].isNumber);
        EXPECT_TRUE(row[5].isNumber);
        EXPECT_TRUE(row[7].isNumber);
    }
    EXPECT_EQ(byId.at(QStringLiteral("8690000000066"))[1].text, QStringLiteral("=HYPERLINK(\"x\")"));
    EXPECT_EQ(byId.at(QStringLiteral("8690000000097"))[1].text, QStringLiteral("@etiket Ğ"));
    EXPECT_DOUBLE_EQ(byId.at(QStringLiteral("8690000000066"))[5].number, 20);
    EXPECT_DOUBLE_EQ(byId.at(QStringLiteral("2000001"))[7].number, 1.25);
    EXPECT_DOUBLE_EQ(byId.at(QStringLiteral("2000001"))[4].number, 289.9);
    EXPECT_DOUBLE_EQ(byId.at(QStringLiteral("8690000000080"))[7].number, 7);
}

TEST_P(CatalogueExportTest, AnExportedCatalogueImportedIntoAnEmptyShopGivesTheSameProductsAndPictures) {
    const QString redPath = writePicture(QStringLiteral("kirmizi.jpg"), cardPicture(Qt::red));
    const QByteArray blue = cardPicture(Qt::blue);
    const QString sharedId = QString::fromLatin1(QCryptographicHash::hash(blue, QCryptographicHash::Sha256).toHex()) +
                             QStringLiteral(".jpg");
    writePicture(sharedId, blue);
    ProductEntity boxed = catalogueProduct(QStringLiteral("8690000000011"), QStringLiteral("Çifte Kavrulmuş"), 12.5, 3, redPath);
    boxed.unit = QStringLiteral("koli");
    boxed.purchasePrice = 9.35;
    create(boxed);
    ProductEntity packet = catalogueProduct(QStringLiteral("8690000000028"), QStringLiteral("Şekerli Fındık"), 7.05, 2,
                                            QStringLiteral("device-image://") + sharedId);
    packet.unit = QStringLiteral("paket");
    packet.purchasePrice = 0.01;
    create(packet);
    create(catalogueProduct(QStringLiteral("8690000000035"), QStringLiteral("=1+2"), 3.75, 11,
                            QStringLiteral("https://cdn.ornek.com.tr/findik.jpg")));
    ProductEntity weighed = catalogueProduct(QStringLiteral("2000001"), QStringLiteral("İç Fındık"), 289.9, 1.25);
    weighed.saleType = QStringLiteral("weighed");
    weighed.unit = QStringLiteral("kg");
    weighed.purchasePrice = 214.6;
    create(weighed);
    std::map<QString, Seen> before = seen();

    const QString archive = archiveFile(exportArchive());
    emptyTheShop();
    ASSERT_EQ(productCount(), 0);
    ImportStrategy strategy;
    strategy.updateStock = true;
    const DatasetImportExecutor::Result result = runTask(controller()->importFromFile(archive, {}, strategy, false), 60000);
    EXPECT_EQ(result.value(QStringLiteral("success")), 4);
    EXPECT_EQ(result.value(QStringLiteral("imageError")), 0);

    std::map<QString, Seen> after = seen();
    // The web picture comes back as its link, which carries no bytes here.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [id, product] : before) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(after.count(id));
        EXPECT_EQ(after.at(id), product);
    }
    EXPECT_EQ(container().read(productRepositoryProvider)->findById(QStringLiteral("8690000000035"))->imageUrl,
              QStringLiteral("https://cdn.ornek.com.tr/findik.jpg"));
}

TEST_P(CatalogueExportTest, AnIdThatIsNoFileNameStillGivesAnArchiveTheImportTakes) {
    const QString picture = writePicture(QStringLiteral("a.jpg"), cardPicture(Qt::green));
    create(catalogueProduct(QStringLiteral("ABC/123"), QStringLiteral("Bölü"), 5, 1, picture));
    create(catalogueProduct(QStringLiteral("..ÇAY..1."), QStringLiteral("Noktalı"), 5, 1, picture));
    const QByteArray zip = exportArchive();
    const QStringList names = entryNames(zip);
    EXPECT_TRUE(names.contains(QStringLiteral("images/ABC_123.jpg"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("images/ÇAY.1.jpg"))) << names.join(u',').toStdString();
    for (const QString& name : names) EXPECT_FALSE(name.contains(QLatin1String(".."))) << name.toStdString();

    // Read back whole: no entry makes the import refuse the archive.
    const ParsedCatalogData parsed = runTask(controller()->analyzeFile(archiveFile(zip), {}), 60000);
    EXPECT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.images.size(), 2u);
}

TEST(CatalogueExportNames, EntryNamesAreReducedToPlainFileNames) {
    struct Case {
        const char* id;
        const char* entry;
    };
    const Case cases[] = {{"8690001", "images/8690001.jpg"}, {"a/b\\c", "images/a_b_c.jpg"}, {"../../etc", "images/_._etc.jpg"},
                          {"x..y", "images/x.y.jpg"},        {"...", ""},                   {"", ""}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.id);
        EXPECT_EQ(catalogue_export::pictureEntryName(QString::fromUtf8(item.id)), QString::fromUtf8(item.entry));
    }
}

TEST_P(CatalogueExportTest, AnEmptyCatalogueGivesTheHeaderRowAlone) {
    create(catalogueProduct(QStringLiteral("8690000000011"), QStringLiteral("Pasif"), 1, 1));
    store().execute(QStringLiteral("UPDATE products SET is_active = 0"));
    const QByteArray zip = exportArchive();
    EXPECT_EQ(entryNames(zip), QStringList{QStringLiteral("market_data_catalog.xlsx")});
    const std::vector<ExportedRow> rows = sheetOf(zip);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, QStringLiteral("Barkod"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogueExportTest, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
