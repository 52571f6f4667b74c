/*
 * Runs one set of expectations against two repository implementations, legacy SQLite and core, for
 * orders and for the customer ledger. The backend is the test parameter: SetUp asks isCore(),
 * builds the matching repository behind the common interface and inserts the parent rows straight
 * into that backend's own tables. The tests then talk to the interface alone, and branch on
 * isCore() only where the two sides are known to differ. Sample entities come from the helpers
 * order() and entry(), whose fixed figures the expected numbers are worked out from.
 */
#include <gtest/gtest.h>

#include "contract_fixture.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "infrastructure/repositories/sqlite_order_repository.h"
#include "infrastructure/repositories/sql_text.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

// Orders under both backends. Both seeded products carry the same prices in each schema, 1000
// cents against 10 and 250 cents against 2.5, so the lines built by order() fit either database.
class OrderContractTest : public ContractTest {
protected:
    // The base SetUp has to run first, because the gateway, context and core connection used below
    // belong to the base fixture. The two INSERTs differ in columns because the two schemas
    // differ: cents and epoch numbers on one side, decimals and ISO text on the other.
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextOrderRepository>(context_);
            core_->targetDb()->exec(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, updated_at) VALUES "
                                                   "('p1', 'p1', 'Çay', 1000, 1), ('p2', 'p2', 'Şeker', 250, 1);"));
        } else {
            repository_ = std::make_unique<SqliteOrderRepository>(*gateway_, clock_);
            // Unlike the core twin, the legacy repository makes no placeholder products.
            db().exec(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) VALUES "
                                     "('p1', 'Çay', 10, 5, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000'), "
                                     "('p2', 'Şeker', 2.5, 5, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000');"));
        }
    }
    // The repository goes before the base fixture is torn down, since it was built from that
    // fixture's gateway or context.
    void TearDown() override {
        repository_.reset();
        ContractTest::TearDown();
    }
    // Builds an order with two lines and a discount: 1.5 x 10 + 2 x 2.5 = 20, less 3, gives the
    // total of 17 that the read-back test expects. Change a quantity, price or the discount and
    // that figure changes too. No order number is set, so the numbers the tests see are assigned
    // by the repository.
    OrderEntity order(const QString& id, const QString& status = QStringLiteral("created")) {
        OrderEntity entity;
        entity.id = id;
        entity.status = status;
        entity.orderDate = clock_.now();
        // Line ids are derived from the order id, o1 giving o1-1 and o1-2, so several orders can
        // be stored in one test without their line ids colliding.
        entity.items = {Json{{"id", (id + "-1").toStdString()}, {"product_id", "p1"}, {"product_name", "Çay"},
                             {"quantity", 1.5}, {"unit_price", 10.0}},
                        Json{{"id", (id + "-2").toStdString()}, {"product_id", "p2"}, {"product_name", "Şeker"},
                             {"quantity", 2}, {"unit_price", 2.5}}};
        entity.discountAmount = 3.0;
        // The search in the chip count test relies on this note: every order made here carries it,
        // so "kapıda" matches them all.
        entity.notes = QStringLiteral("kapıda ödeme");
        return entity;
    }

    std::unique_ptr<IOrderRepository> repository_;
};

