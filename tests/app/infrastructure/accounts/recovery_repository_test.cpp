/*
 * Checks the repository that lists, restores and purges soft-deleted records. Each test starts
 * from rows written with plain SQL, calls one of the three operations and then reads the tables
 * and the outbox, because a successful restore or purge must also queue its change for
 * synchronisation. The refusal tests check the opposite: when the call throws, the row and the
 * outbox stay as they were.
 */
#include <gtest/gtest.h>

#include "accounts_fixture.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_recovery_repository.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Provides a deleted customer c-1, a live one c-2 and a product. A deleted sale is added only by
// the tests that need it.
class RecoveryRepositoryTest : public testing::AccountsDbTest {
protected:
    void SetUp() override {
        AccountsDbTest::SetUp();
        repository_ = std::make_unique<SqliteRecoveryRepository>(*gateway_, clock_);
        // The parameter ?1 is used three times but bound once, so creation, change and deletion
        // share one time.
        db().execute(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at, is_deleted, "
                                    "deleted_at, is_active) VALUES ('c-1', 'Ayşe Çınar', 0, ?1, ?1, 1, ?1, 0)"),
                     {QStringLiteral("2026-02-01T10:00:00.000")});
        db().execute(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) "
                                    "VALUES ('c-2', 'Ali', 0, ?1, ?1)"),
                     {QStringLiteral("2026-02-01T10:00:00.000")});
        db().exec(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                 "VALUES ('p-1', 'Fındık', 10, 5, 'x', 'x')"));
    }

    // A sale of 100 on credit to c-2, with its ledger row, both soft-deleted.
    void insertDeletedSale() {
        // The rows are inserted live and marked deleted afterwards. The triggers therefore add the
        // debt and take it back, and c-2 is at 0 again before the test acts.
        db().exec(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, created_at, updated_at) "
                                 "VALUES ('s-1', 'c-2', 100, 'x', 'x')"));
        db().exec(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, "
                                 "created_at) VALUES ('si-1', 's-1', 'p-1', 1, 100, 100, 'x')"));
        db().exec(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, debt_amount, "
                                 "reference_id, created_at) VALUES ('ft-1', 'sale', 'c-2', 100, 100, 's-1', 'x')"));
        db().exec(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1, deleted_at = '2026-02-02' WHERE id = 'ft-1'"));
        db().exec(QStringLiteral("UPDATE sales SET is_deleted = 1, deleted_at = '2026-02-02' WHERE id = 's-1'"));
    }

    // The row is dereferenced without a check, so the id must belong to an existing customer.
    double balance(const QString& id) {
        return db().queryOne(QStringLiteral("SELECT balance FROM customers WHERE id = ?"), {id})->realOr(QStringLiteral("balance"), 0);
    }
    // Ordered by id, so the index in the result is the order in which the changes were queued.
    DbRows outbox() { return db().query(QStringLiteral("SELECT * FROM sync_outbox_v4 ORDER BY id")); }

    std::unique_ptr<SqliteRecoveryRepository> repository_;
};

TEST_F(RecoveryRepositoryTest, RestoredCustomerIsVisibleAgainWithOneOutboxRow) {
    SqliteCustomerRepository customers(*gateway_, clock_);
    // The normal lookup must not find the customer yet, or finding it after the restore would
    // prove nothing.
    EXPECT_EQ(customers.findById(QStringLiteral("c-1")), std::nullopt);
    ASSERT_EQ(repository_->getDeletedItems(QStringLiteral("customer")).size(), 1u);

    repository_->restore(QStringLiteral("customer"), QStringLiteral("c-1"));

    const auto restored = customers.findById(QStringLiteral("c-1"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->name, QStringLiteral("Ayşe Çınar"));
    EXPECT_TRUE(repository_->getDeletedItems(QStringLiteral("customer")).empty());
    const auto row = db().queryOne(QStringLiteral("SELECT * FROM customers WHERE id = 'c-1'"));
    EXPECT_EQ(row->int64Or(QStringLiteral("is_active"), -1), 1);
    // The restored row counts as not yet synchronised, in step with the outbox row checked below.
    EXPECT_EQ(row->int64Or(QStringLiteral("is_synced"), -1), 0);
    EXPECT_TRUE(row->isNull(QStringLiteral("deleted_at")));
    EXPECT_EQ(row->textOr(QStringLiteral("updated_at")), clock_.now().toUtcIso());

    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].textOr(QStringLiteral("entity_type")), QStringLiteral("customer"));
    EXPECT_EQ(queued[0].textOr(QStringLiteral("entity_id")), QStringLiteral("c-1"));
    EXPECT_EQ(queued[0].textOr(QStringLiteral("operation")), QStringLiteral("UPSERT"));
    const Json payload = parseJson(queued[0].textOr(QStringLiteral("payload")));
    EXPECT_EQ(payload["name"], "Ayşe Çınar");
    // The payload shows the customer as it is after the restore. Built from the earlier state, it
    // would carry the deletion along.
    EXPECT_EQ(payload["is_deleted"], 0);
}

