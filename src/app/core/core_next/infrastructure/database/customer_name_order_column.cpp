#include "core_next/infrastructure/database/customer_name_order_column.h"

#include "infrastructure/database/product_search_index.h"
#include "infrastructure/database/stored_text_columns.h"

namespace korvala {
namespace {

StoredTextColumns layout() {
    StoredTextColumns columns;
    columns.table = QStringLiteral("customers");
    columns.columns = {{QStringLiteral("name_folded"), ProductSearchIndex::foldedSql(QStringLiteral("NEW.name"))}};
    columns.watched = {QStringLiteral("name")};
    columns.insertTrigger = QStringLiteral("customers_name_folded_ai");
    columns.updateTrigger = QStringLiteral("customers_name_folded_au");
    // With the flags and the id a page's ids come from the index alone, already in order.
    columns.indexName = QStringLiteral("idx_customers_name_folded");
    columns.indexColumns = QStringLiteral("(name_folded, name, is_deleted, is_active, id)");
    return columns;
}

}  // namespace

QString CustomerNameOrderColumn::orderBy(bool descending) {
    return descending ? QStringLiteral("c.name_folded DESC, c.name DESC") : QStringLiteral("c.name_folded ASC, c.name ASC");
}

bool CustomerNameOrderColumn::ensure(SqliteConnection& db) {
    // Also the rows of a file older than the column.
    return layout().ensureFilled(db, QStringLiteral("name_folded = search_fold(name)"), QStringLiteral("CustomerNameOrderColumn"));
}

}  // namespace korvala
