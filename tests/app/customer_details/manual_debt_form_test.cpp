#include <gtest/gtest.h>

#include <QRegularExpression>

#include "customer_money_fixture.h"
#include "domain/repositories/financial_transaction_entity.h"

namespace korvala::testing {
namespace {

using ManualDebt = CustomerMoneyTest;

std::optional<std::int64_t> centsOf(const QString& text) {
    const std::optional<MoneyCents> read = ManualDebtForm::readAmount(text);
    if (!read) return std::nullopt;
    return read->value();
}

// What a typed amount reads as, and what the confirm refuses, in either mode.
TEST_P(ManualDebt, TypedAmountsAndTheValidators) {
    struct Case {
        const char* amount;
        const char* down;
        bool isPlan;
        std::optional<std::int64_t> cents;
        std::optional<QString> amountError;
        std::optional<QString> downError;
    };
    const QString positive = QStringLiteral("Sıfırdan büyük bir tutar girin");
    const QString negative = QStringLiteral("Peşinat negatif olamaz");
    const QString tooMuch = QStringLiteral("Peşinat toplam tutardan az olmalıdır");
    const std::vector<Case> cases{
        {"12,5", "0", false, 1250, {}, {}},
        {" 40 ", "0", false, 4000, {}, {}},
        // Rounded to the kuruş, halves away from zero, before anything uses it.
        {"0,125", "0", false, 13, {}, {}},
        {"1.250,50", "0", false, std::nullopt, positive, {}},
        {"", "0", false, std::nullopt, positive, {}},
        {"0", "0", false, 0, positive, {}},
        {"-5", "0", false, -500, positive, {}},
        {"abc", "0", true, std::nullopt, positive, {}},
        // The down payment is only checked in plan mode.
        {"100", "100", false, 10000, {}, {}},
        {"100", "100", true, 10000, {}, tooMuch},
        {"100", "150,5", true, 10000, {}, tooMuch},
        {"100", "-1", true, 10000, {}, negative},
        {"100", "kırk", true, 10000, {}, {}},
        {"100", "", true, 10000, {}, {}},
        {"100", "99,99", true, 10000, {}, {}},
        // Without a total there is nothing for the down payment to pass.
        {"", "50", true, std::nullopt, positive, {}},
    };
    seedDebtor(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " / " + c.down + (c.isPlan ? " plan" : " one-off"));
        const std::unique_ptr<ManualDebtForm> form = debtForm();
        form->setMode(c.isPlan ? ManualDebtForm::Mode::plan : ManualDebtForm::Mode::oneOff);
        form->setAmountText(QString::fromUtf8(c.amount));
        form->setDownPaymentText(QString::fromUtf8(c.down));
        EXPECT_EQ(centsOf(QString::fromUtf8(c.amount)), c.cents);
        const ManualDebtForm::Errors errors = form->validate();
        EXPECT_EQ(errors.amount, c.amountError);
        EXPECT_EQ(errors.downPayment, c.downError);
    }
}

// The summary's instalments are the split the repository stores, also where a share falls
// below one lira; a plan made from each form holds exactly those shares.
TEST_P(ManualDebt, TheSummaryShowsTheStoredSplit) {
    struct Case {
        const char* total;
        const char* down;
        int count;
        QString first;
        QString second;
        std::vector<std::int64_t> shares;
    };
    const std::vector<Case> cases{
        {"1000", "0", 3, QStringLiteral("Kalan Tutar: ₺1.000,00"), QStringLiteral("Aylık Taksit: 2 x ₺333,00 • Son: ₺334,00"),
         {33300, 33300, 33400}},
        {"1200", "", 12, QStringLiteral("Kalan Tutar: ₺1.200,00"), QStringLiteral("Aylık Taksit: 12 x ₺100,00"),
         std::vector<std::int64_t>(12, 10000)},
        {"1000,50", "0", 2, QStringLiteral("Kalan Tutar: ₺1.000,50"), QStringLiteral("Aylık Taksit: 1 x ₺500,00 • Son: ₺500,50"),
         {50000, 50050}},
        {"1500", "300", 4, QStringLiteral("Peşinat: ₺300,00 • Kalan: ₺1.200,00"), QStringLiteral("Aylık Taksit: 4 x ₺300,00"),
         {30000, 30000, 30000, 30000}},
        // Shares below one lira are kuruş shares, not 0 with everything on the last.
        {"12,50", "10", 3, QStringLiteral("Peşinat: ₺10,00 • Kalan: ₺2,50"), QStringLiteral("Aylık Taksit: 2 x ₺0,83 • Son: ₺0,84"),
         {83, 83, 84}},
    };
    seedDebtor(0);
    start(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.total) + " in " + std::to_string(c.count));
        const std::unique_ptr<ManualDebtForm> form = debtForm();
        form->setMode(ManualDebtForm::Mode::plan);
        form->setAmountText(QString::fromUtf8(c.total));
        form->setDownPaymentText(QString::fromUtf8(c.down));
        form->setCount(c.count);
        form->setPrintReceipt(false);
        const std::array<QString, 3> lines = form->summaryLines();
        EXPECT_EQ(lines[0], c.first);
        EXPECT_EQ(lines[1], c.second);
        EXPECT_EQ(lines[2], QStringLiteral("İlk Ödeme: 15.04.2026 (Her ayın 15. günü)"));
        std::vector<MoneyCents> expected;
        for (const std::int64_t cents : c.shares) expected.emplace_back(cents);
        EXPECT_EQ(form->split(), expected);

