/*
 * Checks the exports from the figures behind the end-of-day workbook up to the file that is shared
 * and the notice shown for it. One plain test computes figures from hand-filled reports; the
 * others drive a reports page over a database and a fake cloud. There an export runs on after
 * exportReport() returns and ends as text in shares_, a path in sharedPaths_ and a coloured line
 * in shown_. exportOnce() clears, exports, waits and hands back the file to read.
 */
#include "app/reports_page/reports_page_fixture.h"
#include "presentation/pages/reports/reports_controls.h"

namespace korvala::testing {
namespace {

// Compares whole cells exactly and looks only at text cells. It serves checks where a line must be
// in the sheet but its cell does not matter.
bool hasText(const ReadSheet& sheet, const QString& text) {
    for (const auto& [row, cells] : sheet.rows) {
        for (const auto& [column, value] : cells) {
            if (value.type == XlsxValue::Type::text && value.text == text) return true;
        }
    }
    return false;
}

// The workbook's revenue is the end-of-day page's net, even when refunds take it to nothing;
// refunds stay apart from the expenses; no count, no count row.
TEST(EndOfDayExportFiguresRule, TheNetRevenueIsThePagesAndTheCountIsPassedOnlyWhenMade) {
    // The summary's revenue of 500.00 matches no figure expected below, so a result taken from it
    // instead of the report's net would fail.
    ReportSummary summary;
    summary.totalRevenue = MoneyCents(50000);
    summary.totalDebt = MoneyCents(12000);
    EndOfDayReport report;
    report.grossTotal = MoneyCents(30000);
    report.discountTotal = MoneyCents(1000);
    report.refundTotal = MoneyCents(29000);
    // Cash in is 200 + 10 + 20 + 30 = 260, without the opening 100. Expected cash adds the opening
    // and takes off what was paid out: 100 + 260 − 15 expenses − 5 cash refunds = 340.
    report.cashFlow.openingCash = MoneyCents(10000);
    report.cashFlow.cashSales = MoneyCents(20000);
    report.cashFlow.orderDepositCash = MoneyCents(1000);
    report.cashFlow.orderCollectionCash = MoneyCents(2000);
    report.cashFlow.accountCollectionCash = MoneyCents(3000);
    // Card refunds exceed card sales, 70 − 90 = −20. That part counts as 0, so the collections
    // stay at the 260 of cash and do not sink to 240.
    report.cashFlow.cardSales = MoneyCents(7000);
    report.cashFlow.cardRefunds = MoneyCents(9000);
    report.cashFlow.cashRefunds = MoneyCents(500);
    report.cashFlow.expensesTotal = MoneyCents(1500);
    report.orderBreakdown.openDebt = MoneyCents(4000);
    report.orderBreakdown.deliveredCount = 2;
    report.orderDeliveryTotal = MoneyCents(8000);
    report.receivables.collectedToday = MoneyCents(3500);
    // Three sale lines and the two delivered orders make the sales count of 5.
    report.saleLines.resize(3);
    EndOfDayExportFigures figures = endOfDayExportFigures(QDate(2025, 3, 10), summary, report, {});
    EXPECT_EQ(figures.totalRevenue, MoneyCents(0));  // 300 − 10 − 290, not the sales' own sum
    EXPECT_EQ(figures.cashIn, MoneyCents(26000));
    EXPECT_EQ(figures.totalCollections, MoneyCents(26000));  // the card part is never below zero
    EXPECT_EQ(figures.totalDebt, MoneyCents(12000));  // the period's, the delivered orders' debt in it
    EXPECT_EQ(figures.salesCount, 5);
    EXPECT_EQ(figures.cashExpenses, MoneyCents(1500));
    EXPECT_EQ(figures.cashRefunds, MoneyCents(500));
    EXPECT_EQ(figures.expectedCash, MoneyCents(34000));
    EXPECT_EQ(figures.accountCollections, MoneyCents(3500));
    EXPECT_EQ(figures.deliveredRevenue, MoneyCents(8000));
    EXPECT_FALSE(figures.countedCash);
    report.refundTotal = MoneyCents(0);
    report.cashFlow.actualCash = MoneyCents(33000);
    figures = endOfDayExportFigures(QDate(2025, 3, 10), summary, report, {});
    EXPECT_EQ(figures.totalRevenue, MoneyCents(29000));
    EXPECT_EQ(figures.countedCash, std::optional<MoneyCents>(MoneyCents(33000)));
}

class ReportExportPageTest : public ReportsPageTest {
protected:
    // The handler copies status and body, as it runs when the request comes in and these arguments
    // are gone. A second call for the same path has to change the answer; the loop over the cloud
    // cases depends on it.
    void cloudAnswers(int status, QByteArray body) {
        cloud_.route("GET", QStringLiteral("/api/v1/analytics/export"),
                     [status, body](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
                         ScriptedResponse response;
                         response.status = status;
                         response.headers = {{"Content-Type", "text/csv"}};
                         response.body = body;
                         return response;
                     });
    }
    void product() {
        db().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, category, vat, created_at, updated_at) "
                                    "VALUES ('p1', 'İç Fındık', 420, 12, 'Kuruyemiş', 10, '2025-01-01T00:00:00.000', "
                                    "'2025-01-01T00:00:00.000')"));
    }
    // Returns the path of the file just shared, or an empty string if none was. The check on
    // shares_ matters because sharedPaths_ is not cleared here: its last entry could belong to an
    // earlier export.
    QString exportOnce(ReportsPage& page, const QString& key) {
        shares_.clear();
        shown_.clear();
        page.exportReport(key);
        EXPECT_TRUE(waitExported(page));
        settle();
        return shares_.isEmpty() ? QString() : sharedPaths_.last();
    }
};

