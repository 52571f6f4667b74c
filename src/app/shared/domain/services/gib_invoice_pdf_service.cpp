/*
 * Draws one invoice record as a PDF and can write it to an export folder. Saving picks the file
 * name and asks buildInvoicePdfBytes for the bytes, which loads the fonts and renders what
 * layoutInvoice returns. layoutInvoice runs the local helpers from top to bottom of the page:
 * header, parties, lines, totals, then the note and the footer. They share one PdfLayout through
 * Writer, and each call adds to what is already laid out, so the order of calls is the order on
 * paper. Record type picks the receipt or invoice wording; status picks the title and the stamp.
 */
#include "domain/services/gib_invoice_pdf_service.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "domain/utils/business_tax_id.h"
#include "domain/utils/turkish_text.h"
#include "platform/documents/export_folder.h"
#include "platform/documents/pdf_document.h"
#include "platform/documents/qr_code_image.h"

namespace korvala {

namespace {

const QColor kTeal(0x0D, 0x94, 0x88);
const QColor kDark(0x0F, 0x17, 0x2A);
const QColor kSlate(0x47, 0x55, 0x69);
const QColor kMuted(0x64, 0x74, 0x8B);

// fromMSecsSinceEpoch yields local time, so the printed hour follows the time zone of the device
// that builds the PDF.
QString dayTime(const Timestamp& time) {
    return QDateTime::fromMSecsSinceEpoch(time.epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Two decimals with a point and no thousands separator: 1234.5 with "TL" becomes "1234.50 TL". The
// currency goes in as given, so callers pass one that is already folded for the font.
QString amount(double value, const QString& currency) {
    QString text = QString::number(value, 'f', 2);
    // A tiny negative such as -0.004 rounds to "-0.00"; the sign is dropped so that a zero never
    // prints as negative.
    if (text == QLatin1String("-0.00")) text = QStringLiteral("0.00");
    return text + QLatin1Char(' ') + currency;
}

// One document's texts, folded when its fonts have no Turkish letters.
struct Writer {
    // A reference, not a copy: the layout must outlive the Writer, and whatever is written lands
    // in the caller's document.
    PdfLayout& layout;
    bool isUnicode;

    // line() folds its text itself, but table cells go straight to the layout, so any cell that
    // may hold Turkish letters has to pass through here first.
    QString safe(const QString& text) const { return safeText(text, isUnicode); }
    void line(const QString& text, double size, bool bold = false, PdfAlign align = PdfAlign::left,
              const QColor& color = Qt::black) const {
        layout.paragraph(safe(text), PdfTextStyle{size, bold, align, color});
    }
};

// Shop details on the left, then title and stamp on the right, closed by a rule. Phone, address
// and tax number each take a line only when there is something to print, so a shop with blank
// settings gets just the fallback name.
void header(const Writer& out, const GibInvoiceRecord& record, const Settings& settings) {
    const QString name = settings.businessName.trimmed();
    out.line(name.isEmpty() ? QStringLiteral("Korvala İşletme") : name, 15, true, PdfAlign::left, kDark);
    const QString taxId = taxNumberOf(settings.businessTaxId);
    if (!taxId.isEmpty()) out.line(QStringLiteral("VKN/TCKN: ") + taxId, 9.5);
    if (!settings.businessPhone.trimmed().isEmpty())
        out.line(QStringLiteral("Tel: ") + settings.businessPhone.trimmed(), 9.5);
    if (!settings.businessAddress.trimmed().isEmpty()) out.line(settings.businessAddress.trimmed(), 9);
    out.layout.space(6);
    out.line(GibInvoicePdfService::titleOf(record), 16, true, PdfAlign::right, kTeal);
    const GibInvoicePdfService::Stamp stamp = GibInvoicePdfService::stampOf(record.status);
    out.line(stamp.text, 9, true, PdfAlign::right, stamp.color);
    out.layout.rule(0.8);
}

// Recipient block followed by the document's own data. Name and identifier lines are printed even
// when their values are empty; tax office, phone and address are left out when blank.
void parties(const Writer& out, const GibInvoiceRecord& record, bool isReceipt) {
    const GibInvoiceRecipient recipient = record.recipientView();
    out.line(isReceipt ? QStringLiteral("ÜRETİCİ / MÜSTAHSİL BİLGİLERİ") : QStringLiteral("SAYIN / ALICI BİLGİLERİ"), 9,
             true, PdfAlign::left, kSlate);
    out.layout.space(5);
    out.line(recipient.titleOrName, 11, true);
    out.layout.space(3);
    // The label covers both kinds of identifier, so nothing here has to tell a person from a
    // company.
    out.line(QStringLiteral("TCKN / VKN: ") + recipient.identifier, 9.5);
    if (!recipient.taxOffice.trimmed().isEmpty())
        out.line(QStringLiteral("Vergi Dairesi: ") + recipient.taxOffice, 9.5);
    if (recipient.phone && !recipient.phone->trimmed().isEmpty())
        out.line(QStringLiteral("Telefon: ") + *recipient.phone, 9.5);
    const QString address = GibInvoicePdfService::addressLine(recipient);
    if (!address.isEmpty()) out.line(address, 9);
    out.layout.space(10);

    // A missing number and a blank one are treated alike: both end up as an empty string, which
    // prints as "-" below.
    const QString number = record.invoiceNumber.value_or(QString()).trimmed();
    const QString ettn = record.gibUuid.value_or(QString()).trimmed();
    // The table's header row carries the box's heading.
    out.layout.beginTable(
        {{out.safe(QStringLiteral("BELGE BİLGİLERİ")), 1, PdfAlign::left}, {QString(), 2, PdfAlign::right}},
        PdfTextStyle{8.5});
    // Folds label and value together, so the rows below can pass raw Turkish text. It captures the
    // Writer by reference and is used only inside this function.
    auto meta = [&out](const QString& label, const QString& value) {
        out.layout.tableRow({out.safe(label), out.safe(value)});
    };
    meta(isReceipt ? QStringLiteral("Belge Tipi:") : QStringLiteral("Fatura Tipi:"),
         gibInvoiceTypeLabel(record.type()));
    meta(isReceipt ? QStringLiteral("Makbuz No:") : QStringLiteral("Fatura No:"),
         number.isEmpty() ? QStringLiteral("-") : number);
    meta(QStringLiteral("Düzenleme:"), dayTime(record.createdAt));
    // A record without a signing time shows "-" rather than an empty cell.
    meta(QStringLiteral("İmza Tarihi:"), record.signedAt ? dayTime(*record.signedAt) : QStringLiteral("-"));
    out.layout.endTable();
    out.layout.space(3);
    // Without a GİB UUID the record's own id is printed. totals() makes the same choice for the QR
    // code, so change both together or the printed text and the code will differ.
    out.line(QStringLiteral("ETTN: ") + (ettn.isEmpty() ? record.id : ettn), 8);
}

// Item table for both document types. The seven columns keep their order and widths; only the
// headings and the source of the last two amounts depend on isReceipt.
void lines(const Writer& out, const GibInvoiceRecord& record, bool isReceipt, const QString& currency) {
    const QStringList titles =
        isReceipt ? QStringList{"#", "Ürün / Cins", "Miktar", "Birim Fiyat", "Stopaj %", "Kesinti Tutarı", "Net Tutar"}
                  : QStringList{"#", "Mal / Hizmet", "Miktar", "Birim Fiyat", "KDV %", "KDV Tutarı", "Toplam"};
    // One weight per heading, read by the same index as titles. A heading added to the lists above
    // needs a weight here too, or the loop reads past the array's end.
    const double weights[] = {0.5, 3.2, 1.3, 1.4, 0.9, 1.4, 1.5};
    QList<PdfColumn> columns;
    // The row number is centred, the name is left-aligned, and the quantity, rate and money
    // columns are right-aligned.
    for (int i = 0; i < titles.size(); ++i) {
        columns.append({out.safe(titles[i]), weights[i],
                        i == 0   ? PdfAlign::center
                        : i == 1 ? PdfAlign::left
                                 : PdfAlign::right});
    }
    out.layout.beginTable(columns, PdfTextStyle{9});
    int number = 0;
    for (const GibInvoiceItem& item : record.itemViews()) {
        const double deduction = isReceipt ? record.totalVat : item.vatAmount();
        const double total = isReceipt ? record.totalAmount : item.lineTotalWithVat();
        // Cells must follow the order of the headings. The rate is cut to a whole number, not
        // rounded, so 18.9 prints as "%18". Name and quantity are folded here, while the amounts
        // carry a currency that layoutInvoice has already folded.
        out.layout.tableRow({QString::number(++number), out.safe(item.name),
                             out.safe(GibInvoicePdfService::formatQty(item.quantity) + QLatin1Char(' ') +
                                      GibInvoicePdfService::unitLabel(item.unit)),
                             amount(item.unitPrice, currency),
                             QStringLiteral("%") + QString::number(static_cast<long long>(std::trunc(item.vatRate))),
                             amount(deduction, currency), amount(total, currency)});
    }
    out.layout.endTable();
}

// QR code with its caption, then the three sums. These are the record's stored totals, not sums
// worked out from the item rows.
void totals(const Writer& out, const GibInvoiceRecord& record, bool isReceipt, const QString& currency) {
    const QString ettn = record.gibUuid.value_or(QString()).trimmed();
    out.layout.image(qrCodeImage(ettn.isEmpty() ? record.id : ettn, QrErrorLevel::low, 4), QSizeF(72, 72));
    out.layout.space(4);
    out.line(QStringLiteral("ETTN Doğrulama Kodu"), 8, false, PdfAlign::left, kMuted);
    out.layout.space(8);
    const QString deduction = amount(record.totalVat, currency);
    out.layout.beginTable({{out.safe(QStringLiteral("TOPLAMLAR")), 2, PdfAlign::right},
                           {out.safe(QStringLiteral("Tutar")), 1, PdfAlign::right}},
                          PdfTextStyle{9});
    out.layout.tableRow(
        {out.safe(isReceipt ? QStringLiteral("Brüt Alım Tutarı:") : QStringLiteral("Mal/Hizmet Toplam (KDV Hariç):")),
         amount(record.totalWithoutVat, currency)});
    // A receipt shows its deduction as a subtraction: 40 prints as "-40.00", while zero stays
    // "0.00" without a sign. On an invoice the tax is added, so it never gets the extra minus.
    out.layout.tableRow(
        {out.safe(isReceipt ? QStringLiteral("Toplam Kesinti (Stopaj/Borsa):") : QStringLiteral("Hesaplanan KDV:")),
         isReceipt && record.totalVat > 0 ? QStringLiteral("-") + deduction : deduction});
    out.layout.tableRow(
        {out.safe(isReceipt ? QStringLiteral("NET ÖDENECEK TUTAR:") : QStringLiteral("Ödenecek Tutar:")),
         amount(record.totalAmount, currency)},
        true);
    out.layout.endTable();
}

}  // namespace

// Each candidate pairs a regular font with its bold one, for Windows, Android and Linux in that
// order.
PdfFontSet GibInvoicePdfService::loadFonts() {
    const QList<PdfFontPair> candidates{
        {QStringLiteral("C:/Windows/Fonts/arial.ttf"), QStringLiteral("C:/Windows/Fonts/arialbd.ttf")},
        {QStringLiteral("/system/fonts/Roboto-Regular.ttf"), QStringLiteral("/system/fonts/Roboto-Bold.ttf")},
        {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
         QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")},
    };
    return loadPdfFonts(candidates, bundledPdfFontPair(), QStringLiteral("[GibInvoicePdfService]"));
}

// There is no default label, so a compiler that warns about unhandled enum values can point here
// when a status is added.
GibInvoicePdfService::Stamp GibInvoicePdfService::stampOf(GibInvoiceStatus status) {
    switch (status) {
        case GibInvoiceStatus::signed_:
            return {QStringLiteral("ONAYLANDI (RESMİ)"), QColor(0xDC, 0xFC, 0xE7), QColor(0x16, 0x65, 0x34)};
        case GibInvoiceStatus::cancelled:
            return {QStringLiteral("İPTAL EDİLDİ"), QColor(0xFE, 0xE2, 0xE2), QColor(0x99, 0x1B, 0x1B)};
        case GibInvoiceStatus::pendingSms:
            return {QStringLiteral("SMS ONAYI BEKLİYOR (TASLAK)"), QColor(0xFE, 0xF3, 0xC7), QColor(0x92, 0x40, 0x0E)};
        case GibInvoiceStatus::draft:
        case GibInvoiceStatus::failed:
            // These two statuses have no wording of their own and take the shared status label in
            // capitals. QString::toUpper would turn i into I, where Turkish needs İ.
            return {turkishToUpper(gibInvoiceStatusLabel(status)), QColor(0xE2, 0xE8, 0xF0), QColor(0x33, 0x41, 0x55)};
    }
    // Reached only by a value outside the cases above; the stamp is then empty text with invalid
    // colours.
    return {};
}

// Used for the heading on the page and as the title given to the PDF renderer, so the two agree.
// Only a signed record loses the draft wording.
QString GibInvoicePdfService::titleOf(const GibInvoiceRecord& record) {
    const bool isSigned = record.status == GibInvoiceStatus::signed_;
    if (record.type() == GibInvoiceType::mustahsil) {
        return isSigned ? QStringLiteral("GİB e-MÜSTAHSİL MAKBUZU (e-MM)")
                        : QStringLiteral("GİB e-MÜSTAHSİL MAKBUZU TASLAĞI");
    }
    return isSigned ? QStringLiteral("e-ARŞİV FATURA") : QStringLiteral("e-ARŞİV FATURA TASLAĞI");
}

// Matching ignores case but not surrounding spaces. An unknown or empty unit counts as pieces.
QString GibInvoicePdfService::unitLabel(const QString& unit) {
    const QString upper = unit.toUpper();
    if (upper == u"KGM" || upper == u"KG") return QStringLiteral("kg");
    if (upper == u"GRM" || upper == u"GR") return QStringLiteral("gr");
    if (upper == u"LTR" || upper == u"LT") return QStringLiteral("lt");
    if (upper == u"PK") return QStringLiteral("paket");
    return QStringLiteral("adet");
}

QString GibInvoicePdfService::formatQty(double quantity) {
    const double whole = std::round(quantity);
    // Differences below half a thousandth would vanish at three decimals anyway, so 2.0004 prints
    // as "2".
    if (std::abs(quantity - whole) < 0.0005) return QString::number(static_cast<long long>(whole));
    // 2.5 becomes "2.500", loses its zeros to give "2.5", and ends as "2,5". The zeros are cut
    // while the point is still there, which stops the loop from eating zeros of the whole part.
    QString text = QString::number(quantity, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString GibInvoicePdfService::addressLine(const GibInvoiceRecipient& recipient) {
    // A district alone is not enough to print an address, but either of the other two is: an empty
    // address with district "Merkez" and city "Ordu" gives "Merkez / Ordu".
    if (recipient.address.trimmed().isEmpty() && recipient.city.trimmed().isEmpty()) return {};
    QStringList parts;
    for (const QString& part : {recipient.address, recipient.district, recipient.city}) {
        if (!part.trimmed().isEmpty()) parts.append(part.trimmed());
    }
    return parts.join(QStringLiteral(" / "));
}

// Takes the fonts as an argument and touches no files itself, so a caller can lay out the same
// record with any font set.
PdfLayout GibInvoicePdfService::layoutInvoice(const GibInvoiceRecord& record, const Settings& settings,
                                              const PdfFontSet& fonts) {
    PdfPageSetup setup;
    setup.margins = QMarginsF(28, 28, 28, 28);
    PdfLayout layout(fonts, setup);
    const Writer out{layout, fonts.supportsUnicode};
    // The lira sign is swapped for "TL" before folding; other currency texts are kept apart from
    // the folding. Every amount in the tables uses this one string.
    const QString currency = out.safe(settings.currency == u"₺" ? QStringLiteral("TL") : settings.currency);
    const bool isReceipt = record.type() == GibInvoiceType::mustahsil;
    header(out, record, settings);
    layout.space(14);
    parties(out, record, isReceipt);
    layout.space(16);
    lines(out, record, isReceipt, currency);
    layout.space(14);
    totals(out, record, isReceipt, currency);
    // A note of spaces only counts as no note, so neither the gap nor the label appears.
    if (record.note && !record.note->trimmed().isEmpty()) {
        layout.space(14);
        out.line(QStringLiteral("Not: ") + record.note->trimmed(), 9);
    }
    layout.space(18);
    out.line(QStringLiteral("Korvala OS GİB e-Arşiv Portal Entegrasyonu ile üretilmiştir."), 8, false, PdfAlign::left,
             kMuted);
    return layout;
}

QByteArray GibInvoicePdfService::buildInvoicePdfBytes(const GibInvoiceRecord& record, const Settings& settings) {
    // Fonts are loaded again on each call, and nothing is kept between documents.
    return PdfDocument::render(layoutInvoice(record, settings, loadFonts()), titleOf(record));
}

QString GibInvoicePdfService::saveInvoicePdfToTempFile(const GibInvoiceRecord& record, const Settings& settings,
                                                       const ExportFolder& folder) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    const QString number = record.invoiceNumber.value_or(QString()).trimmed();
    // The number is preferred, with the start of the id as the fallback, before unwanted
    // characters are removed: "GIB 2024/15" becomes "GIB202415". The name has no time or counter,
    // so saving a record again under the same number yields the same name.
    QString part = number.isEmpty() ? record.id.left(8) : number;
    part.remove(unsafe);
    // Rendering comes before the folder is touched, so an exception while drawing leaves no new
    // folder or file behind.
    const QByteArray bytes = buildInvoicePdfBytes(record, settings);
    folder.ensure();
    return folder.writeFile(QStringLiteral("gib_fatura_") + part + QStringLiteral(".pdf"), bytes);
}

}  // namespace korvala
