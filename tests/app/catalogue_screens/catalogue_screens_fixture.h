#pragma once
// The catalogue screens over a real legacy v66 or core v9 file: the import controller, the
// export, and the products a shop would have before it sends its catalogue out.
#include <QDir>
#include <QFile>
#include <QTest>
#include <vector>

#include "app/catalogue_data/catalogue_import_fixture.h"
#include "domain/repositories/i_product_repository.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/zip_archive.h"
#include "presentation/controllers/dataset_import_controller.h"
#include "providers/catalogue_providers.h"
#include "providers/product_repository_providers.h"

namespace korvala::testing {

// One workbook row as the sheet holds it: every cell's text and whether it is a number.
struct ExportedCell {
    QString text;
    bool isNumber = false;
    double number = 0;
};
using ExportedRow = std::vector<ExportedCell>;

class CatalogueScreensTest : public CatalogueImportTest {
protected:
    std::shared_ptr<DatasetImportController> controller() { return container().read(datasetImportControllerProvider); }

    QByteArray exportArchive(std::vector<double>* fractions = nullptr) {
        return runTask(controller()->exportToZip([fractions](double fraction) {
                           if (fractions) fractions->push_back(fraction);
                       }),
                       60000);
    }

    static QStringList entryNames(const QByteArray& zip) {
        QStringList names;
        const ZipArchive archive = ZipArchive::fromBytes(zip);
        for (const ZipEntry& entry : archive.entries()) names << entry.name;
        return names;
    }

    // The sheets and rows of the archive's workbook, read with the application's reader.
    static std::vector<ExportedRow> sheetOf(const QByteArray& zip, QStringList* sheets = nullptr) {
        const QByteArray workbook = ZipArchive::fromBytes(zip).read(QStringLiteral("market_data_catalog.xlsx"), ZipReadLimits{});
        const XlsxReader reader = XlsxReader::fromBytes(workbook);
        if (sheets) *sheets = reader.sheetNames();
        std::vector<ExportedRow> rows;
        reader.readRows(0, [&](const XlsxRow& row) {
            ExportedRow cells(11);
            for (const XlsxCell& cell : row.cells) {
                if (cell.column >= 11) continue;
                const bool isNumber = cell.value.type == XlsxValue::Type::number;
                cells[static_cast<std::size_t>(cell.column)] = {
                    isNumber ? QString::number(cell.value.number) : cell.value.text, isNumber, cell.value.number};
            }
            rows.push_back(std::move(cells));
            return true;
        });
        return rows;
    }

    // A 320 × 320 JPEG, which the import keeps byte for byte.
    static QByteArray cardPicture(QColor colour) { return encodedPicture(filledImage(320, 320, colour), "JPEG", 85); }

    QString writePicture(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(imagesFolder());
        const QString target = QDir(imagesFolder()).filePath(name);
        EXPECT_TRUE(writeFile(target, bytes));
        return target;
    }

    // Out of line (catalogue_screens_fixture.cpp): only the files that call these read the
    // product record.
    static ProductEntity catalogueProduct(const QString& id, const QString& name, double price, double quantity,
                                          std::optional<QString> image = std::nullopt);
    void create(const ProductEntity& product);

    QString archiveFile(const QByteArray& zip, const QString& name = QStringLiteral("katalog.zip")) {
        const QString target = file(name);
        EXPECT_TRUE(writeFile(target, zip));
        return target;
    }
};

}  // namespace korvala::testing
