/*
 * Tests the sale details screen in two layers. The first tests call the plain functions that turn
 * a sale record into labels, rows, totals and receipt lines, with no page or database. The later
 * ones sell through the fixture, open the page on that sale and press its buttons, then read the
 * labels, the tables, the notices or the bytes a fake printer received. Most of them share one
 * sale of 4 × 12,50 = 50,00 with 20,00 paid, which is where the debt of 30,00 comes from.
 * Overrides have to be in place before the container is built, and the notification host is one
 * shared instance that each test using it empties and unmounts.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "support/lira.h"
#include "app/domain/services/legacy_service_fixture.h"
#include "app/sales_flow/sales_flow_fixture.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "presentation/controllers/sale_details_view.h"
#include "presentation/pages/sale_details_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/sales/sale_partial_payment_dialog.h"
#include "presentation/widgets/sales/sale_return_dialog.h"
#include "providers/core_next_providers.h"
#include "providers/printing_providers.h"
#include "providers/sale_repository_providers.h"
#include "support/fake_tcp_printer.h"
#include "support/receipt_printer_route.h"
#include "screen_picture.h"
#include "support/dialog_picture.h"

namespace korvala::testing {
namespace {

// The total is the amount after the discount: 90 with a discount of 10 stands for goods worth 100.
SaleEntity saleWith(double total, double paid, double discount = 0.0, std::vector<Json> items = {}) {
    SaleEntity sale;
    sale.id = QStringLiteral("S-1");
    sale.totalAmount = total;
    sale.paidAmount = paid;
    sale.discountAmount = discount;
    sale.items = std::move(items);
    return sale;
}

QStringList rowLabels(const SaleEntity& sale) {
    QStringList labels;
    for (const SalePaymentRow& row : salePaymentRows(sale)) labels.append(row.label);
    return labels;
}

TEST(SaleDetailsViewTest, StatusAndMethodLabels) {
    // A status with no entry keeps its own text and the muted tone, so an unknown value from a
    // stored sale still shows something.
    const std::vector<std::tuple<const char*, const char*, SaleTone>> statuses = {
        {"completed", "Tamamlandı", SaleTone::success}, {"partial", "Kısmi Ödeme", SaleTone::orange},
        {"pending", "Bekliyor", SaleTone::warning},     {"cancelled", "İptal Edildi", SaleTone::muted},
        {"refund", "İade", SaleTone::violet},           {"refunded", "İade Edildi", SaleTone::violet},
        {"partially_refunded", "Kısmi İade", SaleTone::warning},
        {"Cancelled", "Cancelled", SaleTone::muted},  // exact case only
        {"processing", "processing", SaleTone::muted},
    };
    for (const auto& [status, label, tone] : statuses) {
        EXPECT_EQ(saleStatusPill(QString::fromUtf8(status)), (SaleStatusPill{QString::fromUtf8(label), tone})) << status;
    }
    // Several stored spellings lead to one label. A method with no entry comes back unchanged, as
    // veresiye does, although vadeli is known.
    const std::vector<std::pair<const char*, const char*>> methods = {
        {"cash", "Nakit"},           {"NAKIT", "Nakit"},        {"KART", "Kart"},       {"credit_card", "Kart"},
        {"on_account", "Vadeli"},    {"vadeli", "Vadeli"},      {"havale", "Havale"},   {"bank_transfer", "Havale"},
        {"karma", "Karma Ödeme"},    {"MIXED", "Karma Ödeme"},  {"veresiye", "veresiye"},
    };
    for (const auto& [method, label] : methods) {
        EXPECT_EQ(salePaymentLabel(QString::fromUtf8(method)), QString::fromUtf8(label)) << method;
    }
    SaleEntity sale;
    // Unlike the pill's label, this check does not depend on case: Cancelled and REFUND hide the
    // action bar too. A partly refunded sale keeps it.
    for (const char* status : {"Cancelled", "refunded", "REFUND"}) {
        sale.status = QString::fromLatin1(status);
        EXPECT_FALSE(isSaleActionBarShown(sale)) << status;
    }
    sale.status = QStringLiteral("partially_refunded");
    EXPECT_TRUE(isSaleActionBarShown(sale));
}

TEST(SaleDetailsViewTest, LinesFooterAndPaymentRows) {
    // Each line takes another path through the field names. The first is plain, 2 × 12,50 = 25,00.
    // The second has both sale_quantity and quantity, and 0.75 wins over 750, so 0,75 × 200 =
    // 150,00. The third has no name, so its product id is shown, and its price is spelled
    // unitPrice. The fourth has a subtotal of 9,50, which wins over 1 × 10.
    const SaleEntity sale = saleWith(
        0, 0, 0,
        {{{"product_name", "Çay"}, {"quantity", 2.0}, {"unit_price", 12.5}},
         {{"name", "Fındık"}, {"sale_quantity", 0.75}, {"quantity", 750}, {"unit_price", 200}, {"sale_type", "weighed"}},
         {{"product_id", "P-9"}, {"quantity", 3}, {"unitPrice", 4}, {"unit", "KG"}, {"total", 0}},
         {{"product_name", "Şeker"}, {"quantity", 1}, {"unit_price", 10}, {"subtotal", 9.5}}});
    const std::vector<SaleItemRow> lines = saleDetailLines(sale);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].quantityText, QStringLiteral("2"));
    EXPECT_EQ(lines[0].unitWord, QStringLiteral("adet"));
    EXPECT_EQ(lines[0].amount, tl(25.0));
    EXPECT_EQ(lines[1].quantityText, QStringLiteral("0.75"));
    EXPECT_EQ(lines[1].name, QStringLiteral("Fındık"));
    EXPECT_EQ(lines[1].unitWord, QStringLiteral("kg"));
    EXPECT_EQ(lines[1].amount, tl(150.0));
    EXPECT_EQ(lines[2].name, QStringLiteral("P-9"));
    EXPECT_EQ(lines[2].unitWord, QStringLiteral("kg"));
    EXPECT_EQ(lines[2].amount, tl(0.0));  // stored 0 is shown ...
    EXPECT_EQ(lines[2].countedAmount, tl(12.0));  // ... but the footer counts price × quantity
    EXPECT_EQ(lines[3].amount, tl(9.5));
    const SaleItemsFooter plain = saleItemsFooter(sale);
    EXPECT_FALSE(plain.hasDiscount);
    // 196,50 in all. The third line adds its counted 12,00, not the 0,00 shown on it, so the
    // footer can differ from the sum of the visible amounts.
    EXPECT_EQ(plain.total, tl(25.0 + 150.0 + 12.0 + 9.5));

    SaleEntity discounted = sale;
    // More than the 196,50 of the lines, so a plain subtraction would give -103,50.
    discounted.discountAmount = 300;
    EXPECT_EQ(saleItemsFooter(discounted).total, MoneyCents::zero);  // never below zero

    EXPECT_EQ(rowLabels(saleWith(100, 100)), (QStringList{"Toplam Tutar", "Ödenen"}));
    // The subtotal is total plus discount, 90 + 10 = 100, and the discount row is negative, so the
    // rows add up from top to bottom. The debt row appears because 40 of 90 is paid; a fully paid
    // sale without a discount has just the two rows above.
    EXPECT_EQ(rowLabels(saleWith(90, 40, 10)), (QStringList{"Ara Toplam", "İndirim", "Toplam Tutar", "Ödenen", "Kalan Borç"}));
    EXPECT_EQ(salePaymentRows(saleWith(90, 40, 10))[0].amount, tl(100.0));
    EXPECT_EQ(salePaymentRows(saleWith(90, 40, 10))[1].amount, tl(-10.0));
}

TEST(SaleDetailsViewTest, TheLaterPaymentButtonNeedsMoreThanAKurusOpen) {
    struct Case {
        double total, paid;
        // The two answers part at one kuruş: with 99,99 of 100 paid the debt row is shown but no
        // payment is offered, and with 99,98 both are there.
        bool hasDebtRow, isOffered;
    };
    // Total and paid are read to the kuruş first: a tenth of a kuruş open is no debt.
    for (const Case& item : std::vector<Case>{{100, 100, false, false},
                                              {100, 99.999, false, false},
                                              {100, 99.99, true, false},
                                              {100, 99.98, true, true},
                                              {100, 20, true, true}}) {
        const SaleEntity sale = saleWith(item.total, item.paid);
        SCOPED_TRACE(item.paid);
        EXPECT_EQ(rowLabels(sale).contains(QStringLiteral("Kalan Borç")), item.hasDebtRow);
        EXPECT_EQ(isLaterPaymentOffered(sale), item.isOffered);
    }
}

TEST(SaleDetailsViewTest, NamesAndReceiptLines) {
    SaleEntity sale;
    // The name is looked for in steps. With no customer id it is the general customer; with an id
    // the lookup does not hold, the unknown customer; otherwise the lookup's name. A loaded
    // customer record wins over the lookup, as the different case of the letters shows below.
    EXPECT_EQ(saleCustomerName(sale, std::nullopt, nullptr), QStringLiteral("Genel Müşteri"));
    sale.customerId = QStringLiteral("C-gone");
    const std::map<QString, QString> lookup = {{QStringLiteral("C1"), QStringLiteral("ŞULE ÇELİK")}};
    EXPECT_EQ(saleCustomerName(sale, std::nullopt, &lookup), QStringLiteral("Bilinmeyen Müşteri"));
    sale.customerId = QStringLiteral("C1");
    EXPECT_EQ(saleCustomerName(sale, std::nullopt, &lookup), QStringLiteral("ŞULE ÇELİK"));
    CustomerEntity record;
    record.name = QStringLiteral("Şule Çelik");
    EXPECT_EQ(saleCustomerName(sale, record, &lookup), QStringLiteral("Şule Çelik"));

    // The first item has its own name and no product record. The second has almost nothing, so its
    // null quantity becomes 1, its price 0 and its name the general word, and without a product id
    // it gets no barcode. The third has no name of its own and takes name, unit and sale type from
    // the product.
    sale.items = {{{"product_id", "P1"}, {"name", "Simit"}, {"saleQuantity", 2}, {"unit_price", 5}, {"vatRate", 10}},
                  {{"quantity", nullptr}, {"unit", "kg"}},
                  {{"product_id", "N1"}, {"quantity", 0.375}, {"unit_price", 12.34}, {"subtotal", 4.63}}};
    ProductEntity nuts;
    nuts.name = QStringLiteral("Fındık");
    nuts.unit = QStringLiteral("kg");
    nuts.saleType = QStringLiteral("weighed");
    // Knows N1 alone. P1 gets no product, which must not stop its line from being built from what
    // the sale stored.
    const std::vector<Json> lines = saleReceiptLines(sale, [&](const QString& id) {
        return id == u"N1" ? std::optional<ProductEntity>(nuts) : std::nullopt;
    });
    // Compared as text, so the order of the keys and the form of the numbers count as well: the
    // quantity 2 has to come out as 2.0, while the VAT rate stays 10. The product id also serves
    // as the barcode here.
    EXPECT_EQ(dumpJson(lines[0]),
              QStringLiteral(R"({"product_id":"P1","product_name":"Simit","name":"Simit","barcode":"P1","quantity":2.0,"unit_price":5.0,"vat_rate":10})"));
    EXPECT_EQ(dumpJson(lines[1]),
              QStringLiteral(R"({"product_id":null,"product_name":"Ürün","name":"Ürün","quantity":1.0,"unit_price":0.0,"unit":"kg"})"));
    // The stored line total goes on the paper, not 0,375 × 12,34 = 4,6275.
    EXPECT_EQ(dumpJson(lines[2]),
              QStringLiteral(R"({"product_id":"N1","product_name":"Fındık","name":"Fındık","barcode":"N1","quantity":0.375,"unit_price":12.34,"total":4.63,"unit":"kg","sale_type":"weighed"})"));
}

class BrokenReadRepository final : public ForwardingSaleRepository {
public:
    using ForwardingSaleRepository::ForwardingSaleRepository;
    // Fails the read itself, which the page must tell apart from a sale that does not exist: the
    // first gives the loadFailed text, the second the notFound one.
    std::optional<SaleEntity> findById(const QString&) override { throw StateError(QStringLiteral("disk I/O error")); }
};

// The page over a real legacy file.
class SaleDetailsPageTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 12.5, 100);
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
    }
    // 4 × 12,50 = 50,00 with 20,00 paid leaves 30,00 open. The amounts expected by the page,
    // payment dialog and paid-sum checks rest on these numbers, so a change here has to be carried
    // through to them.
    SaleEntity openSale() {
        TestSale input;
        input.idempotencyKey = QStringLiteral("detail-1");
        input.customerId = QStringLiteral("C1");
        input.items = {cartLine(QStringLiteral("TEA"), 4, 12.5)};
        input.paymentMethod = QStringLiteral("karma");
        input.paidAmount = tl(20.0);
        return sell(input);
    }
    // The page has to be shown, or isVisible() would be false for its buttons whatever the page
    // decided. Events are run once before it is handed out, so that queued loading and layout work
    // is done when the caller reads the labels.
    std::unique_ptr<SaleDetailsPage> pageFor(const QString& saleId) {
        auto page = std::make_unique<SaleDetailsPage>(container(), saleId);
        page->resize(720, 1000);
        page->show();
        QCoreApplication::processEvents();
        return page;
    }
    static QString textOf(QWidget& page, const QString& name) {
        auto* label = page.findChild<QLabel*>(name);
        // A missing label gives a text that no real label is expected to have, so a comparison
        // fails with a readable message instead of a crash on a null pointer. The last check of
        // the return test relies on it to see that the pill is there.
        return label ? label->text() : QStringLiteral("<none>");
    }
};

TEST_F(SaleDetailsPageTest, ASaleShowsItsCardsAndActions) {
    user_->role = UserRole::owner;
    const SaleEntity sale = openSale();
    auto page = pageFor(sale.id);
    saveScreenPicture(*page, QStringLiteral("sale_details"));
    EXPECT_TRUE(page->printAction()->isVisible());
    EXPECT_EQ(textOf(*page, QStringLiteral("statusPill")), QStringLiteral("Kısmi Ödeme"));
    EXPECT_EQ(textOf(*page, QStringLiteral("footerLabel")), QStringLiteral("Toplam"));
    EXPECT_EQ(textOf(*page, QStringLiteral("footerTotal")), QStringLiteral("₺50,00"));
    EXPECT_EQ(textOf(*page, QStringLiteral("amount:Kalan Borç")), QStringLiteral("₺30,00"));
    EXPECT_EQ(textOf(*page, QStringLiteral("lineQuantity0")), QStringLiteral("4"));
    // The sale is dated when the test runs, so the form is checked and not the value: two-digit
    // day, Turkish month name, year, then hours and minutes.
    EXPECT_TRUE(textOf(*page, QStringLiteral("saleDate")).contains(QRegularExpression(QStringLiteral(
        "^\\d\\d (Ocak|Şubat|Mart|Nisan|Mayıs|Haziran|Temmuz|Ağustos|Eylül|Ekim|Kasım|Aralık) \\d{4}, \\d\\d:\\d\\d$"))));
    auto* pay = page->findChild<QPushButton*>(QStringLiteral("laterPayment"));
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->text(), QStringLiteral("Kısmi Ödeme Yap (₺30,00 borç)"));
    // An uninvoiced sale offers the e-archive invoice.
    auto* issue = page->findChild<QPushButton*>(QStringLiteral("issueInvoice"));
    ASSERT_NE(issue, nullptr);
    EXPECT_TRUE(issue->isEnabled());

    // A return through the dialog reloads the page with the new amounts.
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("returnItems")), Qt::LeftButton);
    auto* dialog = page->findChild<SaleReturnDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Returns one of the four pieces. A quantity and a reason are both given before the confirm
    // button is expected to be enabled.
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("increase0")), Qt::LeftButton);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("reason")), QStringLiteral("bozuk"));
    QCoreApplication::processEvents();
    saveScreenPicture(*dialog, QStringLiteral("sale_return_dialog"));
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM refunds")), 1);
    EXPECT_NE(textOf(*page, QStringLiteral("statusPill")), QStringLiteral("<none>"));
}

TEST_F(SaleDetailsPageTest, ActionsPassTheirGuards) {
    user_->role = UserRole::cashier;
    // Enough to see the sale but not to return goods or take money, so the page opens with both
    // buttons and the refusal comes on the click.
    user_->permissions = {QStringLiteral("sales:view")};
    const SaleEntity sale = openSale();
    auto page = pageFor(sale.id);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("returnItems")), Qt::LeftButton);
    EXPECT_EQ(page->findChild<SaleReturnDialog*>(), nullptr);
    auto* refusal = page->findChild<QDialog*>(QStringLiteral("accessDeniedDialog"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(textOf(*refusal, QStringLiteral("accessDeniedBody")).endsWith(QStringLiteral("(İşlem: Satış İadesi)")));
    // Has to go before the second click: findChild() would otherwise find this first dialog again,
    // and the text for the payment could not be checked.
    delete refusal;
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("laterPayment")), Qt::LeftButton);
    refusal = page->findChild<QDialog*>(QStringLiteral("accessDeniedDialog"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(textOf(*refusal, QStringLiteral("accessDeniedBody")).endsWith(QStringLiteral("(İşlem: Kısmi Ödeme Alma)")));
}

TEST_F(SaleDetailsPageTest, UnknownOddAndUnreadableSales) {
    // Spaces, quotes, a piece of SQL and dots are all looked up as plain ids. None matches a sale,
    // so each must end in the same not-found text with the print button hidden.
    for (const QString& id : {QStringLiteral("S-NONE"), QStringLiteral(" a b "), QStringLiteral("' OR 1=1 --\""),
                              QStringLiteral("..")}) {
        auto page = pageFor(id);
        EXPECT_EQ(textOf(*page, QStringLiteral("notFound")), QStringLiteral("Satış bulunamadı.")) << id.toStdString();
        EXPECT_FALSE(page->printAction()->isVisible());
    }
    // Nothing was sold in this test, so a row here would mean that opening a page had written one.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales")), 0);

    SqliteSaleRepository real(gateway());
    extraOverrides_.push_back(saleRepositoryProvider.overrideWithValue(std::make_shared<BrokenReadRepository>(real)));
    // The pages above have already had a container built without the new override. Dropping it
    // makes the next container() call build one that includes the broken repository.
    container_.reset();
    auto page = pageFor(QStringLiteral("S-1"));
    EXPECT_EQ(textOf(*page, QStringLiteral("loadFailed")), QStringLiteral("Satış detayı yüklenemedi. Lütfen tekrar deneyin."));
    saveScreenPicture(*page, QStringLiteral("sale_details_failed"));
}

// The reprint reports what became of the receipt: queued (and printed on the routed printer), or
// why it could not be queued.
TEST_F(SaleDetailsPageTest, TheReprintSaysWhetherTheReceiptWasQueued) {
    user_->role = UserRole::manager;
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    struct Case {
        bool hasPrintQueue;
        QString notice;
    };
    for (const Case& c : {Case{false, QStringLiteral("Yazdırma hatası: Yazdırma servisi hazır değil.")},
                          Case{true, QStringLiteral("Satış fişi yazdırma kuyruğuna eklendi.")}}) {
        SCOPED_TRACE(c.notice.toStdString());
        // Each case starts from a clean list, and the container is dropped below so that it is
        // built anew with or without the print gateway. The page of the last case is local to the
        // loop body and is gone by then.
        extraOverrides_.clear();
        if (c.hasPrintQueue) {
            extraOverrides_.push_back(
                printingDbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(borrowed(*gateway_))));
        }
        container_.reset();
        if (c.hasPrintQueue) routeReceiptsToLoopback(*container().read(printingRepositoryProvider), printer.port());
        const SaleEntity sale = openSale();
        auto page = pageFor(sale.id);
        AppNotificationHost& host = AppNotificationHost::instance();
        // The wait below takes any current notice as the answer to the click, so the host must be
        // empty first; an older notice would end the wait at once with the wrong text.
        host.mount();
        while (host.state().current) host.dismiss();  // earlier screens' notices
        QTest::mouseClick(page->printAction(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.state().current.has_value(); }, 60'000));
        EXPECT_EQ(host.state().current->text, c.notice);
        host.dismiss();
        host.unmount();
    }
    // The notice says queued, not printed, so the bytes may come later. Waiting until the first
    // connection, index 0, has closed makes sure that the whole receipt is in before it is read. A
    // single connection also shows that the case without a queue sent nothing.
    ASSERT_TRUE(printer.waitForClosed(0, 60'000));
    EXPECT_EQ(printer.connectionCount(), 1);
    // The customer is stored as Şule Çelik; the receipt is expected to carry the name in plain
    // ASCII letters.
    EXPECT_TRUE(printer.allReceived().contains("Mus.: Sule Celik")) << printer.allReceived().toStdString();
}

// A refund paid out in cash prints its refund receipt and opens the drawer, once.
TEST_F(SaleDetailsPageTest, ACashRefundPrintsItsReceiptAndOpensTheDrawerOnce) {
    user_->role = UserRole::owner;
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    // Set before the container is dropped and built again, and the printer's route is stored
    // before the sale, so the refund finds both ready when it prints.
    extraOverrides_.push_back(printingDbGatewayProvider.overrideWithValue(std::shared_ptr<DbGateway>(borrowed(*gateway_))));
    container_.reset();
    routeReceiptsToLoopback(*container().read(printingRepositoryProvider), printer.port());
    const SaleEntity sale = openSale();
    auto page = pageFor(sale.id);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("returnItems")), Qt::LeftButton);
    auto* dialog = page->findChild<SaleReturnDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("increase0")), Qt::LeftButton);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("reason")), QStringLiteral("bozuk"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(printer.waitForClosed(0, 10000));
    const QByteArray printed = printer.allReceived();
    EXPECT_TRUE(printed.contains("[ IADE FISI ]")) << printed.toStdString();
    // The length is given because the third byte is zero. Without it the pattern would end after
    // two bytes and could match other commands too.
    EXPECT_EQ(printed.count(QByteArray("\x1b\x70\x00\x19\xfa", 5)), 1);
    EXPECT_EQ(printer.connectionCount(), 1);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(SaleDetailsPageTest, TheLaterPaymentDialogChecksAndRecords) {
    user_->role = UserRole::owner;
    const SaleEntity sale = openSale();
    auto page = pageFor(sale.id);
    AppNotificationHost& host = AppNotificationHost::instance();
    host.mount();
    while (host.state().current) host.dismiss();
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("laterPayment")), Qt::LeftButton);
    auto* dialog = page->findChild<SalePartialPaymentDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The field starts with the whole debt, 50,00 - 20,00. The wrong text below leaves the dialog
    // open with an error, so the same dialog can be used for the second try.
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("30,00"));
    dialog->amountField()->setText(QStringLiteral("abc"));
    QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Geçerli tutar"));
    // A tenth of a kuruş over the debt is not refused: the amount is read to the kuruş, so 30,00
    // is what gets recorded and what the notice names.
    dialog->amountField()->setText(QStringLiteral("30,001"));
    QCoreApplication::processEvents();
    saveScreenPicture(*dialog, QStringLiteral("sale_partial_payment_dialog"));
    QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.state().current.has_value(); }, 60'000));
    ASSERT_TRUE(host.state().current);
    EXPECT_EQ(host.state().current->text, QStringLiteral("30,00 TL ödeme alındı."));
    // Read back from storage: 20,00 paid at the sale plus 30,00 now.
    EXPECT_DOUBLE_EQ(sales().findSaleById(sale.id)->paidAmount, 50.0);
    host.dismiss();
    host.unmount();
}

// The later-payment dialog over the page at the counter's window sizes, with a debt in the
// thousands: it fits the window and cuts no word.
TEST_F(SaleDetailsPageTest, TheLaterPaymentDialogFitsTheCountersWindows) {
    user_->role = UserRole::owner;
    TestSale input;
    input.idempotencyKey = QStringLiteral("detail-wide");
    input.customerId = QStringLiteral("C1");
    // 75 × 25 = 1875,00 less 0,35 paid leaves 1874,65, a debt wide enough to strain the dialog's
    // texts.
    input.items = {cartLine(QStringLiteral("TEA"), 75, 25)};
    input.paymentMethod = QStringLiteral("karma");
    input.paidAmount = tl(0.35);
    const SaleEntity sale = sell(input);
    // Both sizes use the one sale. That works because the payment is refused in each round, so the
    // debt is still 1874,65 in the second.
    for (const QSize& size : {QSize(1280, 720), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        auto page = pageFor(sale.id);
        page->resize(size);
        QCoreApplication::processEvents();
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("laterPayment")), Qt::LeftButton);
        auto* dialog = page->findChild<SalePartialPaymentDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("1874,65"));
        // Typed with a thousands dot, which the prefilled text does not have. The error has to be
        // about the debt and not about a bad number, so it also proves that the dot was
        // understood.
        dialog->amountField()->setText(QStringLiteral("1.874,67"));  // a kuruş over the debt passes, two do not
        QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
        EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Borçtan fazla olamaz"));
        QCoreApplication::processEvents();
        EXPECT_LE(dialog->width(), size.width());
        EXPECT_LE(dialog->height(), size.height());
        EXPECT_EQ(clippedLabels(*dialog).join(u'\n').toStdString(), "");
        EXPECT_TRUE(saveOverWindow(*page, *dialog, QStringLiteral("sale_later_payment_%1").arg(size.width())));
    }
}

TEST_F(SaleDetailsPageTest, OnTheCoreEngineTheLaterPaymentGoesToTheCustomer) {
    useCoreEngine();
    container().read(coreNextSalesEngineEnabledProvider.notifier)->set(true);
    SaleEntity named;
    named.id = QStringLiteral("S-1");
    named.customerId = QStringLiteral("C1");
    // A bare widget is enough as the parent: what showFor() opens is looked for among its
    // children.
    QWidget page;
    page.show();
    SalePartialPaymentDialog::showFor(&page, container(), named, tl(30));
    auto* box = page.findChild<QMessageBox*>(QStringLiteral("laterPaymentRedirect"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Cari Tahsilat Yönlendirmesi"));
    EXPECT_TRUE(box->text().endsWith(QStringLiteral("\n\nMüşterinin tahsilat sayfasına gitmek istiyor musunuz?")));
    EXPECT_EQ(page.findChild<SalePartialPaymentDialog*>(), nullptr);
    // Removed by hand so that the last check, which expects no such box for the second sale, can't
    // find this one.
    delete box;

    AppNotificationHost& host = AppNotificationHost::instance();
    host.mount();
    while (host.state().current) host.dismiss();
    SaleEntity walkIn = named;
    // This id counts as no named customer. There is nobody to send the cashier to, so a notice
    // takes the place of the question, and it must be there as soon as showFor() returns.
    walkIn.customerId = QStringLiteral("customer-pesin-default");
    SalePartialPaymentDialog::showFor(&page, container(), walkIn, tl(30));
    ASSERT_TRUE(host.state().current);
    EXPECT_EQ(host.state().current->text,
              QStringLiteral("İsimsiz veya peşin satışlar için tekil kısmi ödeme desteklenmemektedir."));
    EXPECT_EQ(page.findChild<QMessageBox*>(QStringLiteral("laterPaymentRedirect")), nullptr);
    host.dismiss();
    host.unmount();
}

}  // namespace
}  // namespace korvala::testing
