/*
 * Checks the decisions behind the order details screen without building a widget: which steps
 * react, what is still owed, which texts and buttons appear, and what a scanned code resolves to.
 * Plain orders built in memory feed the stepper model and the view model's static functions, while
 * the money tests seed real orders and read their payments back through the provider container,
 * once for each backend. The resolver runs on look-ups that write down what they were asked, so
 * the order of the search can be checked as well as its result. Money is compared in kuruş as
 * integers wherever a rest or total matters.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "app/orders/order_writes_fixture.h"
#include "domain/models/auth_user.h"
#include "presentation/controllers/order_details_view_model.h"
#include "presentation/controllers/order_stepper_model.h"
#include "presentation/controllers/qr_order_resolver.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/order_detail_providers.h"
#include "providers/order_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

using VM = OrderDetailsViewModel;

// The single line gives a total of 100.00 (2 x 50.0) with no discount, customer or delivery date,
// so a test adds just the fields it is about. The status is stored as given, which lets a case
// pass upper-case spellings through.
OrderEntity plainOrder(const QString& status) {
    OrderEntity order;
    order.id = QStringLiteral("ord-1");
    order.status = status;
    order.items = {Json{{"product_id", "p1"}, {"quantity", 2}, {"unit_price", 50.0}}};
    return order;
}

// With an empty permission list the outcome rests on the role alone; the stepper test uses this
// for the owner, who is expected to pass the guards without a listed right.
AuthUser userWith(UserRole role, QStringList permissions) {
    AuthUser user;
    user.id = QStringLiteral("u1");
    user.name = QStringLiteral("Gülşen");
    user.role = role;
    user.permissions = std::move(permissions);
    return user;
}

// Which steps a user can move the order to: "0123" lists the reacting indexes.
QString reacting(const OrderStepperModel& model, const AuthUser& user) {
    // A step counts when two independent checks agree: the model allows the move from the present
    // status, and the user holds the permission named by that step's guard. A viewer therefore
    // gets an empty string even where the model would let the order move.
    QString result;
    for (int i = 0; i < OrderStepperModel::stepCount; ++i) {
        if (model.isStepTappable(i) && isPermissionGranted(&user, OrderStepperModel::guardForStep(i).permission)) {
            result += QString::number(i);
        }
    }
    return result;
}

// Four users run against each status so that the two rights are told apart: the edit right opens
// steps 0 to 2, the deliver right opens step 3, and neither one implies the other. The view right
// opens nothing.
TEST(OrderStepperModelTest, EveryStatusAndRightSet) {
    const AuthUser owner = userWith(UserRole::owner, {});
    const AuthUser editor = userWith(UserRole::cashier, {QStringLiteral("orders:edit")});
    const AuthUser deliverer = userWith(UserRole::cashier, {QStringLiteral("orders:deliver")});
    const AuthUser viewer = userWith(UserRole::cashier, {QStringLiteral("orders:view")});
    struct Case {
        const char* status;
        double bar;
        int current;
        const char* forOwner;
        const char* forEditor;
        const char* forDeliverer;
        bool actionRow;
        bool deliveredActions;
    };
    // For "ready" the current index is 2 and the bar stands at 0.75, so the owner may go to 0, 1
    // or 3 but not to 2 again. "shipped" and "partially_refunded" match no step: the index is -1,
    // the bar is empty and the four steps stay open. Refunded and cancelled orders also have index
    // -1, yet they are closed to everyone. The "READY" row pins down that letter case is ignored.
    const Case cases[] = {
        {"created", 0.25, 0, "123", "12", "3", true, false},
        {"preparing", 0.5, 1, "023", "02", "3", true, false},
        {"ready", 0.75, 2, "013", "01", "3", true, false},
        {"READY", 0.75, 2, "013", "01", "3", true, false},
        {"shipped", 0.0, -1, "0123", "012", "3", true, false},
        {"partially_refunded", 0.0, -1, "0123", "012", "3", true, false},
        {"delivered", 1.0, 3, "", "", "", false, true},
        {"refunded", 0.0, -1, "", "", "", false, false},
        {"cancelled", 0.0, -1, "", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // No payment info is passed, since the bar, the index, the steps and the action rows are
        // expected to follow from the status alone.
        const OrderStepperModel model(plainOrder(QString::fromLatin1(c.status)), nullptr);
        EXPECT_DOUBLE_EQ(model.barValue(), c.bar);
        EXPECT_EQ(model.currentIndex(), c.current);
        EXPECT_EQ(reacting(model, owner), QString::fromLatin1(c.forOwner));
        EXPECT_EQ(reacting(model, editor), QString::fromLatin1(c.forEditor));
        EXPECT_EQ(reacting(model, deliverer), QString::fromLatin1(c.forDeliverer));
        EXPECT_EQ(reacting(model, viewer), QString());
        EXPECT_EQ(model.showsActionRow(), c.actionRow);
        EXPECT_EQ(model.showsDeliveredActions(), c.deliveredActions);
    }
    EXPECT_EQ(OrderStepperModel::guardForStep(3).actionLabel, QStringLiteral("Sipariş Teslim Etme"));
    EXPECT_EQ(OrderStepperModel::guardForStep(0).actionLabel, QStringLiteral("Sipariş Durumu Güncelleme"));
    // A known status gets its Turkish label; one without a label comes back unchanged, so an
    // unfamiliar status still shows as text instead of a blank.
    EXPECT_EQ(OrderStepperModel::labelFor(QStringLiteral("cancelled")), QStringLiteral("İptal"));
    EXPECT_EQ(OrderStepperModel::labelFor(QStringLiteral("shipped")), QStringLiteral("shipped"));
}

// The order's money as the page reads it from the ledger of either database.
class OrderStepperMoneyTest : public OrderWritesTest {
protected:
    void SetUp() override {
        // The base fixture is set up first because the seeding works on what it prepares. The
        // customer is then in place before a test body seeds its orders.
        OrderWritesTest::SetUp();
        seedCustomer();
    }
    OrderStepperModel modelOf(const OrderEntity& order) {
        // The payment info is looked up by the order's id, so the paid sum comes from the backend
        // under test and not from a figure put together in the test.
        const auto info = container().read(orderPaymentInfoProvider.of(order.id));
        return OrderStepperModel(order, info.get());
    }
};

// The debt box and the cash-out are separate answers. The box needs a "ready" order with something
// owed, while the delivery decision asks for a cash-out from "preparing" as well when money is
// still due.
TEST_P(OrderStepperMoneyTest, TheDebtBoxAndTheDeliveryDecision) {
    struct Case {
        const char* id;
        const char* status;
        double paid;
        const char* customer;
        double discount;
        bool debtBox;
        bool cashOut;
        std::int64_t restKurus;
    };
    // The seeded orders come to 100.00. With 60 paid the rest is 4000 kuruş; with a discount of 20
    // and nothing paid it is 8000. In "m-kurus" 99.99 was paid, so 1 kuruş remains in the rest,
    // but it is too little to show the debt box or to hold up the delivery.
    const Case cases[] = {
        {"m-paid", "ready", 100, "c1", 0, false, false, 0},
        {"m-part", "ready", 60, "c1", 0, true, true, 4000},
        {"m-prep", "preparing", 60, "c1", 0, false, true, 4000},
        {"m-kurus", "ready", 99.99, "c1", 0, false, false, 1},
        {"m-walkin", "ready", 0, "", 20, true, true, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const OrderEntity order = seeded(QString::fromLatin1(c.id), QString::fromLatin1(c.status), c.paid,
                                         QString::fromLatin1(c.customer), c.discount);
        const OrderStepperModel model = modelOf(order);
        EXPECT_EQ(model.showsDebtBox(), c.debtBox);
        EXPECT_EQ(model.rest().value(), c.restKurus);
        const OrderStepperModel::Delivery delivery = model.deliveryDecision();
        EXPECT_EQ(delivery.kind == OrderStepperModel::Delivery::Kind::cashOut, c.cashOut);
    }
    // Without a sale row the cash-out gets a stand-in row over the net total.
    const OrderStepperModel walkIn = modelOf(*container().read(orderRepositoryProvider)->findById("m-walkin"));
    // This order was seeded by the last row of the loop above, so the checks from here on depend
    // on the loop having run. The amount is net of the discount: 100 - 20 = 80, with the same 80
    // as debt because nothing was paid.
    const FinancialTransactionEntity substitute = walkIn.deliveryDecision().saleTx;
    EXPECT_EQ(substitute.id, QStringLiteral("tx-m-walkin"));
    EXPECT_EQ(substitute.type, QStringLiteral("sale"));
    EXPECT_DOUBLE_EQ(substitute.amount, 80.0);
    EXPECT_DOUBLE_EQ(substitute.paidAmount, 0.0);
    EXPECT_DOUBLE_EQ(substitute.debtAmount, 80.0);
    EXPECT_EQ(substitute.referenceId, std::optional<QString>(QStringLiteral("m-walkin")));
    // With a sale row the cash-out gets that row.
    const OrderStepperModel part = modelOf(*container().read(orderRepositoryProvider)->findById("m-part"));
    EXPECT_EQ(part.deliveryDecision().saleTx.type, QStringLiteral("sale"));
    // The paid sum travels beside the sale row: 6000 kuruş against a row whose amount is still the
    // full 100.00, not the 40.00 left to pay.
    EXPECT_EQ(part.deliveryDecision().paid.value(), 6000);
    EXPECT_DOUBLE_EQ(part.deliveryDecision().saleTx.amount, 100.0);
}

// The refusal has to come out of the task as an exception and leave the stored status as it was.
// Both are checked, because an error raised after the write would satisfy the first check alone.
TEST_P(OrderStepperMoneyTest, CancellingAPartlyRefundedOrderIsRefused) {
    seeded(QStringLiteral("m-pr"), QStringLiteral("partially_refunded"), 100);
    const auto list = controller();
    runTask(list->refresh(true));
    try {
        runTask(list->updateStatus(QStringLiteral("m-pr"), QStringLiteral("cancelled")));
        ADD_FAILURE() << "cancelled";
    } catch (const std::exception& error) {
        // Just the presence of a message is required, so its wording can change without touching
        // this test.
        EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
    }
    EXPECT_EQ(storedStatus(QStringLiteral("m-pr")), QStringLiteral("partially_refunded"));
}

// Each TEST_P above runs once per backend, so the legacy and the core database are held to the
// same figures. The name function makes the failing backend visible in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, OrderStepperMoneyTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

// The sources are taken away one at a time, so each expectation shows the next one in line: the
// customer record, the loaded list, then the name written on the order, which is trimmed. A name
// made of spaces counts as missing and gives the unknown-customer text.
TEST(OrderDetailsViewModelTest, CustomerNamePrecedence) {
    OrderEntity order = plainOrder(QStringLiteral("created"));
    const std::map<QString, QString> lookup{{QStringLiteral("c1"), QStringLiteral("Listedeki Ayşe")}};
    CustomerEntity record;
    record.id = QStringLiteral("c1");
    record.name = QStringLiteral("Kayıtlı Ayşe");
    order.customerName = QStringLiteral("  Siparişteki Ayşe ");

    order.customerId = QStringLiteral("c1");
    EXPECT_EQ(VM::customerName(order, record, &lookup), QStringLiteral("Kayıtlı Ayşe"));
    EXPECT_EQ(VM::customerName(order, std::nullopt, &lookup), QStringLiteral("Listedeki Ayşe"));
    EXPECT_EQ(VM::customerName(order, std::nullopt, nullptr), QStringLiteral("Siparişteki Ayşe"));
    order.customerName = QStringLiteral("   ");
    EXPECT_EQ(VM::customerName(order, std::nullopt, nullptr), QStringLiteral("Bilinmeyen Müşteri"));
    // Without a customer id the order belongs to a walk-in, so the general text appears although a
    // lookup is at hand. This differs from an id whose name cannot be found.
    order.customerId.clear();
    EXPECT_EQ(VM::customerName(order, std::nullopt, &lookup), QStringLiteral("Genel Müşteri"));
}

// The present moment is passed in and not read from the system clock, so the rows around the unit
// borders give the same result on each run.
TEST(OrderDetailsViewModelTest, CountdownAroundEachUnit) {
    const Timestamp now = Timestamp::fromLocal(2025, 4, 1, 12, 0, 0);
    constexpr std::int64_t second = 1000;
    constexpr std::int64_t minute = 60 * second;
    constexpr std::int64_t hour = 60 * minute;
    constexpr std::int64_t day = 24 * hour;
    struct Case {
        std::int64_t aheadMs;
        const char* text;
        bool late;
    };
    // Units are cut off, not rounded: 59 minutes 59 seconds reads as 59 minutes, and 26 hours as 1
    // day. Exactly 0 is not late yet. Late texts know hours and days but no minutes, so 10 minutes
    // late reads as 0 hours, and 23 hours 59 minutes late still reads as 23 hours.
    const Case cases[] = {
        {30 * minute + 20 * second, "Teslimata 30 dakika kaldı", false},
        {59 * minute + 59 * second, "Teslimata 59 dakika kaldı", false},
        {hour, "Teslimata 1 saat kaldı", false},
        {26 * hour, "Teslimata 1 gün kaldı", false},
        {0, "Teslimata 0 dakika kaldı", false},
        {-(5 * hour + 10 * minute), "Gecikmiş - 5 saat", true},
        {-(10 * minute), "Gecikmiş - 0 saat", true},
        {-(3 * day + 2 * hour), "Gecikmiş - 3 gün", true},
        {-(23 * hour + 59 * minute), "Gecikmiş - 23 saat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OrderEntity order = plainOrder(QStringLiteral("preparing"));
        order.expectedDeliveryDate = now.plusMilliseconds(c.aheadMs);
        const auto shown = VM::countdown(order, now);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text, QString::fromUtf8(c.text));
        EXPECT_EQ(shown->isLate, c.late);
    }
    // A finished order has no countdown even with its date a day in the past, and the status is
    // matched without regard to case. The last check covers an open order that has no delivery
    // date.
    for (const char* status : {"delivered", "CANCELLED"}) {
        OrderEntity order = plainOrder(QString::fromLatin1(status));
        order.expectedDeliveryDate = now.plusMilliseconds(-day);
        EXPECT_FALSE(VM::countdown(order, now)) << status;
    }
    EXPECT_FALSE(VM::countdown(plainOrder(QStringLiteral("ready")), now));
}

// The sale is fixed at 100.00 and just the paid sum and the status vary, so a change in label,
// rest or button can be traced to one of these two.
TEST(OrderDetailsViewModelTest, PaymentRowsInTheirStates) {
    FinancialTransactionEntity sale;
    sale.type = QStringLiteral("sale");
    sale.amount = 100.0;
    struct Case {
        const char* status;
        std::int64_t paidKurus;
        const char* label;
        const char* paid;
        const char* rest;
        bool button;
    };
    // Paying 9950 kuruş leaves 0.50 and still counts as a part payment with the button shown.
    // Overpaying with 12000 shows the full 120.00 as paid, while the rest stops at 0.00 and does
    // not turn negative. Refunded and cancelled orders keep their figures but lose the button,
    // even with 100.00 open.
    const Case cases[] = {
        {"ready", 10000, "Ödendi", "₺100,00", "₺0,00", false},
        {"ready", 9950, "Kısmi Ödeme", "₺99,50", "₺0,50", true},
        {"ready", 0, "Vadeli", "₺0,00", "₺100,00", true},
        {"ready", 12000, "Ödendi", "₺120,00", "₺0,00", false},
        {"refunded", 0, "Vadeli", "₺0,00", "₺100,00", false},
        {"Cancelled", 0, "Vadeli", "₺0,00", "₺100,00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.paidKurus));
        OrderPaymentInfo info;
        info.saleTx = sale;
        info.totalPaid = MoneyCents(c.paidKurus);
        const auto rows = VM::paymentRows(plainOrder(QString::fromLatin1(c.status)), VM::PaymentState::loaded, &info);
        ASSERT_EQ(rows.rows.size(), 3u);
        EXPECT_EQ(rows.rows[0].value, QString::fromUtf8(c.label));
        EXPECT_EQ(rows.rows[1].value, QString::fromUtf8(c.paid));
        EXPECT_EQ(rows.rows[2].value, QString::fromUtf8(c.rest));
        EXPECT_EQ(rows.showsPayButton, c.button);
    }
    const OrderEntity order = plainOrder(QStringLiteral("ready"));
    // Loaded info without a sale row gives the same "unknown" label as a failed load. A load still
    // running has its own text and must not offer payment, because the debt is not known yet.
    OrderPaymentInfo noSale;
    EXPECT_EQ(VM::paymentRows(order, VM::PaymentState::loaded, &noSale).rows.at(0).value, QStringLiteral("Bilinmiyor"));
    EXPECT_EQ(VM::paymentRows(order, VM::PaymentState::failed, nullptr).rows.at(0).value, QStringLiteral("Bilinmiyor"));
    const auto loading = VM::paymentRows(order, VM::PaymentState::loading, nullptr);
    EXPECT_EQ(loading.rows.at(0).value, QStringLiteral("Yükleniyor..."));
    EXPECT_FALSE(loading.showsPayButton);
}

// Order lines are loose JSON, so the price may sit under unit_price, price or unitPrice, and
// numbers may arrive as strings. The third line covers both: "3" x "4.20" gives 1260 kuruş. A
// missing product name falls back to the product id, and without either the name is empty.
TEST(OrderDetailsViewModelTest, ItemsAndTotalsWhateverKeyHoldsThePrice) {
    OrderEntity order = plainOrder(QStringLiteral("ready"));
    order.items = {
        Json{{"product_id", "p1"}, {"product_name", "Fındık İçi"}, {"quantity", 2}, {"unit_price", 12.5}},
        Json{{"product_id", "p2"}, {"quantity", 1.5}, {"price", 10.0}},
        Json{{"product_id", "p3"}, {"product_name", "Çay"}, {"quantity", "3"}, {"unitPrice", "4.20"}},
        Json{{"quantity", 1}},
    };
    const auto lines = VM::itemLines(order);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].badge, QStringLiteral("2"));
    EXPECT_EQ(lines[0].name, QStringLiteral("Fındık İçi"));
    // The badge and the price line write the same quantity differently: the badge drops an empty
    // fraction and shows 2, the price line keeps one decimal and shows 2,0.
    EXPECT_EQ(lines[0].priceLine, QStringLiteral("₺12,50 x 2,0"));
    EXPECT_EQ(lines[0].lineTotal.value(), 2500);
    EXPECT_EQ(lines[1].badge, QStringLiteral("1,5"));
    EXPECT_EQ(lines[1].name, QStringLiteral("p2"));
    EXPECT_EQ(lines[1].lineTotal.value(), 1500);
    EXPECT_EQ(lines[2].lineTotal.value(), 1260);
    EXPECT_EQ(lines[3].name, QString());
    EXPECT_EQ(lines[3].lineTotal.value(), 0);

    // 2500 + 1500 + 1260 + 0 = 5260; the line without a price counts as zero and does not spoil
    // the sum. A discount of 2.60 brings the total to 5000, changes its label and brings up the
    // subtotal. A discount above the subtotal stops at 0.
    EXPECT_EQ(VM::totals(order).subtotal.value(), 5260);
    EXPECT_EQ(VM::totals(order).totalLabel, QStringLiteral("Toplam"));
    EXPECT_FALSE(VM::totals(order).showsSubtotal);
    order.discountAmount = 2.6;
    EXPECT_EQ(VM::totals(order).total.value(), 5000);
    EXPECT_EQ(VM::totals(order).totalLabel, QStringLiteral("Genel Toplam"));
    EXPECT_TRUE(VM::totals(order).showsSubtotal);
    order.discountAmount = 1000;
    EXPECT_EQ(VM::totals(order).total.value(), 0);

    EXPECT_EQ(VM::formatQuantity(3), QStringLiteral("3"));
    EXPECT_EQ(VM::formatQuantity(0.75), QStringLiteral("0,75"));
}

TEST(OrderDetailsViewModelTest, EditShowsOnlyWhileTheOrderCanChange) {
    for (const char* status : {"cancelled", "Delivered", "REFUNDED"}) {
        EXPECT_FALSE(VM::showsEdit(plainOrder(QString::fromLatin1(status)))) << status;
    }
    for (const char* status : {"partially_refunded", "shipped", "created"}) {
        EXPECT_TRUE(VM::showsEdit(plainOrder(QString::fromLatin1(status)))) << status;
    }
}

// The message is compared byte for byte, so a lost Turkish letter, line break or asterisk fails
// the test. With no customer name on the order the greeting falls back to a general form of
// address.
TEST(OrderDetailsViewModelTest, TheWhatsAppTextAndTheCall) {
    OrderEntity order = plainOrder(QStringLiteral("ready"));
    order.orderNumber = QStringLiteral("S-1042");
    order.customerName = QStringLiteral("Ayşe Çelik");
    // A \x escape takes in as many hex digits as follow it, so the literal is cut before letters
    // such as "e" and "a": written together, \x9F and "e" would become one escape. Keep these cuts
    // when the text changes.
    const QByteArray expected =
        "Say\xC4\xB1n *Ay\xC5\x9F" "e \xC3\x87" "elik*,\n#S-1042 numaral\xC4\xB1 sipari\xC5\x9Finiz hakk\xC4\xB1nda "
        "bilgilendirme.\n\n\xE2\x84\xB9\xEF\xB8\x8F _Bildirimlerin taraf\xC4\xB1n\xC4\xB1za sorunsuz ula\xC5\x9F"
        "abilmesi i\xC3\xA7in l\xC3\xBC" "tfen numaram\xC4\xB1z\xC4\xB1 rehberinize kaydediniz._";
    EXPECT_EQ(VM::whatsAppText(order).toUtf8(), expected);
    order.customerName.reset();
    EXPECT_TRUE(VM::whatsAppText(order).startsWith(QStringLiteral("Sayın *Müşterimiz*,\n#S-1042 ")));

    // Spaces around the number are removed before the link is built. A phone made of blanks is
    // treated like a missing customer record: there is no number to call.
    EXPECT_EQ(VM::callUrl(QStringLiteral(" 05321234567 ")).toString(), QStringLiteral("tel:05321234567"));
    CustomerEntity record;
    record.phone = QStringLiteral("  ");
    EXPECT_FALSE(VM::contactPhone(record));
    EXPECT_FALSE(VM::contactPhone(std::nullopt));
    record.phone = QStringLiteral("05321234567");
    EXPECT_EQ(VM::contactPhone(record), std::optional<QString>(QStringLiteral("05321234567")));
}

TEST(QrOrderResolverTest, TheResolutionChain) {
    OrderEntity order;
    order.id = QStringLiteral("o-77");
    SaleEntity sale;
    sale.id = QStringLiteral("s-9");
    SaleEntity twin;
    twin.id = QStringLiteral("both");
    ProductEntity product;
    product.id = QStringLiteral("p-1");
    product.name = QStringLiteral("Fındık İçi");
    product.price = 42.5;
    QStringList asked;
    bool failSales = false;
    QrOrderResolver::Lookups lookups;
    // The look-ups capture the locals by reference. Each call leaves its prefix and argument in
    // "asked", and a later change of failSales reaches the resolver without building a new one.
    lookups.findOrderById = [&](const QString& id) -> std::optional<OrderEntity> {
        asked << QStringLiteral("id:") + id;
        if (id == QLatin1String("o-77")) return order;
        return std::nullopt;
    };
    lookups.findOrderByIdOrQuery = [&](const QString& text) -> std::optional<OrderEntity> {
        asked << QStringLiteral("query:") + text;
        if (text == QLatin1String("o-77") || text == QStringLiteral("Ayşe")) return order;
        if (text == QLatin1String("both")) {
            OrderEntity same;
            same.id = QStringLiteral("both");
            return same;
        }
        return std::nullopt;
    };
    lookups.findSaleById = [&](const QString& id) -> std::optional<SaleEntity> {
        asked << QStringLiteral("sale:") + id;
        if (failSales) throw std::runtime_error("disk I/O error");
        if (id == QLatin1String("s-9")) return sale;
        if (id == QLatin1String("both")) return twin;
        return std::nullopt;
    };
    lookups.findProductByIdOrBarcode = [&](const QString& code) -> std::optional<ProductEntity> {
        asked << QStringLiteral("product:") + code;
        if (code == QLatin1String("8690001")) return product;
        return std::nullopt;
    };
    const QrOrderResolver resolver(lookups);
    using Kind = QrOrderResolver::Resolution::Kind;
    struct Case {
        const char* code;
        Kind kind;
        const char* id;
        const char* firstAsked;
    };
    // A payload is split at the bars and its id trimmed; the amount has no say, as 999.00 shows.
    // "order|" without an id and "ORDER|" in capitals are not payloads and go to the plain search
    // as whole text. For "both", which exists as an order and as a sale, the order wins. Control
    // characters sent around a barcode are dropped, so a code of nothing else is blank.
    const Case cases[] = {
        {"order|o-77|999.00", Kind::order, "o-77", "id:o-77"},
        {"  order| o-77 |12", Kind::order, "o-77", "id:o-77"},
        {"sale|s-9|10.00", Kind::sale, "s-9", "sale:s-9"},
        {"order|nope|5", Kind::notFound, "", "id:nope"},
        {"order|", Kind::notFound, "", "query:order|"},
        {"ORDER|o-77|1", Kind::notFound, "", "query:ORDER|o-77|1"},
        {"Ayşe", Kind::order, "o-77", "query:Ayşe"},
        {"both", Kind::order, "both", "query:both"},
        {"s-9", Kind::sale, "s-9", "query:s-9"},
        {"8690001", Kind::product, "", "query:8690001"},
        {"\x02" "8690001\r\n", Kind::product, "", "query:8690001"},
        {"   ", Kind::blank, "", ""},
        {"\x1d\t", Kind::blank, "", ""},
        {"zzz", Kind::notFound, "", "query:zzz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        asked.clear();
        const auto result = resolver.resolve(QString::fromUtf8(c.code));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.id, QString::fromLatin1(c.id));
        // value(0) gives an empty string for an empty list, which is how the blank rows prove that
        // no look-up was made at all.
        EXPECT_EQ(asked.value(0), QString::fromUtf8(c.firstAsked));
    }
    // A payload not found is searched as a whole and quoted whole.
    EXPECT_EQ(resolver.resolve(QStringLiteral("order|nope|5")).errorText,
              QStringLiteral("\"order|nope|5\" koduna ait sipariş veya satış bulunamadı."));
    const auto found = resolver.resolve(QStringLiteral("8690001"));
    ASSERT_TRUE(found.product);
    EXPECT_EQ(QrOrderResolver::productNotice(*found.product), QStringLiteral("Ürün bulundu: Fındık İçi (42,50 ₺)"));

    // A failing sale look-up is not found; the chain goes on to the products.
    failSales = true;
    asked.clear();
    EXPECT_EQ(resolver.resolve(QStringLiteral("8690001")).kind, Kind::product);
    // The complete list is compared here, not just its first entry: orders are asked first, then
    // sales, then products, each of them once.
    EXPECT_EQ(asked, QStringList({"query:8690001", "sale:8690001", "product:8690001"}));
    // With the sale look-up still throwing, a sale payload finds nothing elsewhere either and ends
    // as not found; the exception does not reach the caller.
    EXPECT_EQ(resolver.resolve(QStringLiteral("sale|s-9|1")).kind, Kind::notFound);
}

}  // namespace
}  // namespace korvala::testing