TEST_P(ReportExportPageTest, EachWorkbookIsWrittenReadBackAndSharedUnderItsSubject) {
    seedDay();
    product();
    ReportsPage& page = openReports();
    page.selectEodDate(QDate(2025, 3, 10));

    // The end-of-day file is named after the chosen day, 20250310; the sales, VAT and stock files
    // below carry the pinned clock's day, 20250311.
    QString written = exportOnce(page, QStringLiteral("end_of_day"));
    EXPECT_EQ(shares_, QStringList{QStringLiteral("Gün Sonu Raporu - 10.03.2025|korvala_gun_sonu_20250310.xlsx")});
    ReadSheet sheet = readWorkbook(written);
    EXPECT_DOUBLE_EQ(sheet.number(sheet.rowOf(QStringLiteral("Toplam Ciro:")), 1), 2740.5);
    EXPECT_DOUBLE_EQ(sheet.number(sheet.rowOf(QStringLiteral("Toplam Tahsilat:")), 1), 2740.5);
    EXPECT_DOUBLE_EQ(sheet.number(sheet.rowOf(QStringLiteral("Sabah Kasa Devri (Açılış):")), 1), 250.0);
    EXPECT_DOUBLE_EQ(sheet.number(sheet.rowOf(QStringLiteral("Kasa Giderleri:")), 1), 85.5);
    EXPECT_DOUBLE_EQ(sheet.number(sheet.rowOf(QStringLiteral("Beklenen Kasa Nakit:")), 1), 2005.0);
    EXPECT_EQ(sheet.rowOf(QStringLiteral("Sayılan Kasa Nakit:")), -1);  // no count saved that day
    // The notice names where the file went, whatever the desktop showed.
    EXPECT_EQ(shown_, QStringList{QStringLiteral("green Rapor kaydedildi: ") + written});

    // The sales and VAT workbooks take the period of the sales tab, whatever tab is shown.
    written = exportOnce(page, QStringLiteral("sales"));
    EXPECT_EQ(shares_, QStringList{QStringLiteral("Bu Ay Satış Raporu|korvala_satis_raporu_20250311.xlsx")});
    sheet = readWorkbook(written);
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("Donem: Bu Ay"));
    // The two rows are added up, so the check holds in whichever order they are written.
    EXPECT_EQ(sheet.number(5, 4) + sheet.number(6, 4), 2740.5);

    page.selectRange(DateRange::custom(QDate(2025, 3, 10), QDate(2025, 3, 10)));
    exportOnce(page, QStringLiteral("sales"));
    EXPECT_EQ(shares_, QStringList{QStringLiteral("Özel Aralık Satış Raporu|korvala_satis_raporu_20250311.xlsx")});

    written = exportOnce(page, QStringLiteral("vat"));
    EXPECT_EQ(shares_, QStringList{QStringLiteral("KDV Matrah Raporu|korvala_kdv_raporu_20250311.xlsx")});
    sheet = readWorkbook(written);
    EXPECT_EQ(sheet.names, QStringList{QStringLiteral("KDV Raporu")});
    EXPECT_TRUE(hasText(sheet, QStringLiteral("Dönem: 10.03.2025 - 10.03.2025")));

    written = exportOnce(page, QStringLiteral("stock"));
    EXPECT_EQ(shares_, QStringList{QStringLiteral("Stok Raporu|korvala_stok_raporu_20250311.xlsx")});
    EXPECT_EQ(readWorkbook(written).text(4, 1), QStringLiteral("İç Fındık"));

    // A key that names no report must not leave the page busy either, or exportOnce() would run
    // into its time limit.
    exportOnce(page, QStringLiteral("unknown"));
    EXPECT_TRUE(shares_.isEmpty());
    EXPECT_TRUE(shown_.isEmpty());
}

