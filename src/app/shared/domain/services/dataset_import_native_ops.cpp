/*
 * Turns pictures into 320 × 320 JPEG cards and recognises bytes that already are one.
 * optimizeCardImage asks isReadyCardJpeg first and returns such bytes unchanged, which spares a
 * decode and a second lossy encoding. Other input is decoded, shrunk when too large, centred on
 * white and encoded.
 */
#include "domain/services/dataset_import_native_ops.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/errors.h"

namespace korvala {

namespace {

AppError undecodable() { return AppError(AppErrorCode::corruptFile, QStringLiteral("Görsel dosyası çözümlenemedi.")); }

// Frame headers take the codes C0 to CF except C4, C8 and CC, which JPEG uses for Huffman tables,
// a reserved code and arithmetic coding settings.
bool isFrameHeader(unsigned marker) {
    return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7) || (marker >= 0xC9 && marker <= 0xCB) ||
           (marker >= 0xCD && marker <= 0xCF);
}

}  // namespace

bool DatasetImportNativeOps::isReadyCardJpeg(const QByteArray& bytes) {
    const qsizetype length = bytes.size();
    const auto at = [&](qsizetype index) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[index])); };
    // The length test must come first, since `at` does no bounds check of its own.
    if (length < 16 || at(0) != 0xFF || at(1) != 0xD8) return false;
    bool hasEnd = false;
    // Searching the last 32 bytes tolerates a little padding after the end marker.
    for (qsizetype index = length - 2; index >= std::max<qsizetype>(length - 32, 0); --index) {
        if (at(index) == 0xFF && at(index + 1) == 0xD9) {
            hasEnd = true;
            break;
        }
    }
    if (!hasEnd) return false;
    qsizetype index = 2;
    while (index + 8 < length) {
        if (at(index) != 0xFF) {
            ++index;
            continue;
        }
        while (index < length && at(index) == 0xFF) ++index;
        if (index >= length) return false;
        const unsigned marker = at(index);
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x01) {
            ++index;
            continue;
        }
        if (index + 2 >= length) return false;
        const qsizetype segment = static_cast<qsizetype>(at(index + 1) * 256 + at(index + 2));
        if (segment < 2 || index + 1 + segment > length) return false;
        // The length counts its own two bytes but not the marker, so with at least 7 the reads up
        // to index + 7 stay inside the checked segment. Height precedes width, high byte first: 01
        // 40 is 320.
        if (isFrameHeader(marker) && segment >= 7) {
            const unsigned height = at(index + 4) * 256 + at(index + 5);
            const unsigned width = at(index + 6) * 256 + at(index + 7);
            return height == kCardSide && width == kCardSide;
        }
        // Compressed data starts here, and no frame header came before it.
        if (marker == 0xDA) return false;
        index += 1 + segment;
    }
    return false;
}

QByteArray DatasetImportNativeOps::optimizeCardImage(const QByteArray& picture) {
    if (isReadyCardJpeg(picture)) return picture;
    QByteArray input = picture;
    QBuffer source(&input);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1) throw undecodable();

    // The 1.0 keeps small pictures from being enlarged. A 640 × 480 picture has factors 0.5 and
    // 0.67, so it becomes 320 × 240 and is drawn 40 pixels down.
    const double factor = std::min({static_cast<double>(kCardSide) / image.width(),
                                    static_cast<double>(kCardSide) / image.height(), 1.0});
    // A 4000 × 1 picture would round to a height of 0; the floor of 1 keeps it drawable.
    const int width = std::max(static_cast<int>(std::lround(image.width() * factor)), 1);
    const int height = std::max(static_cast<int>(std::lround(image.height() * factor)), 1);
    // Qt's smooth shrink averages the source pixels under each target pixel.
    const QImage shrunk = (width == image.width() && height == image.height())
                              ? image
                              : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // JPEG has no transparency, so transparent parts show this white.
    QImage canvas(kCardSide, kCardSide, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The block ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        painter.drawImage((kCardSide - width) / 2, (kCardSide - height) / 2, shrunk);
    }
    QByteArray card;
    QBuffer target(&card);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "JPEG");
    writer.setQuality(kCardQuality);
    if (!writer.write(canvas)) throw undecodable();
    return card;
}

}  // namespace korvala
