#include <gtest/gtest.h>

#include "infrastructure/database/product_search_index.h"
#include "legacy_db_fixture.h"

namespace korvala::testing {
namespace {

class ProductSearchIndexTest : public LegacyDbTest {
protected:
    void addProduct(const QString& id, const QString& name, const SqliteValue& description = std::monostate{}) {
        db().execute(QStringLiteral("INSERT INTO products (id, name, description, price, quantity, created_at, "
                                    "updated_at) VALUES (?, ?, ?, 1, 1, 't', 't')"),
                     {id, name, description});
    }
    std::optional<SqliteRow> indexRow(const QString& id) {
        return db().queryOne(QStringLiteral("SELECT rowid AS r, * FROM product_search_fts WHERE id = ?"), {id});
    }
};

TEST_F(ProductSearchIndexTest, StoresFoldedTextAndFindsByTrigram) {
    addProduct(QStringLiteral("p1"), QStringLiteral("ÇİKOLATALI GOFRET"));
    addProduct(QStringLiteral("p2"), QStringLiteral("Île Crème"));
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->textOr(QStringLiteral("name")), QStringLiteral("cikolatali gofret"));
    EXPECT_EQ(indexRow(QStringLiteral("p2"))->textOr(QStringLiteral("name")), QStringLiteral("Île crème"));
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->textOr(QStringLiteral("description"), QStringLiteral("null")), QString());
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT id FROM product_search_fts WHERE product_search_fts MATCH ?"),
                             {QStringLiteral("\"cikolatali\"")}),
              QStringLiteral("p1"));
}

TEST_F(ProductSearchIndexTest, TriggersFollowRenamesDeletesAndReusedIds) {
    addProduct(QStringLiteral("p1"), QStringLiteral("Elma"));
    const auto rowid = db().queryInt64(QStringLiteral("SELECT rowid FROM products WHERE id = 'p1'"));
    db().exec(QStringLiteral("UPDATE products SET name = 'Armut' WHERE id = 'p1'"));
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->textOr(QStringLiteral("name")), QStringLiteral("armut"));
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->int64Or(QStringLiteral("r"), 0), rowid);
    db().exec(QStringLiteral("INSERT INTO product_search_fts (id, name) VALUES ('p2', 'stale')"));
    addProduct(QStringLiteral("p2"), QStringLiteral("Üzüm"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM product_search_fts WHERE id = 'p2'")), 1);
    db().exec(QStringLiteral("UPDATE products SET is_deleted = 1 WHERE id = 'p2'"));
    EXPECT_TRUE(indexRow(QStringLiteral("p2")));
    db().exec(QStringLiteral("DELETE FROM products WHERE id = 'p2'"));
    EXPECT_FALSE(indexRow(QStringLiteral("p2")));
}

TEST_F(ProductSearchIndexTest, EnsureRebuildsAndRemovesEverythingOnFailure) {
    addProduct(QStringLiteral("p1"), QStringLiteral("Şeker"));
    db().exec(QStringLiteral("DELETE FROM product_search_fts"));
    EXPECT_TRUE(ProductSearchIndex::ensure(db()));
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->textOr(QStringLiteral("name")), QStringLiteral("seker"));

    SqliteConnection bare(file(QStringLiteral("bare.db")));  // no products table: the triggers cannot be made
    EXPECT_FALSE(ProductSearchIndex::ensure(bare));
    EXPECT_EQ(bare.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'product%'")), 0);
}

}  // namespace
}  // namespace korvala::testing
