/*
 * Checks that reading a product straight from a statement's columns gives the same product as
 * turning the row into JSON and building the entity from that map. One reader object serves
 * statements with different columns in different orders, so column places learned from one must
 * not leak into the next. The last step changes a table between two runs of the same SQL.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "infrastructure/repositories/product_row_reader.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/repositories/sql_text.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// Columns without declared types keep each value's storage class, as files of older versions
// and synced rows do.
constexpr const char* kCreate =
    "CREATE TABLE p (id, name, description, price, purchase_price, quantity, min_stock, brand, unit, shelf_code, "
    "category, vat, image_url, image_path, sale_type, minimum_weight_grams, origin, track_stock, extra)";

struct Row {
    const char* name;
    const char* values;  // SQL list in the column order of kCreate
};

// Each list must give nineteen values, since the INSERT names no columns and SQLite refuses any
// other count. The quantity 9.5e18 and the vat 1e19 in the last row lie above the largest signed
// 64-bit integer, about 9.22e18.
const Row kRows[] = {
    {"ordinary", "'869', 'Çay', 'Rize', 12.5, 9, 40, 5, 'Doğuş', 'adet', 'A1', 'İçecek', 20, NULL, NULL, 'piece', "
                 "20, 'TÜRKİYE', 1, 'x'"},
    {"all null", "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                 "NULL, NULL, NULL"},
    {"numbers as text", "'1', 'a', '', '12.50', ' 3 ', '1e3', 'x', '', '', '', '', '18', '', 'p.png', '', '25.9', "
                        "'', '0', NULL"},
    {"text as numbers", "869, 5, 1.5, 3, 2.75, -1, 0, 7, 8, 9, 10, 7.9, 11, NULL, 12, 19.99, 13, 0.0, NULL"},
    {"image path only and odd flags", "'b', 'n', NULL, 'abc', '1,5', NULL, NULL, NULL, NULL, NULL, NULL, 'kdv', NULL, "
                                      "'img/1.jpg', NULL, 'x', NULL, 'yes', NULL"},
    {"blob and huge numbers", "x'00ff', 'n', NULL, 1e12, NULL, 9.5e18, NULL, NULL, NULL, NULL, NULL, 1e19, NULL, NULL, "
                              "NULL, -7.9, NULL, 2.5, NULL"},
};

TEST(ProductRowReaderTest, ReadsEveryRowAsTheMapFormDoes) {
    QTemporaryDir dir;
    SqliteConnection db(dir.filePath(QStringLiteral("p.db")));
    db.exec(QString::fromLatin1(kCreate));
    for (const Row& row : kRows) db.exec(QStringLiteral("INSERT INTO p VALUES (%1)").arg(QString::fromUtf8(row.values)));
    // An older table without most optional columns.
    db.exec(QStringLiteral("CREATE TABLE old (name, id, price, quantity); "
                           "INSERT INTO old VALUES ('Eski', 'o1', 3, '4'), (NULL, 'o2', NULL, NULL)"));
    // Shared by all the statements below on purpose; a new reader for each would never meet
    // columns that moved.
    ProductRowReader reader;
    int n = 0;
    // Table old begins with name and id, the reverse of p, and lacks most of its columns. Coming
    // back to p and then asking for two columns makes the reader change its places each time.
    for (const char* sql : {"SELECT * FROM p", "SELECT * FROM old", "SELECT * FROM p", "SELECT name, id FROM p"}) {
        db.queryEachCached(QString::fromLatin1(sql), {}, [&](const SqliteStatement& row) {
            SCOPED_TRACE(std::string(sql) + " row " + std::to_string(++n));
            // Both sides start from the same row of the same statement, and the JSON text compares
            // each field the map form writes, not a chosen few.
            const Json expected = ProductEntity::fromMap(sql_text::rowToJson(row.row())).toMap();
            EXPECT_EQ(reader.read(row).toMap().dump(), expected.dump());
        });
    }
    // A column added under a prepared statement moves the indexes it reads.
    db.exec(QStringLiteral("ALTER TABLE old ADD COLUMN brand; UPDATE old SET brand = 'Yeni'"));
    // The same SQL text as in the loop, so the cached statement is asked again, now with brand as
    // a fifth column. The UPDATE has no WHERE, so both rows carry the new brand.
    db.queryEachCached(QStringLiteral("SELECT * FROM old"), {}, [&](const SqliteStatement& row) {
        EXPECT_EQ(reader.read(row).brand, QStringLiteral("Yeni"));
    });
}

}  // namespace
}  // namespace korvala
