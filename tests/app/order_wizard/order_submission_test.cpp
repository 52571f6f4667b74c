/*
 * Follows an order from the wizard's submit button to its traces in the shop: stock, card
 * terminal, sale record, payment journal, list, notices, prints and sync. wizard() sets up the
 * state and the hooks and notes where the shop stands, pay() chooses the method, submit() runs the
 * submission with its follow-ups, and log() turns what changed since then into lines that a test
 * compares as a whole. The calls must come in that order, because log() subtracts the mark taken
 * by wizard(). Other tests break one part of the path, such as the save, the terminal or the
 * wizard itself, and check what remains.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "app/infrastructure/database/gate_support.h"
#include "order_save_fixture.h"
#include "presentation/controllers/checkout_step_model.h"
#include "presentation/controllers/order_submission.h"
#include "presentation/controllers/order_wizard_state.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "support/list_container_products.h"

namespace korvala::testing {
namespace {

// One wizard's submission over a till: the state the steps would have left, the notices as
// "green …", "amber …" and "red …", the wizard's closing, the cashier's answer.
class OrderSubmissionTest : public OrderSaveTest {
protected:
    void TearDown() override {
        // The submission works on the state and the container, so it is released before both.
        submission_.reset();
        state_.reset();
        OrderSaveTest::TearDown();
    }

    // Customer c1 (owing 25) and two of tea A: 85 lira.
    OrderWizardState& wizard(std::optional<OrderEntity> existing = std::nullopt) {
        // A test may call this several times. Each call starts a fresh state, submission and set
        // of notices over the same shop, so stock and orders carry over from one to the next.
        state_ = std::make_unique<OrderWizardState>(std::move(existing), clock_);
        isShown_ = true;
        closes_ = 0;
        notices_.clear();
        // Taken before anything is submitted, so that log() reports only what this wizard caused.
        mark_ = {stockOf(productA().id), int(bridge_.requests().size()), int(journal().size()), int(queuedJobs().size()),
                 syncRequests()};
        OrderSubmissionHooks hooks;
        // Returns null once the wizard is closed, as when the window has gone; the submission has
        // to cope with that at a later point of its work.
        hooks.state = [this]() -> OrderWizardState* { return isShown_ ? state_.get() : nullptr; };
        hooks.close = [this] {
            ++closes_;
            isShown_ = false;
        };
        hooks.notify = [this](QString text, SubmissionTone tone) {
            const char* colour = tone == SubmissionTone::success ? "green " : tone == SubmissionTone::warning ? "amber " : "red ";
            notices_ << QString::fromLatin1(colour) + text;
        };
        // The cashier is shared by the wizards of a test, so the questions asked add up across
        // them.
        hooks.question = cashier_;
        hooks.clock = &clock_;
        submission_ = std::make_shared<OrderSubmission>(container(), std::move(hooks));
        state_->update([&] {
            state_->selectedCustomer = container().read(customerRepositoryProvider)->findById(QStringLiteral("c1"));
            // The product is read again from the repository, so a later wizard in the same test
            // sees the stock that the earlier ones left.
            state_->setQuantity(*container().read(productRepositoryProvider)->findById(productA().id), 2.0);
            state_->currentStep = 3;
        });
        return *state_;
    }
    // Parts not given are set to empty, so amounts from an earlier call do not linger in the
    // state.
    void pay(const QString& method, const QString& cash = {}, const QString& card = {}, const QString& debt = {}) {
        state_->update([&] {
            state_->paymentMethod = method;
            state_->karmaCashText = cash;
            state_->karmaCardText = card;
            state_->karmaDebtText = debt;
        });
    }
    // Submits and waits for the follow-ups of a save.
    void submit() {
        runTask(submission_->submitOrder());
        // Prints and sync follow after the task itself has ended, so they are waited for here. A
        // refusal leaves the wizard open with nothing closed, and then there are no follow-ups to
        // wait for. The second condition covers a wizard that was closed from outside during the
        // save.
        if (closes_ > 0 || !isShown_) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return submission_->areFollowUpsDone(); }, 60000));
        }
        // Moves the clock by a second, so that successive submissions do not fall on the same
        // instant.
        clock_.advanceMilliseconds(1000);
    }

    static QString lira(double amount) { return QString::number(amount, 'f', 2); }
    // What the save left, in the order a cashier would check it.
    QStringList log() {
        QStringList lines;
        // A revision leaves the submission's order id empty, so the id of the order being revised
        // is used in its place.
        const QString id = submission_->orderId().isEmpty() && state_->existingOrder() ? state_->existingOrder()->id
                                                                                      : submission_->orderId();
        // The difference to the mark: 8 now against 10 before gives "stock A -2".
        lines << QStringLiteral("stock A %1").arg(stockOf(productA().id) - mark_.stock);
        for (const QByteArray& request : bridge_.requests().mid(mark_.requests)) {
            const Json line = parseJson(QString::fromUtf8(request));
            // Requests that carry no amount are passed over, so only charges become lines. The
            // amount is in kuruş: 8500 is shown as 85.00.
            if (line.contains("amountMinor")) lines << QStringLiteral("terminal ") + lira(line["amountMinor"].get<double>() / 100.0);
        }
        // Without a sale record there is no line at all, which is how a refused save shows in the
        // log.
        if (const auto sale = saleRow(id)) {
            QStringList keys;
            if (sale->metadata) {
                for (const auto& [key, value] : sale->metadata->items()) {
                    if (key == "payment_breakdown") {
                        keys << QStringLiteral("breakdown(cash %1, card %2, debt %3)")
                                    .arg(lira(value["cash_applied"].get<double>()), lira(value["card"].get<double>()),
                                         lira(value["debt"].get<double>()));
                    } else if (key == "entry_context") {
                        keys << QStringLiteral("manual ") + QString::fromStdString(value.get<std::string>());
                    } else if (key == "terminal_journal_id") {
                        keys << QStringLiteral("terminal");
                    }
                }
            }
            // Without marks from the metadata the text would end in a space, which trimmed()
            // removes to match the expected line.
            lines << QStringLiteral("sale %1 paid %2 %3 %4")
                         .arg(lira(sale->amount), lira(sale->paidAmount), sale->paymentMethod.value_or(QString()),
                              keys.join(QStringLiteral(", ")))
                         .trimmed();
        }
        // The order's id differs from run to run, so it is replaced by a fixed word that the
        // expected lines can contain.
        for (QString row : journal().mid(mark_.journal)) lines << QStringLiteral("journal ") + row.replace(id, QStringLiteral("<order>")).trimmed();
        const std::vector<QString> listed = ids(*controller());
        if (!listed.empty() && listed.front() == id) lines << QStringLiteral("listed first");
        lines << notices_;
        const QStringList jobs = queuedJobs().mid(mark_.jobs);
        if (!jobs.isEmpty()) lines << QStringLiteral("prints ") + jobs.join(QStringLiteral(", "));
        lines << QStringLiteral("sync %1").arg(syncRequests() - mark_.syncs);
        return lines;
    }
    int storedOrders() { return int(container().read(orderRepositoryProvider)->count()); }

    // Where the shop stood when the wizard opened.
    struct Mark {
        // Counts and not contents: the lists only grow, so the entries past the count are the new
        // ones.
        double stock = 0;
        int requests = 0, journal = 0, jobs = 0, syncs = 0;
    };
    Mark mark_;
    // A clock that the tests move themselves keeps the order times independent of the real day.
    ManualClock clock_{Timestamp::fromLocal(2025, 4, 1, 18, 0, 0)};
    std::unique_ptr<OrderWizardState> state_;
    std::shared_ptr<OrderSubmission> submission_;
    std::shared_ptr<ScriptedCashier> cashier_ = std::make_shared<ScriptedCashier>();
    QStringList notices_;
    // Kept apart from closes_, because a wizard can vanish without the submission having closed
    // it.
    bool isShown_ = true;
    int closes_ = 0;
};

const QString kSaved = QStringLiteral("green Sipariş başarıyla oluşturuldu.");
const QString kBothPrints = QStringLiteral("prints orderLabel ×1, receipt ×1");

TEST_P(OrderSubmissionTest, CashCardAndKarmaOnANewOrder) {
    struct Case {
        const char* name;
        QString method, cash, card, debt;
        QStringList log;
    };
    // Two of tea A cost 85.00. In the mixed case 50 + 20 + 15 covers that, and paid is 70.00
    // because debt is not money received. With 100 in cash only 85.00 is applied, the rest being
    // change. Each of the five cases takes 2 from a stock of 10, so a sixth one would be refused
    // unless the stock is raised.
    const Case cases[] = {
        {"cash", "cash", {}, {}, {},
         {"stock A -2", "sale 85.00 paid 85.00 cash", "listed first", kSaved, kBothPrints, "sync 1"}},
        {"card on the terminal", "card", {}, {}, {},
         {"stock A -2", "terminal 85.00", "sale 85.00 paid 85.00 card terminal", "journal committed <order>", "listed first",
          kSaved, kBothPrints, "sync 1"}},
        {"karma with a card part", "karma", "50", "20", "15",
         {"stock A -2", "terminal 20.00", "sale 85.00 paid 70.00 karma breakdown(cash 50.00, card 20.00, debt 15.00), terminal",
          "journal committed <order>", "listed first", kSaved, kBothPrints, "sync 1"}},
        {"karma without a card part", "karma", "100", "", "",
         {"stock A -2", "sale 85.00 paid 85.00 karma breakdown(cash 85.00, card 0.00, debt 0.00)", "listed first", kSaved,
          kBothPrints, "sync 1"}},
        {"debt", "debt", {}, {}, {}, {"stock A -2", "sale 85.00 paid 0.00 debt", "listed first", kSaved, kBothPrints, "sync 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wizard();
        pay(c.method, c.cash, c.card, c.debt);
        submit();
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(closes_, 1);
        EXPECT_TRUE(cashier_->asked.isEmpty());
    }
    // Every print reached its printer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !labels_.allReceived().isEmpty() && !receipts_.allReceived().isEmpty(); }, 60'000));
}

TEST_P(OrderSubmissionTest, ACardWithoutATerminalIsRecordedOnlyOnTheCashiersWord) {
    // The shop is rebuilt before wizard() runs, because the submission is made over the container
    // that exists at that time.
    rebuildWithTerminal(false);
    wizard();
    pay(QStringLiteral("card"));
    cashier_->answer = false;
    submit();
    EXPECT_EQ(cashier_->asked, QStringList{CashierQuestion::manualCardQuestion});
    // A refusal by the cashier leaves no notice either: nothing went wrong, the order simply waits
    // in the open wizard.
    EXPECT_EQ(log(), (QStringList{"stock A 0", "sync 0"}));
    EXPECT_EQ(closes_, 0);
    EXPECT_FALSE(state_->isSubmitting);
    EXPECT_EQ(storedOrders(), 0);

    // The same submission is used again, as when the cashier presses the button a second time. The
    // question comes back, which makes two, so the first answer is not remembered.
    cashier_->answer = true;
    submit();
    EXPECT_EQ(log(), (QStringList{"stock A -2", "sale 85.00 paid 85.00 card manual order_creation", "listed first", kSaved,
                                  kBothPrints, "sync 1"}));
    EXPECT_EQ(cashier_->asked.size(), 2);
    EXPECT_TRUE(bridge_.requests().isEmpty());
}

TEST_P(OrderSubmissionTest, ARevisionPaysOnlyWhatIsNewAndRefreshesBothCustomers) {
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("c2"), QStringLiteral("Şule Öztürk")));
    wizard();
    pay(QStringLiteral("card"));
    submit();
    const OrderEntity stored = *container().read(orderRepositoryProvider)->findById(submission_->orderId());
    // The first card sale sent two requests. The cases below expect no terminal line, as the card
    // money was already taken.
    ASSERT_EQ(bridge_.requests().size(), 2);

    // Read before, so that a missed refresh would show the old balances.
    const auto balanceOf = [this](const char* id) {
        return container().read(customerDetailProvider.of(QString::fromLatin1(id)))->value_or(CustomerEntity()).balance;
    };
    // This read fills the provider for c1 and the next line for c2. Without it the later reads
    // would load the balances fresh and pass even if the save refreshed nothing.
    balanceOf("c1");
    EXPECT_DOUBLE_EQ(balanceOf("c2"), 0);

    struct Case {
        const char* name;
        QString method;
        double laterPaid;
        QString customer;
        QStringList log;
    };
    // In the first case the 85 already paid covers the order, so nothing is charged. In the second
    // the order goes on account and only the 30 paid later still counts, which leaves 55 open. The
    // quantities stay at two, so the stock does not move.
    const Case cases[] = {
        {"card paid before: no terminal, a manual revision mark", "card", 0, "c1",
         {"stock A 0", "sale 85.00 paid 85.00", "listed first", "green Sipariş başarıyla güncellendi.", kBothPrints,
          "sync 1"}},
        {"on account, moved to another customer", "debt", 30, "c2",
         {"stock A 0", "sale 85.00 paid 30.00", "listed first", "green Sipariş başarıyla güncellendi.", kBothPrints,
          "sync 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is read again each round, because the round before has changed it.
        OrderWizardState& state = wizard(*container().read(orderRepositoryProvider)->findById(stored.id));
        state.update([&] {
            state.selectedCustomer = container().read(customerRepositoryProvider)->findById(c.customer);
            state.existingPaidTotal = 85;
            state.existingLaterPaid = c.laterPaid;
            state.existingCardPaid = 85;
        });
        pay(c.method);
        submit();
        // The revised sale record's own marks are the engine's; the amounts are what was asked.
        QStringList shown = log();
        for (QString& line : shown) {
            // Keeps the first four words, such as "sale 85.00 paid 30.00", and drops the method
            // and marks after them.
            if (line.startsWith(QLatin1String("sale "))) line = line.section(QLatin1Char(' '), 0, 3);
        }
        EXPECT_EQ(shown, c.log);
        // An empty id shows that the revision did not make an order of its own; log() relies on
        // this as well.
        EXPECT_TRUE(submission_->orderId().isEmpty());
        if (!isCore() && c.method == QLatin1String("card")) {
            EXPECT_EQ(jsonString(*saleRow(stored.id)->metadata, "entry_context"), QStringLiteral("order_revision"));
        }
    }
    EXPECT_EQ(storedOrders(), 1);
    EXPECT_EQ(container().read(orderRepositoryProvider)->findById(stored.id)->customerId, QStringLiteral("c2"));
    // The debt reached c2 and left c1: both records were read again.
    const auto storedBalance = [this](const char* id) {
        return container().read(customerRepositoryProvider)->findById(QString::fromLatin1(id))->balance;
    };
    // Compares the provider's value with the one in the repository. They differ if the save left
    // the provider with what was read before.
    EXPECT_DOUBLE_EQ(balanceOf("c1"), storedBalance("c1"));
    EXPECT_DOUBLE_EQ(balanceOf("c2"), storedBalance("c2"));
    if (!isCore()) {
        // 30 paid against 85 gives -55; a balance below zero is money the customer owes.
        EXPECT_DOUBLE_EQ(storedBalance("c2"), -55);
    }
}

TEST_P(OrderSubmissionTest, AKurusIsTheSmallestCharge) {
    struct Case {
        const char* name;
        QString cash, card;
        QStringList terminal;
    };
    // 0,004 lira is 0.4 kuruş and rounds to nothing, so the terminal is not asked. 0,009 is 0.9
    // kuruş and rounds up to one, charged as 0.01, which with 84,99 in cash makes the full 85.00.
    const Case cases[] = {
        {"below half a kuruş nothing is charged", "85", "0,004", {}},
        {"0,009 is charged as the kuruş shown", "84,99", "0,009", {"terminal 0.01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wizard();
        pay(QStringLiteral("karma"), c.cash, c.card);
        submit();
        const QStringList shown = log();
        EXPECT_EQ(shown.filter(QStringLiteral("terminal ")), c.terminal);
        EXPECT_EQ(closes_, 1);
    }
}

TEST_P(OrderSubmissionTest, RefusalsKeepTheWizardOpenWithNothingStored) {
    struct Case {
        const char* name;
        double quantity;
        bool declines;
        QString notice;
    };
    // 11 is one more than the stock of 10. The notices are compared by their beginning, since the
    // details that follow are not part of the check.
    const Case cases[] = {
        {"stock short by one", 11, false, "red Sipariş kaydedilirken hata: Yetersiz stok: \"Paket Çay A\""},
        {"the card declined", 2, true, "red Sipariş kaydedilirken hata: POS_NOT_APPROVED: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderWizardState& state = wizard();
        state.update([&] { state.setQuantity(*container().read(productRepositoryProvider)->findById(productA().id), c.quantity); });
        pay(QStringLiteral("card"));
        // The answer has to be queued before submitting, so that the charge finds it waiting.
        if (c.declines) bridge_.queueSale(BridgeReply::line({{"decision", "declined"}, {"message", "Yetersiz bakiye"}}));
        submit();
        // Stops the test if there is no notice, because front() on an empty list is not allowed.
        ASSERT_EQ(notices_.size(), 1);
        EXPECT_TRUE(notices_.front().startsWith(c.notice)) << notices_.front().toStdString();
        EXPECT_EQ(closes_, 0);
        EXPECT_FALSE(state.isSubmitting);
        EXPECT_EQ(storedOrders(), 0);
        EXPECT_EQ(queuedJobs().size(), 0);
        EXPECT_DOUBLE_EQ(stockOf(productA().id), 10);
    }
}

TEST_P(OrderSubmissionTest, AnApprovalWhoseSaveWasRefusedIsNotChargedAgainOnTheRetry) {
    wizard();
    pay(QStringLiteral("card"));
    // The lock stops the save but not the terminal, so the card is approved and no order is
    // stored. The journal then holds the payment as unreconciled, with no order beside it.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    submit();
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_.front().startsWith(QStringLiteral("red ") + OrderSubmission::failurePrefix));
    EXPECT_EQ(journal(), QStringList{"unreconciled"});

    // Emptied so that the last check sees the retry's notice alone.
    notices_.clear();
    submit();
    const QStringList keys = terminalKeys();
    // Both attempts used a single key, and it contains the order's id, so the id was kept between
    // them. That lets the retry find the approval: one charge, and the same journal row now
    // committed.
    ASSERT_EQ(keys.size(), 1);
    EXPECT_TRUE(keys.front().startsWith(QStringLiteral("order-card-") + submission_->orderId() + QLatin1Char('-')));
    EXPECT_EQ(bridge_.chargeCount(keys.front()), 1);
    EXPECT_EQ(journal(), QStringList{QStringLiteral("committed ") + submission_->orderId()});
    EXPECT_EQ(storedOrders(), 1);
    EXPECT_DOUBLE_EQ(stockOf(productA().id), 8);
    EXPECT_EQ(ledgerRows(submission_->orderId(), QStringLiteral("sale")), 1);
    EXPECT_EQ(notices_, (QStringList{kSaved}));
}

TEST_P(OrderSubmissionTest, AFailedCommitMarkStillClosesWithTheOrderSaved) {
    // The trigger aborts just the step that marks the payment as committed. The order is stored
    // all the same, so the wizard must close with the green notice, while the row stays
    // unreconciled and telemetry names the order for later follow-up.
    db().execute(QStringLiteral("CREATE TRIGGER refuse_commit BEFORE UPDATE ON terminal_payment_intents "
                                   "WHEN NEW.state = 'committed' BEGIN SELECT RAISE(ABORT, 'journal refused'); END"));
    wizard();
    pay(QStringLiteral("card"));
    submit();
    EXPECT_EQ(journal(), QStringList{"unreconciled"});
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(notices_.front(), kSaved);
    EXPECT_EQ(storedOrders(), 1);
    QFile telemetry(path() + QStringLiteral("/telemetry.jsonl"));
    ASSERT_TRUE(telemetry.open(QIODevice::ReadOnly));
    const QString records = QString::fromUtf8(telemetry.readAll());
    EXPECT_TRUE(records.contains(QStringLiteral("order_card_commit_unmarked")));
    EXPECT_TRUE(records.contains(submission_->orderId()));
}

TEST_P(OrderSubmissionTest, AWizardClosedDuringTheSaveStillGetsItsPrintsAndSync) {
    wizard();
    pay(QStringLiteral("card"));
    // The key is part of the charge request, so the wizard disappears while the terminal is being
    // asked. From then on the state hook returns null.
    bridge_.setRequestListener([this](const QByteArray& line) {
        if (line.contains("idempotencyKey")) isShown_ = false;
    });
    submit();
    // A wizard that is already gone is not closed again, yet the log is the same as for an
    // ordinary card sale.
    EXPECT_EQ(closes_, 0);
    EXPECT_EQ(log(), (QStringList{"stock A -2", "terminal 85.00", "sale 85.00 paid 85.00 card terminal",
                                  "journal committed <order>", "listed first", kSaved, kBothPrints, "sync 1"}));
}

TEST_P(OrderSubmissionTest, ASecondPressWhileSavingDoesNothing) {
    wizard();
    pay(QStringLiteral("card"));
    // The task starts at once and stops at its first wait, so the second press arrives while the
    // first is still saving.
    QCoro::Task<> first = submission_->submitOrder();
    runTask(submission_->submitOrder());
    // The second call has returned, and the flag is still set: it left the running save's mark
    // alone, which would otherwise allow a third press through.
    EXPECT_TRUE(state_->isSubmitting);
    runTask(std::move(first));
    // Waited for by hand, because this test does not go through submit().
    EXPECT_TRUE(QTest::qWaitFor([this] { return submission_->areFollowUpsDone(); }, 60000));
    EXPECT_EQ(terminalKeys().size(), 1);
    EXPECT_EQ(storedOrders(), 1);
    EXPECT_EQ(notices_, (QStringList{kSaved}));
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderSubmissionTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
