#include "hazelnut_write_fixture.h"

#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"
#include "infrastructure/repositories/sqlite_dashboard_repository.h"

namespace korvala::testing {
namespace {

class HazelnutHomeFiguresTest : public HazelnutWritesTest {
protected:
    MoneyCents collectedToday() {
        if (isCore()) return CoreNextDashboardRepository(context_).getTodaySummary().collected;
        return SqliteDashboardRepository(*gateway_, clock_).getTodaySummary().collected;
    }
    static EscrowPriceCutRequest cut(const QString& escrowId, const QString& type) {
        EscrowPriceCutRequest r;
        r.escrowId = escrowId;
        r.customerName = QStringLiteral("Hüseyin Çelik");
        r.settlementType = type;
        r.basePrice50 = 100;
        r.cutKg = 10;
        return r;
    }
};

// What the producer is owed for his nuts, or what pays off his debt with them, is no money taken
// into the till: the home's takings count the real collection only, on both files.
TEST_P(HazelnutHomeFiguresTest, TheProducersNutCreditIsNoMoneyTakenIn) {
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    customer(QStringLiteral("c2"), QStringLiteral("Ayşe Kaya"));
    warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 300, 50);
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 150, 50);
    escrow(QStringLiteral("e2"), QStringLiteral("c2"), QStringLiteral("w1"), 150, 50);
    ledgerEntry(QStringLiteral("debt-c2"), QStringLiteral("manual_debt"), QStringLiteral("c2"), 300, QStringLiteral("Gübre"));
    ledgerEntry(QStringLiteral("paid-c2"), QStringLiteral("collection"), QStringLiteral("c2"), 50, QStringLiteral("Nakit"));
    ASSERT_EQ(collectedToday(), MoneyCents(5000));

    repository_->cutEscrowPrice(cut(QStringLiteral("e1"), QStringLiteral("ACCOUNT_CREDIT")));
    repository_->cutEscrowPrice(cut(QStringLiteral("e2"), QStringLiteral("OFFSET_DEBT")));
    EXPECT_EQ(balanceCents(QStringLiteral("c1")), 100000);
    EXPECT_EQ(balanceCents(QStringLiteral("c2")), 0);  // 250 lira of debt paid off, 750 from the till
    EXPECT_EQ(collectedToday(), MoneyCents(5000));
}

INSTANTIATE_TEST_SUITE_P(Backends, HazelnutHomeFiguresTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
