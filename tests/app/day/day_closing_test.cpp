#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>
#include <map>

#include "app/report_exports/report_exports_fixture.h"
#include "config/number_formatting.h"
#include "config/router.h"
#include "day_closing_steps.h"
#include "day_driver.h"
#include "day_fixture.h"
#include "platform/documents/document_opener.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/pages/end_of_day_orders_and_receivables.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/pages/reports/receivables_tab.h"
#include "presentation/pages/reports_page.h"
#include "presentation/widgets/reports/sales_tab.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The closing of a day, worked out by hand.
//   Tea 87,40 a piece; hazelnut 240,00 a kilo.
//   Cash: 2 tea = 174,80 (200,00 handed over, 25,20 change). Card on the terminal: 750 g
//   hazelnut = 180,00. On account to Ayşe: 1 tea = 87,40. Ayşe pays 50,00 in cash on her page:
//   she owes 37,40.
//   The drawer opened with 100,00; tea for the shop, 35,50, paid out of it.
//   Expected cash: 100,00 + 174,80 + 50,00 - 35,50 = 289,30. Counted 285,00: short by 4,30.
//   Net revenue and the counter's total: 174,80 + 180,00 + 87,40 = 442,20.
//   Taken in: cash 174,80 + 50,00 = 224,80; with the card 404,80.
//   The month's sales: paid at the counter 174,80 + 180,00 = 354,80 of 442,20 (80 %); 147,40
//   a sale; three teas 262,20.
struct ClosingFigures {
    std::int64_t cashSaleCents = 17480;
    std::int64_t cardSaleCents = 18000;
    std::int64_t accountSaleCents = 8740;
    std::int64_t collectionCents = 5000;
    std::int64_t openingCents = 10000;
    std::int64_t expenseCents = 3550;
    std::int64_t expectedCents = 28930;
    std::int64_t countedCents = 28500;
    std::int64_t shortageCents = 430;
    std::int64_t netRevenueCents = 44220;
    std::int64_t cashInCents = 22480;
    std::int64_t takenCents = 40480;
    std::int64_t debtCents = 3740;
    int salesCount = 3;
    // This month on the sales tab: the day alone.
    std::int64_t paidOnSalesCents = 35480;
    std::int64_t averageCents = 14740;
    std::int64_t teaRevenueCents = 26220;
};
const ClosingFigures kClosing;

// Each pattern matches a whole line (or lines) of a printout, each after the one before.
void closingExpectInOrder(const QString& printout, const QStringList& patterns) {
    qsizetype at = 0;
    for (const QString& pattern : patterns) {
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("^ *") + pattern + QStringLiteral(" *$"), QRegularExpression::MultilineOption).match(printout, at);
        EXPECT_TRUE(found.hasMatch()) << "no " << pattern.toStdString() << " after " << at << " in the printout:\n" << printout.toStdString();
        if (found.hasMatch()) at = found.capturedEnd();
    }
}

QString closingMoney(std::int64_t cents) { return NumberFormatting::kurusToTurkishCurrency(cents); }

