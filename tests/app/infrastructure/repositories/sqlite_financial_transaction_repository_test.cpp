/*
 * Exercises the financial transaction repository against a SQLite database supplied by the shared
 * fixture. Postings go in through create or raw SQL and are read back through the repository,
 * direct queries and the outbox, so the stored row, the customer balance and the queued change are
 * checked against each other. The clock is set by hand because creation times and revision ids
 * come from it. The longest path is an order revision, which retires the live sale, writes a
 * replacement and moves the order's payments to the new customer. The remaining cases pin how
 * malformed stored values are read.
 */
#include <gtest/gtest.h>

#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "repository_fixture.h"

namespace korvala {
namespace {

class SqliteFinancialTransactionRepositoryTest : public testing::RepositoryTest {
protected:
    void SetUp() override {
        // The base set-up goes first because gateway() and addCustomer() are inherited from it.
        // Both customers exist before a posting names them, which balance() also depends on.
        RepositoryTest::SetUp();
        clock_.set(Timestamp::fromLocal(2025, 3, 1, 10));
        repository_ = std::make_unique<SqliteFinancialTransactionRepository>(gateway(), "device-a", clock_);
        addCustomer("c1", "Ali");
        addCustomer("c2", "Veli");
    }

    // Leaves logicalClock and deviceId at their defaults, so create() has to supply them; a test
    // that wants its own values sets them on the returned entity. By default postings share
    // customer c1 and order-1, which is what makes a sale and its payments belong together in the
    // revision tests.
    FinancialTransactionEntity entry(const QString& id, const QString& type, double amount, double paid, double debt,
                                     const QString& customer = QStringLiteral("c1"),
                                     const QString& reference = QStringLiteral("order-1")) {
        FinancialTransactionEntity posting;
        posting.id = id;
        posting.type = type;
        posting.customerId = customer;
        posting.amount = amount;
        posting.paidAmount = paid;
        posting.debtAmount = debt;
        posting.referenceId = reference;
        posting.createdAt = clock_.now();
        return posting;
    }
    // Dereferences the query result without checking it, so the customer must exist. Debt counts
    // as negative and payment as positive: a sale with debt 300 and payments of 100 and 50 read as
    // -150.
    double balance(const QString& customer) {
        return db().queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {customer})->realOr(
            QStringLiteral("balance"), 0);
    }

    // Declared before the repository, which is given this clock, so it is destroyed after it.
    // Moving it in a test changes the time the repository sees.
    ManualClock clock_;
    std::unique_ptr<SqliteFinancialTransactionRepository> repository_;
};

TEST_F(SqliteFinancialTransactionRepositoryTest, CreateTakesTheNextClockAndKurusShadows) {
    // 0.125 is exact in binary, so 12.5 minor units is a true tie. It rounds away from zero: 13
    // here, and -13 for the negative amount below.
    repository_->create(entry("t1", "payment", 0.125, 0.125, 0));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT logical_clock FROM financial_transactions WHERE id = 't1'")), 1);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT amount_minor FROM financial_transactions WHERE id = 't1'")), 13);
    // Raises the stored clock behind the repository's back. The next posting must get 41 + 1 = 42,
    // which shows that the value is worked out from the table and not from a counter kept in
    // memory.
    db().execute(QStringLiteral("UPDATE financial_transactions SET logical_clock = 41"));
    repository_->create(entry("t2", "payment", -0.125, 0, 0));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT logical_clock FROM financial_transactions WHERE id = 't2'")), 42);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT amount_minor FROM financial_transactions WHERE id = 't2'")), -13);
    // A posting that arrives with its own clock and device keeps both, so one made elsewhere is
    // not restamped as device-a.
    FinancialTransactionEntity fixed = entry("t3", "payment", 1, 1, 0);
    fixed.logicalClock = 7;
    fixed.deviceId = QStringLiteral("device-b");
    repository_->create(fixed);

    const auto rows = repository_->getByCustomerId("c1");
    // The order is by descending logical clock, not by insertion: t2 has 42, t1 has 41 and t3,
    // written last, has 7.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "t2");
    EXPECT_EQ(rows[2].id, "t3");
    EXPECT_EQ(rows[2].deviceId, "device-b");
    EXPECT_EQ(rows[1].deviceId, "device-a");
    EXPECT_EQ(outbox("financial_transaction", "t1").at(0).payload.at("amount_minor"), 13);
    EXPECT_EQ(repository_->count(), 3);
}

TEST_F(SqliteFinancialTransactionRepositoryTest, RevisionWithoutALiveSaleRowWritesNothing) {
    // The order has a payment but no sale, so a revision has nothing to supersede. It must return
    // 0 and leave both the outbox and the single row as they were, instead of creating a sale.
    repository_->create(entry("p1", "payment", 50, 50, 0));
    const auto before = outboxCount();
    EXPECT_EQ(repository_->updateOrderSaleTransaction({"c1", "order-1", 100, 0, 100, "cash", Json::object()}), 0);
    EXPECT_EQ(outboxCount(), before);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM financial_transactions")), 1);
    EXPECT_TRUE(repository_->getByReferenceId("").empty());
    EXPECT_FALSE(repository_->existsByReferenceId("", "sale"));
}

