// The reading half of SqliteProductRepository: lookups, lists, search and figures.
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QHash>

#include "config/turkish_normalization.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/barcode_standard.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/database/product_catalogue_columns.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/product_dataset_source.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// Well below SQLite's limit on bound values per statement.
constexpr int overlayChunk = 500;

// Values keep the list's order, because each one is bound by position to its `?`. A statement that
// repeats the same IN list needs the list passed twice over.
std::vector<SqliteValue> queryValues(const QStringList& texts) {
    std::vector<SqliteValue> bound;
    for (const QString& text : texts) bound.emplace_back(text);
    return bound;
}

// Builds a product from a dataset row alone, with the barcode as its id and the brand as its
// description. The row carries no stock figure, so quantity is a fixed 99 until overlay() puts the
// shop's own number over it. Price is null when the selected market has none for this barcode, and
// it then becomes 0.0. A missing VAT rate becomes 18.
ProductEntity datasetProduct(const SqliteRow& row) {
    ProductEntity product;
    product.id = row.text(QStringLiteral("barcode")).value();
    product.name = row.text(QStringLiteral("name")).value();
    product.description = row.textOr(QStringLiteral("brand"));
    product.price = row.realOr(QStringLiteral("price"), 0.0);
    product.quantity = 99;
    product.category = row.text(QStringLiteral("category")).value();
    product.vat = static_cast<int>(row.realOr(QStringLiteral("vat_rate"), 18.0));
    return product;
}

// Lays the shop's own row over a dataset product, field by field. A field the row has no value for
// leaves what datasetProduct() set, so a row with a price but no name changes the price and keeps
// the dataset's name. A new column that should win over the dataset needs its own line here.
void overlay(ProductEntity& product, const Json& local) {
    using namespace map_read;
    if (auto v = optionalText(local, "name")) product.name = *v;
    if (auto v = optionalText(local, "description")) product.description = *v;
    if (auto v = optionalDouble(local, "price")) product.price = *v;
    if (auto v = optionalDouble(local, "purchase_price")) product.purchasePrice = *v;
    if (auto v = optionalInteger(local, "quantity")) product.quantity = static_cast<double>(*v);
    if (auto v = optionalInteger(local, "min_stock")) product.minStock = static_cast<double>(*v);
    if (auto v = optionalText(local, "brand")) product.brand = *v;
    if (auto v = optionalText(local, "unit")) product.unit = *v;
    if (auto v = optionalText(local, "shelf_code")) product.shelfCode = *v;
    if (auto v = optionalText(local, "category")) product.category = *v;
    if (auto v = optionalInteger(local, "vat")) product.vat = static_cast<int>(*v);
    if (auto v = optionalText(local, "image_url")) product.imageUrl = *v;
    if (auto v = optionalText(local, "sale_type")) product.saleType = *v;
    if (auto v = optionalInteger(local, "minimum_weight_grams")) product.minimumWeightGrams = static_cast<int>(*v);
}

// Turns a stock filter into a condition without any `?`, so it can join a WHERE clause without
// touching the bound values. Where the track_stock column exists, a null in it counts as tracked,
// and an untracked product is in stock whatever its quantity and is neither out nor critical.
QString stockCondition(const QString& filter, bool hasTrackStock) {
    if (filter == QStringLiteral("in_stock")) {
        return hasTrackStock ? QStringLiteral("(quantity > 0 OR COALESCE(track_stock, 1) = 0)")
                             : QStringLiteral("quantity > 0");
    }
    if (filter == QStringLiteral("out_of_stock") || filter == QStringLiteral("out")) {
        return hasTrackStock ? QStringLiteral("(COALESCE(track_stock, 1) = 1 AND quantity <= 0)")
                             : QStringLiteral("quantity <= 0");
    }
    // Critical leaves out products that have run out. With min_stock 5, a quantity of 3 matches
    // here, while 0 matches only the out-of-stock filter.
    if (filter == QStringLiteral("critical") || filter == QStringLiteral("low")) {
        return hasTrackStock
                   ? QStringLiteral("(COALESCE(track_stock, 1) = 1 AND quantity > 0 AND quantity <= min_stock)")
                   : QStringLiteral("(quantity > 0 AND quantity <= min_stock)");
    }
    // An unknown or empty filter gives an empty string, which filterSql() takes as no stock
    // condition.
    return {};
}

