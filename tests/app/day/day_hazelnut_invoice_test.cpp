#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <iostream>

#include "day_driver.h"
#include "day_fixture.h"
#include "day_hazelnut_invoice_steps.h"
#include "day_staff_backup_device_steps.h"
#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_providers.h"
#include "domain/repositories/i_customer_repository.h"
#include "platform/documents/document_opener.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/create_gib_invoice_notifier.h"
#include "presentation/pages/gib_invoices_page.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"
#include "presentation/widgets/gib/gib_mustahsil_dialog.h"
#include "presentation/widgets/gib/sale_invoice_card.h"
#include "presentation/widgets/hazelnut/customer_escrow_tab_view.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/customer_repository_providers.h"
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"
#include "support/test_paths.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The producer's day, worked out by hand (the producer receipt at the portal states the same cut).
//   Intake into escrow: 410 kg gross in 8 sacks of 1 kg tare = 402 kg net at 52 R; the
//   producer is owed nothing yet, the warehouse holds 402 kg.
//   Price cut of 200 kg at 130,00 (50 R): 130,00 × 52 / 50 = 135,20 a kilo, 27.040,00 gross;
//   2 % withholding 540,80; 26.499,20 written to the producer's account. 202 kg stay in
//   escrow; the nuts stay in the warehouse: 402 kg.
//   Advance of 5.000,00 in free lira: the producer is owed 26.499,20 - 5.000,00 = 21.499,20.
struct HazelnutFigures {
    double netKg = 402;
    double escrowAfterCutKg = 202;
    double warehouseKg = 402;
    std::int64_t cutGrossCents = 2704000;
    std::int64_t withholdingCents = 54080;
    std::int64_t cutNetCents = 2649920;
    std::int64_t advanceCents = 500000;
    // What the shop owes the producer after each move.
    std::int64_t owedAfterIntakeCents = 0;
    std::int64_t owedAfterCutCents = 2649920;
    std::int64_t owedAfterAdvanceCents = 2149920;
};
const HazelnutFigures kHazelnuts;

// The card sale's invoice, worked out by hand: 750 g of hazelnut at 240,00 = 180,00 paid by
// card. The hazelnut's VAT is the product form's 1 %, whatever default the portal settings
// give (10 % there): the net is 180,00 ÷ 1,01 = 178,217… = 178,22 once rounded, VAT the rest
// 1,78; the unit price 178,22 ÷ 0,75 = 237,626… = 237,63 a kilo.
struct InvoiceFigures {
    std::int64_t totalCents = 18000;
    std::int64_t netCents = 17822;
    std::int64_t vatCents = 178;
    int settingsVatRate = 10;
    const char* line = R"(1 +Giresun Fındık İçi +0,75 kg +237\.63 TL +%1 +1\.78 TL +180\.00 TL)";
    const char* net = R"(Mal/Hizmet Toplam \(KDV Hariç\): +178\.22 TL)";
    const char* vat = R"(Hesaplanan KDV: +1\.78 TL)";
    const char* total = R"(Ödenecek Tutar: +180\.00 TL)";
};
const InvoiceFigures kInvoice;

const QString kBuyerId = QStringLiteral("10000000146");
const QString kBuyerName = QStringLiteral("Şükrü Öğüt");

// A signed producer receipt's line and totals, in kuruş.
struct ReceiptShown {
    double kg = 0;
    std::int64_t unitCents = 0;
    std::int64_t grossCents = 0;
    std::int64_t withholdingCents = 0;
    std::int64_t netCents = 0;
};

void expectSignedReceipt(const GibInvoiceRecord& receipt, const ReceiptShown& shown) {
    EXPECT_EQ(receipt.status, GibInvoiceStatus::signed_);
    EXPECT_EQ(receipt.invoiceType, QStringLiteral("MUSTAHSIL"));
    EXPECT_EQ(qRound64(receipt.totalWithoutVat * 100), shown.grossCents);
    EXPECT_EQ(qRound64(receipt.totalVat * 100), shown.withholdingCents);
    EXPECT_EQ(qRound64(receipt.totalAmount * 100), shown.netCents);
    const std::vector<GibInvoiceItem> items = receipt.itemViews();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_DOUBLE_EQ(items[0].quantity, shown.kg);
    EXPECT_EQ(qRound64(items[0].unitPrice * 100), shown.unitCents);
}

