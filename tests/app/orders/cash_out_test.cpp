/*
 * Runs a cash-out from the opened sheet to the delivered order and checks what each step left
 * behind: card charges at the bridge, payments in the ledger, the stored status and the receipt
 * that was asked for. The fixture wraps the status change and the receipt queue in counting
 * lambdas, so a test can see how far a submit got and can make the delivery fail after the money
 * is booked. A controller is built from the order, its sale row and the amount paid at that
 * moment; then a method is chosen, split texts are typed and submit runs. The last two tests
 * mostly check the controller's input rules and the sheet's texts, without submitting.
 */
#include <gtest/gtest.h>

#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/printing/printing_application_service.h"
#include "order_till_fixture.h"
#include "platform/errors.h"
#include "presentation/controllers/cash_out_controller.h"
#include "presentation/controllers/cash_out_sheet_model.h"
#include "presentation/controllers/cashier_question.h"
#include "providers/order_payment_services.h"
#include "providers/order_detail_providers.h"
#include "providers/order_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Stands in for the dialog: it gives the same answer to whatever is asked and keeps the questions,
// so a test can compare both their wording and their number.
class AnsweringCashier : public CashierQuestion {
public:
    explicit AnsweringCashier(bool answer) : answer_(answer) {}
    // Completes without suspending, so submit goes straight on with the answer.
    QCoro::Task<bool> ask(QString question) override {
        asked.push_back(std::move(question));
        co_return answer_;
    }
    std::vector<QString> asked;

private:
    bool answer_;
};

// A delivery's money at the till, with a log of what each step did.
class CashOutTest : public OrderTillTest {
protected:
    // The wiring's services with a log around the status change and the receipt.
    CashOutServices services() {
        // The lambdas capture this copy by value, so the real functions stay callable after
        // services() has returned. They also capture the fixture, so the services must not outlive
        // the test.
        CashOutServices real = cashOutServices(container());
        CashOutServices logged = real;
        // The try is counted before a forced failure is thrown, so statusChanges_ holds tries and
        // not successes. A forced failure leaves before the real call, which keeps the stored
        // status as it was.
        logged.updateStatus = [this, real](QString orderId, QString status) {
            ++statusChanges_;
            if (failStatusChanges_ > 0) {
                --failStatusChanges_;
                throw StateError(QStringLiteral("Durum değiştirilemedi."));
            }
            return real.updateStatus(std::move(orderId), std::move(status));
        };
        logged.queueReceipt = [this, real](OrderEntity order, std::vector<Json> items,
                                           std::optional<CustomerEntity> customer, Settings settings,
                                           OrderReceiptOptions options) {
            // Logged before the call below moves the options away; after it they could no longer
            // be read.
            receipts_asked_.push_back(options);
            return real.queueReceipt(std::move(order), std::move(items), std::move(customer), std::move(settings),
                                     std::move(options));
        };
        return logged;
    }
    // The sale row and the paid amount are read from the ledger once, here. Money booked
    // afterwards by another route is not in the values the controller was built with.
    std::unique_ptr<CashOutController> cashOut(const OrderEntity& order, std::optional<CashOutServices> given = {}) {
        const OrderPaymentInfo info = *container().read(orderPaymentInfoProvider.of(order.id));
        // An order without a sale row gets a default transaction, so the controller can still be
        // built.
        FinancialTransactionEntity sale = info.saleTx.value_or(FinancialTransactionEntity{});
        return std::make_unique<CashOutController>(given ? *given : services(), order, sale, info.totalPaid);
    }
    QString intentState(const QString& key) {
        const auto row = db().queryOne(QStringLiteral("SELECT state FROM terminal_payment_intents WHERE idempotency_key = ?"),
                                       {key});
        return row ? row->textOr(QStringLiteral("state")) : QStringLiteral("<none>");
    }

    int statusChanges_ = 0;
    // How many of the coming status changes throw; it counts down, so 1 fails the first submit and
    // lets the retry through.
    int failStatusChanges_ = 0;
    // In the order the receipts were asked for, across all controllers of one test.
    std::vector<OrderReceiptOptions> receipts_asked_;
};