// `name` is the name's sort key: the stored column where the file has it.
QString orderFor(const QString& sortKey, const QString& name) {
    // Every order ends in id, so products with equal names or prices keep a fixed sequence.
    // Without it, rows that tie could move between two LIMIT/OFFSET pages and show up twice or be
    // missed.
    const QString category = sqliteTurkishSortKey(QStringLiteral("category"));
    if (sortKey == QStringLiteral("price_asc")) return QStringLiteral("price ASC, %1 ASC, id ASC").arg(name);
    if (sortKey == QStringLiteral("price_desc")) return QStringLiteral("price DESC, %1 ASC, id ASC").arg(name);
    if (sortKey == QStringLiteral("category")) return QStringLiteral("%1 ASC, %2 ASC, id ASC").arg(category, name);
    if (sortKey == QStringLiteral("name_desc")) return QStringLiteral("%1 DESC, id ASC").arg(name);
    // Sums the quantities sold in completed sales for each product. The COALESCE gives 0 to a
    // product that was never sold, so it sorts by that number rather than by a null.
    if (sortKey == QStringLiteral("best_selling")) {
        return QStringLiteral("(SELECT COALESCE(SUM(si.quantity), 0) FROM sale_items si JOIN sales s ON s.id = "
                              "si.sale_id WHERE si.product_id = products.id AND UPPER(s.status) = 'COMPLETED') DESC, "
                              "%1 ASC, id ASC")
            .arg(name);
    }
    // Name order is also the answer to an empty or unknown key. findFiltered() relies on this when
    // it decides whether the sort-key index fits.
    return QStringLiteral("%1 ASC, id ASC").arg(name);
}

}  // namespace

// Asks the schema on the first call and keeps the answer. A probe that throws is stored as false
// too, so the search goes on with LIKE instead of failing.
bool SqliteProductRepository::hasSearchIndex() {
    if (!hasSearchIndex_) {
        try {
            hasSearchIndex_ = !db_.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND "
                                                           "name='product_search_fts' LIMIT 1"))
                                   .empty();
        } catch (const std::exception&) {
            hasSearchIndex_ = false;
        }
    }
    return *hasSearchIndex_;
}

// Kept after the first call in the same way as hasSearchIndex(). On false, or when the check
// throws, searching and sorting work out the folded text inside the query instead of reading the
// stored columns.
bool SqliteProductRepository::hasCatalogueColumns() {
    if (!hasCatalogueColumns_) {
        try {
            hasCatalogueColumns_ = ProductCatalogueColumns::present(db_.sqliteConnection());
        } catch (const std::exception&) {
            hasCatalogueColumns_ = false;
        }
    }
    return *hasCatalogueColumns_;
}

// The shared lookup behind findById(), findByIds(), getByBarcode() and findAll(). A mounted
// dataset takes over the whole query. With Match::all the candidates are ignored and no value is
// bound.
std::vector<ProductEntity> SqliteProductRepository::queryProducts(Match match, const QStringList& candidates) {
    if (isDatasetMounted()) return queryDataset(match, candidates);
    QString where = QStringLiteral("is_active = 1");
    std::vector<SqliteValue> args;
    const QString marks = sql_text::placeholders(static_cast<int>(candidates.size()));
    if (match == Match::idIn) {
        where += QStringLiteral(" AND id IN (%1)").arg(marks);
        args = queryValues(candidates);
    } else if (match == Match::idOrSkuIn) {
        where += QStringLiteral(" AND (id IN (%1) OR sku IN (%1))").arg(marks);
        // The same marks are written into both IN lists, so the values must come twice. Two
        // candidates make four `?` and four values.
        args = queryValues(candidates + candidates);
    }
    std::vector<ProductEntity> products;
    db_.rawQueryEach(QStringLiteral("SELECT * FROM products WHERE ") + where, args,
                     [&](const SqliteStatement& row) { products.push_back(lookupReader_.read(row)); });
    return products;
}

