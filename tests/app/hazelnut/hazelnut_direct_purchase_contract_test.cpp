/*
 * Runs hazelnut direct purchases through the repository on a test database and checks each row
 * they leave behind. One parameterised fixture builds the same 978 lira purchase each time, so the
 * tests vary only the settlement type, the earlier debt or advance, or the single field under
 * test. The first test follows the purchase from warehouse and escrow through price cut, ledger
 * and till to the outbox; the others cover refusals, retries and, for the core backend alone, the
 * balance booked with the payment. Set-up order matters: customer and warehouse first, then sales
 * and advances, then the "before" readings, then the purchase.
 */
#include "hazelnut_write_fixture.h"

#include <QRegularExpression>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_advance_ops.h"
#include "domain/utils/safe_money.h"

namespace korvala::testing {
namespace {

// The builders here all read customerId_ when they are called, so a test that changes it must do
// so before seed(), recordAdvance() or purchase(); otherwise the rows and the request name
// different customers.
class HazelnutDirectPurchaseTest : public HazelnutWritesTest {
protected:
    // 1030 kg gross less 10 sacks of 3 kg: 1000 kg at yield 50 and 1 lira, 2 % withholding and
    // 0.2 % exchange fee: 978 lira payable.
    DirectPurchaseRequest purchase(const QString& settlement) {
        DirectPurchaseRequest r;
        r.customerId = customerId_;
        r.customerName = QStringLiteral("Hüseyin Çelik");
        r.warehouseId = QStringLiteral("w1");
        r.grossKg = 1030;
        r.sackCount = 10;
        r.tarePerSackKg = 3;
        r.rendiment = 50;
        // Price per kg at yield 50. As the yield above is also 50, the effective price stays 1
        // lira and the gross amount equals the net kilos.
        r.basePrice50 = 1;
        r.stopajRate = 2;
        // Rates are given in percent, not as fractions: 0.2 on 1000 lira takes 2 lira, and the 2
        // above takes 20.
        r.borsaRate = 0.2;
        r.settlementType = settlement;
        r.notes = QStringLiteral("kuru");
        return r;
    }
    // Returns the advance's id, which later appears in the payment's [adv:id=cents] mark. The
    // clock moves on a minute afterwards, so whatever is written next has a later time than the
    // advance.
    QString recordAdvance(std::int64_t cents) {
        HazelnutAdvanceRequest a;
        a.amount = MoneyCents(cents);
        a.customerId = customerId_;
        a.customerName = QStringLiteral("Hüseyin Çelik");
        a.paymentMethod = QStringLiteral("bank");
        const QString id = repository_->recordAdvancePayment(a);
        clock_.advanceMilliseconds(60'000);
        return id;
    }
    // The stock starts at 1000 kg of yield 60. Adding 1000 kg of yield 50 gives 2000 kg at (60 +
    // 50) / 2 = 55, which is what the first test expects.
    void seed() {
        customer(customerId_, QStringLiteral("Hüseyin Çelik"));
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 1000, 60);
    }
    QString customerId_ = QStringLiteral("c1");
};

TEST_P(HazelnutDirectPurchaseTest, SettlementTypesOnBothFiles) {
    // In each case paymentCents and cashCents add up to 97800, the payable amount: whatever does
    // not go to the ledger leaves the till. A new case must keep that sum unless purchase()
    // changes.
    struct Case {
        const char* name;
        const char* settlement;
        std::int64_t debtCents;     // a sale on the ledger before the purchase
        std::int64_t advanceCents;  // an advance before the purchase
        std::int64_t paymentCents;  // 0: no ledger payment
        std::int64_t cashCents;     // 0: no cash expense
        // The %1 in this text stands for the id of the advance, known only once the case has run
        // recordAdvance().
        const char* paymentText;
        const char* cashText;
    };
    // An advance counts as something owed, like a sale. With a sale of 10000 and an advance of
    // 50000 the offset takes 60000, the text marks 50000 of it as settling the advance, and 97800
    // - 60000 = 37800 is paid in cash.
    const std::vector<Case> cases = {
        {"the debt is smaller: the rest in cash", "OFFSET_DEBT", 30000, 0, 30000, 67800,
         "Doğrudan Fındık Alımı (Borçtan Düşüm) - 1000.0 kg (50.0 R)",
         "Doğrudan Fındık Alımı Nakit Kalan - Hüseyin Çelik (1000.0 kg)"},
        {"the debt is larger: all against it", "OFFSET_DEBT", 200000, 0, 97800, 0,
         "Doğrudan Fındık Alımı (Borçtan Düşüm) - 1000.0 kg (50.0 R)", ""},
        {"no debt: all in cash", "OFFSET_DEBT", 0, 0, 0, 97800, "",
         "Doğrudan Fındık Alımı Nakit Kalan - Hüseyin Çelik (1000.0 kg)"},
        {"an offset pays the advance first", "OFFSET_DEBT", 10000, 50000, 60000, 37800,
         "Doğrudan Fındık Alımı (Borçtan Düşüm) - 1000.0 kg (50.0 R) [adv:%1=50000]",
         "Doğrudan Fındık Alımı Nakit Kalan - Hüseyin Çelik (1000.0 kg)"},
        {"cash paid", "CASH_PAID", 30000, 0, 0, 97800, "",
         "Doğrudan Fındık Alımı Nakit Ödeme - Hüseyin Çelik (1000.0 kg, 50.0 R)"},
        {"credit to the account pays the advance first", "ACCOUNT_CREDIT", 0, 50000, 97800, 0,
         "Doğrudan Fındık Alımı (Cariye Alacak) - 1000.0 kg (50.0 R) [adv:%1=50000]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables(true);
        // The index of the case, found by pointer distance, gives each one its own customer: c-0,
        // c-1 and so on. It is set before seed() because seed() reads it.
        customerId_ = QStringLiteral("c-%1").arg(&c - cases.data());
        seed();
        const QString customerId = customerId_;
        if (c.debtCents > 0) {
            ledgerEntry(QStringLiteral("sale-%1").arg(c.name), QStringLiteral("sale"), customerId,
                        SafeMoney::fromCents(c.debtCents), QStringLiteral("Satış"));
        }
        QString advance;
        if (c.advanceCents > 0) advance = recordAdvance(c.advanceCents);
        // Read after the sale and the advance, so that the difference later on comes from the
        // purchase alone.
        const std::int64_t balanceBefore = balanceCents(customerId);
        const QString queuedBefore = queued();
        const std::int64_t ledgerBefore = count(isCore() ? QStringLiteral("ledger_entries") : QStringLiteral("financial_transactions"));
        // The test clock moves only when told to, so the price cut and the warehouse payload must
        // carry exactly this time.
        const Timestamp at = clock_.now();

        const DirectPurchaseResult result = repository_->recordDirectPurchase(purchase(QString::fromLatin1(c.settlement)));

        const bool offset = QLatin1String(c.settlement) == QLatin1String("OFFSET_DEBT");
        // Only OFFSET_DEBT reports its ledger payment as a debt offset. ACCOUNT_CREDIT also books
        // 97800 on the ledger, yet its result says 0 here.
        EXPECT_EQ(result.debtOffsetAmount, MoneyCents(offset ? c.paymentCents : 0));
        EXPECT_EQ(result.cashPaidAmount, MoneyCents(c.cashCents));
        EXPECT_EQ(result.warehouseName, QStringLiteral("Silo B"));
        // A payment raises the balance. A purchase settled wholly in cash leaves it as it was,
        // even when the customer has a debt.
        EXPECT_EQ(balanceCents(customerId), balanceBefore + c.paymentCents);

        // The hazelnut rows.
        const auto w = repository_->getWarehouseById(QStringLiteral("w1"));
        EXPECT_DOUBLE_EQ(w->currentStockKg, 2000);
        EXPECT_DOUBLE_EQ(w->averageRendiment, 55);
        const CustomerHazelnutEscrowEntity escrow = *repository_->getEscrowById(result.escrow.id);
        // Compares the whole stored entity with the returned one, so a field set in the answer but
        // not saved, or the other way round, fails here.
        EXPECT_EQ(escrow, result.escrow);
        // The goods are bought at once, so the escrow is stored already closed with nothing
        // remaining, and it must not show up among the active ones below.
        EXPECT_EQ(escrow.status, QStringLiteral("closed"));
        EXPECT_DOUBLE_EQ(escrow.remainingKg, 0);
        EXPECT_DOUBLE_EQ(escrow.tareKg, 30);
        EXPECT_EQ(escrow.sackCount, 10);
        EXPECT_DOUBLE_EQ(escrow.netKg, 1000);
        EXPECT_FALSE(escrow.createdBy);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^AL-\\d{6}$")).match(escrow.receiptNo.value_or(QString())).hasMatch());
        EXPECT_TRUE(repository_->getAllActiveEscrows().empty());
        // Has no WHERE clause: it relies on clearTables() and on the purchase being the one write
        // in the case that adds a movement.
        const auto movement = database().queryOne(QStringLiteral("SELECT * FROM warehouse_hazelnut_movements"));
        ASSERT_TRUE(movement);
        EXPECT_EQ(movement->textOr(QStringLiteral("movement_type")), QStringLiteral("PURCHASE_IN"));
        EXPECT_EQ(movement->textOr(QStringLiteral("description")), QStringLiteral("Doğrudan Fındık Alımı (%1)").arg(*escrow.receiptNo));
        EXPECT_EQ(movement->textOr(QStringLiteral("reference_id")), escrow.id);
        const auto cuts = repository_->getCustomerPriceCuts(customerId);
        ASSERT_EQ(cuts.size(), 1u);
        const HazelnutPriceCutEntity& cut = cuts[0];
        EXPECT_EQ(cut.id, result.priceCut.id);
        EXPECT_TRUE(cut.isDirectPurchase);
        EXPECT_DOUBLE_EQ(cut.grossAmount, 1000);
        EXPECT_DOUBLE_EQ(cut.stopajAmount, 20);
        EXPECT_DOUBLE_EQ(cut.borsaAmount, 2);
        EXPECT_DOUBLE_EQ(cut.totalAmount, 978);
        EXPECT_EQ(cut.settlementType, QString::fromLatin1(c.settlement));
        EXPECT_EQ(cut.notes, QStringLiteral("kuru"));
        EXPECT_EQ(cut.createdAt, at);

        // The ledger payment.
        const QString ledgerTable = isCore() ? QStringLiteral("ledger_entries") : QStringLiteral("financial_transactions");
        // Counted as a difference because the sale and the advance of the set-up are already in
        // this table.
        EXPECT_EQ(count(ledgerTable), ledgerBefore + (c.paymentCents > 0 ? 1 : 0));
        EXPECT_EQ(cut.financialTransactionId.has_value(), c.paymentCents > 0);
        if (c.paymentCents > 0) {
            // replace() leaves a text without %1 untouched, so the same line serves the cases with
            // and without an advance.
            const QString text = QString::fromUtf8(c.paymentText).replace(QStringLiteral("%1"), advance);
            const auto row = database().queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(ledgerTable),
                                                 {*cut.financialTransactionId});
            ASSERT_TRUE(row);
            if (isCore()) {
                EXPECT_EQ(row->textOr(QStringLiteral("entry_type")), QStringLiteral("PAYMENT"));
                EXPECT_EQ(row->int64Or(QStringLiteral("amount_cents"), 0), c.paymentCents);
                EXPECT_EQ(row->textOr(QStringLiteral("reference_sale_id")), cut.id);
                // The core ledger has the metadata appended to the description after " | META:",
                // so only the beginning is compared. The legacy table keeps it in a column of its
                // own, checked in the other branch.
                EXPECT_TRUE(row->textOr(QStringLiteral("description")).startsWith(text + QStringLiteral(" | META:{\"source\":\"hazelnut_direct_purchase\",\"escrow_id\"")))
                    << row->textOr(QStringLiteral("description")).toStdString();
            } else {
                EXPECT_EQ(row->textOr(QStringLiteral("type")), QStringLiteral("payment"));
                EXPECT_EQ(row->int64Or(QStringLiteral("amount_minor"), 0), c.paymentCents);
                EXPECT_EQ(row->int64Or(QStringLiteral("paid_amount_minor"), 0), c.paymentCents);
                EXPECT_EQ(row->textOr(QStringLiteral("payment_method")), QStringLiteral("other"));
                EXPECT_EQ(row->textOr(QStringLiteral("reference_id")), cut.id);
                EXPECT_EQ(row->textOr(QStringLiteral("description")), text);
                // The payment takes the next logical clock: one above the highest among the other
                // rows, or 1 when there are none.
                EXPECT_EQ(row->int64Or(QStringLiteral("logical_clock"), 0),
                          database().queryInt64(QStringLiteral("SELECT MAX(logical_clock) FROM financial_transactions WHERE id != ?"),
                                                {*cut.financialTransactionId}).value_or(0) + 1);
                // Compared as text, so key order and number format count: 1000 kg must be written
                // as 1000.0. The closing brace is left off here because settled_advances may still
                // follow; it is added in the comparison.
                QString metadata = QStringLiteral(
                    R"({"source":"hazelnut_direct_purchase","escrow_id":"%1","cut_kg":1000.0,"rendiment":50.0,)"
                    R"("base_price_50":1.0,"effective_price":1.0,"gross_amount":1000.0,"stopaj_rate":2.0,"stopaj_amount":20.0,)"
                    R"("borsa_rate":0.2,"borsa_amount":2.0,"settlement_type":"%2")").arg(escrow.id, QLatin1String(c.settlement));
                // The 50000 is fixed in the text, since both cases with an advance use that
                // amount. A case with another amount would need it taken from advanceCents.
                if (!advance.isEmpty()) metadata += QStringLiteral(R"(,"settled_advances":[{"id":"%1","amount_cents":50000}])").arg(advance);
                EXPECT_EQ(row->textOr(QStringLiteral("metadata")), metadata + QStringLiteral("}"));
            }
        }
        // The advance it paid is closed on the replay.
        if (!advance.isEmpty()) {
            EXPECT_TRUE(repository_->getActiveCustomerAdvances(customerId).empty());
        }

        // The till.
        const auto expenses = database().query(QStringLiteral("SELECT * FROM cash_expenses WHERE category = 'Fındık Alımı'"));
        // An ASSERT, because expenses[0] is read next and would be out of range on an empty
        // result.
        ASSERT_EQ(expenses.size(), c.cashCents > 0 ? 1u : 0u);
        if (c.cashCents > 0) {
            EXPECT_EQ(expenses[0].textOr(QStringLiteral("description")), QString::fromUtf8(c.cashText));
            if (isCore()) {
                EXPECT_EQ(expenses[0].int64Or(QStringLiteral("amount_cents"), 0), c.cashCents);
                // Counts the whole table, so it also shows that the advance, paid by bank, put no
                // row of its own in the till.
                EXPECT_EQ(count(QStringLiteral("cash_transactions")), 1);
            } else {
                EXPECT_DOUBLE_EQ(expenses[0].realOr(QStringLiteral("amount"), 0), SafeMoney::fromCents(c.cashCents));
            }
        }

        // The outbox in the order written.
        QStringList expected;
        // Only the legacy backend queues the ledger payment as a financial_transaction; on core
        // the queue begins with the cash expense, or with the warehouse if there is none.
        if (!isCore() && c.paymentCents > 0) expected << QStringLiteral("financial_transaction");
        if (c.cashCents > 0) expected << QStringLiteral("cash_expense");
        expected << QStringLiteral("warehouse") << QStringLiteral("warehouse_hazelnut_movement")
                 << QStringLiteral("customer_hazelnut_escrow") << QStringLiteral("hazelnut_price_cut");
        const QString all = queued();
        // The queue is one comma-separated string. Cutting off the old part and one more character
        // for the comma leaves the purchase's own entries; with an empty queue there is no comma
        // to skip.
        EXPECT_EQ(all.mid(queuedBefore.isEmpty() ? 0 : queuedBefore.size() + 1), expected.join(QLatin1Char(',')));
        const Json warehousePayload = queuedPayload(QStringLiteral("warehouse"));
        EXPECT_DOUBLE_EQ(warehousePayload.at("current_stock_kg").get<double>(), 2000);
        EXPECT_EQ(warehousePayload.at("updated_at"), toStd(at.toUtcIso()));
        EXPECT_EQ(warehousePayload.at("name"), "Silo B");
        clock_.advanceMilliseconds(3'600'000);
    }
}

TEST_P(HazelnutDirectPurchaseTest, RefusalsWriteNothing) {
    seed();
    struct Case {
        std::function<void(DirectPurchaseRequest&)> change;
        const char* message;
    };
    // The net weight is zero in two ways: 30 kg gross less 10 sacks of 3 kg, and a manual tare of
    // 1030 that replaces the 30 worked out from the sacks. NaN has its own case because it
    // compares false with everything, so a plain "<= 0" test would let it through.
    const std::vector<Case> cases = {
        {[](DirectPurchaseRequest& r) { r.warehouseId = QStringLiteral("nope"); }, "Belirtilen depo bulunamadı (ID: nope)."},
        {[](DirectPurchaseRequest& r) { r.grossKg = 30; }, "Net fındık kilosu sıfırdan büyük olmalıdır."},
        {[](DirectPurchaseRequest& r) { r.manualTotalTareKg = 1030; }, "Net fındık kilosu sıfırdan büyük olmalıdır."},
        {[](DirectPurchaseRequest& r) { r.basePrice50 = 0; }, "50 Randıman baz fiyatı sıfırdan büyük olmalıdır."},
        {[](DirectPurchaseRequest& r) { r.basePrice50 = std::nan(""); }, "50 Randıman baz fiyatı sıfırdan büyük olmalıdır."},
        // Nothing payable cannot be credited: refused on both files alike.
        {[](DirectPurchaseRequest& r) {
             // 0.01 kg at 0.01 lira is 0.0001 lira, far below one cent, though weight and price
             // are both above zero. The sack count is zeroed so that tare does not make the net
             // weight negative first.
             r.grossKg = 0.01;
             r.sackCount = 0;
             r.basePrice50 = 0.01;
         },
         "Finansal kayıt tutarları pozitif ve senkronize edilebilir olmalıdır."},
    };
    // Taken once for all cases: as no refusal may write, the same picture must hold after each,
    // and a row left by one case would fail that case.
    const QStringList before = snapshot();
    for (const Case& c : cases) {
        // Built anew for each case, so one change does not carry over into the next.
        // ACCOUNT_CREDIT sends the whole amount to the ledger, which the last case needs.
        DirectPurchaseRequest r = purchase(QStringLiteral("ACCOUNT_CREDIT"));
        c.change(r);
        EXPECT_EQ(refusal([&] { repository_->recordDirectPurchase(r); }), QString::fromUtf8(c.message));
        EXPECT_EQ(snapshot(), before) << c.message;
    }
}

TEST_P(HazelnutDirectPurchaseTest, ARetriedPurchaseAnswersTheStoredOneAndAGeneratedTicketNeverRepeats) {
    seed();
    // The amount is in lira here: 300 is the debt of 30000 cents that the retry must report as
    // offset.
    ledgerEntry(QStringLiteral("sale-1"), QStringLiteral("sale"), QStringLiteral("c1"), 300, QStringLiteral("Satış"));
    // A ticket of this very millisecond is stored already: the purchase takes the next one.
    const QString taken = QStringLiteral("AL-") + QString::number(clock_.now().epochMilliseconds()).mid(7);
    escrow(QStringLiteral("e-old"), QStringLiteral("c1"), QStringLiteral("w1"), 0, 50, taken);
    DirectPurchaseRequest r = purchase(QStringLiteral("OFFSET_DEBT"));
    // The operation key becomes the id of the price cut, and that is how a second call with the
    // same key finds the first purchase.
    r.operationKey = QStringLiteral("op-purchase-1");
    const DirectPurchaseResult first = repository_->recordDirectPurchase(r);
    EXPECT_EQ(first.priceCut.id, QStringLiteral("op-purchase-1"));
    // Padded to six digits, as adding one to the number drops leading zeros: after AL-000041 comes
    // AL-000042.
    EXPECT_EQ(first.escrow.receiptNo,
              QStringLiteral("AL-%1").arg(taken.mid(3).toLongLong() + 1, 6, 10, QLatin1Char('0')));
    const QStringList once = snapshot();
    const QString events = ledgerEvents();
    const std::int64_t balance = balanceCents(QStringLiteral("c1"));

    // The clock moves on so that a retry which wrote or restamped anything would show a new time
    // in the snapshot.
    clock_.advanceMilliseconds(1000);
    const DirectPurchaseResult again = repository_->recordDirectPurchase(r);
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(ledgerEvents(), events);
    EXPECT_EQ(balanceCents(QStringLiteral("c1")), balance);
    EXPECT_EQ(again.priceCut.id, first.priceCut.id);
    EXPECT_EQ(again.escrow.id, first.escrow.id);
    EXPECT_EQ(again.warehouseName, first.warehouseName);
    // The debt is already settled by the first call, so working the split out again would give a
    // different answer. The retry must report the first split: 30000 offset and 67800 cash.
    EXPECT_EQ(again.debtOffsetAmount, MoneyCents(30000));
    EXPECT_EQ(again.cashPaidAmount, MoneyCents(67800));
}

// The core payment is booked on the balance the advance read summed on its way through the
// ledger: it must be the ledger rule's own sum whatever spellings the entry types have.
TEST_P(HazelnutDirectPurchaseTest, TheCorePaymentBooksTheLedgerRulesBalanceWhateverTheSpellings) {
    if (!isCore()) GTEST_SKIP() << "the core ledger keeps a balance after each entry";
    seed();
    recordAdvance(50000);
    struct Row {
        const char* type;
        std::int64_t cents;
    };
    // Written by other hands: a leading space or a dotless ı counts nothing by the rule.
    const std::vector<Row> rows = {{"debit", 100000},   {"manual_debt", 2000}, {"Debit_Sale", 300}, {" DEBIT", 5000},
                                   {"debıt", 7000},      {"collection", 400},   {"Credit_Refund", 60}, {"OTHER", 9999}};
    for (const Row& row : rows) {
        // Each raw row stores 0 as its balance_after_cents, so a payment that built on the last
        // entry's balance instead of a sum would be booked wrongly.
        database().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, "
                                          "balance_after_cents, description, created_at) VALUES (?, ?, ?, ?, 0, 'elle', ?)"),
                           {QStringLiteral("raw-%1").arg(&row - rows.data()), customerId_, QString::fromUtf8(row.type),
                            row.cents, clock_.now().epochMilliseconds()});
        clock_.advanceMilliseconds(1000);
    }
    const DirectPurchaseResult result = repository_->recordDirectPurchase(purchase(QStringLiteral("OFFSET_DEBT")));
    ASSERT_TRUE(result.priceCut.financialTransactionId);
    // Computed after the purchase, so it includes the payment itself. The payment's own balance
    // and the customer's stored balance must both equal it.
    const std::int64_t ledger = LedgerBalanceRule::computeLedgerBalanceCents(database(), customerId_);
    const auto payment = database().queryOne(QStringLiteral("SELECT balance_after_cents FROM ledger_entries WHERE id = ?"),
                                             {*result.priceCut.financialTransactionId});
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->int64Or(QStringLiteral("balance_after_cents"), 0), ledger);
    EXPECT_EQ(database().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customerId_}),
              ledger);
}