// Restoring a sale also brings back its ledger row, and through the triggers the customer's debt.
// Both records are queued.
TEST_F(RecoveryRepositoryTest, RestoredSaleRevivesLedgerAndBalance) {
    insertDeletedSale();
    ASSERT_DOUBLE_EQ(balance(QStringLiteral("c-2")), 0.0);

    repository_->restore(QStringLiteral("sale"), QStringLiteral("s-1"));

    // Debt is stored as a negative balance: the credit sale of 100 moves it from 0 to -100.
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("c-2")), -100.0);
    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 2u);
    // The ledger row is queued before the sale, and the order of the outbox is part of what is
    // checked.
    EXPECT_EQ(queued[0].textOr(QStringLiteral("entity_type")), QStringLiteral("financial_transaction"));
    EXPECT_EQ(queued[0].textOr(QStringLiteral("entity_id")), QStringLiteral("ft-1"));
    EXPECT_EQ(queued[1].textOr(QStringLiteral("entity_type")), QStringLiteral("sale"));
    const Json sale = parseJson(queued[1].textOr(QStringLiteral("payload")));
    // The sale's lines travel inside its payload and get no outbox row of their own.
    ASSERT_EQ(sale["items"].size(), 1u);
    EXPECT_EQ(sale["items"][0]["id"], "si-1");
}

// First purges a deleted sale for good, then tries records that must not be purged.
TEST_F(RecoveryRepositoryTest, PurgeRemovesDeletedRowsOnly) {
    insertDeletedSale();
    repository_->purge(QStringLiteral("sale"), QStringLiteral("s-1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 's-1'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sale_items WHERE sale_id = 's-1'")), 0);
    const auto queued = outbox();
    // One DELETE for the sale, although its line was removed too.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].textOr(QStringLiteral("operation")), QStringLiteral("DELETE"));
    // A purged record leaves nothing to send but its id and the deletion mark.
    EXPECT_EQ(parseJson(queued[0].textOr(QStringLiteral("payload"))), (Json{{"id", "s-1"}, {"is_deleted", 1}}));

    struct Case {
        const char* name;
        QString kind;
        QString id;
        QString message;
    };
    // A live record and an unknown id get the same answer, as neither is a deleted record.
    const std::vector<Case> refused = {
        {"live customer", QStringLiteral("customer"), QStringLiteral("c-2"), QStringLiteral("Silinmiş kayıt bulunamadı.")},
        {"unknown id", QStringLiteral("product"), QStringLiteral("p-404"), QStringLiteral("Silinmiş kayıt bulunamadı.")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            repository_->purge(c.kind, c.id);
            ADD_FAILURE() << "expected a refusal";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_THROW(repository_->restore(c.kind, c.id), StateError);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = 'c-2'")), 1);
    // Still the single row of the purge above: the refused calls queued nothing.
    EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(RecoveryRepositoryTest, PurgeOfReferencedRowIsRefusedWhole) {
    // This payment refers to c-1, so deleting the customer would leave a ledger row without its
    // owner.
    db().exec(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, created_at) "
                             "VALUES ('ft-9', 'payment', 'c-1', 50, 'x')"));
    try {
        repository_->purge(QStringLiteral("customer"), QStringLiteral("c-1"));
        FAIL() << "expected a refusal";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bu kayıt başka kayıtlarda kullanıldığı için kalıcı olarak silinemez."));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = 'c-1'")), 1);
    // A refused purge must not queue a DELETE either, or other devices would drop a customer that
    // still exists here.
    EXPECT_TRUE(outbox().empty());
}

TEST_F(RecoveryRepositoryTest, UnknownKindIsAnArgumentError) {
    // A table name, a piece of SQL and an empty text. None is a known kind, and each call must
    // throw ArgumentError, unlike the StateError for a known kind with an unknown id.
    for (const QString& kind : {QStringLiteral("users"), QStringLiteral("products; DROP TABLE sales"), QString()}) {
        SCOPED_TRACE(kind.toStdString());
        EXPECT_THROW(repository_->getDeletedItems(kind), ArgumentError);
        EXPECT_THROW(repository_->restore(kind, QStringLiteral("x")), ArgumentError);
        EXPECT_THROW(repository_->purge(kind, QStringLiteral("x")), ArgumentError);
    }
}

TEST_F(RecoveryRepositoryTest, DeletedItemsNewestFirst) {
    // Deleted on 5 February, four days after c-1, yet inserted later as well. Times in this form
    // sort as text in the order of time.
    db().exec(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at, is_deleted, deleted_at) "
                             "VALUES ('c-3', 'Veli', 0, 'x', 'x', 1, '2026-02-05T10:00:00.000')"));
    const auto items = repository_->getDeletedItems(QStringLiteral("customer"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["id"], "c-3");
    EXPECT_EQ(items[1]["id"], "c-1");
}

}  // namespace
}  // namespace korvala