using DayHazelnutInvoiceTest = DayTest;

TEST_P(DayHazelnutInvoiceTest, AProducersHazelnutsAreTakenInCutAndAdvancedWithTheirReceipts) {
    DayDriver& app = startApp();
    ASSERT_TRUE(app.registerShop(kShop));
    const std::optional<QString> added = app.addCustomerThroughForm({kProducerName, QStringLiteral("5339876543")});
    ASSERT_TRUE(added);
    QString producerId;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const CustomerEntity& known : app.container().read(customerRepositoryProvider)->findAll()) {
            if (known.name == kProducerShown) producerId = known.id;
        }
        return !producerId.isEmpty();
    }, 60'000));

    // Step 5: the producer's hazelnuts on the customer's page.
    ASSERT_NE(openProducerHazelnuts(app, kProducerShown), nullptr);
    ASSERT_TRUE(takeHazelnutsIntoEscrow(app, kProducerShown, QStringLiteral("410"), QStringLiteral("52"), QStringLiteral("8"), QStringLiteral("1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return escrowKg(producerId) > 0; }, 60'000));
    EXPECT_DOUBLE_EQ(escrowKg(producerId), kHazelnuts.netKg);
    EXPECT_DOUBLE_EQ(warehouseKg(), kHazelnuts.netKg);
    EXPECT_EQ(owedCents(producerId), kHazelnuts.owedAfterIntakeCents);
    app.shot(QStringLiteral("57_after_intake"));

    ASSERT_TRUE(cutHazelnutPrice(app, kProducerShown, QStringLiteral("200"), QStringLiteral("130,00"), QStringLiteral("%2 (Borsasız)"),
                                 QStringLiteral("Cari Hesabına Alacak Yaz")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return escrowKg(producerId) < kHazelnuts.netKg; }, 60'000));
    EXPECT_DOUBLE_EQ(escrowKg(producerId), kHazelnuts.escrowAfterCutKg);
    EXPECT_DOUBLE_EQ(warehouseKg(), kHazelnuts.warehouseKg);
    EXPECT_EQ(owedCents(producerId), kHazelnuts.owedAfterCutCents);

    ASSERT_TRUE(giveHazelnutAdvance(app, kProducerShown, QStringLiteral("Serbest TL"), QStringLiteral("5.000")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return owedCents(producerId) != kHazelnuts.owedAfterCutCents; }, 60'000));
    EXPECT_EQ(owedCents(producerId), kHazelnuts.owedAfterAdvanceCents);
    EXPECT_DOUBLE_EQ(warehouseKg(), kHazelnuts.warehouseKg);
    // The tab shows what is left in escrow and what the producer is owed.
    CustomerEscrowTabView* tab = openProducerHazelnuts(app, kProducerShown);
    ASSERT_NE(tab, nullptr);
    auto* openKg = tab->findChild<QLabel*>(QStringLiteral("escrowStatOpenKg"));
    auto* account = tab->findChild<QLabel*>(QStringLiteral("escrowStatAccount"));
    auto* accountLabel = tab->findChild<QLabel*>(QStringLiteral("escrowStatAccountLabel"));
    ASSERT_TRUE(openKg && account && accountLabel);
    // The tab reads its figures after it opens.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openKg->text() == QStringLiteral("202 kg"); }, 60'000)) << openKg->text().toStdString();
    EXPECT_EQ(account->text(), NumberFormatting::kurusToTurkishCurrency(kHazelnuts.owedAfterAdvanceCents));
    EXPECT_EQ(accountLabel->text(), QStringLiteral("Cari Alacak"));
    app.shot(QStringLiteral("58_producer_after_advance"));

    // The producer's receipts at the receipt printer, one per move, read back from what it printed.
    const std::vector<std::vector<const char*>> expected = {
        {R"(\[ EMANET FINDIK TESLIM FISI \])", R"(Musteri: HUSEYIN KARADENIZ)", R"(Cuval Sayisi: +8 Adet)", R"(Dara: +8\.0 kg)",
         R"(Brut Kilo: +410\.0 kg)", R"(NET FINDIK: +402\.0 kg)", R"(RANDIMAN: +52\.0 R)", R"(50 BAZ KARSILIGI: +418\.1 kg)",
         R"(TOPLAM EMANET STOK: +402\.0 kg)"},
        {R"(\[ FIYAT KESIM & MAHSUP BORDROSU \])", R"(Musteri: HUSEYIN KARADENIZ)", R"(Kesilen Miktar: +200\.0 kg)",
         R"(50 Baz Fiyat: +130\.00 TL)", R"(Net Birim Fiyat: +135\.20 TL)", R"(Brut Tutar: +27040\.00 TL)",
         R"(Stopaj \(%2\.0\): +-540\.80 TL)", R"(NET ODENECEK: +26499\.20 TL)", R"(Islem Turu: +Cariye Alacak)",
         R"(Kalan Emanet: +202\.0 kg)"},
        {R"(\[ FINDIK AVANS MAKBUZU \])", R"(Musteri: HUSEYIN KARADENIZ)", R"(ODENEN AVANS: +5000\.00 TL)",
         R"(Avans \.\.\. Serbest TL \(Cari Borc\))", R"(Odeme Sekli: +Nakit)"},
    };
    const QStringList receipts = receiptTexts(qsizetype(expected.size()));
    ASSERT_EQ(receipts.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) expectLines(receipts[qsizetype(i)], expected[i], "producer receipt");
    // The escrow receipt's number is the one the cut's names.
    const QString escrowNo = QRegularExpression(QStringLiteral("Fis No: (#EM-\\d+)")).match(receipts[0]).captured(1);
    EXPECT_FALSE(escrowNo.isEmpty());
    EXPECT_TRUE(receipts[1].contains(QStringLiteral("Emanet Fis No:      ") + escrowNo)) << receipts[1].toStdString();

    // The cut's producer receipt at the portal: the producer's TCKN and city on his card first;
    // the first press finds no portal account and its alert opens the settings.
    ASSERT_TRUE(completeProducerForReceipts(app, kProducerShown, kBuyerId, QStringLiteral("Merkez, Giresun")));
    auto* alert = qobject_cast<QMessageBox*>(pressProducerReceipt(app, kProducerShown, QStringLiteral("Fiyat Kesimi")));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->objectName(), QStringLiteral("gibMmSettingsMissing"));
    auto* openSettings = alert->findChild<QPushButton*>(QStringLiteral("gibMmOpenSettings"));
    ASSERT_NE(openSettings, nullptr);
    QTest::mouseClick(openSettings, Qt::LeftButton);
    ASSERT_TRUE(savePortalSettings(app, FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword, 20));
    auto* receipt = qobject_cast<GibMustahsilDialog*>(pressProducerReceipt(app, kProducerShown, QStringLiteral("Fiyat Kesimi")));
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->taxField()->text(), kBuyerId);
    EXPECT_EQ(receipt->cityField()->text(), QStringLiteral("Giresun"));
    app.shotWithDialog(QStringLiteral("59_producer_receipt"));
    ASSERT_TRUE(signProducerReceipt(app, receipt, FakeEArsivPortal::kDefaultSmsCode));
    app.shotWithDialog(QStringLiteral("5B_producer_receipt_signed"));
    const std::optional<GibInvoiceRecord> signedReceipt = receipt->notifier().state().record;
    ASSERT_TRUE(signedReceipt);
    // The receipt states the cut as it was stored: 200 kg at 135,20, its gross, the
    // withholding and what the producer was credited.
    expectSignedReceipt(*signedReceipt, {200, 13520, kHazelnuts.cutGrossCents, kHazelnuts.withholdingCents, kHazelnuts.cutNetCents});
    EXPECT_EQ(signedReceipt->recipientView().city, QStringLiteral("Giresun"));
    QTest::mouseClick(receipt->finishButton(), Qt::LeftButton);
    while (QDialog* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        QTest::keyClick(open, Qt::Key_Escape);
        QTest::qWait(100);
        if (QApplication::activeModalWidget() == open) open->reject();
    }
    ASSERT_TRUE(app.backToTab());
}

TEST_P(DayHazelnutInvoiceTest, TheCardSalesInvoiceIsSignedWithTheSmsCodeAndItsPdfOpens) {
    ASSERT_TRUE(startShopWithProducts());
    DayDriver& app = *app_;
    // The day's card sale at the counter: 750 g of hazelnut off the scale, on the terminal.
    ASSERT_NE(app.openCounter(), nullptr);
    app.scan(kHazelnutBarcode);
    ASSERT_TRUE(app.takeStableWeight([this] { scale_->send(kScaleReading); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.cartLines().join(u' ') == kHazelnutBarcode + QStringLiteral("=750"); }, 60'000))
        << app.cartLines().join(u' ').toStdString();
    const std::optional<SaleEntity> cardSale = app.payExactly(RoadDriver::PayWith::card);
    ASSERT_TRUE(cardSale);
    EXPECT_EQ(qRound64(cardSale->totalAmount * 100), kInvoice.totalCents);

    // Step 6: the banner's "Fatura Kes"; the first invoice asks for the portal's account.
    CreateGibInvoiceDialog* invoice = openInvoiceFromCounterBanner(app);
    ASSERT_NE(invoice, nullptr);
    QPointer<CreateGibInvoiceDialog> watched(invoice);
    EXPECT_EQ(invoice->notifier().sale().id, cardSale->id);
    invoice->identifierField()->setFocus();
    invoice->identifierField()->selectAll();
    typeText(invoice->identifierField(), kBuyerId);
    invoice->nameField()->setFocus();
    invoice->nameField()->selectAll();
    typeText(invoice->nameField(), kBuyerName);
    app.shotWithDialog(QStringLiteral("61_invoice_form"));
    QTest::mouseClick(invoice->signButton(), Qt::LeftButton);
    ASSERT_TRUE(fillPortalSettingsFromPrompt(app, invoice, FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword,
                                             kInvoice.settingsVatRate));
    ASSERT_TRUE(watched);
    if (QMessageBox* prompt = invoice->settingsPrompt()) prompt->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !invoice->settingsPrompt(); }, 60'000));
    // The line keeps its product's rate.
    const GibInvoiceLines& lines = invoice->notifier().state().lines;
    EXPECT_EQ(lines.totalAmount, MoneyCents(kInvoice.totalCents));
    EXPECT_EQ(lines.totalWithoutVat, MoneyCents(kInvoice.netCents));
    EXPECT_EQ(lines.totalVat, MoneyCents(kInvoice.vatCents));
    QTest::mouseClick(invoice->signButton(), Qt::LeftButton);
    ASSERT_TRUE(signInvoiceWithSms(app, invoice, FakeEArsivPortal::kDefaultSmsCode));
    app.shotWithDialog(QStringLiteral("65_invoice_signed"));
    const std::optional<GibInvoiceRecord> record = invoice->notifier().state().record;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, GibInvoiceStatus::signed_);

    ASSERT_TRUE(record->invoiceNumber);
    const QString number = *record->invoiceNumber;
    const QString ettn = record->gibUuid.value_or(QString());
    EXPECT_FALSE(ettn.isEmpty());

    // Its PDF, as the desktop would be handed it: from the dialog's signed step, and again from
    // the invoice card on the sale's page.
    QStringList opened;
    DocumentOpener::setOpenUrlForTesting([&opened](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });
    // The desktop comes back however the test ends.
    const auto desktop = qScopeGuard([] { DocumentOpener::setOpenUrlForTesting({}); });
    QPushButton* pdf = nullptr;
    for (QPushButton* button : invoice->findChildren<QPushButton*>()) {
        if (button->objectName().startsWith(QStringLiteral("gibPdf")) && button->isVisible()) pdf = button;
    }
    ASSERT_NE(pdf, nullptr);
    QTest::mouseClick(pdf, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1; }, 60'000)) << "no PDF was handed over";
    QTest::keyClick(invoice, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 60'000)) << "Esc left the dialog open";

    SaleInvoiceCard* card = openSaleInvoiceCard(app, cardSale->id);
    ASSERT_NE(card, nullptr);
    app.shot(QStringLiteral("67_sale_invoice_card"));
    QTest::mouseClick(card->pdfButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 60'000)) << "the card handed over no PDF";

    for (qsizetype i = 0; i < opened.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "the dialog's PDF" : "the card's PDF");
        ASSERT_TRUE(QFile::exists(opened[i])) << opened[i].toStdString();
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), opened[i], QStringLiteral("-")});
        ASSERT_TRUE(reader.waitForFinished(20000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        expectLines(text,
                    {R"(e-ARŞİV FATURA)", R"(ONAYLANDI \(RESMİ\))", R"(Şükrü Öğüt)", R"(TCKN / VKN: 10000000146)",
                     kInvoice.line, kInvoice.net, kInvoice.vat, kInvoice.total},
                    "invoice PDF");
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Fatura No: +") + number).match(text).hasMatch()) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ETTN: ") + ettn)) << text.toStdString();
        EXPECT_TRUE(text.contains(kShop.businessName)) << text.toStdString();
        QFile::copy(opened[i], buildPath(QStringLiteral("screens/day/66_invoice_%1.pdf").arg(i + 1)));
    }

    // The card's "GİB Faturaları": the invoices page lists the signed document.
    QTest::mouseClick(card->invoicesButton(), Qt::LeftButton);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/settings/gib-invoices")));
    auto* invoices = dynamic_cast<GibInvoicesPage*>(app.currentPage());
    ASSERT_NE(invoices, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !invoices->notifier().state().isLoading && invoices->listView()->model()->rowCount() == 1; }, 60'000))
        << "the invoices page lists " << invoices->listView()->model()->rowCount() << " documents";
    const std::vector<GibInvoiceRecord>& listed = *invoices->notifier().state().records;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].invoiceNumber, number);
    EXPECT_EQ(listed[0].status, GibInvoiceStatus::signed_);
    EXPECT_EQ(qRound64(listed[0].totalAmount * 100), kInvoice.totalCents);
    EXPECT_EQ(invoices->signedValue()->text().section(u' ', 0, 0), QStringLiteral("1")) << invoices->signedValue()->text().toStdString();
    app.shot(QStringLiteral("68_invoices_page"));
    ASSERT_TRUE(app.backToTab());
}