// Lists products from the dataset first, then reads the shop's rows for the same barcodes and
// merges the two in memory. The dataset decides what is listed, and the shop's rows can change or
// hide an entry but not add one. It dereferences database(), so it must stay behind the
// isDatasetMounted() check in queryProducts().
std::vector<ProductEntity> SqliteProductRepository::queryDataset(Match match, const QStringList& candidates) {
    SqliteConnection& dataset = *dataset_->database();
    // The market belongs in the ON clause. In a WHERE clause it would drop each product without a
    // price in the selected market, while here such a product stays with a null price.
    QString sql = QStringLiteral(
        "SELECT p.barcode AS barcode, p.name AS name, p.brand AS brand, p.category AS category, "
        "p.vat_rate AS vat_rate, pr.price AS price FROM products p LEFT JOIN prices pr ON pr.barcode = p.barcode "
        "AND pr.market_name = ?");
    // The market's `?` stands in the JOIN, ahead of the WHERE clause, so its value has to be
    // first.
    std::vector<SqliteValue> args{dataset_->selectedMarket()};
    const QString marks = sql_text::placeholders(static_cast<int>(candidates.size()));
    if (match == Match::idIn) {
        sql += QStringLiteral(" WHERE p.barcode IN (%1)").arg(marks);
        for (const QString& candidate : candidates) args.emplace_back(candidate);
    } else if (match == Match::idOrSkuIn) {
        sql += QStringLiteral(" WHERE (p.barcode IN (%1) OR p.sku IN (%1))").arg(marks);
        for (const QString& candidate : candidates + candidates) args.emplace_back(candidate);
    }
    std::vector<ProductEntity> listed;
    for (const SqliteRow& row : dataset.query(sql, args)) listed.push_back(datasetProduct(row));
    if (listed.empty()) return {};

    // The shop's rows by id. They are read without an is_active condition on purpose: an inactive
    // row has to be found here, or the dataset's product would show as if the shop had never
    // switched it off.
    QHash<QString, Json> local;
    // The whole list is laid over by one read of the shop's own rows, not by its ids 500 at a time.
    if (match == Match::all) {
        for (const Json& row : queryMaps(db_, QStringLiteral("SELECT * FROM products"), {})) {
            local.insert(map_read::text(row, "id"), row);
        }
    }
    // Skipped for Match::all, which has already read its rows. Otherwise 1,200 listed products
    // take three reads of 500, 500 and 200 ids.
    for (size_t start = 0; match != Match::all && start < listed.size(); start += overlayChunk) {
        std::vector<SqliteValue> ids;
        for (size_t i = start; i < std::min(listed.size(), start + overlayChunk); ++i) ids.emplace_back(listed[i].id);
        for (const Json& row : queryMaps(db_,
                                         QStringLiteral("SELECT * FROM products WHERE id IN (%1)")
                                             .arg(sql_text::placeholders(static_cast<int>(ids.size()))),
                                         ids)) {
            local.insert(map_read::text(row, "id"), row);
        }
    }
    std::vector<ProductEntity> result;
    for (ProductEntity& product : listed) {
        const auto found = local.constFind(product.id);
        if (found != local.constEnd()) {
            // A row that is inactive or deleted hides the dataset's product. The defaults 1 and 0
            // keep the product visible when the row has no value for these columns.
            if (map_read::integer(*found, "is_active", 1) == 0 || map_read::integer(*found, "is_deleted", 0) == 1) continue;
            overlay(product, *found);
        }
        result.push_back(std::move(product));
    }
    return result;
}

// Several spellings of one barcode can match different products. The one whose id equals `first`
// wins, otherwise the first in query order is taken, and an empty list gives nullopt.
std::optional<ProductEntity> SqliteProductRepository::preferred(const std::vector<ProductEntity>& products,
                                                                const QString& first) {
    if (products.empty()) return std::nullopt;
    for (const ProductEntity& product : products) {
        if (product.id == first) return product;
    }
    return products.front();
}

// Looks for every spelling lookupCandidates() gives and prefers the first of them. That list must
// not be empty for a non-blank id, because front() is read without a check.
std::optional<ProductEntity> SqliteProductRepository::findById(const QString& rawId) {
    const QString id = rawId.trimmed();
    if (id.isEmpty()) return std::nullopt;
    const QStringList candidates = BarcodeStandard::lookupCandidates(id);
    return preferred(queryProducts(Match::idIn, candidates), candidates.front());
}

