/*
 * Lays out one price cut as a printable receipt and lists many cuts in a workbook with a totals
 * row. The receipt is built from blocks that share one layout: a block measures its texts,
 * reserves the height, reads the cursor, places its parts at absolute positions and moves the
 * cursor below itself. Blocks therefore have to run in page order. The workbook path instead adds
 * up rounded hundredths while it writes the rows. Both paths take the gross amount and the payment
 * wording from the same helpers, and the save functions hand the finished bytes to the export
 * folder.
 */
#include "domain/services/hazelnut_mustahsil_export_service.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

#include "domain/utils/business_tax_id.h"
#include "domain/utils/turkish_text.h"
#include "platform/documents/export_folder.h"
#include "platform/documents/pdf_document.h"
#include "platform/documents/qr_code_image.h"
#include "platform/documents/xlsx_workbook_writer.h"

namespace korvala {

namespace {

const QColor kGreen(0x08, 0x6B, 0x48);
const QColor kAmber(0x92, 0x40, 0x0E);
const QColor kMustahsilDark(0x0F, 0x17, 0x2A);
const QColor kMustahsilSlate(0x47, 0x55, 0x69);
const QColor kBoxFill(0xF8, 0xFA, 0xFC);
const QColor kBoxEdge(0xCB, 0xD5, 0xE1);
// Lengths are in the layout's page units, the same ones as the 595 × 842 page size.
constexpr double kPadding = 10;
constexpr double kGap = 12;
constexpr double kQrSide = 68;
constexpr double kAmountsWidth = 245;

// Text with a decimal point whatever the system locale. With two decimals -0.004 becomes "0.00",
// while -0.01 keeps its sign because a digit other than zero remains.
QString fixed(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    // "-0.00" is what a tiny negative rounds to; the page shows no sign for nothing.
    if (text.startsWith(u'-') && text.mid(1).remove(u'0').remove(u'.').isEmpty()) text.remove(0, 1);
    return text;
}

// Blank text counts as missing, so a first value of spaces still gives way to the second. The
// result may be empty, and callers test for that.
QString trimmedOr(const std::optional<QString>& first, const std::optional<QString>& second) {
    const QString a = first.value_or(QString()).trimmed();
    return a.isEmpty() ? second.value_or(QString()).trimmed() : a;
}

// The shortened id serves the document number, the PDF title and the file name. Ids that agree in
// their first eight characters look the same in those places.
QString shortId(const QString& id) { return id.left(8); }

QString mustahsilDayTime(const Timestamp& time) {
    // The instant is shown in the local time zone of the machine, so the same cut can print
    // another hour, or even another day, elsewhere.
    return QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// One receipt's texts, folded when its fonts have no Turkish letters.
struct Page {
    // A reference, so a `const Page` still changes the layout, and the page must not outlive it.
    PdfLayout& layout;
    bool isUnicode;
    QString currency;

    QString safe(const QString& text) const { return safeText(text, isUnicode); }
    // The currency is appended as it stands, without `safe`; `layoutMustahsilPdf` picks the text
    // that arrives here.
    QString money(double value) const { return fixed(value, 2) + QLatin1Char(' ') + currency; }
    double left() const { return layout.contentRect().left(); }
    double right() const { return layout.contentRect().right(); }

    // Lines wrapped inside `left`…`right` from `top`; the top of what follows.
    double lines(const QString& text, double left, double right, double top, const PdfTextStyle& style,
                 bool fold = true) const {
        const QString shown = fold ? safe(text) : text;
        // One height per style is used for each wrapped line, the same figure `heightOf`
        // multiplies, so measured and drawn heights agree. The layout's cursor is not moved here.
        const double height = layout.lineHeight(style.size, style.bold);
        for (const QString& line : layout.wrap(shown, style.size, style.bold, right - left)) {
            layout.place(layout.line(line, left, right, top, style));
            top += height;
        }
        return top;
    }
    // Has to fold and wrap just as `lines` does, with the same size, weight and width, or a box
    // would be drawn too short or too tall for its text. Text that wraps to nothing still counts
    // as one line.
    double heightOf(const QString& text, double width, const PdfTextStyle& style) const {
        return layout.lineHeight(style.size, style.bold) *
               static_cast<double>(std::max<qsizetype>(1, layout.wrap(safe(text), style.size, style.bold, width).size()));
    }
};

// The text is kept unfolded; measuring and drawing each fold it through the page.
struct Line {
    QString text;
    PdfTextStyle style;
};

// The width has to equal `right - left` of the matching `draw` call, because another width can
// wrap into another number of lines.
double heightOf(const Page& page, const std::vector<Line>& lines, double width) {
    double height = 0;
    for (const Line& line : lines) height += page.heightOf(line.text, width, line.style);
    return height;
}

// Each line starts where the previous one ended, so the result is the top of the free space below
// the block.
double draw(const Page& page, const std::vector<Line>& lines, double left, double right, double top) {
    for (const Line& line : lines) top = page.lines(line.text, left, right, top, line.style);
    return top;
}

void box(const Page& page, const QRectF& rect, bool isFilled, double radius) {
    page.layout.place(PdfBox{rect, isFilled ? kBoxFill : QColor(), 0.8, kBoxEdge, radius});
}

// Shop details on the left and document details on the right, in one filled box as tall as the
// longer column. Blank shop details and a blank reference are left out, so the height varies from
// shop to shop and is measured after both columns are complete.
void exportHeader(const Page& page, const HazelnutPriceCutEntity& cut, const std::optional<QString>& reference,
                  const Settings& settings) {
    const QString name = settings.businessName.trimmed();
    std::vector<Line> shop{{name.isEmpty() ? QStringLiteral("Korvala Fındık Ticaret") : name, {15, true, PdfAlign::left, kMustahsilDark}}};
    const QString taxNumber = taxNumberOf(settings.businessTaxId);
    if (!taxNumber.isEmpty()) shop.push_back({QStringLiteral("Alıcı VKN/TCKN: ") + taxNumber, {9.5}});
    if (!settings.businessPhone.trimmed().isEmpty())
        shop.push_back({QStringLiteral("Tel: ") + settings.businessPhone.trimmed(), {9.5}});
    if (!settings.businessAddress.trimmed().isEmpty()) shop.push_back({settings.businessAddress.trimmed(), {9}});

    const QString title = cut.isDirectPurchase ? QStringLiteral("FINDIK ALIM / MÜSTAHSİL BORDROSU")
                                               : QStringLiteral("EMANET FİYAT KESİM / MÜSTAHSİL BORDROSU");
    std::vector<Line> document{{title, {12.5, true, PdfAlign::right, kGreen}},
                               {QStringLiteral("Belge No: #") + shortId(cut.id).toUpper(), {9.5, false, PdfAlign::right}},
                               {QStringLiteral("Tarih: ") + mustahsilDayTime(cut.createdAt), {9.5, false, PdfAlign::right}}};
    const QString referenceNo = reference.value_or(QString()).trimmed();
    if (!referenceNo.isEmpty())
        document.push_back({QStringLiteral("Referans Fiş: #") + referenceNo, {9.5, false, PdfAlign::right}});

    // Three parts of the width for the shop, two for the document.
    const double inner = page.right() - page.left() - 2 * kPadding;
    // With a content width of 539 the inner width is 519: the shop gets 311.4 less the gap of 12,
    // the document 207.6. The `draw` calls below use these same widths.
    const double split = page.left() + kPadding + inner * 3 / 5;
    const double height =
        std::max(heightOf(page, shop, inner * 3 / 5 - kGap), heightOf(page, document, inner * 2 / 5)) + 2 * kPadding;
    // Comes before the cursor is read, so that a page change made here is already in `top`.
    // Reading `top` first could leave the box at a position on the earlier page.
    page.layout.keepTogether(height);
    const double top = page.layout.cursorY();
    box(page, QRectF(page.left(), top, page.right() - page.left(), height), true, 6);
    draw(page, shop, page.left() + kPadding, split - kGap, top + kPadding);
    draw(page, document, split, page.right() - kPadding, top + kPadding);
    // The parts were placed at absolute positions, so the cursor has to be moved past the box by
    // hand or the next block would overlap it.
    page.layout.moveTo(top + height + kGap);
}

void producerBox(const Page& page, const CustomerEntity& producer, const HazelnutPriceCutEntity& cut,
                 const std::optional<QString>& warehouseName) {
    // The producer's own record wins; the tax details kept on the cut fill in when that record has
    // none.
    const QString taxNumber = trimmedOr(producer.taxNumber, cut.customerTaxNumber);
    const QString taxOffice = trimmedOr(producer.taxOffice, cut.customerTaxOffice);
    std::vector<Line> lines{{QStringLiteral("ÜRETİCİ / MÜSTAHSİL BİLGİLERİ"), {9, true, PdfAlign::left, kMustahsilSlate}},
                            {producer.name, {11.5, true, PdfAlign::left, kMustahsilDark}}};
    // A missing tax number is the one gap the box points out, with an amber line. The other
    // details below simply drop out when blank.
    if (taxNumber.isEmpty()) {
        lines.push_back({QStringLiteral("TCKN / VKN: Belirtilmedi (e-MM öncesi tamamlanmalıdır)"),
                         {9.5, true, PdfAlign::left, kAmber}});
    } else {
        lines.push_back({QStringLiteral("TCKN / VKN: ") + taxNumber, {9.5}});
    }
    const auto optional = [&lines](const QString& label, const QString& value) {
        if (!value.trimmed().isEmpty()) lines.push_back({label + value.trimmed(), {9.5}});
    };
    optional(QStringLiteral("Vergi Dairesi: "), taxOffice);
    optional(QStringLiteral("Telefon: "), producer.phone);
    optional(QStringLiteral("Adres: "), producer.address.value_or(QString()));
    optional(QStringLiteral("Depo / Silo: "), warehouseName.value_or(QString()));

    const double width = page.right() - page.left() - 2 * kPadding;
    // Measured after the optional lines are in, because each of them adds to the height of the
    // box.
    const double height = heightOf(page, lines, width) + 2 * kPadding;
    page.layout.keepTogether(height);
    const double top = page.layout.cursorY();
    box(page, QRectF(page.left(), top, page.right() - page.left(), height), false, 6);
    draw(page, lines, page.left() + kPadding, page.right() - kPadding, top + kPadding);
    page.layout.moveTo(top + height + kGap);
}

void purchaseTable(const Page& page, const HazelnutPriceCutEntity& cut) {
    const QStringList titles{"Ürün / Cins", "Net Kg", "Randıman", "50 Baz Fiyat", "Birim Fiyat", "Brüt Tutar"};
    // One weight per title, in the same order. The loop runs over the titles, so a title added
    // without its weight would read past the end of this array.
    const double weights[] = {1.6, 1.1, 1.0, 1.2, 1.2, 1.3};
    QList<PdfColumn> columns;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        columns.append({page.safe(titles[i]), weights[i], i == 0 ? PdfAlign::left : PdfAlign::right});
    }
    page.layout.beginTable(columns, PdfTextStyle{9});
    // The cells follow the order of `titles`. The gross comes from `grossOf`, the same source as
    // the amounts box, so both show one figure.
    page.layout.tableRow({page.safe(QStringLiteral("Kabuklu Fındık")), fixed(cut.cutKg, 2) + QStringLiteral(" kg"),
                          fixed(cut.rendiment, 1) + QStringLiteral(" R"), page.money(cut.basePrice50),
                          page.money(cut.effectivePrice), page.money(HazelnutMustahsilExportService::grossOf(cut))});
    page.layout.endTable();
    page.layout.space(kGap);
}

// Label on the left, value bold on the right, inside the amounts box.
double amountLine(const Page& page, double left, double right, double top, const QString& label,
                  const QString& value, const PdfTextStyle& labelStyle, const PdfTextStyle& valueStyle) {
    // Label and value are placed over the same span and on the same top; the value style's right
    // alignment keeps them apart. Neither is wrapped, so a long label would run into the value.
    page.layout.place(page.layout.line(page.safe(label), left, right, top, labelStyle));
    page.layout.place(page.layout.line(value, left, right, top, valueStyle));
    // The taller of the two styles sets the step, plus 3 units of air. `amounts` counts on that 3
    // when it works out the height of its box.
    return top + std::max(page.layout.lineHeight(labelStyle.size, labelStyle.bold),
                          page.layout.lineHeight(valueStyle.size, valueStyle.bold)) + 3;
}

// A deduction as the receipt shows it: "-12.00 TL", but "0.00 TL" when nothing was taken off.
QString deduction(const Page& page, double amount) {
    // Compares the printed texts, not the amounts, so a deduction of 0.004 also shows as "0.00 TL"
    // without a minus.
    const QString text = page.money(amount);
    return text == page.money(0) ? text : QStringLiteral("-") + text;
}

void amounts(const Page& page, const HazelnutPriceCutEntity& cut) {
    const PdfTextStyle label{9.5};
    const PdfTextStyle value{9.5, true, PdfAlign::right};
    const PdfTextStyle netLabel{10, true};
    const PdfTextStyle netValue{11, true, PdfAlign::right, kGreen};
    // Matches the step `amountLine` returns for the three upper rows, whose values are bold 9.5.
    const double line = page.layout.lineHeight(9.5, true) + 3;
    // Three rows, 9 units for the rule, the larger net row and the padding. The box is drawn
    // before its rows, so a row added below needs its share here too.
    const double boxHeight = 3 * line + 9 + page.layout.lineHeight(11, true) + 2 * kPadding;
    const QString way = QStringLiteral("Ödeme Şekli: ") + HazelnutMustahsilExportService::paymentWay(cut.settlementType);
    // The left column is the code, a space of 6 and one line of text. The payment wording has to
    // fit on that one line, since a second line would not be counted.
    const double leftHeight = kQrSide + 6 + page.layout.lineHeight(9.5, false);
    // The two columns stand side by side, so the taller one decides how much room is reserved and,
    // at the end, how far the cursor moves.
    page.layout.keepTogether(std::max(boxHeight, leftHeight));
    const double top = page.layout.cursorY();

    page.layout.place(PdfImage{QRectF(page.left(), top, kQrSide, kQrSide),
                               qrCodeImage(HazelnutMustahsilExportService::qrPayload(cut), QrErrorLevel::medium, 4)});
    // The text ends one gap before the amounts box. On a content width of 539 that leaves 539 -
    // 245 - 12 = 282 units.
    page.lines(way, page.left(), page.right() - kAmountsWidth - kGap, top + kQrSide + 6, PdfTextStyle{9.5});

    const double boxLeft = page.right() - kAmountsWidth;
    box(page, QRectF(boxLeft, top, kAmountsWidth, boxHeight), true, 4);
    const double left = boxLeft + kPadding;
    const double right = page.right() - kPadding;
    double y = top + kPadding;
    y = amountLine(page, left, right, y, QStringLiteral("Brüt Alım Tutarı:"),
                   page.money(HazelnutMustahsilExportService::grossOf(cut)), label, value);
    y = amountLine(page, left, right, y, QStringLiteral("Stopaj Kesintisi (%") + fixed(cut.stopajRate, 1) + QStringLiteral("):"),
                   deduction(page, cut.stopajAmount), label, value);
    y = amountLine(page, left, right, y, QStringLiteral("Borsa Tescil (%") + fixed(cut.borsaRate, 2) + QStringLiteral("):"),
                   deduction(page, cut.borsaAmount), label, value);
    // The rule sits 2 units into the 9 that separate the deductions from the net row.
    page.layout.place(PdfRule{QLineF(left, y + 2, right, y + 2), 0.6});
    y += 9;
    // The net is the amount stored with the cut; it is not worked out again from the rows above.
    amountLine(page, left, right, y, QStringLiteral("NET ÖDENECEK TUTAR:"), page.money(cut.totalAmount), netLabel,
               netValue);
    page.layout.moveTo(top + std::max(boxHeight, leftHeight) + kGap);
}

void signatures(const Page& page) {
    // The block above already left `kGap` below itself, so 16 more units make the distance 28.
    page.layout.space(28 - kGap);
    const PdfTextStyle style{9.5, true, PdfAlign::center};
    // Both text lines and the 24 units are reserved together, so that the labels and their
    // signature rules stay on one page.
    const double height = 2 * page.layout.lineHeight(9.5, true) + 24;
    page.layout.keepTogether(height);
    const double top = page.layout.cursorY();
    const double middle = (page.left() + page.right()) / 2;
    const QString rule = QStringLiteral("_______________________");
    // Each block is centred in its half of the page, with the rule starting 24 units below the top
    // of the label.
    const auto block = [&](const QString& label, double left, double right) {
        page.layout.place(page.layout.line(page.safe(label), left, right, top, style));
        page.layout.place(page.layout.line(rule, left, right, top + 24, PdfTextStyle{9.5, false, PdfAlign::center}));
    };
    block(QStringLiteral("Teslim Eden / Üretici İmza"), page.left(), middle);
    block(QStringLiteral("Teslim Alan / Tüccar Yetkilisi"), middle, page.right());
    page.layout.moveTo(top + height);
}

// Whole kuruş, so the totals add what the cells show.
std::int64_t cents(double lira) { return std::llround(lira * 100.0); }
// Goes through `cents`, so a cell holds the very figure the totals add. A product such as 12.34 ×
// 100 may land a hair beside 1234, and rounding to the nearest still gives 1234 where cutting off
// could lose one.
double round2(double value) { return static_cast<double>(cents(value)) / 100.0; }
// One decimal, as the receipt shows the yield. Yields are not totalled, so no whole-number form is
// needed.
double round1(double value) { return static_cast<double>(std::llround(value * 10.0)) / 10.0; }

}  // namespace

PdfFontSet HazelnutMustahsilExportService::loadFonts() {
    // Pairs of a regular and a bold face for Windows, Android and Linux, in that order.
    const QList<PdfFontPair> candidates{
        {QStringLiteral("C:/Windows/Fonts/arial.ttf"), QStringLiteral("C:/Windows/Fonts/arialbd.ttf")},
        {QStringLiteral("/system/fonts/Roboto-Regular.ttf"), QStringLiteral("/system/fonts/Roboto-Bold.ttf")},
        {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
         QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")},
    };
    // Looked for once: the files do not come and go while the shop runs, and each miss logs.
    static const PdfFontSet fonts =
        loadPdfFonts(candidates, bundledPdfFontPair(), QStringLiteral("[HazelnutMustahsilExportService]"));
    // The first call settles the fonts for the life of the process; a font installed later is seen
    // after a restart.
    return fonts;
}

QString HazelnutMustahsilExportService::paymentWay(const QString& settlementType) {
    if (settlementType == QLatin1String("CASH_PAID")) return QStringLiteral("Kasadan Nakit Ödeme");
    if (settlementType == QLatin1String("OFFSET_DEBT")) return QStringLiteral("Borca Mahsup");
    // Whatever is not one of the two codes above, an empty or unknown type included, reads as a
    // credit to the account. The codes are matched with case.
    return QStringLiteral("Cariye Alacak");
}

QString HazelnutMustahsilExportService::qrPayload(const HazelnutPriceCutEntity& cut) {
    // A cut "abc" of 120.5 kg and 11520 net gives "mustahsil|abc|120.50|11520.00". The three
    // values go in with one `arg` call, so a "%2" inside an id would not be taken for a
    // placeholder. The id is in full here, unlike on the page.
    return QStringLiteral("mustahsil|%1|%2|%3").arg(cut.id, fixed(cut.cutKg, 2), fixed(cut.totalAmount, 2));
}

double HazelnutMustahsilExportService::grossOf(const HazelnutPriceCutEntity& cut) {
    // A cut without a positive gross shows its net total as the gross, so the receipt and the
    // workbook do not print 0 for it.
    return cut.grossAmount > 0 ? cut.grossAmount : cut.totalAmount;
}

PdfLayout HazelnutMustahsilExportService::layoutMustahsilPdf(const CustomerEntity& producer,
                                                             const HazelnutPriceCutEntity& cut,
                                                             const std::optional<QString>& referenceReceiptNo,
                                                             const Settings& settings,
                                                             const std::optional<QString>& warehouseName,
                                                             const PdfFontSet& fonts) {
    // A4 in points, with a margin of 28 on each side.
    PdfLayout layout(fonts, PdfPageSetup{QSizeF(595, 842), QMarginsF(28, 28, 28, 28)});
    // Money texts are not folded, so the lira sign is replaced here for both kinds of font. Other
    // currency texts pass unchanged.
    const QString currency = settings.currency == QStringLiteral("₺") ? QStringLiteral("TL") : settings.currency;
    const Page page{layout, fonts.supportsUnicode, currency};
    // The blocks run from top to bottom, since each begins at the cursor the one before it left.
    exportHeader(page, cut, referenceReceiptNo, settings);
    producerBox(page, producer, cut, warehouseName);
    purchaseTable(page, cut);
    amounts(page, cut);
    const QString notes = cut.notes.value_or(QString()).trimmed();
    // Blank notes take no room: neither the paragraph nor its gap is added, and the signatures
    // move up.
    if (!notes.isEmpty()) {
        layout.paragraph(page.safe(QStringLiteral("Not: ") + notes), PdfTextStyle{9.5});
        layout.space(kGap);
    }
    signatures(page);
    return layout;
}

QByteArray HazelnutMustahsilExportService::buildMustahsilPdfBytes(const CustomerEntity& producer,
                                                                  const HazelnutPriceCutEntity& cut,
                                                                  const std::optional<QString>& referenceReceiptNo,
                                                                  const Settings& settings,
                                                                  const std::optional<QString>& warehouseName) {
    const PdfLayout layout =
        layoutMustahsilPdf(producer, cut, referenceReceiptNo, settings, warehouseName, loadFonts());
    // The title carries the same upper-case short id as the document number on the page.
    return PdfDocument::render(layout, QStringLiteral("Müstahsil Bordrosu #") + shortId(cut.id).toUpper());
}

QString HazelnutMustahsilExportService::saveMustahsilPdfToTempFile(const CustomerEntity& producer,
                                                                   const HazelnutPriceCutEntity& cut,
                                                                   const std::optional<QString>& referenceReceiptNo,
                                                                   const Settings& settings,
                                                                   const std::optional<QString>& warehouseName,
                                                                   const ExportFolder& folder) {
    const QByteArray bytes = buildMustahsilPdfBytes(producer, cut, referenceReceiptNo, settings, warehouseName);
    // The name depends on the cut alone, so saving the same cut again asks for the same file name.
    return folder.writeFile(QStringLiteral("mustahsil_bordro_") + shortId(cut.id) + QStringLiteral(".pdf"), bytes);
}

// Row 0 holds the title, row 1 the headers, and the cuts follow from row 2 in the given order. The
// totals row comes directly after the last cut, so with no cuts it stands in row 2 and counts 0
// records.
QByteArray HazelnutMustahsilExportService::buildMustahsilExcelBytes(const std::vector<HazelnutPriceCutEntity>& cuts,
                                                                    const Settings& settings,
                                                                    const ExportFolder& folder, const QDateTime& now) {
    XlsxWorkbookWriter writer(folder);
    const int sheet = writer.addSheet(kSheetName);
    writer.writeText(sheet, 0, 0, QStringLiteral("MÜSTAHSİL / FINDIK ALIM DÖKÜMÜ"));
    writer.writeText(sheet, 0, 1, settings.businessName);
    writer.writeText(sheet, 0, 2, QStringLiteral("Tarih: ") + now.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    // The position in this list is the column number. The fixed indexes below, for cells as well
    // as sums, rely on it, so a column put in the middle shifts them.
    const QStringList headers{"Tarih",         "İşlem Türü",   "Üretici / Müstahsil", "TCKN / VKN", "Vergi Dairesi",
                              "Telefon",       "Net Kg",       "Randıman",            "50 Baz Fiyat", "Birim Fiyat",
                              "Brüt Tutar",    "Stopaj %",     "Stopaj Tutarı",       "Borsa %",    "Borsa Tutarı",
                              "Net Ödenecek",  "Ödeme Şekli",  "Not"};
    for (qsizetype column = 0; column < headers.size(); ++column) {
        writer.writeText(sheet, 1, static_cast<int>(column), headers[column]);
    }
    // Sums of whole hundredths, for kilos as well as money, so long lists gather no floating-point
    // drift.
    std::int64_t kgCents = 0, grossCents = 0, stopajCents = 0, borsaCents = 0, netCents = 0;
    int row = 2;
    for (const HazelnutPriceCutEntity& cut : cuts) {
        writer.writeText(sheet, row, 0, mustahsilDayTime(cut.createdAt));
        writer.writeText(sheet, row, 1, cut.isDirectPurchase ? QStringLiteral("Doğrudan Alım") : QStringLiteral("Emanet Kesim"));
        writer.writeText(sheet, row, 2, cut.customerName.value_or(QString()));
        writer.writeText(sheet, row, 3, cut.customerTaxNumber.value_or(QString()));
        writer.writeText(sheet, row, 4, cut.customerTaxOffice.value_or(QString()));
        writer.writeText(sheet, row, 5, cut.customerPhone.value_or(QString()));
        const double gross = grossOf(cut);
        // Ten values for columns 6 to 15, in header order. The loop's 10 has to change together
        // with this list.
        const double numbers[] = {round2(cut.cutKg),       round1(cut.rendiment),    round2(cut.basePrice50),
                                  round2(cut.effectivePrice), round2(gross),         round2(cut.stopajRate),
                                  round2(cut.stopajAmount),  round2(cut.borsaRate),   round2(cut.borsaAmount),
                                  round2(cut.totalAmount)};
        for (int index = 0; index < 10; ++index) writer.writeNumber(sheet, row, 6 + index, numbers[index]);
        writer.writeText(sheet, row, 16, paymentWay(cut.settlementType));
        writer.writeText(sheet, row, 17, cut.notes.value_or(QString()));
        // Adds the same rounded figures the cells show, so adding the column by hand gives the
        // printed total.
        kgCents += cents(cut.cutKg);
        grossCents += cents(gross);
        stopajCents += cents(cut.stopajAmount);
        borsaCents += cents(cut.borsaAmount);
        netCents += cents(cut.totalAmount);
        ++row;
    }
    writer.writeText(sheet, row, 0, QStringLiteral("TOPLAM"));
    writer.writeText(sheet, row, 1, QStringLiteral("%1 Kayıt").arg(cuts.size()));
    // Keyed by column number. Yield, prices and rates have no entry, because adding them up would
    // say nothing.
    const std::map<int, std::int64_t> sums{{6, kgCents}, {10, grossCents}, {12, stopajCents}, {14, borsaCents},
                                           {15, netCents}};
    // Starts at 2 because the label and the record count already fill the first two cells. Columns
    // without a sum get an empty text, so the row spans the full 18 columns.
    for (int column = 2; column < 18; ++column) {
        const auto sum = sums.find(column);
        if (sum == sums.end()) {
            writer.writeText(sheet, row, column, QString());
        } else {
            writer.writeNumber(sheet, row, column, static_cast<double>(sum->second) / 100.0);
        }
    }
    return writer.toBytes();
}

QString HazelnutMustahsilExportService::saveMustahsilExcelToTempFile(const QString& baseName,
                                                                     const std::vector<HazelnutPriceCutEntity>& cuts,
                                                                     const Settings& settings,
                                                                     const ExportFolder& folder, const QDateTime& now) {
    const QByteArray bytes = buildMustahsilExcelBytes(cuts, settings, folder, now);
    // The name is exact to the minute, so two exports with the same base name within one minute
    // get the same file name. It uses the same `now` as the date in the sheet.
    return folder.writeFile(baseName + u'_' + now.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".xlsx"),
                            bytes);
}

QString HazelnutMustahsilExportService::mustahsilBaseName(const std::optional<QString>& customerLabel) {
    const QString label = customerLabel.value_or(QString()).trimmed();
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // Folding comes before the replacement, because the pattern keeps plain a-z and digits and
    // would turn Turkish letters into underscores. "Fındık A.Ş." becomes "findik_a_s_", and the
    // trimming below removes the last underscore.
    QString reduced = foldTurkishToAscii(label).toLower().replace(others, QStringLiteral("_"));
    while (reduced.startsWith(u'_')) reduced.remove(0, 1);
    while (reduced.endsWith(u'_')) reduced.chop(1);
    // A label that is missing, or made up of signs alone, leaves nothing and gets the general
    // name.
    return reduced.isEmpty() ? QStringLiteral("mustahsil_dokumu") : QStringLiteral("mustahsil_") + reduced;
}

}  // namespace korvala
