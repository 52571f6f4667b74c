/*
 * Takes payments on orders through OrderPaymentController and checks the figures shown, the rows
 * booked and the receipts asked for, on both list backends. A controller is built over hand-made
 * rows when only figures matter, or from the container's payment info when the booking itself is
 * under test. submit() validates, books and returns an outcome; the receipt in it reaches the
 * queue only when the test passes it to printReceipt(). The wrapped services log each queued
 * receipt in queued_, and the fixture's bridge_ plays the card terminal.
 */
#include <gtest/gtest.h>

#include "order_till_fixture.h"
#include "platform/errors.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/order_payment_controller.h"
#include "providers/order_detail_providers.h"
#include "providers/order_payment_services.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Says yes to every question and counts them, so a test can prove that a card was accepted on the
// cashier's word.
class VouchingCashier : public CashierQuestion {
public:
    QCoro::Task<bool> ask(QString) override {
        ++asked;
        co_return true;
    }
    int asked = 0;
};

// One receipt request as it looked on entering the queue. A missing description is stored as an
// empty string.
struct QueuedCollection {
    QString customerName;
    QString method;
    QString description;
    MoneyCents amount;
};

// A payment on an order at the till, the receipts it asks for logged on their way to the queue.
class OrderPaymentTest : public OrderTillTest {
protected:
    // Keeps two copies: the lambda holds the untouched one, so the logging wrapper forwards to the
    // real queue and not to itself. It also captures the fixture, so every set of services made
    // here logs into the same queued_.
    OrderPaymentServices services() {
        OrderPaymentServices real = orderPaymentServices(container());
        OrderPaymentServices logged = real;
        logged.queueReceipt = [this, real](CustomerEntity customer, QString method, std::optional<QString> description,
                                           Settings settings, MoneyCents amount) {
            // Must run before the forwarding call, which moves the customer, method and
            // description away.
            queued_.push_back({customer.name, method, description.value_or(QString()), amount});
            return real.queueReceipt(std::move(customer), std::move(method), std::move(description), std::move(settings),
                                     amount);
        };
        return logged;
    }
    // Needs an order already stored with its sale row, because both the payment info and
    // info.saleTx are dereferenced unchecked. Services passed in `given` replace the logging ones.
    std::unique_ptr<OrderPaymentController> dialog(const OrderEntity& order, std::optional<OrderPaymentServices> given = {}) {
        const OrderPaymentInfo info = *container().read(orderPaymentInfoProvider.of(order.id));
        return std::make_unique<OrderPaymentController>(given ? *given : services(), order, *info.saleTx, info.totalPaid,
                                                        true, 1'700'000'000'000 + ++openings_);
    }
    // A dialog over a sale row of `total` with `paid` already paid; no file needed.
    std::unique_ptr<OrderPaymentController> dialogOver(double total, double paid) {
        FinancialTransactionEntity sale;
        sale.type = QStringLiteral("sale");
        sale.amount = total;
        OrderEntity order;
        order.id = QStringLiteral("o-figures");
        return std::make_unique<OrderPaymentController>(services(), order, sale, MoneyCents::fromLira(paid), true, 1);
    }

    std::vector<QueuedCollection> queued_;
    // Raised before use, so the first dialog() gets 1'700'000'000'001 and each later one in the
    // same test a different number.
    int openings_ = 0;
};