TEST_F(SqliteFinancialTransactionRepositoryTest, RevisionToAnotherCustomerSupersedesAndMovesPayments) {
    // c1 owes 300 and has paid 100 and 50 on order-1, giving -150. The fourth posting is on the
    // same order but already belongs to c2, so the revision must leave it in place and not copy
    // it.
    FinancialTransactionEntity sale = entry("s1", "sale", 300, 0, 300);
    sale.paymentMethod = QStringLiteral("karma");
    sale.metadata = Json{{"payment_breakdown", {{"cash", 100}}}, {"note", "x"}};
    repository_->create(sale);
    repository_->create(entry("p1", "payment", 100, 100, 0));
    repository_->create(entry("p2", "collection", 50, 50, 0));
    repository_->create(entry("p3", "payment", 10, 10, 0, "c2"));
    EXPECT_EQ(balance("c1"), -150);

    // The replacement ids embed this reading in microseconds, so fixing it makes them predictable
    // in the comparison below.
    clock_.set(Timestamp::fromMicroseconds(1'700'000'000'123'456));
    ASSERT_EQ(repository_->updateOrderSaleTransaction({"c2", "order-1", 300, 0, 300, "  ", Json{{"extra", 1}}}), 1);

    // c1 lost the order and its two payments; c2 gained them (and kept its own).
    EXPECT_EQ(balance("c1"), 0);
    // c2 takes over the debt of 300 and the moved 100 and 50, and keeps its own 10, which gives
    // -140.
    EXPECT_EQ(balance("c2"), -300 + 100 + 50 + 10);
    // Superseded rows are absent from this list. The rest come newest first: the two payment
    // copies, the replacement sale written before them, and the untouched p3. The index 2 used
    // below relies on that order.
    const auto live = repository_->getByReferenceId("order-1");
    QStringList ids;
    for (const auto& posting : live) ids.append(posting.id);
    EXPECT_EQ(ids, (QStringList{"trans-rev-pay-order-1-1700000000123456-2", "trans-rev-pay-order-1-1700000000123456-1",
                                "trans-rev-order-1-1700000000123456", "p3"}));
    const auto& revised = live[2];
    EXPECT_EQ(revised.paymentMethod, "karma");  // blank keeps the old method
    EXPECT_EQ(revised.metadata->at("origin"), "order_revision");
    // The replacement names the row it took over from, so the chain can be followed after s1 is
    // gone from the live lists. Old metadata and the keys passed with the revision are merged: the
    // breakdown survives and extra is added.
    EXPECT_EQ(revised.metadata->at("superseded_id"), "s1");
    EXPECT_TRUE(revised.metadata->contains("payment_breakdown"));
    EXPECT_EQ(revised.metadata->at("extra"), 1);
    EXPECT_TRUE(repository_->existsByReferenceId("order-1", "sale"));
    // The retired sale is queued as a deletion under its own id; the replacement has a different
    // one.
    EXPECT_EQ(outbox("financial_transaction", "s1").back().operation, "DELETE");
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT description FROM financial_transactions WHERE id LIKE 'trans-rev-order%'")),
              "Sipariş Revizyonu: order-1");
}

TEST_F(SqliteFinancialTransactionRepositoryTest, ASingleMethodDropsAnInheritedBreakdown) {
    // Each case starts from a karma sale with a cash breakdown. Switching to cash without a new
    // breakdown drops the inherited one, staying on karma keeps it, and cash with a breakdown in
    // the revision itself keeps it because it was given explicitly.
    const struct {
        const char* method;
        Json given;
        bool keepsBreakdown;
        const char* storedMethod;
    } cases[] = {
        {"cash", Json::object(), false, "cash"},
        {"karma", Json::object(), true, "karma"},
        {"cash", Json{{"payment_breakdown", {{"card", 1}}}}, true, "cash"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // A separate order per case keeps the list read back to that case's own sale, so exactly
        // one live row is expected.
        const QString order = QStringLiteral("order-%1").arg(++n);
        FinancialTransactionEntity sale = entry(QStringLiteral("s%1").arg(n), "sale", 10, 0, 10, "c1", order);
        sale.paymentMethod = QStringLiteral("karma");
        sale.metadata = Json{{"payment_breakdown", {{"cash", 5}}}};
        repository_->create(sale);
        // Puts the revision at a later time than the sale it replaces; its id is built from the
        // clock.
        clock_.advanceMilliseconds(1);
        repository_->updateOrderSaleTransaction({"c1", order, 10, 0, 10, c.method, c.given});
        const auto live = repository_->getByReferenceId(order);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0].metadata->contains("payment_breakdown"), c.keepsBreakdown);
        EXPECT_EQ(live[0].paymentMethod, c.storedMethod);
    }
}