// Each method on an order of 100 with nothing paid: what reaches the terminal, the ledger and
// the receipt.
TEST_P(CashOutTest, EachMethodBooksItsPartsAndDelivers) {
    struct Case {
        const char* name;
        QString method;
        // Texts as typed, with a decimal comma. They are used for karma alone; the other methods
        // take the whole remaining amount.
        QString cash, card, debt;
        QStringList booked;
        int charges;
        // Money received, without the part put on account: the first karma case gives 50 + 30 =
        // 80, and a pure debt gives 0.
        double receiptPaid;
    };
    // Cash covers what card and account leave open. In the first karma case that is 100 - 30 - 20
    // = 50, so 10 of the 60 handed over goes back. In the second, 0,125 becomes 0.13 and cash
    // books 100 - 0.13 = 99.87 of the 100 typed.
    const std::vector<Case> cases{
        {"cash", CashOutController::cash, {}, {}, {}, {"cash 100.00"}, 0, 100.0},
        {"card", CashOutController::card, {}, {}, {}, {"card 100.00"}, 1, 100.0},
        {"debt", CashOutController::debt, {}, {}, {}, {}, 0, 0.0},
        // Cash handed over past what is due is change, never booked; the account part stays open.
        {"karma", CashOutController::karma, "60", "30", "20", {"cash 50.00", "card 30.00"}, 1, 80.0},
        // A third decimal is rounded before the terminal and the ledger see it.
        {"karma-third-decimal", CashOutController::karma, "100", "0,125", "0", {"cash 99.87", "card 0.13"}, 1, 100.0},
    };
    // A new order id for each case keeps its payments, charges and intents apart from those of the
    // cases before it.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("co%1").arg(++serial);
        const OrderEntity order = seeded(id, QStringLiteral("ready"), 0);
        const auto controller = cashOut(order);
        EXPECT_EQ(controller->remainingAmount(), MoneyCents(10000));
        controller->selectMethod(c.method);
        // Under karma the cash field already holds the full remainder, so all three fields are set
        // here, zeros included.
        if (c.method == CashOutController::karma) {
            controller->setSplitText(CashOutController::SplitField::cash, c.cash);
            controller->setSplitText(CashOutController::SplitField::card, c.card);
            controller->setSplitText(CashOutController::SplitField::debt, c.debt);
            ASSERT_TRUE(controller->canSubmit());
        }
        // No cashier is passed: with a terminal present the card part is settled by the bridge and
        // no question comes up.
        const CashOutOutcome outcome = runTask(controller->submit(nullptr));
        ASSERT_TRUE(outcome.isDelivered);
        EXPECT_EQ(payments(id), c.booked);
        // The key joins the order id and the amount paid before this submit, for example
        // order-payment-co2-0.00.
        EXPECT_EQ(bridge_.chargeCount(QStringLiteral("order-payment-%1-0.00").arg(id)), c.charges);
        if (c.charges > 0) {
            EXPECT_EQ(intentState(QStringLiteral("order-payment-%1-0.00").arg(id)), QStringLiteral("committed"));
        }
        EXPECT_EQ(storedStatus(id), QStringLiteral("delivered"));
        EXPECT_DOUBLE_EQ(outcome.receipt.paidAmount.toLira(), c.receiptPaid);
        // The account wording is for a pure debt. A karma split with an account part did take
        // money, so it gets the payment wording.
        EXPECT_EQ(outcome.notice, c.method == CashOutController::debt
                                      ? QStringLiteral("Sipariş vadeli olarak teslim edildi; teslimat fişi yazdırma sırasına alındı.")
                                      : QStringLiteral("Ödeme alındı, sipariş teslim edildi; teslimat fişi yazdırma sırasına alındı."));
        // services() builds a new set here, but its lambdas write to the same fixture fields, so
        // whatever it asks for lands in the same log.
        EXPECT_EQ(runTask(CashOutController::followUp(services(), outcome.receipt)), std::nullopt);
    }
    // One receipt per case, the debt one included. The size is asserted first because the next
    // line indexes the log; index 3 is the first karma case and moves if a case is put before it.
    ASSERT_EQ(receipts_asked_.size(), cases.size());
    const OrderReceiptOptions& karma = receipts_asked_[3];
    ASSERT_TRUE(karma.paymentBreakdown);
    // The part that was booked, not the 60 handed over. The three parts add up to the 100 due: 50
    // + 30 + 20.
    EXPECT_DOUBLE_EQ((*karma.paymentBreakdown)["cash_applied"].get<double>(), 50.0);
    EXPECT_DOUBLE_EQ((*karma.paymentBreakdown)["card"].get<double>(), 30.0);
    EXPECT_DOUBLE_EQ((*karma.paymentBreakdown)["debt"].get<double>(), 20.0);
    EXPECT_EQ(karma.paymentMethod, CashOutController::karma);
}

