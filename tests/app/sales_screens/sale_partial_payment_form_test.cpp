/*
 * Takes a later payment on a sale with open debt from the typed text to the stored amounts. The
 * plain test checks the text rules through static functions. The fixture tests run pay() on a
 * stored sale and then read the database and the payment journal, not just the returned outcome. A
 * card payment takes one of two paths: without a bridge the ScriptedQuestion decides, and after
 * useBridge() a loopback terminal approves or declines. useBridge() comes before the sale is
 * opened, because it drops the container.
 */
#include <gtest/gtest.h>

#include "support/lira.h"
#include "app/sales_flow/sales_flow_fixture.h"
#include "domain/hardware/hardware_config.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "presentation/controllers/sale_partial_payment_form.h"
#include "providers/core_next_providers.h"
#include "providers/hardware_providers.h"
#include "support/fake_terminal_bridge.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Gives a fixed answer without waiting for a user and counts how often it was asked, so a test can
// tell a confirmed prompt from a payment that skipped it.
class ScriptedQuestion final : public ManualCardEntryQuestion {
public:
    explicit ScriptedQuestion(bool answer) : answer_(answer) {}
    QCoro::Task<bool> confirmManualCardEntry() override {
        ++asked;
        co_return answer_;
    }
    int asked = 0;

private:
    bool answer_;
};

TEST(SalePartialPaymentFormTest, TheAmountIsCheckedAgainstTheRemainingDebt) {
    struct Case {
        const char* text;
        std::optional<QString> error;
        std::optional<MoneyCents> recorded;
    };
    // A dot before three digits groups thousands, so "1.080" is 1080 lira and exceeds the debt of
    // 80, while in "80.00" the dot is a decimal sign. The amount is rounded to cents before it is
    // compared: "80,004" becomes 80,00 and passes, "80,02" stays above the debt. A text with an
    // error has no amount to record.
    const std::vector<Case> cases = {
        {"", QStringLiteral("Tutar girin"), std::nullopt},
        {"   ", QStringLiteral("Tutar girin"), std::nullopt},
        {"abc", QStringLiteral("Geçerli tutar"), std::nullopt},
        {"0", QStringLiteral("Geçerli tutar"), std::nullopt},
        {"-3", QStringLiteral("Geçerli tutar"), std::nullopt},
        {"1.080", QStringLiteral("Borçtan fazla olamaz"), std::nullopt},
        {"80,02", QStringLiteral("Borçtan fazla olamaz"), std::nullopt},
        {"80,004", std::nullopt, tl(80)},
        {"80.00", std::nullopt, tl(80)},
        {"12,5", std::nullopt, tl(12.5)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(SalePartialPaymentForm::validate(QString::fromUtf8(item.text), tl(80)), item.error);
        EXPECT_EQ(SalePartialPaymentForm::amountToRecord(QString::fromUtf8(item.text), tl(80)), item.recorded);
    }
    SaleEntity sale;
    sale.id = QStringLiteral("S-5");
    // The prefilled text must pass the form's own parser unchanged, or confirming without typing
    // would pay another sum. The key joins the sale id and the given time in microseconds, so a
    // form for the same sale with another time gets its own key.
    const SalePartialPaymentForm form(sale, tl(150), Timestamp::fromMicroseconds(1735689600123456));
    EXPECT_EQ(form.initialText(), QStringLiteral("150,00"));
    EXPECT_EQ(SalePartialPaymentForm::amountToRecord(form.initialText(), tl(150)), tl(150));  // not a thousands group
    EXPECT_EQ(form.terminalKey(), QStringLiteral("sale-partial-S-5-1735689600123456"));
}

// Later payments on the real legacy file; card amounts through the loopback bridge.
class LaterPaymentTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        user_->role = UserRole::manager;
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 10.0, 100);
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        extraOverrides_.push_back(terminalPaymentJournalProvider.overrideWith(
            [this](Ref&) { return std::make_shared<TerminalPaymentJournal>(*manager_); }));
    }
    void useBridge() {
        ASSERT_TRUE(bridge_.listen());
        auto config = std::make_shared<HardwareConfig>();
        config->posConnection = QStringLiteral("tcp");
        config->posHost = QStringLiteral("127.0.0.1");
        // Read after listen(), so the config carries the port the bridge is listening on.
        config->posPort = bridge_.port();
        extraOverrides_.push_back(hardwareConfigProvider.overrideWithValue(config));
        // Drops the container so that the next container() call takes in the override just added.
        container_.reset();
    }
    // A sale of 100 with 20 paid: 80 open.
    SaleEntity openSale(const QString& customerId = QStringLiteral("C1")) {
        TestSale input;
        // The counter gives each sale its own key, so a loop that opens four sales does not ask
        // for the same one four times.
        input.idempotencyKey = QStringLiteral("open-") + QString::number(++sales_);
        input.customerId = customerId;
        input.items = {cartLine(QStringLiteral("TEA"), 10, 10.0)};
        input.paymentMethod = QStringLiteral("karma");
        input.paidAmount = tl(20.0);
        return sell(input);
    }
    double paidOf(const QString& saleId) { return sales().findSaleById(saleId)->paidAmount; }
    std::int64_t journalRows(const char* state) {
        return countOf(QStringLiteral("SELECT COUNT(*) FROM terminal_payment_intents WHERE state = ?"),
                       {QString::fromLatin1(state)});
    }

    FakeTerminalBridge bridge_;
    int sales_ = 0;
};

