/*
 * Checks the aging summary and the full report against SQLite data, once in the legacy layout and
 * once in the core one. The fixture hides the layout behind owe() and shop(), so a test body
 * writes debts and breaks tables the same way on both. The service is read from the container
 * before the debts are written, so its answers must include rows added later.
 */
#include <gtest/gtest.h>

#include "providers/report_providers.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {
namespace {

// The service as the container builds it, on either file.
class ReportServiceTest : public ListContainerTest {
protected:
    // A debt is a negative balance: 1000 cents become -1000 in the core balance_cents and -10.0 in
    // the legacy balance. The id serves as the name too.
    void owe(const QString& id, std::int64_t cents) {
        if (isCore()) {
            core_->targetDb()->execute(
                QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES (?, ?, ?, 0)"), {id, id, -cents});
        } else {
            db().execute(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES (?, ?, ?, "
                                        "'2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                         {id, id, -cents / 100.0});
        }
    }
    SqliteConnection& shop() { return isCore() ? *core_->targetDb() : db(); }
};

TEST_P(ReportServiceTest, TheAgingSummaryAddsEveryDebtor) {
    const std::shared_ptr<ReportService> reports = container().read(reportServiceProvider);
    ASSERT_TRUE(reports);
    const AgingSummary none = reports->getAgingSummary();
    EXPECT_EQ(none.debtorCount, 0);
    EXPECT_EQ(none.total0to30, MoneyCents::zero);
    owe(QStringLiteral("a"), 1000);
    owe(QStringLiteral("b"), 2000);
    owe(QStringLiteral("c"), 3000);
    const AgingSummary three = reports->getAgingSummary();
    EXPECT_EQ(three.debtorCount, 3);
    EXPECT_EQ(three.total0to30, MoneyCents(6000));
    EXPECT_EQ(three.totalOver90, MoneyCents::zero);
}

TEST_P(ReportServiceTest, AFullLoadFailsWholeWhenOneReadFails) {
    const std::shared_ptr<ReportService> reports = container().read(reportServiceProvider);
    const DateRange march = DateRange::custom(QDate(2025, 3, 1), QDate(2025, 3, 31));
    owe(QStringLiteral("a"), 1000);
    const FullReportData data = reports->getFullReport(march);
    EXPECT_EQ(data.aging.size(), 1u);
    EXPECT_TRUE(data.categories.empty());
    // With foreign keys on, SQLite deletes a table's rows before dropping it and checks the
    // references, so the drop itself could fail before the report is read.
    shop().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    shop().execute(QStringLiteral("DROP TABLE order_items"));
    EXPECT_ANY_THROW(reports->getFullReport(march));
}

INSTANTIATE_TEST_SUITE_P(Files, ReportServiceTest, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
