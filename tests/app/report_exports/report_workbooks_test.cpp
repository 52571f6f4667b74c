/*
 * Exports the VAT, end-of-day, stock and sales reports as Excel files and checks what a reader
 * finds in them. Most tests hand figures to a service made by the fixture, run the returned task
 * to its end and read the file at the returned path; two call the static build and save steps
 * directly to reach their failures. Row numbers are part of what is checked, so adding or moving a
 * line in a report's layout shifts the expected positions here. File names carry a day, from the
 * fixture's clock or, for the end-of-day report, from the figures.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/errors.h"
#include "app/report_exports/report_exports_fixture.h"
#include "platform/documents/document_opener.h"
#include "domain/repositories/product_entity.h"

namespace korvala::testing {
namespace {

// Amounts are in lira, unlike the `MoneyCents` figures elsewhere, which count kurus. An empty
// `customerId` makes a walk-in sale.
SaleEntity reportSale(const QString& id, double total, double paid, const QString& method, const QString& customerId,
                      Timestamp at) {
    SaleEntity sale;
    sale.id = id;
    sale.totalAmount = total;
    sale.paidAmount = paid;
    sale.paymentMethod = method;
    sale.customerId = customerId;
    sale.status = QStringLiteral("completed");
    sale.createdAt = at;
    return sale;
}

using ReportWorkbookTest = ReportExportTest;

TEST_F(ReportWorkbookTest, VatWorkbookListsRatesInOrderAndTotalsTheKurusOfEachRow) {
    // The rates are given as 20, 1.9 and 10 and come back in that same order, so the export does
    // not sort them. The amounts are in kurus: 12'345 is shown as 123.45.
    DocumentExportService exports = service();
    const std::vector<VatBreakdownRow> rows{{20, MoneyCents(100'000), MoneyCents(20'000)},
                                            {1.9, MoneyCents(12'345), MoneyCents(123)},
                                            {10, MoneyCents(1), MoneyCents(0)}};
    const QString written = runTask(exports.exportVatReportExcel(QDate(2025, 3, 1), QDate(2025, 3, 31), rows));
    EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("korvala_kdv_raporu_20250314.xlsx"));
    EXPECT_EQ(QFileInfo(written).absolutePath(), folder().path());

    const ReadSheet sheet = readWorkbook(written);
    EXPECT_EQ(sheet.names, QStringList{QStringLiteral("KDV Raporu")});
    EXPECT_EQ(sheet.text(0, 0), QStringLiteral("KDV MATRAH RAPORU"));
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("Dönem: 01.03.2025 - 31.03.2025"));
    EXPECT_EQ(sheet.text(2, 0), QStringLiteral("Oluşturma Tarihi: 14.03.2025 10:30"));
    // Row 3 is a spacer between the title lines and the column titles in row 4; the rates start at
    // row 5.
    EXPECT_EQ(sheet.rows.count(3), 0u);
    EXPECT_EQ(sheet.text(4, 1), QStringLiteral("Vergisiz Tutar (Matrah) (TL)"));
    // A fractional rate is cut to its whole part.
    const double expected[3][4] = {{20, 1000, 200, 1200}, {1, 123.45, 1.23, 124.68}, {10, 0.01, 0, 0.01}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            ASSERT_TRUE(sheet.isNumber(5 + row, column)) << row << "," << column;
            // The last column is the sum of base and tax in each row: 123.45 + 1.23 = 124.68.
            EXPECT_DOUBLE_EQ(sheet.number(5 + row, column), expected[row][column]) << row << "," << column;
        }
    }
    // Three rates fill rows 5 to 7, a blank row follows, and the total stands in row 9.
    EXPECT_EQ(sheet.rows.count(8), 0u);
    EXPECT_EQ(sheet.text(9, 0), QStringLiteral("GENEL TOPLAM"));
    // The bases add up as whole kurus: 100'000 + 12'345 + 1 = 112'346, shown as 1123.46. The tax
    // gives 20'000 + 123 + 0 = 20'123, and both together 132'469.
    EXPECT_DOUBLE_EQ(sheet.number(9, 1), 1123.46);
    EXPECT_DOUBLE_EQ(sheet.number(9, 2), 201.23);
    EXPECT_DOUBLE_EQ(sheet.number(9, 3), 1324.69);
}

TEST_F(ReportWorkbookTest, EmptyVatBreakdownStillEndsWithAZeroTotalRow) {
    DocumentExportService exports = service();
    const ReadSheet sheet = readWorkbook(runTask(exports.exportVatReportExcel(QDate(2025, 3, 1), QDate(2025, 3, 31), {})));
    const int total = sheet.rowOf(QStringLiteral("GENEL TOPLAM"));
    // With no rates the blank row is row 5 and the total moves up to row 6. The check is fatal
    // because the loop below reads from this row.
    ASSERT_EQ(total, 6);
    for (int column = 1; column <= 3; ++column) EXPECT_EQ(sheet.number(total, column), 0.0);
}

// A day's figures with the cash count left unset, for a day four days before the fixture's clock.
// The expected cash is not what the other cash figures add up to (50'000 + 25'050 + 10'000 - 2'500
// = 82'550), so a workbook showing 1000.00 has taken the given figure and not worked it out again.
EndOfDayExportFigures closingDay() {
    EndOfDayExportFigures figures;
    figures.reportDay = QDate(2025, 3, 10);
    // Both sales lie half an hour from midnight, the later one first, so a shift of time zone or a
    // reordering would show in the list.
    figures.sales = {reportSale(QStringLiteral("s-2330"), 250.5, 250.5, QStringLiteral("cash"), {},
                                Timestamp::fromLocal(2025, 3, 10, 23, 30)),
                     reportSale(QStringLiteral("s-0030"), 80, 0, QStringLiteral("debt"), QStringLiteral("c-7"),
                                Timestamp::fromLocal(2025, 3, 10, 0, 30))};
    figures.openingCash = MoneyCents(50'000);
    figures.cashIn = MoneyCents(25'050);
    figures.accountCollections = MoneyCents(10'000);
    figures.cashExpenses = MoneyCents(2'500);
    figures.expectedCash = MoneyCents(100'000);
    figures.totalRevenue = MoneyCents(33'050);
    figures.totalCollections = MoneyCents(35'050);
    figures.totalDebt = MoneyCents(8'000);
    figures.salesCount = 2;
    figures.deliveredCount = 1;
    figures.deliveredRevenue = MoneyCents(1'999);
    return figures;
}

// A written file the desktop cannot show is still written: sharing it is no failure.
TEST_F(ReportWorkbookTest, AFileNoFileManagerShowsIsNoFailure) {
    DocumentExportService exports = service();
    const QString written = runTask(exports.exportEndOfDayReportExcel(closingDay()));
    // The stub stays in place for the whole process until it is replaced, so it is cleared before
    // the test ends. The check in between is non-fatal, so a failure there still reaches the
    // clearing line.
    DocumentOpener::setOpenUrlForTesting([](const QUrl&) { return false; });
    EXPECT_NO_THROW(runTask(exports.shareFile(written, QStringLiteral("Gün Sonu Raporu"))));
    DocumentOpener::setOpenUrlForTesting({});
    EXPECT_TRUE(QFileInfo(written).isFile());
}

TEST_F(ReportWorkbookTest, EndOfDayWorkbookIsNamedAfterTheReportDayAndShowsTheCountOnlyWhenOneWasMade) {
    struct Case {
        const char* name;
        std::optional<MoneyCents> counted;
    };
    // The same day is exported once without and once with a cash count; the two optional rows are
    // the only difference expected.
    for (const Case& c : {Case{"not counted", std::nullopt}, Case{"counted", MoneyCents(95'000)}}) {
        SCOPED_TRACE(c.name);
        EndOfDayExportFigures figures = closingDay();
        figures.countedCash = c.counted;
        DocumentExportService exports = service();
        const QString written = runTask(exports.exportEndOfDayReportExcel(figures));
        // The day in the name is `reportDay`, 10 March, although the clock stands at 14 March.
        EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("korvala_gun_sonu_20250310.xlsx"));
        const ReadSheet sheet = readWorkbook(written);
        EXPECT_EQ(sheet.names, QStringList{QStringLiteral("Gun Sonu Raporu")});
        EXPECT_EQ(sheet.text(1, 0), QStringLiteral("Tarih: 10.03.2025"));
        EXPECT_EQ(sheet.text(5, 0), QStringLiteral("Toplam Ciro:"));
        EXPECT_DOUBLE_EQ(sheet.number(5, 1), 330.5);
        EXPECT_EQ(sheet.text(5, 2), QStringLiteral("TL"));
        EXPECT_EQ(sheet.text(8, 0), QStringLiteral("Toplam Satış Adedi:"));
        EXPECT_EQ(sheet.number(8, 1), 2.0);
        // Money rows carry their unit in the third column; a plain count has no cell there at all.
        EXPECT_EQ(sheet.at(8, 2), nullptr);
        EXPECT_DOUBLE_EQ(sheet.number(sheet.rowOf(QStringLiteral("Beklenen Kasa Nakit:")), 1), 1000.0);
        const int counted = sheet.rowOf(QStringLiteral("Sayılan Kasa Nakit:"));
        const int difference = sheet.rowOf(QStringLiteral("Kasa Farkı:"));
        if (c.counted) {
            // The two rows go in at 16 and 17 and push what follows down by two. The difference is
            // counted less expected, 95'000 - 100'000 = -5'000 kurus, so missing cash is negative.
            EXPECT_EQ(counted, 16);
            EXPECT_DOUBLE_EQ(sheet.number(counted, 1), 950.0);
            EXPECT_EQ(difference, 17);
            EXPECT_DOUBLE_EQ(sheet.number(difference, 1), -50.0);
        } else {
            // Without a count the labels are absent too, not merely left without a value.
            EXPECT_EQ(counted, -1);
            EXPECT_EQ(difference, -1);
        }
        const int delivered = sheet.rowOf(QStringLiteral("Teslim Edilen Sipariş Adedi:"));
        EXPECT_EQ(delivered, c.counted ? 18 : 16);
        EXPECT_EQ(sheet.number(delivered, 1), 1.0);
        EXPECT_DOUBLE_EQ(sheet.number(delivered + 1, 1), 19.99);
        const int header = sheet.rowOf(QStringLiteral("Satış ID"));
        // The sales list hangs below the delivered figures: revenue one row down, the list's title
        // three, its column titles four. The check is fatal because each position below is taken
        // from `header`.
        ASSERT_EQ(header, delivered + 4);
        EXPECT_EQ(sheet.text(header - 1, 0), QStringLiteral("DETAYLI GÜNLÜK SATIŞ LİSTESİ"));
        // The sales as given, their local clock times, their short numbers and Turkish methods as
        // the screens show them.
        EXPECT_EQ(sheet.text(header + 1, 0), QStringLiteral("S-2330"));
        EXPECT_EQ(sheet.text(header + 1, 1), QStringLiteral("23:30"));
        EXPECT_EQ(sheet.text(header + 1, 2), QStringLiteral("Nakit"));
        EXPECT_EQ(sheet.text(header + 2, 2), QStringLiteral("Vadeli"));
        EXPECT_DOUBLE_EQ(sheet.number(header + 1, 3), 250.5);
        EXPECT_EQ(sheet.text(header + 2, 1), QStringLiteral("00:30"));
        // A sale on credit with nothing paid shows a numeric 0 as its paid amount, not a blank.
        EXPECT_EQ(sheet.number(header + 2, 4), 0.0);
        EXPECT_EQ(sheet.text(header + 2, 5), QStringLiteral("completed"));
    }
}

TEST_F(ReportWorkbookTest, StockWorkbookKeepsPiecesWholeAndWeighedStockFractional) {
    ProductEntity pieces;
    pieces.id = QStringLiteral("p1");
    pieces.name = QStringLiteral("Çifte Kavrulmuş Lokum");
    pieces.category = QStringLiteral("Şekerleme");
    pieces.vat = 10;
    pieces.price = 45.9;
    pieces.quantity = 12;
    // Category and VAT rate stay unset here, which leads to the rate check at the end.
    ProductEntity weighed;
    weighed.id = QStringLiteral("p2");
    weighed.name = QStringLiteral("İç Fındık");
    weighed.price = 420;
    weighed.quantity = 2.5;
    DocumentExportService exports = service();
    const QString written = runTask(exports.exportStockReportExcel({pieces, weighed}));
    EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("korvala_stok_raporu_20250314.xlsx"));
    const ReadSheet sheet = readWorkbook(written);
    EXPECT_EQ(sheet.names, QStringList{QStringLiteral("Stok Envanteri")});
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("Tarih: 14.03.2025 10:30"));
    // The column titles are in row 3, so the products follow from row 4 in the order given.
    EXPECT_EQ(sheet.text(3, 5), QStringLiteral("Mevcut Stok"));
    EXPECT_EQ(sheet.text(4, 1), QStringLiteral("Çifte Kavrulmuş Lokum"));
    EXPECT_EQ(sheet.text(4, 2), QStringLiteral("Şekerleme"));
    EXPECT_EQ(sheet.number(4, 3), 10.0);
    EXPECT_DOUBLE_EQ(sheet.number(4, 4), 45.9);
    EXPECT_EQ(sheet.number(4, 5), 12.0);
    // No VAT rate is 0.
    EXPECT_EQ(sheet.number(5, 3), 0.0);
    EXPECT_EQ(sheet.number(5, 5), 2.5);
}

TEST_F(ReportWorkbookTest, SalesWorkbookBuiltOnTheWorkerShowsWalkInsAndOverpaymentAsNegativeDebt) {
    // The two sales fall on either side of midnight, so their printed dates must differ by a day.
    // The first is overpaid and has no customer; the second is part paid.
    const std::vector<SaleEntity> sales{
        reportSale(QStringLiteral("s1"), 100, 120, QStringLiteral("cash"), {}, Timestamp::fromLocal(2025, 3, 13, 23, 30)),
        reportSale(QStringLiteral("s2"), 250, 100, QStringLiteral("karma"), QStringLiteral("c-9"),
                   Timestamp::fromLocal(2025, 3, 14, 0, 30))};
    DocumentExportService exports = service();
    const QString written = runTask(exports.exportSalesReportExcel(sales, QStringLiteral("Bu Ay")));
    EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("korvala_satis_raporu_20250314.xlsx"));
    const ReadSheet sheet = readWorkbook(written);
    EXPECT_EQ(sheet.names, QStringList{QStringLiteral("Satis Raporu")});
    // The period label is printed as passed in; it does not filter the sales.
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("Donem: Bu Ay"));
    EXPECT_EQ(sheet.text(4, 4), QStringLiteral("Toplam Tutar (TL)"));
    EXPECT_EQ(sheet.text(4, 6), QStringLiteral("Kalan Borc (TL)"));
    EXPECT_EQ(sheet.text(5, 1), QStringLiteral("13.03.2025 23:30"));
    // A walk-in sale's customer cell is left blank.
    EXPECT_EQ(sheet.at(5, 2), nullptr);
    EXPECT_EQ(sheet.text(5, 3), QStringLiteral("Nakit"));
    // The remaining debt is total less paid and is not cut off at zero: 100 - 120 = -20 here, and
    // 250 - 100 = 150 in the next row.
    EXPECT_EQ(sheet.number(5, 6), -20.0);
    EXPECT_EQ(sheet.text(6, 1), QStringLiteral("14.03.2025 00:30"));
    EXPECT_EQ(sheet.text(6, 2), QStringLiteral("c-9"));
    EXPECT_EQ(sheet.number(6, 6), 150.0);
    EXPECT_EQ(sheet.text(6, 7), QStringLiteral("completed"));
}

TEST_F(ReportWorkbookTest, UnreadableDateFailsTheBuildWithItsText) {
    // The record holds dates as text, so a bad one can only come up while the workbook is built.
    // Filling the record by hand puts in a text that a `Timestamp` would not yield.
    SalesReportRecord record;
    record.dateRangeLabel = QStringLiteral("Bugün");
    record.sales.push_back({QStringLiteral("s1"), QStringLiteral("14/03/2025 10:00"), {}, QStringLiteral("cash"),
                            MoneyCents(100), MoneyCents(100), QStringLiteral("completed")});
    try {
        DocumentExportService::buildSalesReportExcel(record, folder(), now());
        // Reached only when the build did not throw. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "built";
    } catch (const StateError& error) {
        EXPECT_EQ(error.userMessage(), QStringLiteral("Tarih okunamadı: \"14/03/2025 10:00\""));
    }
}

TEST_F(ReportWorkbookTest, EmptyWorkbookIsRefusedAndLeavesNoFile) {
    try {
        // The empty braces are the workbook's bytes: nothing was built, yet a save is asked for.
        DocumentExportService::saveWorkbook(folder(), QStringLiteral("korvala_kdv_raporu_20250314.xlsx"), {});
        FAIL() << "saved";
    } catch (const StateError& error) {
        EXPECT_EQ(error.userMessage(), QStringLiteral("Excel dosyası oluşturulamadı: çalışma kitabı boş."));
    }
    // The refusal has to come before a file is created. A folder that does not exist lists as
    // empty too, so this holds whether or not it was made.
    EXPECT_TRUE(exportedFiles().isEmpty());
}

TEST_F(ReportWorkbookTest, SecondExportOfTheDayReplacesTheFirst) {
    DocumentExportService exports = service();
    const QString first = runTask(exports.exportStockReportExcel({}));
    ProductEntity product;
    product.id = QStringLiteral("p9");
    const QString second = runTask(exports.exportStockReportExcel({product}));
    // The name depends on report and day alone, so both exports get the same path. The first had
    // no products, so finding `p9` in row 4 shows that the second one's content took its place.
    EXPECT_EQ(first, second);
    EXPECT_EQ(exportedFiles(), QStringList{QStringLiteral("korvala_stok_raporu_20250314.xlsx")});
    EXPECT_EQ(readWorkbook(second).text(4, 0), QStringLiteral("p9"));
}

}  // namespace
}  // namespace korvala::testing