TEST_P(OrderContractTest, OrdersReadBackWithTheirLinesAndNumbers) {
    repository_->create(order(QStringLiteral("o1")));
    repository_->create(order(QStringLiteral("o2"), QStringLiteral("preparing")));
    const auto found = repository_->findById(QStringLiteral("o1"));
    ASSERT_TRUE(found);
    // Numbers follow the order of creation, so o1 has to be created before o2 for these two checks
    // to hold.
    EXPECT_EQ(found->orderNumber, QStringLiteral("SP-000001"));
    EXPECT_EQ(repository_->findById(QStringLiteral("o2"))->orderNumber, QStringLiteral("SP-000002"));
    EXPECT_DOUBLE_EQ(found->discountAmount, 3.0);
    EXPECT_DOUBLE_EQ(found->totalAmount(), 17.0);
    ASSERT_EQ(found->items.size(), 2u);
    EXPECT_EQ(found->items[0]["product_name"], "Çay");
    // The quantity went in as the integer 2 and is compared with 2.0; only the numeric value
    // counts, not the JSON number type a backend returns.
    EXPECT_EQ(found->items[1]["quantity"], 2.0);
    EXPECT_EQ(found->notes, QStringLiteral("kapıda ödeme"));
    EXPECT_EQ(repository_->count(), 2);

    OrderListFilter filter;
    filter.search = QStringLiteral("SP-000002");
    ASSERT_EQ(repository_->findFiltered(filter).size(), 1u);
    EXPECT_EQ(repository_->findFiltered(filter).front().id, QStringLiteral("o2"));
    // The comparison is of whole vectors, so the sequence of the chips is part of the contract,
    // and so is the presence of statuses that have no orders, with a count of 0.
    const std::vector<std::pair<QString, std::int64_t>> counts{{"all", 2},   {"created", 1},   {"preparing", 1},
                                                               {"ready", 0}, {"delivered", 0}, {"cancelled", 0}};
    EXPECT_EQ(repository_->getStatusCounts({}), counts);
}

TEST_P(OrderContractTest, StatusAndDeletionRulesAgree) {
    repository_->create(order(QStringLiteral("o1")));
    // The step to "delivered" is also what fills actualDeliveryDate; the helper leaves that field
    // alone.
    repository_->updateStatus(QStringLiteral("o1"), QStringLiteral("delivered"));
    EXPECT_EQ(repository_->findById(QStringLiteral("o1"))->status, QStringLiteral("delivered"));
    EXPECT_TRUE(repository_->findById(QStringLiteral("o1"))->actualDeliveryDate);
    // Delivered is final here: going back to "ready" raises StateError. An unknown id raises an
    // error as well, whereas update and remove report an unknown id through a row count of 0.
    EXPECT_THROW(repository_->updateStatus(QStringLiteral("o1"), QStringLiteral("ready")), StateError);
    EXPECT_THROW(repository_->updateStatus(QStringLiteral("ghost"), QStringLiteral("ready")), AppError);

    EXPECT_EQ(repository_->update(order(QStringLiteral("ghost"))), 0);
    EXPECT_EQ(repository_->remove(QStringLiteral("ghost")), 0);
    EXPECT_EQ(repository_->remove(QStringLiteral("o1")), 1);
    EXPECT_FALSE(repository_->findById(QStringLiteral("o1")));
    // The legacy exists and count still see soft-deleted orders; the core ones do not.
    EXPECT_EQ(repository_->exists(QStringLiteral("o1")), !isCore());
    EXPECT_EQ(repository_->count(), isCore() ? 0 : 1);
}