// A counted day shows the count; the end-of-day export keeps the day of the first tab.
TEST_P(ReportExportPageTest, ACountedDayCarriesItsCountAndDifference) {
    seedDay();
    // 2000.00 counted against 2005.00 expected gives the −5.00 read below.
    actions().saveCount(MoneyCents(200000), at(10, 20), MoneyCents(200500), MoneyCents(25000));
    ReportsPage& page = openReports();
    page.selectEodDate(QDate(2025, 3, 10));
    page.setCurrentTab(2);
    const ReadSheet sheet = readWorkbook(exportOnce(page, QStringLiteral("end_of_day")));
    EXPECT_DOUBLE_EQ(sheet.number(sheet.rowOf(QStringLiteral("Sayılan Kasa Nakit:")), 1), 2000.0);
    EXPECT_DOUBLE_EQ(sheet.number(sheet.rowOf(QStringLiteral("Kasa Farkı:")), 1), -5.0);
}

TEST_P(ReportExportPageTest, TheCloudItemsFollowTheSignIn) {
    ReportsPage& page = openReports();
    const QStringList workbooks{QStringLiteral("end_of_day"), QStringLiteral("sales"), QStringLiteral("stock"),
                                QStringLiteral("vat")};
    EXPECT_EQ(page.exportMenu()->keys(), workbooks);
    signInToCloud();
    const QStringList signedIn = workbooks + QStringList{QString(), QStringLiteral("cloud_sales"),
                                                         QStringLiteral("cloud_products"), QStringLiteral("cloud_debtors")};
    EXPECT_EQ(page.exportMenu()->keys(), signedIn);
    // The token lives in the client, outside the providers, so authProvider is invalidated to have
    // the sign-in state read again.
    client_->setJwtToken(std::nullopt);
    container().invalidate(authProvider);
    settle();
    EXPECT_EQ(page.exportMenu()->keys(), workbooks);
}

