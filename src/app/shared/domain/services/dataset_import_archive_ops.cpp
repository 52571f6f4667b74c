/*
 * Turns a picked .xlsx or ZIP path into workbook bytes and a list of picture names, and writes the
 * pictures as card images when a root folder is given. A plain workbook returns early; for a ZIP,
 * the declared counts and ratios are checked first, then one pass collects workbook candidates and
 * pictures, then the best workbook is read, and only after that is the images folder touched.
 * Workbook and picture entries are read through readEntry, which applies the size and ratio limits
 * again to what is really inflated. The stop flag is polled at each entry and picture, and an
 * exception during extraction removes the cards recorded so far.
 */
#include "domain/services/dataset_import_archive_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <array>
#include <vector>

#include "domain/services/dataset_import_native_ops.h"
#include "platform/errors.h"
#include "platform/file_name_rule.h"
#include "platform/private_files.h"
#include "platform/timestamp.h"
#include "platform/zip_archive.h"

namespace korvala {

namespace {

// The shift by 20 bits turns bytes into whole megabytes: 104857600 would read as 100.
const QString kWorkbookTooLarge = QStringLiteral("Excel dosyası %1 MB sınırını aşıyor.").arg(catalogWorkbookMaxBytes >> 20);
const QString kPictureTooLarge = QStringLiteral("Bir ürün görseli 100 MB sınırını aşıyor.");

AppError refused(const QString& text, AppErrorCode code = AppErrorCode::refusedByRule) { return AppError(code, text); }

// True for the first and last step and about `parts` times in all: with a total of 1000 and 100
// parts, every tenth step. The max raises the divisor to 1 when the total is smaller than `parts`;
// without it the modulo would divide by zero.
bool isReportStep(std::uint64_t step, std::uint64_t total, std::uint64_t parts) {
    return step == 1 || step == total || step % std::max<std::uint64_t>(total / parts, 1) == 0;
}

// Form used for matching and scoring only. Picture names are cut from the entry's own name
// instead, so they keep their upper and lower case.
QString normalisedName(const QString& name) {
    QString normalised = name;
    normalised.replace(u'\\', u'/');
    return normalised.toLower();
}

// Expects a name already in lower case, as normalisedName returns it; ".JPG" would not match.
bool isPictureExtension(const QString& lower) {
    static const std::array<QString, 4> extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                                   QStringLiteral(".webp")};
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString& extension) { return lower.endsWith(extension); });
}

// Reads an entry counting what it inflates; an entry that inflates past what it declares, or
// too far per stored byte, is a bomb whatever the directory says.
QByteArray readEntry(const ZipArchive& archive, const ZipEntry& entry, std::uint64_t maxBytes, double maxRatio,
                     const QString& tooLargeText) {
    ZipReadLimits limits;
    limits.maxBytes = maxBytes;
    limits.maxRatio = maxRatio;
    limits.ratioFloor = 0;
    try {
        return archive.read(entry, limits);
    } catch (const ZipError& error) {
        // Only the size and ratio refusals become an AppError. Other reader errors keep their
        // ZipError type, which the picture loop in prepareFile needs to tell a damaged picture,
        // which it skips, from one that breaks a limit, which ends the import.
        if (error.reason() == ZipError::Reason::tooLarge) throw refused(tooLargeText);
        if (error.reason() == ZipError::Reason::tooCompressed || error.reason() == ZipError::Reason::inflatesPastSize) {
            throw refused(dataset_import::kRatioRefusal, AppErrorCode::corruptFile);
        }
        throw;
    }
}

