#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "domain/models/import_strategy.h"
#include "domain/models/parsed_catalog_data.h"

namespace korvala {

class CatalogFileReader;
class Clock;

// The file the import writes into: that of the database serving the shop.
struct DatasetImportTarget {
    enum class Engine { legacy, core };
    Engine engine = Engine::legacy;
    QString databasePath;
};

// A catalogue file or archive made products. Preparation and parsing run on worker threads; so
// does the write, on a connection of its own in one transaction, while the writers' flag keeps
// every other write out. Main thread; once the executor is gone its awaits end with the
// cancelled error and the worker rolls back at its next chunk.
class DatasetImportExecutor : public QObject {
public:
    // "success" (products created or changed), "error" (rows left out for a bad value) and,
    // from importFromFile, "imageError" (pictures that could not become cards); beside them the
    // left-out rows' lines for the summary ("Satır 12: fiyat negatif olamaz").
    struct Result : QMap<QString, int> {
        using QMap<QString, int>::QMap;
        std::vector<QString> skippedRows;
    };
    // The resident bytes for the run's record; called on the main and the write thread.
    using MemoryReader = std::function<std::int64_t()>;

    static constexpr qint64 kMaxArchiveBytes = 100ll << 20;
    static inline const QString kArchiveTooLarge = QStringLiteral("Dosya boyutu sınırlandırılmıştır (Maks 100MB).");
    static inline const QString kWriteEnded = QStringLiteral("Katalog aktarımı beklenmedik biçimde sonlandı.");

    // `imagesFolder`: <application support>/product_images. `clock` must outlive the executor.
    DatasetImportExecutor(DatasetImportTarget target, QString imagesFolder, const Clock& clock, QObject* parent = nullptr);
    ~DatasetImportExecutor() override;

    // Failures keep their own text (the preparation's, the parser's, the database's);
    // StateError "Bir katalog aktarımı zaten sürüyor." while another import runs. A failure
    // leaves the database and the picture folder as they were.
    QCoro::Task<Result> importFromFile(QString path, CatalogProgress progress, ImportStrategy strategy, bool isCloudCatalog);
    // `extractedImagePaths`: picture name → card already on disk, owned by this import.
    QCoro::Task<Result> importFromZip(QByteArray zip, CatalogProgress progress, ImportStrategy strategy,
                                      QMap<QString, QString> extractedImagePaths, bool isCloudCatalog);

    // The active products as an archive the import reads back: "images/<id>.jpg" for each
    // picture found on this computer, then "market_data_catalog.xlsx". Built on a worker with a
    // read connection of its own; `progress` gets fractions from 0.05 to 1. Failures keep their
    // own text; "ZIP arşivi oluşturulamadı." when no archive came out.
    QCoro::Task<QByteArray> exportToZip(std::function<void(double)> progress);

    // Removes the pictures in earlier imports' folders that no product names, as each import's
    // commit does: an import the application did not live to commit leaves its own otherwise.
    // Nothing while an import runs; on a worker with a connection of its own.
    QCoro::Task<> sweepLeftPictures();

    CatalogFileReader& reader() const { return *reader_; }
    const DatasetImportTarget& target() const { return target_; }
    // ProcessMemory's by default. A reader that throws leaves the record its last figure.
    void setMemoryReader(MemoryReader read) { readMemory_ = std::move(read); }

private:
    struct Input;
    QCoro::Task<Result> run(Input input, CatalogProgress progress);

    const DatasetImportTarget target_;
    const QString imagesFolder_;
    const Clock& clock_;
    CatalogFileReader* const reader_;  // child
    MemoryReader readMemory_;
};

}  // namespace korvala
