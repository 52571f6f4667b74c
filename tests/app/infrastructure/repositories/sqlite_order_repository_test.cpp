/*
 * Covers how orders are numbered, stored, listed and announced. The fixture builds orders with one
 * known line, and tests reach past the repository with raw SQL when they need a state it would not
 * produce, such as a missing sequence row or broken text bytes. Results are checked in the entity
 * read back, in the tables and in the outbox payload. Totals are derived from items and discount,
 * a rule the entity test at the end pins without a database.
 */
#include <gtest/gtest.h>

#include "infrastructure/repositories/sqlite_order_repository.h"
#include "repository_fixture.h"

namespace korvala {
namespace {

class SqliteOrderRepositoryTest : public testing::RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        clock_.set(Timestamp::fromLocal(2025, 3, 1, 9));
        repository_ = std::make_unique<SqliteOrderRepository>(gateway(), clock_);
        addProduct("p1", "Fındık");
        addCustomer("c1", "Ayşe", "0500 000 00 01");
    }

    // One line of 2.5 at 100 less a discount of 10 gives a total of 240, the figure the tests
    // expect. Leaving the number out makes create() assign the next one.
    OrderEntity order(const QString& id, const QString& number = {}) {
        OrderEntity order;
        order.id = id;
        order.orderNumber = number;
        order.customerId = QStringLiteral("c1");
        order.orderDate = clock_.now();
        order.items = {Json{{"product_id", "p1"}, {"product_name", "Fındık"}, {"quantity", 2.5}, {"unit_price", 100.0}}};
        order.discountAmount = 10;
        return order;
    }
    // Occupies a number without going through create(), so the sequence does not advance. An id
    // that ends in "deleted" stores the order as soft-deleted.
    void storeNumber(const QString& id, const QString& number) {
        db().execute(QStringLiteral("INSERT INTO orders (id, order_number, customer_id, created_at, updated_at, "
                                    "is_deleted) VALUES (?, ?, 'c1', 'x', 'x', ?)"),
                     {id, number, id.endsWith(QStringLiteral("deleted")) ? 1 : 0});
    }
    std::optional<std::int64_t> nextValue() {
        return db().queryInt64(QStringLiteral("SELECT next_value FROM order_number_sequence WHERE id = 1"));
    }

    ManualClock clock_;
    std::unique_ptr<SqliteOrderRepository> repository_;
};

TEST_F(SqliteOrderRepositoryTest, NumbersSkipTakenOnesAndSurviveAMissingSequenceRow) {
    repository_->create(order("o1"));
    EXPECT_EQ(repository_->findById("o1")->orderNumber, "SP-000001");
    EXPECT_EQ(nextValue(), 2);

    // The sequence points at 5, but 5 belongs to a deleted order and 6 to a live one. Both are
    // skipped, so the new order gets 7 and the sequence moves to 8; a deleted order does not free
    // its number.
    db().execute(QStringLiteral("UPDATE order_number_sequence SET next_value = 5"));
    storeNumber("x5-deleted", "SP-000005");
    storeNumber("x6", "SP-000006");
    repository_->create(order("o7"));
    EXPECT_EQ(repository_->findById("o7")->orderNumber, "SP-000007");
    EXPECT_EQ(nextValue(), 8);

    // Lines go before their orders so that no line is left pointing at a missing order. With the
    // sequence row gone, numbering has to resume from what is stored: 41 is present, so 42 is
    // given and 43 is next.
    db().exec(QStringLiteral("DELETE FROM order_number_sequence; DELETE FROM order_items; DELETE FROM orders;"));
    storeNumber("x41", "SP-000041");
    repository_->create(order("o42"));
    EXPECT_EQ(repository_->findById("o42")->orderNumber, "SP-000042");
    EXPECT_EQ(nextValue(), 43);
    // Six digits is the minimum width, not a limit: longer numbers are written out in full.
    EXPECT_EQ(SqliteOrderRepository::formatOrderNumber(1234567), "SP-1234567");
}

TEST_F(SqliteOrderRepositoryTest, CreateSendsCustomerAndItemsAndTotalsComeFromItems) {
    OrderEntity placed = order("o1");
    placed.customerPhone = QStringLiteral("0500 000 00 01");
    repository_->create(placed);
    const auto stored = repository_->findById("o1");
    ASSERT_TRUE(stored);
    // The order carried only the customer's id, so the name comes from the customer row.
    EXPECT_EQ(stored->customerName, "Ayşe");
    EXPECT_EQ(stored->totalAmount(), 240.0);
    const auto changes = outbox("order", "o1");
    ASSERT_EQ(changes.size(), 1u);
    // The queued change is self-contained: it holds the phone, the computed total and the lines.
    EXPECT_EQ(changes[0].payload.at("customer_phone"), "0500 000 00 01");
    EXPECT_EQ(changes[0].payload.at("total_amount"), 240.0);
    EXPECT_EQ(changes[0].payload.at("items").size(), 1u);
}