// A batch result holds products for many ids, so it is narrowed to this id's own candidates before
// one is chosen. Matches are copied rather than moved, because other ids in the batch may need the
// same product.
std::optional<ProductEntity> SqliteProductRepository::preferredAmong(const std::vector<ProductEntity>& products,
                                                                     const QStringList& candidates) {
    std::vector<ProductEntity> matching;
    for (const ProductEntity& product : products) {
        if (candidates.contains(product.id)) matching.push_back(product);
    }
    return preferred(matching, candidates.front());
}

// The result has one slot for each requested id, in the same order. Blank and unknown ids leave
// nullopt in their slot, and an id given twice is answered in both. Candidates are collected over
// many ids and fetched together, which saves a query per id.
std::vector<std::optional<ProductEntity>> SqliteProductRepository::findByIds(const std::vector<QString>& ids) {
    std::vector<std::optional<ProductEntity>> found(ids.size());
    std::vector<QStringList> candidatesOf(ids.size());
    QStringList batch;
    std::vector<size_t> waiting;
    // Runs one query for the collected candidates, then fills the slot of each id in `waiting`.
    // Both lists are cleared together, so an index is resolved only against the batch that holds
    // its candidates.
    const auto flush = [&] {
        if (batch.isEmpty()) return;
        const std::vector<ProductEntity> products = queryProducts(Match::idIn, batch);
        for (const size_t i : waiting) found[i] = preferredAmong(products, candidatesOf[i]);
        batch.clear();
        waiting.clear();
    };
    for (size_t i = 0; i < ids.size(); ++i) {
        const QString id = ids[i].trimmed();
        if (id.isEmpty()) continue;
        // With 498 candidates collected and three more for this id, 501 exceeds 500 and the batch
        // is sent first. Candidates already in the batch are counted again here, so a batch may go
        // out a little early but not too late.
        candidatesOf[i] = BarcodeStandard::lookupCandidates(id);
        // A cart of any length stays under SQLite's limit of bound values.
        if (batch.size() + candidatesOf[i].size() > overlayChunk) flush();
        for (const QString& candidate : candidatesOf[i]) {
            if (!batch.contains(candidate)) batch.append(candidate);
        }
        // Queued after the possible flush above. Queued before it, this id would be resolved
        // against a batch without its candidates and come back as not found.
        waiting.push_back(i);
    }
    // Sends what is left after the last full batch. If all ids were blank, the batch is empty and
    // no query runs.
    flush();
    return found;
}

std::vector<ProductEntity> SqliteProductRepository::findAll() { return queryProducts(Match::all, {}); }

// Matches the candidates against both id and sku. A product whose id is the first candidate is
// preferred over one that matches by sku only.
std::optional<ProductEntity> SqliteProductRepository::getByBarcode(const QString& rawBarcode) {
    const QString barcode = rawBarcode.trimmed();
    if (barcode.isEmpty()) return std::nullopt;
    const QStringList candidates = BarcodeStandard::lookupCandidates(barcode);
    try {
        if (auto found = preferred(queryProducts(Match::idOrSkuIn, candidates), candidates.front())) return found;
    } catch (const SqliteError& error) {
        // Only a catalogue without a sku column (a plain SQL error) falls back to the id lookup;
        // a busy, locked or unreadable file is no "not found".
        if (error.code() != SQLITE_ERROR) throw;
    }
    return findById(barcode);
}

// The conditions are meant to be joined with AND, and `args` holds their values in the order of
// the `?` marks. The two flags tell findFiltered() which source and name key suit the query.
struct SqliteProductRepository::FilterSql {
    QStringList conditions;
    std::vector<SqliteValue> args;
    bool usedIndex = false;
    bool storedColumns = false;
};

