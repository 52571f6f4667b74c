/*
 * Fetches logo bytes and turns an image into a black-and-white printer command. loadLogo picks the
 * source by the reference's prefix; remote logos go through memory, then the disk copy, then the
 * network, and local files through a cache of their own. toEscPosRaster takes image bytes, looks
 * them up by a sampled key, and on a miss decodes, scales and thresholds them. The two are
 * separate steps that share one process-wide set of caches. Failures are reported as an empty
 * optional, so a document can go on without its logo.
 */
#include "infrastructure/printing/print_asset_encoder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <deque>

#include "domain/services/image_background.h"
#include "infrastructure/printing/image_resampler.h"
#include "infrastructure/printing/logo_download.h"
#include "infrastructure/printing/printing_renderers_codecs.h"
#include "platform/folder_containment.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"

namespace korvala {

namespace {

// Remote logos are keyed by address, local ones by path, time and size, rasters by rasterCacheKey.
// rasterOrder lists the raster keys oldest first and must hold the same keys as rasters, since
// eviction takes its front.
struct PrintAssetCaches {
    QHash<QString, QByteArray> remoteLogos;
    QHash<QString, QByteArray> localFileLogos;
    QHash<QString, QByteArray> rasters;
    std::deque<QString> rasterOrder;
};

// Built on first use and shared by the whole process; references to its members stay valid across
// a co_await, because resetCaches assigns new contents to the same object.
PrintAssetCaches& caches() {
    static PrintAssetCaches instance;
    return instance;
}

std::optional<QByteArray> nonEmpty(QByteArray bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

// Takes what follows the first comma as base64. A single bad character rejects the whole text
// instead of giving a damaged image.
std::optional<QByteArray> fromDataUri(const QString& reference) {
    const auto comma = reference.indexOf(u',');
    if (comma < 0) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(reference.mid(comma + 1).trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// With a reference, the copy counts only if the stored address matches it, both trimmed. Without
// one, whatever logo was saved last is returned, which is what the offline case wants.
std::optional<QByteArray> readDiskCopy(const std::optional<QString>& forReference) {
    if (forReference) {
        QFile urlFile(PrintAssetEncoder::diskCopyUrlPath());
        if (!urlFile.open(QIODevice::ReadOnly)) return std::nullopt;
        if (QString::fromUtf8(urlFile.read(64 * 1024)).trimmed() != forReference->trimmed()) return std::nullopt;
    }
    QFile imageFile(PrintAssetEncoder::diskCopyImagePath());
    // A missing file reports size 0 and passes the first test; the failed open then gives none.
    if (imageFile.size() > PrintAssetEncoder::maximumLogoBytes || !imageFile.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return nonEmpty(imageFile.readAll());
}

void writeDiskCopy(const QByteArray& bytes, const QString& reference) {
    // A failed write only costs the offline copy; the logo itself is already in memory.
    PrivateFiles::makeFolder(KnownFolders::applicationSupport());
    const std::pair<QString, QByteArray> files[] = {{PrintAssetEncoder::diskCopyImagePath(), bytes},
                                                    {PrintAssetEncoder::diskCopyUrlPath(), reference.trimmed().toUtf8()}};
    for (const auto& [path, content] : files) PrivateFiles::replaceWhole(path, content);
}

// Tests whether a reader recognises the data without decoding the pixels, so a body that passes
// can still fail later in toEscPosRaster.
bool isImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).canRead();
}

// Returns the logo of an address, asking the network only if neither memory nor a matching disk
// copy has it. A logo found there is not checked again for changes on the server.
QCoro::Task<std::optional<QByteArray>> loadRemote(QString reference) {
    auto& cache = caches().remoteLogos;
    if (const auto found = cache.constFind(reference); found != cache.cend()) co_return *found;
    if (auto copy = readDiskCopy(reference)) {
        cache.insert(reference, *copy);
        co_return copy;
    }
    const LogoDownload download =
        co_await downloadLogo(reference, PrintAssetEncoder::downloadPhaseLimit, PrintAssetEncoder::maximumLogoBytes);
    switch (download.outcome) {
    case LogoDownload::Outcome::received:
        // An error page sent with status 200 fails the image test, so it can't replace the saved
        // logo.
        if (download.status < 200 || download.status > 299 || !isImage(download.body)) co_return std::nullopt;
        // Clearing first keeps the bytes of only the newest download in memory.
        cache.clear();
        cache.insert(reference, download.body);
        writeDiskCopy(download.body, reference);
        co_return download.body;
    case LogoDownload::Outcome::tooLarge: co_return std::nullopt;
    // With no answer the last saved logo is used even if it came from another address. It is not
    // put in the memory cache, so the next call tries the network again.
    case LogoDownload::Outcome::failed: co_return readDiskCopy(std::nullopt);
    }
    co_return std::nullopt;
}

// Only a regular file of at most 3 MiB: a FIFO or a device would hang the counter on read.
// And only our own copy: the stored reference is text a sync or an import may have written.
std::optional<QByteArray> loadLocalFile(const QString& path) {
    if (!isInsideFolder(path, KnownFolders::applicationSupport())) return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() > PrintAssetEncoder::maximumLogoBytes) return std::nullopt;
    // Time and size are part of the key, so a file rewritten under the same path is normally read
    // again.
    const QString key = path + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|' +
                        QString::number(info.size());
    auto& cache = caches().localFileLogos;
    if (const auto found = cache.constFind(key); found != cache.cend()) return *found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asking for one byte over the limit reveals a file that grew after its size was checked.
    const QByteArray bytes = file.read(PrintAssetEncoder::maximumLogoBytes + 1);
    if (bytes.size() > PrintAssetEncoder::maximumLogoBytes) return std::nullopt;
    cache.clear();
    cache.insert(key, bytes);
    return bytes;
}

}  // namespace

QString PrintAssetEncoder::diskCopyImagePath() {
    return QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("cached_business_logo.png"));
}

QString PrintAssetEncoder::diskCopyUrlPath() {
    return QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("cached_business_logo.url"));
}

