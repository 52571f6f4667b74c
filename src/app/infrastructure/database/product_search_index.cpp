/*
 * Builds a full-text index of the products table inside SQLite and keeps it current through
 * triggers. The text is folded by the same SQL expression in the first fill and in each later
 * change, so a search term has to be folded alike to match. ensure either leaves a freshly filled
 * index and returns true, or tries to remove what exists of it and returns false.
 */
#include "infrastructure/database/product_search_index.h"

#include <QDebug>

#include "platform/sqlite.h"

namespace korvala {
namespace {

// SQLite's built-in LOWER changes only ASCII letters, so the others have to be replaced by plain
// ones before it runs.
const char* const kFoldPairs[][2] = {
    {"İ", "i"}, {"I", "i"}, {"ı", "i"}, {"Ş", "s"}, {"ş", "s"}, {"Ç", "c"}, {"ç", "c"},
    {"Ğ", "g"}, {"ğ", "g"}, {"Ü", "u"}, {"ü", "u"}, {"Ö", "o"}, {"ö", "o"},
};

QString indexRowSql(const QString& row) {
    return QStringLiteral("%1.rowid, %1.id, %2, %3, %4, %5, %6")
        .arg(row, ProductSearchIndex::foldedSql(row + QStringLiteral(".name")),
             ProductSearchIndex::foldedSql(row + QStringLiteral(".description")),
             ProductSearchIndex::foldedSql(row + QStringLiteral(".brand")),
             ProductSearchIndex::foldedSql(row + QStringLiteral(".shelf_code")),
             ProductSearchIndex::foldedSql(row + QStringLiteral(".sku")));
}

// The order must match the values indexRowSql lists. Sharing the product's rowid lets the triggers
// find its index entry.
const QString kColumns = QStringLiteral("rowid, id, name, description, brand, shelf_code, sku");

// Triggers go first: one left behind without its table would make writes to products fail.
void removeIndex(SqliteConnection& db) {
    for (const char* trigger : {"products_search_fts_ai", "products_search_fts_ad", "products_search_fts_au"}) {
        try {
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
        } catch (const std::exception& error) {
            // Removal is best effort: the searches fall back to LIKE while anything is left.
            qDebug().noquote() << "[ProductSearchIndex] trigger not dropped:" << trigger << error.what();
        }
    }
    try {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS product_search_fts"));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ProductSearchIndex] index table not dropped:" << error.what();
    }
}

}  // namespace

// Nests one REPLACE per pair around the column, then lowers the result: Şişe IŞIK becomes sise
// isik, and NULL becomes empty text.
QString ProductSearchIndex::foldedSql(const QString& column) {
    QString expression = QStringLiteral("COALESCE(%1, '')").arg(column);
    for (const auto& pair : kFoldPairs) {
        expression = QStringLiteral("REPLACE(%1, '%2', '%3')")
                         .arg(expression, QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]));
    }
    return QStringLiteral("LOWER(%1)").arg(expression);
}

bool ProductSearchIndex::ensure(SqliteConnection& db) {
    try {
        db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS product_search_fts USING fts5("
                               "id, name, description, brand, shelf_code, sku, tokenize = 'trigram')"));
        // The delete by id matters for INSERT OR REPLACE: unless recursive triggers are on, SQLite
        // fires no delete trigger for the replaced row, and its old entry would stay under the
        // former rowid.
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS products_search_fts_ai AFTER INSERT ON products BEGIN "
                               "DELETE FROM product_search_fts WHERE id = NEW.id; "
                               "INSERT INTO product_search_fts (%1) VALUES (%2); END;")
                    .arg(kColumns, indexRowSql(QStringLiteral("NEW"))));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS products_search_fts_ad AFTER DELETE ON products BEGIN "
                               "DELETE FROM product_search_fts WHERE rowid = OLD.rowid; END;"));
        // Updates that set none of the listed columns leave the index alone. Deleting by old rowid
        // and by new id covers a change of either.
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS products_search_fts_au AFTER UPDATE OF id, name, "
                               "description, brand, shelf_code, sku ON products BEGIN "
                               "DELETE FROM product_search_fts WHERE rowid = OLD.rowid; "
                               "DELETE FROM product_search_fts WHERE id = NEW.id; "
                               "INSERT INTO product_search_fts (%1) VALUES (%2); END;")
                    .arg(kColumns, indexRowSql(QStringLiteral("NEW"))));
        // Refilled from scratch on each call, which also picks up product changes made while the
        // triggers were not there.
        db.exec(QStringLiteral("DELETE FROM product_search_fts"));
        db.exec(QStringLiteral("INSERT INTO product_search_fts (%1) SELECT %2 FROM products p")
                    .arg(kColumns, indexRowSql(QStringLiteral("p"))));
        return true;
    } catch (const std::exception&) {
        removeIndex(db);
        return false;
    }
}

}  // namespace korvala
