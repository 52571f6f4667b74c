/*
 * Runs the hazelnut writes of repository_ against two database layouts, legacy and core, and
 * checks that both settle a cut alike: a single escrow, a producer's whole pool, and a delivery
 * that first pays off open advances. Each test seeds rows, takes balances, queue and snapshot,
 * makes the one call under test and compares what it returned with what was stored, down to the
 * cents and the order of queued entries. Where the layouts differ in tables, texts or refusals,
 * isCore() picks the expectation. Helpers in HazelnutPriceCutTest are shared by the pooled and
 * intake fixtures, and the last test needs no database.
 */
#include "hazelnut_write_fixture.h"

#include <QRegularExpression>

#include "domain/services/hazelnut_settlement.h"
#include "domain/utils/safe_money.h"

namespace korvala::testing {
namespace {

// Serves as the seeded customer's name and as the name in the requests. The expected cash texts
// spell it out, so they change with it.
const QString kProducer = QStringLiteral("Hüseyin Çelik");

// Hides the differences between the two layouts behind helpers, so the tests compare plain cents
// and texts. Derived fixtures inherit the helpers but not the tests, which belong to this suite's
// name.
class HazelnutPriceCutTest : public HazelnutWritesTest {
protected:
    QString ledgerTable() const { return isCore() ? QStringLiteral("ledger_entries") : QStringLiteral("financial_transactions"); }
    std::int64_t ledgerRows() { return count(ledgerTable()); }
    // Escrows refer to warehouse w1, so this has to run before escrowOn or a delivery. The stock
    // starts at 1000 kg, the figure the intake test adds its 500 kg to.
    void seed(const QString& customerId) {
        customer(customerId, kProducer);
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 1000, 50);
    }
    // An escrow delivered at `day` of September, so that the pool's order is the days'.
    void escrowOn(int day, const QString& id, const QString& customerId, double remainingKg, double rendiment) {
        // The day is padded to two digits, 3 to "03", because the times are stored as text and
        // would otherwise not sort by day.
        const QString at = QStringLiteral("2025-09-%1T09:00:00.000").arg(day, 2, 10, QLatin1Char('0'));
        // Writes the row directly, without the repository's checks, so a test can set up escrows
        // such as one of 0.001 kg or 0 kg. Gross, net and remaining weight are equal, and the
        // warehouse's stock is left as it is.
        database().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, gross_kg, "
                                          "sack_count, tare_kg, net_kg, rendiment, remaining_kg, status, created_at, updated_at) "
                                          "VALUES (?, ?, 'w1', ?, 0, 0, ?, ?, ?, 'active', ?, ?)"),
                           {id, customerId, remainingKg, remainingKg, rendiment, remainingKg, at, at});
    }
    // Moves the clock on by a minute after recording, so two advances in a row differ in time and
    // "oldest first" has one answer. Code that needs the time of a later write must read the clock
    // after this call.
    QString advance(const QString& customerId, std::int64_t cents) {
        HazelnutAdvanceRequest a;
        a.amount = MoneyCents(cents);
        a.customerId = customerId;
        a.customerName = kProducer;
        a.paymentMethod = QStringLiteral("bank");
        const QString id = repository_->recordAdvancePayment(a);
        clock_.advanceMilliseconds(60'000);
        return id;
    }
    // The id is made from the customer's, so this gives one debt per customer until the tables are
    // cleared.
    void debt(const QString& customerId, std::int64_t cents) {
        ledgerEntry(QStringLiteral("sale-%1").arg(customerId), QStringLiteral("sale"), customerId, SafeMoney::fromCents(cents),
                    QStringLiteral("Satış"));
    }
    std::optional<SqliteRow> ledgerRow(const QString& id) {
        return database().queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(ledgerTable()), {id});
    }
    // Cash paid out for purchases as "cents:text" lines, oldest first.
    QStringList tillCash() {
        QStringList out;
        for (const SqliteRow& row : database().query(
                 QStringLiteral("SELECT * FROM cash_expenses WHERE category = 'Fındık Alımı' ORDER BY rowid"))) {
            const std::int64_t cents = isCore() ? row.int64Or(QStringLiteral("amount_cents"), -1)
                                                : SafeMoney::toCents(row.realOr(QStringLiteral("amount"), -1));
            out << QStringLiteral("%1:%2").arg(cents).arg(row.textOr(QStringLiteral("description")));
        }
        return out;
    }
    // What was queued after `before` (a queued() taken earlier).
    QString queuedSince(const QString& before) {
        const QString all = queued();
        return all.mid(before.isEmpty() ? 0 : before.size() + 1);
    }
    // The text of a ledger payment as the file keeps it: the core ledger adds its marks after it.
    QString paymentText(const SqliteRow& row) {
        const QString text = row.textOr(QStringLiteral("description"));
        if (!isCore()) return text;
        // The META part is cut off first because the [pm:...] mark is matched at the end of the
        // text only. [adv:...] tags stay, as they belong to the expected payment text.
        const int meta = text.indexOf(QStringLiteral(" | META:"));
        QString plain = meta < 0 ? text : text.left(meta);
        plain.remove(QRegularExpression(QStringLiteral(R"(\s*\[pm:[^\]]*\]\s*$)")));
        return plain;
    }
    // -1 stands for a column without a value, which no expected payment equals.
    std::int64_t paymentCents(const SqliteRow& row) {
        return row.int64Or(isCore() ? QStringLiteral("amount_cents") : QStringLiteral("paid_amount_minor"), -1);
    }
    // A request with the figures the worked examples use: 100 lira for yield 50, 2% withholding
    // and 0.2% exchange fee. No operation key is set, so each call is a new cut.
    static EscrowPriceCutRequest cut(const QString& escrowId, const QString& type, double kg) {
        EscrowPriceCutRequest r;
        r.escrowId = escrowId;
        r.customerName = kProducer;
        r.notes = QStringLiteral("sezon sonu");
        r.settlementType = type;
        r.basePrice50 = 100;
        r.cutKg = kg;
        r.stopajRate = 2;
        r.borsaRate = 0.2;
        return r;
    }
};

