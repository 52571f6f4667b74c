/*
 * Checks that the stored name_folded column equals search_fold(name) however a customer row was
 * written, and that the customer list pages in that order. The tests write names through the
 * repository and by raw SQL, then call two helpers: one compares the stored fold with the
 * function, the other compares the repository's lists with an order computed by SQL. The last test
 * rebuilds a file without the column and lets CoreAppDatabase::open bring it up to date.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_repository_fixture.h"

namespace korvala::testing {
namespace {

// Both I's, every marked letter in both cases, other marks, digits, LIKE's wildcards, blanks.
const char* const kOrderNames[] = {"Zeynep", "Çetin", "cem", "IĞDIR", "ılık İnci", "İsmail", "Irmak",
                                   "ÇÖĞÜŞ çöğüş", "Île Crème", "10 numara", "a_b%c", "Şule", "sema", ""};

class CoreCustomerNameOrderTest : public CoreRepositoryTest {
protected:
    void SetUp() override {
        CoreRepositoryTest::SetUp();
        repository_ = std::make_unique<CoreNextCustomerRepository>(context_);
    }

    void addThroughRepository(const QString& id, const QString& name) {
        CustomerEntity customer;
        customer.id = id;
        customer.name = name;
        customer.createdAt = clock_.now();
        repository_->create(customer);
    }

    // A writer that knows nothing of the column: a pull, an older build, a hand-run statement.
    void addRaw(const QString& id, const QString& name) {
        // The statement leaves name_folded out, so the table's triggers have to supply it.
        db().execute(QStringLiteral("INSERT INTO customers (id, name, phone, updated_at) VALUES (?, ?, '', 0)"), {id, name});
    }

    void expectStoredFoldIsTheFunction() {
        // The function is run again on the stored name in the same row, so a fold left over from
        // an earlier name shows up as a mismatch.
        const auto rows = db().query(
            QStringLiteral("SELECT id, name_folded, search_fold(name) AS now FROM customers WHERE id != 'walkin-customer'"));
        // Without rows the loop below would pass with nothing checked.
        ASSERT_FALSE(rows.empty());
        for (const SqliteRow& row : rows) {
            SCOPED_TRACE(row.textOr(QStringLiteral("id")).toStdString());
            EXPECT_EQ(row.text(QStringLiteral("name_folded")), row.text(QStringLiteral("now")));
        }
    }

    // The ids as the list pages them in name order, both ways, beside the order the fold
    // function gives when computed for every row.
    void expectPagesFollowTheFold() {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(descending ? "desc" : "asc");
            QStringList expected;
            const QString direction = descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
            // Names with equal folds are ordered by the raw name, in the same direction as the
            // fold.
            for (const SqliteRow& row : db().query(
                     QStringLiteral("SELECT id FROM customers WHERE is_deleted = 0 AND is_active = 1 AND id != "
                                    "'walkin-customer' ORDER BY search_fold(name) %1, name %1")
                         .arg(direction))) {
                expected << row.textOr(QStringLiteral("id"));
            }
            QStringList paged;
            CustomerListQuery query;
            query.sortOption = descending ? CustomerSortOption::nameDesc : CustomerSortOption::nameAsc;
            query.limit = 4;
            // Pages of 4 make the order hold across page borders: for 14 ids the offsets are 0, 4,
            // 8 and 12, and the last page gives two rows.
            for (int offset = 0; offset < expected.size(); offset += 4) {
                query.offset = offset;
                for (const CustomerEntity& customer : repository_->findFiltered(query)) paged << customer.id;
            }
            EXPECT_EQ(paged, expected);
            QStringList whole;
            // findAll has no direction to choose and lists in ascending order, so it is compared
            // in that pass only.
            if (!descending) {
                for (const CustomerEntity& customer : repository_->findAll()) whole << customer.id;
                EXPECT_EQ(whole, expected);
            }
        }
    }

    std::unique_ptr<CoreNextCustomerRepository> repository_;
};

TEST_F(CoreCustomerNameOrderTest, EveryWritePathKeepsTheStoredFold) {
    int i = 0;
    for (const char* name : kOrderNames) {
        const QString id = QStringLiteral("c%1").arg(i);
        // Even positions go through the repository and odd ones through raw SQL: c0 is Zeynep, c1
        // is Çetin.
        if (i++ % 2 == 0) addThroughRepository(id, QString::fromUtf8(name));
        else addRaw(id, QString::fromUtf8(name));
    }
    expectStoredFoldIsTheFunction();
    expectPagesFollowTheFold();

    // Renames through the repository and behind it, a replaced row and an upsert all move the
    // row to its new place; a name that folds the same keeps its value.
    CustomerEntity renamed = *repository_->findById(QStringLiteral("c0"));
    renamed.name = QStringLiteral("Ahmet");
    ASSERT_EQ(repository_->update(renamed), 1);
    db().exec(QStringLiteral("UPDATE customers SET name = 'Ümit' WHERE id = 'c1'"));
    db().exec(QStringLiteral("UPDATE customers SET name = 'zeynep' WHERE id = 'c2'"));
    // c3 and c4 already exist. The first statement replaces the whole row; the second meets the
    // conflict and takes the update branch, so 'x' is not stored.
    db().exec(QStringLiteral("INSERT OR REPLACE INTO customers (id, name, phone, updated_at) VALUES ('c3', 'Işık', '', 0)"));
    db().exec(QStringLiteral("INSERT INTO customers (id, name, phone, updated_at) VALUES ('c4', 'x', '', 0) "
                             "ON CONFLICT(id) DO UPDATE SET name = 'Ğ Başta'"));
    expectStoredFoldIsTheFunction();
    expectPagesFollowTheFold();
    // The dotted i typed here finds Işık, since the fold treats both I's alike; c3 is the one
    // match.
    EXPECT_EQ(repository_->search(QStringLiteral("işı")).size(), 1u);
}

TEST_F(CoreCustomerNameOrderTest, AnOpenFillsTheRowsOfAFileFromBeforeTheColumn) {
    addThroughRepository(QStringLiteral("kept"), QStringLiteral("Çay Evi"));
    // The file as an earlier build left it: no triggers, no index, no column.
    db().exec(QStringLiteral("DROP TRIGGER customers_name_folded_ai"));
    db().exec(QStringLiteral("DROP TRIGGER customers_name_folded_au"));
    db().exec(QStringLiteral("DROP INDEX idx_customers_name_folded"));
    db().exec(QStringLiteral("ALTER TABLE customers DROP COLUMN name_folded"));
    int i = 0;
    for (const char* name : kOrderNames) addRaw(QStringLiteral("old%1").arg(i++), QString::fromUtf8(name));
    repository_.reset();
    database_->close();
    CoreAppDatabase::closeAllActiveConnections();

    // The open has to add the column and fill the old rows. context_ still holds the closed
    // connection, so it is pointed at the new one before the repository is built.
    database_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
    context_.connection = database_->targetDb();
    repository_ = std::make_unique<CoreNextCustomerRepository>(context_);
    expectStoredFoldIsTheFunction();
    expectPagesFollowTheFold();
    // A raw insert after the open shows that the triggers are back too, not just that the old rows
    // were filled.
    addRaw(QStringLiteral("after"), QStringLiteral("Ilgın"));
    expectStoredFoldIsTheFunction();
}

}  // namespace
}  // namespace korvala::testing
