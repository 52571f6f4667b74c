/*
 * Builds the input of the catalogue benches in memory and writes it to disk as a ZIP. The workbook
 * bytes go into catalogueEntries(), which puts the pictures beside them, and the resulting list
 * goes to writeCatalogueArchive(). Rows and pictures are tied together by catalogueBarcode():
 * picture n carries the barcode of row n. Content depends only on the row or picture number, so
 * separate runs work on the same catalogue.
 */
#pragma once
// The catalogue the catalogue benches read and import: a workbook of shop-like rows and pictures
// named by the rows' barcodes, written into a ZIP with libzip.
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>
#include <zip.h>

#include "platform/documents/export_folder.h"
#include "platform/documents/xlsx_workbook_writer.h"

namespace korvala::bench {

// Row 1 gives 8690000000001. The sum is made in 64 bits, as the value does not fit in 32.
inline qint64 catalogueBarcode(int row) { return 8690000000000LL + row; }

inline QByteArray catalogueWorkbook(const QString& exportsFolder, int rows) {
    const ExportFolder exports(exportsFolder);
    XlsxWorkbookWriter writer(exports);
    const int sheet = writer.addSheet(QStringLiteral("Ürünler"));
    const QStringList header{QStringLiteral("Barkod"), QStringLiteral("Ürün Adı"), QStringLiteral("Kategori"),
                             QStringLiteral("Marka"), QStringLiteral("Satış Fiyatı"), QStringLiteral("KDV"),
                             QStringLiteral("Görsel URL"), QStringLiteral("Stok")};
    for (int column = 0; column < header.size(); ++column) writer.writeText(sheet, 0, column, header[column]);
    for (int row = 1; row <= rows; ++row) {
        // Thirteen digits lie well below 2^53, so the double holds the barcode exactly.
        writer.writeNumber(sheet, row, 0, static_cast<double>(catalogueBarcode(row)));
        writer.writeText(sheet, row, 1, QStringLiteral("Kavrulmuş Fındık İçi %1 gr").arg(row));
        writer.writeText(sheet, row, 2, QStringLiteral("Kuruyemiş %1").arg(row % 40));
        writer.writeText(sheet, row, 3, QStringLiteral("Yöre %1").arg(row % 90));
        // Price as text with a currency sign and a decimal comma, the fraction padded to two
        // digits: row 5 gives "₺15,05" and row 120 gives "₺130,20".
        writer.writeText(sheet, row, 4, QStringLiteral("₺%1,%2").arg(10 + row).arg(row % 100, 2, 10, QLatin1Char('0')));
        writer.writeNumber(sheet, row, 5, row % 3 == 0 ? 1 : 10);
        writer.writeText(sheet, row, 6, QStringLiteral("https://ornek.invalid/%1.jpg").arg(row));
        // Fractional stock from 0.25 to 49.25; a quarter is exact in binary, so no rounding creeps
        // in.
        writer.writeNumber(sheet, row, 7, (row % 50) + 0.25);
    }
    return writer.toBytes();
}

inline QByteArray cataloguePicture(int index) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Even numbers become PNG and odd ones JPEG; catalogueEntries() picks the file extension by
    // the same rule, and the two must stay in step.
    image.save(&buffer, index % 2 == 0 ? "PNG" : "JPEG");
    return bytes;
}

// Entries kept alive until the archive is closed; stored ones are written as they are.
inline bool writeCatalogueArchive(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries, bool isStored) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& [name, content] : entries) {
        // The final 0 leaves the bytes with the caller. libzip reads them only in zip_close(), so
        // a buffer freed earlier would be read after its end.
        zip_source_t* data = zip_source_buffer(archive, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        if (isStored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // Compression and writing happen here, so a full disk or an unwritable path shows up in this
    // result and not in the calls above.
    return zip_close(archive) == 0;
}

// The workbook as "katalog.xlsx" and `pictures` pictures under "gorseller/<barcode>.png|jpg".
inline std::vector<std::pair<QString, QByteArray>> catalogueEntries(const QByteArray& workbook, int pictures) {
    std::vector<std::pair<QString, QByteArray>> entries{{QStringLiteral("katalog.xlsx"), workbook}};
    // Only two pictures are encoded. The entries share their bytes through QByteArray's implicit
    // sharing, so thousands of pictures cost little memory.
    const QByteArray even = cataloguePicture(0);
    const QByteArray odd = cataloguePicture(1);
    for (int index = 1; index <= pictures; ++index) {
        entries.emplace_back(QStringLiteral("gorseller/%1.%2").arg(catalogueBarcode(index)).arg(index % 2 == 0 ? "png" : "jpg"),
                             index % 2 == 0 ? even : odd);
    }
    return entries;
}

}  // namespace korvala::bench