void PrintAssetEncoder::resetCaches() { caches() = PrintAssetCaches{}; }

bool PrintAssetEncoder::isRasterCached(const QString& key) { return caches().rasters.contains(key); }

QCoro::Task<std::optional<QByteArray>> PrintAssetEncoder::loadLogo(std::optional<QString> reference) {
    if (!reference || reference->isEmpty()) co_return std::nullopt;
    const QString text = *reference;
    if (text.startsWith(u"data:image/")) co_return fromDataUri(text);
    if (text.startsWith(u"https://") || text.startsWith(u"http://")) co_return co_await loadRemote(text);
    co_return loadLocalFile(text);
}

namespace {

// Rounds down to whole raster bytes: 214 gives 208, and 7 gives 0, so callers clamp to at least 8.
int floorToEight(int value) { return value - value % 8; }

int proportional(int length, int scaledOther, int other) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * scaledOther / other)));
}

// Width clamped to 8..M on a multiple of 8, height in proportion; then the height limit.
QImage fitForPrinter(const QImage& decoded, int maximumWidth) {
    // Needs a maximum width of at least 8, which toEscPosRaster checks. Narrow images are
    // enlarged: 5 by 5 pixels become 8 by 8.
    const int width = floorToEight(std::clamp(decoded.width(), 8, maximumWidth));
    QImage image = resizeBicubic(decoded, width, proportional(decoded.height(), width, decoded.width()));
    const int heightLimit = maximumWidth > 320 ? 128 : 96;
    if (image.height() <= heightLimit) return image;
    // For a 500 by 300 image and a maximum of 384, the first pass gives 384 by 230. The limit of
    // 128 then makes it 214 by 128, and rounding to whole bytes ends at 208 by 124.
    const int limitedWidth = proportional(image.width(), heightLimit, image.height());
    image = resizeBicubic(image, limitedWidth, heightLimit);
    const int finalWidth = std::clamp(floorToEight(limitedWidth), 8, maximumWidth);
    return image.scaled(finalWidth, proportional(heightLimit, finalWidth, limitedWidth), Qt::IgnoreAspectRatio,
                        Qt::FastTransformation);
}