// Builds the WHERE parts shared by findFiltered() and findFilteredIds(), so a page and the full id
// list select by the same rules. Text is searched in one of three ways: the full-text index, the
// stored search_text column, or each column folded within the query. Each step must append its
// condition and its values in the same order.
SqliteProductRepository::FilterSql SqliteProductRepository::filterSql(const ProductListFilter& filter) {
    QStringList conditions{QStringLiteral("is_active = 1")};
    std::vector<SqliteValue> args;
    if (filter.category && !filter.category->isEmpty()) {
        conditions.append(QStringLiteral("category = ?"));
        args.emplace_back(*filter.category);
    }
    bool usedIndex = false;
    const bool storedColumns = !isDatasetMounted() && hasCatalogueColumns();
    const QString text = filter.search.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        const QString folded = TurkishNormalization::normalizeTurkish(text);
        QStringList candidates = BarcodeStandard::lookupCandidates(text);
        // Leading zeros are dropped for one more exact candidate, so a search for "00123" also
        // finds the id "123". A text of zeros only becomes empty and adds nothing.
        QString unpadded = text;
        while (unpadded.startsWith(QChar(u'0'))) unpadded.remove(0, 1);
        if (!unpadded.isEmpty() && !candidates.contains(unpadded)) candidates.append(unpadded);
        const QString marks = sql_text::placeholders(static_cast<int>(candidates.size()));
        // Length is counted in code points, so a character that takes two UTF-16 units counts
        // once. Texts of one or two characters go to LIKE. hasSearchIndex() comes last, so its
        // first probe runs only when the index could be used.
        usedIndex = !isDatasetMounted() && folded.toUcs4().size() >= 3 && hasSearchIndex();
        // Each of the three conditions below opens with the exact id list, so these values are
        // bound before the branch adds its own.
        for (const QString& candidate : candidates) args.emplace_back(candidate);
        if (usedIndex) {
            // The text is matched as one quoted phrase, so words such as OR and signs such as *
            // lose their meaning as operators. Quotes inside are doubled before the outer pair is
            // added: 5" tv becomes "5"" tv".
            QString phrase = folded;
            phrase.replace(QChar(u'"'), QStringLiteral("\"\""));
            // The index's rowid is the product's, so matches join without a lookup by id.
            conditions.append(QStringLiteral("(id IN (%1) OR rowid IN (SELECT rowid FROM product_search_fts WHERE "
                                             "product_search_fts MATCH ?))")
                                  .arg(marks));
            args.emplace_back(QStringLiteral("\"") + phrase + QStringLiteral("\""));
        } else if (storedColumns && !folded.contains(ProductCatalogueColumns::separator)) {
            // Ids and skus are compared with the text as typed, search_text with the folded text.
            // A text that contains the separator takes the branch below instead, which tests each
            // column by itself.
            const QString raw = sql_text::containsPattern(text);
            conditions.append(QStringLiteral("(id IN (%1) OR id LIKE ? ESCAPE '\\' OR sku LIKE ? ESCAPE '\\' OR "
                                             "search_text LIKE ? ESCAPE '\\')")
                                  .arg(marks));
            args.insert(args.end(), {raw, raw, sql_text::containsPattern(folded)});
        } else {
            const QString raw = sql_text::containsPattern(text);
            const QString like = sql_text::containsPattern(folded);
            conditions.append(QStringLiteral("(id IN (%1) OR id LIKE ? ESCAPE '\\' OR sku LIKE ? ESCAPE '\\' OR "
                                             "%2 LIKE ? ESCAPE '\\' OR %3 LIKE ? ESCAPE '\\' OR %4 LIKE ? ESCAPE '\\' "
                                             "OR %5 LIKE ? ESCAPE '\\')")
                                  .arg(marks, sql_text::foldedColumn(QStringLiteral("name")),
                                       sql_text::foldedColumn(QStringLiteral("description")),
                                       sql_text::foldedColumn(QStringLiteral("brand")),
                                       sql_text::foldedColumn(QStringLiteral("shelf_code"))));
            // Six values for the six LIKE marks: the raw pattern for id and sku, then the folded
            // one for name, description, brand and shelf_code.
            args.insert(args.end(), {raw, raw, like, like, like, like});
        }
    }
    const QString stock = stockCondition(filter.stockFilter.value_or(QString()), hasTrackStockColumn());
    if (!stock.isEmpty()) conditions.append(stock);
    return {conditions, args, usedIndex, storedColumns};
}