// Two direct purchases and a sale's invoice, worked out by hand.
//   Purchase A: 210 kg gross in 5 sacks of 1 kg tare = 205 kg net at 52 R; 120,00 (50 R) is
//   120,00 × 52 / 50 = 124,80 a kilo, 25.584,00 gross; 2 % withholding 511,68; 25.072,32 net.
//   Purchase B: 105 kg gross in 5 sacks = 100 kg net at 50 R; 110,00 a kilo, 11.000,00 gross;
//   2 % withholding 220,00; 10.780,00 net.
//   The cash sale of one tea: 87,40.
struct ReceiptFigures {
    DirectPurchaseTyped signedNow{QStringLiteral("210"), QStringLiteral("52"), QStringLiteral("5"), QStringLiteral("1"),
                                  QStringLiteral("120,00"), QStringLiteral("%2 (Borsasız)"),
                                  QStringLiteral("Cari Hesabına Alacak Yaz")};
    double signedNowKg = 205;
    std::int64_t signedNowUnitCents = 12480;
    std::int64_t signedNowGrossCents = 2558400;
    std::int64_t signedNowWithholdingCents = 51168;
    std::int64_t signedNowNetCents = 2507232;
    DirectPurchaseTyped leftAsDraft{QStringLiteral("105"), QStringLiteral("50"), QStringLiteral("5"), QStringLiteral("1"),
                                    QStringLiteral("110,00"), QStringLiteral("%2 (Borsasız)"),
                                    QStringLiteral("Cari Hesabına Alacak Yaz")};
    std::int64_t leftAsDraftNetCents = 1078000;
    std::int64_t saleCents = 8740;
};
const ReceiptFigures kReceipts;