// Rows are read as QRgb, so the image needs 32-bit pixels. The header gives the row length in
// bytes and the height in dots, low byte first: 208 by 124 gives 26, 0, 124, 0, followed by 26 *
// 124 = 3224 data bytes.
QByteArray rasterCommand(const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    const ImageBackground background = ImageBackground::ofCorners(image);
    const bool isOpaqueBackground = !background.isTransparent();
    const int bytesPerRow = (width + 7) / 8;
    QByteArray bytes;
    bytes.reserve(8 + bytesPerRow * height);
    appendBytes(bytes, {29, 118, 48, 0, bytesPerRow % 256, bytesPerRow / 256, height % 256, height / 256});
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int byteIndex = 0; byteIndex < bytesPerRow; ++byteIndex) {
            int value = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byteIndex * 8 + bit;
                if (x >= width) break;
                const QRgb pixel = line[x];
                bool isBlack = false;
                if (isOpaqueBackground) {
                    const double distance = background.distance(pixel);
                    const double luminance = 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
                    // On an opaque background a pixel prints if it differs enough from the
                    // background or is dark enough in itself; a grey of 200 prints even on a
                    // background of the same grey.
                    isBlack = qAlpha(pixel) >= 64 && (distance >= 40 || luminance < 210);
                } else {
                    // On a transparent background only the opacity counts, so a white logo prints
                    // black instead of vanishing.
                    isBlack = qAlpha(pixel) >= 32;
                }
                // The leftmost dot is the highest bit: x = 0 sets 128, x = 7 sets 1.
                if (isBlack) value |= 1 << (7 - bit);
            }
            bytes.append(static_cast<char>(value));
        }
    }
    return bytes;
}

}  // namespace

std::optional<QByteArray> PrintAssetEncoder::toEscPosRaster(const QByteArray& bytes, int maximumWidth) {
    if (bytes.isEmpty() || maximumWidth < 8) return std::nullopt;
    auto& cache = caches();
    const QString key = rasterCacheKey(bytes, maximumWidth);
    if (const auto found = cache.rasters.constFind(key); found != cache.rasters.cend()) return *found;
    // A decoder that fails part-way gives a null image here, so the receipt simply has no logo.
    const QImage decoded = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
    if (decoded.isNull() || decoded.width() < 1 || decoded.height() < 1) return std::nullopt;
    const QByteArray raster = rasterCommand(fitForPrinter(decoded, maximumWidth));
    // The oldest entry goes first; a hit does not renew its place. Keys are added only after a
    // miss, so the queue holds no duplicates.
    if (cache.rasters.size() >= rasterCacheCapacity) {
        cache.rasters.remove(cache.rasterOrder.front());
        cache.rasterOrder.pop_front();
    }
    cache.rasters.insert(key, raster);
    cache.rasterOrder.push_back(key);
    return raster;
}

QString PrintAssetEncoder::rasterCacheKey(const QByteArray& bytes, int maximumWidth) {
    if (bytes.isEmpty()) return QStringLiteral("empty|%1").arg(maximumWidth);
    const qint64 length = bytes.size();
    // Up to 63 bytes the step is 1 and each byte counts; 3200 bytes give a step of 100 and 32
    // samples.
    const qint64 step = std::clamp<qint64>(length / 32, 1, length);
    constexpr qint64 modulus = qint64(1) << 29;
    qint64 hash = length;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The modulus keeps the product far from overflow. For bytes 1 and 2 at width 384 the hash
    // runs 2, 63, 1955, then 60607 with the last byte mixed in again, giving "2|60607|384".
    for (qint64 index = 0; index < length; index += step) hash = (31 * hash + data[index]) % modulus;
    hash = (31 * hash + data[length - 1]) % modulus;
    return QStringLiteral("%1|%2|%3").arg(length).arg(hash).arg(maximumWidth);
}

}  // namespace korvala
