#include "infrastructure/database/product_catalogue_columns.h"

#include <QDebug>
#include <QStringList>

#include "infrastructure/database/product_search_index.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// The texts a short search looks in, per engine, in the order they are joined.
QStringList searchedColumns(ProductCatalogueColumns::Engine engine) {
    if (engine == ProductCatalogueColumns::Engine::core) return {QStringLiteral("name")};
    return {QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("brand"),
            QStringLiteral("shelf_code")};
}

QString qualified(const QString& row, const QString& column) {
    return row.isEmpty() ? column : row + QLatin1Char('.') + column;
}

QString replaced(QString sql, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    for (const auto& [from, to] : pairs) {
        sql = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(sql, QString::fromUtf8(from), QString::fromUtf8(to));
    }
    return sql;
}

QString joined(const QStringList& parts) {
    return parts.join(QStringLiteral(" || char(1) || "));
}

const QString kInsertTrigger = QStringLiteral("products_catalogue_text_ai");
const QString kUpdateTrigger = QStringLiteral("products_catalogue_text_au");

QString assignmentsFor(ProductCatalogueColumns::Engine engine) {
    return QStringLiteral("name_sort_key = %1, search_text = %2")
        .arg(ProductCatalogueColumns::plainSortKeySql(QStringLiteral("NEW.name")),
             ProductCatalogueColumns::plainSearchTextSql(engine, QStringLiteral("NEW")));
}

// A writer that filled both columns is trusted; one that left them empty, or changed a
// searched text without touching them, gets them from the trigger.
QString insertTriggerSql(ProductCatalogueColumns::Engine engine) {
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON products "
                          "WHEN NEW.name_sort_key IS NULL OR NEW.search_text IS NULL BEGIN "
                          "UPDATE products SET %2 WHERE rowid = NEW.rowid; END")
        .arg(kInsertTrigger, assignmentsFor(engine));
}

QString updateTriggerSql(ProductCatalogueColumns::Engine engine) {
    const QStringList columns = searchedColumns(engine);
    QStringList changed;
    for (const QString& column : columns) changed << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(column);
    return QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON products "
                          "WHEN (%3) AND NEW.name_sort_key IS OLD.name_sort_key AND NEW.search_text IS OLD.search_text "
                          "BEGIN UPDATE products SET %4 WHERE rowid = NEW.rowid; END")
        .arg(kUpdateTrigger, columns.join(QStringLiteral(", ")), changed.join(QStringLiteral(" OR ")),
             assignmentsFor(engine));
}

// A trigger already stored with this very text is left alone: the open must not change a file
// that has everything.
void replaceTrigger(SqliteConnection& db, const QString& name, const QString& createSql) {
    if (db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name}) ==
        createSql) {
        return;
    }
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
    db.exec(createSql);
}

}  // namespace

QString ProductCatalogueColumns::plainSortKeySql(const QString& column) {
    // Capitals to their Turkish small letters, LOWER for ASCII, then the marked letters after
    // their Latin base: turkish_sort_key byte for byte.
    const QString lowered = QStringLiteral("LOWER(%1)").arg(replaced(
        QStringLiteral("COALESCE(%1, '')").arg(column),
        {{"Ç", "ç"}, {"Ğ", "ğ"}, {"I", "ı"}, {"İ", "i"}, {"Ö", "ö"}, {"Ş", "ş"}, {"Ü", "ü"}}));
    return replaced(lowered, {{"ç", "c~"}, {"ğ", "g~"}, {"ı", "h~"}, {"ö", "o~"}, {"ş", "s~"}, {"ü", "u~"}});
}

QString ProductCatalogueColumns::plainSearchTextSql(Engine engine, const QString& row) {
    QStringList parts;
    for (const QString& column : searchedColumns(engine)) parts << ProductSearchIndex::foldedSql(qualified(row, column));
    return joined(parts);
}

QString ProductCatalogueColumns::sortKeyValueSql(const QString& row) {
    return QStringLiteral("turkish_sort_key(%1)").arg(qualified(row, QStringLiteral("name")));
}

QString ProductCatalogueColumns::searchTextValueSql(Engine engine, const QString& row) {
    QStringList parts;
    for (const QString& column : searchedColumns(engine)) {
        parts << QStringLiteral("search_fold(%1)").arg(qualified(row, column));
    }
    return joined(parts);
}

bool ProductCatalogueColumns::present(SqliteConnection& db) {
    int found = 0;
    for (const SqliteRow& row : db.query(QStringLiteral("PRAGMA table_info(products)"))) {
        const QString name = row.textOr(QStringLiteral("name"));
        if (name == QLatin1String("name_sort_key") || name == QLatin1String("search_text")) ++found;
    }
    return found == 2 && db.queryText(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = "
                                                     "'idx_products_name_sort_key'"))
                             .has_value();
}

bool ProductCatalogueColumns::ensure(SqliteConnection& db, Engine engine) {
    try {
        if (!db.tableExists(QStringLiteral("products"))) return true;
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        bool hasSortKey = false;
        bool hasSearchText = false;
        for (const SqliteRow& row : db.query(QStringLiteral("PRAGMA table_info(products)"))) {
            const QString name = row.textOr(QStringLiteral("name"));
            hasSortKey = hasSortKey || name == QLatin1String("name_sort_key");
            hasSearchText = hasSearchText || name == QLatin1String("search_text");
        }
        if (!hasSortKey) db.exec(QStringLiteral("ALTER TABLE products ADD COLUMN name_sort_key TEXT"));
        if (!hasSearchText) db.exec(QStringLiteral("ALTER TABLE products ADD COLUMN search_text TEXT"));
        replaceTrigger(db, kInsertTrigger, insertTriggerSql(engine));
        replaceTrigger(db, kUpdateTrigger, updateTriggerSql(engine));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_products_name_sort_key ON products (name_sort_key, id)"));
        // Rows of a file older than the columns, or of a writer that ran without the triggers.
        db.exec(QStringLiteral("UPDATE products SET name_sort_key = %1, search_text = %2 "
                               "WHERE name_sort_key IS NULL OR search_text IS NULL")
                    .arg(sortKeyValueSql(QString()), searchTextValueSql(engine, QString())));
        transaction.commit();
        return true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductCatalogueColumns] not in place:" << error.what();
        return false;
    }
}

}  // namespace korvala