// A folder of its own under the root, never one an earlier import made; the user's alone.
QString makeImportFolder(const QString& root, const Clock& clock) {
    QDir rootDir(root);
    if (!PrivateFiles::makeFolder(root)) {
        throw AppError(AppErrorCode::io, QStringLiteral("Görsel klasörü oluşturulamadı: %1").arg(root));
    }
    std::int64_t micros = clock.now().microseconds();
    // mkdir fails for a name that is taken, so the number moves on: when import_5 exists, import_6
    // is tried. The bound of 1000 attempts ends the loop with the error below when the root
    // accepts no new folder at all.
    for (int attempt = 0; attempt < 1000; ++attempt, ++micros) {
        const QString name = QStringLiteral("import_%1").arg(micros);
        if (rootDir.mkdir(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            // The cleaned absolute form matters: prepareFile compares this string with the parent
            // path of each card.
            const QString folder = QDir::cleanPath(rootDir.absoluteFilePath(name));
            PrivateFiles::restrict(folder);
            return folder;
        }
    }
    throw AppError(AppErrorCode::io, QStringLiteral("Görsel klasörü oluşturulamadı: %1").arg(root));
}

// A picture met in the scan: its base name without extension and the directory entry to read
// later. No picture bytes are held until extraction.
struct RecordedPicture {
    QString name;
    ZipEntry entry;
};

}  // namespace

const QString dataset_import::kRatioRefusal = QStringLiteral("Yüksek sıkıştırma oranı tespit edildi. Geçersiz arşiv.");

// A null flag means the read cannot be stopped. The relaxed load is enough because only the flag's
// own value counts; a poll that just misses the change is followed by another at the next step.
void dataset_import::stopIfAsked(const std::atomic_bool* stop) {
    if (stop && stop->load(std::memory_order_relaxed)) {
        throw StateError(AppErrorCode::cancelled, QStringLiteral("catalog_read_stopped"));
    }
}

// Each folder level costs ten and a missing keyword one, so a shallower workbook beats a deeper
// one whatever its name: "a.xlsx" scores 1, "x/katalog.xlsx" 10 and "x/a.xlsx" 11. Keywords are
// sought in the base name only, so a folder called "katalog" does not help. The name must come
// from normalisedName, since both the slash count and the keywords depend on its form.
int DatasetImportArchiveOps::workbookScore(const QString& normalisedName) {
    const QString base = normalisedName.mid(normalisedName.lastIndexOf(u'/') + 1);
    const bool speaksOfCatalogue = base.contains(QStringLiteral("katalog")) || base.contains(QStringLiteral("catalog")) ||
                                   base.contains(QStringLiteral("urun")) || base.contains(QStringLiteral("ürün"));
    return 10 * static_cast<int>(normalisedName.count(u'/')) + (speaksOfCatalogue ? 0 : 1);
}

std::optional<QString> DatasetImportArchiveOps::cardFileName(const QString& pictureName) {
    const QString reduced = file_name_rule::reduce(pictureName);
    if (reduced.isEmpty()) return std::nullopt;
    // PNG and WebP pictures get this ending too, because the card made of them is a JPEG.
    return reduced + QStringLiteral(".jpg");
}

// The entry name ends in .xlsx, which is how parseArchive recognises the inner workbook.
QByteArray DatasetImportArchiveOps::excelOnlyArchive(const QByteArray& workbook) {
    return ZipArchive::singleEntryArchive(kExcelOnlyEntry, workbook);
}

// Uses the system clock, whose microseconds number the import folder.
PreparedCatalogFile DatasetImportArchiveOps::prepareFile(const QString& path, const std::optional<QString>& imagesRoot,
                                                         const CatalogProgress& progress, const std::atomic_bool* stop,
                                                         const CatalogPreparationLimits& limits) {
    return prepareFile(path, imagesRoot, progress, stop, limits, SystemClock::instance());
}

