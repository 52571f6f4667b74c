/*
 * Runs CoreNextOrderRepository against a real core database and checks what its writes leave
 * behind. Orders go in through create, update, updateStatus and remove, and are read back partly
 * through the repository and partly with plain SQL on the tables it fills, including the
 * sync_events queue. The fixture's helpers build one standard order, plant order rows behind the
 * repository's back and read a stored number. Amounts enter as decimals and are checked as whole
 * cents. Most calls use a repository built for that call alone, so state passed from one to the
 * next is not held in the repository object.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "core_repository_fixture.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

class CoreOrderRepositoryTest : public CoreRepositoryTest {
protected:
    // The two lines come to 1.5 x 10.00 + 2 x 2.50 = 20.00, less the 3.00 discount is 17.00, and
    // the totals in these tests are worked out from that. With an empty number the repository has
    // to choose one, or keep the one already stored for that id.
    OrderEntity order(const QString& id, const QString& number = {}) {
        OrderEntity entity;
        entity.id = id;
        entity.orderNumber = number;
        entity.orderDate = clock_.now();
        entity.items = {Json{{"product_id", "p1"}, {"product_name", "Çay"}, {"quantity", 1.5}, {"unit_price", 10.0}},
                        Json{{"product_id", "p2"}, {"product_name", "Şeker"}, {"quantity", 2}, {"unit_price", 2.5}}};
        entity.discountAmount = 3.0;
        return entity;
    }
    // Inserts straight into orders instead of calling create, so a number can be in use that the
    // repository did not hand out.
    void storeNumber(const QString& id, const QString& number) {
        db().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, "
                                    "created_at, updated_at) VALUES (?, ?, 'created', 0, 1, 1, 1)"),
                     {id, number});
    }
    // An order that is not there reads as an empty string, just like one stored without a number.
    QString numberOf(const QString& id) {
        return db().queryText(QStringLiteral("SELECT order_number FROM orders WHERE id = ?"), {id}).value_or(QString());
    }

    CoreNextOrderRepository repo() { return CoreNextOrderRepository(context_); }
};

TEST_F(CoreOrderRepositoryTest, NumbersOrdersFromTheSequenceOrTheHighestNumberUsed) {
    CoreNextOrderRepository repository(context_);
    repository.create(order(QStringLiteral("o1")));
    EXPECT_EQ(numberOf(QStringLiteral("o1")), QStringLiteral("SP-000001"));

    // With the sequence row gone, the next number follows the highest one stored: 1234567 + 1. Six
    // digits is only the padding width, so a seven-digit number passes through whole.
    db().execute(QStringLiteral("DELETE FROM order_number_sequence"));
    storeNumber(QStringLiteral("x41"), QStringLiteral("SP-000041"));
    storeNumber(QStringLiteral("x99"), QStringLiteral("SP-1234567"));
    repository.create(order(QStringLiteral("o2")));
    EXPECT_EQ(numberOf(QStringLiteral("o2")), QStringLiteral("SP-1234568"));

    // The sequence now says 7 but 8 is already taken, so create steps over it to 9 and stores 9
    // back. It does not jump past SP-1234568, since the highest number counts only when there is
    // no sequence row.
    db().execute(QStringLiteral("UPDATE order_number_sequence SET last_number = 7"));
    storeNumber(QStringLiteral("x8"), QStringLiteral("SP-000008"));
    repository.create(order(QStringLiteral("o3")));
    EXPECT_EQ(numberOf(QStringLiteral("o3")), QStringLiteral("SP-000009"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT last_number FROM order_number_sequence")), 9);

    // A number given by the caller is stored as it is and uses up nothing, so last_number stays at
    // 9.
    repository.create(order(QStringLiteral("o4"), QStringLiteral("ÖZEL-1")));
    EXPECT_EQ(numberOf(QStringLiteral("o4")), QStringLiteral("ÖZEL-1"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT last_number FROM order_number_sequence")), 9);
}

TEST_F(CoreOrderRepositoryTest, StoresTotalsInKurusAndCreatesPlaceholders) {
    CoreNextOrderRepository repository(context_);
    OrderEntity entity = order(QStringLiteral("o1"));
    entity.customerId = QStringLiteral("c5");
    entity.customerName = QStringLiteral("Ayşe Yılmaz");
    // This line has no product_id, and its total needs rounding: 0.333 x 10.01 = 3.33333, kept as
    // 333 cents.
    entity.items.push_back(Json{{"product_name", "Yetim"}, {"quantity", 0.333}, {"unit_price", 10.01}});
    repository.create(entity);

    const auto row = db().queryOne(QStringLiteral("SELECT * FROM orders WHERE id = 'o1'"));
    EXPECT_EQ(row->int64Or(QStringLiteral("discount_amount_cents"), -1), 300);
    // 15.00 + 5.00 + 3.33 less 3.00
    EXPECT_EQ(row->int64Or(QStringLiteral("total_amount_cents"), -1), 2033);
    EXPECT_EQ(row->textOr(QStringLiteral("customer_id")), QStringLiteral("c5"));
    const auto orphan = db().queryOne(QStringLiteral("SELECT * FROM order_items WHERE product_id = 'p-order-orphaned'"));
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->int64Or(QStringLiteral("unit_price_cents"), 0), 1001);
    EXPECT_EQ(orphan->int64Or(QStringLiteral("total_cents"), 0), 333);
    const auto placeholder = db().queryOne(QStringLiteral("SELECT * FROM products WHERE id = 'p-order-orphaned'"));
    EXPECT_EQ(placeholder->textOr(QStringLiteral("barcode")), QStringLiteral("ORPHAN-p-order-orphaned"));
    EXPECT_EQ(placeholder->int64Or(QStringLiteral("is_deleted"), 0), 1);
    // Nothing in this test inserted c5: the customer row comes from the id and name carried by the
    // order.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT name FROM customers WHERE id = 'c5'")), QStringLiteral("Ayşe Yılmaz"));

    const auto found = repository.findById(QStringLiteral("o1"));
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->discountAmount, 3.0);
    // A line's id is built from the order id, the product id and a number that is 1 for the first
    // line.
    EXPECT_EQ(found->items.at(0)["id"], "item-o1-p1-1");
    EXPECT_EQ(found->customerName, QStringLiteral("Ayşe Yılmaz"));
}

TEST_F(CoreOrderRepositoryTest, TotalIsItemsLessDiscountNeverBelowZero) {
    repo().create(order(QStringLiteral("o0")));
    const auto plain = db().queryOne(QStringLiteral("SELECT * FROM orders WHERE id = 'o0'"));
    EXPECT_EQ(plain->int64Or(QStringLiteral("total_amount_cents"), -1), 1700);
    EXPECT_EQ(plain->int64Or(QStringLiteral("discount_amount_cents"), -1), 300);

    OrderEntity entity = order(QStringLiteral("o1"));
    // The discount is larger than the 20.00 of items, so the total stops at 0 instead of going to
    // -30.00, while the discount itself is kept in full as 5000 cents.
    entity.discountAmount = 50.0;
    repo().create(entity);
    const auto row = db().queryOne(QStringLiteral("SELECT * FROM orders WHERE id = 'o1'"));
    EXPECT_EQ(row->int64Or(QStringLiteral("total_amount_cents"), -1), 0);
    EXPECT_EQ(row->int64Or(QStringLiteral("discount_amount_cents"), -1), 5000);
}

TEST_F(CoreOrderRepositoryTest, CreateNeverDeletesAnotherOrder) {
    repo().create(order(QStringLiteral("o1"), QStringLiteral("SP-000050")));
    repo().create(order(QStringLiteral("o2"), QStringLiteral("SP-000051")));
    const auto before = outboxCount();

    // Caught by hand because the message is checked as well as the type; FAIL covers the case
    // where nothing is thrown. Afterwards the queue must be no longer than before, and o1 must
    // still have both its lines.
    try {
        repo().create(order(QStringLiteral("o3"), QStringLiteral("SP-000050")));
        FAIL() << "a taken order number was accepted";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bu sipariş numarası başka bir siparişte kullanılıyor: SP-000050"));
    }
    EXPECT_EQ(outboxCount(), before);
    EXPECT_TRUE(repo().exists(QStringLiteral("o1")));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = 'o1'")), 2);

    // Saving an order under its own id again keeps the other orders and its own lines once.
    OrderEntity again = order(QStringLiteral("o2"), QStringLiteral("SP-000051"));
    again.notes = QStringLiteral("ikinci kayıt");
    repo().create(again);
    EXPECT_EQ(repo().count(), 2);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = 'o2'")), 2);
    EXPECT_EQ(repo().findById(QStringLiteral("o2"))->notes, QStringLiteral("ikinci kayıt"));
    // Saving a known order with no number keeps SP-000051 and does not draw a new one.
    repo().create(order(QStringLiteral("o2")));
    EXPECT_EQ(numberOf(QStringLiteral("o2")), QStringLiteral("SP-000051"));
}

TEST_F(CoreOrderRepositoryTest, MissingOrdersAreNeitherUpdatedNorDeletedNorQueued) {
    EXPECT_EQ(repo().update(order(QStringLiteral("ghost"))), 0);
    EXPECT_EQ(repo().remove(QStringLiteral("ghost")), 0);
    EXPECT_EQ(outboxCount(), 0);
    // The ghost order's lines name p1 and p2, so an update that prepared products before looking
    // for the order would leave rows here.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products")), 0);
}

TEST_F(CoreOrderRepositoryTest, StatusChangesFollowTheFinalStatusRule) {
    repo().create(order(QStringLiteral("o1")));
    const auto queued = outbox(QStringLiteral("order")).size();
    // The order already has this status, so the call counts as no change and queues nothing.
    repo().updateStatus(QStringLiteral("o1"), QStringLiteral("created"));
    EXPECT_EQ(outbox(QStringLiteral("order")).size(), queued);

    clock_.advanceMilliseconds(5000);
    repo().updateStatus(QStringLiteral("o1"), QStringLiteral("delivered"));
    const auto row = db().queryOne(QStringLiteral("SELECT * FROM orders WHERE id = 'o1'"));
    // Delivery stamps both columns with the same moment. The fallbacks differ, 0 and -1, so two
    // missing values cannot pass as equal.
    EXPECT_EQ(row->int64Or(QStringLiteral("actual_delivery_date"), 0), row->int64Or(QStringLiteral("updated_at"), -1));
    EXPECT_THROW(repo().updateStatus(QStringLiteral("o1"), QStringLiteral("ready")), StateError);
    EXPECT_THROW(repo().updateStatus(QStringLiteral("nope"), QStringLiteral("ready")), AppError);
}

TEST_F(CoreOrderRepositoryTest, UpdateKeepsARealNumberOverASyncPlaceholder) {
    repo().create(order(QStringLiteral("o1"), QStringLiteral("SP-000010")));
    repo().update(order(QStringLiteral("o1"), QStringLiteral("SYNC-abc")));
    EXPECT_EQ(numberOf(QStringLiteral("o1")), QStringLiteral("SP-000010"));
    // Here the stored number is itself a SYNC- one and the update brings none, so the order gets
    // ORD- followed by its id.
    db().execute(QStringLiteral("UPDATE orders SET order_number = 'SYNC-1' WHERE id = 'o1'"));
    repo().update(order(QStringLiteral("o1")));
    EXPECT_EQ(numberOf(QStringLiteral("o1")), QStringLiteral("ORD-o1"));
}

TEST_F(CoreOrderRepositoryTest, StatusCountsAddEveryGroupToAll) {
    for (const auto& [id, status] : std::vector<std::pair<QString, QString>>{
             {"a", "created"}, {"b", "created"}, {"c", "shipped"}}) {
        OrderEntity entity = order(id);
        entity.status = status;
        repo().create(entity);
    }
    const auto counts = repo().getStatusCounts({});
    // The shipped order has no group of its own, yet it is in the total: the listed groups add up
    // to 2 and all is 3. Comparing vectors also fixes the order of the groups.
    const std::vector<std::pair<QString, std::int64_t>> expected{{"all", 3},   {"created", 2},   {"preparing", 0},
                                                                 {"ready", 0}, {"delivered", 0}, {"cancelled", 0}};
    EXPECT_EQ(counts, expected);
}

TEST_F(CoreOrderRepositoryTest, SearchFoldsTurkishCustomerNames) {
    // The name is in Turkish capitals and the search in small letters. SQLite's own lower() folds
    // ASCII letters only, so a match needs Turkish folding. Order o2 has no customer and must stay
    // out.
    db().execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES ('c1', 'ÇİÇEKÇİ', 1)"));
    OrderEntity entity = order(QStringLiteral("o1"));
    entity.customerId = QStringLiteral("c1");
    repo().create(entity);
    repo().create(order(QStringLiteral("o2")));
    OrderListFilter filter;
    filter.search = QStringLiteral("çiçekçi");
    const auto found = repo().findFiltered(filter);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().id, QStringLiteral("o1"));
}

}  // namespace
}  // namespace korvala::testing
