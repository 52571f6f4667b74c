/*
 * Checks the full-text table product_search_fts, which triggers on products keep in step: folded
 * text, one entry per product, stored at the product's own rowid. Tests mostly write to products
 * and read the index back, so the triggers have to carry the data across. Others call
 * upgradeTriggers and ensure directly, for a file with older triggers, an emptied index or a
 * database without products. One more holds the search_fold function to the same bytes as the SQL
 * expression from foldedSql.
 */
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
    // SELECT * leaves out the rowid, so it is fetched as r. A single row is returned, so
    // duplicates do not show here; the tests count rows for that.
    std::optional<SqliteRow> indexRow(const QString& id) {
        return db().queryOne(QStringLiteral("SELECT rowid AS r, * FROM product_search_fts WHERE id = ?"), {id});
    }
};

TEST_F(ProductSearchIndexTest, StoresFoldedTextAndFindsByTrigram) {
    addProduct(QStringLiteral("p1"), QStringLiteral("ÇİKOLATALI GOFRET"));
    addProduct(QStringLiteral("p2"), QStringLiteral("Île Crème"));
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->textOr(QStringLiteral("name")), QStringLiteral("cikolatali gofret"));
    // Only ASCII and Turkish letters are folded: C becomes c, while Î and è stay as they are,
    // capital included.
    EXPECT_EQ(indexRow(QStringLiteral("p2"))->textOr(QStringLiteral("name")), QStringLiteral("Île crème"));
    // The fallback text would appear if the column were NULL, so this shows that a missing
    // description is indexed as empty text.
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->textOr(QStringLiteral("description"), QStringLiteral("null")), QString());
    // The inner double quotes make the term one phrase for the full-text parser. It is written
    // already folded because the stored text is folded.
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
    // A stray entry for a product that does not exist yet. Both tables hand out one above their
    // highest rowid, so it sits exactly where p2 will land, and the insert has to replace it
    // rather than add a second.
    db().exec(QStringLiteral("INSERT INTO product_search_fts (id, name) VALUES ('p2', 'stale')"));
    addProduct(QStringLiteral("p2"), QStringLiteral("Üzüm"));
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM product_search_fts WHERE id = 'p2'")), 1);
    // Marking a product as deleted keeps its entry; only a real DELETE removes it.
    db().exec(QStringLiteral("UPDATE products SET is_deleted = 1 WHERE id = 'p2'"));
    EXPECT_TRUE(indexRow(QStringLiteral("p2")));
    db().exec(QStringLiteral("DELETE FROM products WHERE id = 'p2'"));
    EXPECT_FALSE(indexRow(QStringLiteral("p2")));
}

TEST_F(ProductSearchIndexTest, EveryWriteLeavesAtMostOneIndexRowPerProduct) {
    struct Case {
        const char* name;
        std::vector<const char*> writes;
        // Counted by id, so a renamed id gives 0: the entry has moved to p9.
        int rowsOfP1;
    };
    const Case cases[] = {
        {"insert", {}, 1},
        {"updated", {"UPDATE products SET name = 'Armut', sku = 'S1' WHERE id = 'p1'"}, 1},
        {"updated then deleted",
         {"UPDATE products SET name = 'Armut' WHERE id = 'p1'", "DELETE FROM products WHERE id = 'p1'"}, 0},
        {"replaced by id",
         {"INSERT OR REPLACE INTO products (id, name, price, quantity, created_at, updated_at) "
          "VALUES ('p1', 'Ayva', 1, 1, 't', 't')"},
         1},
        {"replaced then deleted",
         {"INSERT OR REPLACE INTO products (id, name, price, quantity, created_at, updated_at) "
          "VALUES ('p1', 'Ayva', 1, 1, 't', 't')",
          "DELETE FROM products WHERE id = 'p1'"},
         0},
        {"renamed id", {"UPDATE products SET id = 'p9' WHERE id = 'p1'"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also empties the index through the delete trigger; entries left from the previous case
        // would break the totals below.
        db().exec(QStringLiteral("DELETE FROM products"));
        addProduct(QStringLiteral("p0"), QStringLiteral("Elma"));
        addProduct(QStringLiteral("p1"), QStringLiteral("Elma"));
        // The rowids are now 1, 2 and 3. Replacing p1 gives it rowid 4, and SQLite does not run
        // delete triggers for the replaced row unless recursive_triggers is on, so the entry at 2
        // has to be cleared by the insert triggers. The neighbours p0 and p2 reveal a write that
        // hits the wrong row.
        addProduct(QStringLiteral("p2"), QStringLiteral("Elma"));
        for (const char* write : c.writes) db().exec(QString::fromUtf8(write));
        EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM product_search_fts WHERE id = 'p1'")),
                  c.rowsOfP1);
        // Each remaining entry sits at its own product's rowid with that product's text.
        EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM product_search_fts")),
                  db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products")));
        // Together with the equal totals, this rules out both missing and surplus entries. LOWER
        // is enough as the expected fold because the names here are plain ASCII.
        EXPECT_EQ(db().queryInt64(QStringLiteral(
                      "SELECT COUNT(*) FROM products p JOIN product_search_fts f ON f.rowid = p.rowid "
                      "AND f.id = p.id AND f.name = LOWER(p.name)")),
                  db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM products")));
    }
}

TEST_F(ProductSearchIndexTest, TriggersOfAnOlderFileAreReplacedAndTheContentKept) {
    addProduct(QStringLiteral("p1"), QStringLiteral("Şeker"));
    // Recreates an earlier trigger set: no BEFORE INSERT trigger, old entries looked up by id, and
    // the name stored unfolded.
    db().exec(QStringLiteral("DROP TRIGGER products_search_fts_bi; DROP TRIGGER products_search_fts_ai; "
                             "CREATE TRIGGER products_search_fts_ai AFTER INSERT ON products BEGIN "
                             "DELETE FROM product_search_fts WHERE id = NEW.id; "
                             "INSERT INTO product_search_fts (rowid, id, name) VALUES (NEW.rowid, NEW.id, NEW.name); END;"));
    ProductSearchIndex::upgradeTriggers(db());
    // Searches the stored trigger source, so a single remaining trigger that looks entries up by
    // id makes the count nonzero.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND sql LIKE "
                                             "'%product_search_fts WHERE id =%'")),
              0);
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                             "'products_search_fts_%'")),
              4);
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->textOr(QStringLiteral("name")), QStringLiteral("seker"));
    // The old trigger would have stored Çay unchanged; cay proves that the new one is in use.
    addProduct(QStringLiteral("p2"), QStringLiteral("Çay"));
    EXPECT_EQ(indexRow(QStringLiteral("p2"))->textOr(QStringLiteral("name")), QStringLiteral("cay"));
}