// Returns one sorted page of products. The stopwatch starts before filterSql(), so a reported time
// covers the schema probes as well as reading the rows.
std::vector<ProductEntity> SqliteProductRepository::findFiltered(const ProductListFilter& filter) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    auto [conditions, args, usedIndex, storedColumns] = filterSql(filter);
    // LIMIT and OFFSET are the last two marks of the statement, so their values go in after all
    // the filter's values, limit first.
    args.emplace_back(static_cast<std::int64_t>(filter.limit));
    args.emplace_back(static_cast<std::int64_t>(filter.offset));
    std::vector<ProductEntity> products;
    const QString sortKey = filter.sortKey.value_or(QString());
    const QString nameKey =
        storedColumns ? QStringLiteral("name_sort_key") : sqliteTurkishSortKey(QStringLiteral("name"));
    // The name order of a page without a search or of a short one walks the sort-key index and
    // stops at the page's end; left to itself the planner folds and sorts every match first.
    const bool byName = !QStringList{QStringLiteral("price_asc"), QStringLiteral("price_desc"), QStringLiteral("category"),
                                     QStringLiteral("name_desc"), QStringLiteral("best_selling")}
                             .contains(sortKey);
    // INDEXED BY is a demand, not a hint: SQLite refuses the statement if it can't use that index.
    // It is therefore limited to files with the stored columns and to the ascending name order. A
    // search through the full-text index is left out, since it already reaches its few rows by
    // rowid or id.
    const QString source = storedColumns && byName && !usedIndex
                               ? QStringLiteral("products INDEXED BY idx_products_name_sort_key")
                               : QStringLiteral("products");
    db_.rawQueryEach(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3 LIMIT ? OFFSET ?")
                         .arg(source, conditions.join(QStringLiteral(" AND ")), orderFor(sortKey, nameKey)),
                     args, [&](const SqliteStatement& row) { products.push_back(listReader_.read(row)); });
    noteSlowSearch(stopwatch.elapsed(), filter, products.size(), usedIndex);
    return products;
}

// Returns the ids of all matches, not of one page: the filter's limit, offset and sort key are not
// applied, so callers can't count on an order.
std::vector<QString> SqliteProductRepository::findFilteredIds(const ProductListFilter& filter) {
    const FilterSql sql = filterSql(filter);
    std::vector<QString> ids;
    db_.rawQueryEach(QStringLiteral("SELECT id FROM products WHERE ") + sql.conditions.join(QStringLiteral(" AND ")), sql.args,
                     [&](const SqliteStatement& row) { ids.push_back(row.columnText(0)); });
    return ids;
}