TEST_P(OrderPaymentTest, TheOpeningFiguresChipsAndTypedAmounts) {
    // 1000,00 less 659,50 leaves 340,50, held as 34050 and offered as the amount text with a
    // decimal comma.
    const auto open = dialogOver(1000.0, 659.5);
    EXPECT_EQ(open->remainingDebt(), MoneyCents(34050));
    EXPECT_EQ(open->amountText(), QStringLiteral("340,50"));
    // The whole debt comes first, then the round sums 50, 100 and 200, all of which fit within
    // 340,50.
    EXPECT_EQ(open->quickAmounts(), (std::vector<MoneyCents>{MoneyCents(34050), MoneyCents(5000), MoneyCents(10000),
                                                             MoneyCents(20000)}));
    EXPECT_TRUE(open->canSubmit());
    // Exactly 50 due: no "50 ₺" chip.
    EXPECT_EQ(dialogOver(50.0, 0.0)->quickAmounts(), std::vector<MoneyCents>{MoneyCents(5000)});

    struct Typed {
        QString text;
        QString kept;
    };
    // Filtering keeps the longest usable start and does not skip over a bad character: "12a3"
    // stops at the letter and loses the 3 as well. A second separator or a third decimal ends the
    // text too. A point counts as the decimal sign even in "1.250,50", which therefore becomes
    // 1.25, and digits outside 0-9 are not accepted.
    for (const Typed& t : {Typed{"12a3", "12"}, Typed{"1,234", "1,23"}, Typed{"1.2.3", "1.2"}, Typed{"abc", ""},
                           Typed{"12.345", "12.34"}, Typed{"1.250,50", "1.25"}, Typed{"٣٤", ""}}) {
        SCOPED_TRACE(t.text.toStdString());
        EXPECT_EQ(OrderPaymentController::amountCharacters(t.text), t.kept);
    }

    struct Amount {
        QString text;
        bool isValid;
    };
    // The debt is still 340,50. One kuruş over it passes and two do not, while at the low end 0.01
    // is refused and 0.02 is the first amount accepted.
    for (const Amount& a : {Amount{"", false}, Amount{"0.01", false}, Amount{"0.02", true}, Amount{"340.51", true},
                            Amount{"340.52", false}}) {
        SCOPED_TRACE(a.text.toStdString());
        open->setAmountText(a.text);
        EXPECT_EQ(open->isValid(), a.isValid);
    }
    // Relies on the loop having left 340.52 in the field. An amount out of range comes back as an
    // outcome with a notice, not as an exception, and no cashier is needed to get it.
    const OrderPaymentOutcome refused = runTask(open->submit(nullptr));
    EXPECT_FALSE(refused.isRecorded);
    EXPECT_EQ(refused.notice, QStringLiteral("Girilen tutar (₺340,52) kalan borçtan (₺340,50) fazla olamaz."));
    // An empty field gets the notice for an invalid amount, not the one for an amount above the
    // debt.
    open->setAmountText(QString());
    EXPECT_EQ(runTask(open->submit(nullptr)).notice, QStringLiteral("Lütfen geçerli bir ödeme tutarı girin."));
}

TEST_P(OrderPaymentTest, TheKarmaSplitFillsAndCompletes) {
    const auto open = dialogOver(101.0, 0.0);
    // Choosing karma fills both fields with whole lira that add up to the debt: 101 becomes 51
    // cash and 50 card, not 50,50 each.
    open->selectMethod(OrderPaymentController::karma);
    EXPECT_EQ(open->karmaText(OrderPaymentController::KarmaField::cash), QStringLiteral("51,00"));
    EXPECT_EQ(open->karmaText(OrderPaymentController::KarmaField::card), QStringLiteral("50,00"));
    open->setKarmaText(OrderPaymentController::KarmaField::cash, QStringLiteral("120"));
    // Leaving karma and returning must keep the typed 120; the split is not filled in afresh over
    // an entry.
    open->selectMethod(OrderPaymentController::cash);
    open->selectMethod(OrderPaymentController::karma);
    EXPECT_EQ(open->karmaText(OrderPaymentController::KarmaField::cash), QStringLiteral("120"));
    // The card is asked for 101 - 120, which is below zero, so it becomes 0,00. The split stays
    // invalid because the cash alone exceeds the debt.
    open->completeWithCard();
    EXPECT_EQ(open->karmaText(OrderPaymentController::KarmaField::card), QStringLiteral("0,00"));
    EXPECT_FALSE(open->isValid());
    open->setKarmaText(OrderPaymentController::KarmaField::card, QStringLiteral("40"));
    // With 40 on the card the cash becomes 101 - 40 = 61, so the two shares cover the debt exactly
    // and nothing remains.
    open->completeWithCash();
    EXPECT_EQ(open->karmaText(OrderPaymentController::KarmaField::cash), QStringLiteral("61,00"));
    EXPECT_EQ(open->effectiveAmount(), MoneyCents(10100));
    EXPECT_EQ(open->newRemainingDebt(), MoneyCents::zero);
}