// Nothing is written here until the workbook has been read, so a refusal before that point leaves
// nothing to clean up. For a ZIP, progress runs from 0.1 to 0.3 over the scan and from 0.32 to
// 0.98 over the pictures.
PreparedCatalogFile DatasetImportArchiveOps::prepareFile(const QString& path, const std::optional<QString>& imagesRoot,
                                                         const CatalogProgress& progress, const std::atomic_bool* stop,
                                                         const CatalogPreparationLimits& limits, const Clock& clock) {
    const auto report = [&](double fraction, const QString& status) {
        if (progress) progress(fraction, status);
    };
    report(0.02, QStringLiteral("Dosya denetleniyor..."));
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        throw refused(QStringLiteral("Seçilen katalog dosyası bulunamadı."), AppErrorCode::notFound);
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(info.size());
    if (fileSize > limits.maxFileBytes) throw refused(QStringLiteral("Katalog dosyası 8 GB sınırını aşıyor."));

    PreparedCatalogFile prepared;
    // The ending of the path alone decides: a file with any other ending is handed to the ZIP
    // reader.
    if (path.toLower().endsWith(QStringLiteral(".xlsx"))) {
        if (fileSize > limits.maxWorkbookBytes) throw refused(kWorkbookTooLarge);
        report(0.35, QStringLiteral("Excel dosyası okunuyor..."));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw AppError(AppErrorCode::io, QStringLiteral("Excel dosyası açılamadı: %1").arg(file.errorString()));
        }
        // Bounded even when the file grew since it was measured.
        prepared.excelBytes = file.read(static_cast<qint64>(limits.maxWorkbookBytes) + 1);
        // The one extra byte requested above tells a file at the limit from one beyond it: with a
        // limit of 100 bytes, getting 101 means too large.
        if (static_cast<std::uint64_t>(prepared.excelBytes.size()) > limits.maxWorkbookBytes) throw refused(kWorkbookTooLarge);
        report(1.0, QStringLiteral("Excel dosyası hazırlandı."));
        return prepared;
    }

    // This value only picks the status text; the same threshold goes to openFile on its own.
    const bool isLarge = fileSize > limits.maxInMemoryArchiveBytes;
    report(0.06, isLarge ? QStringLiteral("Büyük ZIP arşivi dosyadan açılıyor...")
                         : QStringLiteral("ZIP arşivi güvenli biçimde belleğe alınıyor..."));
    const QString tooMany = QStringLiteral("Dosya sayısı çok fazla (Maks 250.000).");
    std::optional<ZipArchive> archive;
    try {
        // Folders count apart from files; twice the files bounds the directory all the same.
        archive.emplace(ZipArchive::openFile(path, limits.maxFileEntries * 2 + 16, limits.maxInMemoryArchiveBytes));
    } catch (const ZipError& error) {
        if (error.reason() == ZipError::Reason::tooManyEntries) throw refused(tooMany);
        throw;
    }
    const std::vector<ZipEntry>& entries = archive->entries();
    const auto isFolder = [](const ZipEntry& entry) { return entry.name.endsWith(u'/') || entry.storedName.endsWith('/'); };
    // The reader's cap counts folders as well, so the exact file limit is applied here: with
    // 250000 files allowed, the cap passed above is 500016 entries.
    if (static_cast<std::uint64_t>(std::count_if(entries.begin(), entries.end(), [&](const ZipEntry& entry) { return !isFolder(entry); })) >
        limits.maxFileEntries) {
        throw refused(tooMany);
    }
    for (const ZipEntry& entry : entries) {
        // Works on the declared sizes, before an entry's content is read. An entry with no
        // compressed bytes has no ratio and passes. With a limit of 100, 1000 bytes stored in 10
        // pass and 1001 are refused.
        if (entry.compressedSize > 0 &&
            static_cast<double>(entry.size) / static_cast<double>(entry.compressedSize) > limits.maxRatio) {
            throw refused(dataset_import::kRatioRefusal, AppErrorCode::corruptFile);
        }
    }

    std::vector<ZipEntry> candidates;
    std::vector<RecordedPicture> pictures;
    // Maps a picture name to its index in `pictures`. When "a/123.jpg" is followed by "b/123.png",
    // both are named 123: the entry is replaced in place, so the name appears once and keeps its
    // first position.
    QHash<QString, size_t> pictureAt;
    std::uint64_t total = 0;
    const std::uint64_t count = entries.size();
    std::uint64_t step = 0;
    for (const ZipEntry& entry : entries) {
        dataset_import::stopIfAsked(stop);
        ++step;
        if (isReportStep(step, count, 100)) {
            report(0.1 + 0.2 * static_cast<double>(step) / static_cast<double>(count),
                   QStringLiteral("Arşiv taranıyor: %1 / %2 dosya...").arg(step).arg(count));
        }
        if (isFolder(entry)) continue;
        QByteArray stored = entry.storedName;
        stored.replace('\\', '/');
        // Both the stored bytes and the decoded name are tested, so ".." showing in only one of
        // them is still found. The test looks for the characters anywhere, so a plain file name
        // such as "a..b.jpg" is refused as well.
        if (stored.contains("..") || stored.contains('\0') || entry.name.contains(QStringLiteral(".."))) {
            throw refused(QStringLiteral("Geçersiz arşiv yolu tespit edildi."), AppErrorCode::corruptFile);
        }
        const QByteArray storedLower = stored.toLower();
        if (storedLower.endsWith(".zip") || storedLower.endsWith(".tar") || storedLower.endsWith(".gz")) {
            throw refused(QStringLiteral("İç içe arşiv dosyaları desteklenmiyor."), AppErrorCode::corruptFile);
        }
        // Added before the filters below, so files that are later ignored count toward the total
        // too.
        total += entry.size;
        if (total > limits.maxTotalBytes) throw refused(QStringLiteral("Açılmış katalog içeriği 16 GB sınırını aşıyor."));
        const QString lower = normalisedName(entry.name);
        // macOS puts its metadata copies under this folder, and they can carry the same .xlsx and
        // picture endings as the real files.
        if (lower.startsWith(QStringLiteral("__macosx/"))) continue;
        if (lower.endsWith(QStringLiteral(".xlsx"))) {
            candidates.push_back(entry);
            continue;
        }
        if (!isPictureExtension(lower)) continue;
        QString name = entry.name;
        name.replace(u'\\', u'/');
        const QString base = name.mid(name.lastIndexOf(u'/') + 1);
        if (base.startsWith(u'.')) continue;
        if (entry.size > limits.maxPictureBytes) throw refused(kPictureTooLarge);
        // Only the last extension goes: "869.1.jpg" is named "869.1".
        const QString pictureName = base.left(base.lastIndexOf(u'.'));
        if (pictureName.isEmpty()) continue;
        if (const auto known = pictureAt.constFind(pictureName); known != pictureAt.constEnd()) {
            pictures[known.value()].entry = entry;  // the later entry wins
        } else {
            pictureAt.insert(pictureName, pictures.size());
            pictures.push_back({pictureName, entry});
        }
    }
    if (candidates.empty()) throw refused(QStringLiteral("ZIP arşivinde Excel (.xlsx) dosyası bulunamadı."));

    // Names that score alike are ordered by their lower-case full name, so the choice depends on
    // the archive's order only when two names are equal but for case; the stable sort then keeps
    // the earlier one in front.
    std::stable_sort(candidates.begin(), candidates.end(), [](const ZipEntry& left, const ZipEntry& right) {
        const QString leftName = normalisedName(left.name);
        const QString rightName = normalisedName(right.name);
        const int leftScore = workbookScore(leftName);
        const int rightScore = workbookScore(rightName);
        if (leftScore != rightScore) return leftScore < rightScore;
        return left.name.toLower() < right.name.toLower();
    });
    const ZipEntry& chosen = candidates.front();
    // Checked for the chosen workbook only; an oversized candidate that lost the ordering does not
    // matter.
    if (chosen.size > limits.maxWorkbookBytes) throw refused(kWorkbookTooLarge);
    prepared.excelBytes = readEntry(*archive, chosen, limits.maxWorkbookBytes, limits.maxRatio, kWorkbookTooLarge);
    if (prepared.excelBytes.isEmpty()) throw refused(QStringLiteral("Excel dosyası arşivden okunamadı."), AppErrorCode::corruptFile);

    // The names are listed without opening the pictures, so a damaged one is still listed here,
    // while extraction would leave it out.
    if (!imagesRoot || pictures.empty()) {
        for (const RecordedPicture& picture : pictures) prepared.imageBarcodes << picture.name;
        report(1.0, QStringLiteral("Excel ve görseller hazırlandı."));
        return prepared;
    }

    const QString folder = makeImportFolder(*imagesRoot, clock);
    const QDir folderDir(folder);
    QHash<QString, QString> nameOfFile;  // two names may reduce to one file: the first keeps it
    int skipped = 0;
    try {
        const std::uint64_t pictureCount = pictures.size();
        std::uint64_t done = 0;
        for (const RecordedPicture& picture : pictures) {
            dataset_import::stopIfAsked(stop);
            ++done;
            const std::optional<QString> fileName = cardFileName(picture.name);
            QString target;
            if (fileName) target = QDir::cleanPath(folderDir.absoluteFilePath(*fileName));
            bool isWritten = false;
            // The card must lie directly in the import folder, and a file name already used is not
            // written again; that picture counts as skipped. A name is recorded only after a
            // successful write, so when the first of two colliding pictures fails, the second can
            // still take the file.
            if (fileName && QFileInfo(target).absolutePath() == folder && !nameOfFile.contains(*fileName)) {
                QByteArray content;
                // Absorbs reader errors only. A picture beyond the size or ratio limit arrives
                // from readEntry as an AppError and ends the whole import through the outer
                // handler.
                try {
                    content = readEntry(*archive, picture.entry, limits.maxPictureBytes, limits.maxRatio, kPictureTooLarge);
                } catch (const ZipError&) {
                    content.clear();  // damaged: skipped like an undecodable picture
                }
                if (!content.isEmpty()) {
                    try {
                        const QByteArray card = DatasetImportNativeOps::optimizeCardImage(content);
                        QFile file(target);
                        // A short write counts as a failure: the partial file is removed and the
                        // picture skipped.
                        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(card) == card.size()) {
                            file.close();
                            isWritten = true;
                        } else {
                            file.close();
                            QFile::remove(target);
                        }
                    } catch (const AppError& error) {
                        // An undecodable picture ends up among the skipped ones, but a
                        // cancellation must get out to reach the cleanup and the caller.
                        if (error.errorCode() == AppErrorCode::cancelled) throw;
                    }
                }
            }
            if (isWritten) {
                nameOfFile.insert(*fileName, picture.name);
                // This map also serves as the cleanup list, so a card goes in only once its file
                // is complete.
                prepared.extractedImagePaths.insert(picture.name, target);
                prepared.imageBarcodes << picture.name;
            } else {
                ++skipped;
            }
            if (isReportStep(done, pictureCount, 200)) {
                const QString status = skipped > 0 ? QStringLiteral("Görseller optimize ediliyor: %1 / %2 · %3 atlandı...")
                                                         .arg(done)
                                                         .arg(pictureCount)
                                                         .arg(skipped)
                                                   : QStringLiteral("Görseller optimize ediliyor: %1 / %2...").arg(done).arg(pictureCount);
                report(0.32 + 0.66 * static_cast<double>(done) / static_cast<double>(pictureCount), status);
            }
        }
    } catch (...) {
        // The files go first because rmdir removes only an empty folder.
        for (const QString& written : std::as_const(prepared.extractedImagePaths)) QFile::remove(written);
        QDir().rmdir(folder);
        throw;
    }
    // Every picture refused: no folder stays for none.
    if (prepared.extractedImagePaths.isEmpty()) QDir().rmdir(folder);
    prepared.skippedImages = skipped;
    report(1.0, skipped > 0 ? QStringLiteral("Görseller hazırlandı; %1 bozuk görsel atlandı.").arg(skipped)
                            : QStringLiteral("Excel ve görseller hazırlandı."));
    return prepared;
}

}  // namespace korvala
