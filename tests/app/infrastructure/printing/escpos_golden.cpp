/*
 * Turns ESC/POS printer bytes into a readable listing and checks rendered output against stored
 * golden files. dumpEscPos walks the bytes with one Reader and, after an ESC (27) or GS (29) byte,
 * hands that same Reader to dumpEsc or dumpGs. Those take the command byte and its parameters from
 * it, so a case that reads one byte too few or too many shifts everything dumped after it.
 * expectGolden compares the raw bytes and uses the listing for the .txt file and the failure
 * message.
 */
#include "escpos_golden.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace korvala::testing {

namespace {

// A forward cursor over bytes it does not own: the array passed in must outlive the Reader. Past
// the end nothing throws: peek and next give -1 without moving, and take returns as many bytes as
// are left, so a command cut short still gets dumped.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    bool atEnd() const { return position_ >= bytes_.size(); }
    int peek(int ahead = 0) const {
        const qsizetype index = position_ + ahead;
        return index < bytes_.size() ? static_cast<unsigned char>(bytes_[index]) : -1;
    }
    int next() { return atEnd() ? -1 : static_cast<unsigned char>(bytes_[position_++]); }
    QByteArray take(qsizetype count) {
        const QByteArray part = bytes_.mid(position_, count);
        position_ += part.size();
        return part;
    }

private:
    const QByteArray& bytes_;
    qsizetype position_ = 0;
};

// Keeps 32 to 126 as they are and writes every other byte as a two-digit escape, so 0xE7 becomes
// \xE7 and a zero byte \x00. The unsigned cast matters: a plain char above 127 may be negative and
// would be taken for a value below 32.
QString printable(const QByteArray& text) {
    QString result;
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 32 && value < 127) result += QChar(value);
        else result += QStringLiteral("\\x") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    }
    return result;
}

void dumpRaster(Reader& reader, QStringList& lines) {
    // The four declarators are evaluated left to right, which keeps the bytes in stream order, low
    // byte before high byte. A width of 40 0 and a height of 20 0 mean 40 bytes by 20 rows.
    const int xl = reader.next(), xh = reader.next(), yl = reader.next(), yh = reader.next();
    const int bytesPerRow = xl + 256 * xh;
    const int rows = yl + 256 * yh;
    lines << QStringLiteral("GS v 0 raster %1 bytes x %2 rows").arg(bytesPerRow).arg(rows);
    // A header cut short leaves yh at -1, which makes rows negative, so no row is drawn. The atEnd
    // test stops the loop when the data ends before the announced row count.
    for (int row = 0; row < rows && !reader.atEnd(); ++row) {
        QString art;
        for (const char byte : reader.take(bytesPerRow)) {
            // The highest bit is the leftmost dot: 0xA0 prints as #.#.....
            for (int bit = 7; bit >= 0; --bit) art += (static_cast<unsigned char>(byte) >> bit) & 1 ? u'#' : u'.';
        }
        lines << QStringLiteral("  |") + art + u'|';
    }
}

void dumpGs(Reader& reader, QStringList& lines) {
    const int command = reader.next();
    switch (command) {
    case 'V': {
        const int mode = reader.next();
        lines << QStringLiteral("GS V %1 %2 (cut)").arg(mode).arg(reader.next());
        return;
    }
    case 'H': lines << QStringLiteral("GS H %1 (barcode text position)").arg(reader.next()); return;
    case 'h': lines << QStringLiteral("GS h %1 (barcode height)").arg(reader.next()); return;
    case 'w': lines << QStringLiteral("GS w %1 (barcode module width)").arg(reader.next()); return;
    case 'k': {
        // The byte after the barcode system is the data length, and exactly that many bytes are
        // taken, so data that contains 27 or 29 is not mistaken for a command.
        const int system = reader.next();
        const int length = reader.next();
        lines << QStringLiteral("GS k %1 %2 (barcode) \"%3\"").arg(system).arg(length).arg(printable(reader.take(length)));
        return;
    }
    case '(': {
        if (reader.next() != 'k') break;
        const int pl = reader.next(), ph = reader.next();
        // pL + 256 * pH counts everything after pH, including the two function bytes. For 4 0 49
        // 65 50 0 the body has four bytes: fn is "49 65" and the data prints as 2\x00.
        const QByteArray body = reader.take(pl + 256 * ph);
        // Gives -1 for a function byte the body is too short to hold, instead of indexing past its
        // end.
        const auto at = [&body](int index) { return index < body.size() ? int(static_cast<unsigned char>(body[index])) : -1; };
        const QString function = QStringLiteral("%1 %2").arg(at(0)).arg(at(1));
        lines << QStringLiteral("GS ( k pL=%1 pH=%2 fn=%3 data=\"%4\"").arg(pl).arg(ph).arg(function)
                     .arg(printable(body.mid(2)));
        return;
    }
    case 'v':
        // The second byte is read only if the first one matched. On a mismatch the bytes read so
        // far are gone, and the dump goes on after them.
        if (reader.next() == '0' && reader.next() == 0) {
            dumpRaster(reader, lines);
            return;
        }
        break;
    default: break;
    }
    // Reached by every break above. The length of an unknown command can't be known, so whatever
    // follows it is dumped as text or as further commands.
    lines << QStringLiteral("GS 0x%1 (unknown)").arg(command, 2, 16, QLatin1Char('0'));
}