// The summed balance serves only the write that follows the read in the same transaction.
TEST_P(HazelnutDirectPurchaseTest, ACountedBalanceLapsesOnAnyWriteAndOutsideItsTransaction) {
    if (!isCore()) GTEST_SKIP() << "the core ledger keeps a balance after each entry";
    seed();
    recordAdvance(50000);
    namespace ops = core_hazelnut_advance_ops;
    SqliteConnection& db = database();
    // One value serves all cases, because none of them writes a ledger row.
    const std::int64_t ledger = LedgerBalanceRule::computeLedgerBalanceCents(db, customerId_);
    struct Case {
        const char* name;
        bool inTransaction;
        std::function<void()> between;
        // The customer the balance is asked for, which may differ from the one whose advances were
        // read.
        QString bookedOn;
        std::optional<std::int64_t> expected;
    };
    // The write in the second case touches only a warehouse and leaves the ledger alone, yet the
    // balance must still lapse: any changed row ends it, with no attempt to tell which ones
    // matter.
    const std::vector<Case> cases = {
        {"nothing written since", true, [] {}, customerId_, ledger},
        {"a row written since", true,
         [&db] { db.execute(QStringLiteral("UPDATE warehouses SET current_stock_kg = 1 WHERE id = 'w1'")); }, customerId_,
         std::nullopt},
        {"another producer's entry", true, [] {}, QStringLiteral("c-other"), std::nullopt},
        {"read outside a transaction", false, [] {}, customerId_, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Being an optional, it holds the transaction open to the end of the iteration, around
        // both the read and the check. Left empty, the same calls run outside a transaction and no
        // balance may be offered.
        std::optional<SqliteTransaction> transaction;
        if (c.inTransaction) transaction.emplace(db);
        std::optional<ops::CountedLedgerBalance> counted;
        // The read returns the one open advance and fills counted along the way with the balance
        // it summed.
        EXPECT_EQ(ops::getActiveCustomerAdvances(db, customerId_, clock_, &counted).size(), 1u);
        c.between();
        EXPECT_EQ(ops::stillCountedBalance(db, counted, c.bookedOn), c.expected);
    }
}

// Runs each test once per backend. The two tests on the summed balance skip themselves on legacy.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutDirectPurchaseTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