// The time of the last notice moves only when a notice is sent. After one at 12:00:00, a slow
// search at 12:00:59 is dropped and one at 12:01:00 is reported, however many came in between.
void SqliteProductRepository::noteSlowSearch(std::int64_t elapsedMs, const ProductListFilter& filter, size_t results,
                                             bool usedIndex) {
    if (elapsedMs < slowSearchMs) return;
    const Timestamp now = clock_.now();
    if (lastSlowSearchNotice_ && now < lastSlowSearchNotice_->plusMilliseconds(60'000)) return;
    lastSlowSearchNotice_ = now;
    Json fields = Json::object();
    fields["duration_ms"] = elapsedMs;
    // Only the length of the search text is logged, not the text. It is trimmed and counted in
    // code points.
    fields["query_length"] = filter.search ? filter.search->trimmed().toUcs4().size() : 0;
    fields["result_count"] = results;
    fields["page_limit"] = filter.limit;
    fields["fts_enabled"] = usedIndex;
    fields["dataset_catalog"] = isDatasetMounted();
    TelemetryService::instance().logStructured(QStringLiteral("catalog_search_slow"), TelemetryLevel::warning, fields);
}

// The cache is an optional, so an empty list counts as read and is not queried again. It is filled
// only after the query has succeeded, so an error leaves the next call to try afresh. Blank
// categories are left out.
std::vector<QString> SqliteProductRepository::getCategories() {
    if (categories_) return *categories_;
    std::vector<QString> categories;
    for (const SqliteRow& row : db_.rawQuery(QStringLiteral(
             "SELECT DISTINCT category FROM products WHERE is_active = 1 ORDER BY category ASC"))) {
        const QString category = row.textOr(QStringLiteral("category"));
        if (!category.isEmpty()) categories.push_back(category);
    }
    categories_ = categories;
    return categories;
}

ProductInventorySummary SqliteProductRepository::getInventorySummary() {
    ProductInventorySummary summary;
    // With a dataset mounted, the products exist only after the merge in queryDataset(), so the
    // figures are added up in memory. The rules must match the SQL in summaryWhere(): a product
    // with no purchase price is valued at its selling price, so 3 pieces at 20 count as 60.
    if (isDatasetMounted()) {
        for (const ProductEntity& product : findAll()) {
            ++summary.productCount;
            summary.totalQuantity += product.quantity;
            summary.stockValue += (product.purchasePrice > 0 ? product.purchasePrice : product.price) * product.quantity;
            if (product.trackStock && product.quantity <= product.minStock) ++summary.criticalCount;
        }
        return summary;
    }
    return summaryWhere(QString(), {});
}

// One product's part of the totals is a sum over a single row, which works only on the shop's own
// table, hence nullopt with a dataset. The id is compared exactly as given, without trimming or
// other spellings. An id that matches nothing yields a summary of zeros, not nullopt.
std::optional<ProductInventorySummary> SqliteProductRepository::getInventoryShare(const QString& id) {
    if (isDatasetMounted()) return std::nullopt;
    return summaryWhere(QStringLiteral(" AND id = ?"), {id});
}

// One formula for the whole and for one product's share, so the two always add up.
ProductInventorySummary SqliteProductRepository::summaryWhere(const QString& condition,
                                                              const std::vector<SqliteValue>& args) {
    // `condition` is appended to a WHERE clause that already has a term, so it must be empty or
    // begin with " AND".
    ProductInventorySummary summary;
    // This goes inside the CASE for critical_count, not into the WHERE clause. Untracked products
    // therefore still count towards the number, quantity and value of products, but are not
    // critical.
    const QString tracked = hasTrackStockColumn() ? QStringLiteral(" AND COALESCE(track_stock, 1) = 1") : QString();
    const QString notDeleted = hasIsDeletedColumn() ? QStringLiteral(" AND (is_deleted = 0 OR is_deleted IS NULL)") : QString();
    // Critical here means at or below min_stock and includes products at zero, unlike the critical
    // list filter. SUM over no rows is null in SQL, so each COALESCE turns an empty catalogue into
    // zeros.
    const auto rows = db_.rawQuery(
        QStringLiteral("SELECT COUNT(*) AS product_count, COALESCE(SUM(quantity), 0) AS total_quantity, "
                       "COALESCE(SUM(CASE WHEN purchase_price > 0 THEN purchase_price * quantity ELSE price * quantity "
                       "END), 0.0) AS stock_value, COALESCE(SUM(CASE WHEN quantity <= min_stock%1 THEN 1 ELSE 0 END), "
                       "0) AS critical_count FROM products WHERE is_active = 1%2%3")
            .arg(tracked, notDeleted, condition),
        args);
    if (rows.empty()) return summary;
    const SqliteRow& row = rows.front();
    summary.productCount = row.int64Or(QStringLiteral("product_count"), 0);
    summary.totalQuantity = row.realOr(QStringLiteral("total_quantity"), 0.0);
    summary.stockValue = row.realOr(QStringLiteral("stock_value"), 0.0);
    summary.criticalCount = row.int64Or(QStringLiteral("critical_count"), 0);
    return summary;
}

std::vector<ProductEntity> SqliteProductRepository::getLowStockProducts(int /*threshold*/) {
    // This fragment leads the WHERE clause and so ends in AND, whereas the one in summaryWhere()
    // begins with it. Untracked products are left out because their quantity says nothing about a
    // shortage.
    const QString tracked = hasTrackStockColumn() ? QStringLiteral("COALESCE(track_stock, 1) = 1 AND ") : QString();
    std::vector<ProductEntity> products;
    for (const Json& row : queryMaps(db_, QStringLiteral("SELECT * FROM products WHERE %1quantity <= 5 AND "
                                                         "is_active = 1 ORDER BY quantity ASC")
                                              .arg(tracked))) {
        products.push_back(ProductEntity::fromMap(row));
    }
    return products;
}

}  // namespace korvala