TEST_F(SqliteFinancialTransactionRepositoryTest, ACustomersRowsReadStraightFromTheColumnsAsTheMapFormReadsThem) {
    // Each string is one VALUES list in the column order of the insert below. The values have
    // unexpected types on purpose: numbers as text, a decimal comma, a blob as an amount, metadata
    // that is an array or no JSON, and dates in several forms.
    const char* const rows[] = {
        "'f1', 'collection', 'c1', 12.5, 12.5, 0, 'o1', 'cash', '{\"a\": 1}', '2025-02-01T09:30:00.000', 3, 'd1'",
        "'f2', 7, 'c1', '12,5', '3.25', '0.5', NULL, NULL, '[1,2]', 1738400000000, '17', NULL",
        "'f3', 'sale', 'c1', 7, 0, 7, 'o2', 'veresiye', 'not json', '', 2.7, 'd2'",
        "'f4', 'payment', 'c1', x'00ff', 1e3, -0.5, 5, 9, '  ', 1738400000, 5, 'd1'",
        "'f5', 'sale', 'c2', 1, 1, 0, NULL, NULL, NULL, '2025-02-02', 1, 'd1'",
        // Broken UTF-8 inside the object, blanks around it, a blank that JSON does not skip.
        "'f6', 'sale', 'c1', 4, 0, 4, NULL, NULL, CAST(x'7b2261223a2280ff227d' AS TEXT), '2025-02-03T10:00:00', 6, 'd1'",
        "'f7', 'sale', 'c1', 4, 0, 4, NULL, NULL, ' {\"b\": [2]} ', ' 2025-02-04 ', 7, 'd1'",
        "'f8', 'sale', 'c1', 4, 0, 4, NULL, NULL, CAST(x'c2a07b2263223a317d' AS TEXT), '20250205', 8, 'd1'",
    };
    for (const char* row : rows) {
        // Inserts past the repository, which works with typed entities and could not produce rows
        // like these.
        db().exec(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                                 "reference_id, payment_method, metadata, created_at, logical_clock, device_id) VALUES (%1)")
                      .arg(QString::fromUtf8(row)));
    }
    std::vector<std::string> expected;
    // Repeats the filter and the order the repository is expected to use, because the two lists
    // are compared position by position.
    for (const SqliteRow& row : db().query(QStringLiteral(
             "SELECT * FROM financial_transactions WHERE customer_id = 'c1' AND (is_deleted = 0 OR is_deleted IS NULL) "
             "AND deleted_at IS NULL ORDER BY logical_clock DESC, device_id DESC"))) {
        // The slow reference path: row to JSON, then fromMap. Dumping the whole map as text makes
        // a difference in any mapped field show up.
        expected.push_back(FinancialTransactionEntity::fromMap(sql_text::rowToJson(row), clock_).toMap().dump());
    }
    std::vector<std::string> read;
    for (const FinancialTransactionEntity& entry : repository_->getByCustomerId(QStringLiteral("c1"))) {
        read.push_back(entry.toMap().dump());
    }
    // Eight rows go in and f5 belongs to c2, so seven remain. Without this check two empty lists
    // would also compare equal.
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(read, expected);
}

TEST(FinancialTransactionEntityTest, FromMapIsTolerant) {
    const ManualClock clock;
    // Text is accepted as a number only in plain form: "3.25" reads as 3.25 and "17" as 17, but
    // "12,5" becomes 0 and not 12.5. Metadata that parses to an array is dropped, since an object
    // is required, and the date key serves when created_at is absent.
    const auto read = FinancialTransactionEntity::fromMap(
        Json{{"amount", "12,5"}, {"paid_amount", "3.25"}, {"logical_clock", "17"}, {"metadata", "[1,2]"},
             {"date", "2025-01-02T03:04:05.000"}},
        clock);
    EXPECT_EQ(read.type, "payment");
    EXPECT_EQ(read.amount, 0.0);
    EXPECT_EQ(read.paidAmount, 3.25);
    EXPECT_EQ(read.logicalClock, 17);
    EXPECT_FALSE(read.metadata);
    EXPECT_EQ(read.createdAt, Timestamp::fromLocal(2025, 1, 2, 3, 4, 5));
    EXPECT_FALSE(FinancialTransactionEntity::fromMap(Json{{"metadata", "not json"}}, clock).metadata);
    // With no time in the map the given clock supplies it. ManualClock stands still until moved,
    // so both readings are equal.
    EXPECT_EQ(FinancialTransactionEntity::fromMap(Json::object(), clock).createdAt, clock.now());
}

}  // namespace
}  // namespace korvala