        const std::size_t before = plans().size();
        const ManualDebtForm::Outcome outcome = runTask(form->confirm(nullptr));
        ASSERT_EQ(outcome.result, ManualDebtForm::Result::recorded) << outcome.notice.toStdString();
        EXPECT_EQ(outcome.notice, ManualDebtForm::planSuccess);
        ASSERT_EQ(plans().size(), before + 1);
        const CustomerInstallmentPlanEntity plan = plans().front();
        EXPECT_EQ(storedShares(plan.id), expected);
        EXPECT_EQ(planRows(plan.id).front().dueDate, QStringLiteral("2026-04-15"));
    }
}

// Switching modes hides fields but forgets nothing; the labels follow the mode.
TEST_P(ManualDebt, ValuesSurviveTheModes) {
    seedDebtor(0);
    const std::unique_ptr<ManualDebtForm> form = debtForm();
    EXPECT_EQ(form->title(), QStringLiteral("Elle Borç Ekle"));
    EXPECT_EQ(form->amountLabel(), QStringLiteral("Borç Tutarı (₺)"));
    EXPECT_EQ(form->confirmLabel(), QStringLiteral("Borcu Ekle"));
    EXPECT_EQ(form->introText(), QStringLiteral("Şule Çelik için cari hesaba borç kaydı oluşturulur."));
    EXPECT_EQ(form->count(), 3);
    EXPECT_EQ(form->downPaymentText(), QStringLiteral("0"));
    EXPECT_EQ(form->dueDayText(), QStringLiteral("15 Nisan 2026"));
    EXPECT_EQ(form->earliestDueDay(), QDate(2026, 2, 14));
    EXPECT_EQ(form->latestDueDay(), QDate(2029, 3, 15));

    form->setMode(ManualDebtForm::Mode::plan);
    form->setAmountText(QStringLiteral("2400"));
    form->setDownPaymentText(QStringLiteral("400"));
    form->setCount(9);
    form->setCount(7);  // not offered: kept at 9
    form->setMethod(QStringLiteral("bank_transfer"));
    form->setMethod(QStringLiteral("cheque"));  // not offered
    form->setFirstDueDay(QDate(2026, 5, 31));
    form->setNote(QStringLiteral("Çeyiz"));
    form->setPrintReceipt(false);
    EXPECT_TRUE(form->showsMethod());
    EXPECT_EQ(form->title(), QStringLiteral("Taksitli Borç Planı Ekle"));
    EXPECT_EQ(form->amountLabel(), QStringLiteral("Toplam Tutar (₺)"));
    EXPECT_EQ(form->notePlaceholder(), QStringLiteral("Örn. Çeyiz Paketi / Mobilya"));

    form->setMode(ManualDebtForm::Mode::oneOff);
    EXPECT_FALSE(form->showsMethod());
    form->setMode(ManualDebtForm::Mode::plan);
    EXPECT_EQ(form->amountText(), QStringLiteral("2400"));
    EXPECT_EQ(form->downPaymentText(), QStringLiteral("400"));
    EXPECT_EQ(form->count(), 9);
    EXPECT_EQ(form->method(), QStringLiteral("bank_transfer"));
    EXPECT_FALSE(form->printReceipt());
    EXPECT_EQ(form->note(), QStringLiteral("Çeyiz"));
    // The picked day keeps the time of day it had; a day past the window stops at its end.
    EXPECT_EQ(form->firstDueDate(), Timestamp::fromLocal(2026, 5, 31, 10, 30, 0));
    form->setFirstDueDay(QDate(2031, 1, 1));
    EXPECT_EQ(form->firstDueDay(), QDate(2029, 3, 15));
    form->setFirstDueDay(QDate(2025, 1, 1));
    EXPECT_EQ(form->firstDueDay(), QDate(2026, 2, 14));
}

