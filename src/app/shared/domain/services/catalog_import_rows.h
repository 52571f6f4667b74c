#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/parsed_catalog_data.h"

namespace korvala {

// Rows written per batch, and ids per deactivation statement.
inline constexpr int kCatalogChunkRows = 200;
inline constexpr int kCatalogDeactivationGroup = 900;

// Called after every chunk with the rows handled so far and their number; it reports progress,
// samples memory and may throw to stop the write (which then rolls back).
using CatalogChunkDone = std::function<void(int handled, int total)>;

// One row per product code, in file order: a later row with the same code replaces the earlier
// one's values at the earlier one's place. A ready cloud catalogue's seven-digit codes get back
// their leading zero first.
std::vector<CatalogRow> dedupeCatalogRows(const std::vector<CatalogRow>& rows, bool isCloudCatalog);

// Every row's code and its other EAN form: the products a deactivation keeps.
QSet<QString> listedCodes(const std::vector<CatalogRow>& rows);

// Where a row's picture comes from: a packaged picture named by its barcode or the barcode's
// other EAN form, else a web link the row names. Pure; safe on any thread.
class CatalogPictureRule {
public:
    // `availableNames`: the pictures of the archive and those already extracted as cards.
    CatalogPictureRule(QSet<QString> availableNames, QMap<QString, QString> extractedImagePaths, QString imagesFolder);

    std::optional<QString> pictureFor(const CatalogRow& row) const;
    // Where a packaged picture of this name is kept in the images folder; none when its name
    // leaves nothing that is safe as a file name.
    std::optional<QString> storedPath(const QString& pictureName) const;
    // An http or https address, trimmed; anything else (a path into the archive, a local file,
    // another scheme) is none, since no path named by outside text is read from the disk.
    static std::optional<QString> externalImageReference(const QString& link);

private:
    QSet<QString> availableNames_;
    QMap<QString, QString> extractedImagePaths_;
    QString imagesFolder_;
};

}  // namespace korvala