TEST_F(SqliteOrderRepositoryTest, UpdateNeverLosesARealNumberAndSkipsUnknownOrders) {
    repository_->create(order("o1", "SP-000010"));
    // Neither a missing number nor a SYNC- one may overwrite a number already assigned.
    for (const QString& given : {QString(), QStringLiteral("SYNC-abc")}) {
        repository_->update(order("o1", given));
        EXPECT_EQ(repository_->findById("o1")->orderNumber, "SP-000010");
    }
    // The opposite direction is allowed: a SYNC- number gives way to a real one.
    repository_->create(order("o2", "SYNC-abc"));
    repository_->update(order("o2", "SP-000011"));
    EXPECT_EQ(repository_->findById("o2")->orderNumber, "SP-000011");

    const auto before = outboxCount();
    // An update does not insert. An unknown order returns 0, queues nothing and stays unknown.
    EXPECT_EQ(repository_->update(order("ghost")), 0);
    EXPECT_EQ(outboxCount(), before);
    EXPECT_FALSE(repository_->exists("ghost"));
}

TEST_F(SqliteOrderRepositoryTest, StatusChanges) {
    repository_->create(order("o1"));
    repository_->updateStatus("o1", "created");
    EXPECT_EQ(outbox("order", "o1").size(), 1u);
    // While an entry is still pending, a further change could fold into it and the count would
    // stay at one either way. Marking it as being sent rules that out, so the unchanged count
    // below shows that nothing was queued.
    db().execute(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'SENDING'"));
    repository_->updateStatus("o1", "created");  // unchanged: nothing queued
    EXPECT_EQ(outbox("order", "o1").size(), 1u);

    // Delivery also fills in the actual delivery date, which the caller does not pass.
    repository_->updateStatus("o1", "delivered");
    EXPECT_TRUE(repository_->findById("o1")->actualDeliveryDate);
    EXPECT_EQ(outbox("order", "o1").back().payload.at("status"), "delivered");
    // Written in capitals past the repository: a delivered order must stay closed to status
    // changes whatever the letter case of the stored status.
    db().execute(QStringLiteral("UPDATE orders SET status = 'DELIVERED'"));
    EXPECT_THROW(repository_->updateStatus("o1", "ready"), StateError);
    try {
        repository_->updateStatus("none", "ready");
        // Reached only if the call above did not throw.
        ADD_FAILURE();
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "Sipariş bulunamadı.");
    }
}

TEST_F(SqliteOrderRepositoryTest, ListsCountsAndSoftDelete) {
    // Two of these statuses, shipped and refunded, have no entry of their own in the counts. They
    // still count under "all", which is why it says 4 while the others add up to 2.
    const struct {
        const char* id;
        const char* status;
    } orders[] = {{"a", "created"}, {"b", "created"}, {"c", "shipped"}, {"d", "refunded"}};
    for (const auto& o : orders) {
        OrderEntity created = order(o.id);
        created.status = QString::fromUtf8(o.status);
        // Gives each order its own time instead of leaving the four tied.
        clock_.advanceMilliseconds(1);
        created.orderDate = clock_.now();
        repository_->create(created);
    }
    const auto counts = repository_->getStatusCounts({});
    const std::vector<std::pair<QString, std::int64_t>> expected = {
        {"all", 4}, {"created", 2}, {"preparing", 0}, {"ready", 0}, {"delivered", 0}, {"cancelled", 0}};
    EXPECT_EQ(counts, expected);

    OrderListFilter all;
    // "all" means no status filter; it is not compared with the stored status.
    all.status = QStringLiteral("all");
    EXPECT_EQ(repository_->findFiltered(all).size(), 4u);
    OrderListFilter search;
    // The percent sign is searched for literally. Treated as a LIKE wildcard it would match all
    // four orders.
    search.search = QStringLiteral("%");
    EXPECT_TRUE(repository_->findFiltered(search).empty());
    // Matching ignores case and Turkish letters, so AYSE finds Ayşe through the customer's name.
    search.search = QStringLiteral("AYSE");
    EXPECT_EQ(repository_->findFiltered(search).size(), 4u);

    EXPECT_EQ(repository_->remove("a"), 1);
    EXPECT_EQ(repository_->remove("ghost"), 0);
    EXPECT_EQ(outbox("order", "ghost").size(), 0u);
    EXPECT_FALSE(repository_->findById("a"));
    // Soft deletion hides the order from findById, but exists() and count() still see it and its
    // line stays in the table.
    EXPECT_TRUE(repository_->exists("a"));
    EXPECT_EQ(repository_->count(), 4);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = 'a'")), 1);

    // A deleted order leaves the chips.
    const std::vector<std::pair<QString, std::int64_t>> afterDelete = {
        {"all", 3}, {"created", 1}, {"preparing", 0}, {"ready", 0}, {"delivered", 0}, {"cancelled", 0}};
    EXPECT_EQ(repository_->getStatusCounts({}), afterDelete);
}

