#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "platform/documents/pdf_fonts.h"

namespace korvala {

// A document's pages as plain data, in points (1/72 inch) from the page's top left: what
// PdfDocument draws, and what tests read without a PDF.
enum class PdfAlign { left, center, right };

// One line of text; `baseline` is where its first character starts, `width` what it measures.
// `glyphs` (plain letters, each in the font itself) or else `shaped` is the line the layout
// measured, placed from the baseline, so drawing does not shape the text again; without either
// the text is drawn from `text`.
struct PdfText {
    QPointF baseline;
    QString text;
    double size = 10;
    bool bold = false;
    double width = 0;
    QColor color = Qt::black;
    QGlyphRun glyphs;
    std::shared_ptr<const QTextLayout> shaped;
};
// A rectangle, filled when `fill` is valid, outlined when `strokeWidth` is above 0; its
// corners rounded by `radius`.
struct PdfBox {
    QRectF rect;
    QColor fill;
    double strokeWidth = 0;
    QColor stroke = Qt::black;
    double radius = 0;
};
struct PdfRule {
    QLineF line;
    double width = 0.5;
};
// An image scaled into `rect` without smoothing (a QR code stays sharp).
struct PdfImage {
    QRectF rect;
    QImage image;
};
using PdfItem = std::variant<PdfText, PdfBox, PdfRule, PdfImage>;

struct PdfPage {
    std::vector<PdfItem> items;  // in drawing order
};

struct PdfPageSetup {
    QSizeF size{595, 842};  // A4 as a PDF page holds it, in whole points
    QMarginsF margins{40, 40, 40, 40};
};

struct PdfTextStyle {
    double size = 10;
    bool bold = false;
    PdfAlign align = PdfAlign::left;
    QColor color = Qt::black;
};

// A table's header row: grey with black text unless asked otherwise.
struct PdfTableHeader {
    QColor fill{230, 230, 230};
    QColor color = Qt::black;
};

struct PdfColumn {
    QString title;
    double weight = 1;  // share of the table's width
    PdfAlign align = PdfAlign::left;
};

// Lays content out top to bottom inside the margins; whatever does not fit on the page flows
// onto a new one (a table repeats its header there). Measures with the fonts it is given, so
// it runs on any thread.
class PdfLayout {
public:
    explicit PdfLayout(PdfFontSet fonts, PdfPageSetup setup = {});

    // Wrapped to the content width at blanks (a word wider than the line is cut), one line at
    // a time onto new pages; "\n" starts a new line.
    void paragraph(const QString& text, const PdfTextStyle& style = {});
    void space(double points);
    // A horizontal line across the content width.
    void rule(double width = 0.5);
    void image(const QImage& image, const QSizeF& size, PdfAlign align = PdfAlign::left);

    // A table over the content width, its header drawn now and on every page it flows onto.
    void beginTable(const QList<PdfColumn>& columns, const PdfTextStyle& style = {9}, const PdfTableHeader& header = {});
    // One row; each cell wraps inside its column, and the row moves whole onto a new page when
    // it does not fit. Cells past the columns are dropped; missing ones are blank.
    void tableRow(const QStringList& cells, bool isBold = false);
    void endTable();

    void newPage();

    // For content placed side by side: a new page unless `height` more points fit on this
    // one, an item where it says on the current page, and the cursor moved below it.
    void keepTogether(double height) { ensureRoom(height); }
    void place(PdfItem item) { page().items.push_back(std::move(item)); }
    void moveTo(double y) { y_ = y; }
    // One line measured and shaped as paragraphs are, its top at `top` between `left` and
    // `right` by `style`'s alignment; not wrapped.
    PdfText line(const QString& text, double left, double right, double top, const PdfTextStyle& style) const;

    const std::vector<PdfPage>& pages() const { return pages_; }
    const PdfPageSetup& setup() const { return setup_; }
    const PdfFontSet& fonts() const { return fonts_; }
    double cursorY() const { return y_; }
    QRectF contentRect() const;

    QFont font(double size, bool isBold) const;
    double textWidth(const QString& text, double size, bool isBold) const;
    double lineHeight(double size, bool isBold) const;
    // Lines of at most `width` points.
    QStringList wrap(const QString& text, double size, bool isBold, double width) const;

    static constexpr double kCellPadding = 3;

private:
    // A line measured once: its width places it and its shaping draws it.
    struct Line {
        QString text;
        double width = 0;
        QGlyphRun glyphs;
        std::shared_ptr<const QTextLayout> shaped;
    };

    PdfPage& page() { return pages_.back(); }
    Line shaped(const QString& text, double size, bool isBold) const;
    std::vector<Line> wrapLines(const QString& text, double size, bool isBold, double width) const;
    // Starts a new page unless `height` more points fit on this one.
    void ensureRoom(double height);
    void drawTableHeader();
    // Each cell's lines within its column.
    std::vector<std::vector<Line>> wrapRow(const QStringList& cells, bool isBold) const;
    double rowHeight(const std::vector<std::vector<Line>>& lines, bool isBold) const;
    void drawRow(const std::vector<std::vector<Line>>& lines, bool isBold, bool isHeader);
    std::vector<double> columnWidths() const;
    // The font as the measuring page resolves it, its metrics, and the lines shaped in it so
    // far: a table repeats its header on every page and many of its cells.
    struct Measure {
        QFont font;
        QFontMetricsF metrics;
        // The font's own face, without fallbacks: plain letters are looked up in it directly.
        QRawFont raw;
        // Asked for on every row, and each ask looks the font up again.
        double lineSpacing = 0;
        double ascent = 0;
        QHash<QString, Line> lines;
        // Advances of single words: the words of a column repeat from row to row.
        QHash<QString, double> words;
        QHash<char16_t, double> characters;
    };
    Measure& measure(double size, bool isBold) const;
    static double wordAdvance(Measure& measure, const QString& word);
    // The advances of the text's characters one by one: its width within kerning and ligatures.
    static double characterAdvances(Measure& measure, const QString& text);
    Line shapedOnce(const QString& text, const Measure& measure) const;
    const QFontMetricsF& metrics(double size, bool isBold) const { return measure(size, isBold).metrics; }
    PdfText textAt(const Line& line, double left, double right, double top, double size, bool isBold, PdfAlign align,
                   const QColor& color) const;

    PdfFontSet fonts_;
    PdfPageSetup setup_;
    QImage measure_;
    mutable std::map<std::pair<double, bool>, Measure> measures_;
    std::vector<PdfPage> pages_;
    double y_ = 0;
    QList<PdfColumn> columns_;
    PdfTextStyle tableStyle_;
    PdfTableHeader tableHeader_;
    bool isInTable_ = false;
};

}  // namespace korvala