// The summary card's text for `count` documents of `cents` in all.
QString totalsText(int count, std::int64_t cents) {
    return QString::number(count) + QStringLiteral(" Adet  •  ") + NumberFormatting::kurusToTurkishCurrency(cents);
}

bool awaitWizardClosed() {
    const bool isClosed = QTest::qWaitFor([] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* view = top->findChild<HazelnutWizardView*>();
            if (view && view->isVisible()) return false;
        }
        return true;
    }, 60'000);
    EXPECT_TRUE(isClosed) << "the wizard stayed open after its receipt";
    return isClosed;
}

TEST_P(DayHazelnutInvoiceTest, ADirectPurchasesReceiptIsSignedFromTheWizardAndTheInvoicesPageSignsTheRestAndCancels) {
    ASSERT_TRUE(startShopWithProducts());
    DayDriver& app = *app_;
    // A cash sale of one tea; its invoice is left as a draft. The first document asks for the
    // portal's account.
    ASSERT_NE(app.openCounter(), nullptr);
    app.scan(kTeaBarcode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.cartLines().join(u' ') == kTeaBarcode + QStringLiteral("=1"); }, 60'000))
        << app.cartLines().join(u' ').toStdString();
    const std::optional<SaleEntity> sale = app.payExactly(RoadDriver::PayWith::cash);
    ASSERT_TRUE(sale);
    CreateGibInvoiceDialog* invoice = openInvoiceFromCounterBanner(app);
    ASSERT_NE(invoice, nullptr);
    QPointer<CreateGibInvoiceDialog> watchedInvoice(invoice);
    invoice->identifierField()->setFocus();
    invoice->identifierField()->selectAll();
    typeText(invoice->identifierField(), kBuyerId);
    invoice->nameField()->setFocus();
    invoice->nameField()->selectAll();
    typeText(invoice->nameField(), kBuyerName);
    QTest::mouseClick(invoice->draftButton(), Qt::LeftButton);
    ASSERT_TRUE(fillPortalSettingsFromPrompt(app, invoice, FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword,
                                             kInvoice.settingsVatRate));
    ASSERT_TRUE(watchedInvoice);
    if (QMessageBox* prompt = invoice->settingsPrompt()) prompt->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !invoice->settingsPrompt(); }, 60'000));
    QTest::mouseClick(invoice->draftButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return invoice->notifier().state().step == CreateGibInvoiceStep::draftSaved && !invoice->notifier().state().isBusy;
    }, 60'000)) << invoice->errorBox()->text().toStdString();
    const std::optional<GibInvoiceRecord> saleDraft = invoice->notifier().state().record;
    ASSERT_TRUE(saleDraft);
    EXPECT_EQ(saleDraft->status, GibInvoiceStatus::pendingSms);
    QTest::keyClick(invoice, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watchedInvoice || !watchedInvoice->isVisible(); }, 60'000));
    ASSERT_TRUE(app.backToTab());

    // The producer, with the TCKN and city a receipt needs.
    ASSERT_TRUE(app.addCustomerThroughForm({kProducerName, QStringLiteral("5339876543")}));
    ASSERT_TRUE(completeProducerForReceipts(app, kProducerShown, kBuyerId, QStringLiteral("Merkez, Giresun")));

    // Purchase A: the wizard's last check opens the receipt, signed there with the SMS code.
    GibMustahsilDialog* receipt = buyHazelnutsDirectly(app, kProducerShown, kReceipts.signedNow);
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->taxField()->text(), kBuyerId);
    EXPECT_EQ(receipt->cityField()->text(), QStringLiteral("Giresun"));
    app.shotWithDialog(QStringLiteral("5G_direct_purchase_receipt"));
    ASSERT_TRUE(signProducerReceipt(app, receipt, FakeEArsivPortal::kDefaultSmsCode));
    const std::optional<GibInvoiceRecord> signedNow = receipt->notifier().state().record;
    ASSERT_TRUE(signedNow);
    expectSignedReceipt(*signedNow, {kReceipts.signedNowKg, kReceipts.signedNowUnitCents, kReceipts.signedNowGrossCents,
                                     kReceipts.signedNowWithholdingCents, kReceipts.signedNowNetCents});
    QTest::mouseClick(receipt->finishButton(), Qt::LeftButton);
    ASSERT_TRUE(awaitWizardClosed());

    // Purchase B: its receipt is drafted at the portal and left for the day's batch.
    receipt = buyHazelnutsDirectly(app, kProducerShown, kReceipts.leftAsDraft);
    ASSERT_NE(receipt, nullptr);
    ASSERT_TRUE(leaveProducerReceiptAsDraft(app, receipt));
    ASSERT_TRUE(awaitWizardClosed());
    ASSERT_TRUE(app.backToTab());

    // The hub's tile: the page lists the three documents, two of them waiting for a code.
    auto* page = dynamic_cast<GibInvoicesPage*>(day_staff_steps::openHubEntry(app, QStringLiteral("gibInvoices"), QStringLiteral("/settings/gib-invoices")));
    ASSERT_NE(page, nullptr);
    const auto listed = [page] { return page->notifier().state().records; };
    const auto statusOf = [&](const QString& id) -> std::optional<GibInvoiceStatus> {
        for (const GibInvoiceRecord& record : *listed()) {
            if (record.id == id) return record.status;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->notifier().state().isLoading && page->listView()->model()->rowCount() == 3; }, 60'000))
        << "the page lists " << page->listView()->model()->rowCount() << " documents";
    EXPECT_EQ(statusOf(saleDraft->id), GibInvoiceStatus::pendingSms);
    EXPECT_EQ(statusOf(signedNow->id), GibInvoiceStatus::signed_);
    EXPECT_EQ(page->pendingValue()->text(), totalsText(2, kReceipts.leftAsDraftNetCents + kReceipts.saleCents));
    EXPECT_EQ(page->signedValue()->text(), totalsText(1, kReceipts.signedNowNetCents));
    EXPECT_EQ(page->batchButton()->text(), QStringLiteral("✉  Tümünü Tek SMS İle İmzala"));
    app.shot(QStringLiteral("68_invoices_page_pending"));
    // The same page in the dark theme, then back: the cards and the batch bar take the dark
    // colours while the page stays open.
    const QString lightBar = page->batchBar()->styleSheet();
    app.container().read(themeModeProvider.notifier)->setThemeMode(ThemeMode::dark);
    ASSERT_TRUE(QTest::qWaitFor([&] { return posColors(page).isDark && page->batchBar()->styleSheet() != lightBar; }, 60'000));
    EXPECT_NE(page->batchBar()->styleSheet(), lightBar);
    EXPECT_TRUE(page->batchBar()->styleSheet().contains(posColors(page).success.tint.name()))
        << page->batchBar()->styleSheet().toStdString();
    app.shot(QStringLiteral("68_invoices_page_pending_dark"));
    app.container().read(themeModeProvider.notifier)->setThemeMode(ThemeMode::light);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posColors(page).isDark; }, 60'000));

    // One code signs both drafts.
    ASSERT_TRUE(signDraftsInOneBatch(app, page, FakeEArsivPortal::kDefaultSmsCode));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !page->notifier().state().isLoading && statusOf(saleDraft->id) == GibInvoiceStatus::signed_;
    }, 60'000)) << page->pendingValue()->text().toStdString();
    for (const GibInvoiceRecord& record : *listed()) {
        EXPECT_EQ(record.status, GibInvoiceStatus::signed_) << record.id.toStdString();
        EXPECT_TRUE(record.invoiceNumber) << record.id.toStdString();
    }
    EXPECT_EQ(page->pendingValue()->text(), totalsText(0, 0));
    EXPECT_EQ(page->signedValue()->text(),
              totalsText(3, kReceipts.signedNowNetCents + kReceipts.leftAsDraftNetCents + kReceipts.saleCents));
    EXPECT_FALSE(page->batchBar()->isVisible());

    // The sale's invoice cancelled from its card with the default reason.
    int saleRow = -1;
    for (int row = 0; row < page->model()->rowCount(); ++row) {
        if (const GibInvoiceRecord* record = page->model()->recordAt(row); record && record->id == saleDraft->id) saleRow = row;
    }
    ASSERT_GE(saleRow, 0);
    ASSERT_TRUE(cancelInvoiceOnPage(app, page, saleRow));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !page->notifier().state().isBusy && statusOf(saleDraft->id) == GibInvoiceStatus::cancelled;
    }, 60'000)) << "the sale's invoice is not cancelled";
    EXPECT_EQ(statusOf(signedNow->id), GibInvoiceStatus::signed_);
    EXPECT_EQ(page->signedValue()->text(), totalsText(2, kReceipts.signedNowNetCents + kReceipts.leftAsDraftNetCents));
    app.shot(QStringLiteral("6B_invoices_page_after_cancel"));
    ASSERT_TRUE(app.backToTab());
}

INSTANTIATE_TEST_SUITE_P(Engines, DayHazelnutInvoiceTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