// The shop's share sheet stands in for the desktop: it is handed the folder that holds the
// exported file.
class DayClosingTest : public DayTest {
protected:
    void SetUp() override {
        hadTemp_ = qEnvironmentVariableIsSet("TMPDIR");
        previousTemp_ = qgetenv("TMPDIR");
        DayTest::SetUp();
        if (HasFatalFailure()) return;
        // The export folder lies below the temporary folder: this day's own.
        QDir().mkpath(dataPath(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(dataPath(QStringLiteral("tmp"))));
        DocumentOpener::setOpenUrlForTesting([this](const QUrl& url) {
            revealed_ << url.toLocalFile();
            return true;
        });
    }
    void TearDown() override {
        DayTest::TearDown();
        DocumentOpener::setOpenUrlForTesting({});
        if (hadTemp_) qputenv("TMPDIR", previousTemp_);
        else qunsetenv("TMPDIR");
    }

    bool hadTemp_ = false;
    QByteArray previousTemp_;
    QStringList revealed_;
};

TEST_P(DayClosingTest, TheDayIsCountedPrintedAndExported) {
    ASSERT_TRUE(startShopWithProducts());
    DayDriver& app = *app_;
    ASSERT_TRUE(app.addCustomerThroughForm(kCustomer));

    // The counter: cash with change, card on the terminal, one tea on account.
    ASSERT_NE(app.openCounter(), nullptr);
    app.scan(kTeaBarcode);
    app.scan(kTeaBarcode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.cartLines().join(u' ') == kTeaBarcode + QStringLiteral("=2"); }, 60'000));
    const std::size_t before = app.sales().size();
    const std::optional<DayDriver::CashShown> shown = app.payCashShowingChange(QStringLiteral("200"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->changeCents, 2520);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.sales().size() == before + 1; }, 60'000));
    ASSERT_TRUE(app.awaitIdleCounter());

    app.scan(kHazelnutBarcode);
    ASSERT_TRUE(app.takeStableWeight([this] { scale_->send(kScaleReading); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.cartLines().join(u' ') == kHazelnutBarcode + QStringLiteral("=750"); }, 60'000));
    const std::optional<SaleEntity> cardSale = app.payExactly(RoadDriver::PayWith::card);
    ASSERT_TRUE(cardSale);
    EXPECT_EQ(qRound64(cardSale->totalAmount * 100), kClosing.cardSaleCents);

    app.scan(kTeaBarcode);
    ASSERT_TRUE(app.chooseCounterCustomer(kCustomerName));
    QPushButton* onAccount = app.payButton(QStringLiteral("VADELİ"));
    ASSERT_NE(onAccount, nullptr);
    QTest::mouseClick(onAccount, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.sales().size() == before + 3; }, 60'000));
    ASSERT_TRUE(app.awaitIdleCounter());
    std::int64_t soldCents = 0;
    for (const SaleEntity& sale : app.sales()) soldCents += qRound64(sale.totalAmount * 100);
    EXPECT_EQ(soldCents, kClosing.cashSaleCents + kClosing.cardSaleCents + kClosing.accountSaleCents);
    ASSERT_TRUE(app.collect(kCustomerName, QStringLiteral("50"), true));
    ASSERT_TRUE(app.backToTab());
    const int countReceipts = 4;
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobFiles(QStringLiteral("printer-jobs"), QStringLiteral(".txt")).size() >= countReceipts; }, 60'000));

    // Step 7: the day's cash page, from the header's "Kasa & Raporlar".
    EndOfDayPage* endOfDay = app.openEndOfDay();
    ASSERT_NE(endOfDay, nullptr);
    auto* reports = qobject_cast<ReportsPage*>(app.currentPage());
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->currentTab(), 0);
    app.shot(QStringLiteral("70_end_of_day_open"));
    EndOfDayCashPanel* cash = endOfDay->cashPanel();
    ASSERT_TRUE(closingSetOpeningCash(app, *endOfDay, QStringLiteral("100")));
    EXPECT_TRUE(cash->openingButton()->text().startsWith(closingMoney(kClosing.openingCents))) << cash->openingButton()->text().toStdString();
    ASSERT_TRUE(closingAddExpense(app, *endOfDay, QStringLiteral("Yemek & Çay"), QStringLiteral("35,50"), QStringLiteral("Çay ocağı")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cash->expectedLabel()->text() == closingMoney(kClosing.expectedCents); }, 60'000))
        << cash->expectedLabel()->text().toStdString();
    ASSERT_TRUE(closingSaveCount(app, *endOfDay, QStringLiteral("285,00")));
    EXPECT_EQ(cash->bannerText()->text(), QStringLiteral("Kasa açığı var"));
    EXPECT_EQ(cash->bannerAmount()->text(), QStringLiteral("-") + closingMoney(kClosing.shortageCents));
    EXPECT_TRUE(QTest::qWaitFor([&] { return endOfDay->pill()->text().contains(QStringLiteral("Sayım Kaydedildi")); }, 60'000))
        << endOfDay->pill()->text().toStdString();
    app.shot(QStringLiteral("72_cash_counted"));

    // The page's figures: the headline tiles, the payment split, what customers owe.
    const QStringList page = closingShownTexts(endOfDay);
    for (const std::int64_t cents : {kClosing.netRevenueCents, kClosing.expectedCents, kClosing.cardSaleCents, kClosing.debtCents}) {
        EXPECT_TRUE(page.contains(closingMoney(cents))) << closingMoney(cents).toStdString() << " not in " << page.join(u'|').toStdString();
    }
    EXPECT_EQ(endOfDay->paymentBreakdown()->totalLabel()->text(), closingMoney(kClosing.netRevenueCents));
    EXPECT_EQ(endOfDay->activity()->text(), QStringLiteral("3 satış · 1 tahsilat"));

    // The Z printout at the receipt printer.
    ASSERT_TRUE(closingPrintZReport(app, *endOfDay));
    QStringList printed;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        printed = jobFiles(QStringLiteral("printer-jobs"), QStringLiteral(".txt"));
        return printed.size() > countReceipts;
    }, 60'000)) << printed.size() << " receipts printed";
    QFile zFile(printed.last());
    ASSERT_TRUE(zFile.open(QIODevice::ReadOnly));
    const QString z = QString::fromUtf8(zFile.readAll());
    // The printer's code page has no Turkish letters: the lines come folded. The day's own
    // report, section by section, down to the count and its shortage; no item table.
    closingExpectInOrder(z, {R"(\[ GUN SONU \(Z\) RAPORU \])", R"(SATISLAR)", R"(Nakit Satis \(1\) +174\.80 TL)",
                             R"(Kredi Karti \(1\) +180\.00 TL)", R"(Vadeli \(Acik Hesap\) \(1\) +87\.40 TL)",
                             R"(Brut Ciro +442\.20 TL)", R"(NET CIRO +442\.20 TL)", R"(KASA)", R"(Acilis \(Devir\) +100\.00 TL)",
                             R"(Nakit Satis +174\.80 TL)", R"(Cari Tahsilat +50\.00 TL)", R"(Kasa Giderleri \(-\) +35\.50 TL)",
                             R"(BEKLENEN KASA +289\.30 TL)", R"(Sayilan Kasa +285\.00 TL)", R"(Kasa Acigi \(-\) +4\.30 TL)",
                             R"(KART \(POS\))", R"(Kart Toplami +180\.00 TL)"});
    EXPECT_FALSE(z.contains(QStringLiteral("GENEL TOPLAM"))) << z.toStdString();

    // The report by WhatsApp to the shop's own number, through the cloud.
    QString message;
    ASSERT_TRUE(closingSendWhatsApp(app, *endOfDay, message));
    Json reported;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const Json& event : cloudWhatsAppEvents(dataPath(QStringLiteral("cloud.sqlite")))) {
            if (jsonString(event, "event_key") == QLatin1String("end_of_day_summary")) reported = event;
        }
        return !reported.is_null();
    }, 60'000)) << "no end-of-day report reached the cloud";
    EXPECT_EQ(jsonString(reported, "fallback_body"), message);
    EXPECT_EQ(QString(jsonString(reported, "recipient")).remove(u' '), QString(kShop.phone).remove(u' '));
    // Money with a point and no grouping, the count's shortage named; the expense is dated with
    // its day, so it is the oldest movement.
    const QStringList whatsappLines = {
        QStringLiteral("🏢 İşletme: ") + kShop.businessName,
        QStringLiteral("▫️ Net Hasılat: ₺442.20"),
        QStringLiteral("▫️ Kredi Kartı / POS: ₺180.00"),
        QStringLiteral("▫️ Vadeli: ₺87.40"),
        QStringLiteral("▫️ Sabah Kasa Devri: ₺100.00"),
        QStringLiteral("▫️ Günlük Nakit Girişi: ₺224.80"),
        QStringLiteral("▫️ Kasadan Çıkan (Gider/İade): ₺35.50"),
        QStringLiteral("▫️ *Kasada Olması Gereken:* *₺289.30*"),
        QStringLiteral("▫️ *Fiziki Sayılan Nakit:* *₺285.00*"),
        QStringLiteral("▫️ Fark Durumu: -₺4.30 (Kasa Açığı)"),
        QStringLiteral("*Günlük hareket dökümü*"),
        QStringLiteral("Cari Tahsilat · ") + kCustomerName + QStringLiteral(" · ₺50.00"),
        QStringLiteral("Tezgah Satışı · ") + kCustomerName + QStringLiteral(" · ₺87.40"),
        QStringLiteral("00:00 · Kasa Gideri (Yemek & Çay) · Kasa Çıkışı · ₺35.50"),
    };
    qsizetype next = 0;
    for (const QString& line : whatsappLines) {
        const qsizetype found = message.indexOf(line, next);
        EXPECT_GE(found, 0) << "no " << line.toStdString() << " in order in the report:\n" << message.toStdString();
        if (found >= 0) next = found + line.size();
    }
    EXPECT_EQ(message.count(QStringLiteral("Tezgah Satışı · ")), kClosing.salesCount);

    // The day's workbook through the export menu, as the share sheet is handed it.
    ASSERT_TRUE(closingExport(app, *reports, QStringLiteral("Gün sonu raporu")));
    ASSERT_EQ(revealed_.size(), 1) << revealed_.join(u'|').toStdString();
    const QString workbook = QDir(revealed_[0]).filePath(QStringLiteral("korvala_gun_sonu_") +
                                                         endOfDay->selectedDate().toString(QStringLiteral("yyyyMMdd")) +
                                                         QStringLiteral(".xlsx"));
    ASSERT_TRUE(QFile::exists(workbook)) << workbook.toStdString();
    const ReadSheet sheet = readWorkbook(workbook);
    EXPECT_EQ(sheet.text(0, 0), QStringLiteral("GÜN SONU (Z) RAPORU"));
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("Tarih: ") + endOfDay->selectedDate().toString(QStringLiteral("dd.MM.yyyy")));
    const std::vector<std::pair<const char*, std::int64_t>> cells = {
        {"Toplam Ciro:", kClosing.netRevenueCents},
        {"Toplam Tahsilat:", kClosing.takenCents},
        {"Toplam Veresiye Borç:", kClosing.accountSaleCents},
        {"Toplam Satış Adedi:", kClosing.salesCount * 100},
        {"Sabah Kasa Devri (Açılış):", kClosing.openingCents},
        {"Gün İçi Nakit Girişi:", kClosing.cashInCents},
        {"Cari Tahsilatlar:", kClosing.collectionCents},
        {"Kasa Giderleri:", kClosing.expenseCents},
        {"Beklenen Kasa Nakit:", kClosing.expectedCents},
        {"Sayılan Kasa Nakit:", kClosing.countedCents},
        {"Kasa Farkı:", -kClosing.shortageCents},
        {"Teslim Edilen Sipariş Adedi:", 0},
        {"Teslim Edilen Sipariş Cirosu:", 0},
    };
    for (const auto& [label, cents] : cells) {
        const int row = sheet.rowOf(QString::fromUtf8(label));
        EXPECT_GE(row, 0) << label;
        EXPECT_EQ(qRound64(sheet.number(row, 1) * 100), cents) << label;
    }
    // The day's sales listed under the figures, each with its payment and what was paid.
    const int listed = sheet.rowOf(QStringLiteral("Satış ID"));
    ASSERT_GE(listed, 0);
    QStringList sold;
    for (int row = listed + 1; sheet.at(row, 0); ++row) {
        sold << QStringLiteral("%1 %2/%3").arg(sheet.text(row, 2)).arg(qRound64(sheet.number(row, 3) * 100)).arg(qRound64(sheet.number(row, 4) * 100));
    }
    sold.sort();
    // Each engine stores its own method words; the workbook shows the Turkish names on both.
    EXPECT_EQ(sold, (QStringList{QStringLiteral("Kredi Kartı 18000/18000"), QStringLiteral("Nakit 17480/17480"),
                                 QStringLiteral("Vadeli 8740/0")}))
        << sold.join(u'|').toStdString();
    app.shot(QStringLiteral("74_exported"));

