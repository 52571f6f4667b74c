/*
 * Runs one scripted trading day against a real shop file, once on each engine, and compares what
 * the screens, the Z printout and the exported workbook then show with one fixed table.
 * runTheDay() makes the entries through recorders, repositories and services taken from the
 * container, figures() reads everything back into a map of name and text, and the test looks up
 * each entry of kTheDay in that map. The engines are not compared with each other directly; both
 * have to meet the same table. The steps of the day build on one another, so changing an amount or
 * the order of two steps can move many figures at once.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <map>

#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/repositories/core_next_sale_repository.h"
#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "core_next/infrastructure/sales/core_sale_recorder.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_hazelnut_repository.h"
#include "domain/repositories/i_installment_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_report_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/document_export_service.h"
#include "domain/services/order_lifecycle_service.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/sales/legacy_sale_recorder.h"
#include "platform/documents/export_folder.h"
#include "platform/xlsx/xlsx_reader.h"
#include "presentation/controllers/customer_ledger_view.h"
#include "presentation/controllers/end_of_day_banner.h"
#include "presentation/controllers/home_view_model.h"
#include "presentation/controllers/receivables_model.h"
#include "presentation/controllers/report_export.h"
#include "presentation/controllers/report_tabs_model.h"
#include "presentation/controllers/reports_page_model.h"
#include "presentation/controllers/z_report_builder.h"
#include "providers/core_next_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/dashboard_providers.h"
#include "providers/database_providers.h"
#include "providers/end_of_day_providers.h"
#include "providers/hazelnut_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/report_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {
namespace {

// Stands in for the sign-in that the core recorder asks for its actor. The id, name and role match
// cashier(), so a sale carries the same person whether the engine takes the actor from here or
// from the call.
class SignedIn final : public ActorContextSource {
public:
    std::optional<ActorContext> currentActor() const override {
        return ActorContext{QStringLiteral("user-1"), AppRole::manager, QStringLiteral("Ayşe Kasa")};
    }
};

// Where the two engines rightly read apart: the figure's name, what the core shows, and why.
struct KnownDifference {
    // Has to equal a key of kTheDay letter for letter; a name that matches nothing has no effect.
    const char* figure;
    const char* core;
    // For the reader alone: the test compares figure and core and does not look at this text.
    const char* reason;
};
// Empty, so at present the core has to show every value of kTheDay just as the legacy shop does.
// An entry added here changes the wanted value for the core run only.
const std::vector<KnownDifference> kKnownDifferences{};

// One scripted day of a shop, run on a legacy shop and on a core shop through what the screens
// call, and every figure the screens and documents show read back as "name = value": both
// engines must show the same, but for the reasoned differences above.
class TwinDayTest : public ListContainerTest {
protected:
    void SetUp() override {
        // The base has to run first, because the core branch below uses core_ and then replaces
        // container_. Nothing may be read from the container before that replacement, or it would
        // come from the one thrown away. The lambda captures its own shared_ptr, which keeps the
        // database alive as long as the override exists.
        ListContainerTest::SetUp();
        // The counter's sales read back from the core file, as a core shop's screens read them.
        if (isCore()) {
            const std::shared_ptr<CoreAppDatabase> database = core_;
            container_ = makeContainer({coreNextSaleRepositoryProvider.overrideWith(
                [database](Ref&) -> std::shared_ptr<ISaleRepository> { return CoreNextSaleRepository::fromCoreAppDatabase(*database); })});
        }
    }
    // Builds the recorder at the first sale and keeps it for the rest of the test. The delay
    // matters on the legacy side, where the recorder takes its services from the container: by the
    // first sale SetUp() has finished with it. The core recorder is put together by hand from the
    // checkout and refund use cases, all of them on the same core_ database.
    SaleRecorder& recorder() {
        if (!recorder_) {
            if (isCore()) {
                recorder_ = std::make_shared<CoreSaleRecorder>(core_, std::make_shared<const CoreCheckoutUseCase>(core_),
                                                               std::make_shared<const CoreRefundUseCase>(core_),
                                                               std::make_shared<const SignedIn>());
            } else {
                recorder_ = std::make_shared<LegacySaleRecorder>(container().read(salesServiceProvider),
                                                                 container().read(dbGatewayProvider));
            }
        }
        return *recorder_;
    }
    // The two flags set the category and the VAT rate together: weighed goods and nuts get
    // Kuruyemiş at 10, everything else İçecek at 20. isNuts alone marks a packed product sold by
    // the piece, such as the 200 g bag, which therefore keeps the default unit and sale type.
    // Kavurma passes neither flag and so counts as İçecek, which is why that category reaches
    // 612.50 in the report: 112.50 of tea and 500.00 of the order.
    void addProduct(const QString& id, const QString& name, double price, double stock, bool isWeighed = false,
                    bool isNuts = false) {
        ProductEntity product;
        product.id = id;
        product.name = name;
        product.price = price;
        product.quantity = stock;
        product.category = isWeighed || isNuts ? QStringLiteral("Kuruyemiş") : QStringLiteral("İçecek");
        product.vat = isWeighed || isNuts ? 10 : 20;
        if (isWeighed) {
            product.unit = QStringLiteral("kg");
            product.saleType = QStringLiteral("weighed");
        }
        container().read(productRepositoryProvider)->create(product);
    }
    void addCustomer(const QString& id, const QString& name) {
        container().read(customerRepositoryProvider)->create(customer(id, name, QStringLiteral("05321234567")));
    }
    // Pieces or grams; kuruş.
    static SaleActor cashier() { return {QStringLiteral("user-1"), QStringLiteral("Ayşe Kasa"), QStringLiteral("manager")}; }
    // Records one sale and returns its id, which a later return needs. A weighed line gives its
    // quantity in grams and its price per kilogram, so 500 at 30000 comes to 150.00. paidCents is
    // what the customer pays now and is 0 for a sale on account. The split is passed only for a
    // karma sale, where it says how much of the total is cash and how much card.
    QString sell(const QString& customerId, std::vector<SaleCartLine> lines, const QString& method, std::int64_t paidCents,
                 std::optional<Json> split = std::nullopt) {
        SaleCart cart;
        cart.customerId = customerId;
        cart.lines = std::move(lines);
        // Counts up to day-1, day-2 and so on. Each sale needs its own key, since a repeated
        // idempotency key marks the same request sent again and not a new sale.
        cart.idempotencyKey = QStringLiteral("day-%1").arg(++sales_);
        return recorder().record(cart, {method, MoneyCents(paidCents), split}, cashier()).sale.id;
    }
    // As the return dialog sends it: the sale's own line, so many pieces back.
    void giveBack(const QString& saleId, double pieces, const QString& method) {
        // Reads the stored sale back because the return has to name the sale's line by its id,
        // which only exists once the sale is recorded. Only the first line is used, so this suits
        // a sale with a single line.
        const std::optional<SaleEntity> sale = container().read(saleRepositoryProvider)->findById(saleId);
        // ASSERT_TRUE returns from this helper alone, which is also why the helper must be void.
        // The day goes on without the refund, and the failure is already recorded.
        ASSERT_TRUE(sale && !sale->items.empty());
        const Json& line = sale->items.front();
        SaleItemInput item;
        item.saleItemId = QString::fromStdString(line.value("id", std::string()));
        item.productId = QString::fromStdString(line.value("product_id", std::string()));
        item.saleQuantity = pieces;
        item.quantity = std::llround(pieces);
        item.unitPrice = line.value("unit_price", 0.0);
        // The key is made from the sale id, so this helper can send one distinct return per sale.
        recorder().returnItems({QStringLiteral("refund-%1").arg(saleId), {item}, QStringLiteral("Paketi açılmış"), method, saleId},
                               cashier());
    }
    // Writes a cash collection straight into the ledger repository, with no recorder in between.
    // The amount is in lira, unlike the kuruş of sell(), and amount and paidAmount are equal
    // because all of it is money received. The id comes from the customer, so each customer can
    // have one such collection.
    void collect(const QString& customerId, double lira) {
        FinancialTransactionEntity entry;
        entry.id = QStringLiteral("collect-%1").arg(customerId);
        entry.type = QStringLiteral("collection");
        entry.customerId = customerId;
        entry.amount = lira;
        entry.paidAmount = lira;
        entry.paymentMethod = QStringLiteral("cash");
        entry.createdAt = SystemClock::instance().now();
        container().read(financialTransactionRepositoryProvider)->create(entry);
    }

    void runTheDay() {
        // Opening stock is chosen so that the closing figures can be worked out by hand. Tea
        // starts at 50 and sells 2 + 1 + 4 + 2, leaving 41; the nuts start at 20 kg and lose 500
        // g, leaving 19.5.
        addProduct(QStringLiteral("8690001"), QStringLiteral("Çay"), 12.50, 50);
        addProduct(QStringLiteral("2700001"), QStringLiteral("Fındık İçi"), 300.0, 20, true);
        addCustomer(QStringLiteral("c-ayse"), QStringLiteral("Ayşe Yılmaz"));
        addCustomer(QStringLiteral("c-huseyin"), QStringLiteral("Hüseyin Çelik"));

        const SaleCartLine tea{QStringLiteral("8690001"), QStringLiteral("Çay"), 2, MoneyCents(1250), false};
        const SaleCartLine nuts{QStringLiteral("2700001"), QStringLiteral("Fındık İçi"), 500, MoneyCents(30000), true};
        sell({}, {tea}, QStringLiteral("cash"), 2500);
        sell({}, {{tea.productId, tea.productName, 1, tea.unitPrice, false}, nuts}, QStringLiteral("card"), 16250);
        // Nothing is paid, so the 50.00 becomes the customer's debt; the 20.00 collected next
        // brings her balance to -30.00.
        sell(QStringLiteral("c-ayse"), {{tea.productId, tea.productName, 4, tea.unitPrice, false}}, QStringLiteral("debt"), 0);
        collect(QStringLiteral("c-ayse"), 20);
        // Split as the counter sends it: 10.00 in cash, 15.00 by card.
        Json parts = Json::object();
        // The applied cash and the card part have to add up to the sale's 25.00. Because of this
        // split the day's cash sales are 25.00 + 10.00 + 299.80 = 334.80, and its card sales
        // 162.50 + 15.00 = 177.50.
        parts["cash_tendered"] = 10.0;
        parts["cash_applied"] = 10.0;
        parts["card"] = 15.0;
        parts["debt"] = 0.0;
        parts["change"] = 0.0;
        Json split = Json::object();
        split["payment_breakdown"] = parts;
        sell({}, {tea}, QStringLiteral("karma"), 2500, split);
        // Two bags in cash, one brought back the same day for its money.
        addProduct(QStringLiteral("8690002"), QStringLiteral("Antep Fıstığı 200 g"), 149.90, 10, false, true);
        const QString bags = sell({}, {{QStringLiteral("8690002"), QStringLiteral("Antep Fıstığı 200 g"), 2, MoneyCents(14990), false}},
                                  QStringLiteral("cash"), 29980);
        // Takes back 149.90 of the 299.80. Net revenue and expected cash both fall by that amount
        // and one bag returns to stock, 10 - 2 + 1 = 9, while the number of sales stays at 5.
        giveBack(bags, 1, QStringLiteral("cash"));
        // An order of 2 × 250.00 with 200.00 down in cash, delivered today; the rest stays owed.
        addProduct(QStringLiteral("8690003"), QStringLiteral("Kavurma"), 250.0, 20);
        addCustomer(QStringLiteral("c-zeynep"), QStringLiteral("Zeynep Arslan"));
        OrderEntity order;
        order.id = QStringLiteral("o-zeynep");
        order.customerId = QStringLiteral("c-zeynep");
        order.customerName = QStringLiteral("Zeynep Arslan");
        order.status = QStringLiteral("created");
        order.orderDate = SystemClock::instance().now();
        order.items = {Json{{"product_id", "8690003"}, {"product_name", "Kavurma"}, {"quantity", 2}, {"unit_price", 250.0},
                            {"total_price", 500.0}}};
        // The last two numbers are lira: 200 down out of a total of 500. The down payment goes to
        // the drawer as an order deposit and not as a cash sale, and the remaining 300.00 shows as
        // open debt and in the customer's balance.
        container().read(orderLifecycleServiceProvider)->createOrder({}, order, std::nullopt, QStringLiteral("cash"), 200, 500);
        // The turnover counts orders by delivery, so without this step the 500.00 would be missing
        // from net revenue. It must follow createOrder(), which stores the order that it updates.
        container().read(orderRepositoryProvider)->updateStatus(order.id, QStringLiteral("delivered"));
        // 1200.00 in two instalments after 200.00 down in cash; the first paid at once.
        addCustomer(QStringLiteral("c-mehmet"), QStringLiteral("Mehmet Kaya"));
        // The shared_ptr returned by read() is a temporary, so this reference is good only while
        // the container itself holds the repository. The same goes for the other repository
        // references taken from it here and in figures().
        IInstallmentRepository& plans = *container().read(installmentRepositoryProvider);
        InstallmentPlanRequest plan;
        plan.customerId = QStringLiteral("c-mehmet");
        plan.totalAmount = 1200;
        plan.downPayment = 200;
        plan.installmentCount = 2;
        // Thirty days in microseconds, 86,400,000,000 to the day. The due date lies ahead, so the
        // second instalment is still pending when the figures are read.
        plan.firstDueDate = SystemClock::instance().now().plusMicroseconds(30LL * 86'400'000'000LL);
        plan.description = QStringLiteral("Çay makinesi");
        plan.paymentMethod = QStringLiteral("cash");
        const CustomerInstallmentPlanEntity created = plans.createPlan(plan);
        const std::vector<CustomerInstallmentEntity> due = plans.getInstallmentsForPlan(created.id);
        // Each instalment is (1200 - 200) / 2 = 500.00. The ledger then reads 200 - 1200 + 500,
        // which leaves the balance at -500.00. Should no instalment come back, nothing is paid and
        // the expected instalment line no longer matches.
        if (!due.empty()) plans.payInstallment(due.front().id, 500, QStringLiteral("cash"), QStringLiteral("ilk taksit"));
        EndOfDayRepository& drawer = *container().read(endOfDayRepositoryProvider);
        // 1,500.00 of rent in kuruş. With 1,000.00 for the nut advance and 5,000.00 for the direct
        // purchase below, it makes up the day's 7,500.00 of cash expenses.
        drawer.addCashExpense(QStringLiteral("Kira"), SystemClock::instance().now(), QStringLiteral("Dükkan kirası"),
                              MoneyCents(150000), QStringLiteral("expense-rent"));

        IHazelnutRepository& hazelnuts = *container().read(hazelnutRepositoryProvider);
        WarehouseEntity silo;
        silo.id = QStringLiteral("w-silo");
        silo.name = QStringLiteral("Silo B");
        silo.createdAt = silo.updatedAt = SystemClock::instance().now();
        // The warehouse is saved first because the deliveries below refer to it by id.
        hazelnuts.saveWarehouse(silo);
        CustomerHazelnutEscrowEntity intake;
        intake.id = QStringLiteral("e-1");
        intake.customerId = QStringLiteral("c-huseyin");
        intake.warehouseId = silo.id;
        intake.grossKg = 310;
        intake.sackCount = 5;
        intake.tareKg = 10;
        // The net weight is worked out here, 310 - 10 = 300, and the remaining weight starts equal
        // to it because none of the lot has been bought yet.
        intake.netKg = 300;
        intake.remainingKg = 300;
        intake.rendiment = 50;
        intake.createdAt = intake.updatedAt = SystemClock::instance().now();
        // False with no price means that this delivery pays off no advance; none has been given at
        // this point anyway.
        hazelnuts.addEscrowWithAdvanceSettlement(intake, false, std::nullopt);
        // A harvest advance in cash, paid back by the nuts of his next delivery.
        HazelnutAdvanceRequest advance;
        advance.advanceType = HazelnutAdvanceType::freeTl;
        advance.amount = MoneyCents(100000);
        advance.customerId = QStringLiteral("c-huseyin");
        advance.customerName = QStringLiteral("Hüseyin Çelik");
        advance.season = QStringLiteral("2025");
        advance.operationKey = QStringLiteral("advance-1");
        // Has to come before the second delivery, which is the one that pays it back. The money
        // leaves the drawer today, so the 1,000.00 also appears among the expenses.
        hazelnuts.recordAdvancePayment(advance);
        // A copy, so the customer, warehouse, rendiment and times carry over; only the id and the
        // weights are set again, with 105 - 5 = 100 kg net.
        CustomerHazelnutEscrowEntity second = intake;
        second.id = QStringLiteral("e-2");
        second.grossKg = 105;
        second.tareKg = 5;
        second.netKg = 100;
        second.remainingKg = 100;
        // True settles the open advance at 100.0 a kilogram: 1,000.00 / 100 takes 10 kg of this
        // lot and leaves 90 in escrow.
        hazelnuts.addEscrowWithAdvanceSettlement(second, true, 100.0);
        EscrowPriceCutRequest cut;
        cut.escrowId = intake.id;
        cut.customerName = QStringLiteral("Hüseyin Çelik");
        cut.settlementType = QStringLiteral("ACCOUNT_CREDIT");
        cut.basePrice50 = 100;
        cut.cutKg = 100;
        // Buys 100 kg of the first lot at 100, putting 10,000.00 on the customer's account and not
        // paying it in cash. Together with the settled advance this leaves 200 + 90 = 290 kg in
        // escrow. The nuts themselves stay where they are: the silo still holds all 400 kg,
        // because a price cut changes who owns them and not where they lie.
        hazelnuts.cutEscrowPrice(cut);
        // 400 - 50 leaves 350 kg in the silo, and the transfer below takes 30 more for a closing
        // 320.
        hazelnuts.dispatchFromWarehouse(silo.id, 50, QStringLiteral("SALE_OUT"), std::nullopt);
        WarehouseEntity depot = silo;
        depot.id = QStringLiteral("w-depot");
        depot.name = QStringLiteral("Kuzey Depo");
        // The second warehouse has to exist before nuts are moved into it. It is a copy of silo as
        // it was filled in above, with a new id and name.
        hazelnuts.saveWarehouse(depot);
        hazelnuts.transferBetweenWarehouses(silo.id, depot.id, 30, QStringLiteral("kuru"));
        DirectPurchaseRequest purchase;
        purchase.customerId = QStringLiteral("c-huseyin");
        purchase.customerName = QStringLiteral("Hüseyin Çelik");
        purchase.warehouseId = depot.id;
        purchase.grossKg = 52;
        purchase.sackCount = 2;
        purchase.tarePerSackKg = 1;
        purchase.rendiment = 50;
        purchase.basePrice50 = 100;
        purchase.settlementType = QStringLiteral("CASH_PAID");
        purchase.operationKey = QStringLiteral("purchase-1");
        // The request gives the tare per sack, so the net weight is 52 - 2 × 1 = 50 kg, and at 100
        // a kilogram that is 5,000.00 paid in cash. The depot ends with 30 + 50 = 80 kg. Since it
        // is paid on the spot, this purchase leaves no row in the customer's ledger and does not
        // touch his balance.
        hazelnuts.recordDirectPurchase(purchase);

        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Counts an empty drawer after all the cash movements. Expected cash is 334.80 + 200.00 +
        // 720.00 - 149.90 - 7,500.00 = -6,395.10, so a count of zero shows as a surplus of
        // 6,395.10.
        drawer.saveCashCount(MoneyCents(0), today, MoneyCents(0), MoneyCents(0));
    }

    // Every figure a screen of the day shows, by name.
    std::map<QString, QString> figures() {
        // Values are kept as text so that one table can hold amounts, counts and whole lines
        // alike. Most plain amounts are raw kuruş, 41240 for 412.40, while card texts keep the
        // form the user sees. Lists are joined in the order they are shown, so a change of order
        // fails as surely as a change of amount.
        std::map<QString, QString> out;
        const DashboardSummary home = container().read(dashboardRepositoryProvider)->getTodaySummary();
        out[QStringLiteral("home: BUGÜNKÜ CİRO")] = QString::number(home.revenue.value());
        out[QStringLiteral("home: fiş sayısı")] = QString::number(home.saleCount);
        out[QStringLiteral("home: KASA GİRİŞİ / TAHSİLAT")] = QString::number(home.collected.value());
        out[QStringLiteral("home: TOPLAM PİYASA ALACAĞI")] = QString::number(home.receivables.value());
        const DashboardOrderSummary orders = container().read(dashboardRepositoryProvider)->getOrderSummary();
        // Both summaries go through the same function as the home page, with amounts allowed. The
        // first card therefore reads 412.40 + 500.00 = 912.40 over 5 + 1 = 6 transactions,
        // although the raw home figure above it leaves the order out.
        for (const home_view::MetricCardText& card : home_view::metricCards(home, orders, true)) {
            out[QStringLiteral("home card: ") + card.title] = card.value + QStringLiteral(" · ") + card.subLine;
        }
        const EndOfDayReport day = container().read(endOfDayRepositoryProvider)->getReport(QDate::currentDate());
        const auto kurus = [](MoneyCents value) { return QString::number(value.value()); };
        out[QStringLiteral("day: NET CİRO")] = kurus(EndOfDayBanner::netRevenue(day));
        out[QStringLiteral("day: iadeler")] = kurus(day.refundTotal) + QStringLiteral(" (nakit ") + kurus(day.cashFlow.cashRefunds) +
                                              QStringLiteral(")");
        out[QStringLiteral("day: teslim edilen siparişler")] =
            QStringLiteral("%1 adet %2, kapora nakit %3, açık %4")
                .arg(day.orderBreakdown.deliveredCount)
                .arg(day.orderDeliveryTotal.value())
                .arg(day.cashFlow.orderDepositCash.value())
                .arg(day.orderBreakdown.openDebt.value());
        // Flattens the printout into one line: each section's title, then its lines, with a star
        // before totals. The extra spaces before single expenses are part of their labels and are
        // kept.
        QStringList printed;
        for (const DayReportSection& section : ZReportBuilder::sections(day, {})) {
            printed << section.title;
            for (const DayReportLine& line : section.lines) {
                printed << QStringLiteral("%1%2 %3").arg(line.isTotal ? QStringLiteral("* ") : QString(), line.label).arg(line.amount.value());
            }
        }
        out[QStringLiteral("Z: satırlar")] = printed.join(QStringLiteral(" | "));
        out[QStringLiteral("day: brüt satış")] = kurus(day.grossTotal);
        out[QStringLiteral("day: indirim")] = kurus(day.discountTotal);
        QStringList payments;
        for (const PaymentTypeLine& line : day.paymentTypeLines) {
            payments << QStringLiteral("%1 %2 %3").arg(line.label).arg(line.count).arg(line.amount.value());
        }
        out[QStringLiteral("day: ödeme türleri")] = payments.join(QStringLiteral(" | "));
        out[QStringLiteral("day: fiş satırları")] = QString::number(day.saleLines.size());
        out[QStringLiteral("day: nakit satış")] = kurus(day.cashFlow.cashSales);
        out[QStringLiteral("day: kart satış")] = kurus(day.cashFlow.cardSales);
        out[QStringLiteral("day: cari tahsilat nakit")] = kurus(day.cashFlow.accountCollectionCash);
        out[QStringLiteral("day: giderler")] = kurus(day.cashFlow.expensesTotal);
        out[QStringLiteral("day: beklenen nakit")] = kurus(day.cashFlow.expectedCash());
        out[QStringLiteral("day: POS toplamı")] = kurus(day.cashFlow.totalPosCard());
        out[QStringLiteral("day: yeni borç")] = kurus(day.receivables.newDebt);
        out[QStringLiteral("day: bugün tahsil")] = kurus(day.receivables.collectedToday);
        out[QStringLiteral("day: toplam alacak")] = kurus(day.receivables.totalReceivables);
        QStringList expenses;
        for (const CashExpenseItem& item : day.cashFlow.expenseItems) {
            expenses << QStringLiteral("%1 %2").arg(item.category).arg(item.amount.value());
        }
        out[QStringLiteral("day: gider kalemleri")] = expenses.join(QStringLiteral(" | "));
        // A dash means that no count was saved, which is not the same as a drawer counted at zero.
        out[QStringLiteral("day: sayılan nakit")] = day.cashFlow.actualCash ? kurus(*day.cashFlow.actualCash) : QStringLiteral("-");
        IReportRepository& reports = *container().read(reportRepositoryProvider);
        const DateRange range = DateRange::today(SystemClock::instance());
        const ReportSummary summary = reports.getSummary(range);
        out[QStringLiteral("report: özet")] = QStringLiteral("ciro %1, satış %2, borç %3, tahsilat %4 (nakit %5, kart %6), sepet %7, yeni müşteri %8")
                                                  .arg(summary.totalRevenue.value())
                                                  .arg(summary.totalSales)
                                                  .arg(summary.totalDebt.value())
                                                  .arg(summary.totalCollected.value())
                                                  .arg(summary.cashCollected.value())
                                                  .arg(summary.cardCollected.value())
                                                  .arg(summary.averageBasket.value())
                                                  .arg(summary.newCustomers);
        // The colour is needed only to build the cards; no colour is compared. The collected share
        // on the third card is 562.40 of 912.40, rounded to 62 percent, and the average basket is
        // 912.40 / 6, rounded to 152.07.
        for (const report_tabs::MetricCard& card : report_tabs::summaryCards(summary, QColor(Qt::darkGreen))) {
            out[QStringLiteral("analysis: ") + card.title] = card.value + QStringLiteral(" · ") + card.caption;
        }
        out[QStringLiteral("workbook: gün sonu")] = dayWorkbookText(day);
        QStringList days;
        for (const DailyRevenue& line : reports.getDailyRevenue(range)) {
            days << QStringLiteral("%1 %2 borç %3").arg(line.totalAmount.value()).arg(line.count).arg(line.debt.value());
        }
        out[QStringLiteral("report: günlük ciro")] = days.join(QStringLiteral(" | "));
        QStringList aging;
        // In the order the receivables tab shows them.
        for (const DebtAgingRow& row : receivables::sortRows(reports.getDebtAging())) {
            aging << QStringLiteral("%1 %2/%3/%4/%5")
                         .arg(row.customerName)
                         .arg(row.days0to30.value())
                         .arg(row.days31to60.value())
                         .arg(row.days61to90.value())
                         .arg(row.over90Days.value());
        }
        out[QStringLiteral("report: borç yaşlandırma")] = aging.join(QStringLiteral(" | "));
        QStringList categories;
        for (const CategoryRevenue& row : reports.getCategoryRevenue(range)) {
            // The last percent sign has no digit after it, so arg() leaves it as text. Shares are
            // taken of the net 912.40: 612.50 gives 67.1 and 299.90 gives 32.9.
            categories << QStringLiteral("%1 %2 %3 %4%").arg(row.categoryName).arg(row.totalAmount.value()).arg(row.count).arg(row.sharePercent, 0, 'f', 1);
        }
        out[QStringLiteral("report: kategoriler")] = categories.join(QStringLiteral(" | "));
        QStringList top;
        for (const ProductPerformance& row : reports.getTopProducts(range, 10)) {
            top << QStringLiteral("%1 %2 %3 %4").arg(row.productName).arg(row.quantitySold).arg(row.revenue.value()).arg(row.averagePrice.value());
        }
        out[QStringLiteral("report: en çok satanlar")] = top.join(QStringLiteral(" | "));
        QStringList vat;
        for (const VatBreakdownRow& row : reports.getVatBreakdown(range)) {
            // The first percent sign is text and %1 is the rate, which gives %10 at the front.
            // That stays as it is because arg() fills the lowest marker first, and 2 and 3 come
            // before 10 or 20. Net and tax are split out of the price: 299.90 / 1.10 is 272.64 and
            // leaves 27.26.
            vat << QStringLiteral("%%1 %2 %3").arg(row.vatRate).arg(row.taxableAmount.value()).arg(row.vatAmount.value());
        }
        out[QStringLiteral("report: KDV")] = vat.join(QStringLiteral(" | "));

        ICustomerRepository& customers = *container().read(customerRepositoryProvider);
        IFinancialTransactionRepository& ledger = *container().read(financialTransactionRepositoryProvider);
        IInstallmentRepository& plans = *container().read(installmentRepositoryProvider);
        QStringList installments;
        for (const CustomerInstallmentEntity& part : plans.getInstallmentsForCustomer(QStringLiteral("c-mehmet"))) {
            installments << QStringLiteral("%1 %2/%3 %4").arg(part.installmentNo).arg(part.paidAmount, 0, 'f', 2).arg(part.amount, 0, 'f', 2).arg(part.status);
        }
        out[QStringLiteral("instalments: c-mehmet")] = installments.join(QStringLiteral(" | "));
        for (const QString& id : {QStringLiteral("c-ayse"), QStringLiteral("c-huseyin"), QStringLiteral("c-mehmet"), QStringLiteral("c-zeynep")}) {
            // A negative balance is what the customer owes and a positive one what the shop owes.
            // The three debts of 30.00, 500.00 and 300.00 add up to the 830.00 of receivables, and
            // the 10,000.00 owed to the nut grower is not set against them.
            out[QStringLiteral("balance: ") + id] = QString::number(customers.getBalance(id), 'f', 2);
            QStringList titles;
            std::vector<FinancialTransactionEntity> rows = ledger.getByCustomerId(id);
            // Sorted oldest first here, so the expected text follows the day's events whatever
            // order the repository returns.
            std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
            for (const FinancialTransactionEntity& row : rows) {
                titles << customer_ledger::rowTitle(row) + QStringLiteral(" ") + QString::number(row.amount, 'f', 2);
            }
            out[QStringLiteral("ledger: ") + id] = titles.join(QStringLiteral(" | "));
        }
        IProductRepository& products = *container().read(productRepositoryProvider);
        for (const QString& id : {QStringLiteral("8690001"), QStringLiteral("2700001"), QStringLiteral("8690002"), QStringLiteral("8690003")}) {
            const std::optional<ProductEntity> product = products.findById(id);
            // Up to ten significant digits without trailing zeros, so 41 prints as 41 and half a
            // kilogram as 19.5. A missing product gives a dash, which fails the comparison and
            // does not crash the test.
            out[QStringLiteral("stock: ") + id] = product ? QString::number(product->quantity, 'g', 10) : QStringLiteral("-");
        }
        IHazelnutRepository& hazelnuts = *container().read(hazelnutRepositoryProvider);
        // Adds up what is left across all the customer's lots, since the price cut and the advance
        // each drew on a different one.
        double escrowed = 0;
        for (const CustomerHazelnutEscrowEntity& lot : hazelnuts.getCustomerEscrows(QStringLiteral("c-huseyin"))) {
            escrowed += lot.remainingKg;
        }
        out[QStringLiteral("escrow: c-huseyin")] = QString::number(escrowed, 'g', 10);
        for (const QString& id : {QStringLiteral("w-silo"), QStringLiteral("w-depot")}) {
            const std::optional<WarehouseEntity> place = hazelnuts.getWarehouseById(id);
            out[QStringLiteral("warehouse: ") + id] =
                place ? QStringLiteral("%1 kg %2 R").arg(place->currentStockKg, 0, 'g', 10).arg(place->averageRendiment)
                      : QStringLiteral("-");
        }
        return out;
    }

    // The day's workbook as "Dışa aktar → Gün sonu raporu" writes it, read back cell by cell: its
    // summary rows up to the sales list, each as "label value".
    QString dayWorkbookText(const EndOfDayReport& day) {
        const QDate today = QDate::currentDate();
        const Timestamp start = reports_page::dayStart(today);
        const Timestamp end = reports_page::dayEnd(today);
        // The export joins three readings of the same day: the report summary, the end-of-day
        // report and the list of sales. Start and end are worked out once and passed to both range
        // queries, so the totals and the list cover the same span. The workbook's collected total
        // is 1,432.30, which is 149.90 above the home card because it is taken before the refund.
        const EndOfDayExportFigures exported = endOfDayExportFigures(
            today, container().read(reportRepositoryProvider)->getSummary(DateRange::custom(start, end)), day,
            container().read(saleRepositoryProvider)->getSalesByDateRange(start, end));
        const QByteArray bytes = DocumentExportService::buildEndOfDayReportExcel(
            exported, ExportFolder(path() + QStringLiteral("/exports")), QDateTime::currentDateTime());
        QStringList cells;
        bool isListed = false;
        XlsxReader::fromBytes(bytes).readRows(0, [&](const XlsxRow& row) {
            const XlsxCell* label = row.cell(0);
            const XlsxCell* amount = row.cell(1);
            // Leaves out the heading rows and any row whose first cell is not text, and goes on
            // reading.
            if (!label || label->value.type != XlsxValue::Type::text || row.index < 4) return true;
            if (label->value.text.startsWith(QLatin1String("DETAYLI"))) isListed = true;
            // Once the row starting with DETAYLI is met this returns false to end the reading, so
            // the sales themselves stay out of the text. Before that, a row without a second cell
            // is only skipped.
            if (isListed || !amount) return !isListed;
            // Every amount is printed with two decimals, counts included, which is why the number
            // of sales reads 6.00.
            cells << label->value.text + u' ' + QString::number(amount->value.number, 'f', 2);
            return true;
        });
        return cells.join(QStringLiteral(" | "));
    }

    // Empty until recorder() is first called; googletest makes a new fixture object for each test,
    // so the two engines never share one.
    std::shared_ptr<SaleRecorder> recorder_;
    // Number of sales sent so far, the source of the idempotency keys.
    int sales_ = 0;
};

// What the day shows on both shops. One net revenue (912.40: the sales, the order delivered,
// less the bag brought back), one refund (149.90) and one expected cash on the home, the end of
// day, the analysis tab, the Z printout and the workbook.
const std::map<QString, QString> kTheDay{
    {"home: BUGÜNKÜ CİRO", "41240"},  // 25.00 + 162.50 + 50.00 + 25.00 + 299.80 - 149.90; the order apart
    {"home: fiş sayısı", "5"},
    {"home: TOPLAM PİYASA ALACAĞI", "83000"},
    {"home card: BUGÜNKÜ CİRO", "₺912,40 · 6 İşlem (Kasa + Sipariş)"},
    {"home card: SİPARİŞLER", "₺500,00 · 1 Kargo & Paket"},
    {"home card: TOPLAM PİYASA ALACAĞI", "₺830,00 · Aktif Vadeli Alacak"},
    {"balance: c-ayse", "-30.00"},
    {"balance: c-huseyin", "10000.00"},  // 1000 advanced, paid back with 10 kg, 100 kg bought on account
    {"balance: c-zeynep", "-300.00"},
    {"ledger: c-ayse", "Vadeli Satış 50.00 | Tahsilat 20.00"},
    {"ledger: c-huseyin",
     "Hasat Avansı (Serbest TL) 1000.00 | Fındık Fiyat Kesimi (Avans Düşümü) - 10.0 kg (50.0 Randıman) 1000.00 | "
     "Fındık Fiyat Kesimi (Cariye Alacak) - 100.0 kg (50.0 Randıman) 10000.00"},
    {"ledger: c-zeynep", "Vadeli Satış 500.00"},
    {"stock: 8690001", "41"},
    {"stock: 2700001", "19.5"},
    {"stock: 8690002", "9"},  // 2 sold, 1 back on the shelf
    {"stock: 8690003", "18"},
    {"escrow: c-huseyin", "290"},  // 300 - 100 bought, and 100 - 10 that paid the advance
    {"warehouse: w-silo", "320 kg 50 R"},  // 400 in, 50 sold, 30 moved on
    {"warehouse: w-depot", "80 kg 50 R"},  // 30 moved in, 50 bought
    {"day: brüt satış", "106230"},
    {"day: indirim", "0"},
    {"day: iadeler", "14990 (nakit 14990)"},
    {"day: NET CİRO", "91240"},
    {"day: teslim edilen siparişler", "1 adet 50000, kapora nakit 20000, açık 30000"},
    // The split sale's parts count with cash and card; its own line is for information.
    {"day: ödeme türleri", "Nakit Satış 2 33480 | Kredi Kartı 1 17750 | Vadeli (Açık Hesap) 1 5000 | Karma Satışlar (Bilgi) 1 2500"},
    {"day: fiş satırları", "5"},
    {"day: nakit satış", "33480"},
    {"day: kart satış", "17750"},
    {"day: cari tahsilat nakit", "72000"},
    {"day: giderler", "750000"},  // 50 kg of nuts and the advance paid in cash, the rent
    {"day: beklenen nakit", "-639510"},  // 334.80 + 200.00 + 720.00 in, 149.90 + 7500.00 out, no opening count
    {"day: POS toplamı", "17750"},
    {"day: yeni borç", "35000"},
    {"day: bugün tahsil", "72000"},
    {"day: toplam alacak", "83000"},
    {"day: gider kalemleri", "Fındık Alımı 500000 | Fındık Avansı 100000 | Kira 150000"},  // newest first
    {"day: sayılan nakit", "0"},
    {"Z: satırlar",
     "SATIŞLAR | Nakit Satış (2) 33480 | Kredi Kartı (1) 17750 | Vadeli (Açık Hesap) (1) 5000 | Sipariş Teslimatı (1) 50000 | "
     "* Brüt Ciro 106230 | İadeler (-) 14990 | * NET CİRO 91240 | KASA | Nakit Satış 33480 | Sipariş Kaporası 20000 | "
     "Cari Tahsilat 72000 | Nakit İade (-) 14990 | Kasa Giderleri (-) 750000 |   Fındık Alımı 500000 |   Fındık Avansı 100000 | "
     "  Kira 150000 | * BEKLENEN KASA -639510 | * Sayılan Kasa 0 | * Kasa Fazlası (+) 639510 | KART (POS) | "
     "* Kart Toplamı 17750 | CARİ | Yeni Veresiye 35000 | Cari Tahsilat 72000"},
    {"workbook: gün sonu",
     "Toplam Ciro: 912.40 | Toplam Tahsilat: 1432.30 | Toplam Veresiye Borç: 350.00 | Toplam Satış Adedi: 6.00 | "
     "Sabah Kasa Devri (Açılış): 0.00 | Gün İçi Nakit Girişi: 1254.80 | Cari Tahsilatlar: 720.00 | Nakit İadeler: 149.90 | "
     "Kasa Giderleri: 7500.00 | Beklenen Kasa Nakit: -6395.10 | Sayılan Kasa Nakit: 0.00 | Kasa Farkı: 6395.10 | "
     "Teslim Edilen Sipariş Adedi: 1.00 | Teslim Edilen Sipariş Cirosu: 500.00"},
    {"instalments: c-mehmet", "1 500.00/500.00 paid | 2 0.00/500.00 pending"},
    {"balance: c-mehmet", "-500.00"},
    {"ledger: c-mehmet",
     "Taksit Peşinatı: Çay makinesi 200.00 | Taksitli Borç: Çay makinesi (2 Taksit) 1200.00 | 1. Taksit Tahsilatı (ilk taksit) 500.00"},
    // The period's takings are the sales' paid parts less what went back, with the delivered
    // order's; the home adds the account collections.
    {"report: özet", "ciro 91240, satış 6, borç 35000, tahsilat 56240 (nakit 38490, kart 17750), sepet 15207, yeni müşteri 4"},
    {"analysis: Toplam ciro", "₺912,40 · 6 tamamlanan satış"},
    {"analysis: Tahsil edilen", "₺562,40 · Nakit: ₺384,90 · Kart: ₺177,50"},
    {"analysis: Vadeli satış", "₺350,00 · %62 tahsilat · 4 yeni cari"},
    {"analysis: Ortalama sepet", "₺152,07 · Satış başına ortalama tutar"},
    {"report: borç yaşlandırma", "Mehmet Kaya 50000/0/0/0 | Zeynep Arslan 30000/0/0/0 | Ayşe Yılmaz 3000/0/0/0"},  // what each owes now
    {"report: kategoriler", "İçecek 61250 5 67.1% | Kuruyemiş 29990 2 32.9%"},  // the refund is no sale of its own
    {"report: en çok satanlar", "Kavurma 2 50000 25000 | Fındık İçi 0.5 15000 30000 | Antep Fıstığı 200 g 1 14990 14990 | Çay 9 11250 1250"},
    {"report: KDV", "%10 27264 2726 | %20 9375 1875"},
    // Money in: 362.40 of the sales, 20.00 collected, 700.00 of the plan, the order's 200.00.
    {"home: KASA GİRİŞİ / TAHSİLAT", "128240"},
    {"home card: KASA GİRİŞİ / TAHSİLAT", "₺1.282,40 · 5 Fiş Satışı + Cari Tahsilat"},
    {"report: günlük ciro", "91240 6 borç 35000"},
};

// Every check runs after the whole day is done, so the table describes only the closing state and
// not what a screen showed in between.
TEST_P(TwinDayTest, TheSameDayShowsTheSameFiguresOnBothEngines) {
    runTheDay();
    const std::map<QString, QString> shown = figures();
    // Goes through the expected table and not through what was read, so a figure added to
    // figures() is compared only once it has an entry in kTheDay.
    for (const auto& [figure, expected] : kTheDay) {
        QString wanted = expected;
        for (const KnownDifference& difference : kKnownDifferences) {
            // Only the core run may take another value; the legacy run is held to the table as
            // written.
            if (isCore() && figure == QString::fromUtf8(difference.figure)) wanted = QString::fromUtf8(difference.core);
        }
        const auto found = shown.find(figure);
        // Ends the test if the figure was not produced, because the next check reads through the
        // iterator. That next check is an EXPECT, so one run lists all the figures that differ.
        // Both sides become std::string there to print as readable text.
        ASSERT_NE(found, shown.end()) << figure.toStdString();
        EXPECT_EQ(found->second.toStdString(), wanted.toStdString()) << figure.toStdString();
    }
}

// The same test runs once for each backend, and the name function puts the engine into the test's
// name, so a failure says which shop it came from.
INSTANTIATE_TEST_SUITE_P(Engines, TwinDayTest, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
