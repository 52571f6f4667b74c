/*
 * Checks the end-of-day Z report from its figures to the printed slip. The first tests call
 * ZReportBuilder directly: build turns a day's report and the typed count into rows and a summary,
 * and sections turns the same input into titled blocks. The print tests drive the page by button
 * and shortcut, wait until isPrinting is false, and then read the queued jobs, the printed text
 * and the notices. Amounts are whole cents in the builder tests and lira with two decimals on
 * paper.
 */
#include <QRegularExpression>

#include "day_report_builder.h"
#include "page_fixture.h"
#include "presentation/controllers/z_report_builder.h"
#include "providers/settings_providers.h"

namespace korvala::testing {
namespace {

// Flattens the rows to "name count cents", so that a whole request compares as plain text.
QStringList rowTexts(const ZReportBuilder::Request& request) {
    QStringList rows;
    for (const CategoryRevenue& row : request.rows) {
        rows << QStringLiteral("%1 %2 %3").arg(row.categoryName).arg(row.count).arg(row.totalAmount.value());
    }
    return rows;
}

// The drawer rows by what is counted: typed wins over saved, an unreadable entry falls back to
// the saved count, and the difference names its side.
TEST(ZReportRows, CountedAmountAndItsDifference) {
    // These rows do not depend on the count, so they open each case's expected list; the tail
    // holds what the count adds.
    const QStringList head{QStringLiteral("Nakit Satış 2 184050"), QStringLiteral("Kredi Kartı 1 90000"),
                           QStringLiteral("Vadeli (Açık Hesap) 1 105950"), QStringLiteral("Siparis Teslimat 1 120000"),
                           QStringLiteral("Cari Tahsilat 1 30000"), QStringLiteral("Sabah Kasa Devri 1 25000"),
                           QStringLiteral("Kasa Giderleri (-) 1 8550"), QStringLiteral("Beklenen Kasa 1 290500")};
    struct Case {
        const char* name;
        const char* typed;
        std::optional<std::int64_t> saved;
        QStringList tail;
    };
    // The point groups thousands and the comma starts the decimals: "2.892,50" is 289250 cents,
    // and 290500 - 289250 leaves 1250 short. An equal count lands on the surplus side with 0.
    // "12a" cannot be read, so the saved 290000 counts and is 500 short. Without a typed or saved
    // count both rows are left out.
    const Case cases[] = {
        {"nothing counted", "", std::nullopt, {}},
        {"typed short by 12,50", "2.892,50", std::nullopt,
         {QStringLiteral("Fiili Sayim 1 289250"), QStringLiteral("Kasa Acigi (-) 1 1250")}},
        {"typed over by 3", "2908", std::nullopt, {QStringLiteral("Fiili Sayim 1 290800"), QStringLiteral("Kasa Fazlasi (+) 1 300")}},
        {"typed equal", "2.905", std::nullopt, {QStringLiteral("Fiili Sayim 1 290500"), QStringLiteral("Kasa Fazlasi (+) 1 0")}},
        {"unreadable typed, saved", "12a", 290000, {QStringLiteral("Fiili Sayim 1 290000"), QStringLiteral("Kasa Acigi (-) 1 500")}},
        {"typed beats saved", "2.910", 290000, {QStringLiteral("Fiili Sayim 1 291000"), QStringLiteral("Kasa Fazlasi (+) 1 500")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndOfDayReport report = busyDay();
        // Without a saved value the report stays as busyDay made it, with no count.
        if (c.saved) report.cashFlow.actualCash = MoneyCents(*c.saved);
        const ZReportBuilder::Request request = ZReportBuilder::build(report, QString::fromUtf8(c.typed), QDate(2025, 3, 10));
        EXPECT_EQ(rowTexts(request).join(u'|'), (head + c.tail).join(u'|'));
    }
}

TEST(ZReportRows, SummaryAndTheRowsOfAQuietDay) {
    const ZReportBuilder::Request busy = ZReportBuilder::build(busyDay(), {}, QDate(2025, 3, 10));
    EXPECT_EQ(busy.title, QStringLiteral("GÜN SONU"));
    // The four sales rows added up: 184050 + 90000 + 105950 + 120000 = 500000, from 2 + 1 + 1 + 1
    // = 5 sales. The 30000 collected on account is not revenue and stays out. The average basket
    // is 500000 / 5 = 100000.
    EXPECT_EQ(busy.summary.totalRevenue, MoneyCents(500000));
    EXPECT_EQ(busy.summary.totalSales, 5);
    EXPECT_EQ(busy.summary.totalDebt, MoneyCents(105950));
    EXPECT_EQ(busy.summary.cashCollected, MoneyCents(284050));
    EXPECT_EQ(busy.summary.cardCollected, MoneyCents(140000));
    // Cash and card together: 284050 + 140000 = 424050.
    EXPECT_EQ(busy.summary.totalCollected, MoneyCents(424050));
    EXPECT_EQ(busy.summary.averageBasket, MoneyCents(100000));
    EXPECT_EQ(busy.summary.range, DateRange::custom(QDate(2025, 3, 10), QDate(2025, 3, 10)));
    EXPECT_EQ(busy.summary.range.preset, DateRangePreset::custom);

    EndOfDayReport quiet;
    // The last line is for information: its one sale of 5000 must reach neither the rows nor the
    // number of sales. The payment lines at zero do keep their rows.
    quiet.paymentTypeLines = {paymentLine("Nakit Satış", 0, 0), paymentLine("Kredi Kartı", 0, 0),
                              paymentLine("Vadeli (Açık Hesap)", 0, 0),
                              paymentLine("Karma Satışlar (Bilgi)", 1, 5000)};
    const ZReportBuilder::Request request = ZReportBuilder::build(quiet, {}, QDate(2025, 3, 10));
    EXPECT_EQ(rowTexts(request), (QStringList{QStringLiteral("Nakit Satış 0 0"), QStringLiteral("Kredi Kartı 0 0"),
                                              QStringLiteral("Vadeli (Açık Hesap) 0 0"), QStringLiteral("Beklenen Kasa 1 0")}));
    // With no sales there is nothing to divide by, and the average has to come out as zero.
    EXPECT_EQ(request.summary.averageBasket, MoneyCents::zero);
    EXPECT_EQ(request.summary.totalSales, 0);
}

// The shop's day with a refund: 2 × 149,90 in cash, one brought back in cash, a card sale of
// 100,00. The refund is on paper once, in the net revenue and in the drawer, as on the page.
TEST(ZReportSections, ARefundDayLineByLine) {
    EndOfDayReport report;
    // The payment lines hold sales before refunds. 29980 + 10000 = 39980 gross, and 39980 - 14990
    // = 24990 net. The account line at zero gets no line in the sections.
    report.paymentTypeLines = {paymentLine("Nakit Satış", 1, 29980), paymentLine("Kredi Kartı", 1, 10000),
                               paymentLine("Vadeli (Açık Hesap)", 0, 0)};
    report.grossTotal = MoneyCents(39980);
    report.refundTotal = MoneyCents(14990);
    // The drawer expects 29980 - 14990 = 14990. The typed "150" is 15000 cents, so the count is 10
    // over. The card sale stays out of the drawer and has its own section.
    report.cashFlow.cashSales = MoneyCents(29980);
    report.cashFlow.cashRefunds = MoneyCents(14990);
    report.cashFlow.cardSales = MoneyCents(10000);
    // Puts titles and lines into one list in their order, with "* " before a total, so that order
    // and emphasis are checked along with the amounts.
    const auto text = [](const std::vector<DayReportSection>& sections) {
        QStringList lines;
        for (const DayReportSection& section : sections) {
            lines << section.title;
            for (const DayReportLine& line : section.lines) {
                lines << QStringLiteral("%1%2 %3").arg(line.isTotal ? QStringLiteral("* ") : QString(), line.label).arg(line.amount.value());
            }
        }
        return lines;
    };
    EXPECT_EQ(text(ZReportBuilder::sections(report, QStringLiteral("150"))).join(u'\n').toStdString(),
              QStringList({QStringLiteral("SATIŞLAR"), QStringLiteral("Nakit Satış (1) 29980"), QStringLiteral("Kredi Kartı (1) 10000"),
                           QStringLiteral("* Brüt Ciro 39980"), QStringLiteral("İadeler (-) 14990"),
                           QStringLiteral("* NET CİRO 24990"), QStringLiteral("KASA"), QStringLiteral("Nakit Satış 29980"),
                           QStringLiteral("Nakit İade (-) 14990"), QStringLiteral("* BEKLENEN KASA 14990"),
                           QStringLiteral("* Sayılan Kasa 15000"), QStringLiteral("* Kasa Fazlası (+) 10"),
                           QStringLiteral("KART (POS)"), QStringLiteral("* Kart Toplamı 10000")})
                  .join(u'\n')
                  .toStdString());
    EXPECT_EQ(ZReportBuilder::build(report, {}, QDate(2025, 3, 10)).summary.totalRevenue, report.netRevenue());
}

using ZReportPrintTest = EndOfDayPageTest;

// Each pattern matches one whole line of the printout, each below the one before; the
// amounts stand at the line's end.
void expectLinesInOrder(const QString& printout, const QStringList& patterns) {
    // The search resumes where the last match ended, at the end of that line, so one printed line
    // cannot satisfy two patterns. This is how "Nakit Satis" is found once under the sales and
    // once under the drawer.
    qsizetype at = 0;
    for (const QString& pattern : patterns) {
        // MultilineOption lets ^ and $ match at line breaks; without it they would mean the whole
        // printout.
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("^ *") + pattern + QStringLiteral(" *$"), QRegularExpression::MultilineOption)
                .match(printout, at);
        EXPECT_TRUE(found.hasMatch()) << "no line " << pattern.toStdString() << " after " << at << " in:\n"
                                      << printout.toStdString();
        // After a miss the position stays, so the patterns that follow are still checked from the
        // last line found.
        if (found.hasMatch()) at = found.capturedEnd();
    }
}

// The button's printout as the print store holds it and the printer prints it (its code page
// without Turkish letters folds them): the day's own report, section by section, with the typed count and its difference; no sale receipt's item
// table, customer or "Borc" line; nothing is saved by printing.
TEST_P(ZReportPrintTest, ThePrintoutIsTheDaysReportWithTheTypedCount) {
    seedDay();
    EndOfDayPage& page = openPage();
    typeInto(page.cashPanel()->countedField(), QStringLiteral("2.900"));
    // Taken after typing and before printing, so that a difference later can come only from the
    // print.
    const QStringList countsBefore = storedCounts();
    QTest::keyClick(&page, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isPrinting(); }, 60'000));
    EXPECT_EQ(shown_, QStringList{QStringLiteral("green Gün sonu raporu yazdırma kuyruğuna eklendi.")});
    const std::vector<Json> jobs = reportJobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The report travels in the job's document and leaves the item rows of a sale empty.
    EXPECT_TRUE(jobs[0]["items"].empty());
    EXPECT_EQ(jobs[0]["document"].value("reportDay", ""), "10.03.2025");
    const QString text = reportText();
    // The figures follow from the seeded day: 250.00 + 1840.50 - 85.50 = 2005.00 expected, and the
    // typed 2900.00 is 895.00 over. 1840.50 + 900.00 gives the 2740.50 of gross and, with no
    // refunds, of net revenue.
    expectLinesInOrder(text, {
        QStringLiteral(R"(\[ GUN SONU \(Z\) RAPORU \])"),
        QStringLiteral(R"(Rapor Gunu: +10\.03\.2025)"),
        QStringLiteral("SATISLAR"),
        QStringLiteral(R"(Nakit Satis \(1\) +1840\.50 TL)"),
        QStringLiteral(R"(Kredi Karti \(1\) +900\.00 TL)"),
        QStringLiteral(R"(Brut Ciro +2740\.50 TL)"),
        QStringLiteral(R"(NET CIRO +2740\.50 TL)"),
        QStringLiteral("KASA"),
        QStringLiteral(R"(Acilis \(Devir\) +250\.00 TL)"),
        QStringLiteral(R"(Nakit Satis +1840\.50 TL)"),
        QStringLiteral(R"(Kasa Giderleri \(-\) +85\.50 TL)"),
        QStringLiteral(R"(Yemek & Cay +85\.50 TL)"),
        QStringLiteral(R"(BEKLENEN KASA +2005\.00 TL)"),
        QStringLiteral(R"(Sayilan Kasa +2900\.00 TL)"),
        QStringLiteral(R"(Kasa Fazlasi \(\+\) +895\.00 TL)"),
        QStringLiteral(R"(KART \(POS\))"),
        QStringLiteral(R"(Kart Toplami +900\.00 TL)"),
    });
    // "Vadeli" is missing because the day has no sale on account and a zero line is not printed;
    // the other words belong to a sale receipt.
    for (const char* absent : {"Borc", "S.No", "GENEL TOPLAM", "Odenen", "Vadeli"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(absent))) << absent << " in:\n" << text.toStdString();
    }
    EXPECT_EQ(storedCounts(), countsBefore);
    EXPECT_TRUE(page.printButton()->isEnabled());
}

// One printout at a time: a second press while the first is prepared queues nothing.
TEST_P(ZReportPrintTest, ASecondPressWhilePrintingQueuesNothing) {
    seedDay();
    EndOfDayPage& page = openPage();
    page.printButton()->click();
    // The lock has to be on as soon as click returns, before the event loop turns, or the presses
    // below could slip in.
    EXPECT_TRUE(page.isPrinting());
    EXPECT_FALSE(page.printButton()->isEnabled());
    EXPECT_TRUE(page.whatsappButton()->isEnabled());
    // Calls the page directly, past the disabled button, so the page itself must refuse; the
    // shortcut tries the same from the keyboard.
    page.pressPrint();
    QTest::keyClick(&page, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isPrinting(); }, 60'000));
    // Gives a wrongly accepted second print time to leave its job or notice before they are
    // counted.
    settle();
    EXPECT_EQ(reportJobs().size(), 1u);
    EXPECT_EQ(shown_.size(), 1);
}

// Without settings there is no receipt header to print: nothing is queued and the button
// comes back.
TEST_P(ZReportPrintTest, NoSettingsQueueNothing) {
    seedDay();
    EndOfDayPage& page = openPage();
    // The page opens while the settings still load. Dropping the table would not touch settings
    // already read, so the provider is invalidated too and the next read meets the missing table.
    db().execute(QStringLiteral("DROP TABLE settings"));
    container().invalidate(settingsNotifierProvider.notifier);
    page.pressPrint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isPrinting(); }, 60'000));
    EXPECT_EQ(shown_, QStringList{QStringLiteral("red Ayarlar yüklenemedi.")});
    EXPECT_TRUE(reportJobs().empty());
    EXPECT_TRUE(page.printButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Files, ZReportPrintTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