// A decline leaves submit as an exception, not as an undelivered outcome, and the form must be
// ready for another try afterwards.
TEST_P(CashOutTest, ADeclineBooksNothingAndTheSheetMayTryAgain) {
    const OrderEntity order = seeded(QStringLiteral("dec"), QStringLiteral("ready"), 40);
    const auto controller = cashOut(order);
    // The 40 given to seeded counts as paid before the sheet opened: 100 - 40 leaves 60, and the
    // same 40 ends the card key.
    EXPECT_EQ(controller->remainingAmount(), MoneyCents(6000));
    EXPECT_EQ(controller->cardKey(), QStringLiteral("order-payment-dec-40.00"));
    controller->selectMethod(CashOutController::card);
    // Must be queued before submit, so that the sale request finds the decline waiting.
    bridge_.queueSale(BridgeReply::line({{"decision", "declined"}}));
    try {
        runTask(controller->submit(nullptr));
        // Only records a failure and does not throw, so the catch below cannot swallow it and the
        // remaining checks still run.
        ADD_FAILURE() << "delivered";
    } catch (const std::exception& error) {
        EXPECT_TRUE(CashOutController::failureText(error).startsWith(CashOutController::failurePrefix));
    }
    // payments() does not list the 40 from the seed, so an empty list means this submit booked
    // nothing.
    EXPECT_TRUE(payments(QStringLiteral("dec")).isEmpty());
    EXPECT_EQ(storedStatus(QStringLiteral("dec")), QStringLiteral("ready"));
    EXPECT_TRUE(controller->canSubmit());
    // Zero tries shows that delivery was not attempted at all; the unchanged status alone could
    // also follow from an attempt that failed.
    EXPECT_EQ(statusChanges_, 0);
}

// Another till took the money after the sheet opened: refused before the terminal is asked,
// so nothing is paid twice.
TEST_P(CashOutTest, MoneyTakenElsewhereIsNeverTakenTwice) {
    const OrderEntity order = seeded(QStringLiteral("ur"), QStringLiteral("ready"), 0);
    // Built while nothing is paid, so this sheet still sees the full 100 as due.
    const auto controller = cashOut(order);
    controller->selectMethod(CashOutController::card);
    // Goes through the container's own actions and past the open controller, the way a second till
    // would. It takes the whole 100, so any further part is too much.
    container().read(orderDetailsActionsProvider)
        ->recordPartialPayment(QStringLiteral("c1"), CashOutController::cash, QStringLiteral("ur"), std::nullopt,
                               MoneyCents(10000), MoneyCents::zero, MoneyCents(10000));
    try {
        runTask(controller->submit(nullptr));
        ADD_FAILURE() << "delivered";
    } catch (const AppError& error) {
        EXPECT_EQ(CashOutController::failureText(error), QStringLiteral("Hata oluştu: Ödeme satışın kalan tutarını aşamaz."));
    }
    // Requests are counted, not charges: the refusal has to come before the terminal hears of the
    // sale.
    EXPECT_EQ(bridge_.requestCount("sale"), 0);
    // The one payment is the other till's cash; this sheet added no card row.
    EXPECT_EQ(payments(QStringLiteral("ur")), QStringList{"cash 100.00"});
    EXPECT_EQ(storedStatus(QStringLiteral("ur")), QStringLiteral("ready"));
}

