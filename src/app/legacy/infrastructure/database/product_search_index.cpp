/*
 * Maintains the full-text table product_search_fts beside products. ensure creates the table,
 * replaces the triggers and reloads all rows, while upgradeTriggers only swaps the triggers of a
 * table that already exists. The reload and the triggers build their rows with the same
 * indexRowSql and foldedSql, so a search term has to be folded the same way to match. When ensure
 * fails it takes everything down again.
 */
#include "infrastructure/database/product_search_index.h"

#include <QDebug>

#include "platform/sqlite.h"

namespace korvala {
namespace {

// Capital and small forms are both listed because SQLite's built-in LOWER changes ASCII letters
// only.
const char* const kFoldPairs[][2] = {
    {"İ", "i"}, {"I", "i"}, {"ı", "i"}, {"Ş", "s"}, {"ş", "s"}, {"Ç", "c"}, {"ç", "c"},
    {"Ğ", "g"}, {"ğ", "g"}, {"Ü", "u"}, {"ü", "u"}, {"Ö", "o"}, {"ö", "o"},
};

// The values stand in the order of kColumns, and the two must change together. The id is stored as
// it is, the other texts folded.
QString indexRowSql(const QString& row) {
    return QStringLiteral("%1.rowid, %1.id, %2, %3, %4, %5, %6")
        .arg(row, ProductSearchIndex::foldedSql(row + QStringLiteral(".name")),
             ProductSearchIndex::foldedSql(row + QStringLiteral(".description")),
             ProductSearchIndex::foldedSql(row + QStringLiteral(".brand")),
             ProductSearchIndex::foldedSql(row + QStringLiteral(".shelf_code")),
             ProductSearchIndex::foldedSql(row + QStringLiteral(".sku")));
}

const QString kColumns = QStringLiteral("rowid, id, name, description, brand, shelf_code, sku");

constexpr const char* kTriggers[] = {"products_search_fts_bi", "products_search_fts_ai", "products_search_fts_ad",
                                     "products_search_fts_au"};

// createTriggers has no IF NOT EXISTS, so it fails on a name still in use; dropping first also
// replaces triggers with older text.
void dropTriggers(SqliteConnection& db) {
    for (const char* trigger : kTriggers) db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
}

// Every index row is addressed by its product's rowid: a lookup by id would scan the index.
// An insert that replaces a product by id removes the replaced row's entry first, since
// SQLite runs no delete trigger for a replaced row.
void createTriggers(SqliteConnection& db) {
    // Say a product at rowid 7 is replaced and gets rowid 12: only before the insert does this
    // SELECT still find 7. The trigger after the insert knows just 12 and would leave the entry at
    // 7 behind.
    db.exec(QStringLiteral("CREATE TRIGGER products_search_fts_bi BEFORE INSERT ON products BEGIN "
                           "DELETE FROM product_search_fts WHERE rowid IN (SELECT rowid FROM products WHERE id = NEW.id); "
                           "END;"));
    // Clears an entry already stored under this rowid, so that the insert cannot collide with it.
    db.exec(QStringLiteral("CREATE TRIGGER products_search_fts_ai AFTER INSERT ON products BEGIN "
                           "DELETE FROM product_search_fts WHERE rowid = NEW.rowid; "
                           "INSERT INTO product_search_fts (%1) VALUES (%2); END;")
                .arg(kColumns, indexRowSql(QStringLiteral("NEW"))));
    db.exec(QStringLiteral("CREATE TRIGGER products_search_fts_ad AFTER DELETE ON products BEGIN "
                           "DELETE FROM product_search_fts WHERE rowid = OLD.rowid; END;"));
    // Fires only for columns the index holds, so an update of other product columns costs no index
    // work.
    db.exec(QStringLiteral("CREATE TRIGGER products_search_fts_au AFTER UPDATE OF id, name, "
                           "description, brand, shelf_code, sku ON products BEGIN "
                           "DELETE FROM product_search_fts WHERE rowid = OLD.rowid; "
                           "INSERT INTO product_search_fts (%1) VALUES (%2); END;")
                .arg(kColumns, indexRowSql(QStringLiteral("NEW"))));
}

// Triggers go before the table, since a products write fails in a trigger whose table is gone.
// Each drop has its own try, so one failure does not stop the rest.
void removeIndex(SqliteConnection& db) {
    for (const char* trigger : kTriggers) {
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
// Wraps the column in one REPLACE per pair and lower-cases the rest at the end: "IŞIK" becomes
// "iŞiK", then "isiK", then "isik", the same as "ışık". NULL becomes empty text.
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
        // The trigram tokenizer indexes runs of three characters, so a MATCH for a shorter text
        // finds nothing.
        db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS product_search_fts USING fts5("
                               "id, name, description, brand, shelf_code, sku, tokenize = 'trigram')"));
        dropTriggers(db);
        createTriggers(db);
        // Emptied and loaded again so that entries missed or misplaced by earlier triggers do not
        // stay.
        db.exec(QStringLiteral("DELETE FROM product_search_fts"));
        db.exec(QStringLiteral("INSERT INTO product_search_fts (%1) SELECT %2 FROM products p")
                    .arg(kColumns, indexRowSql(QStringLiteral("p"))));
        return true;
    } catch (const std::exception&) {
        // The failure may come after the table or some triggers exist, and a half-built index must
        // not be left for searches to use.
        removeIndex(db);
        return false;
    }
}

void ProductSearchIndex::upgradeTriggers(SqliteConnection& db) {
    try {
        const auto current = db.queryText(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'products_search_fts_bi'"));
        // The "before insert" trigger marks the current set: where it exists, or where there is no
        // index table, nothing is to be done.
        if (current || !db.tableExists(QStringLiteral("product_search_fts"))) return;
        // Dropping and creating commit together, so no other connection can write a product while
        // the triggers are away.
        SqliteTransaction transaction(db);
        dropTriggers(db);
        createTriggers(db);
        transaction.commit();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductSearchIndex] trigger upgrade failed:" << error.what();
    }
}

}  // namespace korvala