    // The other workbooks of the menu: this month's sales and VAT, and the stock as it stands.
    //   VAT: both products carry 1 %: a base of 442,20 / 1,01 = 437,82 and 4,38 of tax.
    const auto exported = [&](const char* label, const QString& prefix) {
        EXPECT_TRUE(closingExport(app, *reports, QString::fromUtf8(label)));
        const QString file = QDir(revealed_.last()).filePath(prefix + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                                             QStringLiteral(".xlsx"));
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        return QFile::exists(file) ? readWorkbook(file) : ReadSheet{};
    };
    const auto cents = [](const ReadSheet& book, int row, int column) { return qRound64(book.number(row, column) * 100); };
    const ReadSheet salesBook = exported("Satış raporu", QStringLiteral("korvala_satis_raporu_"));
    EXPECT_EQ(salesBook.text(1, 0), QStringLiteral("Donem: Bu Ay"));
    QStringList salesRows;
    for (int row = salesBook.rowOf(QStringLiteral("Satis ID")) + 1; salesBook.at(row, 0); ++row) {
        salesRows << QStringLiteral("%1/%2/%3").arg(cents(salesBook, row, 4)).arg(cents(salesBook, row, 5)).arg(cents(salesBook, row, 6));
    }
    salesRows.sort();
    EXPECT_EQ(salesRows, (QStringList{QStringLiteral("17480/17480/0"), QStringLiteral("18000/18000/0"), QStringLiteral("8740/0/8740")}));
    const ReadSheet stockBook = exported("Stok raporu", QStringLiteral("korvala_stok_raporu_"));
    std::map<QString, double> stock;
    for (const auto& [row, cells] : stockBook.rows) {
        if (stockBook.isNumber(row, 5)) stock[stockBook.text(row, 1)] = stockBook.number(row, 5);
    }
    EXPECT_DOUBLE_EQ(stock[kTea.name], 17);
    EXPECT_DOUBLE_EQ(stock[kHazelnut.name], 49.25);
    const ReadSheet vatBook = exported("KDV matrah raporu", QStringLiteral("korvala_kdv_raporu_"));
    const int vatTotal = vatBook.rowOf(QStringLiteral("GENEL TOPLAM"));
    EXPECT_EQ(cents(vatBook, vatTotal, 1), 43782);
    EXPECT_EQ(cents(vatBook, vatTotal, 2), 438);
    EXPECT_EQ(cents(vatBook, vatTotal, 3), kClosing.netRevenueCents);
    EXPECT_EQ(revealed_.size(), 4);