void dumpEsc(Reader& reader, QStringList& lines) {
    const int command = reader.next();
    switch (command) {
    case '@': lines << QStringLiteral("ESC @ (initialise)"); return;
    case 'M': lines << QStringLiteral("ESC M %1 (font)").arg(reader.next()); return;
    case 't': lines << QStringLiteral("ESC t %1 (code page)").arg(reader.next()); return;
    // peek shows the number and next then consumes the same byte, so the number has to be
    // formatted first. A value outside 0 to 2 yields an empty name rather than an error.
    case 'a': lines << QStringLiteral("ESC a %1 (align %2)").arg(reader.peek()).arg(
                  QStringList{QStringLiteral("left"), QStringLiteral("centre"), QStringLiteral("right")}.value(reader.next()));
        return;
    case 'E': lines << QStringLiteral("ESC E %1 (bold %2)").arg(reader.peek()).arg(reader.next() ? u"on" : u"off"); return;
    case 'd': lines << QStringLiteral("ESC d %1 (feed lines)").arg(reader.next()); return;
    case 'p': {
        const int pin = reader.next(), on = reader.next();
        lines << QStringLiteral("ESC p %1 %2 %3 (drawer pulse)").arg(pin).arg(on).arg(reader.next());
        return;
    }
    default: lines << QStringLiteral("ESC 0x%1 (unknown)").arg(command, 2, 16, QLatin1Char('0'));
    }
}

QString goldenPath(const QString& name, const char* extension) {
    // __FILE__ is relative to the build folder, and ctest runs each suite from another one.
    return korvala::testing::testsPath(QStringLiteral("app/infrastructure/printing/golden/")) + name + QLatin1String(extension);
}

}  // namespace

// Each pass of the loop consumes at least one byte, which is what makes it end. For AB, ESC E 1,
// CD and a line feed the result is TEXT "AB" (no line feed), then ESC E 1 (bold on), then | CD.
QStringList dumpEscPos(const QByteArray& bytes) {
    QStringList lines;
    Reader reader(bytes);
    QByteArray text;
    while (!reader.atEnd()) {
        const int byte = reader.peek();
        if (byte == 27 || byte == 29 || byte == 28 || byte == '\n') {
            // Text still held here was stopped by a command byte, not by a line feed, so it is
            // written out before the command to keep the stream order.
            if (!text.isEmpty()) lines << QStringLiteral("TEXT \"%1\" (no line feed)").arg(printable(text));
            text.clear();
        }
        if (byte == '\n') {
            // A line feed that ends text is consumed together with that text below, so LF on its
            // own line stands for an empty printed line.
            reader.next();
            lines << QStringLiteral("LF");
        } else if (byte == 27) {
            reader.next();
            dumpEsc(reader, lines);
        } else if (byte == 29) {
            reader.next();
            dumpGs(reader, lines);
        } else if (byte == 28) {
            reader.next();
            const int command = reader.next();
            lines << (command == '.' ? QStringLiteral("FS . (kanji off)") : QStringLiteral("FS 0x%1").arg(command, 2, 16));
        } else {
            // Text up to its line feed prints as one line.
            while (!reader.atEnd() && reader.peek() != '\n' && reader.peek() != 27 && reader.peek() != 29 &&
                   reader.peek() != 28) {
                // The atEnd test in the condition is needed at the end of the data: peek then
                // gives -1, which equals none of the stop values, and the loop would append
                // forever.
                text.append(static_cast<char>(reader.next()));
            }
            if (reader.peek() == '\n') {
                reader.next();
                lines << QStringLiteral("| %1").arg(printable(text));
                text.clear();
            }
        }
    }
    // Text that runs to the last byte never meets the flush at the top of the loop.
    if (!text.isEmpty()) lines << QStringLiteral("TEXT \"%1\" (no line feed)").arg(printable(text));
    return lines;
}

// The assertions in here leave only this function when they fail; the calling test carries on.
void expectGolden(const QString& name, const QByteArray& bytes) {
    const QString binPath = goldenPath(name, ".bin");
    const QStringList actual = dumpEscPos(bytes);
    // Only the exact value 1 switches to writing. Nothing is compared in that mode, so such a run
    // says nothing about whether the output was right.
    if (qEnvironmentVariable("KORVALA_UPDATE_GOLDENS") == u"1") {
        QFile bin(binPath);
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        bin.write(bytes);
        QFile text(goldenPath(name, ".txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write((actual.join(u'\n') + u'\n').toUtf8());
        return;
    }
    QFile bin(binPath);
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly)) << "missing golden " << binPath.toStdString()
                                               << " (KORVALA_UPDATE_GOLDENS=1 writes it)";
    const QByteArray expected = bin.readAll();
    if (expected == bytes) return;
    // The golden listing is made afresh from the .bin and the .txt is not read, so changing the
    // dump format can't make a golden fail.
    const QStringList golden = dumpEscPos(expected);
    qsizetype first = 0;
    while (first < golden.size() && first < actual.size() && golden[first] == actual[first]) ++first;
    const auto tail = [first](const QStringList& lines) {
        // Starts up to two lines before the first difference to give context: a first of 5 starts
        // at index 3, and a first of 1 is held at 0.
        return lines.mid(std::max<qsizetype>(first - 2, 0)).join(u'\n').toStdString();
    };
    ADD_FAILURE() << "golden " << name.toStdString() << " differs from dump line " << first + 1 << "\n--- golden\n"
                  << tail(golden) << "\n--- rendered\n"
                  << tail(actual);
}

}  // namespace korvala::testing
