/*
 * Checks the producer's receipt and the list of cuts that HazelnutMustahsilExportService writes,
 * at three depths: the texts and images of a page laid out in memory, the PDF as poppler's tools
 * read it, and the workbook as XlsxReader reads it. The tests start from one producer, one cut and
 * one shop and change a few fields of a fresh copy, so expected strings trace back to those
 * fixtures. laidOut feeds them to the layout, and textsOf and plainTexts flatten its pages into
 * lists to search. The file tests save through an ExportFolder of their own, while the PNG
 * pictures go under the build directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include "domain/services/hazelnut_mustahsil_export_service.h"
#include "domain/utils/business_tax_id.h"
#include "platform/documents/export_folder.h"
#include "platform/xlsx/xlsx_reader.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The name and address hold Turkish letters, which the folded layout must replace. The phone has
// outer spaces, which the receipt must drop: it is expected as "Telefon: 0532 111 22 33".
CustomerEntity mustahsilProducer() {
    CustomerEntity producer;
    producer.id = QStringLiteral("c1");
    producer.name = QStringLiteral("Şükrü Öğüt Çağlayan");
    producer.phone = QStringLiteral(" 0532 111 22 33 ");
    producer.address = QStringLiteral("Çamlık Mah. İnönü Cd. 4, Giresun");
    producer.taxNumber = QStringLiteral("12345678901");
    producer.taxOffice = QStringLiteral("Giresun");
    return producer;
}

// The amounts are consistent with each other, so change them together: 130 * 52.5 / 50 = 136.50 a
// kg, times 1234.5 kg = 168509.25 gross. Of that 2% is 3370.19 and 0.2% is 337.02 after rounding,
// which leaves 164802.04 net.
HazelnutPriceCutEntity mustahsilCut() {
    HazelnutPriceCutEntity cut;
    cut.id = QStringLiteral("9a8b7c6d-1111-4000-8000-000000000001");
    cut.escrowId = QStringLiteral("e1");
    cut.customerId = QStringLiteral("c1");
    cut.customerName = QStringLiteral("Şükrü Öğüt Çağlayan");
    cut.cutKg = 1234.5;
    cut.rendiment = 52.5;
    cut.basePrice50 = 130;
    cut.effectivePrice = 136.5;
    cut.grossAmount = 168509.25;
    cut.stopajRate = 2;
    cut.stopajAmount = 3370.19;
    cut.borsaRate = 0.2;
    cut.borsaAmount = 337.02;
    cut.totalAmount = 164802.04;
    cut.settlementType = QStringLiteral("OFFSET_DEBT");
    // The receipt trims this note to "Not: Eylül fiyatı", while the workbook keeps the outer
    // spaces in its cell; both are checked below.
    cut.notes = QStringLiteral("  Eylül fiyatı  ");
    cut.createdAt = Timestamp::fromLocal(2025, 9, 20, 14, 30);
    return cut;
}

Settings mustahsilShop() {
    Settings settings;
    settings.businessName = QStringLiteral("Yıldız Fındık Ticaret");
    settings.businessPhone = QStringLiteral("0454 000 00 00");
    settings.businessAddress = QStringLiteral("Çarşı Cd. 5, Giresun");
    // Tax office and number share this one field; the receipt prints just the number, as the
    // buyer's "Alıcı VKN/TCKN: 9876543210".
    settings.businessTaxId = QStringLiteral("Giresun VD / 9876543210");
    return settings;
}

// One text item of a page, copied out of the layout so that it can be searched after the layout is
// gone. The colour is kept for the amber warning.
struct DrawnText {
    QString text;
    QColor color;
    bool bold;
};

// Walks the pages in order and keeps the text items in drawing order. Items of another kind, such
// as the QR image, are passed over, so positions in the result are not positions in page.items.
std::vector<DrawnText> textsOf(const PdfLayout& layout) {
    std::vector<DrawnText> texts;
    for (const PdfPage& page : layout.pages()) {
        for (const PdfItem& item : page.items) {
            if (const auto* text = std::get_if<PdfText>(&item)) texts.push_back({text->text, text->color, text->bold});
        }
    }
    return texts;
}

// One entry per drawn text. A contains() on this list matches a whole entry and not a part of one,
// so a label and its value must be expected exactly as they are drawn.
QStringList plainTexts(const PdfLayout& layout) {
    QStringList out;
    for (const DrawnText& text : textsOf(layout)) out << text.text;
    return out;
}

// The ticket number "EM-12", the shop and the silo are fixed here, so a test varies just the
// producer, the cut and the font.
PdfLayout laidOut(const CustomerEntity& producer, const HazelnutPriceCutEntity& cut, bool isUnicode) {
    PdfFontSet fonts = HazelnutMustahsilExportService::loadFonts();
    // With isUnicode false the loaded fonts are replaced by the application's font for both faces
    // and the last member is false; the layout then has to write its text without Turkish letters.
    if (!isUnicode) {
        const QFont application = QGuiApplication::font();
        fonts = {application, application, false};
    }
    return HazelnutMustahsilExportService::layoutMustahsilPdf(producer, cut, QStringLiteral("EM-12"), mustahsilShop(),
                                                             QStringLiteral("Silo 1"), fonts);
}

TEST(HazelnutMustahsilLayoutTest, TurkishTextStaysWithATrueTypeFontAndFoldsWithout) {
    const PdfLayout unicode = laidOut(mustahsilProducer(), mustahsilCut(), true);
    // Stops here on any other page count, as the expectations below describe a receipt that fits
    // on one page.
    ASSERT_EQ(unicode.pages().size(), 1u);
    const QStringList shown = plainTexts(unicode);
    // The title wraps within the document's two fifths of the header.
    EXPECT_TRUE(shown.join(u' ').contains(QStringLiteral("EMANET FİYAT KESİM / MÜSTAHSİL BORDROSU")));
    for (const char* expected :
         {"Yıldız Fındık Ticaret", "Alıcı VKN/TCKN: 9876543210",
          "Belge No: #9A8B7C6D", "Tarih: 20.09.2025 14:30", "Referans Fiş: #EM-12", "ÜRETİCİ / MÜSTAHSİL BİLGİLERİ",
          "Şükrü Öğüt Çağlayan", "TCKN / VKN: 12345678901", "Vergi Dairesi: Giresun", "Telefon: 0532 111 22 33",
          "Depo / Silo: Silo 1", "Kabuklu Fındık", "1234.50 kg", "52.5 R", "130.00 TL", "136.50 TL", "168509.25 TL",
          "Ödeme Şekli: Borca Mahsup", "Stopaj Kesintisi (%2.0):", "-3370.19 TL", "Borsa Tescil (%0.20):", "-337.02 TL",
          "NET ÖDENECEK TUTAR:", "164802.04 TL", "Not: Eylül fiyatı", "Teslim Eden / Üretici İmza",
          "Teslim Alan / Tüccar Yetkilisi", "_______________________"}) {
        // Each string must be a drawn text of its own. "168509.25 TL" and "-3370.19 TL" therefore
        // also fix the two decimals, the unit and the minus sign of a deduction.
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
    }

    const QStringList folded = plainTexts(laidOut(mustahsilProducer(), mustahsilCut(), false));
    EXPECT_TRUE(folded.contains(QStringLiteral("URETICI / MUSTAHSIL BILGILERI")));
    EXPECT_TRUE(folded.contains(QStringLiteral("Sukru Ogut Caglayan")));
    EXPECT_TRUE(folded.contains(QStringLiteral("NET ODENECEK TUTAR:")));
    static const QString turkish = QStringLiteral("çÇğĞıİöÖşŞüÜ₺");
    for (const QString& text : folded) {
        // Goes through each drawn text letter by letter, the lira sign included, so a label that
        // escapes the folding fails even when it is not among the three strings above. Each of
        // these characters is a single QChar, which is why the loop can compare them one at a
        // time.
        for (const QChar letter : turkish) EXPECT_FALSE(text.contains(letter)) << text.toStdString();
    }
}

// A deduction not taken reads as nothing taken: no minus before a zero.
TEST(HazelnutMustahsilLayoutTest, AZeroDeductionHasNoMinus) {
    // Rates and amounts are both zeroed, as the receipt prints the two side by side. The gross and
    // net stay as they were; just the deduction lines matter here.
    HazelnutPriceCutEntity untaxed = mustahsilCut();
    untaxed.stopajRate = 0;
    untaxed.stopajAmount = 0;
    untaxed.borsaRate = 0;
    untaxed.borsaAmount = 0;
    const QStringList shown = plainTexts(laidOut(mustahsilProducer(), untaxed, true));
    EXPECT_TRUE(shown.contains(QStringLiteral("0.00 TL")));
    EXPECT_FALSE(shown.contains(QStringLiteral("-0.00 TL")));
}

// A row written before the deductions were kept shows its net wherever the gross goes; a
// producer without a tax number on record or on the cut gets the amber warning.
TEST(HazelnutMustahsilLayoutTest, GrossFallbackTaxWarningAndPaymentWay) {
    // The zero gross is what marks such a row: the receipt then has to take totalAmount in its
    // place. The rates are left at 2 and 0.2.
    HazelnutPriceCutEntity old = mustahsilCut();
    old.grossAmount = 0;
    old.stopajAmount = 0;
    old.borsaAmount = 0;
    // The same figure as the kilograms, but those are drawn with "kg", so counting "1234.50 TL"
    // below finds amounts only.
    old.totalAmount = 1234.5;
    old.settlementType = QStringLiteral("CASH_PAID");
    CustomerEntity unknown = mustahsilProducer();
    // The cut from mustahsilCut has no tax data set either, so neither source can fill the line
    // and the warning has to appear.
    unknown.taxNumber.reset();
    unknown.taxOffice.reset();
    const PdfLayout layout = laidOut(unknown, old, true);
    const QStringList shown = plainTexts(layout);
    EXPECT_EQ(shown.count(QStringLiteral("1234.50 TL")), 3);  // the table's gross, the box's gross and net
    EXPECT_TRUE(shown.contains(QStringLiteral("Ödeme Şekli: Kasadan Nakit Ödeme")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Vergi Dairesi: Giresun")));
    const std::vector<DrawnText> texts = textsOf(layout);
    // The buyer's line begins with "Alıcı", so this prefix finds the producer's line alone. texts
    // must be a named variable, because the iterator points into it.
    const auto line = std::find_if(texts.begin(), texts.end(),
                                   [](const DrawnText& text) { return text.text.startsWith(QStringLiteral("TCKN / VKN")); });
    ASSERT_NE(line, texts.end());
    EXPECT_EQ(line->text, QStringLiteral("TCKN / VKN: Belirtilmedi (e-MM öncesi tamamlanmalıdır)"));
    EXPECT_EQ(line->color, QColor(0x92, 0x40, 0x0E));

    // The cut's own tax data stands in for the producer's.
    HazelnutPriceCutEntity carried = old;
    // The outer spaces must go here too: " 11122233344 " is expected as "TCKN / VKN: 11122233344".
    carried.customerTaxNumber = QStringLiteral(" 11122233344 ");
    carried.customerTaxOffice = QStringLiteral("Bulancak");
    const QStringList fallback = plainTexts(laidOut(unknown, carried, true));
    EXPECT_TRUE(fallback.contains(QStringLiteral("TCKN / VKN: 11122233344")));
    EXPECT_TRUE(fallback.contains(QStringLiteral("Vergi Dairesi: Bulancak")));

    EXPECT_EQ(HazelnutMustahsilExportService::paymentWay(QStringLiteral("ACCOUNT_CREDIT")), QStringLiteral("Cariye Alacak"));
    // A settlement type that is not known reads as a credit to the account, the same label as
    // ACCOUNT_CREDIT, and is neither refused nor left blank.
    EXPECT_EQ(HazelnutMustahsilExportService::paymentWay(QStringLiteral("başka")), QStringLiteral("Cariye Alacak"));
}

// The QR code carries the whole id; the page and the file name only its first 8 characters.
TEST(HazelnutMustahsilLayoutTest, TheQrCodeCarriesTheWholeCutId) {
    // Four fields joined by a bar: a fixed word, the id, the kilograms and the net, both numbers
    // with two decimals, so 1234.5 becomes "1234.50".
    EXPECT_EQ(HazelnutMustahsilExportService::qrPayload(mustahsilCut()),
              QStringLiteral("mustahsil|9a8b7c6d-1111-4000-8000-000000000001|1234.50|164802.04"));
    // Counts images on the first page, where exactly one is expected. Its rectangle is square, and
    // the image must not be null, since a failed encoding would otherwise leave an empty box.
    int images = 0;
    const PdfLayout layout = laidOut(mustahsilProducer(), mustahsilCut(), true);
    for (const PdfItem& item : layout.pages().front().items) {
        if (const auto* image = std::get_if<PdfImage>(&item)) {
            ++images;
            EXPECT_EQ(image->rect.size(), QSizeF(68, 68));
            EXPECT_FALSE(image->image.isNull());
        }
    }
    EXPECT_EQ(images, 1);
}

TEST(HazelnutMustahsilLayoutTest, NamesAndTaxNumbers) {
    // A label is folded to lower-case ASCII, and whatever lies between its words becomes one
    // underscore: "  İsmail ÇAĞ / 2025  " gives "ismail_cag_2025". When nothing usable is left, as
    // with "../..", blanks or no label, the fixed name "mustahsil_dokumu" stands in, so the name
    // never ends in a bare underscore.
    const std::vector<std::pair<std::optional<QString>, const char*>> labels{
        {QStringLiteral("Köy Kooperatifi"), "mustahsil_koy_kooperatifi"},
        {QStringLiteral("Şş"), "mustahsil_ss"},
        {QStringLiteral("  İsmail ÇAĞ / 2025  "), "mustahsil_ismail_cag_2025"},
        {QStringLiteral("../.."), "mustahsil_dokumu"},
        {QStringLiteral("   "), "mustahsil_dokumu"},
        {std::nullopt, "mustahsil_dokumu"},
    };
    for (const auto& [label, expected] : labels) {
        EXPECT_EQ(HazelnutMustahsilExportService::mustahsilBaseName(label), QString::fromUtf8(expected));
    }
    // The number is what follows the slash. A field without a slash is taken whole, trimmed.
    EXPECT_EQ(taxNumberOf(QStringLiteral("Giresun VD / 9876543210")), QStringLiteral("9876543210"));
    EXPECT_EQ(taxNumberOf(QStringLiteral(" 9876543210 ")), QStringLiteral("9876543210"));
    // An office without a number has no number to print.
    EXPECT_EQ(taxNumberOf(QStringLiteral("Giresun VD /")), QString());
    EXPECT_EQ(taxNumberOf(std::nullopt), QString());
}

class HazelnutMustahsilFileTest : public TempDirTest {};

// Returns what the tool wrote to standard output. A tool that does not start, or does not finish
// within QProcess's default wait, gives an empty string, which then fails the caller's contains()
// checks.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished()) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One A4 page per kind with the font embedded, read back by poppler; the pages are kept as
// PNGs to look at.
TEST_F(HazelnutMustahsilFileTest, EachKindRendersOneA4PageWithItsFontEmbedded) {
    // Without poppler's tools there is nothing to read the file back with, so the test is skipped
    // and not failed on such a machine.
    for (const char* tool : {"pdftotext", "pdftoppm", "pdffonts", "pdfinfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " missing";
    }
    // Lies outside the export folder, so the pictures remain to be looked at. mkpath is needed
    // because pdftoppm does not create directories.
    const QString pictures = buildDir() + QStringLiteral("/screens/hazelnut");
    QDir().mkpath(pictures);
    const ExportFolder folder(file(QStringLiteral("exports")));
    // Has an id of its own because the file name comes from the id; with a shared id this case
    // would write over the first one's PDF.
    HazelnutPriceCutEntity direct = mustahsilCut();
    direct.id = QStringLiteral("d1e2f3a4-2222-4000-8000-000000000002");
    direct.isDirectPurchase = true;
    direct.settlementType = QStringLiteral("CASH_PAID");
    CustomerEntity unknown = mustahsilProducer();
    unknown.taxNumber.reset();
    // Despite its name this cut keeps its deductions; only the id differs from the first cut. What
    // sets the case apart is the producer without a tax number it is paired with.
    HazelnutPriceCutEntity untaxed = mustahsilCut();
    untaxed.id = QStringLiteral("0badc0de-3333-4000-8000-000000000003");
    // title is searched after line breaks are folded, line in the text as pdftotext gives it, so
    // line must not be one that wraps on the page.
    struct Case {
        const char* name;
        CustomerEntity producer;
        HazelnutPriceCutEntity cut;
        const char* title;
        const char* line;
    };
    const std::vector<Case> cases{
        {"mustahsil_cut", mustahsilProducer(), mustahsilCut(), "EMANET FİYAT KESİM / MÜSTAHSİL BORDROSU", "TCKN / VKN: 12345678901"},
        {"mustahsil_direct", mustahsilProducer(), direct, "FINDIK ALIM / MÜSTAHSİL BORDROSU", "Kasadan Nakit Ödeme"},
        {"mustahsil_no_tax_number", unknown, untaxed, "EMANET FİYAT KESİM / MÜSTAHSİL BORDROSU",
         "Belirtilmedi (e-MM öncesi tamamlanmalıdır)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = HazelnutMustahsilExportService::saveMustahsilPdfToTempFile(
            c.producer, c.cut, QStringLiteral("EM-12"), mustahsilShop(), QStringLiteral("Silo 1"), folder);
        EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("mustahsil_bordro_") + c.cut.id.left(8) + QStringLiteral(".pdf"));
        // The receipt holds a person's name, address and tax number, so neither the group nor
        // others may read the file.
        EXPECT_EQ(QFileInfo(pdf).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
        // The line end belongs to the pattern; without it a count of 10 or more pages starting
        // with 1 would match as well.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
        const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf});
        EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
        // pdffonts prints two heading lines before its rows, and splitting at line ends leaves an
        // empty last entry.
        for (const QString& line : fonts.split(u'\n').mid(2)) {
            if (line.trimmed().isEmpty()) continue;
            // Three yes/no columns come before the object number: embedded, subset and unicode.
            // The first must be yes: "yes yes no 7 0" passes, "no yes yes 7 0" does not, since
            // three such words must start with a yes.
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+")))) << line.toStdString();
        }
        const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // simplified() turns the break inside the wrapped title into a single space, without which
        // the title would not be found in one piece.
        EXPECT_TRUE(text.simplified().contains(QString::fromUtf8(c.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.line))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Şükrü Öğüt Çağlayan")));
        const QString picture = QStringLiteral("%1/%2").arg(pictures, QString::fromLatin1(c.name));
        // With -singlefile pdftoppm adds ".png" and no page number, so the name checked below is
        // exactly picture plus the extension.
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                             QStringLiteral("-singlefile"), pdf, picture});
        EXPECT_TRUE(QFile::exists(picture + QStringLiteral(".png")));
    }
}

// The same cut's receipt replaces its file; a cut id from outside stays inside the folder.
TEST_F(HazelnutMustahsilFileTest, TheSameCutReplacesItsFileAndOddIdsStayInside) {
    const ExportFolder folder(file(QStringLiteral("exports")));
    const QString first = HazelnutMustahsilExportService::saveMustahsilPdfToTempFile(
        mustahsilProducer(), mustahsilCut(), std::nullopt, mustahsilShop(), std::nullopt, folder);
    const QString again = HazelnutMustahsilExportService::saveMustahsilPdfToTempFile(
        mustahsilProducer(), mustahsilCut(), std::nullopt, mustahsilShop(), std::nullopt, folder);
    EXPECT_EQ(first, again);
    for (const char* id : {"/", "..", "../../x", "a/../../b"}) {
        // These ids hold separators and parent steps. Whatever name is made of them, the file's
        // directory must be the export folder itself.
        HazelnutPriceCutEntity odd = mustahsilCut();
        odd.id = QString::fromLatin1(id);
        const QString path = HazelnutMustahsilExportService::saveMustahsilPdfToTempFile(
            mustahsilProducer(), odd, std::nullopt, mustahsilShop(), std::nullopt, folder);
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder.path()) << id;
    }
    // One file for the cut saved twice and one for each of the four odd ids, 1 + 4 = 5, so odd ids
    // must not share a name either.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 5);
}

// The workbook read back cell by cell: texts stay texts, numbers numbers, and the totals add
// the rounded cells (the gross of an old row is its net).
TEST_F(HazelnutMustahsilFileTest, TheWorkbookReadsBackCellByCell) {
    const ExportFolder folder(file(QStringLiteral("exports")));
    // Its values each sit beyond the decimals of their column: 10.125 kg, yield 50.25, a
    // withholding of 0.004 and a net of 100.006. With the gross at 0 the gross column has to take
    // the net.
    HazelnutPriceCutEntity old = mustahsilCut();
    old.id = QStringLiteral("old");
    old.isDirectPurchase = true;
    old.grossAmount = 0;
    old.stopajAmount = 0.004;
    old.borsaAmount = 0;
    old.totalAmount = 100.006;
    old.cutKg = 10.125;
    old.rendiment = 50.25;
    old.settlementType = QStringLiteral("CASH_PAID");
    old.customerTaxNumber.reset();
    old.notes.reset();
    HazelnutPriceCutEntity cut = mustahsilCut();
    cut.customerTaxNumber = QStringLiteral("12345678901");
    cut.customerTaxOffice = QStringLiteral("Giresun");
    cut.customerPhone = QStringLiteral("05321112233");
    // The time is passed in, so the stamps in the file name (20251001_0945) and in the heading
    // (01.10.2025 09:45) are fixed.
    const QDateTime now(QDate(2025, 10, 1), QTime(9, 45));
    const QString path = HazelnutMustahsilExportService::saveMustahsilExcelToTempFile(
        QStringLiteral("mustahsil_koy"), {cut, old}, mustahsilShop(), folder, now);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("mustahsil_koy_20251001_0945.xlsx"));

    const XlsxReader reader = XlsxReader::open(path);
    EXPECT_EQ(reader.sheetNames(), QStringList{QStringLiteral("Mustahsil Listesi")});
    std::vector<XlsxRow> rows;
    reader.readRows(0, [&rows](const XlsxRow& row) {
        rows.push_back(row);
        return true;
    });
    // A heading row, the column names, two cuts in the order given and the totals. The helpers
    // below index rows directly, so the count must hold first.
    ASSERT_EQ(rows.size(), 5u);
    // Markers stand for an absent cell and for a cell of another type, so a tax number or phone
    // stored as a number fails here, as does an empty text written where no cell belongs.
    const auto text = [&rows](int row, int column) {
        const XlsxCell* cell = rows[static_cast<std::size_t>(row)].cell(column);
        if (!cell) return QStringLiteral("<none>");
        return cell->value.type == XlsxValue::Type::text ? cell->value.text : QStringLiteral("<number>");
    };
    // -1 means that there is no number in the cell. It cannot be taken for a value, as the amounts
    // expected in this sheet are zero or more.
    const auto number = [&rows](int row, int column) {
        const XlsxCell* cell = rows[static_cast<std::size_t>(row)].cell(column);
        return cell && cell->value.type == XlsxValue::Type::number ? cell->value.number : -1.0;
    };
    EXPECT_EQ(text(0, 0), QStringLiteral("MÜSTAHSİL / FINDIK ALIM DÖKÜMÜ"));
    EXPECT_EQ(text(0, 1), QStringLiteral("Yıldız Fındık Ticaret"));
    EXPECT_EQ(text(0, 2), QStringLiteral("Tarih: 01.10.2025 09:45"));
    const QStringList headers{"Tarih",         "İşlem Türü",  "Üretici / Müstahsil", "TCKN / VKN",   "Vergi Dairesi",
                              "Telefon",       "Net Kg",      "Randıman",            "50 Baz Fiyat", "Birim Fiyat",
                              "Brüt Tutar",    "Stopaj %",    "Stopaj Tutarı",       "Borsa %",      "Borsa Tutarı",
                              "Net Ödenecek",  "Ödeme Şekli", "Not"};
    for (int column = 0; column < 18; ++column) EXPECT_EQ(text(1, column), headers[column]) << column;

    const QStringList firstTexts{"20.09.2025 14:30", "Emanet Kesim", "Şükrü Öğüt Çağlayan", "12345678901", "Giresun",
                                 "05321112233"};
    for (int column = 0; column < 6; ++column) EXPECT_EQ(text(2, column), firstTexts[column]) << column;
    // Columns 6 to 15 in order, from the net kilograms to the net payable. The six texts before
    // them and the two after them are checked apart.
    const double firstNumbers[] = {1234.5, 52.5, 130, 136.5, 168509.25, 2, 3370.19, 0.2, 337.02, 164802.04};
    for (int index = 0; index < 10; ++index) EXPECT_DOUBLE_EQ(number(2, 6 + index), firstNumbers[index]) << index;
    EXPECT_EQ(text(2, 16), QStringLiteral("Borca Mahsup"));
    EXPECT_EQ(text(2, 17), QStringLiteral("  Eylül fiyatı  "));

    EXPECT_EQ(text(3, 1), QStringLiteral("Doğrudan Alım"));
    // An unset tax number leaves no cell at all, not an empty text.
    EXPECT_EQ(text(3, 3), QStringLiteral("<none>"));
    EXPECT_DOUBLE_EQ(number(3, 6), 10.13);
    // The yield is kept to one decimal, 50.25 to 50.3, while kilograms and money are kept to two:
    // 10.125 to 10.13 and 100.006 to 100.01.
    EXPECT_DOUBLE_EQ(number(3, 7), 50.3);
    EXPECT_DOUBLE_EQ(number(3, 10), 100.01);
    EXPECT_DOUBLE_EQ(number(3, 12), 0);
    EXPECT_EQ(text(3, 16), QStringLiteral("Kasadan Nakit Ödeme"));

    EXPECT_EQ(text(4, 0), QStringLiteral("TOPLAM"));
    EXPECT_EQ(text(4, 1), QStringLiteral("2 Kayıt"));
    // 1234.5 + 10.13. The net below is 164802.04 + 100.01 = 164902.05, so the totals agree with
    // what a reader adds up from the sheet.
    EXPECT_DOUBLE_EQ(number(4, 6), 1244.63);
    EXPECT_DOUBLE_EQ(number(4, 10), 168609.26);
    EXPECT_DOUBLE_EQ(number(4, 12), 3370.19);
    EXPECT_DOUBLE_EQ(number(4, 14), 337.02);
    EXPECT_DOUBLE_EQ(number(4, 15), 164902.05);
    // Yields, prices and rates cannot be summed, and the last two columns are texts, so the totals
    // row has no number there.
    for (const int column : {7, 8, 9, 11, 13, 16, 17}) EXPECT_EQ(number(4, column), -1.0) << column;
}

}  // namespace
}  // namespace korvala::testing
