/*
 * Checks that the repository's own reading of instalment rows gives the same entities as the
 * general way through a JSON map. Loosely typed rows go in by plain SQL and are read back twice,
 * once by SELECT * with fromMap() and once by the repository. Both lists are then compared as JSON
 * text, in order, with the same fixed clock behind each.
 */
#include <gtest/gtest.h>

#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/sqlite_installment_repository.h"
#include "platform/uuid.h"
#include "repository_fixture.h"

namespace korvala {
namespace {

class InstallmentRowsTest : public testing::RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        clock_.set(Timestamp::fromLocal(2026, 3, 10, 11, 30));
        repository_ = std::make_unique<SqliteInstallmentRepository>(gateway(), uuids_, clock_);
        addCustomer("c1", "Ayşe");
    }

    ManualClock clock_;
    RandomUuidSource uuids_;
    std::unique_ptr<SqliteInstallmentRepository> repository_;
};

TEST_F(InstallmentRowsTest, ACustomersInstalmentsReadFromTheColumnsAsTheMapFormReadsThem) {
    // Numbers as text and text as numbers, a blob, stamps empty, epoch or not a time: as a pull may store them.
    const char* const rows[] = {
        ("'i1', 'p1', 'c1', 1, 100.5, 0, '2026-01-31', 'pending', NULL, NULL, '2026-01-01T10:00:00.000', "
         "'2026-01-02T10:00:00.000', 0"),
        "'i2', 'p1', 'c1', '3', '12,5', '3.25', '2026-02-28', 7, '', 42, '', 'x', '1'",
        "'i3', 'p1', 'c1', 2.7, 7, x'00ff', '2026-03-31', 'paid', 1738400000000, 'f9', 1738400000, '', 2",
        "'i4', 'p2', 'c1', 'iki', 1e3, -0.5, '2026-03-31', 'PAID', 'not a time', '', '2026-01-05', '2026-01-05', 'no'",
    };
    // The values are spliced in as SQL and not bound, because the quotes and the x'' form decide
    // whether SQLite receives text, a number or a blob.
    for (const char* row : rows) {
        db().exec(QStringLiteral("INSERT INTO customer_installments (id, plan_id, customer_id, installment_no, amount, "
                                 "paid_amount, due_date, status, paid_at, financial_transaction_id, created_at, updated_at, "
                                 "is_synced) VALUES (%1)")
                      .arg(QString::fromUtf8(row)));
    }
    std::vector<std::string> expected;
    // The order must be the repository's own, as the lists are compared place by place. i3 and i4
    // share a due date, so the instalment number decides: SQLite sorts the number 2.7 before the
    // text 'iki'.
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT * FROM customer_installments WHERE customer_id = 'c1' "
                                                          "AND is_deleted = 0 ORDER BY due_date ASC, installment_no ASC"))) {
        expected.push_back(CustomerInstallmentEntity::fromMap(sql_text::rowToJson(row), clock_).toMap().dump());
    }
    std::vector<std::string> read;
    for (const CustomerInstallmentEntity& installment : repository_->getInstallmentsForCustomer(QStringLiteral("c1"))) {
        read.push_back(installment.toMap().dump());
    }
    // Two empty lists would be equal as well, so the count is fixed first.
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace korvala