// What each method books, the notice, the untouched status and the receipt asked for.
TEST_P(OrderPaymentTest, EachMethodBooksOnTheOrderAndLeavesItsStatus) {
    // Cash and card cases use `amount`; karma cases use the `cash` and `card` texts instead.
    // `description` holds only what follows the order number.
    struct Case {
        const char* name;
        QString method;
        QString amount, cash, card;
        QStringList booked;
        QString notice;
        QString description;
    };
    // Each case starts from a debt of 100,00, so 30 leaves 70,00 and 25,5 leaves 74,50. A karma
    // share of zero books no row, although the receipt text still names it. The notices write a
    // decimal comma, the karma descriptions a point.
    const std::vector<Case> cases{
        {"cash-whole", OrderPaymentController::cash, "100.00", {}, {}, {"cash 100.00"},
         "₺100,00 tahsil edildi. Sipariş borcu tamamen kapandı.", " Tahsilatı (Nakit)"},
        {"card-part", OrderPaymentController::card, "30", {}, {}, {"card 30.00"},
         "₺30,00 tahsil edildi. Kalan Borç: ₺70,00", " Tahsilatı (Kredi Kartı)"},
        {"karma-card-only", OrderPaymentController::karma, {}, "0", "25,5", {"card 25.50"},
         "₺25,50 tahsil edildi. Kalan Borç: ₺74,50", " Miks Ödeme (Nakit: ₺0.00, Kart: ₺25.50)"},
        {"karma-both", OrderPaymentController::karma, {}, "60", "40", {"cash 60.00", "card 40.00"},
         "₺100,00 tahsil edildi. Sipariş borcu tamamen kapandı.", " Miks Ödeme (Nakit: ₺60.00, Kart: ₺40.00)"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An id of its own for each case keeps payments(id) from picking up rows booked by the
        // case before.
        const QString id = QStringLiteral("op%1").arg(++serial);
        const OrderEntity order = seeded(id, QStringLiteral("preparing"), 0);
        const auto open = dialog(order);
        open->selectMethod(c.method);
        if (c.method == OrderPaymentController::karma) {
            open->setKarmaText(OrderPaymentController::KarmaField::cash, c.cash);
            open->setKarmaText(OrderPaymentController::KarmaField::card, c.card);
        } else {
            open->setAmountText(c.amount);
        }
        const OrderPaymentOutcome outcome = runTask(open->submit(nullptr));
        ASSERT_TRUE(outcome.isRecorded);
        EXPECT_EQ(outcome.notice, c.notice);
        EXPECT_EQ(payments(id), c.booked);
        // Even a payment that clears the whole debt must not move the order on.
        EXPECT_EQ(storedStatus(id), QStringLiteral("preparing"));
        ASSERT_TRUE(outcome.receipt);
        // A fresh set of services is enough here, since its wrapper writes to the same queued_.
        EXPECT_EQ(runTask(OrderPaymentController::printReceipt(services(), *outcome.receipt)), std::nullopt);
        ASSERT_FALSE(queued_.empty());
        EXPECT_EQ(queued_.back().description, QStringLiteral("Sipariş #") + order.displayNumber() + c.description);
        EXPECT_EQ(queued_.back().customerName, QStringLiteral("Ayşe Çelik"));
        // Covers karma cases with a card share as well as plain card ones: exactly one charge
        // under this opening's key.
        if (c.booked.join(u' ').contains(QLatin1String("card"))) {
            EXPECT_EQ(bridge_.chargeCount(open->cardKey()), 1);
        }
    }
}

// A decline, then the cashier tries again: the same key, one charge.
TEST_P(OrderPaymentTest, OneCardKeyServesEveryAttemptOfAnOpening) {
    // The order has 80,00 left to pay, as the booked row at the end shows.
    const OrderEntity order = seeded(QStringLiteral("key"), QStringLiteral("ready"), 20);
    const auto open = dialog(order);
    EXPECT_TRUE(open->cardKey().startsWith(QStringLiteral("order-pay-key-")));
    open->selectMethod(OrderPaymentController::card);
    // Scripts a reply for the first attempt only; the second gets no scripted decline and goes
    // through.
    bridge_.queueSale(BridgeReply::line({{"decision", "declined"}}));
    // A declined card surfaces as an exception from the task, unlike a refused amount. ADD_FAILURE
    // does not throw, so it marks the test as failed if the first submit is recorded.
    try {
        runTask(open->submit(nullptr));
        ADD_FAILURE() << "recorded";
    } catch (const std::exception& error) {
        EXPECT_TRUE(OrderPaymentController::failureText(error).startsWith(OrderPaymentController::failurePrefix));
    }
    // The decline must leave the dialog ready for another attempt without retyping.
    EXPECT_TRUE(open->canSubmit());
    ASSERT_TRUE(runTask(open->submit(nullptr)).isRecorded);
    // Both attempts must carry the same key: two requests mention it, yet only one charge exists
    // under it. A new key for the retry would leave this count at one.
    int attemptsUnderKey = 0;
    for (const QByteArray& line : bridge_.requests()) {
        if (line.contains(open->cardKey().toUtf8())) ++attemptsUnderKey;
    }
    EXPECT_EQ(attemptsUnderKey, 2);
    EXPECT_EQ(bridge_.chargeCount(open->cardKey()), 1);
    EXPECT_EQ(payments(QStringLiteral("key")), QStringList{"card 80.00"});
}

// A walk-in order: a card vouched for without a terminal, and a receipt for the name the order
// carries (the legacy file names its walk-in orders), else for the general customer.
TEST_P(OrderPaymentTest, AWalkInWithoutATerminal) {
    const OrderEntity order = seeded(QStringLiteral("walk"), QStringLiteral("ready"), 0, QString());
    FinancialTransactionEntity sale;
    sale.type = QStringLiteral("sale");
    sale.amount = order.totalAmount();
    // The terminal is switched off in a copy before the controller is built from it.
    OrderPaymentServices noTerminal = services();
    noTerminal.booking.hasTerminal = [] { return false; };
    OrderPaymentController open(noTerminal, order, sale, MoneyCents::zero, true, 7);
    open.selectMethod(OrderPaymentController::card);
    // Held here as well as passed in, so the count can be read after submit() finishes.
    const auto cashier = std::make_shared<VouchingCashier>();
    const OrderPaymentOutcome outcome = runTask(open.submit(cashier));
    ASSERT_TRUE(outcome.isRecorded);
    EXPECT_EQ(cashier->asked, 1);
    // The payment is booked as an ordinary card row although no sale request ever reached the
    // bridge.
    EXPECT_EQ(bridge_.requestCount("sale"), 0);
    EXPECT_EQ(payments(QStringLiteral("walk")), QStringList{"card 100.00"});
    EXPECT_EQ(runTask(OrderPaymentController::printReceipt(noTerminal, *outcome.receipt)), std::nullopt);
    ASSERT_EQ(queued_.size(), 1u);
    // Trimmed first, so a name made of blanks falls back to the general customer like a missing
    // one.
    const QString named = order.customerName.value_or(QString()).trimmed();
    EXPECT_EQ(queued_.front().customerName, named.isEmpty() ? QStringLiteral("Genel Müşteri") : named);
    EXPECT_EQ(queued_.front().amount, MoneyCents(10000));
}

// Every test above runs once on the legacy backend and once on core.
INSTANTIATE_TEST_SUITE_P(Backends, OrderPaymentTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
