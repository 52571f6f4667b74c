/*
 * Checks what the instalment section shows and what the payment form does. The plain tests build
 * entities by hand and pass them, with a clock fixed on one day, to the functions that derive
 * rows, cards, reminder text and receipt figures. The parameterised tests store a real plan, pay
 * it through the form and read the rows back, once per list backend. Money appears in three
 * shapes: lira as doubles in the entities, whole kuruş in MoneyCents, and formatted text on
 * screen. Many cases sit right where rounding from one to the other decides the outcome.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "customer_money_fixture.h"
#include "presentation/controllers/installment_payment_form.h"
#include "presentation/controllers/installment_section_model.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

namespace section = installment_section;

// Monday 16 March 2026, mid-morning in Istanbul.
const ManualClock kToday{Timestamp::fromLocal(2026, 3, 16, 10, 30, 0)};

// Fills a row without checking anything, so tests can pass dates that do not parse or a status
// that disagrees with the amounts. Amounts are in lira. The default plan id matters for cards,
// which take only the rows of their own plan.
CustomerInstallmentEntity instalment(const char* id, int number, double amount, double paid, const char* due,
                                     const char* status = "pending", const char* plan = "P1") {
    CustomerInstallmentEntity row;
    row.id = QString::fromUtf8(id);
    row.planId = QString::fromUtf8(plan);
    row.customerId = QStringLiteral("C1");
    row.installmentNo = number;
    row.amount = amount;
    row.paidAmount = paid;
    row.dueDate = QString::fromUtf8(due);
    row.status = QString::fromUtf8(status);
    return row;
}

// The total includes the down payment: 1200 with 300 down leaves 900 financed. The count is free
// of any rows a test supplies, which lets a card show fewer rows than its plan has.
CustomerInstallmentPlanEntity planOf(const char* id, double total, double down, int count,
                                     const char* status = "active", const char* description = "") {
    CustomerInstallmentPlanEntity plan;
    plan.id = QString::fromUtf8(id);
    plan.customerId = QStringLiteral("C1");
    plan.totalAmount = total;
    plan.downPayment = down;
    plan.installmentCount = count;
    plan.status = QString::fromUtf8(status);
    plan.description = QString::fromUtf8(description);
    return plan;
}

// The first matching word wins; the row's figures follow it.
TEST(InstallmentRows, TheStatusWordAndTheRowsFigures) {
    using section::Tone;
    struct Case {
        const char* name;
        CustomerInstallmentEntity row;
        QString word;
        Tone tone;
        // Kept apart from the word's tone because the two differ for an untouched row due today: a
        // warning word beside a neutral circle.
        Tone circle;
        QString due;
        // Empty when nothing has been paid, and also for a row that counts as paid.
        std::optional<QString> paidLine;
        QString figure;
        // The full amount, given only for part-paid rows, whose figure is what remains.
        std::optional<QString> figureNote;
        bool isOverdue;
    };
    // A row counts as paid by its status, even with 0 paid, or by its amounts: 249.995 of 250
    // leaves half a kuruş, which is nothing. Being part-paid wins over being late, so row d keeps
    // its part-paid word while isOverdue still says true. Its figure is 250 - 50,50 = 199,50.
    const std::vector<Case> cases{
        {"paid by status", instalment("a", 1, 250, 0, "2026-02-15", "paid"), QStringLiteral("Ödendi"), Tone::success,
         Tone::success, QStringLiteral("15.02.2026"), {}, QStringLiteral("₺250,00"), {}, false},
        {"nothing left to the kuruş", instalment("b", 2, 250, 249.995, "2026-02-15"), QStringLiteral("Ödendi"),
         Tone::success, Tone::success, QStringLiteral("15.02.2026"), {}, QStringLiteral("₺250,00"), {}, false},
        {"part-paid, due today", instalment("c", 3, 250, 100, "2026-03-16"), QStringLiteral("Kısmi Ödendi"),
         Tone::warning, Tone::warning, QStringLiteral("16.03.2026"), QStringLiteral("Ödenen: ₺100,00 • Kalan: ₺150,00"),
         QStringLiteral("₺150,00"), QStringLiteral("Top: ₺250,00"), false},
        {"part-paid, overdue", instalment("d", 4, 250, 50.5, "2026-03-15"), QStringLiteral("Kısmi Ödendi"),
         Tone::warning, Tone::warning, QStringLiteral("15.03.2026"), QStringLiteral("Ödenen: ₺50,50 • Kalan: ₺199,50"),
         QStringLiteral("₺199,50"), QStringLiteral("Top: ₺250,00"), true},
        // Half a kuruş paid is not a part payment, but it is shown.
        {"half a kuruş paid", instalment("e", 5, 250, 0.005, "2026-04-15"), QStringLiteral("Bekliyor"), Tone::neutral,
         Tone::neutral, QStringLiteral("15.04.2026"), QStringLiteral("Ödenen: ₺0,01 • Kalan: ₺249,99"),
         QStringLiteral("₺250,00"), {}, false},
        {"overdue", instalment("f", 6, 250, 0, "2026-01-31"), QStringLiteral("Gecikti"), Tone::danger, Tone::danger,
         QStringLiteral("31.01.2026"), {}, QStringLiteral("₺250,00"), {}, true},
        {"due today", instalment("g", 7, 250, 0, "2026-03-16"), QStringLiteral("Vadesi Bugün"), Tone::warning,
         Tone::neutral, QStringLiteral("16.03.2026"), {}, QStringLiteral("₺250,00"), {}, false},
        {"later", instalment("h", 8, 1250.5, 0, "2026-04-15T00:00:00"), QStringLiteral("Bekliyor"), Tone::neutral,
         Tone::neutral, QStringLiteral("15.04.2026"), {}, QStringLiteral("₺1.250,50"), {}, false},
        // An unreadable date is shown as stored and is neither overdue nor due today.
        {"unreadable date", instalment("i", 9, 250, 0, "15/03/2026"), QStringLiteral("Bekliyor"), Tone::neutral,
         Tone::neutral, QStringLiteral("15/03/2026"), {}, QStringLiteral("₺250,00"), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the day counts for lateness: at 10:30 on 16 March a row due on the 16th is not
        // overdue, and one due on the 15th is.
        const section::Row row = section::rowOf(c.row, kToday);
        EXPECT_EQ(row.status.word, c.word);
        EXPECT_EQ(row.status.tone, c.tone);
        EXPECT_EQ(row.status.circle, c.circle);
        EXPECT_EQ(row.dueText, c.due);
        EXPECT_EQ(row.paidLine, c.paidLine);
        EXPECT_EQ(row.figure, c.figure);
        EXPECT_EQ(row.figureNote, c.figureNote);
        EXPECT_EQ(row.isOverdue, c.isOverdue);
        // Actions and strike-through both hang on the paid word, so overdue and part-paid rows
        // keep their actions.
        EXPECT_EQ(row.hasActions, c.word != QStringLiteral("Ödendi"));
        EXPECT_EQ(row.isStruckThrough, c.word == QStringLiteral("Ödendi"));
    }
}

// Completed counts paid rows against the plan's count, not the rows shown; progress is the
// paid sum over the financed amount, full when nothing is financed.
TEST(InstallmentCards, CompletedBadgeAndProgress) {
    struct Case {
        const char* name;
        CustomerInstallmentPlanEntity plan;
        std::vector<CustomerInstallmentEntity> rows;
        bool isCompleted;
        QString badge;
        // Independent of isCompleted: a plan whose rows are all paid but whose status is still
        // active can be cancelled, one with the status completed cannot.
        bool canCancel;
        double progress;
        QString remaining;
    };
    // The rows keep the default pending status, so they count as paid by their amounts alone.
    const std::vector<CustomerInstallmentEntity> allPaid{instalment("1", 1, 300, 300, "2026-01-15"),
                                                         instalment("2", 2, 300, 300, "2026-02-15"),
                                                         instalment("3", 3, 300, 300, "2026-03-15")};
    // Progress and the remaining sum have different bases. With two of three rows given, both
    // paid, progress is 600 / 900, yet nothing remains, because that sum covers only the rows at
    // hand. With 1200 in all and 300 down, one paid row of 300 is 300 / 900. A plan with nothing
    // financed shows full progress instead of dividing by zero.
    const std::vector<Case> cases{
        {"all paid, still active", planOf("P1", 900, 0, 3), allPaid, true, QStringLiteral("Tamamlandı"), true, 1.0,
         QStringLiteral("Kalan: ₺0,00")},
        {"two of three rows shown, both paid", planOf("P1", 900, 0, 3), {allPaid[0], allPaid[1]}, false,
         QStringLiteral("2/3 Taksit"), true, 600.0 / 900.0, QStringLiteral("Kalan: ₺0,00")},
        {"a third paid", planOf("P1", 1200, 300, 3),
         {allPaid[0], instalment("4", 2, 300, 0, "2026-04-15"), instalment("5", 3, 300, 0, "2026-05-15")}, false,
         QStringLiteral("1/3 Taksit"), true, 1.0 / 3.0, QStringLiteral("Kalan: ₺600,00")},
        {"nothing financed", planOf("P1", 500, 500, 0), {}, false, QStringLiteral("0/0 Taksit"), true, 1.0,
         QStringLiteral("Kalan: ₺0,00")},
        {"cancelled", planOf("P1", 900, 0, 3, "cancelled"), {instalment("6", 1, 300, 0, "2026-04-15", "cancelled")},
         false, QStringLiteral("İptal Edildi"), false, 0.0, QStringLiteral("Kalan: ₺300,00")},
        {"completed by status", planOf("P1", 900, 0, 3, "completed"), {}, true, QStringLiteral("Tamamlandı"), false, 0.0,
         QStringLiteral("Kalan: ₺0,00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied so that a paid row of plan P2 can be added. Were it counted, the case with two of
        // three rows would reach a paid sum of 1599 instead of 600 and a third row.
        std::vector<CustomerInstallmentEntity> all = c.rows;
        // Another plan's row is not this card's.
        all.push_back(instalment("x", 1, 999, 999, "2026-01-01", "paid", "P2"));
        const section::PlanCard card = section::cardOf(c.plan, all, kToday);
        EXPECT_EQ(card.rows.size(), c.rows.size());
        EXPECT_EQ(card.isCompleted, c.isCompleted);
        EXPECT_EQ(card.badge, c.badge);
        EXPECT_EQ(card.canCancel, c.canCancel);
        // The fractions have no exact double, so they are compared with a tolerance.
        EXPECT_NEAR(card.progress, c.progress, 1e-9);
        EXPECT_EQ(card.remainingText, c.remaining);
    }
    const section::PlanCard withDown = section::cardOf(planOf("P1", 1500, 300, 3, "active", "Mobilya"), {}, kToday);
    EXPECT_EQ(withDown.title, QStringLiteral("Mobilya"));
    EXPECT_EQ(withDown.totalText, QStringLiteral("Toplam: ₺1.500,00"));
    EXPECT_EQ(withDown.downPaymentText, QStringLiteral("Peşinat: ₺300,00"));
    // Without a description the card falls back to a general title, and without a down payment it
    // has no such line at all, rather than one with zero.
    const section::PlanCard plain = section::cardOf(planOf("P1", 1000, 0, 2), {}, kToday);
    EXPECT_EQ(plain.title, QStringLiteral("Taksitli Borç Planı"));
    EXPECT_EQ(plain.downPaymentText, std::nullopt);
}

// The reminder byte for byte: the emoji, the variation selectors, WhatsApp's marks.
TEST(InstallmentReminder, TheTextMatchesTheGoldenFile) {
    // Opened without the Text flag, so line ends are not translated and a golden file saved with
    // other line ends fails the comparison.
    QFile golden(testsPath(QStringLiteral("app/customer_details/golden/installment_reminder.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    const QString text =
        section::reminderText(QStringLiteral("Ayşe Öztürk"), instalment("r", 2, 1500, 249.5, "2026-04-15"));
    EXPECT_EQ(text.toUtf8(), expected);
    // A date that does not read goes in as stored.
    const QString unreadable = section::reminderText(QStringLiteral("Ayşe"), instalment("r", 2, 10, 0, "bir gün"));
    // The stored text takes the date's place, with the label and the line break around it
    // unchanged.
    EXPECT_TRUE(unreadable.contains(QStringLiteral(" *Vade Tarihi:* bir gün\n")));
    // With no description the question falls back to a shorter plan name than the title of the
    // card does.
    EXPECT_EQ(section::cancelQuestion(planOf("P1", 1, 0, 1)),
              QStringLiteral("\"Taksit Planı\" iptal edilecek.\n\nNot: Bu işlem plandaki bekleyen taksitleri iptal "
                             "eder. Onaylıyor musunuz?"));
}

// The dialog's check, on what is left of the instalment; the amount is taken to the kuruş first.
TEST(InstallmentPaymentLimits, TheAmountIsCheckedAgainstWhatIsLeft) {
    // 150 with 50 paid leaves 100, the figure behind the prefilled text and the limits below. The
    // due date is text that does not parse.
    const CustomerInstallmentEntity row = instalment("i1", 3, 150, 50, "bir gün");
    // Only the clock is set: the title, the info lines and the validation need nothing else, and
    // nothing is confirmed here.
    InstallmentPaymentServices services;
    services.clock = &kToday;
    CustomerEntity customer;
    customer.id = QStringLiteral("C1");
    customer.name = QStringLiteral("Şule Çelik");
    InstallmentPaymentForm form(customer, row, services);
    EXPECT_EQ(form.amountText(), QStringLiteral("100,00"));
    EXPECT_EQ(form.title(), QStringLiteral("3. Taksit Tahsilatı"));
    // An unreadable due date shows today's.
    EXPECT_EQ(form.infoLines()[1], QStringLiteral("Vade: 16.03.2026"));
    EXPECT_EQ(form.infoLines()[2], QStringLiteral("Kalan Taksit: ₺100,00"));
    const QString invalid = QStringLiteral("Geçerli bir tutar girin");
    const QString tooMuch = QStringLiteral("Kalan tutardan fazla girilemez");
    // The limit is the remaining 100,00 plus one kuruş, so 100,01 passes and 100.02 does not.
    // Rounding comes before the check: 100.015 becomes 100,02 and is refused, 100.014 becomes
    // 100,01 and passes, and 0,004 becomes zero and is invalid. Comma and dot both work as the
    // decimal mark, but an amount with both, such as 1.000,00, is not read.
    const std::vector<std::pair<const char*, std::optional<QString>>> cases{
        {"100.00", {}}, {"100,01", {}}, {"100.02", tooMuch}, {"100.015", tooMuch}, {"100.014", {}},
        {"0", invalid}, {"", invalid},  {"-3", invalid},     {"1.000,00", invalid}, {"0,004", invalid},
    };
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        // One form serves all cases; each text replaces the one before, and the message is worked
        // out from the current text.
        form.setAmountText(QString::fromUtf8(typed));
        EXPECT_EQ(form.validationMessage(), message);
    }
}

// What the receipt tells is left: the open instalments of the fresh list, summed in kuruş.
TEST(InstallmentReceipt, RemainingCountDebtAndNextDate) {
    // The row as it stood when the dialog opened, still unpaid. The figures look for the same
    // instalment in the fresh list, which is why the paid status is found below.
    const CustomerInstallmentEntity opened = instalment("a", 1, 100.10, 0, "2026-03-15");
    // Rows b and c are open. The 0.004 paid on b is less than a kuruş and takes nothing off, while
    // d is closed because its amount is covered, although its status still says partial.
    const std::vector<CustomerInstallmentEntity> fresh{
        instalment("a", 1, 100.10, 100.10, "2026-03-15", "paid"),
        instalment("b", 2, 100.10, 0.004, "2026-04-15"),
        instalment("c", 3, 100.20, 0, "2026-05-15"),
        instalment("d", 4, 0.10, 0.10, "2026-06-15", "partial"),
    };
    const InstallmentReceiptFigures figures = InstallmentPaymentForm::receiptFigures(fresh, opened);
    EXPECT_EQ(figures.paid.status, QStringLiteral("paid"));
    EXPECT_EQ(figures.remainingCount, 2);
    // Rows b and c in full, 20030 kuruş.
    EXPECT_EQ(figures.remainingDebt, MoneyCents(10010 + 10020));
    // The date of b, the earliest instalment still open.
    EXPECT_EQ(figures.nextDueDate, QStringLiteral("2026-04-15"));
    // Not in the list: the instalment as it was opened, and nothing left.
    const InstallmentReceiptFigures gone = InstallmentPaymentForm::receiptFigures({}, opened);
    EXPECT_EQ(gone.paid, opened);
    EXPECT_EQ(gone.remainingCount, 0);
    EXPECT_EQ(gone.remainingDebt, MoneyCents::zero);
    EXPECT_EQ(gone.nextDueDate, std::nullopt);
}

using InstallmentPayments = CustomerMoneyTest;

// The arguments of queueReceipt that the test compares. The status is the one after the payment,
// and amountPaid is this payment alone: the second step below expects 23287 although its row then
// holds 33300.
struct QueuedReceipt {
    QString instalmentStatus;
    std::optional<QString> nextDueDate;
    QString method;
    int remainingCount = 0;
    MoneyCents amountPaid;
    MoneyCents remainingDebt;
};

// A plan of 1000 in 3 (333, 333, 334) on the real file, paid through the dialog's form: the
// receipt hears what is left after each payment; the plan's rows hold the kuruş paid.
TEST_P(InstallmentPayments, EachPaymentsReceiptTellsWhatIsLeft) {
    start(false);
    // The debtor starts from zero, so the balance at the end comes from the plan and its payments
    // alone.
    seedDebtor(0);
    // The first instalment is due on 15 April and the others follow by month, hence the May date
    // once the first is paid.
    const CustomerInstallmentPlanEntity plan = runTask(installments().createPlan(
        QString::fromLatin1(kCustomer), QStringLiteral("Koltuk"), QStringLiteral("cash"),
        Timestamp::fromLocal(2026, 4, 15, 12, 0, 0), 3, MoneyCents::zero, MoneyCents(100000)));
    std::vector<QueuedReceipt> receipts;
    // Declared after receipts, which the closure below refers to, so the list outlives it.
    InstallmentPaymentServices services = paymentServices();
    services.queueReceipt = [&receipts](CustomerEntity, CustomerInstallmentEntity installment,
                                        std::optional<QString> nextDueDate, QString method, int remainingCount,
                                        MoneyCents amountPaid, MoneyCents remainingDebt, Settings) -> QCoro::Task<> {
        receipts.push_back({installment.status, nextDueDate, method, remainingCount, amountPaid, remainingDebt});
        // Makes the lambda a coroutine, as its Task return type needs; there is nothing to wait
        // for.
        co_return;
    };
    struct Step {
        // Index into the plan's rows, from zero, so it is one less than the instalment number.
        int row;
        const char* typed;
        const char* method;
        QueuedReceipt expected;
    };
    // Each step builds on the one before. 10013 leaves 89987 with all three rows open; 23287 then
    // fills the first row to 33300 and leaves 66700. The third step pays the last row ahead of the
    // second, so the next date stays in May and 33300 remains.
    const std::vector<Step> steps{
        // Taken to the kuruş before it is paid: 100,125 is 100,13.
        {0, "100,125", "cash", {QStringLiteral("partial"), QStringLiteral("2026-04-15"), QStringLiteral("cash"), 3,
                                MoneyCents(10013), MoneyCents(100000 - 10013)}},
        {0, "232.87", "bank_transfer", {QStringLiteral("paid"), QStringLiteral("2026-05-15"),
                                        QStringLiteral("bank_transfer"), 2, MoneyCents(23287), MoneyCents(66700)}},
        {2, "334", "cash", {QStringLiteral("paid"), QStringLiteral("2026-05-15"), QStringLiteral("cash"), 1,
                            MoneyCents(33400), MoneyCents(33300)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        // Read again for each step: the second one has to start from a row that already holds the
        // 100,13, or its form would take the whole 333 as still open.
        const CustomerInstallmentEntity row = planRows(plan.id).at(std::size_t(step.row));
        auto form = std::make_shared<InstallmentPaymentForm>(storedCustomer(), row, services);
        form->setAmountText(QString::fromUtf8(step.typed));
        form->setMethod(QString::fromUtf8(step.method));
        const InstallmentPaymentForm::Outcome outcome = runTask(form->confirm(nullptr));
        // Stops the test on a failure, since the later steps count on this payment being stored.
        ASSERT_EQ(outcome.result, InstallmentPaymentForm::Result::recorded) << outcome.notice.toStdString();
        EXPECT_EQ(outcome.notice, InstallmentPaymentForm::success);
        EXPECT_EQ(outcome.receiptError, std::nullopt);
        // back() on an empty vector is undefined, so this has to stop the test as well.
        ASSERT_FALSE(receipts.empty());
        const QueuedReceipt& got = receipts.back();
        EXPECT_EQ(got.instalmentStatus, step.expected.instalmentStatus);
        EXPECT_EQ(got.nextDueDate, step.expected.nextDueDate);
        EXPECT_EQ(got.method, step.expected.method);
        EXPECT_EQ(got.remainingCount, step.expected.remainingCount);
        EXPECT_EQ(got.amountPaid, step.expected.amountPaid);
        EXPECT_EQ(got.remainingDebt, step.expected.remainingDebt);
    }
    // Two payments on one row: 10013 + 23287.
    EXPECT_EQ(MoneyCents::fromLira(planRows(plan.id)[0].paidAmount), MoneyCents(33300));
    // Debt is negative here: 66700 paid against the plan's 100000 leaves -33300.
    EXPECT_EQ(MoneyCents::fromLira(balance()), MoneyCents(-33300));
}

// Refusals of the check or of the write keep the dialog's input; a receipt that cannot be
// queued is told, and the payment stands.
TEST_P(InstallmentPayments, RefusalsAndAReceiptThatCannotBeQueued) {
    start(false);
    seedDebtor(0);
    const CustomerInstallmentPlanEntity plan = runTask(installments().createPlan(
        QString::fromLatin1(kCustomer), QString(), QStringLiteral("cash"), Timestamp::fromLocal(2026, 4, 15, 12, 0, 0),
        2, MoneyCents::zero, MoneyCents(20000)));
    // A copy from before any payment. The form built on it goes on seeing 100 lira open whatever
    // is written later.
    const CustomerInstallmentEntity row = planRows(plan.id).front();
    auto form = std::make_shared<InstallmentPaymentForm>(storedCustomer(), row, paymentServices());

    // Each half of the plan is 100 lira and one kuruş over is still accepted, so this is the
    // smallest amount the form's own check turns down.
    form->setAmountText(QStringLiteral("100,02"));
    EXPECT_EQ(runTask(form->confirm(nullptr)).result, InstallmentPaymentForm::Result::invalid);

    // Paid elsewhere meanwhile: the write itself refuses, shown as a failed payment.
    runTask(installments().payInstallment(QString::fromLatin1(kCustomer), row.id, QString(), QStringLiteral("cash"),
                                          MoneyCents(10000)));
    // Passes the form's check, because its copy of the row still has 100 open. The refusal can
    // therefore only come from the write.
    form->setAmountText(QStringLiteral("50"));
    const InstallmentPaymentForm::Outcome refused = runTask(form->confirm(nullptr));
    EXPECT_EQ(refused.result, InstallmentPaymentForm::Result::failed);
    // Only the prefix is compared; what follows it depends on the error.
    EXPECT_TRUE(refused.notice.startsWith(InstallmentPaymentForm::failurePrefix)) << refused.notice.toStdString();
    // The form is ready for another try and still has the typed text.
    EXPECT_FALSE(form->isSubmitting());
    EXPECT_EQ(form->amountText(), QStringLiteral("50"));

    // The print queue is not ready here.
    const CustomerInstallmentEntity second = planRows(plan.id).back();
    auto next = std::make_shared<InstallmentPaymentForm>(storedCustomer(), second, paymentServices());
    // Printing is on by default. If it were off, the receipt error below would not come up.
    ASSERT_TRUE(next->printReceipt());
    const InstallmentPaymentForm::Outcome paid = runTask(next->confirm(nullptr));
    EXPECT_EQ(paid.result, InstallmentPaymentForm::Result::recorded);
    // The failed receipt is reported beside a recorded result, not in place of it, and the row
    // read back is paid.
    ASSERT_TRUE(paid.receiptError);
    EXPECT_FALSE(paid.receiptError->isEmpty());
    EXPECT_TRUE(planRows(plan.id).back().isPaid());
}

// A card without a terminal: "Hayır" writes nothing; with a terminal the key is made once per
// amount in this opening.
TEST_P(InstallmentPayments, CardPaymentsAskOrChargeUnderOneKey) {
    start(false);
    seedDebtor(0);
    const CustomerInstallmentPlanEntity plan = runTask(installments().createPlan(
        QString::fromLatin1(kCustomer), QString(), QStringLiteral("cash"), Timestamp::fromLocal(2026, 4, 15, 12, 0, 0),
        2, MoneyCents::zero, MoneyCents(20000)));
    const CustomerInstallmentEntity row = planRows(plan.id).front();
    {
        // The inner scope drops this form and its services before start(true) sets the fixture up
        // again.
        auto form = std::make_shared<InstallmentPaymentForm>(storedCustomer(), row, paymentServices());
        form->setMethod(QStringLiteral("credit_card"));
        // Leaves the receipt out, so the outcomes below depend on the payment alone.
        form->setPrintReceipt(false);
        // The answerer says no and writes the question it was asked to log_, which shows both that
        // the cashier was asked and with which text.
        const InstallmentPaymentForm::Outcome declined =
            runTask(form->confirm(std::make_shared<LoggedAnswer>(false, log_)));
        EXPECT_EQ(declined.result, InstallmentPaymentForm::Result::declined);
        // Declining comes before any write, so the stored amount is exactly zero.
        EXPECT_EQ(planRows(plan.id).front().paidAmount, 0.0);
        EXPECT_EQ(log_, QStringList{QStringLiteral("question ") + CashierQuestion::manualCardQuestion});
    }
    // The plan stored under the first start is still there, so row and plan.id stay valid with the
    // terminal in place.
    start(true);
    auto form = std::make_shared<InstallmentPaymentForm>(storedCustomer(), row, paymentServices());
    form->setMethod(QStringLiteral("credit_card"));
    form->setPrintReceipt(false);
    // One prepared reply, used up by the next sale: that attempt fails without recording a
    // payment.
    bridge_.queueSale(BridgeReply::lostApproval({}));
    EXPECT_EQ(runTask(form->confirm(nullptr)).result, InstallmentPaymentForm::Result::failed);
    // Kept so that the retry and the later payment can be compared with it. The key starts with a
    // fixed prefix and the row's id.
    const QString key = lastTerminalKey();
    EXPECT_TRUE(key.startsWith(QStringLiteral("inst-pay-") + row.id + QLatin1Char('-'))) << key.toStdString();
    // Moves the clock so that the retry does not happen at the same instant as the first attempt.
    clock_.advanceMilliseconds(3000);
    EXPECT_EQ(runTask(form->confirm(nullptr)).result, InstallmentPaymentForm::Result::failed);
    // Two attempts for the same amount, but a single charge under the first key.
    EXPECT_EQ(bridge_.chargeCount(key), 1);
    EXPECT_EQ(planRows(plan.id).front().paidAmount, 0.0);
    // A changed amount makes a new key, so this payment is a charge of its own and not a repeat of
    // the failed one. 60 of the 100 lira are recorded, and the row then holds 6000 kuruş.
    form->setAmountText(QStringLiteral("60"));
    const InstallmentPaymentForm::Outcome paid = runTask(form->confirm(nullptr));
    EXPECT_EQ(paid.result, InstallmentPaymentForm::Result::recorded) << paid.notice.toStdString();
    EXPECT_NE(lastTerminalKey(), key);
    EXPECT_EQ(MoneyCents::fromLira(planRows(plan.id).front().paidAmount), MoneyCents(6000));
}

// The tests on stored plans run once per backend with the same expectations. The plain tests above
// take no parameter and run once.
INSTANTIATE_TEST_SUITE_P(Engines, InstallmentPayments, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