// Follows six orders through status changes and one deletion, then checks the counts by three
// routes: the plain call, the call with a search, and the query plan of the statement itself. The
// live orders at the end are o1 created, o2 preparing, o3 ready, o5 shipped and o6 Ready, which
// makes 5 in all.
TEST_P(OrderContractTest, TheChipCountsTakeEachStatusFromTheLiveIndexAndLeaveDeletedOrdersOut) {
    for (const char* id : {"o1", "o2", "o3", "o4"}) repository_->create(order(QString::fromLatin1(id)));
    // A status of an older version has no chip of its own but counts among all orders.
    repository_->create(order(QStringLiteral("o5"), QStringLiteral("shipped")));
    // Status matching is case-sensitive: with its capital letter this order adds to "all" but not
    // to the "ready" chip, which stays at 1 for o3.
    repository_->create(order(QStringLiteral("o6"), QStringLiteral("Ready")));
    repository_->updateStatus(QStringLiteral("o2"), QStringLiteral("preparing"));
    repository_->updateStatus(QStringLiteral("o3"), QStringLiteral("ready"));
    // The deleted order was still "created", so if it leaked into the counts, "created" would read
    // 2 and "all" would read 6.
    repository_->remove(QStringLiteral("o4"));
    const std::vector<std::pair<QString, std::int64_t>> counts{{"all", 5},   {"created", 1},   {"preparing", 1},
                                                               {"ready", 1}, {"delivered", 0}, {"cancelled", 0}};
    EXPECT_EQ(repository_->getStatusCounts({}), counts);
    // A search counts through the grouped form: the same numbers for what it matches.
    OrderStatusCountQuery search;
    search.search = QStringLiteral("kapıda");
    EXPECT_EQ(repository_->getStatusCounts(search), counts);

    // Every count walks a range of the live orders' index, with and without the file's statistics.
    const sql_text::LiveStatusCounts statement =
        sql_text::liveOrderStatusCounts({QStringLiteral("created"), QStringLiteral("ready"), QStringLiteral("cancelled")});
    // The second pass runs after ANALYZE, because SQLite's planner may choose another plan once it
    // has table statistics. Both passes must end in the same index searches.
    for (const bool isAnalysed : {false, true}) {
        if (isAnalysed) database().exec(QStringLiteral("ANALYZE"));
        // Counts the index searches in the plan. Sorted as text the statuses are cancelled,
        // created, ready; the gaps are before cancelled, between each neighbouring pair and after
        // ready, so 3 + 4 = 7 searches are due. A scan in place of a search fails the prefix check
        // below.
        int searches = 0;
        for (const SqliteRow& row : database().query(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.sql, statement.args)) {
            const QString detail = row.textOr(QStringLiteral("detail"));
            // Plan rows that do not mention the orders table, such as those for constant rows or
            // subquery steps, say nothing about index use and are passed over.
            if (!detail.contains(QStringLiteral("orders"))) continue;
            // COVERING means that SQLite answers from the index without reading the table rows.
            // The text is SQLite's own plan wording, so renaming the index or changing its leading
            // column breaks this check even when the counts stay right.
            EXPECT_TRUE(detail.startsWith(QStringLiteral("SEARCH orders USING COVERING INDEX idx_orders_live_status (status")))
                << isAnalysed << " " << detail.toStdString();
            ++searches;
        }
        // Three statuses, and the four stretches around them.
        EXPECT_EQ(searches, 3 + 4) << isAnalysed;
    }
    // Repeated because the statistics gathered by ANALYZE are now in the database; a changed plan
    // must not change the numbers.
    EXPECT_EQ(repository_->getStatusCounts({}), counts);
}

// Each TEST_P above runs once for each backend, with backendName supplying the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(BothDatabases, OrderContractTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

// Ledger entries of one customer under both backends. That customer, c1, is inserted by SetUp
// because every entry made by entry() refers to it.
class LedgerContractTest : public ContractTest {
protected:
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextFinancialTransactionRepository>(context_);
            core_->targetDb()->execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES ('c1', 'Ayşe', 1)"));
        } else {
            repository_ = std::make_unique<SqliteFinancialTransactionRepository>(*gateway_, QStringLiteral("device-1"), clock_);
            db().execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES "
                                        "('c1', 'Ayşe', '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"));
        }
    }
    void TearDown() override {
        repository_.reset();
        ContractTest::TearDown();
    }
    // Builds a cash entry for c1 and moves the shared clock on by one second first. Each call
    // therefore gets a later createdAt than the one before, which gives the newest-first
    // expectation a definite order without ties.
    FinancialTransactionEntity entry(const QString& id, const QString& type, double amount, double paid, double debt,
                                     const QString& reference) {
        FinancialTransactionEntity e;
        e.id = id;
        e.type = type;
        e.customerId = QStringLiteral("c1");
        e.amount = amount;
        e.paidAmount = paid;
        e.debtAmount = debt;
        clock_.advanceMilliseconds(1000);
        e.createdAt = clock_.now();
        e.referenceId = reference;
        e.paymentMethod = QStringLiteral("cash");
        return e;
    }

    std::unique_ptr<IFinancialTransactionRepository> repository_;
};

