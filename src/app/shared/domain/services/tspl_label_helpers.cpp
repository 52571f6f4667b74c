/*
 * Turns label content into TSPL command lines and reduces texts to what the printer's built-in
 * fonts and the BARCODE command accept. TsplBuffer collects the bytes in call order, so the
 * sequence of calls is the sequence the printer executes. writeLabelHeader opens a label, the text
 * methods and bitmapCommand supply its contents, and the caller ends it with PRINT. The tspl
 * functions shorten by character count, which callers derive from a width in dots divided by a
 * font's fixed advance.
 */
#include "domain/services/tspl_label_helpers.h"

#include <algorithm>
#include <cmath>

#include "domain/utils/turkish_text.h"
#include "platform/errors.h"

namespace korvala {

int roundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

// With an empty range such as clampTo(5, 10, 3), the value rises to 10 and then drops to 3, so a
// position is never pushed past its upper limit.
double clampTo(double value, double low, double high) { return std::min(std::max(value, low), high); }

int clampTo(int value, int low, int high) { return std::min(std::max(value, low), high); }

// The whole line is checked before anything is appended, so a throwing call leaves the buffer as
// it was.
void TsplBuffer::writeln(const QString& line) {
    for (const QChar character : line) {
        if (character.unicode() > 0xFF) {
            throw ArgumentError(QStringLiteral("Etiket satırı yazıcının karakter kümesinde olmayan \"%1\" karakterini "
                                               "içeriyor: %2")
                                    .arg(character, line));
        }
    }
    bytes_.append(line.toLatin1());
    bytes_.append("\r\n", 2);
}

void TsplBuffer::writelnIf(bool condition, const QString& line) {
    if (condition) writeln(line);
}

// The text is filled in last, so a "%4" inside it is not taken for a placeholder by a later arg().
void TsplBuffer::textCommand(int x, int y, const QString& font, int xMultiplier, int yMultiplier, const QString& text) {
    writeln(QStringLiteral("TEXT %1,%2,\"%3\",0,%4,%5,\"%6\"")
                .arg(x)
                .arg(y)
                .arg(tsplCommandText(font))
                .arg(xMultiplier)
                .arg(yMultiplier)
                .arg(tsplCommandText(text)));
}

void TsplBuffer::text(int x, int y, const QString& font, const QString& text) { textCommand(x, y, font, 1, 1, text); }

void TsplBuffer::boldText(int x, int y, const QString& font, int xMultiplier, int yMultiplier, const QString& text) {
    textCommand(x, y, font, xMultiplier, yMultiplier, text);
    textCommand(x + 1, y, font, xMultiplier, yMultiplier, text);
}

// Bypasses the Latin-1 check and adds no line end, because bitmap rows may hold any byte value.
void TsplBuffer::addAll(const QByteArray& bytes) { bytes_.append(bytes); }

// CLS clears the printer's image buffer, so anything drawn must be written after this call.
void writeLabelHeader(TsplBuffer& out, int widthMm, int heightMm, int gapMm, int direction, bool detectsGap) {
    out.writeln(QStringLiteral("SIZE %1 mm,%2 mm").arg(widthMm).arg(heightMm));
    out.writeln(QStringLiteral("GAP %1 mm,0 mm").arg(std::max(gapMm, 0)));
    out.writelnIf(detectsGap, QStringLiteral("GAPDETECT"));
    out.writeln(QStringLiteral("DENSITY 8"));
    out.writeln(QStringLiteral("DIRECTION %1").arg(direction == 1 ? 1 : 0));
    out.writeln(QStringLiteral("REFERENCE 0,0"));
    out.writeln(QStringLiteral("CLS"));
}

QByteArray bitmapCommand(int x, int y, int rowBytes, int height, const QByteArray& rows) {
    QByteArray command = QStringLiteral("BITMAP %1,%2,%3,%4,0,").arg(x).arg(y).arg(rowBytes).arg(height).toLatin1();
    command.append(rows);
    command.append("\r\n", 2);
    return command;
}

// Characters are replaced one for one, so a centring computed from the text's length still holds.
QString tsplCommandText(const QString& text) {
    QString safe = text;
    for (QChar& character : safe) {
        const char16_t code = character.unicode();
        if (code < 32 || code == 127) character = u' ';
        else if (code == u'"') character = u'\'';
    }
    return safe;
}

namespace tspl {

namespace {

QString quotesAsApostrophes(QString text) { return text.replace(u'"', u'\''); }

}  // namespace

QString ascii(const QString& text) { return foldTurkishToAscii(text); }

// With maximum 6, "Portakal" becomes "Port..", the two dots counting towards the limit; at 2 or
// less there is no room for them and one character remains.
QString fit(const QString& text, int maximum) {
    const QString clean = quotesAsApostrophes(ascii(text.simplified()));
    if (maximum <= 2) return clean.left(1);
    if (clean.size() > maximum) return clean.left(maximum - 2) + QStringLiteral("..");
    return clean;
}

QStringList wrapProductName(const QString& name, int maximum) {
    const QString clean = quotesAsApostrophes(ascii(name.simplified()));
    if (clean.size() <= maximum) return {clean};
    QStringList lines;
    QString current;
    for (const QString& word : clean.split(u' ', Qt::SkipEmptyParts)) {
        if (current.isEmpty()) {
            current = word;
        } else if (current.size() + 1 + word.size() <= maximum) {
            current += u' ' + word;
        } else {
            // With maximum 10, "Organik Zeytin Yagi" gives "Organik" and "Zeytin"; "Yagi" is then
            // in current and is dropped by the size check after the loop.
            lines << current;
            current = word;
            if (lines.size() == 2) break;
        }
    }
    if (lines.size() < 2 && !current.isEmpty()) lines << current;
    // A single word longer than the limit was taken whole above and is shortened here.
    for (QString& line : lines) line = fit(line, maximum);
    if (lines.isEmpty()) return {fit(clean, maximum)};
    return lines;
}

QString barcode(const QString& data) {
    QString kept;
    for (const QChar character : data.trimmed()) {
        const char16_t code = character.unicode();
        const bool isKept = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') ||
                            (code >= u'0' && code <= u'9') || code == u'.' || code == u'_' || code == u'-' ||
                            code == u'/';
        if (isKept) kept += character;
    }
    // Counted after filtering. A longer code is given up rather than cut, since a cut one would
    // encode different data; callers treat the empty result as no barcode.
    return kept.size() <= 20 ? kept : QString();
}

}  // namespace tspl

}  // namespace korvala