// Stored text comes back as written, and bytes that are not UTF-8 come back replaced, so the
// order still serialises for the cloud.
TEST_F(SqliteOrderRepositoryTest, StoredTextReadsBackWhateverItsBytes) {
    repository_->create(order("o1"));
    // Pairs a SQL expression with the text expected back. The invalid byte becomes the UTF-8
    // replacement character, and a zero byte does not cut the text short, hence the explicit
    // length of 3. The split literal keeps the following B from being read as part of the hex
    // escape.
    const struct {
        const char* sql;
        std::string expected;
    } names[] = {
        {"'Plain name'", "Plain name"},
        {"'Fındık Ğüşiöç'", "Fındık Ğüşiöç"},
        {"CAST(x'41FF42' AS TEXT)", "A\xEF\xBF\xBD" "B"},
        {"CAST(x'410042' AS TEXT)", std::string("A\0B", 3)},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.sql);
        // The expression is spliced into the statement because a bound parameter would arrive as
        // plain text and the CAST would not run.
        db().execute(QStringLiteral("UPDATE order_items SET product_name = %1 WHERE order_id = 'o1'").arg(QString::fromUtf8(name.sql)));
        const std::optional<OrderEntity> read = repository_->findById("o1");
        ASSERT_TRUE(read);
        ASSERT_EQ(read->items.size(), 1u);
        EXPECT_EQ(read->items.front().at("product_name").get<std::string>(), name.expected);
        // JSON output requires valid UTF-8, so this would throw if a raw byte had survived the
        // read.
        EXPECT_NO_THROW(dumpJson(Json(read->items)));
    }
}

TEST_F(SqliteOrderRepositoryTest, AThousandOrdersReadTheirItemsInChunks) {
    // One transaction around the 2000 inserts avoids a commit for each of them.
    db().exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 1000; ++i) {
        // Zero padding makes text order equal to numeric order. The id also serves as created_at,
        // so creation times are distinct and sortable.
        const QString id = QStringLiteral("bulk-%1").arg(i, 4, 10, QChar(u'0'));
        db().execute(QStringLiteral("INSERT INTO orders (id, order_number, customer_id, created_at, updated_at) "
                                    "VALUES (?, ?, 'c1', ?, 'x')"),
                     {id, QStringLiteral("N%1").arg(i), id});
        db().execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, "
                                    "created_at) VALUES (?, ?, 'p1', 1, 2, 'x')"),
                     {id + QStringLiteral("-i"), id});
    }
    db().exec(QStringLiteral("COMMIT"));
    OrderListFilter page;
    // Puts all the orders on one page. SQLite limits the parameters of a statement, so a read this
    // large must work however the ids are split.
    page.pageSize = 1000;
    const auto orders = repository_->findFiltered(page);
    ASSERT_EQ(orders.size(), 1000u);
    // A line lost or attached twice where two batches meet would show here as a count other than
    // one.
    for (const OrderEntity& found : orders) ASSERT_EQ(found.items.size(), 1u) << found.id.toStdString();
}

TEST(OrderEntityTest, DerivedValues) {
    OrderEntity order;
    order.id = QStringLiteral("order-abcdef123456");
    // A -ord- suffix is cut for display, but not when that would leave nothing to show.
    const struct {
        const char* number;
        const char* shown;
    } numbers[] = {{"SP-000007-ord-3", "SP-000007"}, {"-ord-3", "-ord-3"}, {"", "O-123456"}, {"SP-000001", "SP-000001"}};
    for (const auto& n : numbers) {
        order.orderNumber = QString::fromUtf8(n.number);
        EXPECT_EQ(order.displayNumber(), QString::fromUtf8(n.shown));
    }
    // The stored total of 500 is ignored because there are no items to add up, and the unreadable
    // discount counts as none.
    const OrderEntity fromRow = OrderEntity::fromMap(Json{{"total_amount", 500}, {"discount_amount", "x"}});
    EXPECT_EQ(fromRow.totalAmount(), 0.0);
    // The first line has no quantity and counts once at 4. The second has both prices and uses
    // unit_price: 2 x 3 = 6, for a sum of 10.
    order.items = {Json{{"price", 4}}, Json{{"quantity", 2}, {"unit_price", 3}, {"price", 100}}};
    EXPECT_EQ(order.subtotalAmount(), 10.0);
    // A discount larger than the subtotal stops at zero: 10 - 20 does not give -10.
    order.discountAmount = 20;
    EXPECT_EQ(order.totalAmount(), 0.0);
}

}  // namespace
}  // namespace korvala
