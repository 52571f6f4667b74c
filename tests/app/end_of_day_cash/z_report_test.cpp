#include "day_report_builder.h"
#include "page_fixture.h"
#include "presentation/controllers/z_report_builder.h"
#include "providers/settings_providers.h"

namespace korvala::testing {
namespace {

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
        if (c.saved) report.cashFlow.actualCash = MoneyCents(*c.saved);
        const ZReportBuilder::Request request = ZReportBuilder::build(report, QString::fromUtf8(c.typed), QDate(2025, 3, 10));
        EXPECT_EQ(rowTexts(request).join(u'|'), (head + c.tail).join(u'|'));
    }
}

TEST(ZReportRows, SummaryAndTheRowsOfAQuietDay) {
    const ZReportBuilder::Request busy = ZReportBuilder::build(busyDay(), {}, QDate(2025, 3, 10));
    EXPECT_EQ(busy.title, QStringLiteral("GÜN SONU"));
    EXPECT_EQ(busy.summary.totalRevenue, MoneyCents(500000));
    EXPECT_EQ(busy.summary.totalSales, 5);
    EXPECT_EQ(busy.summary.totalDebt, MoneyCents(105950));
    EXPECT_EQ(busy.summary.cashCollected, MoneyCents(284050));
    EXPECT_EQ(busy.summary.cardCollected, MoneyCents(140000));
    EXPECT_EQ(busy.summary.totalCollected, MoneyCents(424050));
    EXPECT_EQ(busy.summary.averageBasket, MoneyCents(100000));
    EXPECT_EQ(busy.summary.range, DateRange::custom(QDate(2025, 3, 10), QDate(2025, 3, 10)));
    EXPECT_EQ(busy.summary.range.preset, DateRangePreset::custom);

    EndOfDayReport quiet;
    quiet.paymentTypeLines = {paymentLine("Nakit Satış", 0, 0), paymentLine("Kredi Kartı", 0, 0),
                              paymentLine("Vadeli (Açık Hesap)", 0, 0),
                              paymentLine("Karma Satışlar (Bilgi)", 1, 5000)};
    const ZReportBuilder::Request request = ZReportBuilder::build(quiet, {}, QDate(2025, 3, 10));
    EXPECT_EQ(rowTexts(request), (QStringList{QStringLiteral("Nakit Satış 0 0"), QStringLiteral("Kredi Kartı 0 0"),
                                              QStringLiteral("Vadeli (Açık Hesap) 0 0"), QStringLiteral("Beklenen Kasa 1 0")}));
    EXPECT_EQ(request.summary.averageBasket, MoneyCents::zero);
    EXPECT_EQ(request.summary.totalSales, 0);
}

using ZReportPrintTest = EndOfDayPageTest;

// The button's printout as the print store holds it: the day of the file, the typed count, the
// time of queueing as its date; nothing is saved by printing.
TEST_P(ZReportPrintTest, ThePrintoutReachesThePrintStoreWithTheTypedCount) {
    seedDay();
    EndOfDayPage& page = openPage();
    typeInto(page.cashPanel()->countedField(), QStringLiteral("2.900"));
    const QStringList countsBefore = storedCounts();
    QTest::keyClick(&page, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isPrinting(); }, 60'000));
    EXPECT_EQ(shown_, QStringList{QStringLiteral("green Gün sonu raporu yazdırma kuyruğuna eklendi.")});
    const std::vector<Json> jobs = reportJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(rowsOf(jobs[0]).join(u'|'), (QStringList{QStringLiteral("Nakit Satış 1x1840.5=1840.5"),
                                           QStringLiteral("Kredi Kartı 1x900=900"),
                                           QStringLiteral("Vadeli (Açık Hesap) 0x0=0"),
                                           QStringLiteral("Sabah Kasa Devri 1x250=250"),
                                           QStringLiteral("Kasa Giderleri (-) 1x85.5=85.5"),
                                           QStringLiteral("Beklenen Kasa 1x2005=2005"),
                                           QStringLiteral("Fiili Sayim 1x2900=2900"),
                                           QStringLiteral("Kasa Fazlasi (+) 1x895=895")}).join(u'|'));
    const Json& document = jobs[0]["document"];
    EXPECT_EQ(document.value("number", ""), "GÜN SONU RAPORU");
    EXPECT_EQ(document.value("payment", ""), "Özel Aralık");
    EXPECT_EQ(document.value("notes", ""), "2 satış · Borç 0.00");
    EXPECT_DOUBLE_EQ(document.value("total", 0.0), 2740.5);
    EXPECT_EQ(storedCounts(), countsBefore);
    EXPECT_TRUE(page.printButton()->isEnabled());
}

// One printout at a time: a second press while the first is prepared queues nothing.
TEST_P(ZReportPrintTest, ASecondPressWhilePrintingQueuesNothing) {
    seedDay();
    EndOfDayPage& page = openPage();
    page.printButton()->click();
    EXPECT_TRUE(page.isPrinting());
    EXPECT_FALSE(page.printButton()->isEnabled());
    EXPECT_TRUE(page.whatsappButton()->isEnabled());
    page.pressPrint();
    QTest::keyClick(&page, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isPrinting(); }, 60'000));
    settle();
    EXPECT_EQ(reportJobs().size(), 1u);
    EXPECT_EQ(shown_.size(), 1);
}

// Without settings there is no receipt header to print: nothing is queued and the button
// comes back.
TEST_P(ZReportPrintTest, NoSettingsQueueNothing) {
    seedDay();
    EndOfDayPage& page = openPage();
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