    // The other tabs the day touches: this month's sales, then what customers owe.
    ASSERT_TRUE(closingShowTab(*reports, 1, closingMoney(kClosing.netRevenueCents)));
    // The daily bars grow in for a moment.
    QTest::qWait(700);
    app.shot(QStringLiteral("75_sales_tab"));
    const QStringList sales = closingShownTexts(reports->tabView()->currentWidget());
    const QStringList salesShown = {
        QStringLiteral("3 tamamlanan satış"),
        closingMoney(kClosing.paidOnSalesCents),
        QStringLiteral("Nakit: %1 · Kart: %2").arg(closingMoney(kClosing.cashSaleCents), closingMoney(kClosing.cardSaleCents)),
        closingMoney(kClosing.accountSaleCents),
        QStringLiteral("%80 tahsilat · 1 yeni cari"),
        closingMoney(kClosing.averageCents),
        QStringLiteral("3 işlem · %100,0"),
        closingMoney(kClosing.teaRevenueCents),
        QStringLiteral("3 adet"),
        QStringLiteral("0,75 kg"),
    };
    for (const QString& text : salesShown) {
        EXPECT_TRUE(sales.contains(text)) << text.toStdString() << " not in " << sales.join(u'|').toStdString();
    }
    // "X Raporu" of the month at the receipt printer.
    const qsizetype printedBefore = jobFiles(QStringLiteral("printer-jobs"), QStringLiteral(".txt")).size();
    QTest::mouseClick(reports->salesTab()->printButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobFiles(QStringLiteral("printer-jobs"), QStringLiteral(".txt")).size() > printedBefore; }, 60'000))
        << "no X report printed";
    QFile xFile(jobFiles(QStringLiteral("printer-jobs"), QStringLiteral(".txt")).last());
    ASSERT_TRUE(xFile.open(QIODevice::ReadOnly));
    // The month's one category: three sales, 442,20.
    closingExpectInOrder(QString::fromUtf8(xFile.readAll()),
                         {R"(S\.No: #X RAPORU .*)", R"(Not\.: 3 satis +Borc 87\.40)", R"(3 +Kuruyemis +147\.40 +442\.20)",
                          R"(GENEL TOPLAM +442\.20 TL)", R"(Odenen \(Bu Ay\): +354\.80 TL)"});

