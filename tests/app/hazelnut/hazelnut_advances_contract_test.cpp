/*
 * Records hazelnut advances through the repository and checks what reaches the database, on the
 * legacy and the core store alike. Each test runs once per backend, and isCore() picks the tables
 * and columns to look at where the two stores keep the same facts in different shapes. Tests
 * mostly write through record(), which also moves the shared clock, and read through open(), which
 * shows what payments and the debt cap leave of c1's advances. The last test reads the same list
 * through the providers.
 */
#include "hazelnut_write_fixture.h"

#include "domain/services/hazelnut_advance_ledger_helper.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "domain/utils/safe_money.h"
#include "platform/state/provider_container.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/hazelnut_providers.h"

namespace korvala::testing {
namespace {

class HazelnutAdvancesTest : public HazelnutWritesTest {
protected:
    // Price, discount, commitment, notes and operation key stay unset; a test that needs them, or
    // another customer, changes the returned request.
    HazelnutAdvanceRequest advance(HazelnutAdvanceType type, std::int64_t cents, const QString& method) {
        HazelnutAdvanceRequest r;
        r.advanceType = type;
        r.amount = MoneyCents(cents);
        r.customerId = QStringLiteral("c1");
        r.customerName = QStringLiteral("Hüseyin Çelik");
        r.paymentMethod = method;
        r.season = QStringLiteral("2025");
        return r;
    }
    // The clock moves a minute after the write, so the row carries the time from before the call
    // and successive advances have a clear oldest one. When the write throws, the clock stays
    // where it was.
    QString record(const HazelnutAdvanceRequest& r) {
        const QString id = repository_->recordAdvancePayment(r);
        clock_.advanceMilliseconds(60'000);
        return id;
    }
    // Gives "id=kuruş" strings in the order the repository lists them, so one comparison covers
    // ids, amounts and order.
    QStringList open() {
        QStringList out;
        for (const HazelnutAdvanceSummary& s : repository_->getActiveCustomerAdvances(QStringLiteral("c1")))
            out << QStringLiteral("%1=%2").arg(s.id).arg(SafeMoney::toCents(s.remainingAmount));
        return out;
    }
};

TEST_P(HazelnutAdvancesTest, AnAdvanceIsOneLedgerDebtWithItsTermsAndTheCashOfTheTill) {
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    // The blanks and the capital are deliberate input: the method must count as cash, yet the
    // stored terms keep it exactly as typed.
    HazelnutAdvanceRequest r = advance(HazelnutAdvanceType::fixedKg, 100000, QStringLiteral(" Nakit "));
    r.fixedPricePerKg = 125.5;
    r.notes = QStringLiteral("tarla başı");
    // Has to be read before record(), which moves the clock on.
    const Timestamp at = clock_.now();
    const QString id = record(r);

    // The weight is derived, since no commitment is set: 1000 lira / 125.5 lira per kg = 7.968 kg.
    const QString description = QStringLiteral("Sabit Fiyatlı Fındık Avansı (7,968 kg @ 125,5 ₺/kg)");
    // The object is left without its closing brace because the checks below append the description
    // key and then close it.
    const QString terms = QStringLiteral(
        R"({"source":"hazelnut_advance","advance_type":"fixed_kg","fixed_price_per_kg":125.5,"discount_per_kg":0.0,)"
        R"("commitment_kg":0.0,"season":"2025","payment_method":" Nakit ","notes":"tarla başı")");
    // Debt is a negative balance on both stores.
    EXPECT_EQ(balanceCents(QStringLiteral("c1")), -100000);
    if (isCore()) {
        const auto row = database().queryOne(QStringLiteral("SELECT * FROM ledger_entries WHERE id = ?"), {id});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->textOr(QStringLiteral("entry_type")), QStringLiteral("DEBIT"));
        EXPECT_EQ(row->int64Or(QStringLiteral("amount_cents"), 0), 100000);
        // The core row has its terms inside the description, behind " | META:", while the legacy
        // row keeps them in a metadata column of its own.
        EXPECT_EQ(row->textOr(QStringLiteral("description")),
                  description + QStringLiteral(" | META:") + terms + QStringLiteral(R"(,"description":")") + description +
                      QStringLiteral("\"}"));
        EXPECT_EQ(row->int64Or(QStringLiteral("created_at"), 0), at.epochMilliseconds());
        EXPECT_EQ(ledgerEvents(), QStringLiteral("financial_transaction,cash_expense"));
        const auto drawer = database().queryOne(QStringLiteral("SELECT amount_cents, description FROM cash_transactions"));
        ASSERT_TRUE(drawer);
        EXPECT_EQ(drawer->int64Or(QStringLiteral("amount_cents"), 0), 100000);
        EXPECT_EQ(queued(), QStringLiteral("cash_expense"));
    } else {
        const auto row = database().queryOne(QStringLiteral("SELECT * FROM financial_transactions WHERE id = ?"), {id});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->textOr(QStringLiteral("type")), QStringLiteral("manual_debt"));
        EXPECT_EQ(row->int64Or(QStringLiteral("amount_minor"), 0), 100000);
        EXPECT_EQ(row->int64Or(QStringLiteral("debt_amount_minor"), 0), 100000);
        // The fallback of -1 differs from the expected 0, so a missing value cannot pass as
        // nothing paid. The is_synced check below uses 1 for the same reason.
        EXPECT_EQ(row->int64Or(QStringLiteral("paid_amount_minor"), -1), 0);
        EXPECT_EQ(row->textOr(QStringLiteral("reference_id")), id);
        EXPECT_EQ(row->textOr(QStringLiteral("description")), description);
        EXPECT_EQ(row->textOr(QStringLiteral("metadata")),
                  terms + QStringLiteral(R"(,"description":")") + description + QStringLiteral("\"}"));
        EXPECT_EQ(row->textOr(QStringLiteral("created_at")), at.toLocalIso());
        EXPECT_EQ(row->int64Or(QStringLiteral("logical_clock"), 0), 1);
        EXPECT_EQ(row->textOr(QStringLiteral("device_id")), QStringLiteral("local-device"));
        EXPECT_EQ(row->int64Or(QStringLiteral("is_synced"), 1), 0);
        EXPECT_EQ(queued(), QStringLiteral("financial_transaction,cash_expense"));
        // The queued payload states the time in UTC, whereas the row itself holds local time.
        EXPECT_EQ(queuedPayload(QStringLiteral("financial_transaction")).at("created_at"), toStd(at.toUtcIso()));
    }
    // Both tills book the cash of an advance paid "nakit".
    const auto expense = database().queryOne(QStringLiteral("SELECT * FROM cash_expenses"));
    ASSERT_TRUE(expense);
    EXPECT_EQ(expense->textOr(QStringLiteral("category")), QStringLiteral("Fındık Avansı"));
    EXPECT_EQ(expense->textOr(QStringLiteral("description")), QStringLiteral("Fındık Karşılığı Avans Ödemesi - Hüseyin Çelik"));
    const Json payload = queuedPayload(QStringLiteral("cash_expense"));
    // The queued payload carries lira, not kuruş.
    EXPECT_DOUBLE_EQ(payload.at("amount").get<double>(), 1000.0);

