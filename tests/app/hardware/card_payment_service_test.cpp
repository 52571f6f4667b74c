/*
 * Follows a card payment from authorize() to the row it leaves in terminal_payment_intents, with
 * the bridge's replies queued per sale. The amount and the key's earlier row are weighed before
 * the terminal is asked anything; then come the probe, the pending row, the sale, and the update
 * that records the answer. Later steps settle that row: the caller's commit, a failed store, or
 * the cashier's word on an outcome nobody received. Tests compare the ordered event list, the
 * table and the bridge's own counts, so a wrong order or a second charge shows up even when the
 * returned outcome looks right.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>

#include "card_payment_fixture.h"

namespace korvala {
namespace {

using testing::BridgeReply;
using testing::CardPaymentTest;

// The order is the point of this list. The probe precedes the pending row, so a terminal that is
// not ready leaves nothing behind; the pending row precedes the sale, so no sale goes out
// unrecorded. The initiated state also follows the insert: when the insert fails, no state is
// entered at all.
const QStringList kApprovedRun{
    "bridge capabilities",         "fsm PaymentState.initiated", "fsm PaymentState.terminalSent",
    "bridge sale (row pending)",   "fsm PaymentState.authorized", "authorized",
};

TEST_F(CardPaymentTest, ApprovalIsJournalledThenCommitted) {
    // No reply is queued here, so the bridge gives its default answer, an approval with code
    // 000000.
    const auto outcome = authorize(QStringLiteral("k1"), 150.0);
    ASSERT_FALSE(outcome.failed()) << outcome.text.toStdString();
    EXPECT_EQ(takeEvents(), kApprovedRun);
    EXPECT_EQ(journalRows(), QStringList{"authorized|150|TRY|000000|card_payment|-|-"});

    const AuthorizedCardPayment& payment = *outcome.value;
    const auto row = journal_->findById(payment.terminalJournalId);
    ASSERT_TRUE(row);
    // The clock starts at 10:15:30.123 and authorize() adds one millisecond. The transaction id
    // therefore holds the microseconds of 10:15:30.124, and created_at prints the same moment to
    // the millisecond.
    EXPECT_EQ(row->terminalTransactionId, QStringLiteral("pos-%1").arg(Timestamp::fromUtc(2025, 3, 1, 10, 15, 30, 124000).microseconds()));
    EXPECT_EQ(row->createdAt, QStringLiteral("2025-03-01T10:15:30.124Z"));
    EXPECT_EQ(row->updatedAt, row->createdAt);
    EXPECT_EQ(dumpJson(payment.ledgerMetadata()),
              QStringLiteral(R"({"terminal_journal_id":"%1","terminal_transaction_id":"%2","terminal_authorization_code":"000000"})")
                  .arg(payment.terminalJournalId, row->terminalTransactionId));

    // Five milliseconds on top of .124 give the .129 expected below, which shows that the commit
    // stamps updated_at from the clock.
    clock_.advanceMilliseconds(5);
    service_->markLocalCommit(payment, QStringLiteral("sale-1"));
    EXPECT_EQ(journalRows(), QStringList{"committed|150|TRY|000000|card_payment|sale-1|-"});
    EXPECT_EQ(journal_->findById(payment.terminalJournalId)->updatedAt, QStringLiteral("2025-03-01T10:15:30.129Z"));

    // A committed row never changes again; a mark on an unknown id changes nothing.
    service_->markUnreconciled(payment, QStringLiteral("kayıt hatası"));
    // The journal reports a mark that changed no row by returning false, whether the row is
    // already committed or does not exist.
    EXPECT_FALSE(journal_->markAuthorized(payment.terminalJournalId, QStringLiteral("999")));
    EXPECT_FALSE(journal_->markCommitted(QStringLiteral("no-such-row"), QStringLiteral("sale-2")));
    EXPECT_EQ(journalRows(), QStringList{"committed|150|TRY|000000|card_payment|sale-1|-"});
}

// A refusal leaves an unreconciled row that may be tried again; an exchange that failed after
// the request left leaves an unknown one.
TEST_F(CardPaymentTest, RefusedAttemptsAreUnreconciledAndALostAnswerUnknown) {
    struct Case {
        const char* name;
        BridgeReply reply;
        const char* lastStep;
        QString failure;
        QString rowError;
        // The default serves the cases where the terminal answered; just the failed exchange
        // overrides it.
        QString rowState = QStringLiteral("unreconciled");
    };
    const QString bridgeFailure =
        QStringLiteral("POS_BRIDGE_FAILED: POS köprüsüyle iletişim kurulamadı: bağlantı yanıt satırı gelmeden kapandı");
    // For a refusal the row stores the message without the POS_NOT_APPROVED prefix that the caller
    // sees; for a failed exchange it stores the whole text, code included. A decision the adapter
    // does not recognise, here "error", is reported as unknown, yet its row is unreconciled and
    // not unknown, because an answer did arrive.
    const std::vector<Case> cases{
        {"decline without a message", BridgeReply::line({{"decision", "declined"}}), "fsm PaymentState.declined",
         QStringLiteral("POS_NOT_APPROVED: POS işlemi onaylanmadı (declined)."),
         QStringLiteral("POS işlemi onaylanmadı (declined).")},
        {"cancel with the terminal's message", BridgeReply::line({{"decision", "cancelled"}, {"errorMessage", "İptal edildi"}}),
         "fsm PaymentState.cancelled", QStringLiteral("POS_NOT_APPROVED: İptal edildi"), QStringLiteral("İptal edildi")},
        {"unknown decision", BridgeReply::line({{"decision", "error"}}), "fsm PaymentState.unreconciled",
         QStringLiteral("POS_NOT_APPROVED: POS işlemi onaylanmadı (unknown)."),
         QStringLiteral("POS işlemi onaylanmadı (unknown).")},
        {"exchange failure", BridgeReply::raw({}), "fsm PaymentState.timeout", bridgeFailure, bridgeFailure,
         QStringLiteral("unknown")},
    };
    int index = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        bridge_.queueSale(item.reply);
        // A fresh key per case gives each attempt its own row. Keys run k1 to k4, and the newest
        // row is the last one in journalRows().
        const QString key = QStringLiteral("k%1").arg(++index);
        const auto outcome = authorize(key, 20.5);
        ASSERT_TRUE(outcome.failed());
        EXPECT_EQ(takeEvents(), (QStringList{"bridge capabilities", "fsm PaymentState.initiated",
                                             "fsm PaymentState.terminalSent", "bridge sale (row pending)", item.lastStep,
                                             QStringLiteral("failed ") + item.failure}));
        EXPECT_EQ(journalRows().last(), item.rowState + QStringLiteral("|20.5|TRY|-|card_payment|-|") + item.rowError);
    }
}

TEST_F(CardPaymentTest, RefusalsBeforeTheSaleWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The last three values become zero kuruş in the fixture, so they meet the same refusal as
    // 0.0.
    for (double amount : {0.0, -5.0, nan, infinity, -infinity}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(authorize(QStringLiteral("k1"), amount).text, QStringLiteral("Kart tutarı sıfırdan büyük olmalıdır."));
    }
    // A bad amount is refused before the probe, so not even a capabilities request was sent.
    EXPECT_TRUE(bridge_.requests().isEmpty());

    bridge_.setCapabilities(BridgeReply::line({{"paired", false}, {"saleSupported", true}}));
    EXPECT_EQ(authorize(QStringLiteral("k1"), 10.0).text,
              QStringLiteral("POS_NOT_READY: POS eşleştirilmemiş veya satışa hazır değil."));
    bridge_.setCapabilities(BridgeReply::silence());
    // A silent bridge would hold the probe for as long as the fixture's 60-second limits allow.
    // The new adapter keeps the same address and port and takes limits of 500 and 100
    // milliseconds.
    adapter_ = std::make_shared<TcpPaymentTerminalAdapter>(adapter_->settings(),
                                                          PaymentTerminalLimits{std::chrono::milliseconds(500),
                                                                                std::chrono::milliseconds(100),
                                                                                std::chrono::milliseconds(100)});
    // The existing service holds the adapter it was built with, so replacing adapter_ alone would
    // leave the long limits in use.
    service_ = makeService(adapter_);
    EXPECT_EQ(authorize(QStringLiteral("k1"), 10.0).code, QStringLiteral("POS_PROBE_FAILED"));
    service_ = makeService(std::make_shared<UnconfiguredPaymentTerminal>());
    EXPECT_EQ(authorize(QStringLiteral("k1"), 10.0).code, QStringLiteral("POS_NOT_CONFIGURED"));

    // Each refusal above used k1. None of them wrote a row, so the key stayed free and every
    // attempt got as far as the check it was meant to meet.
    EXPECT_EQ(bridge_.requestCount("sale"), 0);
    EXPECT_TRUE(journalRows().isEmpty());
}

// The trigger makes the pending insert fail, which is the last point at which a payment can stop
// without the terminal knowing of it.
TEST_F(CardPaymentTest, AJournalThatCannotBeWrittenKeepsTheTerminalUnasked) {
    db().exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON terminal_payment_intents "
                             "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    const auto outcome = authorize(QStringLiteral("k1"), 10.0);
    EXPECT_TRUE(outcome.text.contains(QStringLiteral("disk I/O error"))) << outcome.text.toStdString();
    // The probe has already happened when the insert fails, so one bridge event is expected, but
    // neither a payment state nor a sale follows it.
    EXPECT_EQ(takeEvents(), (QStringList{"bridge capabilities", QStringLiteral("failed ") + outcome.text}));
    EXPECT_TRUE(journalRows().isEmpty());
}

// What a second authorize() does depends on the row found under the key. A row that holds an
// approval is answered from the journal with no terminal call, even if the caller's store failed
// afterwards and left it unreconciled. An unreconciled row without an approval is sent to the
// terminal again. A pending row is refused, and so is a different amount.
TEST_F(CardPaymentTest, AReusedKeyNeverChargesTwice) {
    const QString pendingRefusal = QStringLiteral(
        "Bu ödeme için terminale gönderilen önceki işlem sonuçlanmadı; kart tekrar çekilmedi. Terminal fişini kontrol edin.");
    const QString amountRefusal = QStringLiteral("Bu ödeme daha önce farklı bir tutarla başlatıldı; kart tekrar çekilmedi.");
    struct Case {
        const char* name;
        std::function<void()> before;
        double retryAmount;
        // Counts every bridge request of the retry, not just sales: a repeated attempt costs 2,
        // the capabilities probe and the sale.
        int terminalCalls;
        QString failure;  // empty: the retry succeeds
        QString row;
    };
    // An ASSERT inside a lambda leaves the lambda and not the test; the check for a row in the
    // loop below stops the test if the setup left none.
    const auto approve = [this] { ASSERT_FALSE(authorize("key", 40.0).failed()); };
    const auto decline = [this] {
        bridge_.queueSale(BridgeReply::line({{"decision", "declined"}}));
        ASSERT_TRUE(authorize("key", 40.0).failed());
    };
    // The amount is compared before the state is acted on: a declined row of 40 may be retried
    // with 40.0 but not with 41.0, and a difference of one kuruş, 40.01, is enough to refuse. A
    // successful retry adds the code to the declined row while the old error text stays in it. The
    // pending row is written straight through the journal, so no sale precedes that case.
    const std::vector<Case> cases{
        {"authorized row", approve, 40.0, 0, {}, "authorized|40|TRY|000000|card_payment|-|-"},
        {"committed row",
         [&] {
             approve();
             journal_->markCommitted(journal_->findByIdempotencyKey("key")->id, "sale-9");
         },
         40.0, 0, {}, "committed|40|TRY|000000|card_payment|sale-9|-"},
        {"approved, then the caller's store failed",
         [&] {
             approve();
             // The result is left empty because the row is found by its journal id; the code
             // 000000 in the expected row comes from the approval already stored.
             const AuthorizedCardPayment stored{journal_->findByIdempotencyKey("key")->id, {}};
             service_->markUnreconciled(stored, StateError(QStringLiteral("disk dolu")));
         },
         40.0, 0, {}, "unreconciled|40|TRY|000000|card_payment|-|disk dolu"},
        {"pending row of a running attempt",
         [this] { journal_->setInFlight(journal_->recordPending("key", "pos-1", 40.0, "card_payment", std::nullopt), true); },
         40.0, 0, pendingRefusal, "pending|40|TRY|-|card_payment|-|-"},
        {"declined row is tried again", decline, 40.0, 2, {},
         "authorized|40|TRY|000000|card_payment|-|POS işlemi onaylanmadı (declined)."},
        {"approved row, other amount", approve, 40.01, 0, amountRefusal, "authorized|40|TRY|000000|card_payment|-|-"},
        {"declined row, other amount", decline, 41.0, 0, amountRefusal,
         "unreconciled|40|TRY|-|card_payment|-|POS işlemi onaylanmadı (declined)."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // All cases use the same key, so a row left by the previous case would be found by the
        // next one's first attempt.
        db().exec(QStringLiteral("DELETE FROM terminal_payment_intents"));
        item.before();
        const auto before = journal_->findByIdempotencyKey("key");
        ASSERT_TRUE(before);
        // Taken after the setup, so the requests that before() itself caused are not counted
        // against the retry.
        const qsizetype requestsBefore = bridge_.requests().size();

        const auto retry = authorize("key", item.retryAmount);
        EXPECT_EQ(bridge_.requests().size() - requestsBefore, item.terminalCalls);
        EXPECT_EQ(journalRows(), QStringList{item.row});
        const auto after = journal_->findByIdempotencyKey("key");
        // A retry continues the existing row under its first transaction id; it does not open a
        // second row for the same payment.
        EXPECT_EQ(after->terminalTransactionId, before->terminalTransactionId);
        if (!item.failure.isEmpty()) {
            EXPECT_EQ(retry.text, item.failure);
            // authorize() moved the clock by a millisecond, so any write during a refused retry
            // would show here as a newer timestamp.
            EXPECT_EQ(after->updatedAt, before->updatedAt);
            continue;
        }
        ASSERT_FALSE(retry.failed()) << retry.text.toStdString();
        EXPECT_EQ(retry.value->terminalJournalId, before->id);
        EXPECT_EQ(retry.value->result.authorizationCode, QStringLiteral("000000"));
        EXPECT_EQ(retry.value->result.decision, TerminalDecision::approved);
    }
}

// Returns the text of the StateError that the action throws. If nothing is thrown the marker text
// comes back, so the comparison fails with a readable value; an exception of another type passes
// through to the test framework.
QString stateRefusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const StateError& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

const QString kOutcomeUnknownRefusal =
    QStringLiteral("Önceki kart işleminin sonucu POS cihazından alınamadı; kart tekrar çekilmedi.");

// The terminal approves and its answer is lost on the way back. Paying again with the key never
// reaches the terminal: the outcome is left to the cashier.
TEST_F(CardPaymentTest, AnAnswerLostAfterTheTerminalApprovedIsNeverChargedAgain) {
    struct Lost {
        const char* name;
        BridgeReply reply;
        QString failureCode;
    };
    // In the first three cases the answer is cut off before a complete line or is not readable
    // JSON, which counts as a bridge failure. The fourth arrives as a well-formed line but lacks
    // the authorization code, hence the other failure code. The journal treats them alike: the
    // card may have been charged, so the row becomes unknown and not unreconciled, which would
    // allow a retry.
    const std::vector<Lost> losses{
        {"connection closed", BridgeReply::lostApproval({}), QStringLiteral("POS_BRIDGE_FAILED")},
        {"half a line", BridgeReply::lostApproval(R"({"decision":"appro)"), QStringLiteral("POS_BRIDGE_FAILED")},
        {"garbage", BridgeReply::lostApproval("\xff\xfe<html>\n"), QStringLiteral("POS_BRIDGE_FAILED")},
        {"approval without its code", BridgeReply::line({{"decision", "approved"}}),
         QStringLiteral("POS_INVALID_RESPONSE")},
    };
    int index = 0;
    for (const Lost& item : losses) {
        SCOPED_TRACE(item.name);
        const QString key = QStringLiteral("lost-%1").arg(++index);
        bridge_.queueSale(item.reply);
        const auto first = authorize(key, 64.5);
        EXPECT_EQ(first.code, item.failureCode) << first.text.toStdString();
        ASSERT_EQ(journal_->findByIdempotencyKey(key)->state, TerminalPaymentIntentState::unknown);
        const qsizetype requestsBefore = bridge_.requests().size();
        // Drops the events of the first attempt, so that the next list holds nothing but the
        // second.
        takeEvents();

        const auto again = authorize(key, 64.5);
        // The refusal comes from the row alone; there is no probe and no payment state before it.
        EXPECT_EQ(takeEvents(), (QStringList{QStringLiteral("failed ") + kOutcomeUnknownRefusal}));
        EXPECT_EQ(again.text, kOutcomeUnknownRefusal);
        EXPECT_EQ(journal_->findByIdempotencyKey(key)->state, TerminalPaymentIntentState::unknown);
        EXPECT_EQ(bridge_.requests().size(), requestsBefore);
        // The bridge's own count for this key covers both attempts: one charge from the first,
        // none from the second.
        EXPECT_EQ(bridge_.chargeCount(key), 1);
    }
}

// The cashier's word settles an unknown row: charged gives the approval to record; not charged
// retires the key.
TEST_F(CardPaymentTest, AnUnknownOutcomeIsSettledByTheCashier) {
    // Leaves an unknown row under the key. The service sees the same thing whether or not the
    // terminal took the money, which is why a person has to decide; the flag just picks what
    // happened on the terminal's side.
    const auto lose = [this](const QString& key, bool isCharged) {
        bridge_.queueSale(isCharged ? BridgeReply::lostApproval({}) : BridgeReply::raw({}));
        ASSERT_TRUE(authorize(key, 30.0).failed());
        ASSERT_EQ(journal_->findByIdempotencyKey(key)->state, TerminalPaymentIntentState::unknown);
    };

    // Evet: the approval without a code, with the journal's note in the ledger.
    const QString cashierNote = QStringLiteral("POS yanıtı alınamadı; kasiyer işlemin POS cihazında onaylandığını bildirdi.");
    lose(QStringLiteral("yes"), true);
    const AuthorizedCardPayment confirmed = service_->confirmChargedByCashier(QStringLiteral("yes"));
    EXPECT_EQ(confirmed.result.decision, TerminalDecision::approved);
    EXPECT_EQ(confirmed.result.authorizationCode, QString());
    EXPECT_EQ(jsonString(confirmed.ledgerMetadata(), "terminal_note"), cashierNote);
    // The confirmed row stores an empty code, shown as "TRY||", while a row that never got an
    // approval shows "TRY|-|". The note goes into the error column and stays there after the
    // commit.
    EXPECT_EQ(journalRows().last(), QStringLiteral("authorized|30|TRY||card_payment|-|") + cashierNote);
    service_->markLocalCommit(confirmed, QStringLiteral("sale-5"));
    EXPECT_EQ(journalRows().last(), QStringLiteral("committed|30|TRY||card_payment|sale-5|") + cashierNote);
    // Paying again with the settled key replays the approval from the committed row, and the note
    // is read back with it.
    const auto replayed = authorize(QStringLiteral("yes"), 30.0);
    ASSERT_FALSE(replayed.failed()) << replayed.text.toStdString();
    EXPECT_EQ(replayed.value->note, cashierNote);
    EXPECT_EQ(bridge_.chargeCount(QStringLiteral("yes")), 1);

    // Hayır: the row is closed and the key never reaches the terminal again; a new key sells.
    lose(QStringLiteral("no"), false);
    service_->confirmNotChargedByCashier(QStringLiteral("no"));
    EXPECT_EQ(journalRows().last(), QStringLiteral("not_charged|30|TRY|-|card_payment|-|POS yanıtı alınamadı; kasiyer "
                                                   "işlemin POS cihazında onaylanmadığını bildirdi."));
    // The lost attempt already sent a sale for this key, so the check compares against the count
    // at this point and not against zero.
    const int salesBefore = bridge_.requestCount("sale");
    EXPECT_EQ(authorize(QStringLiteral("no"), 30.0).text,
              QStringLiteral("Bu ödemenin kart işlemi çekilmedi olarak kapatıldı; aynı ödeme anahtarıyla kart tekrar "
                             "çekilmez."));
    EXPECT_EQ(bridge_.requestCount("sale"), salesBefore);
    EXPECT_FALSE(authorize(QStringLiteral("no-2"), 30.0).failed());

    // Only an unanswered row takes the cashier's word.
    const QString notAwaiting = QStringLiteral("Bu ödeme için sonucu beklenen bir kart işlemi yok.");
    // One key for each kind of row that is not waiting: "no" is closed as not charged, "yes" is
    // committed, "no-2" is authorized and "never-seen" has no row. Both confirmations refuse all
    // four with the same text.
    for (const char* key : {"no", "yes", "never-seen", "no-2"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(stateRefusalOf([&] { service_->confirmChargedByCashier(QString::fromLatin1(key)); }),
                  notAwaiting);
        EXPECT_EQ(stateRefusalOf([&] { service_->confirmNotChargedByCashier(QString::fromLatin1(key)); }),
                  notAwaiting);
    }
}

TEST_F(CardPaymentTest, AnApprovalThatCannotBeJournalledIsReportedNotLost) {
    // The trigger fires just on the update to authorized. The pending insert goes through, the
    // sale is sent and approved, and the failure falls exactly between the approval and its
    // record.
    db().exec(QStringLiteral("CREATE TRIGGER refuse_authorized BEFORE UPDATE ON terminal_payment_intents "
                             "WHEN NEW.state = 'authorized' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    bridge_.queueSale(BridgeReply::line({{"decision", "approved"}, {"authorizationCode", "4242"}, {"transactionId", "T-55"}}));
    const auto outcome = authorize(QStringLiteral("k1"), 75.25);
    // The terminal's transaction id goes into the message because the row could not take it; this
    // text and the telemetry record are where T-55 survives.
    EXPECT_EQ(outcome.text, QStringLiteral("Kart onaylandı (işlem no: T-55) fakat ödeme kaydı yazılamadı. Kartı tekrar "
                                           "çekmeyin; terminal fişini saklayın."));
    EXPECT_EQ(journalRows(), QStringList{"pending|75.25|TRY|-|card_payment|-|-"});

    QFile log(file(QStringLiteral("telemetry.jsonl")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log holds one JSON record per line. Trimming removes the final line break, without which
    // the last element of the split would be empty.
    const Json record = parseJson(log.readAll().trimmed().split('\n').last());
    EXPECT_EQ(record["event"], "card_payment_unrecorded");
    EXPECT_EQ(record["level"], "critical");
    EXPECT_EQ(record["fields"]["journal_id"], toStd(journal_->findByIdempotencyKey("k1")->id));
    EXPECT_EQ(record["fields"]["transaction_id"], "T-55");
    EXPECT_EQ(record["fields"]["amount"], 75.25);

    // The pending row keeps the card from being charged again.
    EXPECT_EQ(authorize(QStringLiteral("k1"), 75.25).code, QString());
    EXPECT_EQ(bridge_.requestCount("sale"), 1);
}

TEST_F(CardPaymentTest, OneAuthorisationAtATimeAndContextsAreKept) {
    bridge_.queueSale(BridgeReply::line({{"decision", "approved"}, {"authorizationCode", "1"}}));
    // The service is called directly because the fixture's authorize() would run the task to its
    // end. Holding the task keeps the first payment open while the second key is tried.
    auto first = service_->authorize(QStringLiteral("k1"), MoneyCents(1000), QStringLiteral("installment_payment"),
                                     QStringLiteral("plan-7"));
    // The service is busy from the moment authorize() returns the task, before the test has run it
    // to completion.
    EXPECT_TRUE(service_->isBusy());
    EXPECT_EQ(authorize(QStringLiteral("k2"), 10.0).text,
              QStringLiteral("Başka bir kart ödemesi sürüyor; bitmesini bekleyin."));
    const auto finished = testing::runTask(std::move(first));
    ASSERT_FALSE(finished.failed()) << finished.text.toStdString();
    EXPECT_FALSE(service_->isBusy());
    // The refused k2 left no row. 1000 kuruş are stored as 10 lira, and the context type and id
    // arrive in the row as they were passed.
    EXPECT_EQ(journalRows(), QStringList{"authorized|10|TRY|1|installment_payment|plan-7|-"});
}

// Text is compared, so the order of the keys counts as well. The false value is what tells a
// hand-typed card entry in the ledger from a payment the terminal approved.
TEST(CardPaymentMetadata, ManualEntryIsMarkedAsNotAuthorised) {
    EXPECT_EQ(dumpJson(PhysicalCardPaymentService::manualLedgerMetadata(QStringLiteral("sale_checkout"))),
              QStringLiteral(R"({"card_entry_mode":"manual","terminal_authorized":false,"entry_context":"sale_checkout"})"));
}

}  // namespace
}  // namespace korvala