    ASSERT_TRUE(closingShowTab(*reports, 2, kCustomerName));
    app.shot(QStringLiteral("76_receivables_tab"));
    // Both files age what the customer owes now: the collection pays off part of the sale.
    const std::int64_t agedCents = kClosing.debtCents;
    const QStringList owed = closingShownTexts(reports->tabView()->currentWidget());
    EXPECT_EQ(owed.count(closingMoney(agedCents)), 3) << owed.join(u'|').toStdString();
    EXPECT_TRUE(owed.contains(QStringLiteral("◉  1 borçlu cari"))) << owed.join(u'|').toStdString();

    // "Giden Mesajlar" over the reports page; Esc goes back to it.
    QTest::mouseClick(reports->receivablesTab()->messagesButton(), Qt::LeftButton);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/reports/messages")));
    QTest::qWait(300);
    app.shot(QStringLiteral("77_outgoing_messages"));
    QWidget* messages = app.currentPage();
    messages->setFocus();
    QTest::keyClick(messages, Qt::Key_Escape);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/reports")));

    // With the cloud gone the WhatsApp report falls back to the share sheet: the same text in
    // a file of the day.
    ASSERT_TRUE(closingShowTab(*reports, 0, closingMoney(kClosing.expectedCents)));
    cloud_.reset();
    const qsizetype sharedBefore = revealed_.size();
    QString offline;
    ASSERT_TRUE(closingSendWhatsApp(app, *endOfDay, offline));
    ASSERT_EQ(revealed_.size(), sharedBefore + 1);
    QFile fallback(QDir(revealed_.last()).filePath(QStringLiteral("gun_sonu_raporu_") +
                                                    endOfDay->selectedDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt")));
    ASSERT_TRUE(fallback.open(QIODevice::ReadOnly)) << fallback.fileName().toStdString();
    EXPECT_EQ(QString::fromUtf8(fallback.readAll()), offline);
    EXPECT_TRUE(offline.contains(QStringLiteral("▫️ Fark Durumu: -₺4.30 (Kasa Açığı)")));

    // The page's own way back, pushed over the counter as it was.
    ASSERT_TRUE(reports->backButton()->isVisible());
    QTest::mouseClick(reports->backButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.container().read(routerProvider)->canPop(); }, 60'000)) << app.location().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, DayClosingTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