    // Reads the advance back through the repository, which proves that the terms survive the
    // store's own format, down to the blanks around the payment method.
    const auto listed = repository_->getActiveCustomerAdvances(QStringLiteral("c1"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, id);
    EXPECT_EQ(listed[0].type, HazelnutAdvanceType::fixedKg);
    EXPECT_DOUBLE_EQ(listed[0].remainingAmount, 1000.0);
    EXPECT_DOUBLE_EQ(listed[0].fixedPricePerKg, 125.5);
    EXPECT_EQ(listed[0].paymentMethod, QStringLiteral(" Nakit "));
    EXPECT_EQ(listed[0].createdAt.epochMilliseconds(), at.epochMilliseconds());
}

TEST_P(HazelnutAdvancesTest, ThePayersClockAndTheRefusals) {
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    customer(QStringLiteral("c2"), QStringLiteral("Şükrü Öz"));
    HazelnutAdvanceRequest other = advance(HazelnutAdvanceType::freeTl, 5000, QStringLiteral("bank"));
    other.customerId = QStringLiteral("c2");
    // Two advances of another customer come first, so a clock that counted across customers would
    // give c1's first row 3 instead of 1.
    record(other);
    record(other);
    const QString first = record(advance(HazelnutAdvanceType::freeTl, 5000, QStringLiteral("bank")));
    if (!isCore()) {
        // The clock counts the producer's own rows.
        EXPECT_EQ(database().queryInt64(QStringLiteral("SELECT logical_clock FROM financial_transactions WHERE id = ?"), {first}), 1);
    }
    EXPECT_EQ(count(QStringLiteral("cash_expenses")), 0);  // paid by bank: no till cash

    // Taken before the refused calls; the comparison after them shows that a refusal leaves
    // nothing half written.
    const QStringList before = snapshot();
    const QString text = QStringLiteral("Finansal kayıt tutarları pozitif ve senkronize edilebilir olmalıdır.");
    // Zero is refused with the same text as a negative amount.
    for (std::int64_t cents : {0, -100}) {
        EXPECT_EQ(refusal([&] { record(advance(HazelnutAdvanceType::freeTl, cents, QStringLiteral("cash"))); }), text) << cents;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_P(HazelnutAdvancesTest, TheSameOperationKeyPaysOnce) {
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    HazelnutAdvanceRequest r = advance(HazelnutAdvanceType::freeTl, 250000, QStringLiteral("cash"));
    // The key becomes the id of the advance, which is how a repeat can be recognised.
    r.operationKey = QStringLiteral("op-advance-1");
    EXPECT_EQ(record(r), QStringLiteral("op-advance-1"));
    const QStringList once = snapshot();
    const QString events = ledgerEvents();
    // The repeat comes a minute later on the test clock and must still return the same id without
    // adding a row, an event or any debt.
    EXPECT_EQ(record(r), QStringLiteral("op-advance-1"));
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(ledgerEvents(), events);
    EXPECT_EQ(balanceCents(QStringLiteral("c1")), -250000);
    EXPECT_EQ(open(), QStringList{"op-advance-1=250000"});
}

TEST_P(HazelnutAdvancesTest, ListingReplaysTheLedgerAndATypedTagPaysNoAdvance) {
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    const QString free = record(advance(HazelnutAdvanceType::freeTl, 100000, QStringLiteral("bank")));
    HazelnutAdvanceRequest fixedTerms = advance(HazelnutAdvanceType::fixedKg, 50000, QStringLiteral("bank"));
    fixedTerms.fixedPricePerKg = 130;
    const QString fixed = record(fixedTerms);
    // A manual debt whose note has the word, and a collection whose note carries a tag for the
    // fixed advance: neither is the trade's.
    ledgerEntry(QStringLiteral("d-typed"), QStringLiteral("manual_debt"), QStringLiteral("c1"), 200,
                QStringLiteral(R"(borç "source":"hazelnut_advance" hazelnut_advance)"));
    ledgerEntry(QStringLiteral("p-typed"), QStringLiteral("collection"), QStringLiteral("c1"), 400,
                QStringLiteral("Tahsilat [adv:%1=40000] hazelnut_advance").arg(fixed));
    // 100000 + 50000 of advances and 20000 of typed debt, less the collection of 40000, leave
    // 130000 owed.
    EXPECT_EQ(balanceCents(QStringLiteral("c1")), -130000);
    // The collection paid the oldest debt, the free advance; the fixed one stays whole.
    EXPECT_EQ(open(), (QStringList{QStringLiteral("%1=60000").arg(free), QStringLiteral("%1=50000").arg(fixed)}));

    // A payment the trade wrote names the advance it pays.
    const Json tagged = Json::parse(QStringLiteral(R"({"source":"hazelnut_direct_purchase","settled_advances":[{"id":"%1","amount_cents":30000}]})")
                                        .arg(fixed)
                                        .toStdString());
    // The stores mark a trade payment differently. Core is given notes that start with the trade's
    // own wording and carry the tag; legacy is given metadata with a source and a settled_advances
    // list. Either way 300 lira must go to the fixed advance.
    if (isCore()) {
        FinancialTransactionEntity entry;
        entry.id = QStringLiteral("p-trade");
        entry.type = QStringLiteral("payment");
        entry.customerId = QStringLiteral("c1");
        entry.amount = entry.paidAmount = 300;
        entry.createdAt = clock_.now();
        Json metadata = Json::object();
        metadata["notes"] = toStd(QStringLiteral("Doğrudan Fındık Alımı (Cariye Alacak) - 1.0 kg (50.0 R) [adv:%1=30000]").arg(fixed));
        entry.metadata = metadata;
        ledger_->create(entry);
    } else {
        FinancialTransactionEntity entry;
        entry.id = QStringLiteral("p-trade");
        entry.type = QStringLiteral("payment");
        entry.customerId = QStringLiteral("c1");
        entry.amount = entry.paidAmount = 300;
        entry.createdAt = clock_.now();
        entry.metadata = tagged;
        ledger_->create(entry);
    }
    // The 30000 lower the fixed advance from 50000 to 20000 while the older free one keeps its
    // 60000. Had the tag been ignored, oldest-first order would have taken them from the free one.
    EXPECT_EQ(open(), (QStringList{QStringLiteral("%1=60000").arg(free), QStringLiteral("%1=20000").arg(fixed)}));
}

TEST_P(HazelnutAdvancesTest, TheDebtCapsAdvancesOtherThanFixedPrice) {
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    const QString free = record(advance(HazelnutAdvanceType::freeTl, 100000, QStringLiteral("bank")));
    EXPECT_EQ(open(), QStringList{QStringLiteral("%1=100000").arg(free)});
    // The balance the file keeps caps what is listed: a credit written straight to the
    // producer's balance leaves 400 lira of debt.
    if (isCore()) {
        // The update bypasses the ledger, so a replay alone would still give 100000 and the lower
        // figure can come just from the cap. This column holds kuruş, the legacy balance below
        // holds lira.
        database().execute(QStringLiteral("UPDATE customers SET balance_cents = -40000 WHERE id = 'c1'"));
    } else {
        database().execute(QStringLiteral("UPDATE customers SET balance = -400 WHERE id = 'c1'"));
    }
    EXPECT_EQ(open(), QStringList{QStringLiteral("%1=40000").arg(free)});
    if (isCore()) {
        database().execute(QStringLiteral("UPDATE customers SET balance_cents = 0 WHERE id = 'c1'"));
    } else {
        database().execute(QStringLiteral("UPDATE customers SET balance = 0 WHERE id = 'c1'"));
    }
    // With no debt left a free advance disappears from the list altogether, and an unknown
    // customer gives an empty list rather than an error.
    EXPECT_TRUE(open().isEmpty());
    EXPECT_TRUE(repository_->getActiveCustomerAdvances(QStringLiteral("nobody")).empty());
}

// The screens read a producer's open advances through the provider of the serving store; a new
// advance shows once the member is read again.
TEST_P(HazelnutAdvancesTest, TheProviderListsTheServingStoresOpenAdvances) {
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    const QString first = record(advance(HazelnutAdvanceType::freeTl, 100000, QStringLiteral("bank")));
    std::vector<ProviderOverride> overrides = servingStoreOverrides();
    ProviderContainer container(std::move(overrides));
    const auto listed = container.read(customerActiveAdvancesProvider.of(QStringLiteral("c1")));
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().id, first);

    // Writes through the container's repository, so the advance lands in the store the provider
    // reads.
    container.read(hazelnutRepositoryProvider)->recordAdvancePayment(advance(HazelnutAdvanceType::freeTl, 5000, QStringLiteral("bank")));
    // Still 1: the container hands back the list it has cached, and recording an advance does not
    // refresh it.
    EXPECT_EQ(container.read(customerActiveAdvancesProvider.of(QStringLiteral("c1")))->size(), 1u);
    // The name includes the customer id in brackets, so one member of the family is dropped; the
    // returned 1 confirms that it was found. The next read then runs the query again and sees both
    // advances.
    EXPECT_EQ(container.invalidateByName(QStringLiteral("customerActiveAdvancesProvider(c1)")), 1);
    EXPECT_EQ(container.read(customerActiveAdvancesProvider.of(QStringLiteral("c1")))->size(), 2u);
}

// Without this line the parameterised tests above would have no backend to run on; backendName
// supplies the suffix that tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutAdvancesTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
