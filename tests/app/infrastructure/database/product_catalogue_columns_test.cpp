/*
 * Checks that name_sort_key and search_text, two stored columns of products, equal what the
 * connection's SQL functions give for the same row, whoever wrote it. Rows go in through plain
 * SQL, and a shared comparison recomputes both values next to the stored ones. The legacy tests
 * swap manager_ for a new one to reopen the file, because opening is what fills missing columns
 * and values. The last test runs the comparison on a core database, whose engine builds
 * search_text differently.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/database/product_catalogue_columns.h"
#include "legacy_db_fixture.h"

namespace korvala::testing {
namespace {

using Engine = ProductCatalogueColumns::Engine;

// The names every stored value is checked on: both I's, every marked letter, other marks,
// digits, NULL-able texts and the empty name.
const char* const kNames[] = {"IĞDIR", "ılık İnci", "Irmak", "ÇÖĞÜŞ çöğüş", "Île Crème", "10 numara", "", "a_b%c"};

class ProductCatalogueColumnsTest : public LegacyDbTest {
protected:
    void addProduct(const QString& id, const QString& name, const SqliteValue& description = std::monostate{}) {
        db().execute(QStringLiteral("INSERT INTO products (id, name, description, brand, price, quantity, created_at, "
                                    "updated_at) VALUES (?, ?, ?, 'Marka Ş', 1, 1, 't', 't')"),
                     {id, name, description});
    }
    // What the connection's fold functions give for every row: the stored values must equal it.
    void expectStoredValuesAreTheFunctions(SqliteConnection& connection, Engine engine) {
        // Stored and expected values come from one SELECT, so both belong to the same row and the
        // same registered functions.
        const auto rows = connection.query(
            QStringLiteral("SELECT id, name_sort_key, search_text, %1 AS sort_now, %2 AS text_now FROM products")
                .arg(ProductCatalogueColumns::sortKeyValueSql(QString()),
                     ProductCatalogueColumns::searchTextValueSql(engine, QString())));
        // With no rows the loop would compare nothing and pass. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        ASSERT_FALSE(rows.empty());
        for (const SqliteRow& row : rows) {
            SCOPED_TRACE(row.textOr(QStringLiteral("id")).toStdString());
            EXPECT_EQ(row.text(QStringLiteral("name_sort_key")), row.text(QStringLiteral("sort_now")));
            EXPECT_EQ(row.text(QStringLiteral("search_text")), row.text(QStringLiteral("text_now")));
        }
    }
    // Returns an empty array when the file cannot be read, which no real SHA-256 result (32 bytes)
    // can be mistaken for. Close the manager first, so that no write is still pending.
    QByteArray fileHash() {
        QFile file(dbPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
};

TEST_F(ProductCatalogueColumnsTest, TriggersWriteWhatTheFoldFunctionsGive) {
    int i = 0;
    // The ids follow the order of kNames: p0 is IĞDIR, p1 is ılık İnci and p2 is Irmak, the three
    // rows changed below.
    for (const char* name : kNames) addProduct(QStringLiteral("p%1").arg(i++), QString::fromUtf8(name));
    addProduct(QStringLiteral("d1"), QStringLiteral("Süt"), QStringLiteral("Günlük İÇECEK"));
    expectStoredValuesAreTheFunctions(db(), Engine::legacy);
    // A rename, a changed description and a replaced row all move their values with them.
    db().exec(QStringLiteral("UPDATE products SET name = 'Şişe' WHERE id = 'p0'"));
    // The name stays as it was, so the update trigger has to react to the description alone.
    db().exec(QStringLiteral("UPDATE products SET description = 'IŞIK' WHERE id = 'p1'"));
    db().exec(QStringLiteral("INSERT OR REPLACE INTO products (id, name, price, quantity, created_at, updated_at) "
                             "VALUES ('p2', 'Ürün', 1, 1, 't', 't')"));
    // A writer that fills both columns itself is trusted and not rewritten.
    db().exec(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at, name_sort_key, "
                             "search_text) VALUES ('w1', 'Ilık', 1, 1, 't', 't', turkish_sort_key('Ilık'), "
                             "search_fold('Ilık') || char(1) || '' || char(1) || '' || char(1) || '')"));
    // For w1 the legacy search text is four parts joined by char(1), the last three empty: ilik
    // followed by three separators. The hand-built value has to match that layout exactly.
    expectStoredValuesAreTheFunctions(db(), Engine::legacy);
}

TEST_F(ProductCatalogueColumnsTest, TheOpenFillsRowsOfAnOlderFileAndOfWritersWithoutTheTriggers) {
    addProduct(QStringLiteral("kept"), QStringLiteral("Çay"));
    // A file from before the columns: no triggers, no index, no columns.
    db().exec(QStringLiteral("DROP TRIGGER products_catalogue_text_ai"));
    db().exec(QStringLiteral("DROP TRIGGER products_catalogue_text_au"));
    // SQLite refuses to drop a column that an index or trigger still uses, so these go before the
    // columns.
    db().exec(QStringLiteral("DROP INDEX idx_products_name_sort_key"));
    db().exec(QStringLiteral("ALTER TABLE products DROP COLUMN name_sort_key"));
    db().exec(QStringLiteral("ALTER TABLE products DROP COLUMN search_text"));
    int i = 0;
    for (const char* name : kNames) addProduct(QStringLiteral("old%1").arg(i++), QString::fromUtf8(name));
    manager_->close();
    manager_ = makeManager();
    EXPECT_TRUE(ProductCatalogueColumns::present(db()));
    expectStoredValuesAreTheFunctions(db(), Engine::legacy);

    // A writer that ran with the triggers dropped left NULLs: the next open fills them.
    db().exec(QStringLiteral("DROP TRIGGER products_catalogue_text_ai"));
    addProduct(QStringLiteral("bypass"), QStringLiteral("İğne"));
    // Proves the gap exists; otherwise the comparison after the reopen could pass without anything
    // having been filled.
    EXPECT_FALSE(db().queryText(QStringLiteral("SELECT name_sort_key FROM products WHERE id = 'bypass'")));
    manager_->close();
    manager_ = makeManager();
    expectStoredValuesAreTheFunctions(db(), Engine::legacy);
    // This row gets its values without another open, which shows that the reopen also put the
    // dropped insert trigger back.
    addProduct(QStringLiteral("after"), QStringLiteral("Ilgın"));
    expectStoredValuesAreTheFunctions(db(), Engine::legacy);
}

TEST_F(ProductCatalogueColumnsTest, AnOpenOfAFileThatHasItAllChangesNoByte) {
    addProduct(QStringLiteral("p1"), QStringLiteral("Çay"));
    manager_->close();
    manager_ = makeManager();
    // Called only to have the file opened once more, so that anything a reopen might write is
    // already in the first hash.
    db();
    manager_->close();
    const QByteArray before = fileHash();
    // Two failed reads would give equal empty hashes and a false pass.
    ASSERT_FALSE(before.isEmpty());
    manager_ = makeManager();
    SqliteConnection& connection = db();
    // Runs the check again by hand on a complete file: it has to report success and still write
    // nothing.
    EXPECT_TRUE(ProductCatalogueColumns::ensure(connection, Engine::legacy));
    manager_->close();
    EXPECT_EQ(fileHash(), before);
}

TEST_F(ProductCatalogueColumnsTest, CoreFilesGetTheColumnsFromTheirName) {
    const QString root = path();
    // The folders are process-wide state, so they are reset at the end of the test. The lambdas
    // copy root because they are stored beyond this call.
    CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                 [root] { return root + QStringLiteral("/support"); }});
    {
        auto core = CoreAppDatabase::open(file(QStringLiteral("core.db")));
        SqliteConnection& connection = *core->targetDb();
        int i = 0;
        for (const char* name : kNames) {
            connection.execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, updated_at) "
                                              "VALUES (?, ?, ?, 100, 1)"),
                               {QStringLiteral("c%1").arg(i), QStringLiteral("c%1").arg(i), QString::fromUtf8(name)});
            ++i;
        }
        connection.exec(QStringLiteral("UPDATE products SET name = 'Işıl' WHERE id = 'c0'"));
        expectStoredValuesAreTheFunctions(connection, Engine::core);
        EXPECT_EQ(connection.queryText(QStringLiteral("SELECT search_text FROM products WHERE id = 'c0'")),
                  QStringLiteral("isil"));
    }
    // The inner scope has released its handle by now; connections are closed before the folders
    // change back.
    CoreAppDatabase::closeAllActiveConnections();
    CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
}

}  // namespace
}  // namespace korvala::testing