TEST_P(LedgerContractTest, PostingsReadBackWithTheirFigures) {
    repository_->create(entry(QStringLiteral("t1"), QStringLiteral("sale"), 100.0, 40.0, 60.0, QStringLiteral("s1")));
    repository_->create(entry(QStringLiteral("t2"), QStringLiteral("payment"), 25.0, 25.0, 0.0, QStringLiteral("s1")));
    repository_->create(entry(QStringLiteral("t3"), QStringLiteral("collection"), 10.0, 10.0, 0.0, QStringLiteral("x9")));

    const auto rows = repository_->getByCustomerId(QStringLiteral("c1"));
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        QString id, type;
        double amount, paid, debt;
    };
    // Newest first, the reverse of the order of creation: t3 was stamped two seconds after t1.
    const std::vector<Expected> expected{{"t3", "collection", 10.0, 10.0, 0.0},
                                         {"t2", "payment", 25.0, 25.0, 0.0},
                                         {"t1", "sale", 100.0, 40.0, 60.0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(rows[i].type, expected[i].type);
        EXPECT_DOUBLE_EQ(rows[i].amount, expected[i].amount);
        EXPECT_DOUBLE_EQ(rows[i].paidAmount, expected[i].paid);
        EXPECT_DOUBLE_EQ(rows[i].debtAmount, expected[i].debt);
        EXPECT_EQ(rows[i].customerId, QStringLiteral("c1"));
        EXPECT_EQ(rows[i].paymentMethod, QStringLiteral("cash"));
    }
    EXPECT_EQ(repository_->getByReferenceId(QStringLiteral("s1")).size(), 2u);
    // Reference and type must both match: s1 has a sale and a payment, so asking for a refund
    // gives false.
    EXPECT_TRUE(repository_->existsByReferenceId(QStringLiteral("s1"), QStringLiteral("payment")));
    EXPECT_FALSE(repository_->existsByReferenceId(QStringLiteral("s1"), QStringLiteral("refund")));
    // An empty reference matches nothing, even though a sale exists; likewise an empty customer id
    // below returns no rows rather than all of them.
    EXPECT_FALSE(repository_->existsByReferenceId(QString(), QStringLiteral("sale")));
    EXPECT_EQ(repository_->count(), 3);
    EXPECT_TRUE(repository_->getByCustomerId(QString()).empty());
}

// Checks that a revision touches an existing sale entry and never makes one. The revision is
// consistent in itself, 25 paid + 55 owed = 80, and is applied twice: first with only a payment
// under o1, then with a sale there too.
TEST_P(LedgerContractTest, OrderRevisionWithoutASaleChangesNothing) {
    repository_->create(entry(QStringLiteral("t1"), QStringLiteral("payment"), 25.0, 25.0, 0.0, QStringLiteral("o1")));
    OrderSaleRevision revision;
    revision.customerId = QStringLiteral("c1");
    revision.orderId = QStringLiteral("o1");
    revision.totalAmount = 80.0;
    revision.paidAmount = 25.0;
    revision.debtAmount = 55.0;
    revision.paymentMethod = QStringLiteral("cash");
    // The payment shares the order's reference but is not a sale, so 0 rows are changed, and the
    // count below shows that no sale was inserted instead.
    EXPECT_EQ(repository_->updateOrderSaleTransaction(revision), 0);
    EXPECT_EQ(repository_->count(), 1);

    repository_->create(entry(QStringLiteral("t2"), QStringLiteral("sale"), 50.0, 25.0, 25.0, QStringLiteral("o1")));
    EXPECT_EQ(repository_->updateOrderSaleTransaction(revision), 1);
    // Collecting the debts of all sale rows checks two things at once: the debt went from 25 to
    // 55, and there is still exactly one sale, since a second one would lengthen the vector.
    std::vector<double> debts;
    for (const auto& row : repository_->getByReferenceId(QStringLiteral("o1")))
        if (row.type == QLatin1String("sale")) debts.push_back(row.debtAmount);
    EXPECT_EQ(debts, std::vector<double>{55.0});
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, LedgerContractTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
