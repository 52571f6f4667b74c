/*
 * Checks that the legacy and the core sale repository read the same sales alike, and that they
 * part ways on writing. store() hides the difference in seeding: it goes through create() on the
 * legacy side and inserts the rows by SQL on the core side. ReadsAgree then queries three sales at
 * chosen times through the common interface, while the second test covers the writes.
 */
#include <gtest/gtest.h>

#include "contract_fixture.h"
#include "core_next/infrastructure/repositories/core_next_sale_repository.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

// The sale reads agree; the writes do not: the core history is written only by the checkout
// and refund use cases, so the core side is seeded with the rows a checkout leaves.
class SaleContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextSaleRepository>(context_);
        } else {
            // Only the legacy product is seeded here; for the core side store() inserts it along
            // with the first sale.
            repository_ = std::make_unique<SqliteSaleRepository>(*gateway_, clock_);
            db().exec(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES "
                                     "('8690000000011', 'Çay', 10, 50, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000');"));
        }
    }
    void TearDown() override {
        repository_.reset();
        ContractTest::TearDown();
    }
    // Stores one cash sale of a single product at 10.00. The total is kept in cents: a quantity of
    // 2 gives 2000, which the core row takes as it is and the legacy entity as 20.0. The cast cuts
    // off fractions of a cent, which does not matter for the whole quantities used here.
    void store(const QString& id, Timestamp at, double quantity, const QString& key) {
        const std::int64_t total = static_cast<std::int64_t>(quantity * 1000);
        if (!isCore()) {
            SaleEntity sale;
            sale.id = id;
            sale.totalAmount = total / 100.0;
            sale.paidAmount = total / 100.0;
            sale.createdAt = at;
            sale.idempotencyKey = key;
            sale.items = {Json{{"product_id", "8690000000011"}, {"product_name", "Çay"}, {"quantity", quantity}, {"unit_price", 10.0}}};
            repository_->create(sale);
            return;
        }
        SqliteConnection& core = *core_->targetDb();
        // OR IGNORE because store() runs several times in a test and the product is there after
        // the first call.
        core.execute(QStringLiteral("INSERT OR IGNORE INTO products (id, barcode, name, price_cents, updated_at) VALUES "
                                    "('8690000000011', '8690000000011', 'Çay', 1000, 1)"));
        // The status is stored in capitals while the test expects "completed", so the repository
        // has to translate it when reading. The receipt number is built from the id and so differs
        // for each sale.
        core.execute(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, status, "
                                    "idempotency_key, created_at) VALUES (?, ?, ?, ?, ?, 'COMPLETED', ?, ?)"),
                     {id, QStringLiteral("R-") + id, total, total, total, key, at.epochMilliseconds()});
        core.execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                    "quantity, vat_rate, total_cents) VALUES (?, ?, '8690000000011', '8690000000011', 'Çay', 1000, ?, 20, ?)"),
                     {id + QStringLiteral("-1"), id, quantity, total});
        // The sales row names no payment method; in the seeded data "cash" appears only in this
        // row, which has to exist for the expected paymentMethod.
        core.execute(QStringLiteral("INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) VALUES (?, ?, 'cash', ?, 1)"),
                     {id + QStringLiteral("-pay"), id, total});
    }

    std::unique_ptr<ISaleRepository> repository_;
};

TEST_P(SaleContractTest, ReadsAgree) {
    store(QStringLiteral("s1"), Timestamp::fromLocal(2025, 3, 10, 9), 2, QStringLiteral("key-1"));
    store(QStringLiteral("s2"), Timestamp::fromLocal(2025, 3, 10, 11), 3, QStringLiteral("key-2"));
    // Stored last though it is the oldest, so the order of insertion differs from the order by
    // date. One minute before midnight, it also tests the day boundary.
    store(QStringLiteral("s0"), Timestamp::fromLocal(2025, 3, 9, 23, 59), 1, QStringLiteral("key-0"));

    const auto found = repository_->findById(QStringLiteral("s1"));
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->totalAmount, 20.0);
    EXPECT_DOUBLE_EQ(found->paidAmount, 20.0);
    EXPECT_EQ(found->status, QStringLiteral("completed"));
    EXPECT_EQ(found->paymentMethod, QStringLiteral("cash"));
    ASSERT_EQ(found->items.size(), 1u);
    EXPECT_EQ(found->items[0]["quantity"], 2.0);
    EXPECT_EQ(repository_->findByIdempotencyKey(QStringLiteral("key-2"))->id, QStringLiteral("s2"));
    EXPECT_FALSE(repository_->findById(QStringLiteral("none")));
    EXPECT_TRUE(repository_->exists(QStringLiteral("s0")));
    EXPECT_EQ(repository_->count(), 3);
    // Sales s1 and s2 on 10 March give 20 + 30 = 50. The 10 from s0 belongs to the day before and
    // would make it 60.
    EXPECT_DOUBLE_EQ(repository_->getTodayRevenue(), 50.0);

    // The core list is newest first; the legacy one comes in table order.
    QStringList ids;
    for (const SaleEntity& s : repository_->findAll()) ids << s.id;
    // Sorted by id because no particular order is promised on the legacy side; the core list is
    // compared as it comes.
    if (!isCore()) ids.sort();
    EXPECT_EQ(ids, isCore() ? (QStringList{"s2", "s1", "s0"}) : (QStringList{"s0", "s1", "s2"}));
    ids.clear();
    // The range runs from midnight to 10:00, which takes in s1 at 9:00 and leaves out s2 at 11:00
    // and s0 on the previous evening.
    for (const SaleEntity& s : repository_->getSalesByDateRange(Timestamp::fromLocal(2025, 3, 10), Timestamp::fromLocal(2025, 3, 10, 10)))
        ids << s.id;
    EXPECT_EQ(ids, QStringList{"s1"});
}

// On the core side create and update must raise UnsupportedError rather than return 0, so a caller
// cannot mistake the refusal for a missing row. The legacy side reports one stored row.
TEST_P(SaleContractTest, OnlyTheLegacySideTakesWrites) {
    SaleEntity sale;
    sale.id = QStringLiteral("w1");
    sale.createdAt = clock_.now();
    if (isCore()) {
        EXPECT_THROW(repository_->create(sale), UnsupportedError);
        EXPECT_THROW(repository_->update(sale), UnsupportedError);
    } else {
        EXPECT_EQ(repository_->create(sale), 1);
    }
}

// Runs both tests once per backend; isCore() selects the branch within them.
INSTANTIATE_TEST_SUITE_P(BothDatabases, SaleContractTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
