/*
 * Builds the catalogue archive in memory: the active products become rows of one workbook, and
 * their picture files become entries beside it. The products are read in full first, and the read
 * connection is closed before the first row is written. One loop then fills the sheet and the
 * archive together, so a row and its picture come from the same product. The workbook is added
 * after that loop, when its last row is in. A stop request is looked at before each product and
 * once after the loop, and a failure leaves by exception with no partial archive returned.
 */
#include "domain/services/catalogue_export_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <vector>

#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/product_picture_id.h"
#include "infrastructure/repositories/product_row_reader.h"
#include "platform/documents/export_folder.h"
#include "platform/documents/xlsx_workbook_writer.h"
#include "platform/guarded_task_runner.h"
#include "platform/sqlite.h"
#include "platform/zip_archive.h"

namespace korvala::catalogue_export {

namespace {

// The two engines differ in what counts as active: the core query also asks for `is_deleted = 0`
// and sorts by name, while the other one tests `is_active` alone and sets no order.
std::vector<ProductEntity> readActiveProducts(const DatasetImportTarget& target) {
    // A database held in memory has no file a second connection could read.
    if (target.databasePath.isEmpty() || target.databasePath.startsWith(u':')) {
        throw StateError(QStringLiteral("Katalog dışa aktarımı için veritabanı dosyası bulunamadı."));
    }
    SqliteConnection db(target.databasePath, SqliteConnection::OpenMode::ReadOnly);
    // Waits up to 5 seconds on a locked database instead of failing at once.
    db.setBusyTimeout(5000);
    std::vector<ProductEntity> products;
    if (target.engine == DatasetImportTarget::Engine::core) {
        // The LEFT JOIN keeps a product whose category has no row; an inner join would drop it
        // from the export.
        for (const SqliteRow& row : db.query(QStringLiteral(
                 "SELECT p.*, c.name AS category_name FROM products p LEFT JOIN categories c ON c.id = p.category_id "
                 "WHERE p.is_deleted = 0 AND p.is_active = 1 ORDER BY p.name COLLATE NOCASE ASC"))) {
            products.push_back(CoreNextProductRepository::rowToEntity(row));
        }
        return products;
    }
    ProductRowReader reader;
    db.queryEachCached(QStringLiteral("SELECT * FROM products WHERE is_active = 1"), {},
                       [&](const SqliteStatement& row) { products.push_back(reader.read(row)); });
    return products;
}

// The file a picture reference names on this computer, or empty: a shared picture by its id,
// a local one only inside the picture folder.
QString pictureFile(const QString& reference, const QString& supportFolder) {
    if (product_picture_id::isDeviceImageUri(reference)) {
        const std::optional<QString> id = product_picture_id::idOfDeviceImageUri(reference);
        return id ? QDir(supportFolder).filePath(QStringLiteral("product_images/") + *id) : QString();
    }
    return product_picture_id::resolveLocalPath(reference, supportFolder);
}

// A picture that was found but cannot be read in full fails the whole export. `readAll` can hand
// back a partial result, so the error state is asked again after it.
QByteArray readPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(AppErrorCode::io, QStringLiteral("Görsel okunamadı: %1 (%2)").arg(path, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw AppError(AppErrorCode::io, QStringLiteral("Görsel okunamadı: %1 (%2)").arg(path, file.errorString()));
    }
    return bytes;
}

// Below 9.0e15, just under 2^53, a double holds whole numbers exactly. So 3.0 is whole, while 2.5,
// NaN and infinity are not.
bool isWhole(double value) { return std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15; }

}  // namespace

// The replacement of ".." repeats because one pass can leave a new pair: "a...b" becomes "a..b",
// then "a.b". A trailing dot goes too, as "12." would end up as "12..jpg".
QString pictureEntryName(const QString& productId) {
    QString name = ExportFolder::reduceFileName(productId.trimmed());
    // The import refuses a whole archive over any "..", and a name ending in "." would make one.
    while (name.contains(QLatin1String(".."))) name.replace(QLatin1String(".."), QLatin1String("."));
    while (name.endsWith(u'.')) name.chop(1);
    while (name.startsWith(u'.')) name.remove(0, 1);
    if (name.isEmpty()) return {};
    return QStringLiteral("images/") + name + QStringLiteral(".jpg");
}

QByteArray writeArchive(const CatalogueExportJob& job, const std::function<void(double)>& post, const std::atomic_bool& stop) {
    const auto checkStop = [&stop] {
        if (stop.load()) throw GuardedTaskRunner::cancelledError();
    };
    post(0.05);
    const std::vector<ProductEntity> products = readActiveProducts(job.target);
    post(0.1);

    XlsxWorkbookWriter workbook{ExportFolder(job.workFolder), true};
    const int sheet = workbook.addSheet(kSheetName);
    const QStringList header{QStringLiteral("Barkod"),   QStringLiteral("Urun Adi"),     QStringLiteral("Kategori"),
                             QStringLiteral("Marka"),    QStringLiteral("Fiyat (TL)"),   QStringLiteral("KDV Orani (%)"),
                             QStringLiteral("Gorsel Linki"), QStringLiteral("Stok Miktari"), QStringLiteral("Birim"),
                             QStringLiteral("Satis Tipi"), QStringLiteral("Alis Fiyati")};
    // Row 0 is the header, and the column numbers in the loop below follow this list's order, 0 to
    // 10; a column moved here has to move there as well.
    for (int column = 0; column < header.size(); ++column) workbook.writeText(sheet, 0, column, header.at(column));

    ZipWriter archive;
    QSet<QString> entries;
    const std::size_t total = products.size();
    for (std::size_t i = 0; i < total; ++i) {
        checkStop();
        const ProductEntity& product = products[i];
        const QString picture = product.imageUrl.value_or(QString());
        QString link;
        // A web address goes into the link column as it is and nothing is fetched. A local picture
        // travels as an archive entry instead, and its link cell stays empty.
        if (picture.startsWith(QLatin1String("http"))) {
            link = picture;
        } else if (!picture.trimmed().isEmpty()) {
            const QString file = pictureFile(picture, job.supportFolder);
            const QString entry = pictureEntryName(product.id);
            // Two ids reduced alike keep the first one's picture.
            if (!file.isEmpty() && !entry.isEmpty() && !entries.contains(entry) && QFileInfo(file).isFile()) {
                archive.add(entry, readPicture(file), ZipWriter::Method::store);
                entries.insert(entry);
            }
        }
        // Strings cells throughout: a name like "=1+2" stays the text it is.
        const int row = static_cast<int>(i) + 1;
        workbook.writeText(sheet, row, 0, product.id);
        workbook.writeText(sheet, row, 1, product.name);
        workbook.writeText(sheet, row, 2, product.category);
        workbook.writeText(sheet, row, 3, product.brand);
        workbook.writeNumber(sheet, row, 4, std::isfinite(product.price) ? product.price : 0.0);
        workbook.writeNumber(sheet, row, 5, product.vat.value_or(20));
        workbook.writeText(sheet, row, 6, link);
        const double quantity = std::isfinite(product.quantity) ? product.quantity : 0.0;
        workbook.writeNumber(sheet, row, 7, isWhole(quantity) ? std::round(quantity) : quantity);
        workbook.writeText(sheet, row, 8, product.unit);
        workbook.writeText(sheet, row, 9, product.saleType == u"weighed" ? QStringLiteral("kg") : QStringLiteral("adet"));
        workbook.writeNumber(sheet, row, 10, std::isfinite(product.purchasePrice) ? product.purchasePrice : 0.0);
        // The loop's share runs from 0.1 to 0.8: with 120 products it reports after 50, 100 and
        // 120, at about 0.39, 0.68 and 0.8. With no products the loop does not run, so nothing
        // divides by zero.
        if ((i + 1) % 50 == 0 || i + 1 == total) post(0.1 + 0.7 * static_cast<double>(i + 1) / static_cast<double>(total));
    }
    checkStop();
    post(0.85);
    QByteArray workbookBytes = workbook.toBytes();
    if (!workbookBytes.isEmpty()) archive.add(kWorkbookName, std::move(workbookBytes), ZipWriter::Method::store);
    post(0.9);
    QByteArray zip;
    // A failure to close the archive and an empty result reach the caller as the same error.
    try {
        zip = archive.finish();
    } catch (const ZipError&) {
        throw AppError(AppErrorCode::unknown, kArchiveFailed);
    }
    if (zip.isEmpty()) throw AppError(AppErrorCode::unknown, kArchiveFailed);
    post(1.0);
    return zip;
}

}  // namespace korvala::catalogue_export
