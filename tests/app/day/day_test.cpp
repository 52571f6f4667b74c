#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <iostream>

#include "app/road/road_fixture.h"
#include "day_closing_steps.h"
#include "day_driver.h"
#include "day_fixture.h"
#include "config/number_formatting.h"
#include "domain/printing/printing_repository.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/printing/tspl_product_label_renderer.h"
#include "infrastructure/repositories/repository_sql.h"
#include "domain/repositories/i_product_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/cash_count_model.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/pages/end_of_day_orders_and_receivables.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/pages/sales_page.h"
#include "providers/core_next_providers.h"
#include "providers/printing_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "support/escpos_text.h"
#include "support/fake_terminal_bridge.h"
#include "support/standin_process.h"
#include "support/test_paths.h"
#include "support/tspl_dump.h"

namespace korvala::testing {
namespace {

// The day's figures, worked out by hand.
//   Tea 87,40 a piece, 20 in stock; hazelnut 240,00 a kilo, 50 kg in stock.
//   Sale 1, cash: 2 tea = 174,80; 200,00 handed over, 25,20 change.
//   Sale 2, card on the terminal: 750 g hazelnut = 180,00.
//   Sale 3, on account to Ayşe: 1 tea = 87,40; her debt 87,40.
//   Collection from Ayşe, cash: 50,00; her debt 37,40.
//   Instalment plan for Ayşe: 300,00 in 3 of 100,00; her debt 337,40.
//   First instalment, cash: 100,00; her debt 237,40.
//   Stock at the end: tea 20 - 2 - 1 = 17; hazelnut 50 - 0,75 = 49,25.
//   Cash taken: 174,80 + 50,00 + 100,00 = 324,80; by card 180,00.
//   The day's sales: 174,80 + 180,00 + 87,40 = 442,20.
struct DayFigures {
    std::int64_t cashSaleCents = 17480;
    std::int64_t changeCents = 2520;
    std::int64_t cardSaleCents = 18000;
    std::int64_t accountSaleCents = 8740;
    std::int64_t debtAfterSaleCents = 8740;
    std::int64_t debtAfterCollectionCents = 3740;
    std::int64_t debtAfterPlanCents = 33740;
    std::int64_t debtAtDayEndCents = 23740;
    double teaStock = 17;
    double hazelnutStock = 49.25;
    std::int64_t cashTakenCents = 32480;
    std::int64_t daySalesCents = 44220;
};
const DayFigures kDay;

TEST_P(DayTest, FromRegistrationToTheFirstInstalment) {
    // Step 1: the shop registers, signs out and in again, and sets up its two products.
    DayDriver& app = startApp();
    const bool isCore = app.container().read(saleRepositoryProvider) == app.container().read(coreNextSaleRepositoryProvider);
    EXPECT_EQ(isCore, GetParam() == Engine::core);
    ASSERT_TRUE(app.registerShop(kShop));
    ASSERT_TRUE(app.signOut());
    ASSERT_TRUE(app.signIn(kShop.email, kShop.password));

    ASSERT_TRUE(app.addProductThroughForm(kTea, kCategory));
    ASSERT_TRUE(app.addProductThroughForm(kHazelnut, kCategory));
    const std::optional<ProductEntity> tea = app.container().read(productRepositoryProvider)->findById(kTeaBarcode);
    const std::optional<ProductEntity> hazelnut = app.container().read(productRepositoryProvider)->findById(kHazelnutBarcode);
    ASSERT_TRUE(tea && hazelnut);
    EXPECT_EQ(tea->name, kTea.name);
    EXPECT_EQ(tea->priceCents(), 8740);
    EXPECT_EQ(tea->quantity, 20);
    EXPECT_EQ(tea->category, kCategory);
    EXPECT_EQ(hazelnut->saleType, QStringLiteral("weighed"));
    EXPECT_EQ(hazelnut->unit, QStringLiteral("kg"));
    EXPECT_EQ(hazelnut->priceCents(), 24000);
    EXPECT_EQ(hazelnut->category, kCategory);
    app.shot(QStringLiteral("15_products"));

    // The tea's shelf label reaches the label printer: one TSPL label of the shop's size.
    ASSERT_TRUE(app.printShelfLabel(kTea.name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !jobFiles(QStringLiteral("label-jobs"), QStringLiteral(".txt")).isEmpty(); }, 60'000))
        << "no label reached the label printer\n" << labels_->errors().toStdString();
    app.shot(QStringLiteral("16_label_printed"));
    const QStringList labelJobs = jobFiles(QStringLiteral("label-jobs"), QStringLiteral(".bin"));
    ASSERT_EQ(labelJobs.size(), 1);
    QFile labelFile(labelJobs[0]);
    ASSERT_TRUE(labelFile.open(QIODevice::ReadOnly));
    const QByteArray label = labelFile.readAll();
    // One 50 x 30 mm label drawn as one picture at 203 dpi (384 dots wide printable).
    EXPECT_EQ(tsplCommands(label), (QStringList{QStringLiteral("SIZE 50 mm,30 mm"), QStringLiteral("GAP 2 mm,0 mm"),
                                                QStringLiteral("DENSITY 8"), QStringLiteral("DIRECTION 0"),
                                                QStringLiteral("REFERENCE 0,0"), QStringLiteral("CLS"),
                                                QStringLiteral("BITMAP 0,0,48,240,0,"), QStringLiteral("PRINT 1,1")}));
    // The job the products page queued names the tea as the form saved it, and what reached the
    // printer is that job's label, byte for byte.
    const std::vector<Json> labelRows = queryMaps(*app.container().read(printingDbGatewayProvider),
                                                  QStringLiteral("SELECT id FROM print_jobs WHERE kind = 'productLabel'"));
    ASSERT_EQ(labelRows.size(), 1u);
    const std::optional<PrintJobRecord> labelJob =
        app.container().read(printingRepositoryProvider)->getJob(jsonString(labelRows[0], "id"));
    ASSERT_TRUE(labelJob);
    const Json labelPayload = parseJson(labelJob->payloadJson);
    ASSERT_EQ(labelPayload.value("labels", Json::array()).size(), 1u);
    const Json& teaLabel = labelPayload["labels"][0];
    EXPECT_EQ(jsonString(teaLabel, "productName"), kTea.name);
    EXPECT_EQ(jsonString(teaLabel, "barcode"), kTeaBarcode);
    EXPECT_EQ(qRound64(teaLabel.value("price", 0.0) * 100), 8740);
    EXPECT_EQ(TsplProductLabelRenderer().render(*labelJob).bytes, label);
    QFile::copy(labelJobs[0].chopped(4) + QStringLiteral("-1.png"), buildPath(QStringLiteral("screens/day/16_shelf_label.png")));

    // Step 2: the customer, through the customer form.
    ASSERT_TRUE(app.addCustomerThroughForm(kCustomer));
    std::optional<CustomerEntity> customer;
    const bool isSaved = QTest::qWaitFor([&] {
        for (const CustomerEntity& known : app.container().read(customerRepositoryProvider)->findAll()) {
            if (known.name == kCustomerName) customer = known;
        }
        return customer.has_value();
    }, 60'000);
    ASSERT_TRUE(isSaved) << "the form saved no customer";
    app.shot(QStringLiteral("22_customers"));
    EXPECT_EQ(debtCents(customer->id), 0);

    // Step 3: the counter. Cash with change: two teas scanned, 200 lira handed over.
    ASSERT_NE(app.openCounter(), nullptr);
    app.scan(kTeaBarcode);
    app.scan(kTeaBarcode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.cartLines().join(u' ') == kTeaBarcode + QStringLiteral("=2"); }, 60'000))
        << app.cartLines().join(u' ').toStdString();
    const std::vector<SaleEntity> beforeCash = app.sales();
    const std::optional<DayDriver::CashShown> shown = app.payCashShowingChange(QStringLiteral("200"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->changeCents, kDay.changeCents);
    EXPECT_TRUE(shown->status.contains(QStringLiteral("25,20"))) << shown->status.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.sales().size() == beforeCash.size() + 1; }, 60'000));
    ASSERT_TRUE(app.awaitIdleCounter());
    std::optional<SaleEntity> cashSale;
    for (const SaleEntity& sale : app.sales()) {
        if (std::none_of(beforeCash.begin(), beforeCash.end(), [&](const SaleEntity& old) { return old.id == sale.id; })) cashSale = sale;
    }
    ASSERT_TRUE(cashSale);
    EXPECT_EQ(qRound64(cashSale->totalAmount * 100), kDay.cashSaleCents);
    EXPECT_EQ(cashSale->paymentMethod, QStringLiteral("cash"));

    // By card on the terminal: 750 g of hazelnut off the scale.
    app.scan(kHazelnutBarcode);
    ASSERT_TRUE(app.takeStableWeight([this] { scale_->send(kScaleReading); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.cartLines().join(u' ') == kHazelnutBarcode + QStringLiteral("=750"); }, 60'000))
        << app.cartLines().join(u' ').toStdString();
    app.shot(QStringLiteral("32_card_cart"));
    const std::optional<SaleEntity> cardSale = app.payExactly(RoadDriver::PayWith::card);
    ASSERT_TRUE(cardSale);
    EXPECT_EQ(qRound64(cardSale->totalAmount * 100), kDay.cardSaleCents);
    // Each engine names a card payment its own way.
    EXPECT_EQ(cardSale->paymentMethod, GetParam() == Engine::legacy ? QStringLiteral("card") : QStringLiteral("creditCard"));
    EXPECT_EQ(terminal_.chargeCount(cardSale->idempotencyKey.value_or(QString())), 1);

    // On account: one tea to Ayşe.
    app.scan(kTeaBarcode);
    ASSERT_TRUE(app.chooseCounterCustomer(kCustomerName));
    app.shot(QStringLiteral("33_account_cart"));
    const std::vector<SaleEntity> before = app.sales();
    QPushButton* onAccount = app.payButton(QStringLiteral("VADELİ"));
    ASSERT_NE(onAccount, nullptr);
    QTest::mouseClick(onAccount, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.sales().size() == before.size() + 1; }, 60'000));
    ASSERT_TRUE(app.awaitIdleCounter());
    std::int64_t accountSaleCents = 0;
    for (const SaleEntity& sale : app.sales()) {
        if (sale.customerId == customer->id) accountSaleCents += qRound64(sale.totalAmount * 100);
    }
    EXPECT_EQ(accountSaleCents, kDay.accountSaleCents);
    app.shot(QStringLiteral("34_after_account_sale"));
    EXPECT_EQ(debtCents(customer->id), kDay.debtAfterSaleCents);
    // Her sale and her new debt are told to her on WhatsApp through the cloud, once each; the
    // sales without a customer tell nobody.
    const auto noticesTo = [&](const char* eventKey) {
        std::vector<Json> found;
        for (const Json& event : cloudWhatsAppEvents(dataPath(QStringLiteral("cloud.sqlite")))) {
            if (jsonString(event, "event_key") == QLatin1String(eventKey)) found.push_back(event);
        }
        return found;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noticesTo("sale_created").empty() && !noticesTo("debt_created").empty(); }, 60'000))
        << "her notices never reached the cloud";
    for (const auto& [eventKey, line] : std::vector<std::pair<const char*, QString>>{
             {"sale_created", QStringLiteral("▫️ *Toplam Tutar:* *87,40 ₺*")},
             {"debt_created", QStringLiteral("▫️ *Güncel Toplam Bakiyeniz:* *87,40 ₺*")}}) {
        const std::vector<Json> notices = noticesTo(eventKey);
        ASSERT_EQ(notices.size(), 1u) << eventKey;
        EXPECT_EQ(jsonString(notices[0], "recipient"), QStringLiteral("+905321234567")) << eventKey;
        const QString body = jsonString(notices[0], "fallback_body");
        EXPECT_TRUE(body.contains(QStringLiteral("Sayın *AYŞE YILMAZ*"))) << body.toStdString();
        EXPECT_TRUE(body.split(u'\n').contains(line)) << eventKey << "\n" << body.toStdString();
    }

    // A collection on her page, an instalment plan, and its first instalment.
    ASSERT_TRUE(app.collect(kCustomerName, QStringLiteral("50"), true));
    EXPECT_EQ(debtCents(customer->id), kDay.debtAfterCollectionCents);
    ASSERT_TRUE(app.addInstalmentPlan(kCustomerName, QStringLiteral("300"), 3));
    EXPECT_EQ(debtCents(customer->id), kDay.debtAfterPlanCents);
    ASSERT_TRUE(app.collectFirstInstalment(kCustomerName));
    EXPECT_EQ(debtCents(customer->id), kDay.debtAtDayEndCents);
    app.shot(QStringLiteral("44_customer_after_instalment"));
    ASSERT_TRUE(app.backToTab());

    // The day's receipts at the receipt printer, in order, read back from what it printed.
    const std::vector<std::vector<const char*>> receipts = {
        {R"(2 x 87\.40 +174\.80)", R"(GENEL TOPLAM +174\.80 TL)", R"(Odenen \(Nakit\): +174\.80 TL)"},
        {R"(0\.75 x 240\.00 +180\.00)", R"(GENEL TOPLAM +180\.00 TL)", R"(Odenen \(Kart\): +180\.00 TL)"},
        {R"(Mus\.: AYSE YILMAZ)", R"(GENEL TOPLAM +87\.40 TL)", R"(Odenen \(Vadeli\): +0\.00 TL)", R"(Kalan Borc: +87\.40 TL)"},
        {R"(Mus\.: AYSE YILMAZ)", R"(Borc: +37\.40)", R"(Odenen \(Nakit\): +50\.00 TL)"},
        {R"(Taksitli Tutar: +300\.00 TL)", R"(Taksit Sayisi: +3 Taksit)", R"(1\. Taksit \(.+\) 100\.00 TL)",
         R"(3\. Taksit \(.+\) 100\.00 TL)"},
        {R"(Odenen Taksit: +1\. Taksit)", R"(Kalan Toplam Borc: +200\.00 TL)", R"(Odenen \(Nakit\): +100\.00 TL)"},
    };
    const QStringList printed = receiptTexts(qsizetype(receipts.size()));
    ASSERT_EQ(printed.size(), qsizetype(receipts.size()));
    for (std::size_t i = 0; i < receipts.size(); ++i) {
        expectLines(printed[qsizetype(i)], receipts[i], "receipt " + std::to_string(i + 1));
    }
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kDay.teaStock);
    EXPECT_DOUBLE_EQ(stockOf(kHazelnutBarcode), kDay.hazelnutStock);

    // The day's cash page: the drawer should hold what came in cash; it is counted and saved.
    EndOfDayPage* endOfDay = app.openEndOfDay();
    ASSERT_NE(endOfDay, nullptr);
    app.shot(QStringLiteral("50_end_of_day"));
    EndOfDayCashPanel* cash = endOfDay->cashPanel();
    EXPECT_EQ(cash->expectedLabel()->text(), NumberFormatting::kurusToTurkishCurrency(kDay.cashTakenCents));
    // The day's sales, whatever they were paid with.
    EXPECT_EQ(endOfDay->paymentBreakdown()->totalLabel()->text(), NumberFormatting::kurusToTurkishCurrency(kDay.daySalesCents));
    // What customers owe at the day's end: Ayşe's 237,40.
    const QStringList operations = closingShownTexts(endOfDay->operations());
    EXPECT_TRUE(operations.contains(NumberFormatting::kurusToTurkishCurrency(kDay.debtAtDayEndCents))) << operations.join(u'|').toStdString();
    QLineEdit* counted = cash->countedField();
    QTest::mouseClick(counted, Qt::LeftButton);
    QTest::keyClicks(counted, QStringLiteral("324,80"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cash->banner()->isVisible(); }, 60'000));
    EXPECT_EQ(cash->bannerText()->text(), QStringLiteral("Kasa tam — fark yok"));
    QTest::mouseClick(cash->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cash->saveButton()->text() != CashCountModel::saveLabel && counted->isReadOnly(); }, 60'000))
        << cash->saveButton()->text().toStdString() << " " << cash->statusLabel()->text().toStdString();
    app.shot(QStringLiteral("51_cash_counted"));
    // Back with the page's own back button.
    ASSERT_TRUE(app.backToTab());
}

INSTANTIATE_TEST_SUITE_P(Engines, DayTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
