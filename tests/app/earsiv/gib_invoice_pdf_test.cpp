/*
 * Tests the PDF made from an invoice record at two levels. Layouts are searched in memory for
 * text, colour and image items, while saved files are opened, read back through pdftotext and
 * turned into PNGs by pdftoppm. Both levels start from the same fixed record and shop settings,
 * and two search helpers reduce a layout to its strings or to one matching item. The layout tests
 * choose the font set themselves, so one record can be laid out with Turkish letters and again
 * with plain ASCII ones. The file tests write into an export folder below the fixture's temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "domain/services/gib_invoice_pdf_service.h"
#include "platform/documents/export_folder.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Builds one record per kind and status with values the tests quote literally, so changing any of
// them means changing the expected strings too. The totals are set by hand and not computed from
// the line, which lets a test tell an amount taken from the record apart from one calculated from
// the item.
GibInvoiceRecord pdfRecord(GibInvoiceType type, GibInvoiceStatus status) {
    GibInvoiceRecord record;
    record.id = QStringLiteral("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d");
    record.gibUuid = QStringLiteral("3fa85f64-5717-4562-b3fc-2c963f66afa6");
    GibInvoiceRecipient buyer;
    buyer.identifier = QStringLiteral("12345678901");
    buyer.titleOrName = QStringLiteral("Şükrü Öğüt Çağlayan");
    buyer.taxOffice = QStringLiteral("Giresun");
    buyer.address = QStringLiteral("Gazi Cd. No: 5");
    buyer.district = QStringLiteral("Merkez");
    buyer.city = QStringLiteral("Giresun");
    buyer.phone = QStringLiteral("0454 000 00 00");
    buyer.type = GibRecipientType::individual;
    // The record holds the recipient as a map and not as the typed object, so a field set on the
    // buyer after this call would not reach the record. The item line below is stored the same
    // way.
    record.recipient = buyer.toMap();
    GibInvoiceItem line;
    if (type == GibInvoiceType::mustahsil) {
        line.name = QStringLiteral("Kabuklu Fındık");
        line.quantity = 100;
        line.unit = QStringLiteral("KGM");
        line.unitPrice = 150;
        line.vatRate = 2;
        // A producer receipt subtracts its deductions from the gross: 15000 less 12.5 gives
        // 14987.5. The line's own 2 % would be 300, so a printed 12.50 can come from nowhere but
        // the record.
        record.totalWithoutVat = 15000;
        record.totalVat = 12.5;
        record.totalAmount = 14987.5;
    } else {
        line.name = QStringLiteral("Çay İthal");
        line.quantity = 2;
        line.unitPrice = 50;
        line.discountAmount = 10;
        line.vatRate = 20;
        // A sale adds the VAT instead: 2 × 50 less 10 is 90, and 90 plus the stated 12.5 is 102.5.
        // The line alone would give 18 of VAT and a total of 108.
        record.totalWithoutVat = 90;
        record.totalVat = 12.5;
        record.totalAmount = 102.5;
    }
    record.items = {line.toMap()};
    record.invoiceType = gibInvoiceTypeCode(type);
    record.status = status;
    record.createdAt = Timestamp::fromLocal(2026, 3, 14, 9, 30);
    // The other statuses leave the signing time and the number unset, so the layout also has to
    // cope with a record that has neither.
    if (status == GibInvoiceStatus::signed_) {
        record.signedAt = Timestamp::fromLocal(2026, 3, 14, 9, 45);
        record.invoiceNumber = QStringLiteral("GIB2026000000042");
    }
    // The blanks at both ends are part of the test: the layout is expected to print "Not: Teslim:
    // dükkân" without them.
    record.note = QStringLiteral(" Teslim: dükkân ");
    return record;
}

Settings pdfSettings() {
    Settings settings;
    settings.businessName = QStringLiteral("Çınar Bakkal & Şarküteri");
    settings.businessPhone = QStringLiteral("0454 111 22 33");
    settings.businessAddress = QStringLiteral("İnönü Mah. Atatürk Blv. 12, Giresun");
    settings.businessTaxId = QStringLiteral("1234567890");
    return settings;
}

// Collects the texts in page order and, within a page, in item order. An item is a variant, and
// get_if gives null for the other kinds, so images and the like are passed over.
QStringList textsOf(const PdfLayout& layout) {
    QStringList texts;
    for (const PdfPage& page : layout.pages()) {
        for (const PdfItem& item : page.items) {
            if (const auto* text = std::get_if<PdfText>(&item)) texts.append(text->text);
        }
    }
    return texts;
}

// Returns a copy of the first item whose whole text equals the wanted one, so the result does not
// depend on the layout staying alive. A partial match does not count: looking for "TASLAK" is not
// satisfied by a title that ends in "TASLAĞI".
std::optional<PdfText> textItem(const PdfLayout& layout, const QString& wanted) {
    for (const PdfPage& page : layout.pages()) {
        for (const PdfItem& item : page.items) {
            const auto* text = std::get_if<PdfText>(&item);
            if (text && text->text == wanted) return *text;
        }
    }
    return std::nullopt;
}

// The fonts are plain defaults; the false flag is what makes the layout replace Turkish letters by
// their ASCII neighbours.
PdfFontSet withoutTurkish() { return PdfFontSet{QFont(), QFont(), false}; }

// Lays out each record twice, with the loaded fonts and with the folding set, and looks up title
// and stamp in both. The title depends on kind and status together: a signed record loses the word
// for draft, while a cancelled or failed one keeps it. Signed has its own stamp colour for both
// kinds, and draft and failed share one.
TEST(GibInvoicePdfLayout, titleAndStampPerStatusWithAndWithoutTurkishFonts) {
    struct Case {
        GibInvoiceType type;
        GibInvoiceStatus status;
        const char* title;
        const char* stamp;
        const char* foldedTitle;
        const char* foldedStamp;
        QColor color;
    };
    const Case cases[] = {
        {GibInvoiceType::satis, GibInvoiceStatus::signed_, "e-ARŞİV FATURA", "ONAYLANDI (RESMİ)", "e-ARSIV FATURA",
         "ONAYLANDI (RESMI)", QColor(0x16, 0x65, 0x34)},
        {GibInvoiceType::satis, GibInvoiceStatus::cancelled, "e-ARŞİV FATURA TASLAĞI", "İPTAL EDİLDİ",
         "e-ARSIV FATURA TASLAGI", "IPTAL EDILDI", QColor(0x99, 0x1B, 0x1B)},
        {GibInvoiceType::mustahsil, GibInvoiceStatus::pendingSms, "GİB e-MÜSTAHSİL MAKBUZU TASLAĞI",
         "SMS ONAYI BEKLİYOR (TASLAK)", "GIB e-MUSTAHSIL MAKBUZU TASLAGI", "SMS ONAYI BEKLIYOR (TASLAK)",
         QColor(0x92, 0x40, 0x0E)},
        {GibInvoiceType::mustahsil, GibInvoiceStatus::signed_, "GİB e-MÜSTAHSİL MAKBUZU (e-MM)", "ONAYLANDI (RESMİ)",
         "GIB e-MUSTAHSIL MAKBUZU (e-MM)", "ONAYLANDI (RESMI)", QColor(0x16, 0x65, 0x34)},
        {GibInvoiceType::istisna, GibInvoiceStatus::failed, "e-ARŞİV FATURA TASLAĞI", "HATA OLUŞTU",
         "e-ARSIV FATURA TASLAGI", "HATA OLUSTU", QColor(0x33, 0x41, 0x55)},
        {GibInvoiceType::satis, GibInvoiceStatus::draft, "e-ARŞİV FATURA TASLAĞI", "TASLAK", "e-ARSIV FATURA TASLAGI",
         "TASLAK", QColor(0x33, 0x41, 0x55)},
    };
    const PdfFontSet fonts = GibInvoicePdfService::loadFonts();
    // Without Unicode fonts the first half of every round would meet folded text and fail for a
    // reason that has nothing to do with titles or stamps, so the test stops here.
    ASSERT_TRUE(fonts.supportsUnicode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        const GibInvoiceRecord record = pdfRecord(c.type, c.status);
        const PdfLayout unicode = GibInvoicePdfService::layoutInvoice(record, pdfSettings(), fonts);
        const std::optional<PdfText> stamp = textItem(unicode, QString::fromUtf8(c.stamp));
        // Must be an ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->color, c.color);
        EXPECT_TRUE(stamp->bold);
        EXPECT_TRUE(textItem(unicode, QString::fromUtf8(c.title)));
        EXPECT_TRUE(textsOf(unicode).contains(QStringLiteral("Çınar Bakkal & Şarküteri")));

        const PdfLayout folded = GibInvoicePdfService::layoutInvoice(record, pdfSettings(), withoutTurkish());
        EXPECT_TRUE(textItem(folded, QString::fromUtf8(c.foldedStamp)));
        EXPECT_TRUE(textItem(folded, QString::fromUtf8(c.foldedTitle)));
        // Checks all texts of the folded page, not just title and stamp, so names, address, note
        // and currency are covered too. A single remaining letter such as the "ş" of the buyer's
        // name fails the test and is printed.
        for (const QString& text : textsOf(folded)) {
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[ğĞüÜşŞıİöÖçÇ₺]")))) << text.toStdString();
        }
    }
}

TEST(GibInvoicePdfLayout, amountsTotalsAndDocumentData) {
    const PdfFontSet fonts = GibInvoicePdfService::loadFonts();
    Settings lira = pdfSettings();
    // The lira sign is set as currency, yet the amounts are expected with "TL", and the sign must
    // not turn up in any text even though these fonts support Unicode.
    lira.currency = QStringLiteral("₺");
    const PdfLayout invoice = GibInvoicePdfService::layoutInvoice(
        pdfRecord(GibInvoiceType::satis, GibInvoiceStatus::pendingSms), lira, fonts);
    const QStringList texts = textsOf(invoice);
    // 2 × 50 less 10 at 20 %: VAT 18, total 108; the record's VAT total 12.5 as it is.
    for (const char* expected : {"18.00 TL", "108.00 TL", "50.00 TL", "%20", "2 adet", "Hesaplanan KDV:", "12.50 TL",
                                 "Ödenecek Tutar:", "102.50 TL", "-", "ETTN: 3fa85f64-5717-4562-b3fc-2c963f66afa6",
                                 "Gazi Cd. No: 5 / Merkez / Giresun", "VKN/TCKN: 1234567890", "Not: Teslim: dükkân",
                                 "Korvala OS GİB e-Arşiv Portal Entegrasyonu ile üretilmiştir."}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
    EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("₺")));

    GibInvoiceRecord receiptRecord = pdfRecord(GibInvoiceType::mustahsil, GibInvoiceStatus::signed_);
    // With no portal UUID the ETTN printed on the receipt falls back to the record's own id, which
    // is the value expected below.
    receiptRecord.gibUuid.reset();
    const PdfLayout receipt = GibInvoicePdfService::layoutInvoice(receiptRecord, lira, fonts);
    const QStringList receiptTexts = textsOf(receipt);
    // The stored 12.5 is printed with a minus sign because it is a deduction here, and KGM comes
    // out as "kg". The date is the signing time, 09:45, and not the creation time, 09:30.
    for (const char* expected :
         {"-12.50 TL", "Toplam Kesinti (Stopaj/Borsa):", "NET ÖDENECEK TUTAR:", "14987.50 TL", "100 kg", "%2",
          "GIB2026000000042", "14.03.2026 09:45", "ÜRETİCİ / MÜSTAHSİL BİLGİLERİ",
          "ETTN: a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", "Ürün / Cins"}) {
        EXPECT_TRUE(receiptTexts.contains(QString::fromUtf8(expected))) << expected;
    }
    // The QR code of the ETTN, 72 points square.
    bool hasCode = false;
    for (const PdfItem& item : receipt.pages().front().items) {
        if (const auto* image = std::get_if<PdfImage>(&item)) hasCode = image->rect.size() == QSizeF(72, 72);
    }
    EXPECT_TRUE(hasCode);
}

TEST(GibInvoicePdfLayout, unitsQuantitiesAndAddressLines) {
    // Both the portal's unit codes and the short forms are accepted as input, so "KGM" and "kg"
    // give the same label, and "C62" is printed as pieces just like "ADET".
    const std::pair<const char*, const char*> units[] = {{"KGM", "kg"},    {"kg", "kg"},   {"GRM", "gr"},
                                                         {"LTR", "lt"},    {"lt", "lt"},   {"pk", "paket"},
                                                         {"ADET", "adet"}, {"C62", "adet"}};
    for (const auto& [unit, label] : units) EXPECT_EQ(GibInvoicePdfService::unitLabel(unit), label) << unit;
    // Quantities use a decimal comma, at most three decimals and no trailing zeros. So 3.1006
    // rounds to 3,101, while 10.0004 rounds to 10,000 and is printed as 10.
    const std::pair<double, const char*> quantities[] = {{1, "1"},        {2.5, "2,5"},     {0.75, "0,75"},
                                                         {10.0004, "10"}, {1.234, "1,234"}, {-2.5, "-2,5"},
                                                         {0.0004, "0"},   {3.1006, "3,101"}};
    for (const auto& [quantity, text] : quantities)
        EXPECT_EQ(GibInvoicePdfService::formatQty(quantity), text) << quantity;

    struct Case {
        const char* address;
        const char* district;
        const char* city;
        const char* line;
    };
    // Parts are trimmed, blank ones are skipped and the rest are joined with " / ". A district on
    // its own gives an empty line, as the first row shows, but it is printed once there is a city
    // beside it.
    const Case cases[] = {
        {"", "Merkez", "", ""},
        {"Gazi Cd.", "", "Ordu", "Gazi Cd. / Ordu"},
        {" ", " Merkez ", " Ordu ", "Merkez / Ordu"},
        {"Gazi Cd.", "Merkez", "Ordu", "Gazi Cd. / Merkez / Ordu"},
    };
    for (const Case& c : cases) {
        GibInvoiceRecipient recipient;
        recipient.address = QString::fromUtf8(c.address);
        recipient.district = QString::fromUtf8(c.district);
        recipient.city = QString::fromUtf8(c.city);
        EXPECT_EQ(GibInvoicePdfService::addressLine(recipient), QString::fromUtf8(c.line)) << c.line;
    }
}

// Adds nothing to the base; it gives the tests that need a folder on disk a suite of their own,
// while the layout tests run without one.
class GibInvoicePdfFileTest : public TempDirTest {};

TEST_F(GibInvoicePdfFileTest, fileNamesStayInsideTheExportFolder) {
    const ExportFolder folder(file(QStringLiteral("exports")));
    struct Case {
        std::optional<QString> number;
        const char* name;
    };
    // Slashes and dots are dropped from the number, so "../../etc/GIB/2026" becomes "etcGIB2026".
    // A number that is absent or blank is replaced by the first eight characters of the record id.
    // "/.." is not blank, so it gets no such replacement and leaves the name with an empty end.
    const Case cases[] = {
        {QStringLiteral("GIB2026000000042"), "gib_fatura_GIB2026000000042.pdf"},
        {QStringLiteral("../../etc/GIB/2026"), "gib_fatura_etcGIB2026.pdf"},
        {QStringLiteral("/.."), "gib_fatura_.pdf"},
        {std::nullopt, "gib_fatura_a1b2c3d4.pdf"},
        {QStringLiteral("  "), "gib_fatura_a1b2c3d4.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GibInvoiceRecord record = pdfRecord(GibInvoiceType::satis, GibInvoiceStatus::signed_);
        record.invoiceNumber = c.number;
        const QString written = GibInvoicePdfService::saveInvoicePdfToTempFile(record, pdfSettings(), folder);
        // The whole path is compared, not just the file name, so a number that managed to add a
        // directory would fail here.
        EXPECT_EQ(written, QDir(folder.path()).filePath(QString::fromUtf8(c.name)));
        QFile pdf(written);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        // A PDF file begins with this signature, so five bytes are enough to tell that a document
        // was written and not an empty file.
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
    }
}

// Renders each kind in each status, reads it back with pdftotext and keeps PNGs of the pages.
TEST_F(GibInvoicePdfFileTest, renderedDocumentsReadBackWithTheirTurkishLetters) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        GTEST_SKIP() << "poppler-utils missing";
    }
    // The pictures go to the build directory and not to the fixture's folder, so they can be
    // looked at after the run.
    const QString pictures = buildDir() + QStringLiteral("/screens/earsiv");
    QDir().mkpath(pictures);
    const ExportFolder folder(file(QStringLiteral("exports")));
    for (const GibInvoiceType type : {GibInvoiceType::satis, GibInvoiceType::mustahsil}) {
        for (const GibInvoiceStatus status : {GibInvoiceStatus::pendingSms, GibInvoiceStatus::signed_,
                                              GibInvoiceStatus::cancelled, GibInvoiceStatus::failed}) {
            GibInvoiceRecord record = pdfRecord(type, status);
            // Type code and status code together, for example "SATISpending_sms", give each of the
            // eight combinations its own number. That keeps one PNG from overwriting another and
            // names the failing combination in the trace.
            record.invoiceNumber = gibInvoiceTypeCode(type) + gibInvoiceStatusCode(status);
            const QString pdf = GibInvoicePdfService::saveInvoicePdfToTempFile(record, pdfSettings(), folder);
            QProcess text;
            // The final "-" sends the text to standard output, where it can be read without a
            // second file; -layout keeps the words in their places on the page.
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            ASSERT_TRUE(text.waitForFinished());
            const QString read = QString::fromUtf8(text.readAllStandardOutput());
            SCOPED_TRACE(record.invoiceNumber->toStdString());
            EXPECT_TRUE(read.contains(QStringLiteral("Çınar Bakkal & Şarküteri")));
            // The expected stamp is taken from the service itself, so this checks that the text
            // survives rendering and extraction; its wording is pinned by the layout test.
            EXPECT_TRUE(read.contains(GibInvoicePdfService::stampOf(status).text));
            EXPECT_TRUE(read.contains(QStringLiteral("Şükrü Öğüt Çağlayan")));
            // This is the path without its ending: pdftoppm adds ".png", and -singlefile keeps it
            // from adding a page number as well.
            const QString name = QStringLiteral("%1/%2").arg(pictures, *record.invoiceNumber);
            QProcess picture;
            picture.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                                       QStringLiteral("60"), QStringLiteral("-singlefile"), pdf, name});
            ASSERT_TRUE(picture.waitForFinished());
            EXPECT_TRUE(QFile::exists(name + QStringLiteral(".png")));
        }
    }
    // Many lines flow onto further pages, the table header repeated.
    GibInvoiceRecord longRecord = pdfRecord(GibInvoiceType::satis, GibInvoiceStatus::signed_);
    // Makes 61 lines in all. The check below asks for at least two pages and no exact count, so a
    // change in row height does not break it.
    for (int i = 0; i < 60; ++i) longRecord.items.push_back(longRecord.items.front());
    const PdfLayout layout =
        GibInvoicePdfService::layoutInvoice(longRecord, pdfSettings(), GibInvoicePdfService::loadFonts());
    EXPECT_GE(layout.pages().size(), 2u);
}

}  // namespace
}  // namespace korvala::testing
