/*
 * Checks how catalogue files become rows, from single cells up to whole archives, without a
 * database. The first tests hand-build cells and call the parser's functions for columns, faults
 * and values directly. The later ones make workbooks, either with the fixture's writer or from raw
 * XML, and send them through parseArchive. Across both levels one rule is tested: unreadable
 * values fall back to defaults, impossible ones put the row out, and a refused file is recognised
 * by its exact text. Prices are compared as whole cents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/catalogue_data/catalogue_fixtures.h"
#include "domain/services/dataset_import_archive_ops.h"
#include "domain/services/dataset_import_parser.h"
#include "platform/errors.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/zip_archive.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// The value's type is left at its default, and the parser reads such a cell through its text.
XlsxCell textCell(const QString& text, int column = 0) {
    XlsxCell cell;
    cell.column = column;
    cell.value.text = text;
    return cell;
}

// The type has to be set here, otherwise the number would be ignored in favour of the empty text.
XlsxCell numberCell(double number, int column = 0) {
    XlsxCell cell;
    cell.column = column;
    cell.value.type = XlsxValue::Type::number;
    cell.value.number = number;
    return cell;
}

// An empty title yields no cell at all, as in a sparse sheet, but later titles keep their column:
// "a", "", "b" gives cells at columns 0 and 2.
XlsxRow headerOf(const QStringList& titles) {
    XlsxRow row;
    for (int column = 0; column < titles.size(); ++column) {
        if (!titles[column].isEmpty()) row.cells.push_back(textCell(titles[column], column));
    }
    return row;
}

class CatalogueParserTest : public TempDirTest {
protected:
    // Wraps the workbook in an outer archive first. parseArchive also takes a bare workbook, but
    // then the workbook's own media count as product pictures.
    ParsedCatalogData parseWorkbook(const QByteArray& workbook) {
        return DatasetImportParser::parseArchive(DatasetImportArchiveOps::excelOnlyArchive(workbook), {});
    }
    QByteArray workbook(const std::vector<QStringList>& rows) { return workbookOfRows(file(QStringLiteral("exports")), rows); }
    // The text for a successful parse is one that no refusal uses, so a file that should have been
    // refused shows up as a plain mismatch.
    QString failureOf(const QByteArray& zip, const CatalogParserLimits& limits = {}) {
        try {
            DatasetImportParser::parseArchive(zip, {}, nullptr, limits);
        } catch (const AppError& error) {
            return error.message();
        }
        return QStringLiteral("(parsed)");
    }
};

TEST_F(CatalogueParserTest, HeadersFindTheirColumnsByAliasOrFallBackToTheExportOrder) {
    using Columns = DatasetImportParser::ColumnMap;
    // The column order of the export. It is used as a whole when the titles do not yield both a
    // barcode and a name: with "Barkod" and "Fiyat" alone, the price is looked for in column 4 and
    // not in column 1, where its title stands.
    const Columns fallback{{"barcode", 0}, {"name", 1},     {"category", 2}, {"brand", 3},
                           {"price", 4},   {"vat", 5},      {"remoteUrl", 6}, {"quantity", 7}};
    // Titles are matched without regard to case, outer spaces, underscores or dashes, with or
    // without Turkish letters. Where a title occurs twice the later column wins: "Fiyat" stands in
    // columns 2 and 4, and the price is taken from 4.
    const std::vector<std::pair<QStringList, Columns>> cases{
        {{"Barkod No", "Ürün Adı", "Satış Fiyatı", "KDV Oranı (%)", "Stok Miktarı"},
         {{"barcode", 0}, {"name", 1}, {"price", 2}, {"vat", 3}, {"quantity", 4}}},
        {{"Product_Name", "EAN"}, {{"name", 0}, {"barcode", 1}}},
        {{"  urun --  adi ", "sku", "Fiyat", "Kategori", "Fiyat"}, {{"name", 0}, {"barcode", 1}, {"price", 4}, {"category", 3}}},
        // Capitals by Turkish rules: İ and I lower to i and ı, a decomposed İ included.
        {{"ÜRÜN ADI", "BARKOD", "SATIŞ FİYATI", "KDV ORANI", QStringLiteral("GÖRSEL LİNKİ"), "STOK MİKTARI"},
         {{"name", 0}, {"barcode", 1}, {"price", 2}, {"vat", 3}, {"remoteUrl", 4}, {"quantity", 5}}},
        {{QStringLiteral("URUN ADI"), QStringLiteral("BARKOD"), QStringLiteral("FI\u0307YAT")},
         {{"name", 0}, {"barcode", 1}, {"price", 2}}},
        {{"Ad", "Kod", "Fiyat"}, fallback},
        {{"Barkod", "Fiyat"}, fallback},
        {{}, fallback},
    };
    for (const auto& [titles, expected] : cases) {
        SCOPED_TRACE(titles.join(u'|').toStdString());
        // Comparing the whole map also proves that a column without a title is absent from it and
        // does not get a default position.
        EXPECT_EQ(DatasetImportParser::resolveColumns(headerOf(titles)), expected);
    }
}

TEST_F(CatalogueParserTest, APriceOrStockNoProductMayCarryIsTheRowsFault) {
    const double inf = std::numeric_limits<double>::infinity();
    // Blank text counts as nothing entered, so it never causes a fault itself and lets a case test
    // the other cell alone.
    const XlsxCell none = textCell(" ");
    // An empty fault means that the row is kept, even if one of its values will fall back to a
    // default.
    struct Case {
        XlsxCell price;
        XlsxCell stock;
        std::optional<QString> fault;
    };
    // The limits themselves are allowed: a price of 1e13 passes and 1e13 + 0.5 does not; stock is
    // bounded by 1e12 in both directions. Plain words are no number and do no harm, whereas text
    // that is a number but does not fit, such as 1e400 or NaN, is a fault.
    const std::vector<Case> cases{
        {numberCell(-0.01), none, QStringLiteral("fiyat negatif olamaz")},
        {textCell("-5 TL"), none, QStringLiteral("fiyat negatif olamaz")},
        {numberCell(inf), none, QStringLiteral("fiyat geçerli bir sayı değil")},
        {numberCell(std::nan("")), none, QStringLiteral("fiyat geçerli bir sayı değil")},
        {textCell("1e400 TL"), none, QStringLiteral("fiyat geçerli bir sayı değil")},
        {textCell("abc"), none, std::nullopt},  // words are no number: the price's default
        {numberCell(1e13 + 0.5), none, QStringLiteral("fiyat izin verilen sınırı aşıyor")},
        {numberCell(1e13), none, std::nullopt},
        {textCell("₺"), numberCell(-3), std::nullopt},  // nothing but a sign is no price; stock may be below 0
        {numberCell(5), numberCell(-1e12 - 1), QStringLiteral("stok izin verilen sınırı aşıyor")},
        {numberCell(5), numberCell(1e12), std::nullopt},
        {numberCell(5), textCell("çok"), std::nullopt},
        {numberCell(5), textCell("NaN"), QStringLiteral("stok geçerli bir sayı değil")},
        {numberCell(5), textCell("-1e400"), QStringLiteral("stok geçerli bir sayı değil")},
        {numberCell(5), textCell("9e18"), QStringLiteral("stok izin verilen sınırı aşıyor")},
        {numberCell(-5), numberCell(inf), QStringLiteral("fiyat negatif olamaz")},  // the price is named first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price.value.text.toStdString() + " / " + std::to_string(c.price.value.number) + " / " +
                     c.stock.value.text.toStdString() + " / " + std::to_string(c.stock.value.number));
        EXPECT_EQ(DatasetImportParser::rowFault(&c.price, &c.stock), c.fault);
    }
    // A null pointer stands for a cell the row does not have; that is no fault.
    EXPECT_EQ(DatasetImportParser::rowFault(nullptr, nullptr), std::nullopt);
}

TEST_F(CatalogueParserTest, CellsAreReadWithTheirDefaults) {
    struct PriceCase {
        XlsxCell cell;
        double lira;
    };
    // Where both separators occur, the last one is the decimal mark, so "₺1.234,56" and "1,234.56
    // TL" both give 1234.56. A single dot is taken as a decimal mark too: "1.234" is 1.234 and not
    // 1234. Known currency signs and codes are stripped, but "5 TLX" is no price and gives 0.
    const std::vector<PriceCase> prices{
        {textCell("₺1.234,56"), 1234.56}, {textCell("1,234.56 TL"), 1234.56}, {textCell("12,5"), 12.5},
        {textCell("1.234"), 1.234},       {textCell("abc"), 0},               {textCell("12 tl"), 12},
        {textCell("$ 7.5"), 7.5},         {textCell("€3"), 3},                {textCell("9 EUR"), 9},
        {textCell("5 TLX"), 0},           {textCell("  "), 0},                {numberCell(19.99), 19.99},
        {textCell("nan"), 0},             {textCell("inf"), 0},
    };
    for (const PriceCase& entry : prices) {
        SCOPED_TRACE(entry.cell.value.text.toStdString());
        EXPECT_DOUBLE_EQ(DatasetImportParser::parseDouble(&entry.cell), entry.lira);
    }
    EXPECT_EQ(DatasetImportParser::parseDouble(nullptr), 0);
    // 1234.565 lira is 123456.5 cents, and the half cent is rounded up to 123457.
    const XlsxCell price = textCell("₺1.234,565");
    EXPECT_EQ(DatasetImportParser::parsePrice(&price).value(), 123457);
    // This many cents fit no integer type, so the price becomes 0 and no overflowing conversion
    // may take place.
    const XlsxCell absurd = numberCell(1e300);
    EXPECT_EQ(DatasetImportParser::parsePrice(&absurd).value(), 0);

    struct WholeCase {
        XlsxCell cell;
        int vat;
    };
    // A rate must lie between 0 and 100, both included; 150, 101 and -1 give the default of 20.
    // Text with a real fraction, "18,5", also gives 20, while a number cell is cut to its whole
    // part, so 1.9 becomes 1.
    const std::vector<WholeCase> vats{
        {textCell("%18"), 18}, {textCell("KDV 8"), 8},  {textCell("18.0"), 18}, {textCell("18,5"), 20},
        {numberCell(150), 20}, {numberCell(1.9), 1},    {textCell("kdv"), 20},  {textCell("-1"), 20},
        {textCell("101"), 20}, {textCell("0"), 0},      {numberCell(100), 100}, {textCell("on sekiz"), 20},
    };
    for (const WholeCase& entry : vats) {
        SCOPED_TRACE(entry.cell.value.text.toStdString() + " / " + std::to_string(entry.cell.value.number));
        EXPECT_EQ(DatasetImportParser::parseVat(&entry.cell), entry.vat);
    }
    EXPECT_EQ(DatasetImportParser::parseVat(nullptr), 20);

    struct QuantityCase {
        XlsxCell cell;
        double quantity;
    };
    // Quantities keep their fraction and follow the same separator rule as prices: "1.250,75" is
    // 1250.75. Words give 0.
    const std::vector<QuantityCase> quantities{
        {numberCell(2.5), 2.5}, {textCell("2,5"), 2.5}, {numberCell(12), 12}, {textCell("12"), 12}, {textCell("çok"), 0},
        {textCell("1.250,75"), 1250.75},
    };
    for (const QuantityCase& entry : quantities) {
        SCOPED_TRACE(entry.cell.value.text.toStdString());
        EXPECT_DOUBLE_EQ(DatasetImportParser::parseQuantity(&entry.cell), entry.quantity);
    }

    struct BarcodeCase {
        XlsxCell cell;
        QString barcode;
    };
    // Spreadsheets tend to turn long codes into numbers, so number cells, a trailing ".0" and the
    // exponent form with a dot are brought back to plain digits. Text that is not clearly such a
    // number stays as it is: the form with a comma, "ABC-12e3x", and the leading zero of a
    // 14-digit code.
    const std::vector<BarcodeCase> barcodes{
        {numberCell(8690504012345.0), "8690504012345"},
        {textCell("8.690504012345E+12"), "8690504012345"},
        {textCell("8,690504012345E+12"), "8,690504012345E+12"},
        {textCell("  8690001.0 "), "8690001"},
        {textCell("ABC-12e3x"), "ABC-12e3x"},
        {numberCell(12.5), "12.5"},
        {textCell("08690504012345"), "08690504012345"},
    };
    for (const BarcodeCase& entry : barcodes) {
        SCOPED_TRACE(entry.cell.value.text.toStdString());
        EXPECT_EQ(DatasetImportParser::parseBarcode(&entry.cell), entry.barcode);
    }
}

TEST_F(CatalogueParserTest, AWrittenWorkbookGivesItsRowsInSheetOrderAndDropsRowsWithoutBarcodeOrName) {
    // The rows with an empty name or an empty barcode are dropped. The last row is kept although
    // price, VAT and stock are all unreadable, since these have defaults.
    const QByteArray written = workbook({
        {"Barkod No", "Ürün Adı", "Satış Fiyatı", "KDV Oranı (%)", "Stok Miktarı"},
        {"0869050401234", "Fındık İçi", "₺1.234,56", "%8", "2,5"},
        {"8690001", "", "10", "18", "1"},
        {"", "Barkodsuz", "10", "18", "1"},
        {"8690002", "Ceviz", "abc", "150", "x"},
    });
    const ParsedCatalogData data = parseWorkbook(written);
    // An ASSERT, because the lines below index both rows.
    ASSERT_EQ(data.rows.size(), 2u);
    const CatalogRow& first = data.rows[0];
    EXPECT_EQ(first.barcode, QStringLiteral("869050401234"));  // the 13th digit was a leading zero
    EXPECT_EQ(first.name, QStringLiteral("Fındık İçi"));
    // The sheet has no column for category or brand, so these are the words the parser puts in.
    EXPECT_EQ(first.category, QStringLiteral("Diğer"));
    EXPECT_EQ(first.brand, QStringLiteral("Bilinmiyor"));
    EXPECT_EQ(first.price.value(), 123456);
    EXPECT_EQ(first.vat, 8);
    EXPECT_EQ(first.remoteUrl, QString());
    EXPECT_DOUBLE_EQ(first.quantity, 2.5);
    const CatalogRow& second = data.rows[1];
    EXPECT_EQ(second.barcode, QStringLiteral("8690002"));
    // "abc" became 0, the VAT of 150 became 20 and the stock "x" became 0; the row itself
    // survived.
    EXPECT_EQ(second.price.value(), 0);
    EXPECT_EQ(second.vat, 20);
    EXPECT_EQ(second.quantity, 0);
    EXPECT_TRUE(data.images.isEmpty());
    EXPECT_EQ(data.skippedImages, 0);
}

TEST_F(CatalogueParserTest, UnitSaleTypeAndCostAreTakenOnlyWhereTheSheetSaysThem) {
    // The expected values are optional so that a sheet that says nothing differs from one that
    // says zero: a cost of "0" gives 0 cents, while an empty or unreadable cost gives no value at
    // all.
    struct Case {
        const char* unit;
        const char* saleType;
        const char* cost;
        std::optional<QString> expectedUnit;
        std::optional<QString> expectedSaleType;
        std::optional<std::int64_t> expectedCostCents;
    };
    // A stated sale type is recognised under several words, "adet" and "piece" or "kg" and
    // "TARTILI". Costs are read like prices, so "1.234,50 TL" gives 123450 cents, but "abc" gives
    // nothing where a price would give 0.
    const std::vector<Case> cases{
        {"koli", "adet", "9,35", "koli", "piece", 935},
        {" KG ", "kg", "214.6", "kg", "weighed", 21460},
        {"kg", "TARTILI", "1.234,50 TL", "kg", "weighed", 123450},
        {"paket", "piece", "0", "paket", "piece", 0},
        // No sale type: kilograms are sold by weight, anything else by the piece.
        {"kg", "", "", "kg", "weighed", std::nullopt},
        {"lt", "", "", "lt", "piece", std::nullopt},
        // A sale type neither by piece nor by weight says nothing.
        {"", "karışık", "abc", std::nullopt, std::nullopt, std::nullopt},
        {"", "", "", std::nullopt, std::nullopt, std::nullopt},
    };
    // The titles are spelled without Turkish letters and have to be recognised all the same. The
    // selling price and the cost have similar titles and must end up in different fields.
    std::vector<QStringList> sheet{{"Barkod", "Urun Adi", "Fiyat (TL)", "Birim", "Satis Tipi", "Alis Fiyati"}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sheet.push_back({QString::number(8690001 + i), QStringLiteral("Ürün"), QStringLiteral("10"),
                         QString::fromUtf8(cases[i].unit), QString::fromUtf8(cases[i].saleType), QString::fromUtf8(cases[i].cost)});
    }
    // A cost no product may carry leaves the row out like a bad price does.
    sheet.push_back({QStringLiteral("8690100"), QStringLiteral("Bozuk"), QStringLiteral("10"), QString(), QString(), QStringLiteral("-1")});

    const ParsedCatalogData data = parseWorkbook(workbook(sheet));
    // Equal sizes show that the row with the cost of -1 was left out, and allow rows and cases to
    // be compared by index.
    ASSERT_EQ(data.rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].unit) + " / " + cases[i].saleType + " / " + cases[i].cost);
        const CatalogRow& row = data.rows[i];
        EXPECT_EQ(row.unit, cases[i].expectedUnit);
        EXPECT_EQ(row.saleType, cases[i].expectedSaleType);
        EXPECT_EQ(row.costPrice ? std::optional(row.costPrice->value()) : std::nullopt, cases[i].expectedCostCents);
    }
    // The message counts rows as the sheet does, from 1 and with the header. The 8 cases fill rows
    // 2 to 9, so the bad row is number 10, which is cases.size() + 2.
    EXPECT_EQ(data.skippedRows, std::vector<QString>{QStringLiteral("Satır %1: alış fiyatı negatif olamaz").arg(cases.size() + 2)});
}

TEST_F(CatalogueParserTest, WithoutTitlesTheColumnsAreTheExportOrderAndTheFirstRowIsStillTheHeader) {
    // Each cell is given as row, column, text and, for number cells, the number. "Kod" and "Ad"
    // are no known titles, so the export order applies, yet row 0 is still used up as the header
    // and does not come back as a product.
    std::vector<SheetCell> cells{{0, 0, "Kod"}, {0, 1, "Ad"}};
    cells.push_back({1, 0, {}, 8690504012345.0});
    cells.push_back({1, 1, "Kuru Kayısı"});
    cells.push_back({1, 2, "Kuruyemiş"});
    cells.push_back({1, 3, "Yöre"});
    cells.push_back({1, 4, {}, 149.9});
    cells.push_back({1, 5, {}, 1});
    cells.push_back({1, 6, "https://ornek.invalid/k.jpg"});
    cells.push_back({1, 7, {}, 40});
    const ParsedCatalogData data = parseWorkbook(workbookOf(file(QStringLiteral("exports")), cells));
    ASSERT_EQ(data.rows.size(), 1u);
    const CatalogRow& row = data.rows[0];
    EXPECT_EQ(row.barcode, QStringLiteral("8690504012345"));
    EXPECT_EQ(row.name, QStringLiteral("Kuru Kayısı"));
    EXPECT_EQ(row.category, QStringLiteral("Kuruyemiş"));
    EXPECT_EQ(row.brand, QStringLiteral("Yöre"));
    EXPECT_EQ(row.price.value(), 14990);
    EXPECT_EQ(row.vat, 1);
    EXPECT_EQ(row.remoteUrl, QStringLiteral("https://ornek.invalid/k.jpg"));
    EXPECT_EQ(row.quantity, 40);
}

TEST_F(CatalogueParserTest, AHandMadeWorkbookWithAbsoluteTargetsInlineStringsAndCachedValuesReads) {
    // Cells of type "s" hold an index into this list: 0 is BARKOD and 1 is ÜRÜN ADI. The other
    // titles are written inline, so both ways of storing text meet in one header row.
    const QByteArray strings = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>BARKOD</t></si><si><t>ÜRÜN ADI</t></si></sst>)";
    // Row 3 is absent, row 4 sparse (no brand, no category), formulas keep their cached values.
    const QByteArray sheet = R"(
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>FİYAT</t></is></c><c r="D1" t="inlineStr"><is><t>MARKA</t></is></c><c r="E1" t="inlineStr"><is><t>Stok</t></is></c></row>
<row r="2"><c r="A2" t="inlineStr"><is><t>8690001</t></is></c><c r="B2" t="inlineStr"><is><t>Antep Fıstığı</t></is></c><c r="C2"><f>B9*2</f><v>250.5</v></c><c r="D2" t="b"><v>1</v></c><c r="E2" s="1"><v>3</v></c></row>
<row r="4"><c r="A4"><v>8690002</v></c><c r="B4" t="str"><f>"Ce"&amp;"viz"</f><v>Ceviz</v></c><c r="E4"><v>0.75</v></c></row>
<row r="5"><c r="B5" t="inlineStr"><is><t>Kodsuz</t></is></c></row>)";
    // Two rows are left: row 5 has no barcode, and the gap at row 3 leaves no empty entry, so
    // data.rows[1] is row 4 of the sheet.
    const ParsedCatalogData data = parseWorkbook(handWorkbook(sheet, strings));
    ASSERT_EQ(data.rows.size(), 2u);
    EXPECT_EQ(data.rows[0].barcode, QStringLiteral("8690001"));
    EXPECT_EQ(data.rows[0].name, QStringLiteral("Antep Fıstığı"));
    // The cached 250.5 becomes 25050 cents; the formula B9*2 is not calculated, and B9 does not
    // even exist in the sheet.
    EXPECT_EQ(data.rows[0].price.value(), 25050);
    // The brand cell D2 is a boolean 1, which reads as the text "true".
    EXPECT_EQ(data.rows[0].brand, QStringLiteral("true"));
    // A date-formatted cell is read through its text, which is no number.
    EXPECT_EQ(data.rows[0].quantity, 0);
    EXPECT_EQ(data.rows[1].barcode, QStringLiteral("8690002"));
    EXPECT_EQ(data.rows[1].name, QStringLiteral("Ceviz"));
    EXPECT_EQ(data.rows[1].brand, QStringLiteral("Bilinmiyor"));
    EXPECT_DOUBLE_EQ(data.rows[1].quantity, 0.75);
}

TEST_F(CatalogueParserTest, AWorkbookGivenBareCountsItsOwnMediaAsPictures) {
    // These cells carry no reference of their own, so their columns follow from their position in
    // the row.
    const QByteArray bare = handWorkbook(R"(<row r="1"><c t="inlineStr"><is><t>barkod</t></is></c><c t="inlineStr"><is><t>ürün</t></is></c></row>
<row r="2"><c t="inlineStr"><is><t>1</t></is></c><c t="inlineStr"><is><t>Bir</t></is></c></row>)");
    // The hand-made package plus a media file: rebuilt with libzip from its entries.
    std::vector<CatalogueEntry> entries;
    // Copies each entry into a new archive with one picture added, since the hand-made package has
    // no media.
    const ZipArchive archive = ZipArchive::fromBytes(bare);
    for (const ZipEntry& entry : archive.entries()) entries.push_back({entry.name, archive.read(entry, {})});
    entries.push_back({QStringLiteral("xl/media/image1.png"), pictureOf(Qt::red)});
    // Passed on without the outer archive, so the package's own entries are searched for pictures.
    // The key is the file name without folder and extension: xl/media/image1.png becomes image1.
    const ParsedCatalogData data = DatasetImportParser::parseArchive(zipOf(entries), {});
    ASSERT_EQ(data.rows.size(), 1u);
    EXPECT_EQ(data.images.keys(), QStringList{QStringLiteral("image1")});
    EXPECT_EQ(data.images.value(QStringLiteral("image1")), pictureOf(Qt::red));
}

TEST_F(CatalogueParserTest, RefusalsCarryTheirTexts) {
    const QByteArray header = workbook({{"barkod", "ürün adı"}});
    const QByteArray good = workbook({{"barkod", "ürün adı"}, {"1", "Bir"}});
    // A limit of one entry makes an archive of two files too large. The message keeps its fixed
    // 10.000 whatever limit the test sets.
    CatalogParserLimits fewEntries;
    fewEntries.maxEntries = 1;
    CatalogParserLimits small;
    // Exactly the size of the workbook, so a.xlsx alone would fit and the three bytes of b.png go
    // over the limit.
    small.maxTotalBytes = static_cast<std::uint64_t>(good.size());
    // The two ratio cases differ in what the archive admits. The honest one states the 100,000
    // zero bytes it unpacks to; the lying one gives only good.size() for an entry that is 50,000
    // bytes longer, so the stated size alone cannot reveal it.
    const std::vector<std::tuple<const char*, QByteArray, CatalogParserLimits, QString>> cases{
        {"header only", DatasetImportArchiveOps::excelOnlyArchive(header), {}, QStringLiteral("Excel sayfası boş.")},
        {"no rows at all", DatasetImportArchiveOps::excelOnlyArchive(workbook({})), {}, QStringLiteral("Excel sayfası boş.")},
        {"too many entries", zipOf({{"a.xlsx", good}, {"b.png", "x"}}), fewEntries,
         QStringLiteral("Bellek tabanlı aktarımda dosya sayısı çok fazla (Maks 10.000).")},
        {"too much unpacked", zipOf({{"a.xlsx", good}, {"b.png", "xyz", true}}), small,
         QStringLiteral("Sıkıştırılmamış toplam dosya boyutu sınırı aşıldı (Maks 100MB).")},
        {"nested", zipOf({{"a.xlsx", good}, {"b.tar", "x"}}), {}, QStringLiteral("İç içe arşiv dosyaları desteklenmiyor.")},
        {"an honest bomb", zipOf({{"a.xlsx", good}, {"b.png", QByteArray(100000, '\0')}}), {},
         QStringLiteral("Yüksek sıkıştırma oranı tespit edildi. Geçersiz arşiv.")},
        {"a lying inner workbook", ZipFixture().add("a.xlsx", good + QByteArray(50000, '\0'), true, good.size()).bytes(), {},
         QStringLiteral("Yüksek sıkıştırma oranı tespit edildi. Geçersiz arşiv.")},
        {"no ZIP", QByteArray("plain text"), {}, QStringLiteral("Dosya bir ZIP arşivi değil ya da bozuk.")},
        {"a ZIP that is no workbook", zipOf({{"a.txt", "x"}}), {},
         QStringLiteral("Dosya bir Excel çalışma kitabı (.xlsx) değil ya da bozuk.")},
    };
    for (const auto& [title, zip, limits, text] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(failureOf(zip, limits), text);
    }
}

TEST_F(CatalogueParserTest, RowsAreReportedAboutOncePerPercent) {
    // With 1000 data rows one percent is 10 rows, so about 100 reports are expected; the bounds of
    // 95 and 102 leave room for the first and the last one.
    std::vector<QStringList> rows{{"barkod", "ürün adı"}};
    for (int index = 1; index <= 1000; ++index) rows.push_back({QString::number(index), QStringLiteral("Ürün %1").arg(index)});
    std::vector<std::pair<double, QString>> reports;
    const ParsedCatalogData data = DatasetImportParser::parseArchive(
        DatasetImportArchiveOps::excelOnlyArchive(workbook(rows)),
        [&](double fraction, const QString& status) { reports.emplace_back(fraction, status); });
    EXPECT_EQ(data.rows.size(), 1000u);
    int rowReports = 0;
    // Starts at 1 because each report is compared with the one before it. The fraction may stand
    // still but never fall, across the other phases of the parse as well as the rows.
    for (size_t index = 1; index < reports.size(); ++index) {
        EXPECT_GE(reports[index].first, reports[index - 1].first);
        if (reports[index].second.startsWith(QStringLiteral("Excel satırları okunuyor:"))) ++rowReports;
    }
    EXPECT_GE(rowReports, 95);
    EXPECT_LE(rowReports, 102);
    EXPECT_EQ(reports.back().second, QStringLiteral("Katalog dosyası çözümlendi."));
    // The last row has to be reported in spite of the thinning, so that the count visibly reaches
    // its end.
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const auto& report) {
        return report.second == QStringLiteral("Excel satırları okunuyor: 1000 / 1000...");
    }));
}

}  // namespace
}  // namespace korvala::testing
