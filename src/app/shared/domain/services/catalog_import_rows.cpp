/*
 * Reduces catalogue rows to one per product code, lists the codes they answer to, and decides
 * which picture a row gets. Codes are compared through BarcodeStandard, so the 12 and 13 digit
 * forms of one code count as the same product.
 */
#include "domain/services/catalog_import_rows.h"

#include <QDir>
#include <QHash>
#include <QUrl>

#include "domain/services/barcode_standard.h"
#include "domain/services/dataset_import_archive_ops.h"

namespace korvala {

// The last row of a code wins but takes the place of the first: rows A1, B, A2 come out as A2, B.
// Rows with a blank barcode share the empty key and so also shrink to one.
std::vector<CatalogRow> dedupeCatalogRows(const std::vector<CatalogRow>& rows, bool isCloudCatalog) {
    std::vector<CatalogRow> kept;
    kept.reserve(rows.size());
    QHash<QString, size_t> placeOf;
    placeOf.reserve(static_cast<qsizetype>(rows.size()));
    for (const CatalogRow& row : rows) {
        CatalogRow copy = row;
        if (isCloudCatalog) copy.barcode = BarcodeStandard::normalizeReadyCatalog(copy.barcode);
        // The normalised form serves only as the key. Outside the cloud catalogue the kept row
        // retains its barcode as it was read.
        const QString key = BarcodeStandard::normalize(copy.barcode);
        const auto found = placeOf.constFind(key);
        if (found != placeOf.constEnd()) {
            kept[*found] = std::move(copy);
            continue;
        }
        placeOf.insert(key, kept.size());
        kept.push_back(std::move(copy));
    }
    return kept;
}

// Holds both forms where a twin exists, so a lookup with either one finds the row.
QSet<QString> listedCodes(const std::vector<CatalogRow>& rows) {
    QSet<QString> codes;
    for (const CatalogRow& row : rows) {
        codes.insert(row.barcode);
        if (const std::optional<QString> other = BarcodeStandard::equivalent(row.barcode)) codes.insert(*other);
    }
    return codes;
}

CatalogPictureRule::CatalogPictureRule(QSet<QString> availableNames, QMap<QString, QString> extractedImagePaths,
                                       QString imagesFolder)
    : availableNames_(std::move(availableNames)),
      extractedImagePaths_(std::move(extractedImagePaths)),
      imagesFolder_(std::move(imagesFolder)) {}

// An available picture comes before the row's link, and an extracted path before a computed one.
// If the picture's name yields no file name the result is none; the link is not tried then.
std::optional<QString> CatalogPictureRule::pictureFor(const CatalogRow& row) const {
    std::optional<QString> key;
    if (availableNames_.contains(row.barcode)) {
        key = row.barcode;
    } else if (const std::optional<QString> other = BarcodeStandard::equivalent(row.barcode);
               other && availableNames_.contains(*other)) {
        // From here on the picture's own name counts, not the row's barcode: row "036000291452"
        // may match a picture named "0036000291452", and its path is filed under that name.
        key = other;
    }
    if (!key) return externalImageReference(row.remoteUrl);
    if (const auto extracted = extractedImagePaths_.constFind(*key); extracted != extractedImagePaths_.constEnd()) {
        return *extracted;
    }
    return storedPath(*key);
}

// Computes the path from the name alone, without looking at the disk.
std::optional<QString> CatalogPictureRule::storedPath(const QString& pictureName) const {
    const std::optional<QString> fileName = DatasetImportArchiveOps::cardFileName(pictureName);
    if (!fileName) return std::nullopt;
    return QDir(imagesFolder_).filePath(*fileName);
}

std::optional<QString> CatalogPictureRule::externalImageReference(const QString& link) {
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    // Requiring a host rules out relative paths and bare file names, which can parse as valid
    // URLs.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return trimmed;
}

}  // namespace korvala