TEST_F(LaterPaymentTest, CashTransferAndManualCardAreRecordedWithTheirMetadata) {
    struct Case {
        const char* method;
        bool answer;
        bool isRecorded;
        const char* entryMode;  // of the ledger metadata, or none
    };
    // No bridge is set up here, so a card payment depends on the answer: yes is stored as a manual
    // entry, no stores nothing. Cash and transfer do not ask, hence the expected count of 0 for
    // them.
    const std::vector<Case> cases = {
        {"cash", true, true, nullptr},
        {"transfer", true, true, nullptr},
        {"card", true, true, "manual"},
        {"card", false, false, nullptr},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.method) + (item.answer ? " yes" : " no"));
        const SaleEntity sale = openSale();
        SalePartialPaymentForm form(sale, tl(80), Timestamp::fromMicroseconds(1));
        form.setMethod(QString::fromLatin1(item.method));
        ScriptedQuestion question(item.answer);
        const SalePartialPaymentForm::Outcome outcome =
            runTask(form.pay(QStringLiteral("30,5"), container(), question));
        EXPECT_EQ(outcome.isRecorded, item.isRecorded);
        EXPECT_EQ(question.asked, QString::fromLatin1(item.method) == QStringLiteral("card") ? 1 : 0);
        EXPECT_FALSE(form.isSaving());
        // 20 were paid at the sale, so 20 + 30,5 gives 50,5; a refused card leaves the 20.
        EXPECT_DOUBLE_EQ(paidOf(sale.id), item.isRecorded ? 50.5 : 20.0);
        EXPECT_EQ(outcome.notice, item.isRecorded ? QStringLiteral("30,50 TL ödeme alındı.") : QString());
        if (!item.isRecorded) continue;
        // The sale's first payment may have a ledger row too; the highest rowid is the payment
        // just taken.
        const auto row = db().queryOne(QStringLiteral("SELECT metadata FROM financial_transactions WHERE "
                                                      "reference_id = ? ORDER BY rowid DESC LIMIT 1"),
                                       {sale.id});
        ASSERT_TRUE(row);
        const QString metadata = row->textOr(QStringLiteral("metadata"));
        // Compares two booleans, so the mark must be missing for cash and transfer as well as
        // present for card.
        EXPECT_EQ(metadata.contains(QStringLiteral("\"card_entry_mode\":\"manual\"")), item.entryMode != nullptr)
            << metadata.toStdString();
        if (item.entryMode) {
            EXPECT_TRUE(metadata.contains(QStringLiteral("\"entry_context\":\"sale_partial_payment\"")));
        }
    }
}

TEST_F(LaterPaymentTest, BadTextRecordsNothing) {
    const SaleEntity sale = openSale();
    SalePartialPaymentForm form(sale, tl(80), Timestamp::fromMicroseconds(1));
    ScriptedQuestion question(true);
    for (const char* text : {"", "abc", "0", "-3", "1.080"}) {
        const SalePartialPaymentForm::Outcome outcome = runTask(form.pay(QString::fromLatin1(text), container(), question));
        EXPECT_FALSE(outcome.isRecorded) << text;
    }
    // The same form still works after five refused texts. 80,004 is rounded to 80,00, which with
    // the 20 already paid settles the sale at 100.
    EXPECT_EQ(runTask(form.pay(QStringLiteral("80,004"), container(), question)).notice,
              QStringLiteral("80,00 TL ödeme alındı."));
    EXPECT_DOUBLE_EQ(paidOf(sale.id), 100.0);
}

