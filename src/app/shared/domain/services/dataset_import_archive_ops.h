#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <optional>

#include "domain/models/parsed_catalog_data.h"
#include "domain/services/dataset_import_parser.h"

namespace korvala {

// A picked catalogue file made ready for the parser: the workbook's bytes and the pictures found
// beside it, written as card images when asked.
struct PreparedCatalogFile {
    QByteArray excelBytes;
    // Picture names usable as barcodes, each once, in archive order: those written as cards
    // when pictures were extracted, else every picture found.
    QStringList imageBarcodes;
    QMap<QString, QString> extractedImagePaths;  // picture name → card file
    int skippedImages = 0;
};

// Sizes in bytes. Tests make them small; the messages name the shipped values.
struct CatalogPreparationLimits {
    std::uint64_t maxFileBytes = 8ull << 30;
    std::uint64_t maxWorkbookBytes = catalogWorkbookMaxBytes;
    std::uint64_t maxInMemoryArchiveBytes = 1ull << 30;
    std::uint64_t maxFileEntries = 250000;
    double maxRatio = 100;
    std::uint64_t maxTotalBytes = 16ull << 30;
    std::uint64_t maxPictureBytes = 100ull << 20;
};

class Clock;

// What the archive reader and the catalogue parser both say and do.
namespace dataset_import {
// The refusal of an archive whose entries inflate past the allowed ratio.
extern const QString kRatioRefusal;
// Throws the cancellation a catalogue read ends with once `stop` is set.
void stopIfAsked(const std::atomic_bool* stop);
}  // namespace dataset_import

class DatasetImportArchiveOps {
public:
    // Checks the picked workbook or ZIP against the limits and takes its workbook out. With an
    // images root, every picture becomes a card image in a new "import_<µs>" folder under it;
    // without one nothing is decoded or written. Throws AppError with the Turkish text, the
    // archive reader's own text for a damaged archive, and a StateError of code cancelled once
    // `stop` is set (checked at every entry and picture). Card images written by a failed call are
    // deleted.
    static PreparedCatalogFile prepareFile(const QString& path, const std::optional<QString>& imagesRoot,
                                           const CatalogProgress& progress, const std::atomic_bool* stop = nullptr,
                                           const CatalogPreparationLimits& limits = {});
    static PreparedCatalogFile prepareFile(const QString& path, const std::optional<QString>& imagesRoot,
                                           const CatalogProgress& progress, const std::atomic_bool* stop,
                                           const CatalogPreparationLimits& limits, const Clock& clock);

    // The one-entry archive the parser is handed a workbook in.
    static QByteArray excelOnlyArchive(const QByteArray& workbook);
    static inline const QString kExcelOnlyEntry = QStringLiteral("market_data_catalog.xlsx");

    // Lower first: top-level workbooks whose name speaks of the catalogue or products win.
    static int workbookScore(const QString& normalisedName);
    // The card's file name for a picture name, by the shared file-name rule with ".jpg"; none
    // when nothing is left.
    static std::optional<QString> cardFileName(const QString& pictureName);
};

}  // namespace korvala