// A failure after the cash part and the approval: the retry books what is missing only, and
// the terminal is asked once.
TEST_P(CashOutTest, ARetryBooksOnlyThePartsStillMissing) {
    const OrderEntity order = seeded(QStringLiteral("rt"), QStringLiteral("ready"), 0);
    const auto controller = cashOut(order);
    controller->selectMethod(CashOutController::karma);
    controller->setSplitText(CashOutController::SplitField::cash, QStringLiteral("70"));
    controller->setSplitText(CashOutController::SplitField::card, QStringLiteral("30"));
    failStatusChanges_ = 1;
    // The status change comes after both parts are booked, so the exception leaves 70 and 30 in
    // the ledger and the order undelivered.
    EXPECT_THROW(runTask(controller->submit(nullptr)), StateError);
    EXPECT_EQ(payments(QStringLiteral("rt")), (QStringList{"cash 70.00", "card 30.00"}));
    // The approval was booked and committed before the delivery failed: the money needs no
    // reconciling, and the journal keeps it committed.
    EXPECT_EQ(intentState(QStringLiteral("order-payment-rt-0.00")), QStringLiteral("committed"));
    // Inputs stay as they were while parts are booked.
    controller->selectMethod(CashOutController::cash);
    // The change to cash is ignored without an error. If it went through, the retry would no
    // longer match the parts already in the ledger.
    EXPECT_EQ(controller->method(), CashOutController::karma);

    // The same controller submits again: it finds both parts booked and has just the delivery left
    // to do.
    ASSERT_TRUE(runTask(controller->submit(nullptr)).isDelivered);
    EXPECT_EQ(payments(QStringLiteral("rt")), (QStringList{"cash 70.00", "card 30.00"}));
    // The key still ends in 0.00 although 100 is booked by now, so both submits belong to the same
    // charge.
    EXPECT_EQ(bridge_.chargeCount(QStringLiteral("order-payment-rt-0.00")), 1);
    EXPECT_EQ(bridge_.requestCount("sale"), 1);
    EXPECT_EQ(storedStatus(QStringLiteral("rt")), QStringLiteral("delivered"));
    // The refused try and the one that went through.
    EXPECT_EQ(statusChanges_, 2);
}

// Without a terminal the cashier vouches for the card; "Hayır" books nothing and keeps the sheet.
TEST_P(CashOutTest, WithoutATerminalTheCashierVouchesForTheCard) {
    CashOutServices noTerminal = services();
    // Replaced on a copy of the logged services, so status changes are still counted while the
    // booking believes there is no terminal.
    noTerminal.booking.hasTerminal = [] { return false; };
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        const QString id = answer ? QStringLiteral("yes") : QStringLiteral("no");
        const OrderEntity order = seeded(id, QStringLiteral("ready"), 0);
        const auto controller = cashOut(order, noTerminal);
        controller->selectMethod(CashOutController::karma);
        controller->setSplitText(CashOutController::SplitField::cash, QStringLiteral("75"));
        controller->setSplitText(CashOutController::SplitField::card, QStringLiteral("25"));
        // Shared, because the test reads the questions after submit has finished with the cashier.
        const auto cashier = std::make_shared<AnsweringCashier>(answer);
        const CashOutOutcome outcome = runTask(controller->submit(cashier));
        // Comparing the whole list also proves the question came exactly once, although the split
        // has a cash part too.
        EXPECT_EQ(cashier->asked, std::vector<QString>{CashierQuestion::manualCardQuestion});
        EXPECT_EQ(outcome.isDelivered, answer);
        // A "no" to the card holds back the 75 in cash as well, so nothing is booked until the
        // question is answered.
        const QStringList expected = answer ? QStringList{"cash 75.00", "card 25.00"} : QStringList{};
        EXPECT_EQ(payments(id), expected);
        EXPECT_EQ(storedStatus(id), answer ? QStringLiteral("delivered") : QStringLiteral("ready"));
        // A delivered sheet closes; one the cashier kept may submit again.
        EXPECT_EQ(controller->isSubmitting(), answer);
    }
    // After the loop, so it covers both answers.
    EXPECT_EQ(bridge_.requestCount("sale"), 0);
}

// A sale row booked at 0 takes the order's net total, so the ledger does not refuse every part;
// an order already delivered is not delivered again; with printing off nothing is queued and
// no notice claims a receipt.
TEST_P(CashOutTest, AZeroSaleRowADeliveredOrderAndPrintingOff) {
    // With the trailing 10 the net total is 90 and not 100, which is where the 9000 cents below
    // come from.
    OrderEntity order = seeded(QStringLiteral("z"), QStringLiteral("delivered"), 0, QStringLiteral("c1"), 10);
    // Made by hand and passed straight to the constructor, since the helper would take the sale
    // row from the ledger.
    FinancialTransactionEntity zero;
    zero.type = QStringLiteral("sale");
    zero.amount = 0.0;
    CashOutController controller(services(), order, zero, MoneyCents::zero);
    EXPECT_EQ(controller.bookedTotal(), MoneyCents(9000));
    controller.setPrinted(false);
    // No method was chosen, so this also shows that a new controller starts on cash.
    const CashOutOutcome outcome = runTask(controller.submit(nullptr));
    ASSERT_TRUE(outcome.isDelivered);
    EXPECT_EQ(payments(QStringLiteral("z")), QStringList{"cash 90.00"});
    // The outcome still says delivered, but the status write is skipped because the order already
    // had that status.
    EXPECT_EQ(statusChanges_, 0);
    EXPECT_EQ(outcome.notice, QStringLiteral("Ödeme alındı, sipariş teslim edildi."));
    EXPECT_EQ(CashOutController::noticeFor(CashOutController::debt, false), QStringLiteral("Sipariş vadeli olarak teslim edildi."));
    EXPECT_EQ(runTask(CashOutController::followUp(services(), outcome.receipt)), std::nullopt);
    EXPECT_TRUE(receipts_asked_.empty());
}