// A one-off debt is one ledger row of the rounded amount with the trimmed note; the text left
// in the down payment field changes nothing.
TEST_P(ManualDebt, AOneOffDebtIsOneLedgerRowOfTheRoundedAmount) {
    seedDebtor(0);
    const std::unique_ptr<ManualDebtForm> form = debtForm();
    form->setAmountText(QStringLiteral("0,125"));
    form->setDownPaymentText(QStringLiteral("5000"));
    form->setNote(QStringLiteral("  devir  "));
    EXPECT_EQ(form->roundingHint(), QStringLiteral("Kaydedilecek tutar: ₺0,13"));
    const ManualDebtForm::Outcome outcome = runTask(form->confirm(nullptr));
    ASSERT_EQ(outcome.result, ManualDebtForm::Result::recorded) << outcome.notice.toStdString();
    EXPECT_EQ(outcome.notice, ManualDebtForm::oneOffSuccess);
    const std::vector<FinancialTransactionEntity> rows = ledger(QStringLiteral("manual_debt"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(MoneyCents::fromLira(rows.front().amount), MoneyCents(13));
    ASSERT_TRUE(rows.front().metadata);
    const QString metadata = dumpJson(*rows.front().metadata);
    EXPECT_TRUE(metadata.contains(QStringLiteral("\"devir\""))) << metadata.toStdString();
    EXPECT_EQ(MoneyCents::fromLira(balance()), MoneyCents(-13));
    EXPECT_TRUE(plans().empty());
    EXPECT_FALSE(form->isSubmitting());
}

// A card down payment without a terminal waits for the cashier's word: "Hayır" writes nothing
// and leaves the form as it was, "Evet" makes the plan without a terminal call.
TEST_P(ManualDebt, ACardDownPaymentWithoutATerminalAsksTheCashier) {
    start(false);
    seedDebtor(0);
    const std::unique_ptr<ManualDebtForm> form = debtForm();
    form->setMode(ManualDebtForm::Mode::plan);
    form->setAmountText(QStringLiteral("900"));
    form->setDownPaymentText(QStringLiteral("300"));
    form->setMethod(QStringLiteral("credit_card"));
    form->setPrintReceipt(false);
    const ManualDebtForm::Outcome declined = runTask(form->confirm(std::make_shared<LoggedAnswer>(false, log_)));
    EXPECT_EQ(declined.result, ManualDebtForm::Result::declined);
    EXPECT_TRUE(declined.notice.isEmpty());
    EXPECT_TRUE(plans().empty());
    EXPECT_FALSE(form->isSubmitting());
    EXPECT_EQ(form->amountText(), QStringLiteral("900"));
    EXPECT_EQ(log_, QStringList{QStringLiteral("question ") + CashierQuestion::manualCardQuestion});

    const ManualDebtForm::Outcome vouched = runTask(form->confirm(std::make_shared<LoggedAnswer>(true, log_)));
    EXPECT_EQ(vouched.result, ManualDebtForm::Result::recorded);
    ASSERT_EQ(plans().size(), 1u);
    EXPECT_EQ(plans().front().downPayment, 300.0);
    EXPECT_EQ(terminalSales(), 0);
}

// The terminal's answer to a card down payment is lost: pressing again with the same amount
// goes under the same key, so the card is not charged a second time and no plan is made; a new
// amount is a new key.
TEST_P(ManualDebt, ALostCardAnswerIsRetriedUnderTheSameKey) {
    start(true);
    seedDebtor(0);
    const std::unique_ptr<ManualDebtForm> form = debtForm();
    form->setMode(ManualDebtForm::Mode::plan);
    form->setAmountText(QStringLiteral("1000"));
    form->setDownPaymentText(QStringLiteral("250"));
    form->setMethod(QStringLiteral("credit_card"));
    form->setPrintReceipt(false);
    bridge_.queueSale(BridgeReply::lostApproval({}));

    const ManualDebtForm::Outcome lost = runTask(form->confirm(nullptr));
    EXPECT_EQ(lost.result, ManualDebtForm::Result::failed);
    EXPECT_TRUE(lost.notice.startsWith(ManualDebtForm::failurePrefix)) << lost.notice.toStdString();
    const QString key = lastTerminalKey();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^inst-plan-down-C1-\\d+$")).match(key).hasMatch()) << key.toStdString();
    clock_.advanceMilliseconds(5000);
    const ManualDebtForm::Outcome again = runTask(form->confirm(nullptr));
    EXPECT_EQ(again.result, ManualDebtForm::Result::failed);
    EXPECT_EQ(bridge_.chargeCount(key), 1);
    for (const QString& line : log_) {
        if (line.startsWith(QStringLiteral("terminal sale "))) {
            EXPECT_EQ(line.mid(14), key);
        }
    }
    EXPECT_TRUE(plans().empty());
    EXPECT_FALSE(form->isSubmitting());

    form->setDownPaymentText(QStringLiteral("200"));
    const ManualDebtForm::Outcome other = runTask(form->confirm(nullptr));
    EXPECT_EQ(other.result, ManualDebtForm::Result::recorded) << other.notice.toStdString();
    EXPECT_NE(lastTerminalKey(), key);
    ASSERT_EQ(plans().size(), 1u);
    EXPECT_EQ(plans().front().downPayment, 200.0);
}

// A plan whose receipt cannot be queued (no print queue here) still stands.
TEST_P(ManualDebt, APlanStandsWhenItsReceiptCannotBeQueued) {
    start(false);
    seedDebtor(0);
    const std::unique_ptr<ManualDebtForm> form = debtForm();
    form->setMode(ManualDebtForm::Mode::plan);
    form->setAmountText(QStringLiteral("600"));
    form->setCount(2);
    ASSERT_TRUE(form->printReceipt());
    const ManualDebtForm::Outcome outcome = runTask(form->confirm(nullptr));
    EXPECT_EQ(outcome.result, ManualDebtForm::Result::recorded);
    EXPECT_EQ(outcome.notice, ManualDebtForm::planSuccess);
    EXPECT_EQ(plans().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ManualDebt, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
