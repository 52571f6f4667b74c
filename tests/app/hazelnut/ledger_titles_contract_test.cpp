/*
 * Proves that customer_ledger::rowTitle gives a customer's ledger lines the same titles on the
 * legacy file and on the core file. The test writes five plain entries through the ledger and one
 * price cut through the hazelnut repository, reads them all back by customer and compares the
 * titles. Both backends run against the same expected words, and that is what makes the two files
 * agree.
 */
#include "hazelnut_write_fixture.h"

#include "presentation/controllers/customer_ledger_view.h"

namespace korvala::testing {
namespace {

class LedgerTitlesTest : public HazelnutWritesTest {};

// A shop reads the same words in a customer's ledger before and after its move to the core
// file: lines without a text of their own take their title from the one table.
TEST_P(LedgerTitlesTest, EachLineReadsTheSameOnBothFiles) {
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 100, 50);
    // The cut below needs an escrow with kilos left. This one has 100, of which 10 are cut.
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 100, 50);
    struct Line {
        const char* id;
        const char* type;
        double amount, paid, debt;
        const char* title;
    };
    // The title of a sale hangs on its open debt, not on whether something was paid: 40 paid out
    // of 100 still leaves 60 and reads as a credit sale, while 80 out of 80 reads as a cash sale.
    const std::vector<Line> lines{
        {"a-on-account", "sale", 100, 0, 100, "Vadeli Satış"},
        {"b-part-paid", "sale", 100, 40, 60, "Vadeli Satış"},
        {"c-paid", "sale", 80, 80, 0, "Peşin Satış"},
        {"d-debt", "manual_debt", 30, 0, 30, "Elle Eklenen Borç"},
        {"e-collection", "collection", 20, 20, 0, "Tahsilat"},
    };
    for (const Line& line : lines) {
        FinancialTransactionEntity entry;
        entry.id = QString::fromLatin1(line.id);
        entry.type = QString::fromLatin1(line.type);
        entry.customerId = QStringLiteral("c1");
        entry.amount = line.amount;
        entry.paidAmount = line.paid;
        entry.debtAmount = line.debt;
        entry.paymentMethod = line.debt > 0 ? QStringLiteral("debt") : QStringLiteral("cash");
        entry.createdAt = clock_.now();
        ledger_->create(entry);
        clock_.advanceMilliseconds(60'000);
    }
    EscrowPriceCutRequest cut;
    cut.escrowId = QStringLiteral("e1");
    cut.customerName = QStringLiteral("Hüseyin Çelik");
    // This settlement books the value of the cut to the customer's account, which gives the ledger
    // the sixth line.
    cut.settlementType = QStringLiteral("ACCOUNT_CREDIT");
    cut.basePrice50 = 100;
    cut.cutKg = 10;
    const HazelnutPriceCutEntity stored = repository_->cutEscrowPrice(cut);

    // Keyed by row id, so the order in which the ledger returns its rows plays no part. A row that
    // is missing yields an empty title and fails the comparison.
    std::map<QString, QString> titles;
    for (const FinancialTransactionEntity& row : ledger_->getByCustomerId(QStringLiteral("c1"))) {
        titles[row.id] = customer_ledger::rowTitle(row);
    }
    for (const Line& line : lines) EXPECT_EQ(titles[QString::fromLatin1(line.id)], QString::fromUtf8(line.title)) << line.id;
    // The id is optional and is dereferenced in the next line, so the test stops here if the cut
    // left no ledger row.
    ASSERT_TRUE(stored.financialTransactionId);
    // The figures come from the data above: 10.0 kg is the cut and 50.0 the yield of the escrow.
    EXPECT_EQ(titles[*stored.financialTransactionId], QStringLiteral("Fındık Fiyat Kesimi (Cariye Alacak) - 10.0 kg (50.0 Randıman)"));
}

INSTANTIATE_TEST_SUITE_P(Backends, LedgerTitlesTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