TEST_P(CashOutTest, SplitFieldsCopiesAndTheAccountPart) {
    // The empty customer id makes this a walk-in sale.
    const OrderEntity walkIn = seeded(QStringLiteral("w"), QStringLiteral("ready"), 0, QString());
    const auto controller = cashOut(walkIn);
    controller->selectMethod(CashOutController::karma);
    // Choosing karma starts with the whole remainder in cash and nothing on the card.
    EXPECT_EQ(controller->splitText(CashOutController::SplitField::cash), QStringLiteral("100,00"));
    EXPECT_EQ(controller->splitText(CashOutController::SplitField::card), QStringLiteral("0,00"));
    // No customer to owe it: the account part cannot be typed.
    EXPECT_FALSE(controller->isDebtFieldEnabled());
    // The text is dropped by the controller itself, so the rule does not depend on a disabled
    // field.
    controller->setSplitText(CashOutController::SplitField::debt, QStringLiteral("40"));
    EXPECT_EQ(controller->splitText(CashOutController::SplitField::debt), QStringLiteral("0,00"));
    // Digits and the comma are kept and the rest is dropped. The text is not padded to two
    // decimals while it is being typed.
    controller->setSplitText(CashOutController::SplitField::card, QStringLiteral("₺ 7a0,5x"));
    EXPECT_EQ(controller->splitText(CashOutController::SplitField::card), QStringLiteral("70,5"));
    // Card and account past what is due make the split invalid.
    controller->setSplitText(CashOutController::SplitField::card, QStringLiteral("110"));
    // 110 on the card is more than the 100 due. Cash may exceed its part because change is given,
    // but the card and account parts may not.
    EXPECT_FALSE(controller->canSubmit());

    struct CopiesCase {
        QString typed;
        int copies;
        bool isRefused;
    };
    // The cases share one controller and build on each other: 0, an empty text and abc leave the 5
    // from the first case without a refusal, while 21 leaves the 20 before it and is refused.
    // Another order would need other expected values.
    for (const CopiesCase& c : {CopiesCase{"5", 5, false}, CopiesCase{"0", 5, false}, CopiesCase{"", 5, false},
                                CopiesCase{"abc", 5, false}, CopiesCase{"1", 1, false}, CopiesCase{"20", 20, false},
                                CopiesCase{"21", 20, true}}) {
        SCOPED_TRACE(c.typed.toStdString());
        const std::optional<QString> refusal = controller->commitCopiesText(c.typed);
        EXPECT_EQ(controller->copies(), c.copies);
        EXPECT_EQ(refusal.has_value(), c.isRefused);
        if (refusal) {
            EXPECT_EQ(*refusal, CashOutController::copiesRefusal);
        }
    }
}

