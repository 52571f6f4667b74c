/*
 * Covers the value rules beneath the migration and the audit that runs ahead of it. Amount and
 * time conversion are called directly with tables of inputs, and the report is filled by hand to
 * check its text. The audit tests prepare legacy databases and compare the issues that inspect()
 * returns. The last test then runs migrate() on the same data to show that these issues block the
 * run and are repeated in its error message.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core_next/infrastructure/migration/cutover_source_audit.h"
#include "core_next/infrastructure/migration/migration_bridge_support.h"
#include "migration_fixture.h"

namespace korvala {
namespace {

// Amounts come as lira in a double and may have a shadow copy in kuruş. Lira wins whenever it
// rounds to something other than zero; otherwise the shadow is used, and without either the result
// is 0.
TEST(MigrationAmounts, LiraIsAuthoritativeAndTheShadowOnlyFillsIn) {
    struct Case {
        const char* name;
        std::optional<double> lira;
        std::optional<double> minor;
        std::int64_t expected;
    };
    // 0.125 lira is 12.5 kuruş and rounds to 13. In double precision 1.005 * 100 lies just below
    // 100.5 and so gives 100. 0.004 lira rounds to 0, which hands over to the shadow. The shadow
    // is already in kuruş and is cut, not rounded: 250.9 becomes 250.
    const Case cases[] = {
        {"half a kuruş rounds away from zero", 0.125, std::nullopt, 13},
        {"negative half rounds away from zero", -0.125, std::nullopt, -13},
        {"product formed in double precision", 1.005, std::nullopt, 100},
        {"zero lira takes the shadow", 0.0, 500, 500},
        {"lira below half a kuruş takes the shadow", 0.004, 500, 500},
        {"disagreeing shadow loses to lira", 5.00, 499, 500},
        {"absent lira takes the shadow", std::nullopt, 250, 250},
        {"shadow fraction is dropped", std::nullopt, 250.9, 250},
        {"both zero", std::nullopt, 0, 0},
        {"nothing at all", std::nullopt, std::nullopt, 0},
        {"zero shadow keeps lira", 12.34, 0, 1234},
        {"not a number in the shadow", 7.5, std::nan(""), 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MigrationBridgeEngine::resolveAmountCents(c.lira, c.minor), c.expected);
    }
    // Lira is 0.0 so that the shadow is consulted at all, and 1e19 exceeds the largest 64-bit
    // integer, about 9.22e18.
    EXPECT_THROW(MigrationBridgeEngine::resolveAmountCents(0.0, 1e19), ArgumentError);
}

// Runs each value through both readers. epochMs accepts integers and text and otherwise returns
// the fallback; isoEpochMs accepts text alone and otherwise returns nothing.
TEST(MigrationTimes, LegacyTimesAreEpochMillisecondsOrLocalText) {
    // Equals none of the other expected times, so a result of 42 shows that the fallback was
    // taken.
    constexpr std::int64_t fallback = 42;
    struct Case {
        const char* name;
        SqliteValue value;
        std::int64_t expected;
        std::optional<std::int64_t> asIsoText;  // instalment columns read text only
    };
    const std::int64_t lateEvening = Timestamp::fromLocal(2026, 3, 1, 23, 30).epochMilliseconds();
    const std::int64_t afterMidnight = Timestamp::fromLocal(2026, 3, 2, 0, 30).epochMilliseconds();
    // The text with a zone, 20:30Z, is expected to equal 23:30 local time, which holds where local
    // time is UTC+3. The real number 1.7e12 has the size of an epoch value but is still rejected,
    // because the stored type decides.
    const Case cases[] = {
        {"integer is already epoch ms", std::int64_t{1'700'000'000'123}, 1'700'000'000'123, std::nullopt},
        {"local text late in the evening", QStringLiteral("2026-03-01T23:30:00.000"), lateEvening, lateEvening},
        {"local text after midnight with a space", QStringLiteral("2026-03-02 00:30"), afterMidnight, afterMidnight},
        {"text with a zone", QStringLiteral("2026-03-01T20:30:00Z"), lateEvening, lateEvening},
        {"unreadable text", QStringLiteral("yarın"), fallback, std::nullopt},
        {"a real number", 1.7e12, fallback, std::nullopt},
        {"no value", SqliteValue(), fallback, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteRow row;
        row.append(QStringLiteral("at"), c.value);
        EXPECT_EQ(migration_bridge::epochMs(row, QStringLiteral("at"), fallback), c.expected);
        EXPECT_EQ(migration_bridge::isoEpochMs(row, QStringLiteral("at")), c.asIsoText);
    }
}

// Gives each count a different value, so that swapped fields would show up in the text. The number
// after "Sapmalar" is the length of the discrepancy list.
TEST(MigrationReportText, ShowsEveryCountAndNeverTheError) {
    MigrationReport report;
    report.productCount = 3;
    report.customerCount = 2;
    // The id contains "%2", which chained QString::arg calls would take for a placeholder and
    // overwrite with a later value. The last number is the stale amount minus the authoritative
    // one, 1249 - 1250 = -1.
    report.customerDiscrepancies = {{QStringLiteral("c%2"), 1250, 1249, -1}};
    report.saleCount = 4;
    report.saleItemCount = 5;
    report.ledgerEntryCount = 6;
    report.cashMovementCount = 7;
    report.orderCount = 8;
    report.instalmentCount = 9;
    report.auditEventCount = 10;
    report.categoryCount = 11;
    report.userCount = 12;
    report.outboxEventCount = 13;
    report.elapsedMilliseconds = 1500;
    // Must not appear in the text below, which merely says that the run did not succeed.
    report.errorMessage = QStringLiteral("Bad state: gizli ayrıntı");
    EXPECT_EQ(report.toString(),
              "MigrationReport(Ürünler: 3, Cariler: 2 (Sapmalar: 1), Satışlar: 4, Kalemler: 5, Defter: 6, "
              "KasaHareket: 7, Siparişler: 8, Taksitler: 9, Audit: 10, Kategoriler: 11, Kullanıcılar: 12, "
              "Outbox: 13, Süre: 1500ms, Başarılı: false)");
    EXPECT_EQ(report.customerDiscrepancies[0].toString(), "CustomerDiscrepancy(ID: c%2, Yetkili: 1250, BayatMinor: 1249, Fark: -1)");
}

class CutoverSourceAuditTest : public testing::MigrationTest {};

// Tables or columns the audit looks for may be missing, as in this bare file, and that alone is no
// issue. The fixture's untouched legacy database has none either.
TEST_F(CutoverSourceAuditTest, CleanFileWithoutSyncTablesOrShadowColumnsHasNoIssue) {
    SqliteConnection bare(file(QStringLiteral("bare.db")));
    bare.exec(QStringLiteral("CREATE TABLE customers (id TEXT, balance REAL); INSERT INTO customers VALUES ('c1', 12.34);"));
    EXPECT_TRUE(CutoverSourceAudit::inspect(bare).empty());
    EXPECT_TRUE(CutoverSourceAudit::inspect(db()).empty());
}

// Issues come in a fixed order: unresolved sync events first, then amounts whose lira and shadow
// values disagree, with one entry per table and column.
TEST_F(CutoverSourceAuditTest, NamesEachTableWithItsCountInOrder) {
    for (int i = 0; i < 3; ++i) {
        legacy(QStringLiteral("INSERT INTO sync_quarantine_v4 (source, entity_type, error_message, quarantined_at) "
                              "VALUES ('pull', 'sale', 'bozuk', '2026-03-01T10:00:00.000')"));
    }
    for (const char* id : {"m1", "m2", "m3"}) {
        legacy(QStringLiteral("INSERT INTO sync_conflicts_v4 (mutation_id, entity_type, entity_id, server_revision, "
                              "detected_at, resolved_at) VALUES (?, 'sale', 's', 4, '2026-03-01', ?)"),
               {QString::fromLatin1(id), QString::fromLatin1(id) == u"m3" ? SqliteValue(QStringLiteral("2026-03-02")) : SqliteValue()});
    }
    addCustomer(QStringLiteral("c1"), QStringLiteral("Ayşe"));
    addCustomer(QStringLiteral("c2"), QStringLiteral("Mehmet"));
    // 12.34 lira is 1234 kuruş, so a shadow of 1233 is a conflict. The shadow of 0 on c2 counts as
    // not filled in, which leaves one ambiguous customer.
    legacy(QStringLiteral("UPDATE customers SET balance = 12.34, balance_minor = 1233 WHERE id = 'c1'"));
    legacy(QStringLiteral("UPDATE customers SET balance = 12.34, balance_minor = 0 WHERE id = 'c2'"));
    saleRow(QStringLiteral("s1"), 10, 10);
    legacy(QStringLiteral("UPDATE sales SET paid_amount_minor = 999 WHERE id = 's1'"));
    posting(QStringLiteral("f1"), QStringLiteral("payment"), QString(), 5, 5, 0);
    legacy(QStringLiteral("UPDATE financial_transactions SET paid_amount_minor = 1 WHERE id = 'f1'"));

    QStringList texts;
    for (const CutoverSourceIssue& issue : CutoverSourceAudit::inspect(db())) texts << issue.toString();
    EXPECT_EQ(texts, QStringList({"unresolved_source_events (sync_quarantine_v4: 3)",
                                  "unresolved_source_events (sync_conflicts_v4: 2)", "ambiguous_money:balance (customers: 1)",
                                  "ambiguous_money:paid_amount (sales: 1)",
                                  "ambiguous_money:paid_amount (financial_transactions: 1)"}));

    const MigrationReport report = migrate();
    EXPECT_FALSE(report.isSuccess);
    EXPECT_EQ(report.errorMessage.value_or(QString()),
              "Bad state: Kaynak veri uzlaştırılmadan geçiş yapılamaz: " + texts.join(QStringLiteral("; ")));
    // The audit findings stop the run before any migrated row remains in core.
    EXPECT_EQ(migratedRowCount(), 0);
}

}  // namespace
}  // namespace korvala
