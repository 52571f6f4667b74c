/*
 * Splits a TSPL byte stream into command lines and bitmap rows. One walker does the parsing and
 * hands each piece to two callbacks; the public functions differ only in what they keep. Malformed
 * input doesn't fail: it shows up as lines starting with "!!", so a comparison of dumps reveals
 * it.
 */
#include "tspl_lines.h"

#include <cstring>

namespace korvala::testing {

namespace {

// Walks the bytes line by line; a BITMAP's binary rows are taken by their declared size.
template <typename OnLine, typename OnRows>
void walk(const QByteArray& bytes, OnLine onLine, OnRows onRows) {
    qsizetype position = 0;
    while (position < bytes.size()) {
        if (bytes.mid(position, 7) == "BITMAP ") {
            // The rows begin right after the fifth comma and may themselves contain CR LF, so they
            // must be skipped by size, not searched. "BITMAP 0,0,2,3,0," has 2 bytes per row and 3
            // rows: six bytes follow the header.
            qsizetype commas = 0, cursor = position;
            while (cursor < bytes.size() && commas < 5) commas += bytes[cursor++] == ',' ? 1 : 0;
            const QByteArray header = bytes.mid(position, cursor - position);
            const QList<QByteArray> fields = header.mid(7).split(',');
            // A missing or unreadable field counts as 0, which gives an empty block of rows.
            const int rowBytes = fields.value(2).toInt();
            const int height = fields.value(3).toInt();
            onLine(QString::fromLatin1(header));
            onRows(bytes.mid(cursor, static_cast<qsizetype>(rowBytes) * height), rowBytes);
            // Moves by the declared size even if fewer bytes are left. The position then lies past
            // the end, the CR LF check adds its "!!" line and the loop stops.
            position = cursor + static_cast<qsizetype>(rowBytes) * height;
            if (bytes.mid(position, 2) == "\r\n") position += 2;
            else onLine(QStringLiteral("!! BITMAP not ended by CR LF"));
            continue;
        }
        const qsizetype end = bytes.indexOf("\r\n", position);
        // Without a line end nothing more can be split, so the rest becomes one marked line.
        if (end < 0) {
            onLine(QStringLiteral("!! no CR LF: ") + QString::fromLatin1(bytes.mid(position)));
            return;
        }
        onLine(QString::fromLatin1(bytes.mid(position, end - position)));
        position = end + 2;
    }
}

}  // namespace

QStringList dumpTspl(const QByteArray& bytes) {
    QStringList lines;
    walk(
        bytes, [&](const QString& line) { lines << line; },
        [&](const QByteArray& rows, int rowBytes) {
            // The test for a positive row size also keeps the loop from running forever on a step
            // of 0. A last row cut short is dumped as it is.
            for (qsizetype start = 0; rowBytes > 0 && start < rows.size(); start += rowBytes) {
                lines << QStringLiteral("  ") + QString::fromLatin1(rows.mid(start, rowBytes).toHex());
            }
        });
    return lines;
}

QStringList tsplCommands(const QByteArray& bytes) {
    QStringList lines;
    walk(bytes, [&](const QString& line) { lines << line; }, [](const QByteArray&, int) {});
    return lines;
}

std::vector<QImage> tsplBitmaps(const QByteArray& bytes) {
    std::vector<QImage> pictures;
    walk(
        bytes, [](const QString&) {},
        [&](const QByteArray& rows, int rowBytes) {
            if (rowBytes <= 0 || rows.size() < rowBytes) return;
            // Whole rows only: 7 bytes at 2 per row make a picture 3 dots high and 16 wide.
            const int height = int(rows.size() / rowBytes);
            QImage picture(rowBytes * 8, height, QImage::Format_Mono);
            // A set bit leaves the dot blank, as the printer reads it; the picture's colour 1 is white.
            picture.setColor(0, qRgb(0, 0, 0));
            picture.setColor(1, qRgb(255, 255, 255));
            for (int y = 0; y < height; ++y) {
                // QImage pads each scan line to four bytes while the TSPL rows are packed, so they
                // are copied one by one.
                std::memcpy(picture.scanLine(y), rows.constData() + qsizetype(y) * rowBytes, size_t(rowBytes));
            }
            pictures.push_back(std::move(picture));
        });
    return pictures;
}

}  // namespace korvala::testing
