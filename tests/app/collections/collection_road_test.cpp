/*
 * Runs card and cash collections through the real customer controller and checks what the terminal
 * was asked, what the ledger stored and how the card journal ended. Each case seeds a debtor,
 * submits a collection and reads the result back from the log, ledger, journal and audit table.
 * Cases within a test share one log and one database, so the log is emptied and a new customer
 * used for each. The last two tests break the path between the terminal's approval and the
 * journal's final mark, and check that the customer is neither charged twice nor left without a
 * stored collection.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/infrastructure/database/gate_support.h"
#include "collections_fixture.h"
#include <QFile>

namespace korvala::testing {
namespace {

using Road = CollectionsTest;

struct RoadCase {
    const char* name;
    bool withTerminal;
    const char* method;
    // Without a value no question object is passed at all, and the test then expects no manual
    // card question in the log.
    std::optional<bool> cashierAnswer;
    bool isDeclined = false;
    bool isLocked = false;
    // Outcome.
    bool isRecorded = true;
    const char* refusal = "";
    // Sale requests the terminal received, not approvals: the declined card still counts 1 while
    // storing nothing.
    int terminalSales = 0;
    // Of the stored row: "terminal", "manual" or "" (no card metadata).
    const char* cardMetadata = "";
};

// One customer owing 100,00; a collection of 40,00 by each road.
TEST_P(Road, EachRoadChargesAndStoresAsItShould) {
    // Fields left out at the end of a row take the defaults above, so the two short rows expect a
    // stored collection, no terminal sale and no card metadata.
    const RoadCase cases[] = {
        {"cash", true, "cash", std::nullopt},
        {"card with the terminal", true, "card", std::nullopt, false, false, true, "", 1, "terminal"},
        {"card without a terminal, Evet", false, "card", true, false, false, true, "", 0, "manual"},
        {"card without a terminal, Hayır", false, "card", false, false, false, false, "", 0, ""},
        {"card declined", true, "card", std::nullopt, true, false, false, "", 1, ""},
        {"credit_card takes no card path", true, "credit_card", std::nullopt},
        {"maintenance lock", true, "card", std::nullopt, false, true, false, "", 0, ""},
    };
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the table becomes the customer's id, C-0 to C-6, so rows and balances of
        // earlier cases cannot leak into this one.
        const QString id = QStringLiteral("C-") + QString::number(&c - cases);
        log_.clear();
        start(c.withTerminal);
        seedDebtor(10000, id);
        if (c.isDeclined) bridge_.queueSale(BridgeReply::line({{"decision", "declined"}}));
        // Set only after the debt is seeded, so that the submission alone meets the lock.
        if (c.isLocked) DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
        std::shared_ptr<CashierQuestion> question;
        if (c.cashierAnswer) question = std::make_shared<LoggedAnswer>(*c.cashierAnswer, log_);
        // Read after seeding, so that a sync asked for by the opening debt is not taken for one
        // caused by the collection.
        const int syncsBefore = syncRequests();

        bool isRecorded = false;
        QString failure;
        // The exception is kept as text instead of ending the test, so the lock is lifted below on
        // every outcome and the remaining cases still run.
        try {
            isRecorded = runTask(collections().submitCollection(id, QString::fromLatin1(c.method), QStringLiteral("not"),
                                                                MoneyCents(4000), question));
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // Lifted before the checks: the lock is global, and a failing ASSERT leaves the test at
        // once.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        QCoreApplication::processEvents();

        EXPECT_EQ(isRecorded, c.isRecorded) << failure.toStdString();
        // A failure text is expected only for the declined card and the lock. A cashier's Hayır
        // stores nothing either, but it comes back as a plain false: isDeclined and isLocked are
        // both false, so the text must be empty.
        EXPECT_EQ(failure.isEmpty(), c.isRecorded || (!c.isDeclined && !c.isLocked)) << failure.toStdString();
        EXPECT_EQ(terminalSales(), c.terminalSales);
        // The question must be asked exactly when an answer was prepared; with a terminal, or with
        // cash, the cashier is not bothered.
        EXPECT_EQ(log_.contains(QStringLiteral("question ") + CashierQuestion::manualCardQuestion),
                  c.cashierAnswer.has_value());
        const std::vector<FinancialTransactionEntity> rows = ledger(QStringLiteral("collection"), id);
        ASSERT_EQ(rows.size(), c.isRecorded ? 1u : 0u);
        // A debt is a negative balance: 10000 cents seeded gives -100,0 and a payment of 40,00
        // lifts it to -60,0.
        EXPECT_DOUBLE_EQ(balance(id), c.isRecorded ? -60.0 : -100.0);
        if (!c.isRecorded) continue;
        EXPECT_EQ(rows[0].paymentMethod.value_or(QString()), QString::fromLatin1(c.method));
        EXPECT_DOUBLE_EQ(rows[0].amount, 40.0);
        // A row without metadata is read as an empty object, so the lookups below fall back to
        // their defaults, as the cash case expects.
        const Json metadata = rows[0].metadata.value_or(Json::object());
        // The core ledger keeps the note as the row's text.
        EXPECT_EQ(metadata.value("notes", metadata.value("description", "")), "not");
        const QString mode = QString::fromLatin1(c.cardMetadata);
        EXPECT_EQ(metadata.contains("terminal_journal_id"), mode == QLatin1String("terminal"));
        EXPECT_EQ(metadata.value("card_entry_mode", ""), mode == QLatin1String("manual") ? "manual" : "");
        if (mode == QLatin1String("manual")) {
            // The default is the opposite of the expected value, so a missing key fails the check
            // too.
            EXPECT_EQ(metadata.value("terminal_authorized", true), false);
            EXPECT_EQ(metadata.value("entry_context", ""), "customer_collection");
        }
        if (mode == QLatin1String("terminal")) {
            const QString key = lastTerminalKey();
            // For the second case the key reads collection-C-1- followed by exactly 16 digits; the
            // anchors rule out anything before or after.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^collection-") + id + QStringLiteral("-\\d{16}$"))
                            .match(key)
                            .hasMatch())
                << key.toStdString();
            const std::optional<TerminalPaymentIntent> row = journalRow(key);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->state, TerminalPaymentIntentState::committed);
            EXPECT_EQ(row->contextId.value_or(QString()), QStringLiteral("collection-") + id);
        }
        // Strictly greater: a stored collection must ask for at least one sync, but the number is
        // left open.
        EXPECT_GT(syncRequests(), syncsBefore);
        const auto audit = db().queryOne(
            QStringLiteral("SELECT new_value, notes FROM audit_events WHERE event_type = 'payment_recorded' AND entity_id = ?"),
            {id});
        ASSERT_TRUE(audit);
        EXPECT_EQ(audit->textOr(QStringLiteral("new_value")), QStringLiteral("₺40.00"));
        EXPECT_EQ(audit->textOr(QStringLiteral("notes")),
                  QStringLiteral("Tahsilat/Ödeme Yapıldı: Şule Çelik (") + QString::fromLatin1(c.method) + QLatin1Char(')'));
    }
}

// The terminal approves, but while it was asked another till took the whole debt: the ledger
// refuses, the approval is flagged. The debt comes back and the cashier tries again with the
// same amount: the journal's approval is used, the card is not charged a second time.
TEST_P(Road, ARetryAfterARefusedWriteChargesOnce) {
    start(true);
    seedDebtor(10000);
    const QString id = QString::fromLatin1(kCustomer);
    // Pays the full 100,00 in cash while the card sale is under way, so nothing is owed when the
    // 40,00 approved on the card reaches the ledger.
    duringCharge_ = [this, id] {
        runTask(container().read(customersControllerProvider.notifier)
                    ->recordCollection(id, QStringLiteral("cash"), std::nullopt, std::nullopt, MoneyCents(10000)));
    };
    EXPECT_THROW(runTask(collections().submitCollection(id, QStringLiteral("card"), std::nullopt, MoneyCents(4000), {})),
                 std::exception);
    const QString key = lastTerminalKey();
    ASSERT_TRUE(journalRow(key));
    // The approval stays in the journal under its key, which is what the retry below finds.
    EXPECT_EQ(journalRow(key)->state, TerminalPaymentIntentState::unreconciled);
    // The single row is the other till's cash payment; the card attempt left none.
    EXPECT_TRUE(ledger(QStringLiteral("collection")).size() == 1u);

    addDebt(4000);
    EXPECT_TRUE(runTask(collections().submitCollection(id, QStringLiteral("card"), std::nullopt, MoneyCents(4000), {})));
    // The log was not cleared since the first attempt, so 1 covers both attempts together.
    EXPECT_EQ(terminalSales(), 1);
    EXPECT_EQ(bridge_.chargeCount(key), 1);
    EXPECT_EQ(ledger(QStringLiteral("collection")).size(), 2u);
    // 100,00 owed, 100,00 paid in cash, 40,00 owed again and 40,00 paid by the retry leave zero.
    EXPECT_DOUBLE_EQ(balance(), 0.0);

    // A new amount is a new action with a key of its own.
    addDebt(5000);
    EXPECT_TRUE(runTask(collections().submitCollection(id, QStringLiteral("card"), std::nullopt, MoneyCents(5000), {})));
    EXPECT_EQ(terminalSales(), 2);
    EXPECT_NE(lastTerminalKey(), key);
}

// The row is stored, then the journal cannot be marked: the collection stands and the caller
// hears of success; a critical record names the journal entry.
TEST_P(Road, AFailingCommitMarkStillReportsTheStoredCollection) {
    start(true);
    seedDebtor(10000);
    // Only updates that set the state to committed are aborted. Other changes of state still pass,
    // which lets the row end as unreconciled below.
    db().execute(QStringLiteral("CREATE TRIGGER no_commit BEFORE UPDATE ON terminal_payment_intents "
                                "WHEN NEW.state = 'committed' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    EXPECT_TRUE(runTask(collections().submitCollection(QString::fromLatin1(kCustomer), QStringLiteral("card"),
                                                       std::nullopt, MoneyCents(2500), {})));
    EXPECT_EQ(ledger(QStringLiteral("collection")).size(), 1u);
    // 100,00 owed less the 25,00 collected: the ledger write stands although the mark failed.
    EXPECT_DOUBLE_EQ(balance(), -75.0);
    QFile telemetry(path() + QStringLiteral("/telemetry.jsonl"));
    ASSERT_TRUE(telemetry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(telemetry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("card_commit_mark_failed"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("critical")));
    const std::optional<TerminalPaymentIntent> row = journalRow(lastTerminalKey());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, TerminalPaymentIntentState::unreconciled);
}

INSTANTIATE_TEST_SUITE_P(Engines, Road, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