// The sheet's texts and flags over its controller, without widgets.
TEST_P(CashOutTest, TheSheetShowsItsControllersState) {
    // Filled by hand and not stored: the sheet's texts come from the controller and the entities
    // passed in.
    OrderEntity order;
    order.id = QStringLiteral("sheet");
    order.orderNumber = QStringLiteral("SP-000042");
    order.customerId = QStringLiteral("c1");
    order.notes = QStringLiteral("  kapıda bırak  ");
    FinancialTransactionEntity sale;
    sale.type = QStringLiteral("sale");
    sale.amount = 100.0;
    struct Closed {
        MoneyCents paid;
        bool isClosed;
    };
    // One cent short still counts as settled: 9999 of 10000 is closed, 9998 is not, and an
    // overpaid order is closed too.
    for (const Closed& c : {Closed{MoneyCents(9999), true}, Closed{MoneyCents(9998), false}, Closed{MoneyCents(12000), true}}) {
        CashOutController near(services(), order, sale, c.paid);
        EXPECT_EQ(CashOutSheetModel(near, std::nullopt).isAccountClosed(), c.isClosed) << c.paid.value();
    }

    CashOutController controller(services(), order, sale, MoneyCents(2000));
    // Without a customer entity the sheet is still loading, even though the order names c1: a
    // placeholder for the name and no balance.
    const CashOutSheetModel loading(controller, std::nullopt);
    EXPECT_EQ(loading.subtitle(), QStringLiteral("Sipariş #") + order.displayNumber());
    EXPECT_EQ(loading.customerName(), QStringLiteral("Yükleniyor..."));
    EXPECT_FALSE(loading.balance());
    EXPECT_EQ(loading.deliveryDate(), QStringLiteral("Belirtilmedi"));
    EXPECT_EQ(loading.note(), QStringLiteral("kapıda bırak"));
    // 100 of sale less the 20 already paid.
    EXPECT_EQ(loading.remainingText(), QStringLiteral("₺80,00"));
    EXPECT_EQ(loading.confirmLabel(), QStringLiteral("Siparişi Teslim Et & Fiş Yazdır"));
    EXPECT_TRUE(loading.isConfirmEnabled());
    // Empty while a single method is chosen; the remainder belongs to karma.
    EXPECT_FALSE(loading.splitRemainder());

    struct Owed {
        double balance;
        QString text;
        bool isDebtor;
    };
    // A negative balance is what the customer owes. The text shows the amount without its sign and
    // puts the direction in words, and zero falls on the creditor side.
    for (const Owed& o : {Owed{-150.5, "₺150,50 (Borçlu)", true}, Owed{0.0, "₺0,00 (Alacaklı)", false},
                          Owed{25.0, "₺25,00 (Alacaklı)", false}}) {
        CustomerEntity customer;
        customer.name = QStringLiteral("Ayşe Çelik");
        customer.balance = o.balance;
        const auto shown = CashOutSheetModel(controller, customer).balance();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text, o.text);
        EXPECT_EQ(shown->isDebtor, o.isDebtor);
    }

    controller.selectMethod(CashOutController::debt);
    EXPECT_TRUE(CashOutSheetModel(controller, std::nullopt).infoNote());
    controller.selectMethod(CashOutController::karma);
    controller.setSplitText(CashOutController::SplitField::cash, QStringLiteral("70"));
    controller.setSplitText(CashOutController::SplitField::card, QStringLiteral("20"));
    // Made once and kept through the edits below: it reads the controller at each call, so later
    // texts show without a new model.
    CashOutSheetModel split(controller, std::nullopt);
    // 80 is due and 70 + 20 = 90 is typed, so nothing remains and 10 goes back from the cash.
    EXPECT_EQ(split.splitRemainder(), QStringLiteral("Kalan: ₺0,00"));
    EXPECT_TRUE(split.isSplitValid());
    EXPECT_EQ(split.changeText(), QStringLiteral("Para üstü: ₺10,00"));
    EXPECT_FALSE(split.infoNote());
    controller.setSplitText(CashOutController::SplitField::cash, QStringLiteral("30"));
    controller.setSplitText(CashOutController::SplitField::debt, QStringLiteral("10"));
    // 30 cash + 20 card + 10 on account = 60 of the 80 due, so 20 is open and confirming is
    // blocked.
    EXPECT_EQ(split.splitRemainder(), QStringLiteral("Kalan: ₺20,00"));
    EXPECT_FALSE(split.isSplitValid());
    EXPECT_FALSE(split.isConfirmEnabled());
    // The note comes back because part of the split now goes on account; it was absent while that
    // part was zero.
    EXPECT_TRUE(split.infoNote());
    controller.setPrinted(false);
    EXPECT_EQ(split.confirmLabel(), QStringLiteral("Siparişi Teslim Et"));
    EXPECT_EQ(split.printTooltip(), QStringLiteral("Fiş Yazdırma Kapalı"));
    EXPECT_EQ(CashOutSheetModel::tiles().back().label, QStringLiteral("Karma (Split)"));
}

// Runs the whole suite against both storage backends, so the expected values must hold for either
// one.
INSTANTIATE_TEST_SUITE_P(Backends, CashOutTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