TEST_F(ProductSearchIndexTest, SearchFoldGivesTheBytesOfTheReplaceExpression) {
    const char* const texts[] = {
        "ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ", "abcçdefgğhıijklmnoöprsştuüvyz", "İı Iı iI",
        "I\u0307stanbul", "i\u0307", "s\u0327eker", "u\u0308zu\u0308m", "ÂÊÎÔÛ âêîôû Ä ß Ω ẞ", "ÇİĞ KÖFTE",
        "50% _indirim_ \\", "", " Şu ", "ǅ ﬁ",
    };
    // The column has no declared type, so numbers and blobs keep their own storage class instead
    // of being turned into text.
    db().exec(QStringLiteral("CREATE TABLE folds (v)"));
    for (const char* text : texts) {
        db().execute(QStringLiteral("INSERT INTO folds VALUES (?)"), {QString::fromUtf8(text)});
    }
    // The blobs hold broken UTF-8: a lead byte cut off at the end, a lone lead byte, and a stray
    // ff before a valid ı.
    db().exec(QStringLiteral("INSERT INTO folds VALUES (NULL), (42), (-1.5), (x'49c4b0c4'), (x'c3'), (x'ffc4b1')"));
    // Comparing hex shows differences in bytes that are not valid text. NULL and empty text both
    // give an empty hex string, so typeof is compared as well to tell them apart.
    const auto rows = db().query(QStringLiteral("SELECT hex(v) AS v, hex(search_fold(v)) AS fast, hex(%1) AS slow, "
                                                "typeof(search_fold(v)) = typeof(%1) AS same_type FROM folds")
                                     .arg(ProductSearchIndex::foldedSql(QStringLiteral("v"))));
    // The 6 stands for the NULL, the two numbers and the three blobs inserted by the last
    // statement.
    ASSERT_EQ(rows.size(), std::size(texts) + 6);
    for (const SqliteRow& row : rows) {
        SCOPED_TRACE(row.textOr(QStringLiteral("v")).toStdString());
        EXPECT_EQ(row.textOr(QStringLiteral("fast")), row.textOr(QStringLiteral("slow")));
        EXPECT_EQ(row.int64Or(QStringLiteral("same_type"), 0), 1);
    }
}

TEST_F(ProductSearchIndexTest, EnsureRebuildsAndRemovesEverythingOnFailure) {
    addProduct(QStringLiteral("p1"), QStringLiteral("Şeker"));
    // The product stays while its entry goes, so ensure has to rebuild the text from products.
    db().exec(QStringLiteral("DELETE FROM product_search_fts"));
    EXPECT_TRUE(ProductSearchIndex::ensure(db()));
    EXPECT_EQ(indexRow(QStringLiteral("p1"))->textOr(QStringLiteral("name")), QStringLiteral("seker"));

    SqliteConnection bare(file(QStringLiteral("bare.db")));  // no products table: the triggers cannot be made
    EXPECT_FALSE(ProductSearchIndex::ensure(bare));
    // The pattern also matches the helper tables that a full-text table creates under its own
    // name, so an index left half made would be counted.
    EXPECT_EQ(bare.queryInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'product%'")), 0);
}

}  // namespace
}  // namespace korvala::testing
