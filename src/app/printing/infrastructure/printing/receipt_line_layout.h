#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "infrastructure/printing/printing_renderers_codecs.h"
#include "platform/json.h"

namespace korvala {

// The fixed-width line helpers every receipt body shares, and the lenient readers of payload
// values. Widths count UTF-16 code units of the text, not printed bytes. Pure and stateless.
class ReceiptLineLayout {
public:
    ReceiptLineLayout() = delete;

    // One printed line: the text encoded, LF; bold wraps it in ESC E 1 / ESC E 0.
    static void line(QByteArray& out, const QString& text, TurkishTextEncoding encoding, bool bold = false);
    static void dashRule(QByteArray& out, int width, TurkishTextEncoding encoding);
    // Cut with "..." to exactly `width` when longer; below 3 the text is only cut.
    static QString fit(const QString& text, int width);
    // Left and right on one row ending at `width`; a long left text gives way.
    static QString columns(const QString& left, const QString& right, int width);
    // Item row of the 32-column table: 3 + 13 + 7 + 9.
    static QString columns4(const QString& quantity, const QString& name, const QString& unit, const QString& total);
    // Item row of the 48-column table: 23 + 5 + 8 + 12.
    static QString productRow(const QString& name, const QString& quantity, const QString& unit, const QString& total);
    // Header grid row: left text, an 8-column label, the value. The value is never cut: when it
    // is wider than its column the left text gives way so the row keeps its width.
    static QString metaGridRow(const QString& left, const QString& label, const QString& value, int width);
    // Word wrap at white space; a word longer than the width is split.
    static QStringList wrap(const QString& text, int width);

    // A number, or text holding a decimal number with a point; anything else the fallback.
    static double decimal(const Json& value, double fallback = 0);
    // A number truncated, or text holding a decimal or 0x integer; anything else 58.
    static qint64 integer(const Json& value);
    // "2" for a whole value, else the shortest text that reads back as the value.
    static QString quantity(double value);
    // The JSON text as an object; anything else throws ArgumentError naming `field`.
    static Json map(const QString& text, const QString& field);

    // `decimals` digits, no grouping, the exact double rounded half away from zero.
    static QString fixed(double value, int decimals);
    static QString amount(double value) { return fixed(value, 2); }
};

}  // namespace korvala
