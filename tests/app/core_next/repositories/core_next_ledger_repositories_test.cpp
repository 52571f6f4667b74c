/*
 * Checks how the ledger, customer and product repositories turn calls into SQLite rows, stored
 * balances and queued sync events. A test writes through a repository, then reads the tables back
 * with plain SQL and, in places, through the repository too, so both the stored form and the
 * mapping back are pinned. Repository calls take money as decimal amounts while the columns hold
 * whole cents, and a negative balance means the customer owes. Some tests insert rows by hand to
 * reach states the repositories would not produce alone. The tests share the fixture's database,
 * clock and outbox helpers.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_repository_fixture.h"
#include "domain/repositories/product_entity.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

class CoreLedgerTest : public CoreRepositoryTest {
protected:
    // A new repository is built on each call and takes whatever context_ holds at that moment.
    // This lets a test swap context_.connection halfway and have the next call work on the
    // reopened database.
    CoreNextFinancialTransactionRepository ledger() { return CoreNextFinancialTransactionRepository(context_); }
    CoreNextCustomerRepository customers() { return CoreNextCustomerRepository(context_); }
    CoreNextProductRepository products() { return CoreNextProductRepository(context_); }

    // Fills the fields common to the ledger tests and leaves paymentMethod unset, so a case that
    // depends on the method sets it afterwards. The reference is the id behind "s-", so "w1" is
    // found again under "s-w1"; tests about one order overwrite it. The time is read from clock_
    // when the entry is built, not when it is created in the ledger.
    FinancialTransactionEntity entry(const QString& id, const QString& type, double amount, double paid, double debt,
                                     const QString& customer = QStringLiteral("c1")) {
        FinancialTransactionEntity e;
        e.id = id;
        e.type = type;
        e.customerId = customer;
        e.amount = amount;
        e.paidAmount = paid;
        e.debtAmount = debt;
        e.createdAt = clock_.now();
        e.referenceId = QStringLiteral("s-") + id;
        return e;
    }
    // The id must already have been written, because the result is dereferenced without a check.
    // Tests that expect no row call queryOne themselves.
    SqliteRow ledgerRow(const QString& id) {
        return *db().queryOne(QStringLiteral("SELECT * FROM ledger_entries WHERE id = ?"), {id});
    }
};

TEST_F(CoreLedgerTest, SaleWithDebtCarriesItsFiguresInATag) {
    // The debt goes in as 0, yet 60.00 is expected out: for this sale it has to come from total
    // less paid, 100.00 - 40.00.
    ledger().create(entry(QStringLiteral("t1"), QStringLiteral("sale"), 100.0, 40.0, 0.0));
    const SqliteRow row = ledgerRow(QStringLiteral("t1"));
    EXPECT_EQ(row.textOr(QStringLiteral("entry_type")), QStringLiteral("DEBIT"));
    EXPECT_EQ(row.int64Or(QStringLiteral("amount_cents"), 0), 6000);
    // The amount column holds just the owed 6000 cents, so the total and the paid part survive
    // only in this tag at the end of the description. The read below needs them to give back 100.0
    // and 40.0.
    EXPECT_TRUE(row.textOr(QStringLiteral("description")).endsWith(QStringLiteral(" [ft:total=10000,paid=4000,debt=6000]")));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), -6000);

    const auto read = ledger().getByCustomerId(QStringLiteral("c1")).front();
    // The row's entry type is DEBIT, which a manual debt gets as well, so the mapping back must
    // still tell that this one was a sale.
    EXPECT_EQ(read.type, QStringLiteral("sale"));
    EXPECT_DOUBLE_EQ(read.amount, 100.0);
    EXPECT_DOUBLE_EQ(read.paidAmount, 40.0);
    EXPECT_DOUBLE_EQ(read.debtAmount, 60.0);
    EXPECT_EQ((*read.metadata)["description"], "Vadeli Satış");  // the legacy ledger's title of it
}

TEST_F(CoreLedgerTest, EachKindGetsItsEntryTypeAndBalanceEffect) {
    struct Case {
        QString type;
        double amount, paid, debt;
        std::optional<QString> method;
        QString entryType;
        std::int64_t amountCents, balance;
    };
    // The sale paid in full stores its total of 8000 but leaves the balance at 0, since nothing is
    // owed. For refunds the method decides: "veresiye" credits the customer's account with 2000,
    // while the other two methods leave the balance alone and differ only in entry type.
    const std::vector<Case> cases{
        {"sale", 80.0, 80.0, 0.0, std::nullopt, "SALE_PAID", 8000, 0},
        {"manual_debt", 50.0, 0.0, 50.0, std::nullopt, "DEBIT", 5000, -5000},
        {"collection", 30.0, 0.0, 0.0, std::nullopt, "COLLECTION", 3000, 3000},
        {"payment", 30.0, 30.0, 0.0, QStringLiteral("cash"), "PAYMENT", 3000, 3000},
        {"refund", 20.0, 0.0, 0.0, QStringLiteral("veresiye"), "REFUND", 2000, 2000},
        {"refund", 20.0, 0.0, 0.0, QStringLiteral("kart"), "REFUND_CASH", 2000, 0},
        {"refund", 20.0, 0.0, 0.0, QStringLiteral("card"), "REFUND_CARD", 2000, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entryType.toStdString());
        // A separate id and customer per case keep the balance down to the effect of one entry.
        // The test inserts no customer row itself, so the balance query also relies on create()
        // having provided one.
        const QString id = QStringLiteral("t%1").arg(++n);
        const QString customer = QStringLiteral("k%1").arg(n);
        FinancialTransactionEntity e = entry(id, c.type, c.amount, c.paid, c.debt, customer);
        e.paymentMethod = c.method;
        ledger().create(e);
        const SqliteRow row = ledgerRow(id);
        EXPECT_EQ(row.textOr(QStringLiteral("entry_type")), c.entryType);
        EXPECT_EQ(row.int64Or(QStringLiteral("amount_cents"), 0), c.amountCents);
        EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customer}), c.balance);
    }
}

// The stored balance is the running figure every entry moves by its own effect, in the entry's
// transaction; the ledger is not summed per entry. The open compares it with the sum.
TEST_F(CoreLedgerTest, EveryEntryKeepsTheStoredBalanceAtTheLedgersSumAndTheOpenRepairsAHandMadeChange) {
    // A customer without a row reads as -1, which none of the balances in this test equals, so the
    // comparison fails instead of dereferencing an empty result.
    const auto stored = [this](const char* customer) {
        return db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"),
                               {QString::fromLatin1(customer)})
            .value_or(-1);
    };
    const auto sum = [this](const char* customer) {
        return LedgerBalanceRule::computeLedgerBalanceCents(db(), QString::fromLatin1(customer));
    };
    // An opening balance has to reach the ledger too: if only the customer row took the -1234
    // cents, the ledger's sum would differ from the stored figure before the first step.
    CustomerEntity opened;
    opened.id = QStringLiteral("c2");
    opened.name = QStringLiteral("AYŞE ÇELİK");
    opened.balance = -12.34;
    customers().create(opened);
    EXPECT_EQ(stored("c2"), -1234);
    EXPECT_EQ(stored("c2"), sum("c2"));
    struct Step {
        const char* name;
        FinancialTransactionEntity entry;
    };
    // The order matters, as the steps build on one another. For c1 the balance runs -6000, -11000,
    // -8000, -7999, -5999 and stays there for the paid sale; the collection of 0.01 shows that a
    // single cent is not lost. The sale for c2 must leave c1 untouched, and the repeated t3 must
    // not count twice.
    const std::vector<Step> steps{
        {"sale partly paid", entry(QStringLiteral("t1"), QStringLiteral("sale"), 100.0, 40.0, 0.0)},
        {"manual debt", entry(QStringLiteral("t2"), QStringLiteral("manual_debt"), 50.0, 0.0, 50.0)},
        {"payment", entry(QStringLiteral("t3"), QStringLiteral("payment"), 30.0, 30.0, 0.0)},
        {"collection", entry(QStringLiteral("t4"), QStringLiteral("collection"), 0.01, 0.0, 0.0)},
        {"refund to account", [&] {
             FinancialTransactionEntity e = entry(QStringLiteral("t5"), QStringLiteral("refund"), 20.0, 0.0, 0.0);
             e.paymentMethod = QStringLiteral("veresiye");
             return e;
         }()},
        {"sale paid", entry(QStringLiteral("t6"), QStringLiteral("sale"), 80.0, 80.0, 0.0)},
        {"on the opened customer", entry(QStringLiteral("t7"), QStringLiteral("sale"), 10.0, 0.0, 10.0, QStringLiteral("c2"))},
        {"the same id again", entry(QStringLiteral("t3"), QStringLiteral("payment"), 30.0, 30.0, 0.0)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ledger().create(step.entry);
        const QString customer = step.entry.customerId;
        EXPECT_EQ(stored(customer.toLatin1().constData()), sum(customer.toLatin1().constData()));
        // The repeated t3 is left out because its row still holds the balance from its first
        // write, -8000, while the sum has moved on to -5999 by then.
        if (std::string_view(step.name) != "the same id again") {
            EXPECT_EQ(ledgerRow(step.entry.id).int64Or(QStringLiteral("balance_after_cents"), 0),
                      sum(customer.toLatin1().constData()));
        }
    }
    EXPECT_EQ(stored("c1"), -6000 - 5000 + 3000 + 1 + 2000);

    // A row written by hand lands without moving the stored figure: the next entry carries the
    // stale figure on, and the next open brings it back to the ledger's sum.
    db().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                "description, created_at) VALUES ('by-hand', 'c1', 'DEBIT', 2000, 0, 'Satış', 1)"));
    const std::int64_t before = stored("c1");
    ledger().create(entry(QStringLiteral("t8"), QStringLiteral("payment"), 5.0, 5.0, 0.0));
    // In numbers, the stored figure goes from -5999 to -5499, although with the handwritten debit
    // of 2000 the ledger now sums to -7499.
    EXPECT_EQ(stored("c1"), before + 500);
    EXPECT_EQ(ledgerRow(QStringLiteral("t8")).int64Or(QStringLiteral("balance_after_cents"), 0), before + 500);
    // The path is read while the database is still open, and the context lets go of its connection
    // before the close. After the reopen the context must be given the new connection, because the
    // repositories and the checks below go through it.
    const QString path = db().path();
    context_.connection.reset();
    database_->close();
    database_ = CoreAppDatabase::open(path);
    context_.connection = database_->targetDb();
    EXPECT_EQ(stored("c1"), sum("c1"));
    // The repair settles on the ledger's figure, -5499 - 2000 = -7499, so the entries win over the
    // stored balance. The balance of c2 already agreed and must come through the open in
    // agreement.
    EXPECT_EQ(stored("c1"), before + 500 - 2000);
    EXPECT_EQ(stored("c2"), sum("c2"));
}

TEST_F(CoreLedgerTest, RepeatedIdIsHarmlessAndBadFiguresRollBack) {
    ledger().create(entry(QStringLiteral("t1"), QStringLiteral("collection"), 10.0, 10.0, 0.0));
    const auto before = outboxCount();
    // The id alone marks the repeat: even with 99.0 in place of 10.0 the call answers 1, as if it
    // had written, and queues nothing.
    EXPECT_EQ(ledger().create(entry(QStringLiteral("t1"), QStringLiteral("collection"), 99.0, 99.0, 0.0)), 1);
    EXPECT_EQ(outboxCount(), before);

    try {
        // The customer "new" appears nowhere else, so the checks after the catch show that a
        // refused entry leaves behind neither its ledger row nor a customer row made for it.
        ledger().create(entry(QStringLiteral("t2"), QStringLiteral("sale"), 0.0, 0.0, 0.0, QStringLiteral("new")));
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Finansal kayıt tutarları pozitif ve senkronize edilebilir olmalıdır."));
    }
    EXPECT_FALSE(db().queryOne(QStringLiteral("SELECT id FROM ledger_entries WHERE id = 't2'")));
    EXPECT_FALSE(db().queryOne(QStringLiteral("SELECT id FROM customers WHERE id = 'new'")));
}

TEST_F(CoreLedgerTest, WalkInMovementIsStoredOnTheWalkInRow) {
    // The empty customer id stands for a walk-in. A payment of 25.00 would raise a named
    // customer's balance by 2500, but here the balance must stay 0.
    ledger().create(entry(QStringLiteral("w1"), QStringLiteral("payment"), 25.0, 25.0, 0.0, QString()));
    const SqliteRow row = ledgerRow(QStringLiteral("w1"));
    EXPECT_EQ(row.textOr(QStringLiteral("customer_id")), QStringLiteral("walkin-customer"));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT name FROM customers WHERE id = 'walkin-customer'")),
              QStringLiteral("Misafir Müşteri"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'walkin-customer'")), 0);
    const auto events = outbox(QStringLiteral("financial_transaction"));
    ASSERT_EQ(events.size(), 1u);
    // The queued event names the stored row's id, whereas reading the entry through the repository
    // turns that id back into the empty one the caller passed.
    EXPECT_EQ(events.front().payload["customer_id"], "walkin-customer");
    EXPECT_EQ(ledger().getByReferenceId(QStringLiteral("s-w1")).front().customerId, QString());
    // The walk-in row is no customer of the lists.
    EXPECT_EQ(customers().count(), 0);
}

TEST_F(CoreLedgerTest, OpeningBalanceWritesLedgerRowThenOutbox) {
    CustomerEntity customer;
    customer.id = QStringLiteral("c9");
    customer.name = QStringLiteral("Ali Veli");
    customer.balance = -250.0;
    customers().create(customer);
    const auto row = db().queryOne(QStringLiteral("SELECT * FROM ledger_entries WHERE customer_id = 'c9'"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("entry_type")), QStringLiteral("DEBIT"));
    EXPECT_EQ(row->int64Or(QStringLiteral("amount_cents"), 0), 25000);
    EXPECT_EQ(row->int64Or(QStringLiteral("balance_after_cents"), 0), -25000);
    EXPECT_EQ(row->textOr(QStringLiteral("description")), QStringLiteral("Açılış Bakiyesi (Devir Borç)"));
    EXPECT_DOUBLE_EQ(customers().getBalance(QStringLiteral("c9")), -250.0);
    QStringList order;
    // Sorting by rowid gives the order of insertion. The opening entry has to be queued ahead of
    // the customer it belongs to.
    for (const SqliteRow& event : db().query(QStringLiteral("SELECT entity_type, payload_json FROM sync_events ORDER BY rowid")))
        order << event.textOr(QStringLiteral("entity_type"));
    EXPECT_EQ(order, (QStringList{"financial_transaction", "customer"}));

    // Unlike a repeated ledger entry, which is quietly accepted, creating a customer under an id
    // already in use throws.
    EXPECT_THROW(customers().create(customer), StateError);
}

TEST_F(CoreLedgerTest, MissingCustomersAndProductsAreNotQueued) {
    CustomerEntity ghost;
    ghost.id = QStringLiteral("ghost");
    ghost.name = QStringLiteral("Yok");
    // An update or remove that matches no row reports 0 and must not queue an event, or other
    // devices would be told of a change that never happened here.
    EXPECT_EQ(customers().update(ghost), 0);
    EXPECT_EQ(customers().remove(QStringLiteral("ghost")), 0);
    ProductEntity product;
    product.id = QStringLiteral("869000");
    product.name = QStringLiteral("Yok");
    EXPECT_EQ(products().update(product), 0);
    EXPECT_EQ(products().remove(QStringLiteral("869000")), 0);
    EXPECT_EQ(outboxCount(), 0);
}

TEST_F(CoreLedgerTest, BlankCategoryIsStoredAsNoCategory) {
    ProductEntity product;
    product.id = QStringLiteral("869001");
    product.name = QStringLiteral("Kalem");
    product.price = 12.5;
    product.category = QStringLiteral("   ");
    products().create(product);
    // Three spaces count as no category: the column is null and no category row is made. The name
    // "Genel" is filled in on reading and is not stored.
    EXPECT_TRUE(db().queryOne(QStringLiteral("SELECT category_id FROM products WHERE id = '869001'"))->isNull(QStringLiteral("category_id")));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM categories")), 0);
    EXPECT_EQ(products().findById(QStringLiteral("869001"))->category, QStringLiteral("Genel"));

    // The spaces around the name are trimmed before it is stored, so the product reads back with
    // the bare name.
    product.category = QStringLiteral(" Kırtasiye ");
    product.quantity = 7.0;
    EXPECT_EQ(products().update(product), 1);
    EXPECT_EQ(products().findById(QStringLiteral("869001"))->category, QStringLiteral("Kırtasiye"));
    // Changing the quantity through update() records a movement of the difference, here 7.0 from a
    // start of 0. The query has no filter, so it relies on the create above having recorded no
    // movement of its own.
    const auto movement = db().queryOne(QStringLiteral("SELECT * FROM stock_movements"));
    EXPECT_DOUBLE_EQ(movement->realOr(QStringLiteral("quantity_delta"), 0), 7.0);
    EXPECT_EQ(outbox(QStringLiteral("product")).back().payload["stock_override"], true);
}

TEST_F(CoreLedgerTest, BarcodeChangeOntoAnotherProductIsRefused) {
    ProductEntity a;
    a.id = QStringLiteral("111");
    a.name = QStringLiteral("Birinci");
    ProductEntity b = a;
    b.id = QStringLiteral("222");
    b.name = QStringLiteral("İkinci");
    products().create(a);
    products().create(b);
    ProductEntity moved = a;
    moved.id = QStringLiteral("222");
    // The second argument is the id the product had before the edit, so this asks to turn 111 into
    // 222. As 222 is taken, the call must throw and leave both products as they were, rather than
    // overwrite the other one.
    EXPECT_THROW(products().update(moved, QStringLiteral("111")), StateError);
    EXPECT_EQ(products().findById(QStringLiteral("222"))->name, QStringLiteral("İkinci"));
    EXPECT_EQ(products().count(), 2);
}

TEST_F(CoreLedgerTest, StockAdjustmentsSkipUntrackedProducts) {
    ProductEntity product;
    product.id = QStringLiteral("333");
    product.name = QStringLiteral("Un");
    product.quantity = 2.0;
    products().create(product);
    // Stock may fall below zero: 2 - 3 gives -1 and is not held at 0.
    products().decreaseStock(QStringLiteral("333"), 3.0);
    EXPECT_DOUBLE_EQ(products().findById(QStringLiteral("333"))->quantity, -1.0);
    product.id = QStringLiteral("444");
    product.trackStock = false;
    products().create(product);
    // Counted after the create, so that only what the stock call queues could change the number.
    const auto before = outboxCount();
    products().increaseStock(QStringLiteral("444"), 5.0);
    EXPECT_EQ(outboxCount(), before);
}

// An order's moves are one write: a product on two lines moves on from where the first line
// left it, untracked and missing products are passed over, each move is recorded and queued.
TEST_F(CoreLedgerTest, SeveralLinesMoveStockAsOneWriteInTheirOrder) {
    const auto add = [this](const char* id, double quantity, bool isTracked) {
        ProductEntity product;
        product.id = QString::fromLatin1(id);
        product.name = QStringLiteral("Ürün ") + product.id;
        product.quantity = quantity;
        product.trackStock = isTracked;
        products().create(product);
    };
    add("8690000000011", 10.0, true);
    add("8690000000028", 4.0, false);
    add("8690000000035", 1.0, true);
    const auto before = outboxCount();
    // Six lines give three moves. The first product goes 10 to 8 and later 8 to 8.5, and the third
    // goes 1 to -2. The untracked product, the unknown id and the last line, whose change is 0,
    // leave no trace.
    products().moveStocks({{QStringLiteral("8690000000011"), -2.0},
                           {QStringLiteral("8690000000028"), -1.0},
                           {QStringLiteral("8690000000035"), -3.0},
                           {QStringLiteral("8690000000011"), 0.5},
                           {QStringLiteral("missing"), -1.0},
                           {QStringLiteral("8690000000011"), 0.0}});
    QStringList moved;
    // Read by rowid, the moves appear in the order they were written. The fallback of -99 matches
    // none of the expected stocks, so an absent value would show up in the text.
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT product_id, previous_stock, new_stock, reason FROM "
                                                          "stock_movements ORDER BY rowid"))) {
        moved << QStringLiteral("%1 %2→%3 %4")
                     .arg(row.textOr(QStringLiteral("product_id")).right(3))
                     .arg(row.realOr(QStringLiteral("previous_stock"), -99))
                     .arg(row.realOr(QStringLiteral("new_stock"), -99))
                     .arg(row.textOr(QStringLiteral("reason")));
    }
    // The sign of the change picks the reason: a negative one is booked as an order's deduction, a
    // positive one as a return.
    EXPECT_EQ(moved, (QStringList{"011 10→8 Sipariş / Stok Düşümü", "035 1→-2 Sipariş / Stok Düşümü",
                                  "011 8→8.5 Sipariş İptal / İade Stok Artışı"}));
    EXPECT_DOUBLE_EQ(products().findById(QStringLiteral("8690000000011"))->quantity, 8.5);
    EXPECT_DOUBLE_EQ(products().findById(QStringLiteral("8690000000028"))->quantity, 4.0);
    // One event is queued per move, not per product, so the product on two lines counts twice. Its
    // last event carries the final stock of 8.5.
    EXPECT_EQ(outboxCount(), before + 3);
    const std::vector<SyncMutation> queued = outbox(QStringLiteral("product"));
    ASSERT_GE(queued.size(), 3u);
    EXPECT_EQ(queued.back().entityId, QStringLiteral("8690000000011"));
    EXPECT_DOUBLE_EQ(queued.back().payload.value("stock_quantity", -1.0), 8.5);

    // The ids read together answer as findById answers each one.
    const std::vector<QString> asked{QStringLiteral(" 8690000000035 "), QStringLiteral("missing"), QString(),
                                     QStringLiteral("8690000000011"), QStringLiteral("8690000000035")};
    const std::vector<std::optional<ProductEntity>> found = products().findByIds(asked);
    ASSERT_EQ(found.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(asked[i].toStdString());
        const std::optional<ProductEntity> one = products().findById(asked[i]);
        ASSERT_EQ(found[i].has_value(), one.has_value());
        if (one) {
            EXPECT_EQ(found[i]->id, one->id);
            EXPECT_DOUBLE_EQ(found[i]->quantity, one->quantity);
        }
    }
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(CoreLedgerTest, RevisingAnOrderForAnotherCustomerMovesItsPayments) {
    FinancialTransactionEntity sale = entry(QStringLiteral("t-sale"), QStringLiteral("sale"), 100.0, 0.0, 100.0);
    sale.referenceId = QStringLiteral("o1");
    ledger().create(sale);
    for (const auto& [id, amount] : std::vector<std::pair<QString, double>>{{"t-p1", 20.0}, {"t-p2", 30.0}}) {
        // Distinct times give the two payments a fixed order, which the query sorted by created_at
        // relies on further down.
        clock_.advanceMilliseconds(1000);
        FinancialTransactionEntity payment = entry(id, QStringLiteral("payment"), amount, amount, 0.0);
        // Sharing the sale's reference is what ties the payment to order o1; with the default
        // reference it would not belong to the order.
        payment.referenceId = QStringLiteral("o1");
        payment.createdAt = clock_.now();
        ledger().create(payment);
    }
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), -5000);

    OrderSaleRevision revision;
    revision.customerId = QStringLiteral("c2");
    revision.orderId = QStringLiteral("o1");
    revision.totalAmount = 120.0;
    revision.paidAmount = 0.0;
    revision.debtAmount = 120.0;
    revision.paymentMethod = QStringLiteral("cash");
    clock_.advanceMilliseconds(1000);
    // The result is 1 although the two payments change customer along with the sale.
    EXPECT_EQ(ledger().updateOrderSaleTransaction(revision), 1);

    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c1'")), 0);
    // The new customer takes over the revised debt and both payments: -12000 + 2000 + 3000 =
    // -7000. The old one returns to 0, as nothing of the order is left there.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT balance_cents FROM customers WHERE id = 'c2'")), -7000);
    EXPECT_TRUE(ledger().getByCustomerId(QStringLiteral("c1")).empty());
    QStringList moved;
    for (const SqliteRow& row : db().query(QStringLiteral("SELECT id, amount_cents FROM ledger_entries WHERE customer_id = 'c2' "
                                                          "AND entry_type = 'PAYMENT' ORDER BY created_at")))
        moved << row.textOr(QStringLiteral("id")).section(QLatin1Char('-'), -1) + QLatin1Char(':') +
                     QString::number(row.int64Or(QStringLiteral("amount_cents"), 0));
    EXPECT_EQ(moved, (QStringList{"1:2000", "2:3000"}));
    // The three deletes match the sale and the two payments that leave the first customer.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE operation = 'DELETE'")), 3);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

TEST_F(CoreLedgerTest, UnpaidDebtDatesCoverTheNewestDebitsThatAreOwed) {
    struct Case {
        std::int64_t owedCents;
        int oldestMonth, newestMonth;
    };
    // The debt is laid against the debits from the newest back until it is covered. For 12000,
    // March gives 5000 and February brings it to 13000, which is enough, so February is the
    // oldest. 15000 needs January as well, and 4000 fits within March alone.
    for (const Case& c : std::vector<Case>{{15000, 1, 3}, {12000, 2, 3}, {4000, 3, 3}}) {
        SCOPED_TRACE(c.owedCents);
        db().exec(QStringLiteral("DELETE FROM ledger_entries; DELETE FROM customers;"));
        // The balance is set by hand and is smaller than the 23000 the debits add up to, as if the
        // rest had been paid already.
        db().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES ('d1', 'Borçlu', ?, 1)"),
                     {-c.owedCents});
        int n = 0;
        for (const auto& [month, cents] : std::vector<std::pair<int, std::int64_t>>{{1, 10000}, {2, 8000}, {3, 5000}}) {
            db().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, "
                                        "description, created_at) VALUES (?, 'd1', 'DEBIT', ?, 0, 'Borç', ?)"),
                         {QStringLiteral("le%1").arg(++n), cents, Timestamp::fromLocal(2025, month, 15).epochMilliseconds()});
        }
        const auto customer = customers().findById(QStringLiteral("d1"));
        ASSERT_TRUE(customer);
        ASSERT_TRUE(customer->oldestDebtDate && customer->latestDebtDate);
        EXPECT_EQ(*customer->oldestDebtDate, Timestamp::fromLocal(2025, c.oldestMonth, 15));
        EXPECT_EQ(*customer->latestDebtDate, Timestamp::fromLocal(2025, c.newestMonth, 15));
        EXPECT_EQ(customers().getDebtors().size(), 1u);
    }
}

TEST_F(CoreLedgerTest, BestSellingCountsWeighedGramsAsKilogramsAndSkipsRefunds) {
    for (const auto& [id, name, saleType] : std::vector<std::tuple<QString, QString, QString>>{
             {"111", "Elma", "weighed"}, {"222", "Kalem", "piece"}, {"333", "Defter", "piece"}}) {
        ProductEntity product;
        product.id = id;
        product.name = name;
        product.saleType = saleType;
        products().create(product);
    }
    // Writes a sale with a single line straight into the tables, the sale first because the line
    // refers to it. Prices are 0, since the ranking under test goes by quantity.
    const auto sale = [&](const QString& id, const QString& receipt, const QString& status, const QString& product, double quantity) {
        db().execute(QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, status, created_at) "
                                    "VALUES (?, ?, 0, 0, 0, ?, 1)"),
                     {id, receipt, status});
        db().execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                    "quantity, vat_rate, total_cents) VALUES (?, ?, ?, ?, 'x', 0, ?, 20, 0)"),
                     {id + QStringLiteral("-l"), id, product, product, quantity});
    };
    sale(QStringLiteral("s1"), QStringLiteral("R1"), QStringLiteral("COMPLETED"), QStringLiteral("111"), 2500);  // 2.5 kg
    sale(QStringLiteral("s2"), QStringLiteral("R2"), QStringLiteral("COMPLETED"), QStringLiteral("222"), 3);
    sale(QStringLiteral("s3"), QStringLiteral("REF-R2"), QStringLiteral("REFUND"), QStringLiteral("333"), 50);
    ProductListFilter filter;
    filter.sortKey = QStringLiteral("best_selling");
    QStringList ids;
    for (const ProductEntity& p : products().findFiltered(filter)) ids << p.id;
    // The ranking is 3 pieces, then 2.5 kg, then 0, as the refund does not count. Raw grams would
    // put 111 first with 2500, and a counted refund would lift 333 above 222 with 50. A product
    // without a counted sale still stays in the list.
    EXPECT_EQ(ids, (QStringList{"222", "111", "333"}));
}

}  // namespace
}  // namespace korvala::testing