// 12.5 kg of an escrow at yield 52 and 100 lira: 104 lira a kg, 1300 gross, 26 withholding,
// 2.60 exchange fee, 1271.40 payable.
TEST_P(HazelnutPriceCutTest, OneEscrowSettledEachWayOnBothFiles) {
    // Describes one way of settling the same 127140 cents. Payment and cash are given apart,
    // because together they have to make up that sum.
    struct Case {
        const char* name;
        const char* settlement;
        std::int64_t debtCents;
        std::vector<std::int64_t> advances;  // open advances before the cut, oldest first
        std::int64_t paymentCents;           // -1: no payment
        const char* paymentText;             // %1, %2: the advances' ids
        std::vector<const char*> cash;
    };
    // A debt of 50000 takes 50000 and leaves 77140 in cash; one of 200000 takes the full 127140
    // and leaves none. Advances count as something owed: 30000 + 50000 are offset and 47140 is
    // paid out. A credit books the full 127140 as a payment, whatever is open, and tags the part
    // that went to an advance.
    const std::vector<Case> cases = {
        {"cash paid", "CASH_PAID", 50000, {}, -1, "",
         {"127140:Fındık Fiyat Kesimi Nakit Ödeme - Hüseyin Çelik (12.5 kg, 52.0 R)"}},
        {"offset without a debt: all in cash", "OFFSET_DEBT", 0, {}, -1, "",
         {"127140:Fındık Fiyat Kesimi Nakit Kalan Ödeme - Hüseyin Çelik (12.5 kg, 52.0 R)"}},
        {"offset of a smaller debt", "OFFSET_DEBT", 50000, {}, 50000,
         "Fındık Fiyat Kesimi (Borçtan Düşüm) - 12.5 kg (52.0 Randıman)",
         {"77140:Fındık Fiyat Kesimi Nakit Kalan Ödeme - Hüseyin Çelik (12.5 kg, 52.0 R)"}},
        {"offset of a larger debt", "OFFSET_DEBT", 200000, {}, 127140,
         "Fındık Fiyat Kesimi (Borçtan Düşüm) - 12.5 kg (52.0 Randıman)", {}},
        {"offset pays two advances, oldest first", "OFFSET_DEBT", 0, {30000, 50000}, 80000,
         "Fındık Fiyat Kesimi (Borçtan Düşüm) - 12.5 kg (52.0 Randıman) [adv:%1=30000] [adv:%2=50000]",
         {"47140:Fındık Fiyat Kesimi Nakit Kalan Ödeme - Hüseyin Çelik (12.5 kg, 52.0 R)"}},
        {"credit pays the advance first", "ACCOUNT_CREDIT", 0, {50000}, 127140,
         "Fındık Fiyat Kesimi (Cariye Alacak) - 12.5 kg (52.0 Randıman) [adv:%1=50000]", {}},
        {"an unknown type is credited", "BARTER", 0, {}, 127140,
         "Fındık Fiyat Kesimi (Cariye Alacak) - 12.5 kg (52.0 Randıman)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each starts from cleared tables. The customer's id is
        // made from the case's index, which keeps ids apart as well.
        clearTables(true);
        const QString customerId = QStringLiteral("c-%1").arg(&c - cases.data());
        seed(customerId);
        escrowOn(2, QStringLiteral("e-%1").arg(customerId), customerId, 100, 52);
        if (c.debtCents > 0) debt(customerId, c.debtCents);
        QStringList advances;
        for (std::int64_t cents : c.advances) advances << advance(customerId, cents);
        // Taken after the debt and the advances, since those write ledger rows and queue entries
        // of their own; read earlier, the differences below would count them too. The clock is
        // read last because advance() moves it.
        const std::int64_t balanceBefore = balanceCents(customerId);
        const std::int64_t ledgerBefore = ledgerRows();
        const QString queuedBefore = queued();
        const Timestamp at = clock_.now();

        const HazelnutPriceCutEntity row =
            repository_->cutEscrowPrice(cut(QStringLiteral("e-%1").arg(customerId), QString::fromLatin1(c.settlement), 12.5));

        const CustomerHazelnutEscrowEntity escrow = *repository_->getEscrowById(QStringLiteral("e-%1").arg(customerId));
        // 100 - 12.5. The escrow stays open for further cuts, so its status is partially_cut and
        // not closed.
        EXPECT_DOUBLE_EQ(escrow.remainingKg, 87.5);
        EXPECT_EQ(escrow.status, QStringLiteral("partially_cut"));
        const std::vector<HazelnutPriceCutEntity> stored = repository_->getCustomerPriceCuts(customerId);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].id, row.id);
        EXPECT_EQ(row.customerName, kProducer);
        // The row returned and the row read back must agree, so a value that is right in memory
        // but lost or rounded on the way to the table is caught.
        for (const HazelnutPriceCutEntity& r : {row, stored[0]}) {
            EXPECT_DOUBLE_EQ(r.effectivePrice, 104);
            EXPECT_DOUBLE_EQ(r.grossAmount, 1300);
            EXPECT_DOUBLE_EQ(r.stopajAmount, 26);
            EXPECT_DOUBLE_EQ(r.borsaAmount, 2.6);
            EXPECT_DOUBLE_EQ(r.totalAmount, 1271.4);
            // The type is stored as it was given, "BARTER" included, even though such a cut is
            // settled as a credit.
            EXPECT_EQ(r.settlementType, QString::fromLatin1(c.settlement));
            EXPECT_EQ(r.notes, QStringLiteral("sezon sonu"));
            EXPECT_FALSE(r.isDirectPurchase);
            EXPECT_FALSE(r.createdBy);
            EXPECT_EQ(r.createdAt, at);
        }

        // A cut settled fully in cash writes no ledger row at all, not one of 0, and so has no
        // transaction id either.
        EXPECT_EQ(ledgerRows(), ledgerBefore + (c.paymentCents >= 0 ? 1 : 0));
        EXPECT_EQ(row.financialTransactionId.has_value(), c.paymentCents >= 0);
        // A payment raises the producer's balance by its amount. Cash paid out does not touch the
        // balance, which is why -1 counts as 0 here.
        EXPECT_EQ(balanceCents(customerId), balanceBefore + std::max<std::int64_t>(c.paymentCents, 0));
        // Asks for the id as well, so a payment that was not written is reported above and is not
        // dereferenced here.
        if (c.paymentCents >= 0 && row.financialTransactionId) {
            QString text = QString::fromUtf8(c.paymentText);
            // QStringLiteral("%%1").arg(1) gives "%1": the first percent sign is kept and the
            // marker after it is filled. The result is the placeholder to look for, which is then
            // replaced by the advance's id.
            for (int i = 0; i < advances.size(); ++i) text.replace(QStringLiteral("%%1").arg(i + 1), advances[i]);
            const std::optional<SqliteRow> payment = ledgerRow(*row.financialTransactionId);
            ASSERT_TRUE(payment);
            EXPECT_EQ(paymentText(*payment), text);
            EXPECT_EQ(paymentCents(*payment), c.paymentCents);
            // The payment points back at the cut, while the cut holds the payment's id, so each
            // can be found from the other.
            EXPECT_EQ(payment->textOr(isCore() ? QStringLiteral("reference_sale_id") : QStringLiteral("reference_id")), row.id);
            if (!isCore()) {
                // -1 marks a credit. In this metadata "BARTER" appears as ACCOUNT_CREDIT, unlike
                // in the cut's own row.
                const std::int64_t offset = QLatin1String(c.settlement) == QLatin1String("OFFSET_DEBT") ? c.paymentCents : -1;
                // Compared as a string and not as parsed JSON, so the order of the keys and the
                // form of numbers such as 52.0 are part of what is checked.
                QString metadata = QStringLiteral(R"({"source":"hazelnut_price_cut","description":"%1","escrow_id":"%2",)"
                                                  R"("cut_kg":12.5,"rendiment":52.0,"base_price_50":100.0,"effective_price":104.0,)"
                                                  R"("settlement_type":"%3")")
                                       .arg(text, escrow.id,
                                            offset >= 0 ? QStringLiteral("OFFSET_DEBT") : QStringLiteral("ACCOUNT_CREDIT"));
                if (offset >= 0) {
                    // The amounts are in lira here. For the smaller debt they are 500.0 and 771.4,
                    // the second being what is left of 127140 cents after the offset.
                    metadata += QStringLiteral(R"(,"debt_offset":%1,"cash_paid":%2)")
                                    .arg(QString::fromStdString(Json(SafeMoney::fromCents(offset)).dump()),
                                         QString::fromStdString(Json(SafeMoney::fromCents(127140 - offset)).dump()));
                }
                if (!advances.isEmpty()) {
                    QStringList settled;
                    for (int i = 0; i < advances.size(); ++i) {
                        // In these cases an advance is always settled in full, so the amount here
                        // is the whole advance.
                        settled << QStringLiteral(R"({"id":"%1","amount_cents":%2})").arg(advances[i]).arg(c.advances[i]);
                    }
                    metadata += QStringLiteral(R"(,"settled_advances":[%1])").arg(settled.join(QLatin1Char(',')));
                }
                EXPECT_EQ(payment->textOr(QStringLiteral("metadata")), metadata + QLatin1Char('}'));
                EXPECT_EQ(payment->textOr(QStringLiteral("device_id")), QStringLiteral("local-device"));
            }
        }
        QStringList cash;
        for (const char* line : c.cash) cash << QString::fromUtf8(line);
        EXPECT_EQ(tillCash(), cash);
        if (isCore()) {
            // The core layout books each cash payment in a second table as well, so both must hold
            // the same number of rows.
            EXPECT_EQ(count(QStringLiteral("cash_transactions"), QStringLiteral("type = 'EXPENSE'")), cash.size());
        }
        if (!advances.isEmpty()) {
            // The payable sum covers the advances in each case that has them, so none may remain
            // open.
            EXPECT_TRUE(repository_->getActiveCustomerAdvances(customerId).empty());
        }

        // The order is part of the check: money rows come first, then the escrow, then the cut.
        // The core ledger's payment does not show up as a financial_transaction entry.
        QStringList expected;
        if (!isCore() && c.paymentCents >= 0) expected << QStringLiteral("financial_transaction");
        if (!cash.isEmpty()) expected << QStringLiteral("cash_expense");
        expected << QStringLiteral("customer_hazelnut_escrow") << QStringLiteral("hazelnut_price_cut");
        EXPECT_EQ(queuedSince(queuedBefore).toStdString(), expected.join(QLatin1Char(',')).toStdString());
        clock_.advanceMilliseconds(3'600'000);
    }
}

