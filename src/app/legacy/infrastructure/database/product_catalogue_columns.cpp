/*
 * Works out the stored sort key and search text of a product in three ways: plain SQL for the
 * triggers, SQL calling the connection's functions, and C++ on a JSON row. The three have to give
 * the same bytes, or a row's order and matches would depend on who wrote it. columnsFor puts
 * columns, triggers and index into one StoredTextColumns layout, which present checks and ensure
 * creates and fills.
 */
#include "infrastructure/database/product_catalogue_columns.h"

#include <QStringList>
#include <optional>
#include <string>

#include "infrastructure/database/product_search_index.h"
#include "infrastructure/database/stored_text_columns.h"
#include "platform/sqlite.h"
#include "platform/sqlite_search_fold.h"

namespace korvala {
namespace {

// The texts a short search looks in, per engine, in the order they are joined.
QStringList searchedColumns(ProductCatalogueColumns::Engine engine) {
    // The fold, the joined order and the watched columns of the triggers all follow this list, so
    // a change here changes the meaning of values already stored.
    if (engine == ProductCatalogueColumns::Engine::core) return {QStringLiteral("name")};
    return {QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("brand"),
            QStringLiteral("shelf_code")};
}

QString qualified(const QString& row, const QString& column) {
    return row.isEmpty() ? column : row + QLatin1Char('.') + column;
}

// Nests one REPLACE per pair, the first pair innermost and so applied first. The texts go between
// single quotes unescaped, so a pair must not contain a quote.
QString replaced(QString sql, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    for (const auto& [from, to] : pairs) {
        sql = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(sql, QString::fromUtf8(from), QString::fromUtf8(to));
    }
    return sql;
}

// char(1) is the same separator byte that fillRow appends in C++.
QString joined(const QStringList& parts) {
    return parts.join(QStringLiteral(" || char(1) || "));
}

StoredTextColumns columnsFor(ProductCatalogueColumns::Engine engine) {
    StoredTextColumns layout;
    layout.table = QStringLiteral("products");
    layout.columns = {{QStringLiteral("name_sort_key"), ProductCatalogueColumns::plainSortKeySql(QStringLiteral("NEW.name"))},
                    {QStringLiteral("search_text"), ProductCatalogueColumns::plainSearchTextSql(engine, QStringLiteral("NEW"))}};
    layout.watched = searchedColumns(engine);
    layout.insertTrigger = QStringLiteral("products_catalogue_text_ai");
    layout.updateTrigger = QStringLiteral("products_catalogue_text_au");
    layout.indexName = QStringLiteral("idx_products_name_sort_key");
    // The id after the key gives products with equal names a fixed order within the index.
    layout.indexColumns = QStringLiteral("(name_sort_key, id)");
    return layout;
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

void ProductCatalogueColumns::fillRow(Engine engine, Json& row) {
    const auto textOf = [&row](const QString& column) -> std::optional<std::string> {
        const auto found = row.find(column.toStdString());
        // A missing key counts as empty text just like null, while a number or other type gives no
        // value and makes fillRow stop.
        if (found == row.end() || found->is_null()) return std::string();
        if (!found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    const std::optional<std::string> name = textOf(QStringLiteral("name"));
    if (!name) return;
    std::string searchText;
    bool first = true;
    for (const QString& column : searchedColumns(engine)) {
        const std::optional<std::string> text = textOf(column);
        if (!text) return;
        // A flag rather than a test for empty text, since an empty first text still needs its
        // separator: four legacy texts give three separators.
        if (!first) searchText += '\x01';
        first = false;
        searchText += searchFoldText(*text);
    }
    // Written only after every text was read, so an early return leaves both columns as they were.
    row["name_sort_key"] = turkishSortKeyText(*name);
    row["search_text"] = std::move(searchText);
}

bool ProductCatalogueColumns::present(SqliteConnection& db) {
    // Either engine's layout names the same columns and index.
    return columnsFor(Engine::legacy).present(db);
}

bool ProductCatalogueColumns::ensure(SqliteConnection& db, Engine engine) {
    // Also the rows of a file older than the columns, or of a writer that ran without the triggers.
    return columnsFor(engine).ensureFilled(
        db,
        QStringLiteral("name_sort_key = %1, search_text = %2").arg(sortKeyValueSql(QString()), searchTextValueSql(engine, QString())),
        QStringLiteral("ProductCatalogueColumns"));
}

}  // namespace korvala