TEST_F(LaterPaymentTest, AnApprovedCardAmountThatFailedToRecordIsNotChargedAgain) {
    useBridge();
    const SaleEntity sale = openSale();
    SalePartialPaymentForm form(sale, tl(80), Timestamp::fromMicroseconds(1735689600123456));
    form.setMethod(QStringLiteral("card"));
    ScriptedQuestion question(true);

    // With the lock held the terminal approves but the payment cannot be written to the sale. The
    // approval stays in the journal as unreconciled, so the amount taken from the card is not
    // lost.
    holdMaintenanceLock();
    const SalePartialPaymentForm::Outcome refused = runTask(form.pay(QStringLiteral("40"), container(), question));
    EXPECT_FALSE(refused.isRecorded);
    EXPECT_TRUE(refused.isError);
    EXPECT_TRUE(refused.notice.startsWith(QStringLiteral("Ödeme kaydedilemedi; mutabakat gerekiyor: ")))
        << refused.notice.toStdString();
    EXPECT_EQ(journalRows("unreconciled"), 1);
    EXPECT_EQ(bridge_.requestCount("sale"), 1);
    EXPECT_DOUBLE_EQ(paidOf(sale.id), 20.0);

    releaseMaintenanceLock();
    // Same form, amount and terminal key as the refused try, so pay() finds the stored approval
    // and just the recording is repeated: 20 + 40 gives 60.
    const SalePartialPaymentForm::Outcome recorded = runTask(form.pay(QStringLiteral("40"), container(), question));
    EXPECT_TRUE(recorded.isRecorded) << recorded.notice.toStdString();
    EXPECT_EQ(bridge_.requestCount("sale"), 1);  // the approval came from the journal
    EXPECT_EQ(question.asked, 0);
    // The retry reuses the intent row of the first try and adds no other under the same key.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM terminal_payment_intents WHERE idempotency_key = ?"),
                      {form.terminalKey()}),
              1);
    EXPECT_DOUBLE_EQ(paidOf(sale.id), 60.0);
}

TEST_F(LaterPaymentTest, ATerminalRefusalRecordsNothing) {
    useBridge();
    // Queued before pay(), so that the sale request gets this reply and not an approval.
    bridge_.queueSale(BridgeReply::line({{"status", "declined"}, {"message", "Yetersiz bakiye"}}));
    const SaleEntity sale = openSale();
    SalePartialPaymentForm form(sale, tl(80), Timestamp::fromMicroseconds(7));
    form.setMethod(QStringLiteral("card"));
    ScriptedQuestion question(true);
    const SalePartialPaymentForm::Outcome outcome = runTask(form.pay(QStringLiteral("10"), container(), question));
    EXPECT_FALSE(outcome.isRecorded);
    EXPECT_TRUE(outcome.notice.startsWith(QStringLiteral("Kart işlemi onaylanmadı: "))) << outcome.notice.toStdString();
    EXPECT_DOUBLE_EQ(paidOf(sale.id), 20.0);
}

TEST_F(LaterPaymentTest, TheCoreEngineSendsNamedCustomersToTheirCollectionPage) {
    SaleEntity sale;
    sale.id = QStringLiteral("S-1");
    const auto routeOf = [&](const QString& customerId) {
        sale.customerId = customerId;
        return laterPaymentRoute(container(), sale);
    };
    EXPECT_EQ(routeOf(QStringLiteral("C1")), LaterPaymentRoute::dialog);
    container().read(coreNextSalesEngineEnabledProvider.notifier)->set(true);
    EXPECT_EQ(routeOf(QStringLiteral("C1")), LaterPaymentRoute::dialog);  // no executor bound

    useCoreEngine();
    // Set again after useCoreEngine(), so the result does not depend on whether the earlier
    // setting was kept. The switch alone is not enough: before the engine was bound the route
    // stayed a dialog.
    container().read(coreNextSalesEngineEnabledProvider.notifier)->set(true);
    EXPECT_EQ(routeOf(QStringLiteral("C1")), LaterPaymentRoute::customerCollection);
    // This id is treated like an empty one: both lead to the warning and not to a collection page.
    EXPECT_EQ(routeOf(QStringLiteral("customer-pesin-default")), LaterPaymentRoute::walkInWarning);
    EXPECT_EQ(routeOf(QString()), LaterPaymentRoute::walkInWarning);
}

}  // namespace
}  // namespace korvala::testing