// Fixes the limits of a cut around an escrow of 10 kg, then the refusals that do not depend on the
// weight.
TEST_P(HazelnutPriceCutTest, WhatIsLeftOfTheEscrowAndWhatIsRefused) {
    seed(QStringLiteral("c1"));
    struct Case {
        double cutKg;
        const char* refusal;  // "": stored
        double remainingKg;
        const char* status;
    };
    // Up to 0.001 kg too much is accepted and closes the escrow at 0, not below; 10.0011 is
    // refused. At the other end 9.988 leaves 0.012 kg, which is dropped, while 9.98 leaves 0.02
    // kg, which is kept. NaN is refused like 0, as it is not above zero.
    const std::vector<Case> cases = {
        {10, "", 0, "closed"},
        {10.001, "", 0, "closed"},
        {10.0011, "Kesilmek istenen miktar (10.0 kg) kalan emanetten (10.0 kg) fazla olamaz.", 10, "active"},
        {9.99, "", 0, "closed"},
        // A crumb is never stored: it would stand among the open escrows.
        {9.988, "", 0, "closed"},
        {9.98, "", 0.02, "partially_cut"},
        {0, "Fiyat kesilecek miktar sıfırdan büyük olmalıdır.", 10, "active"},
        {-1, "Fiyat kesilecek miktar sıfırdan büyük olmalıdır.", 10, "active"},
        {std::nan(""), "Fiyat kesilecek miktar sıfırdan büyük olmalıdır.", 10, "active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutKg);
        const QString id = QStringLiteral("e-%1").arg(&c - cases.data());
        escrowOn(3, id, QStringLiteral("c1"), 10, 50);
        // Taken after the escrow is inserted, so an equal snapshot after a refusal means that the
        // escrow, the cuts and the money are all untouched.
        const QStringList before = snapshot();
        EXPECT_EQ(refusal([&] { repository_->cutEscrowPrice(cut(id, QStringLiteral("CASH_PAID"), c.cutKg)); }),
                  QString::fromUtf8(c.refusal));
        if (*c.refusal) {
            EXPECT_EQ(snapshot(), before);
        }
        const CustomerHazelnutEscrowEntity escrow = *repository_->getEscrowById(id);
        EXPECT_DOUBLE_EQ(escrow.remainingKg, c.remainingKg);
        EXPECT_EQ(escrow.status, QString::fromLatin1(c.status));
    }
    // A closed escrow is no open escrow.
    for (const CustomerHazelnutEscrowEntity& open : repository_->getAllActiveEscrows()) {
        EXPECT_GT(open.remainingKg, 0.01) << open.id.toStdString();
    }

    const QStringList before = snapshot();
    struct Refusal {
        std::function<void(EscrowPriceCutRequest&)> change;
        const char* message;
    };
    // NaN needs a case of its own: it compares false with any number, so a plain "price <= 0"
    // check would let it through.
    const std::vector<Refusal> refusals = {
        {[](EscrowPriceCutRequest& r) { r.escrowId = QStringLiteral("nope"); }, "Emanet partisi bulunamadı (ID: nope)."},
        {[](EscrowPriceCutRequest& r) { r.basePrice50 = 0; }, "50 Randıman baz fiyatı sıfırdan büyük olmalıdır."},
        {[](EscrowPriceCutRequest& r) { r.basePrice50 = -5; }, "50 Randıman baz fiyatı sıfırdan büyük olmalıdır."},
        {[](EscrowPriceCutRequest& r) { r.basePrice50 = std::nan(""); }, "50 Randıman baz fiyatı sıfırdan büyük olmalıdır."},
    };
    for (const Refusal& r : refusals) {
        EscrowPriceCutRequest request = cut(QStringLiteral("e-0"), QStringLiteral("ACCOUNT_CREDIT"), 1);
        // A fresh escrow for each refusal, deleted at the end of the round. This is what lets the
        // snapshot after the loop equal the one taken before it.
        escrowOn(4, QStringLiteral("e-open"), QStringLiteral("c1"), 10, 50);
        request.escrowId = QStringLiteral("e-open");
        // Has to come after the escrow's id is set, or the case with the unknown id would be
        // overwritten with "e-open".
        r.change(request);
        const QStringList now = snapshot();
        EXPECT_EQ(refusal([&] { repository_->cutEscrowPrice(request); }), QString::fromUtf8(r.message));
        EXPECT_EQ(snapshot(), now) << r.message;
        database().execute(QStringLiteral("DELETE FROM customer_hazelnut_escrow WHERE id = 'e-open'"));
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_P(HazelnutPriceCutTest, RatesOutOfRangeAreClampedAndACreditOfNothingFollowsTheLedger) {
    seed(QStringLiteral("c1"));
    escrowOn(2, QStringLiteral("e1"), QStringLiteral("c1"), 100, 50);
    EscrowPriceCutRequest request = cut(QStringLiteral("e1"), QStringLiteral("CASH_PAID"), 10);
    // 80 is brought down to 50 and NaN counts as 0. 10 kg at 100 lira is 1000 gross, so half is
    // withheld, no fee is taken and 500 is paid.
    request.stopajRate = 80;
    request.borsaRate = std::nan("");
    const HazelnutPriceCutEntity clamped = repository_->cutEscrowPrice(request);
    EXPECT_DOUBLE_EQ(clamped.stopajRate, 50);
    EXPECT_DOUBLE_EQ(clamped.borsaRate, 0);
    EXPECT_DOUBLE_EQ(clamped.totalAmount, 500);

    // 0.004 kg at 1 lira is nothing payable: the legacy ledger stores a payment of 0, the core
    // ledger refuses it and the cut with it.
    request = cut(QStringLiteral("e1"), QStringLiteral("ACCOUNT_CREDIT"), 0.004);
    request.basePrice50 = 1;
    const QStringList before = snapshot();
    const QString refused = refusal([&] { repository_->cutEscrowPrice(request); });
    if (isCore()) {
        EXPECT_EQ(refused, QStringLiteral("Finansal kayıt tutarları pozitif ve senkronize edilebilir olmalıdır."));
        // The refusal comes from the ledger, in the middle of the cut. The equal snapshot shows
        // that the escrow's weight and the cut's row are undone with it.
        EXPECT_EQ(snapshot(), before);
    } else {
        EXPECT_EQ(refused, QString());
        EXPECT_EQ(count(QStringLiteral("financial_transactions"), QStringLiteral("type = 'payment' AND amount = 0")), 1);
    }
}

// Payment texts carry [adv:...] tags and META terms that say which advance was paid. Notes are
// free text and may contain the same characters, so they must be stored letter for letter and
// never be read as such marks.
TEST_P(HazelnutPriceCutTest, NotesThatLookLikeTagsOrTermsStayNotes) {
    seed(QStringLiteral("c1"));
    escrowOn(2, QStringLiteral("e1"), QStringLiteral("c1"), 100, 50);
    const QString advanceId = advance(QStringLiteral("c1"), 50000);
    // Names the real advance with its full 50000, so a reader that trusted the note would take the
    // advance as settled. The quotes and the line break must survive storage too.
    const QString note = QStringLiteral("[adv:%1=50000] META:{\"source\":\"hazelnut_advance\"}\nikinci satır").arg(advanceId);
    for (const char* type : {"CASH_PAID", "OFFSET_DEBT"}) {
        EscrowPriceCutRequest request = cut(QStringLiteral("e1"), QString::fromLatin1(type), 1);
        request.notes = note;
        // 1 kg at 100 lira: 97.80 payable, below the advance; the note pays nothing of it.
        const HazelnutPriceCutEntity row = repository_->cutEscrowPrice(request);
        // Both cuts carry the same note, so it does not matter which of the two comes first in the
        // list.
        EXPECT_EQ(repository_->getCustomerPriceCuts(QStringLiteral("c1")).front().notes, note);
        EXPECT_EQ(row.notes, note);
    }
    const std::vector<HazelnutAdvanceSummary> open = repository_->getActiveCustomerAdvances(QStringLiteral("c1"));
    // If the note were read as a tag, the advance would be fully paid and this list would be
    // empty.
    ASSERT_EQ(open.size(), 1u);
    // Only the offset's own payment (97.80) went against the advance.
    EXPECT_EQ(SafeMoney::toCents(open[0].remainingAmount), 50000 - 9780);
}

TEST_P(HazelnutPriceCutTest, ARetriedCutAnswersTheStoredRow) {
    seed(QStringLiteral("c1"));
    escrowOn(2, QStringLiteral("e1"), QStringLiteral("c1"), 100, 52);
    debt(QStringLiteral("c1"), 50000);
    EscrowPriceCutRequest request = cut(QStringLiteral("e1"), QStringLiteral("OFFSET_DEBT"), 12.5);
    // The key becomes the id of the stored cut, and that is how a repeated request finds it.
    request.operationKey = QStringLiteral("op-cut-1");
    const HazelnutPriceCutEntity first = repository_->cutEscrowPrice(request);
    EXPECT_EQ(first.id, QStringLiteral("op-cut-1"));
    const QStringList once = snapshot();
    const QString events = ledgerEvents();
    const std::int64_t balance = balanceCents(QStringLiteral("c1"));
    // Moves the time on, so a second write would leave a different time stamp and could not pass
    // for the first.
    clock_.advanceMilliseconds(1000);
    const HazelnutPriceCutEntity again = repository_->cutEscrowPrice(request);
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(ledgerEvents(), events);
    EXPECT_EQ(balanceCents(QStringLiteral("c1")), balance);
    // Compares the whole entity, so the retry has to return the amounts, payment id and time of
    // the first call, not newly worked out ones.
    EXPECT_EQ(again, first);
}

// Runs the tests of this suite once for each layout. Derived fixtures need an instantiation of
// their own.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutPriceCutTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

// A pooled cut names a customer and a weight, not an escrow. The repository takes the weight from
// the customer's open escrows, oldest first, and writes one cut per escrow it draws on.
class HazelnutPooledCutTest : public HazelnutPriceCutTest {
protected:
    // 60 kg at yield 50 (oldest), 40 kg at 60 and 50 kg at 50; a crumb of 0.001 kg before them.
    void seedPool(const QString& customerId) {
        seed(customerId);
        escrowOn(1, QStringLiteral("crumb-") + customerId, customerId, 0.001, 50);
        escrowOn(2, QStringLiteral("old-") + customerId, customerId, 60, 50);
        escrowOn(3, QStringLiteral("mid-") + customerId, customerId, 40, 60);
        escrowOn(4, QStringLiteral("new-") + customerId, customerId, 50, 50);
    }
    // Same price and rates as cut(), but for a customer's pool. The weight is a wish that is
    // checked against the pool, and 0 or NaN is refused.
    static BulkPriceCutRequest pooled(const QString& customerId, const QString& type, double kg) {
        BulkPriceCutRequest r;
        r.customerId = customerId;
        r.customerName = kProducer;
        r.notes = QStringLiteral("toplu");
        r.settlementType = type;
        r.basePrice50 = 100;
        r.requestedKg = kg;
        r.stopajRate = 2;
        r.borsaRate = 0.2;
        return r;
    }
};

// 100 kg: 60 kg at 100 lira (6000) and 40 kg at 120 (4800); 216 withholding and 21.60 exchange
// fee spread 120 + 96 and 12 + 9.60; nets 5868 and 4694.40, 10562.40 in all.
TEST_P(HazelnutPooledCutTest, ThePoolSettledEachWayOnBothFiles) {
    // Here the cash is a single "cents:text" line, or empty for none. Payment and cash together
    // make 1056240 in each case.
    struct Case {
        const char* name;
        const char* settlement;
        std::int64_t debtCents;
        std::int64_t advanceCents;
        std::int64_t paymentCents;  // -1: none
        const char* paymentText;
        const char* cash;
    };
    const std::vector<Case> cases = {
        {"cash paid", "CASH_PAID", 300000, 0, -1, "", "1056240:Fındık Fiyat Kesimi Nakit Ödeme - Hüseyin Çelik (100.0 kg)"},
        {"offset of a smaller debt", "OFFSET_DEBT", 300000, 0, 300000,
         "Fındık Fiyat Kesimi (Borçtan Düşüm) - 100.0 kg (54.0 R)",
         "756240:Fındık Fiyat Kesimi Nakit Kalan Ödeme - Hüseyin Çelik (100.0 kg)"},
        {"offset without a debt", "OFFSET_DEBT", 0, 0, -1, "",
         "1056240:Fındık Fiyat Kesimi Nakit Kalan Ödeme - Hüseyin Çelik (100.0 kg)"},
        {"credit pays the advance first", "ACCOUNT_CREDIT", 0, 50000, 1056240,
         "Fındık Fiyat Kesimi (Cariye Alacak) - 100.0 kg (54.0 R) [adv:%1=50000]", ""},
        {"an unknown type is credited", "BARTER", 0, 0, 1056240, "Fındık Fiyat Kesimi (Cariye Alacak) - 100.0 kg (54.0 R)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables(true);
        const QString customerId = QStringLiteral("p-%1").arg(&c - cases.data());
        seedPool(customerId);
        if (c.debtCents > 0) debt(customerId, c.debtCents);
        const QString advanceId = c.advanceCents > 0 ? advance(customerId, c.advanceCents) : QString();
        const std::int64_t balanceBefore = balanceCents(customerId);
        const QString queuedBefore = queued();
        const Timestamp at = clock_.now();

        const BulkPriceCutResult result =
            repository_->cutBulkEscrowPrice(pooled(customerId, QString::fromLatin1(c.settlement), 100));

        ASSERT_EQ(result.priceCuts.size(), 2u);
        // The oldest real escrow comes first, and the rows keep that order. The crumb, though
        // older, has no row.
        EXPECT_EQ(result.priceCuts[0].escrowId, QStringLiteral("old-") + customerId);
        EXPECT_EQ(result.priceCuts[1].escrowId, QStringLiteral("mid-") + customerId);
        // The mean weighted by kilograms: (60 * 50 + 40 * 60) / 100 = 54, which at 100 lira for
        // yield 50 gives 108 a kg.
        EXPECT_DOUBLE_EQ(result.rendiment, 54);
        EXPECT_DOUBLE_EQ(result.effectivePrice, 108);
        EXPECT_EQ(result.grossAmount, MoneyCents(1080000));
        EXPECT_EQ(result.stopajAmount, MoneyCents(21600));
        EXPECT_EQ(result.borsaAmount, MoneyCents(2160));
        EXPECT_EQ(result.totalAmount, MoneyCents(1056240));
        // Just the newest escrow is left; the crumb's 0.001 kg is not counted.
        EXPECT_DOUBLE_EQ(result.remainingEscrowKg, 50);
        EXPECT_EQ(result.createdAt, at);
        EXPECT_EQ(result.financialTransactionId.has_value(), c.paymentCents >= 0);
        const std::int64_t paid = std::max<std::int64_t>(c.paymentCents, 0);
        // Filled for an offset alone. A credit reports 0 here even though its payment also settles
        // an advance.
        EXPECT_EQ(result.debtOffsetAmount, MoneyCents(QLatin1String(c.settlement) == QLatin1String("OFFSET_DEBT") ? paid : 0));
        EXPECT_EQ(balanceCents(customerId), balanceBefore + paid);

        const std::vector<HazelnutPriceCutEntity> stored = repository_->getCustomerPriceCuts(customerId);
        ASSERT_EQ(stored.size(), 2u);
        std::int64_t rowNets = 0;
        for (const HazelnutPriceCutEntity& row : stored) {
            // One payment stands for the whole batch, so both rows carry its id, or neither has
            // one when the batch was paid in cash.
            EXPECT_EQ(row.financialTransactionId, result.financialTransactionId);
            EXPECT_EQ(row.settlementType, QString::fromLatin1(c.settlement));
            EXPECT_EQ(row.notes, QStringLiteral("toplu"));
            // Each row has the price of its own yield, 100 and 120 lira, not the batch's 108; with
            // 108 the rows' gross amounts would be wrong.
            EXPECT_DOUBLE_EQ(row.effectivePrice * row.cutKg, row.grossAmount);
            rowNets += SafeMoney::toCents(row.totalAmount);
        }
        const HazelnutPriceCutEntity& oldest = result.priceCuts[0];
        EXPECT_DOUBLE_EQ(oldest.stopajAmount, 120);
        EXPECT_DOUBLE_EQ(oldest.borsaAmount, 12);
        EXPECT_DOUBLE_EQ(oldest.totalAmount, 5868);
        EXPECT_DOUBLE_EQ(result.priceCuts[1].borsaAmount, 9.6);
        EXPECT_DOUBLE_EQ(result.priceCuts[1].totalAmount, 4694.4);
        // The money rows settle exactly the rows' nets.
        const QString cash = QString::fromUtf8(c.cash);
        // The part of the cash line before the colon is its cents. For the smaller debt 300000 +
        // 756240 = 1056240 = 586800 + 469440, so no kuruş is lost in the spreading.
        EXPECT_EQ(rowNets, paid + (cash.isEmpty() ? 0 : cash.section(QLatin1Char(':'), 0, 0).toLongLong()));
        EXPECT_EQ(tillCash(), cash.isEmpty() ? QStringList() : QStringList{cash});
        for (const char* prefix : {"crumb-", "old-", "mid-", "new-"}) {
            const CustomerHazelnutEscrowEntity e = *repository_->getEscrowById(QLatin1String(prefix) + customerId);
            // The 100 kg use up exactly the 60 and the 40 kg escrows. The crumb must stay as it
            // was, neither cut nor closed on the side.
            const bool cut = QLatin1String(prefix) == QLatin1String("old-") || QLatin1String(prefix) == QLatin1String("mid-");
            EXPECT_EQ(e.status, cut ? QStringLiteral("closed") : QStringLiteral("active")) << prefix;
        }

        if (c.paymentCents >= 0) {
            const std::optional<SqliteRow> payment = ledgerRow(*result.financialTransactionId);
            ASSERT_TRUE(payment);
            const QString text = QString::fromUtf8(c.paymentText).replace(QStringLiteral("%1"), advanceId);
            EXPECT_EQ(paymentText(*payment), text);
            EXPECT_EQ(paymentCents(*payment), c.paymentCents);
            // A payment has room for one reference, so it points at the first row of the batch,
            // the oldest escrow's.
            EXPECT_EQ(payment->textOr(isCore() ? QStringLiteral("reference_sale_id") : QStringLiteral("reference_id")), oldest.id);
            if (!isCore()) {
                const bool offset = QLatin1String(c.settlement) == QLatin1String("OFFSET_DEBT");
                // Unlike a single cut's metadata this has no escrow_id, since the batch spans
                // several escrows; yield and price are the batch's means.
                QString metadata = QStringLiteral(R"({"source":"hazelnut_price_cut","description":"%1","cut_kg":100.0,)"
                                                  R"("rendiment":54.0,"base_price_50":100.0,"effective_price":108.0,"settlement_type":"%2")")
                                       .arg(text, offset ? QStringLiteral("OFFSET_DEBT") : QStringLiteral("ACCOUNT_CREDIT"));
                // Fixed figures are enough, as just one offset case writes a payment: 3000 lira
                // against the debt and 7562.40 in cash.
                if (offset) metadata += QStringLiteral(R"(,"debt_offset":3000.0,"cash_paid":7562.4)");
                if (!advanceId.isEmpty()) {
                    metadata += QStringLiteral(R"(,"settled_advances":[{"id":"%1","amount_cents":50000}])").arg(advanceId);
                }
                EXPECT_EQ(payment->textOr(QStringLiteral("metadata")), metadata + QLatin1Char('}'));
            }
        }
        // Each escrow is followed by its cut, and the money rows come last. For a single cut the
        // order is the other way round.
        QStringList expected{QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("hazelnut_price_cut"),
                             QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("hazelnut_price_cut")};
        if (!isCore() && c.paymentCents >= 0) expected << QStringLiteral("financial_transaction");
        if (!cash.isEmpty()) expected << QStringLiteral("cash_expense");
        EXPECT_EQ(queuedSince(queuedBefore).toStdString(), expected.join(QLatin1Char(',')).toStdString());
        clock_.advanceMilliseconds(3'600'000);
    }
}

TEST_P(HazelnutPooledCutTest, HowMuchThePoolGivesAndWhatIsRefused) {
    struct Case {
        double kg;
        const char* refusal;
        std::vector<const char*> closed;  // escrows the cut closed
    };
    // The limits match those of a single escrow: 0.001 kg over the pool's 150 is accepted, 0.0011
    // is refused. For 0 and NaN the empty text is just a filler, as the message depends on the
    // layout and is chosen in the loop.
    const std::vector<Case> cases = {
        {150, "", {"old-", "mid-", "new-"}},
        {150.001, "", {"old-", "mid-", "new-"}},
        {150.0011, "Kesilmek istenen miktar (150.0 kg) toplam kalan emanetten (150.0 kg) fazla olamaz.", {}},
        // A pool that fits in its oldest escrow: one row holding the whole batch.
        {10, "", {}},
        {0, "", {}},
        {std::nan(""), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kg);
        clearTables(true);
        const QString customerId = QStringLiteral("q-%1").arg(&c - cases.data());
        seedPool(customerId);
        const QStringList before = snapshot();
        const QString expected = std::isnan(c.kg) || c.kg == 0
                                     ? (isCore() ? QStringLiteral("Kesilecek miktar sıfırdan büyük olmalıdır.")
                                                 : QStringLiteral("Fiyat kesilecek miktar sıfırdan büyük olmalıdır."))
                                     : QString::fromUtf8(c.refusal);
        BulkPriceCutResult result;
        EXPECT_EQ(refusal([&] { result = repository_->cutBulkEscrowPrice(pooled(customerId, QStringLiteral("CASH_PAID"), c.kg)); }),
                  expected);
        if (!expected.isEmpty()) {
            EXPECT_EQ(snapshot(), before);
            // Nothing was stored and `result` was never filled, so the checks below do not apply
            // to a refused cut.
            continue;
        }
        // Even a request for the whole pool leaves the crumb open.
        EXPECT_EQ(repository_->getEscrowById(QStringLiteral("crumb-") + customerId)->status, QStringLiteral("active"));
        for (const char* prefix : c.closed) {
            const CustomerHazelnutEscrowEntity e = *repository_->getEscrowById(QLatin1String(prefix) + customerId);
            EXPECT_EQ(e.status, QStringLiteral("closed")) << prefix;
            EXPECT_DOUBLE_EQ(e.remainingKg, 0) << prefix;
        }
        // 10 kg at 100 lira is 1000 gross, less 20 and 2, which makes 978. The oldest escrow goes
        // from 60 to 50 kg and stays open, so 50 + 40 + 50 = 140 kg remain.
        if (c.kg == 10) {
            ASSERT_EQ(result.priceCuts.size(), 1u);
            const HazelnutPriceCutEntity& only = result.priceCuts[0];
            EXPECT_DOUBLE_EQ(only.stopajAmount, 20);
            EXPECT_DOUBLE_EQ(only.borsaAmount, 2);
            EXPECT_DOUBLE_EQ(only.totalAmount, 978);
            EXPECT_DOUBLE_EQ(repository_->getEscrowById(QStringLiteral("old-") + customerId)->remainingKg, 50);
            EXPECT_DOUBLE_EQ(result.remainingEscrowKg, 140);
        } else {
            EXPECT_EQ(result.priceCuts.size(), 3u);
            EXPECT_DOUBLE_EQ(result.remainingEscrowKg, 0);
        }
    }

    clearTables(true);
    seedPool(QStringLiteral("r1"));
    // A customer who exists but has no escrow, so the refusal is about the empty pool and not
    // about an unknown customer.
    customer(QStringLiteral("nobody"), kProducer);
    const QStringList before = snapshot();
    BulkPriceCutRequest noPrice = pooled(QStringLiteral("r1"), QStringLiteral("CASH_PAID"), 10);
    noPrice.basePrice50 = 0;
    EXPECT_EQ(refusal([&] { repository_->cutBulkEscrowPrice(noPrice); }),
              QStringLiteral("50 Randıman baz fiyatı sıfırdan büyük olmalıdır."));
    EXPECT_EQ(refusal([&] { repository_->cutBulkEscrowPrice(pooled(QStringLiteral("nobody"), QStringLiteral("CASH_PAID"), 10)); }),
              QStringLiteral("Müşteriye ait aktif emanet fındık partisi bulunamadı."));
    EXPECT_EQ(snapshot(), before);
}

TEST_P(HazelnutPooledCutTest, ARetriedBatchAnswersTheStoredOne) {
    seedPool(QStringLiteral("c1"));
    debt(QStringLiteral("c1"), 300000);
    BulkPriceCutRequest request = pooled(QStringLiteral("c1"), QStringLiteral("OFFSET_DEBT"), 100);
    // One key covers the whole batch. The first row takes it as its id, so the retry can find the
    // batch again from that row.
    request.operationKey = QStringLiteral("op-pool-1");
    const BulkPriceCutResult first = repository_->cutBulkEscrowPrice(request);
    EXPECT_EQ(first.priceCuts.front().id, QStringLiteral("op-pool-1"));
    const QStringList once = snapshot();
    const std::int64_t balance = balanceCents(QStringLiteral("c1"));
    clock_.advanceMilliseconds(1000);
    const BulkPriceCutResult again = repository_->cutBulkEscrowPrice(request);
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(balanceCents(QStringLiteral("c1")), balance);
    // The whole result is compared, so the rows, totals, offset and remaining weight all have to
    // be rebuilt from what was stored.
    EXPECT_EQ(again, first);
}

INSTANTIATE_TEST_SUITE_P(Backends, HazelnutPooledCutTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

// A delivery becomes an escrow and raises the warehouse's stock. If asked, it also pays open
// advances with part of its weight, one price cut for each advance it touches.
class HazelnutIntakeTest : public HazelnutPriceCutTest {
protected:
    // 520 kg gross, 10 sacks, 20 kg tare: 500 kg at yield 50 on ticket "K-17".
    CustomerHazelnutEscrowEntity delivery(const QString& id, const QString& customerId, const QString& warehouseId) {
        CustomerHazelnutEscrowEntity e;
        e.id = id;
        e.customerId = customerId;
        e.warehouseId = warehouseId;
        e.receiptNo = QStringLiteral("K-17");
        e.grossKg = 520;
        e.sackCount = 10;
        e.tareKg = 20;
        e.netKg = 500;
        e.rendiment = 50;
        e.remainingKg = 500;
        e.notes = QStringLiteral("ıslak");
        e.createdBy = QStringLiteral("kantar");
        e.createdAt = clock_.now();
        e.updatedAt = clock_.now();
        return e;
    }
};

// At 100 lira for yield 50 a kilogram pays 100 lira of an advance.
TEST_P(HazelnutIntakeTest, DeliveriesWithAndWithoutOffsetsOnBothFiles) {
    struct Case {
        const char* name;
        bool offset;
        std::vector<std::int64_t> advances;
        std::vector<double> offsetKg;
        double remainingKg;
        const char* status;
    };
    // 30000 cents are 300 lira, so 3 kg; 50000 are 5 kg, and 492 kg remain. In the last case 60000
    // lira would need 600 kg, more than was delivered: all 500 kg go, and 10000 lira stay open.
    const std::vector<Case> cases = {
        {"no offset asked", false, {30000}, {}, 500, "active"},
        {"no open advance", true, {}, {}, 500, "active"},
        {"two advances, oldest first", true, {30000, 50000}, {3, 5}, 492, "partially_cut"},
        {"an advance takes the whole delivery", true, {6000000}, {500}, 0, "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables(true);
        const QString customerId = QStringLiteral("i-%1").arg(&c - cases.data());
        seed(customerId);
        QStringList advances;
        for (std::int64_t cents : c.advances) advances << advance(customerId, cents);
        const std::int64_t balanceBefore = balanceCents(customerId);
        // The legacy ledger numbers its rows with a logical clock. The highest number so far is
        // needed below; an empty table gives no maximum and counts as 0.
        const std::int64_t clockBefore =
            isCore() ? 0 : database().queryInt64(QStringLiteral("SELECT MAX(logical_clock) FROM financial_transactions")).value_or(0);
        const QString queuedBefore = queued();
        const Timestamp at = clock_.now();
        const QString escrowId = QStringLiteral("e-") + customerId;

        const EscrowAdvanceSettlementResult result = repository_->addEscrowWithAdvanceSettlement(
            delivery(escrowId, customerId, QStringLiteral("w1")), c.offset, 100.0);

        double offsetKg = 0;
        std::int64_t offsetCents = 0;
        for (std::size_t i = 0; i < c.offsetKg.size(); ++i) {
            offsetKg += c.offsetKg[i];
            // The smaller of the advance and what its kilograms are worth. It matters in the last
            // case: 500 kg are worth 5000000 cents, less than the 6000000 advanced.
            offsetCents += std::min<std::int64_t>(c.advances[i], SafeMoney::toCents(c.offsetKg[i] * 100));
        }
        EXPECT_DOUBLE_EQ(result.offsetKg, offsetKg);
        EXPECT_EQ(result.offsetAmount, MoneyCents(offsetCents));
        EXPECT_DOUBLE_EQ(result.escrowKg, c.remainingKg);
        EXPECT_EQ(result.priceCut.has_value(), !c.offsetKg.empty());
        EXPECT_EQ(balanceCents(customerId), balanceBefore + offsetCents);

        const CustomerHazelnutEscrowEntity escrow = *repository_->getEscrowById(escrowId);
        EXPECT_EQ(result.escrow, escrow);
        EXPECT_DOUBLE_EQ(escrow.netKg, 500);
        EXPECT_DOUBLE_EQ(escrow.remainingKg, c.remainingKg);
        EXPECT_EQ(escrow.status, QString::fromLatin1(c.status));
        EXPECT_EQ(escrow.receiptNo, QStringLiteral("K-17"));
        EXPECT_EQ(escrow.createdBy, QStringLiteral("kantar"));
        // 1000 + 500, even when an advance takes the whole delivery: an offset changes who owns
        // the hazelnuts, not what lies in the warehouse.
        EXPECT_DOUBLE_EQ(repository_->getWarehouseById(QStringLiteral("w1"))->currentStockKg, 1500);
        const auto movement = database().queryOne(QStringLiteral("SELECT * FROM warehouse_hazelnut_movements"));
        ASSERT_TRUE(movement);
        EXPECT_EQ(movement->textOr(QStringLiteral("movement_type")), QStringLiteral("ESCROW_IN"));
        EXPECT_EQ(movement->textOr(QStringLiteral("reference_id")), escrowId);
        EXPECT_EQ(movement->textOr(QStringLiteral("description")),
                  isCore() ? QStringLiteral("Müşteri Emanet Girişi (K-17) - 10 Çuval") : QStringLiteral("Müşteri Emanet Kabulü (K-17)"));

        std::vector<HazelnutPriceCutEntity> oldestFirst;
        // Sorted by rowid because the cuts of one delivery share the same time, which could not
        // tell the first from the second.
        for (const SqliteRow& row : database().query(
                 QStringLiteral("SELECT * FROM hazelnut_price_cuts WHERE customer_id = ? ORDER BY rowid"), {customerId})) {
            oldestFirst.push_back(HazelnutPriceCutEntity::fromRow(row));
        }
        ASSERT_EQ(oldestFirst.size(), c.offsetKg.size());
        for (std::size_t i = 0; i < oldestFirst.size(); ++i) {
            const HazelnutPriceCutEntity& cut = oldestFirst[i];
            EXPECT_DOUBLE_EQ(cut.cutKg, c.offsetKg[i]);
            EXPECT_EQ(cut.settlementType, QStringLiteral("OFFSET_DEBT"));
            EXPECT_EQ(cut.createdBy, QStringLiteral("kantar"));
            EXPECT_DOUBLE_EQ(cut.basePrice50, 100);
            EXPECT_DOUBLE_EQ(cut.effectivePrice, 100);
            // An advance offset takes neither withholding nor exchange fee, so gross and net are
            // the same.
            EXPECT_DOUBLE_EQ(cut.grossAmount, cut.totalAmount);
            EXPECT_EQ(cut.createdAt, at);
            // The core layout also names the advance in the cut's note; the legacy one names it in
            // the payment alone.
            EXPECT_EQ(cut.notes, isCore() ? QStringLiteral("Kantar girişinde otomatik avans düşümü [adv:%1]").arg(advances[i])
                                          : QStringLiteral("Kantar girişinde otomatik avans düşümü"));
            // A cut without a payment id looks up an empty id, finds no row and stops at the next
            // line.
            const std::optional<SqliteRow> payment = ledgerRow(cut.financialTransactionId.value_or(QString()));
            ASSERT_TRUE(payment);
            const std::int64_t cents = SafeMoney::toCents(cut.totalAmount);
            EXPECT_EQ(paymentCents(*payment), cents);
            const QString kg = QString::number(c.offsetKg[i], 'f', 1);
            if (isCore()) {
                EXPECT_EQ(paymentText(*payment), QStringLiteral("Fındık Fiyat Kesimi (Avans Düşümü) - %1 kg (50.0 Randıman) [adv:%2=%3]")
                                                     .arg(kg, advances[i]).arg(cents));
            } else {
                EXPECT_EQ(paymentText(*payment),
                          QStringLiteral("Hasat Avansı Düşümü (%1 kg fındık) [adv:%2=%3]").arg(kg, advances[i]).arg(cents));
                // Payments must take consecutive numbers in the order of the advances: with 7
                // before, the first gets 8 and the second 9.
                EXPECT_EQ(payment->int64Or(QStringLiteral("logical_clock"), 0), clockBefore + 1 + static_cast<std::int64_t>(i));
                // The last piece needs the delimiter x: its text contains a closing parenthesis
                // followed by a quote, which would end a plain raw string too early.
                EXPECT_EQ(payment->textOr(QStringLiteral("metadata")),
                          QStringLiteral(R"({"source":"hazelnut_advance_settlement","advance_transaction_id":"%1",)"
                                         R"("escrow_id":"%2","offset_kg":%3,"effective_unit_price":100.0,"advance_type":"free_tl",)"
                                         R"x("description":"Fındık Fiyat Kesimi (Avans Düşümü) - %4 kg (50.0 Randıman)"})x")
                              .arg(advances[i], escrowId, QString::fromStdString(Json(c.offsetKg[i]).dump()), kg));
            }
        }
        if (result.priceCut) {
            // A delivery may write several cuts but returns one, which is the cut of the oldest
            // advance.
            EXPECT_EQ(result.priceCut->id, oldestFirst.front().id);
        }
        // What the delivery did not pay is still open on the replay.
        std::int64_t open = 0;
        for (const HazelnutAdvanceSummary& a : repository_->getActiveCustomerAdvances(customerId)) {
            open += SafeMoney::toCents(a.remainingAmount);
        }
        std::int64_t advanced = 0;
        for (std::int64_t cents : c.advances) advanced += cents;
        // For the advance larger than the delivery 6000000 - 5000000 = 1000000 cents must still be
        // open; in the two-advance case nothing is.
        EXPECT_EQ(open, advanced - offsetCents);
        EXPECT_TRUE(tillCash().isEmpty());
        // The producer's history reads the intake first and its offsets after it, down to what is held.
        const std::vector<CustomerEscrowMovementEntity> history = repository_->getCustomerEscrowMovements(customerId);
        // The list runs from newest to oldest, so the intake is at the back with 500 kg and the
        // last offset at the front. The last balance is compared with a small margin, as it may
        // come from repeated subtraction.
        ASSERT_EQ(history.size(), 1 + c.offsetKg.size());
        EXPECT_EQ(history.back().type, CustomerEscrowMovementType::escrowIn);
        EXPECT_DOUBLE_EQ(history.back().balanceAfterKg, 500);
        EXPECT_NEAR(history.front().balanceAfterKg, c.remainingKg, 1e-9);

        // The layouts queue in different orders: legacy writes the payments together and then the
        // cuts, while core queues no financial_transaction entry and has the movement before the
        // escrow.
        QStringList expected{QStringLiteral("warehouse")};
        if (isCore()) {
            expected << QStringLiteral("warehouse_hazelnut_movement");
            // Each cut queues the escrow again; the outbox keeps one pending entry for it.
            expected << QStringLiteral("customer_hazelnut_escrow");
            for (std::size_t i = 0; i < c.offsetKg.size(); ++i) expected << QStringLiteral("hazelnut_price_cut");
        } else {
            expected << QStringLiteral("customer_hazelnut_escrow") << QStringLiteral("warehouse_hazelnut_movement");
            for (std::size_t i = 0; i < c.offsetKg.size(); ++i) expected << QStringLiteral("financial_transaction");
            for (std::size_t i = 0; i < c.offsetKg.size(); ++i) expected << QStringLiteral("hazelnut_price_cut");
        }
        EXPECT_EQ(queuedSince(queuedBefore).toStdString(), expected.join(QLatin1Char(',')).toStdString());
        const Json escrowPayload = queuedPayload(QStringLiteral("customer_hazelnut_escrow"));
        // The queued escrow must hold its final status. A payload from before the offsets would
        // still say "active".
        EXPECT_EQ(escrowPayload.at("status"), toStd(QString::fromLatin1(c.status)));
        clock_.advanceMilliseconds(3'600'000);
    }
}

// Puts three edge cases into one delivery: a blank ticket number, a warehouse with an empty name,
// and an advance that takes all but a few grams.
TEST_P(HazelnutIntakeTest, TicketsWarehousesWithoutANameAndCrumbsLeftOver) {
    seed(QStringLiteral("c1"));
    // Inserted directly to get an empty name. The stock is 0, so the average yield of 50 has no
    // weight behind it.
    database().execute(QStringLiteral("INSERT INTO warehouses (id, name, capacity_kg, current_stock_kg, average_rendiment, "
                                      "is_active, created_at, updated_at) VALUES ('w-blank', '', 0, 0, 50, 1, ?, ?)"),
                       {QStringLiteral("2025-09-01T09:00:00.000"), QStringLiteral("2025-09-01T09:00:00.000")});
    const QString advanceId = advance(QStringLiteral("c1"), 50000);
    // The number this very millisecond would get is taken: the intake takes the next one up.
    const QString taken = QStringLiteral("EM-") + QString::number(clock_.now().epochMilliseconds()).mid(5);
    escrowOn(1, QStringLiteral("e-old"), QStringLiteral("c1"), 0, 50);
    database().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET receipt_no = ? WHERE id = 'e-old'"), {taken});

    CustomerHazelnutEscrowEntity e = delivery(QStringLiteral("e-new"), QStringLiteral("c1"), QStringLiteral("w-blank"));
    e.receiptNo = QStringLiteral("  ");
    // The price for yield 56 is 89.2857 * 56 / 50, just under 100 lira, so the 500 lira advance
    // takes 5 kg and 0.008 kg remain. The remaining 500 kg set by delivery() play no part: the
    // result starts from the net weight.
    e.netKg = 5.008;
    e.rendiment = 56;
    const EscrowAdvanceSettlementResult result = repository_->addEscrowWithAdvanceSettlement(e, true, 89.2857);
    EXPECT_EQ(result.escrow.receiptNo,
              QStringLiteral("EM-%1").arg(taken.mid(3).toLongLong() + 1, 8, 10, QLatin1Char('0')));
    // What the advance leaves over is a crumb: closed with nothing held, on both files.
    EXPECT_EQ(result.escrow.status, QStringLiteral("closed"));
    EXPECT_DOUBLE_EQ(result.escrow.remainingKg, 0);
    EXPECT_DOUBLE_EQ(result.escrowKg, 0);
    const WarehouseEntity w = *repository_->getWarehouseById(QStringLiteral("w-blank"));
    // An empty warehouse takes over the delivery's yield as it is; its earlier 50 is not mixed in.
    EXPECT_DOUBLE_EQ(w.averageRendiment, 56);
    EXPECT_EQ(w.name, QString());
    EXPECT_EQ(queuedPayload(QStringLiteral("warehouse")).at("name"), isCore() ? "" : "Merkez Depo");
    EXPECT_TRUE(repository_->getActiveCustomerAdvances(QStringLiteral("c1")).empty()) << advanceId.toStdString();
}

TEST_P(HazelnutIntakeTest, RefusalsWriteNothingAndARetriedIntakeAnswersTheStoredOne) {
    seed(QStringLiteral("c1"));
    // With an open advance in place, a refused delivery could also leave an offset behind; the
    // snapshot rules that out.
    advance(QStringLiteral("c1"), 30000);
    const QStringList before = snapshot();
    struct Case {
        std::function<void(CustomerHazelnutEscrowEntity&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[](CustomerHazelnutEscrowEntity& e) { e.warehouseId = QStringLiteral("nope"); }, "Belirtilen depo bulunamadı (ID: nope)."},
        {[](CustomerHazelnutEscrowEntity& e) { e.netKg = 0; }, "Net kilo sıfırdan büyük olmalıdır."},
        {[](CustomerHazelnutEscrowEntity& e) { e.netKg = -3; }, "Net kilo sıfırdan büyük olmalıdır."},
        {[](CustomerHazelnutEscrowEntity& e) { e.netKg = std::nan(""); }, "Net kilo sıfırdan büyük olmalıdır."},
    };
    for (const Case& c : cases) {
        // The same id is used in each round, which works because a refused delivery stores
        // nothing.
        CustomerHazelnutEscrowEntity e = delivery(QStringLiteral("e-x"), QStringLiteral("c1"), QStringLiteral("w1"));
        c.change(e);
        EXPECT_EQ(refusal([&] { repository_->addEscrowWithAdvanceSettlement(e, true, 100.0); }), QString::fromUtf8(c.message));
        EXPECT_EQ(snapshot(), before) << c.message;
    }

    // An intake has no separate operation key: the escrow's own id plays that part. The entity is
    // built once, so the retry sends the same times although the clock has moved.
    const CustomerHazelnutEscrowEntity e = delivery(QStringLiteral("op-intake-1"), QStringLiteral("c1"), QStringLiteral("w1"));
    const EscrowAdvanceSettlementResult first = repository_->addEscrowWithAdvanceSettlement(e, true, 100.0);
    // Without an offset the retry would not show that the payment and the cut are not repeated
    // either.
    ASSERT_TRUE(first.priceCut);
    const QStringList once = snapshot();
    const QString events = ledgerEvents();
    const std::int64_t balance = balanceCents(QStringLiteral("c1"));
    clock_.advanceMilliseconds(1000);
    const EscrowAdvanceSettlementResult again = repository_->addEscrowWithAdvanceSettlement(e, true, 100.0);
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(ledgerEvents(), events);
    EXPECT_EQ(balanceCents(QStringLiteral("c1")), balance);
    EXPECT_EQ(again, first);
}

INSTANTIATE_TEST_SUITE_P(Backends, HazelnutIntakeTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

// Tests the spreading alone, with no database: each row gets its share of the batch's deductions,
// rounded to the kuruş, and the last row gets what is left of them.
TEST(HazelnutPooledSpread, DeductionsFollowTheRowsGrossAndTheLastTakesTheRest) {
    namespace settlement = hazelnut_settlement;
    struct Case {
        std::vector<double> gross;
        double stopajRate;
        double borsaRate;
        std::vector<settlement::PooledShare> shares;
    };
    // In the first case 2% of 1000 is 20. The first two rows round 6.6666 up to 6.67, so the last
    // gets 20 - 13.34 = 6.66, and the nets 32666 + 32666 + 32668 make 98000. Rounding each row
    // alone would withhold 20.01.
    const std::vector<Case> cases = {
        {{333.33, 333.33, 333.34}, 2, 0, {{333.33, 6.67, 0, 32666}, {333.33, 6.67, 0, 32666}, {333.34, 6.66, 0, 32668}}},
        {{6000, 4800}, 2, 0.2, {{6000, 120, 12, 586800}, {4800, 96, 9.6, 469440}}},
        {{500}, 2, 0.2, {{500, 10, 1, 48900}}},
        // Nothing to spread over: every share is 0 and no net goes below it.
        {{0, 0}, 2, 0.2, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        double sum = 0;
        for (double g : c.gross) sum += g;
        // The deductions are worked out once, on the sum, and then spread; the rows' own rounding
        // must not change what the batch withholds.
        const MustahsilCalculation batch = HazelnutCalculator::calculateMustahsilDeductions(sum, c.stopajRate, c.borsaRate);
        const std::vector<settlement::PooledShare> shares = settlement::spreadPooledDeductions(c.gross, batch);
        EXPECT_EQ(shares, c.shares);
        std::int64_t nets = 0;
        for (const settlement::PooledShare& share : shares) nets += share.netCents;
        // The rows' nets add up to the batch's net to the kuruş.
        EXPECT_EQ(nets, SafeMoney::toCents(batch.netAmount));
    }
}

}  // namespace
}  // namespace korvala::testing
