#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvala {

// Half away from zero, the one rounding of every label position and size.
int roundHalfAway(double value);
// min(max(value, low), high): when the range is empty the upper bound wins.
double clampTo(double value, double low, double high);
int clampTo(int value, int low, int high);

// One text-mode label being written. Every line is Latin-1 with CR LF; nothing is ever removed.
class TsplBuffer {
public:
    // Throws ArgumentError naming the line when a character is outside Latin-1.
    void writeln(const QString& line);
    void writelnIf(bool condition, const QString& line);
    // A plain TEXT command with multipliers 1 and 1; the text goes through `tsplCommandText`.
    void text(int x, int y, const QString& font, const QString& text);
    // The same text twice, the second one dot to the right, which prints as bold.
    void boldText(int x, int y, const QString& font, int xMultiplier, int yMultiplier, const QString& text);
    void addAll(const QByteArray& bytes);
    QByteArray bytes() const { return bytes_; }

private:
    void textCommand(int x, int y, const QString& font, int xMultiplier, int yMultiplier, const QString& text);

    QByteArray bytes_;
};

// SIZE to CLS of one label; a gap below 0 is written as 0.
void writeLabelHeader(TsplBuffer& out, int widthMm, int heightMm, int gapMm, int direction, bool detectsGap);

// A BITMAP of `rows` (a 0 bit prints a dot), `rowBytes` to a row, ending in CR LF.
QByteArray bitmapCommand(int x, int y, int rowBytes, int height, const QByteArray& rows);

// Text that sits inside a quoted TSPL argument: control characters would end the command line
// and a double quote would end the argument, so they become a blank and an apostrophe.
QString tsplCommandText(const QString& text);

namespace tspl {

// foldTurkishToAscii, the printer fonts' view of a text.
QString ascii(const QString& text);
// Trimmed, blanks collapsed, folded, quotes made apostrophes, then cut to `maximum` with "..".
QString fit(const QString& text, int maximum);
// At most two lines of at most `maximum` characters; the rest of the name is dropped.
QStringList wrapProductName(const QString& name, int maximum);
// The characters a Code 128 command takes here; empty when more than 20 remain.
QString barcode(const QString& data);

}  // namespace tspl

}  // namespace korvala