// The cloud's file is shared only when it came whole; any failure is one red notice.
TEST_P(ReportExportPageTest, CloudReportsShareOnlyADownloadedFile) {
    signInToCloud();
    ReportsPage& page = openReports();
    // These bytes above 0x7F are not valid UTF-8, so a save that decoded them as text would alter
    // them. A hex escape runs on while hex digits follow; here a backslash or a "t" ends each one,
    // and edited text must keep that.
    const QByteArray latin1("M\xFC\x9Fteri;Bor\xE7\r\n");
    // An empty share marks a case that must fail, and then notice is compared. Otherwise share is
    // the start of the expected entry and notice is not read.
    struct Case {
        const char* name;
        const char* key;
        int status;
        QByteArray body;
        QString share;
        QString notice;
    };
    const Case cases[] = {
        {"debtors", "cloud_debtors", 200, latin1, QStringLiteral("Bulut Raporu - debtors|report-debtors-"), {}},
        {"server error", "cloud_sales", 500, R"({"error":"boom"})", {},
         QStringLiteral("red Rapor oluşturulamadı: ApiException: HTTP Request failed with status code 500 (Status: 500)")},
        {"empty download", "cloud_products", 200, QByteArray(), {},
         QStringLiteral("red Rapor oluşturulamadı: Bulut raporu boş geldi.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloudAnswers(c.status, c.body);
        const QString written = exportOnce(page, QString::fromLatin1(c.key));
        if (c.share.isEmpty()) {
            EXPECT_TRUE(shares_.isEmpty());
            EXPECT_EQ(shown_, QStringList{c.notice});
        } else {
            ASSERT_EQ(shares_.size(), 1);
            EXPECT_TRUE(shares_[0].startsWith(c.share)) << shares_[0].toStdString();
            QFile file(written);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.body);  // not UTF-8: saved as received
            EXPECT_EQ(shown_, QStringList{QStringLiteral("green Rapor kaydedildi: ") + written});
        }
        // Success and failure must both release the flag and bring the menu back, or the next case
        // could not export.
        EXPECT_FALSE(page.isExporting());
        EXPECT_TRUE(page.exportMenu()->isVisible());
    }
}

// A download the repository names but that is not on the disk shares nothing.
class MissingDownload final : public ICloudAnalyticsRepository {
public:
    // Returns a path without making a file, so the failure arises only when the share step looks
    // for it. The type is taken by value, which keeps it alive in the coroutine's frame.
    QCoro::Task<QString> exportReportCsv(QString type) override { co_return QStringLiteral("/nonexistent/report-") + type + ".csv"; }
};

TEST_P(ReportExportPageTest, AMissingDownloadIsAFailureNotAShare) {
    std::vector<ProviderOverride> extra = overrides();
    // Index 2 is the cloud repository in the order overrides() fills its list, after the clock and
    // the API client. Reordering that list would remove another override here.
    extra.erase(extra.begin() + 2);
    extra.push_back(cloudAnalyticsRepositoryProvider.overrideWithValue(std::make_shared<MissingDownload>()));
    rebuild(std::move(extra));
    signInToCloud();
    ReportsPage& page = openReports();
    exportOnce(page, QStringLiteral("cloud_sales"));
    EXPECT_TRUE(shares_.isEmpty());
    EXPECT_EQ(shown_, QStringList{QStringLiteral("red Rapor oluşturulamadı: Paylasilacak dosya bulunamadı.")});
}

// One export at a time; a page closed mid-export still shares and shows nothing.
TEST_P(ReportExportPageTest, TheFlagHoldsOneExportAndAClosedPageSharesSilently) {
    seedDay();
    ReportsPage& page = openReports();
    page.selectEodDate(QDate(2025, 3, 10));
    // The call returns with the work still running, which is what lets the busy state be checked
    // on the next lines.
    page.exportReport(QStringLiteral("sales"));
    EXPECT_TRUE(page.isExporting());
    EXPECT_TRUE(page.exportBusy()->isVisibleTo(&page));
    EXPECT_FALSE(page.exportMenu()->isVisibleTo(&page));
    page.exportReport(QStringLiteral("stock"));  // ignored while the first runs
    ASSERT_TRUE(waitExported(page));
    settle();
    EXPECT_EQ(shares_.size(), 1);

    shares_.clear();
    shown_.clear();
    page.exportReport(QStringLiteral("end_of_day"));
    // This destroys the page, so the reference page dangles from here on. The wait therefore
    // watches shares_, not page.isExporting().
    reports_.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shares_.size() == 1; }, 60'000));
    settle();
    EXPECT_TRUE(shown_.isEmpty());
}

// TEST_P bodies run only through an instantiation. With one value, each runs once, on the legacy
// backend.
INSTANTIATE_TEST_SUITE_P(Files, ReportExportPageTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
