/*
 * Stores and finds products, with prices as whole cents in the table and as lira on the entity. A
 * write runs in a transaction that changes the row and inserts the matching sync mutation through
 * the same connection, and stock changes add a stock_movements row there as well. Creating,
 * updating or removing a product also drops the cached category list, which getCategories fills
 * again when next asked. Filtered reads first try the search text as an exact code and fall back
 * to a substring search over name, barcode and id. Both paths share one builder for their
 * conditions.
 */
#include "core_next/infrastructure/repositories/core_next_product_repository.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

#include "config/turkish_normalization.h"
#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/repositories/sql_text.h"
#include "platform/errors.h"

namespace korvala {
namespace {

using core_repo::toCents;
using core_repo::toLira;

// The left join keeps products whose category has no row of its own. rowToEntity picks up the
// category_name alias when the row has it.
const QString kSelectProduct = QStringLiteral(
    "SELECT p.*, c.name AS category_name FROM products p LEFT JOIN categories c ON c.id = p.category_id ");
// Lists, counts and totals ask for both flags. Lookups by id or barcode test is_deleted alone, so
// they still find an inactive product.
const QString kLive = QStringLiteral("p.is_deleted = 0 AND p.is_active = 1");
// Products sold by weight store grams on their sale lines.
const QString kWeighedProduct = QStringLiteral(
    "(LOWER(COALESCE(sp.sale_type, '')) = 'weighed' OR LOWER(COALESCE(sp.unit, '')) IN ('kg', 'gram', 'gr'))");

std::vector<ProductEntity> mapRows(const std::vector<SqliteRow>& rows) {
    std::vector<ProductEntity> products;
    products.reserve(rows.size());
    for (const SqliteRow& row : rows) products.push_back(CoreNextProductRepository::rowToEntity(row));
    return products;
}

// Adds a per-product sold total, built from sale lines and order lines, as `sold`. It is a left
// join, so a product that was never sold stays in the list with a NULL total, which orderClause
// reads as 0.
QString soldTotalJoin() {
    // A weighed line of 10 or more is taken as grams and divided by 1000: 750 becomes 0.75, while
    // 2 stays 2. UNION ALL is needed because a plain UNION would merge two lines with equal
    // product and quantity and lose one of them. The % in 'REF-%' survives arg(), which replaces a
    // % only where a place number follows it.
    return QStringLiteral(
               "LEFT JOIN (SELECT product_id, SUM(qty) AS sold_total FROM ("
               " SELECT si.product_id AS product_id, CASE WHEN %1 AND si.quantity >= 10 "
               "   THEN CAST(si.quantity AS REAL) / 1000.0 ELSE CAST(si.quantity AS REAL) END AS qty"
               " FROM sale_items si JOIN sales s ON s.id = si.sale_id LEFT JOIN products sp ON sp.id = si.product_id"
               " WHERE LOWER(COALESCE(s.status, '')) NOT IN ('cancelled', 'iptal', 'refund')"
               "   AND (s.receipt_no IS NULL OR s.receipt_no NOT LIKE 'REF-%')"
               " UNION ALL"
               " SELECT oi.product_id, CAST(oi.quantity AS REAL) FROM order_items oi JOIN orders o ON o.id = oi.order_id"
               " WHERE COALESCE(o.is_deleted, 0) = 0 AND LOWER(COALESCE(o.status, '')) NOT IN ('cancelled', 'iptal')"
               ") GROUP BY product_id) sold ON sold.product_id = p.id ")
        .arg(kWeighedProduct);
}

// The name's stored sort key, which the open puts on every file.
QString orderClause(const std::optional<QString>& sortKey) {
    const QString name = QStringLiteral("p.name_sort_key");
    // A blank category name counts as missing through NULLIF, so the key falls back to the
    // category id and then to 'Genel'.
    const QString category = sqliteTurkishSortKey(
        QStringLiteral("COALESCE(NULLIF(TRIM(c.name), ''), NULLIF(TRIM(p.category_id), ''), 'Genel')"));
    const QString key = sortKey.value_or(QString());
    QString order;
    // Takes the larger of the computed total and the stored counter: 12 computed and 30 stored
    // sorts as 30. This order names `sold`, so the statement has to include soldTotalJoin.
    if (key == QLatin1String("best_selling")) {
        order = QStringLiteral("MAX(COALESCE(sold.sold_total, 0), COALESCE(p.sold_quantity, 0)) DESC, %1 ASC").arg(name);
    } else if (key == QLatin1String("price_asc")) {
        order = QStringLiteral("p.price_cents ASC, %1 ASC").arg(name);
    } else if (key == QLatin1String("price_desc")) {
        order = QStringLiteral("p.price_cents DESC, %1 ASC").arg(name);
    } else if (key == QLatin1String("category")) {
        order = QStringLiteral("%1 ASC, %2 ASC").arg(category, name);
    } else if (key == QLatin1String("stock_asc")) {
        order = QStringLiteral("p.stock_quantity ASC, %1 ASC").arg(name);
    } else if (key == QLatin1String("stock_desc")) {
        order = QStringLiteral("p.stock_quantity DESC, %1 ASC").arg(name);
    } else if (key == QLatin1String("name_desc")) {
        order = QStringLiteral("%1 DESC").arg(name);
    } else {
        // A missing or unknown key ends here, in name order. findFiltered keeps its own list of
        // the keys above and must be changed together with this chain.
        order = QStringLiteral("%1 ASC").arg(name);
    }
    // The id settles ties. Without it, products of equal price and name could change places
    // between two pages, and one could show twice or not at all.
    return QStringLiteral(" ORDER BY ") + order + QStringLiteral(", p.id ASC");
}

}  // namespace

std::shared_ptr<CoreNextProductRepository> CoreNextProductRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextProductRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

// Turns a product row, with or without the category join, into an entity. Where the row has no
// value the fallbacks below apply, among them a threshold of 5, VAT of 20 and the unit "adet".
ProductEntity CoreNextProductRepository::rowToEntity(const SqliteRow& row) {
    ProductEntity product;
    product.id = row.textOr(QStringLiteral("id"));
    product.name = row.textOr(QStringLiteral("name"));
    // The description repeats the name, brand and shelf code are left empty, and the origin is a
    // fixed text: none of these four is read from a column of its own.
    product.description = product.name;
    product.price = toLira(row.int64Or(QStringLiteral("price_cents"), 0));
    product.purchasePrice = toLira(row.int64Or(QStringLiteral("cost_price_cents"), 0));
    product.quantity = row.realOr(QStringLiteral("stock_quantity"), 0.0);
    product.minStock = row.realOr(QStringLiteral("critical_threshold"), 5.0);
    product.brand.clear();
    product.unit = row.textOr(QStringLiteral("unit"), QStringLiteral("adet"));
    product.shelfCode.clear();
    const std::optional<QString> categoryName =
        row.contains(QStringLiteral("category_name")) ? row.text(QStringLiteral("category_name")) : std::nullopt;
    // The joined name comes first, then the raw category id, then "Genel". A product whose
    // category_id is "Meyve" with no such category row therefore still shows "Meyve".
    product.category = categoryName.value_or(row.textOr(QStringLiteral("category_id"), QStringLiteral("Genel")));
    product.vat = static_cast<int>(row.int64Or(QStringLiteral("vat_rate"), 20));
    product.imageUrl = row.text(QStringLiteral("image_url"));
    product.saleType = row.textOr(QStringLiteral("sale_type"), QStringLiteral("piece"));
    product.minimumWeightGrams = static_cast<int>(row.int64Or(QStringLiteral("minimum_weight_grams"), 20));
    product.origin = QStringLiteral("TÜRKİYE");
    // A product without a stored flag counts as tracked, which agrees with the
    // COALESCE(track_stock, 1) in the SQL filters.
    product.trackStock = row.int64Or(QStringLiteral("track_stock"), 1) != 0;
    return product;
}

// Answers the id to store on the product, or nothing for blank text, which leaves the product's
// category NULL. It writes through the caller's transaction connection.
std::optional<QString> CoreNextProductRepository::ensureCategoryExists(SqliteConnection& tx, const QString& category) const {
    const QString trimmed = category.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // The text serves as both id and name of a new category. IGNORE leaves an existing row as it
    // is, including its name, so calling this for each save does no harm to it.
    tx.execute(QStringLiteral("INSERT OR IGNORE INTO categories (id, name, updated_at) VALUES (?, ?, ?)"),
               {trimmed, trimmed, context_.nowMs()});
    return trimmed;
}

// Takes the id apart from the product because callers pass the trimmed or renamed id, which may
// differ from product.id. The time and the uuid source are parameters too, so nothing here depends
// on a repository's context.
SyncMutation CoreNextProductRepository::upsertMutation(const ProductEntity& product, const QString& id, Timestamp time,
                                                       bool stockOverride, UuidSource& uuids) {
    ProductMutationInput input;
    input.productId = id;
    input.name = product.name;
    input.priceCents = toCents(product.price);
    input.stockQuantity = product.quantity;
    input.time = time;
    input.costPriceCents = toCents(product.purchasePrice);
    input.minStock = product.minStock;
    input.category = product.category;
    input.unit = product.unit;
    input.saleType = product.saleType;
    input.minimumWeightGrams = product.minimumWeightGrams;
    input.vatRate = product.vat;
    input.trackStock = product.trackStock;
    input.imageUrl = product.imageUrl;
    // True for stock moves and for edits that changed the stock or its tracking, false for a new
    // product and for edits that left both alone.
    input.stockOverride = stockOverride;
    return SyncV4PayloadAdapter::buildProductMutation(input, uuids);
}

void CoreNextProductRepository::appendUpsert(SqliteConnection& tx, const ProductEntity& product, const QString& id,
                                             bool stockOverride) const {
    upsertMutation(product, id, context_.now(), stockOverride, *context_.uuids).insertInto(tx);
}

void CoreNextProductRepository::appendDelete(SqliteConnection& tx, const QString& id, const QString& name,
                                             std::int64_t priceCents) const {
    // A deletion carries little of the product: its id, a name, a price and the deleted mark. The
    // remaining fields keep the defaults of the input type.
    ProductMutationInput input;
    input.productId = id;
    input.name = name;
    input.operation = QStringLiteral("DELETE");
    input.deleted = true;
    input.priceCents = priceCents;
    input.time = context_.now();
    SyncV4PayloadAdapter::buildProductMutation(input, *context_.uuids).insertInto(tx);
}

// Records one stock change with the figures on both sides of it. The delta is derived from them,
// so 10 to 7 is stored as -3 and always fits the two stocks beside it.
void CoreNextProductRepository::insertMovement(SqliteConnection& tx, const QString& productId,
                                               const QString& referenceType, double previous, double next,
                                               const QString& reason) const {
    // The product id is bound twice, once as product_id and once as reference_id, and the branch
    // stays NULL.
    tx.executeCached(QStringLiteral("INSERT INTO stock_movements (id, product_id, branch_id, reference_id, reference_type, "
                              "quantity_delta, previous_stock, new_stock, reason, created_by, created_at) "
                              "VALUES (?, ?, NULL, ?, ?, ?, ?, ?, ?, 'system', ?)"),
               {context_.newId(QStringLiteral("mov-")), productId, productId, referenceType, next - previous, previous,
                next, reason, context_.nowMs()});
}

// The trimmed id becomes the barcode as well. A live product that already has this text as its id
// or barcode raises StateError before the product row is written. When a soft-deleted row is
// revived, columns outside the statement's list, such as sold_quantity, keep their old values.
std::int64_t CoreNextProductRepository::create(const ProductEntity& product) {
    // Saving may add a category or put a first product in one, so the cached list is dropped
    // before the write begins.
    categories_.reset();
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> std::int64_t {
        const QString id = product.id.trimmed();
        const std::optional<QString> categoryId = ensureCategoryExists(tx, product.category);
        if (tx.queryOne(QStringLiteral("SELECT id FROM products WHERE (id = ? OR barcode = ?) AND is_deleted = 0 LIMIT 1"),
                        {id, id})) {
            throw StateError(QStringLiteral("Bu barkod veya ürün koduyla kayıtlı aktif bir ürün zaten var (%1).").arg(id));
        }
        // A soft-deleted row of the same id is brought back in place: replacing it would
        // delete a row that sale lines and movements still name.
        tx.execute(QStringLiteral(
                       "INSERT INTO products (id, barcode, name, category_id, price_cents, cost_price_cents, vat_rate, "
                       "unit, sale_type, minimum_weight_grams, stock_quantity, critical_threshold, track_stock, "
                       "image_url, is_active, is_deleted, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?) "
                       "ON CONFLICT(id) DO UPDATE SET barcode = excluded.barcode, name = excluded.name, "
                       "category_id = excluded.category_id, price_cents = excluded.price_cents, "
                       "cost_price_cents = excluded.cost_price_cents, vat_rate = excluded.vat_rate, unit = excluded.unit, "
                       "sale_type = excluded.sale_type, minimum_weight_grams = excluded.minimum_weight_grams, "
                       "stock_quantity = excluded.stock_quantity, critical_threshold = excluded.critical_threshold, "
                       "track_stock = excluded.track_stock, image_url = excluded.image_url, is_active = 1, "
                       "is_deleted = 0, updated_at = excluded.updated_at"),
                   {id, id, product.name.trimmed(), core_repo::nullableText(categoryId), toCents(product.price),
                    toCents(product.purchasePrice), product.vat.value_or(20), product.unit, product.saleType,
                    product.minimumWeightGrams, product.quantity, product.minStock, product.trackStock,
                    core_repo::nullableText(product.imageUrl), context_.nowMs()});
        appendUpsert(tx, product, id, false);
        return 1;
    });
}

// Answers the number of rows changed, 0 when the previous id is not stored. `oldId` is given when
// the edit may change the product's code; the row is then found by the old id and moved to the new
// one.
int CoreNextProductRepository::update(const ProductEntity& product, const std::optional<QString>& oldId) {
    categories_.reset();
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> int {
        const QString newId = product.id.trimmed();
        const QString previousId = (oldId ? *oldId : product.id).trimmed();
        // The search does not look at is_deleted, and the update sets the row live and active
        // again, so editing a deleted product revives it.
        const auto previous = tx.queryOne(
            QStringLiteral("SELECT stock_quantity, track_stock FROM products WHERE id = ? LIMIT 1"), {previousId});
        // Leaves before ensureCategoryExists, so an edit of an unknown product does not create a
        // category either.
        if (!previous) return 0;
        // The clash check runs for a change of code only. With the code unchanged, the query would
        // find the product itself and refuse each ordinary edit.
        if (previousId != newId) {
            if (const auto holder = tx.queryOne(
                    QStringLiteral("SELECT name FROM products WHERE (id = ? OR barcode = ?) AND is_deleted = 0 LIMIT 1"),
                    {newId, newId})) {
                throw StateError(QStringLiteral("Bu barkod kodu (%1) zaten başka bir üründe kullanılıyor: %2.")
                                     .arg(newId, holder->textOr(QStringLiteral("name"))));
            }
        }
        const std::optional<QString> categoryId = ensureCategoryExists(tx, product.category);
        // Read before the update, because the movement needs the old figure. A NULL stock gives no
        // value, and then no movement is written.
        const std::optional<double> previousStock = previous->real(QStringLiteral("stock_quantity"));
        const bool previousTracking = previous->int64Or(QStringLiteral("track_stock"), 1) != 0;
        // Differences up to 0.0001 are treated as floating point noise: 10 to 10.00005 is no
        // adjustment, 10 to 10.5 is one. Switching tracking on or off counts as well, even with an
        // equal quantity, and then records a movement of 0.
        const bool stockAdjusted =
            previousStock && (std::abs(product.quantity - *previousStock) > 0.0001 || previousTracking != product.trackStock);
        // The id column itself is among the updated ones, so the WHERE has to use the previous id,
        // bound last.
        const int changed = tx.execute(
            QStringLiteral("UPDATE products SET id = ?, barcode = ?, name = ?, category_id = ?, price_cents = ?, "
                           "cost_price_cents = ?, vat_rate = ?, unit = ?, sale_type = ?, minimum_weight_grams = ?, "
                           "stock_quantity = ?, critical_threshold = ?, track_stock = ?, image_url = ?, is_active = 1, "
                           "is_deleted = 0, updated_at = ? WHERE id = ?"),
            {newId, newId, product.name.trimmed(), core_repo::nullableText(categoryId), toCents(product.price),
             toCents(product.purchasePrice), product.vat.value_or(20), product.unit, product.saleType,
             product.minimumWeightGrams, product.quantity, product.minStock, product.trackStock,
             core_repo::nullableText(product.imageUrl), context_.nowMs(), previousId});
        if (changed == 0) return 0;
        if (stockAdjusted) {
            // Written under the new id, which the row already has at this point. stockAdjusted is
            // true only when previousStock holds a value, so the dereference is covered.
            insertMovement(tx, newId, QStringLiteral("MANUAL_EDIT"), *previousStock, product.quantity,
                           QStringLiteral("Ürün düzenleme stok güncellemesi"));
        }
        // A changed code reaches the sync queue as two mutations: first a delete of the old id,
        // then the upsert of the new one below.
        if (oldId && !previousId.isEmpty() && previousId != newId) {
            appendDelete(tx, previousId, product.name, toCents(product.price));
        }
        appendUpsert(tx, product, newId, stockAdjusted);
        return changed;
    });
}

// Soft delete: the row stays and is only marked, so sale lines and movements that name the product
// still find it. An id that is not stored gives 0 and queues nothing.
int CoreNextProductRepository::remove(const QString& id) {
    categories_.reset();
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> int {
        const QString trimmed = id.trimmed();
        const int changed = tx.execute(QStringLiteral("UPDATE products SET is_deleted = 1, updated_at = ? WHERE id = ?"),
                                       {context_.nowMs(), trimmed});
        // The product's row is not read here, so the id stands in for its name and the price is
        // sent as 0.
        if (changed > 0) appendDelete(tx, trimmed, trimmed, 0);
        return changed;
    });
}

// The quantity is given as a positive number and the sign is set here: 3 becomes a delta of -3.
void CoreNextProductRepository::decreaseStock(const QString& id, double quantity) {
    adjustStockAtomically(id, -quantity, QStringLiteral("Sipariş / Stok Düşümü"));
}

void CoreNextProductRepository::increaseStock(const QString& id, double quantity) {
    adjustStockAtomically(id, quantity, QStringLiteral("Sipariş İptal / İade Stok Artışı"));
}

// Reads the stock, adds the delta and writes the result inside one transaction, then logs the
// movement and queues the product with its new stock.
void CoreNextProductRepository::adjustStockAtomically(const QString& id, double delta, const QString& reason) {
    // A zero delta returns before a transaction is opened, so it leaves neither a movement nor a
    // mutation.
    if (delta == 0.0) return;
    CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
        // Once per line of an order: the statements stay prepared.
        static const QString byId = kSelectProduct + QStringLiteral("WHERE p.id = ? LIMIT 1");
        const auto row = tx.queryOneCached(byId, {id});
        // Unknown products and those without stock tracking are passed over silently; the caller
        // gets no error for them.
        if (!row || row->int64Or(QStringLiteral("track_stock"), 1) == 0) return;
        const double previous = row->realOr(QStringLiteral("stock_quantity"), 0.0);
        // There is no lower bound: a stock of 2 with a delta of -3 is stored as -1.
        const double next = previous + delta;
        tx.executeCached(QStringLiteral("UPDATE products SET stock_quantity = ?, updated_at = ? WHERE id = ?"),
                         {next, context_.nowMs(), id});
        insertMovement(tx, id, QStringLiteral("COUNT_ADJUSTMENT"), previous, next, reason);
        // The mutation needs the whole product, so it is built from the row as read, with only the
        // quantity replaced by the new stock.
        ProductEntity product = rowToEntity(*row);
        product.quantity = next;
        appendUpsert(tx, product, id, true);
    });
}

namespace {

// The rows of the given ids and barcodes, a few hundred ids per statement.
template <typename Each>
void forProductRows(SqliteConnection& db, const QStringList& ids, const QString& where, Each&& each) {
    constexpr qsizetype chunk = 400;
    // 900 ids run as parts of 400, 400 and 100. Each part is a statement of its own, so a row
    // matching in two parts is handed to `each` twice.
    for (qsizetype from = 0; from < ids.size(); from += chunk) {
        const QStringList part = ids.mid(from, chunk);
        const QString marks = sql_text::placeholders(static_cast<int>(part.size()));
        std::vector<SqliteValue> args(part.begin(), part.end());
        // The condition may use the list of marks twice, once for ids and once for barcodes. Both
        // places are replaced by the same marks, so the values have to be bound a second time.
        if (where.count(QStringLiteral("%1")) > 1) args.insert(args.end(), part.begin(), part.end());
        for (const SqliteRow& row :
             db.queryCached(kSelectProduct + QString(where).replace(QStringLiteral("%1"), marks), args)) {
            each(row);
        }
    }
}

// Keeps the first appearance of each value in its order and drops empty ones, so a repeated id
// takes one placeholder.
QStringList distinctOf(const std::vector<QString>& values) {
    QStringList distinct;
    for (const QString& value : values) {
        if (!value.isEmpty() && !distinct.contains(value)) distinct << value;
    }
    return distinct;
}

}  // namespace

// The answer has one slot per given id, at the same position, empty where the id is blank or
// matches nothing. Repeated ids each get their own copy.
std::vector<std::optional<ProductEntity>> CoreNextProductRepository::findByIds(const std::vector<QString>& ids) {
    std::vector<QString> trimmed;
    trimmed.reserve(ids.size());
    for (const QString& id : ids) trimmed.push_back(id.trimmed());
    // Each row made an entity once; the maps point into `read`.
    std::vector<ProductEntity> read;
    // These maps hold positions, not pointers, because `read` may move its elements while it
    // grows.
    std::map<QString, std::size_t> byId;
    std::map<QString, std::size_t> byBarcode;
    forProductRows(CoreNextTxContext::executor(context_.db()), distinctOf(trimmed),
                   QStringLiteral("WHERE (p.id IN (%1) OR p.barcode IN (%1)) AND p.is_deleted = 0"),
                   [&](const SqliteRow& row) {
                       // The position is taken before push_back, so it is that of the row about to
                       // be added. emplace keeps the first entry, which settles a row that comes
                       // twice because its id and barcode fell into different parts.
                       byId.emplace(row.textOr(QStringLiteral("id")), read.size());
                       byBarcode.emplace(row.textOr(QStringLiteral("barcode")), read.size());
                       read.push_back(rowToEntity(row));
                   });
    std::vector<std::optional<ProductEntity>> found;
    found.reserve(ids.size());
    for (const QString& id : trimmed) {
        std::optional<std::size_t> at;
        // An id match goes before a barcode match: if "A1" is one product's id and another's
        // barcode, the first one is answered.
        if (const auto held = byId.find(id); held != byId.end()) {
            at = held->second;
        } else if (const auto coded = byBarcode.find(id); coded != byBarcode.end()) {
            at = coded->second;
        }
        // The test for an empty id matters because a product without a barcode is filed under the
        // empty text in byBarcode, and a blank request would otherwise find it.
        if (id.isEmpty() || !at) {
            found.emplace_back(std::nullopt);
        } else {
            found.emplace_back(read[*at]);
        }
    }
    return found;
}

// An order's lines in one write: each product read once, then per line its update, its
// movement and its queued upsert. A product on two lines moves on from where the first left it.
void CoreNextProductRepository::moveStocks(const std::vector<StockMove>& moves) { moveStocksOfRead(moves, {}); }

// `read` holds products as this transaction read them; the others are read here.
void CoreNextProductRepository::moveStocksOfRead(const std::vector<StockMove>& moves,
                                                 const std::vector<ProductEntity>& read) {
    // With nothing but zero quantities there is no transaction at all.
    if (std::none_of(moves.begin(), moves.end(), [](const StockMove& move) { return move.quantity != 0.0; })) return;
    std::map<QString, ProductEntity> products;
    // These entities are used without another read, so their quantity has to be the stock as it
    // stands in this transaction. An older figure would become the base of the new stock and
    // overwrite what was written since.
    for (const ProductEntity& product : read) products.emplace(product.id, product);
    std::vector<QString> unread;
    for (const StockMove& move : moves) {
        // Repeats may get into this list; distinctOf removes them before the read.
        if (move.quantity != 0.0 && !products.contains(move.productId)) unread.push_back(move.productId);
    }
    CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
        if (!unread.empty()) {
            forProductRows(tx, distinctOf(unread), QStringLiteral("WHERE p.id IN (%1)"), [&](const SqliteRow& row) {
                products.emplace(row.textOr(QStringLiteral("id")), rowToEntity(row));
            });
        }
        // The running stock per product within this call. The entities in `products` keep the
        // quantity they were read with.
        std::map<QString, double> stock;
        for (const StockMove& move : moves) {
            if (move.quantity == 0.0) continue;
            // The id is compared as given, without trimming, so it has to be the stored id.
            // Products that are not found or not tracked are skipped without an error.
            const auto found = products.find(move.productId);
            if (found == products.end() || !found->second.trackStock) continue;
            // Only a product's first line takes the stock from the entity; later lines go on from
            // the running figure. With a stock of 10 and lines of -2 and -3, the movements read 10
            // to 8 and 8 to 5. Starting from the entity each time would end at 7.
            auto [held, isFirst] = stock.try_emplace(move.productId, 0.0);
            if (isFirst) held->second = found->second.quantity;
            const double previous = held->second;
            const double next = previous + move.quantity;
            held->second = next;
            tx.executeCached(QStringLiteral("UPDATE products SET stock_quantity = ?, updated_at = ? WHERE id = ?"),
                             {next, context_.nowMs(), move.productId});
            // The sign of the move picks the reason text: negative for goods going out on an
            // order, positive for goods coming back.
            insertMovement(tx, move.productId, QStringLiteral("COUNT_ADJUSTMENT"), previous, next,
                           move.quantity < 0 ? QStringLiteral("Sipariş / Stok Düşümü")
                                             : QStringLiteral("Sipariş İptal / İade Stok Artışı"));
            // A copy, so the entry in the map stays as read. Each line queues its own upsert, and
            // the last one for a product carries its final stock.
            ProductEntity product = found->second;
            product.quantity = next;
            appendUpsert(tx, product, move.productId, true);
        }
    });
}

// Accepts an id or a barcode, trimmed, and finds inactive products too. count() below asks for
// active ones as well.
bool CoreNextProductRepository::exists(const QString& barcode) {
    const QString id = barcode.trimmed();
    return CoreNextTxContext::executor(context_.db())
        .queryOneCached(QStringLiteral("SELECT id FROM products WHERE (id = ? OR barcode = ?) AND is_deleted = 0 LIMIT 1"),
                  {id, id})
        .has_value();
}

std::int64_t CoreNextProductRepository::count() {
    return CoreNextTxContext::executor(context_.db())
        .queryInt64(QStringLiteral("SELECT COUNT(*) FROM products WHERE is_deleted = 0 AND is_active = 1"))
        .value_or(0);
}

std::optional<ProductEntity> CoreNextProductRepository::findById(const QString& id) {
    const QString trimmed = id.trimmed();
    // Blank text ends here. The query would otherwise look for a product whose id or barcode is
    // empty.
    if (trimmed.isEmpty()) return std::nullopt;
    static const QString byIdOrBarcode =
        kSelectProduct + QStringLiteral("WHERE (p.id = ? OR p.barcode = ?) AND p.is_deleted = 0 LIMIT 1");
    const auto row = CoreNextTxContext::executor(context_.db())
                         .queryOneCached(byIdOrBarcode,
                                   {trimmed, trimmed});
    if (!row) return std::nullopt;
    return rowToEntity(*row);
}

// findById already tries the text as a barcode as well as an id, so both lookups give the same
// answer.
std::optional<ProductEntity> CoreNextProductRepository::getByBarcode(const QString& barcode) { return findById(barcode); }

std::vector<ProductEntity> CoreNextProductRepository::findAll() {
    return mapRows(CoreNextTxContext::executor(context_.db())
                       .query(kSelectProduct + QStringLiteral("WHERE ") + kLive + QStringLiteral(" ORDER BY p.name COLLATE NOCASE ASC")));
}

namespace {

// A typed run of at least eight digits is a barcode or a code: EAN-8 up to GTIN-14 and the
// shop's own numeric codes. Shorter runs may be part of a name ("500 gr").
bool isTypedCode(const QString& search) {
    if (search.size() < 8) return false;
    for (const QChar c : search) {
        // Compares with the plain digits 0 to 9, so digits of other scripts, spaces and dashes
        // rule a code out: "86901234" is one, "8690 1234" is not.
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// The filter's conditions over `products p` joined to `categories c`, sort and page left out.
// `isExactCode`: the search text matches the id or the barcode whole, through their indexes.
std::pair<QStringList, std::vector<SqliteValue>> filterConditions(const ProductListFilter& filter,
                                                                  bool isExactCode = false) {
    // The live condition is there from the start, so the joined text after WHERE is not empty even
    // when the filter asks for nothing.
    QStringList conditions{kLive};
    std::vector<SqliteValue> args;
    const QString search = filter.search.value_or(QString()).trimmed();
    if (isExactCode) {
        conditions << QStringLiteral("(p.id = ? OR p.barcode = ?)");
        args = {search, search};
    } else if (!search.isEmpty()) {
        // The stored folded name holds no separator: a core product's search text is its name alone.
        conditions << QStringLiteral("(p.search_text LIKE ? ESCAPE '\\' OR p.barcode LIKE ? ESCAPE '\\' OR p.id LIKE ? ESCAPE '\\')");
        const QString pattern = sql_text::containsPattern(search);
        // Bound in the order of the text: name, barcode, id. The name is searched folded because
        // search_text is stored folded, the two codes as typed.
        args = {sql_text::containsPattern(TurkishNormalization::normalizeTurkish(search)), pattern, pattern};
    }
    const QString category = filter.category.value_or(QString()).trimmed();
    // Blank text and "Tümü" both mean no category condition.
    if (!category.isEmpty() && category != QStringLiteral("Tümü")) {
        // The filter's text may be a category's id or its name. The name part reads `c`, so a
        // statement using these conditions has to join categories.
        conditions << QStringLiteral("(p.category_id = ? OR c.name = ?)");
        args.push_back(category);
        args.push_back(category);
    }
    // A value that matches none of the branches below adds no condition.
    const QString stock = filter.stockFilter.value_or(QString());
    const QString tracked = QStringLiteral("COALESCE(p.track_stock, 1) != 0");
    // Low stock starts above zero: with a threshold of 5, a stock of 3 is low, while 0 belongs to
    // the "out" branch.
    if (stock == QLatin1String("low") || stock == QLatin1String("critical")) {
        conditions << tracked + QStringLiteral(" AND p.stock_quantity > 0 AND p.stock_quantity <= p.critical_threshold");
    } else if (stock == QLatin1String("out") || stock == QLatin1String("out_of_stock")) {
        conditions << tracked + QStringLiteral(" AND p.stock_quantity <= 0");
    } else if (stock == QLatin1String("in_stock")) {
        // Products without tracking count as in stock whatever their quantity says.
        conditions << QStringLiteral("(p.stock_quantity > 0 OR p.track_stock = 0)");
    }
    return {conditions, args};
}

}  // namespace

namespace {

// The rows whose id or barcode is the typed code, in the page's order; none when the search is
// no code or no product carries it, and then the substring search runs as for any text.
std::vector<SqliteRow> exactCodeRows(SqliteConnection& db, const ProductListFilter& filter) {
    // An empty answer tells the callers to run their substring search.
    if (!isTypedCode(filter.search.value_or(QString()).trimmed())) return {};
    const auto [conditions, args] = filterConditions(filter, true);
    // The sales totals behind "best_selling" sum every sale line; the one or two rows a code
    // finds are put in name order instead.
    const std::optional<QString> order =
        filter.sortKey == QStringLiteral("best_selling") ? std::nullopt : filter.sortKey;
    // The category and stock conditions still apply to a code. A code whose product lies outside
    // the chosen category finds no row here, and the caller goes on to the substring search.
    const QString sql =
        kSelectProduct + QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + orderClause(order);
    return CoreNextTxContext::executor(db).query(sql, args);
}

}  // namespace

std::vector<ProductEntity> CoreNextProductRepository::findFiltered(const ProductListFilter& filter) {
    // A scanned or typed code finds its product through the indexes; the substring scan over
    // every name and barcode is what a code must not wait for.
    if (std::vector<SqliteRow> exact = exactCodeRows(context_.db(), filter); !exact.empty()) {
        // The page is cut from the rows in memory, with both ends held inside the list. With 2
        // rows and an offset of 50, from and to are both 2 and the page is empty, so paging past a
        // code's match does not start the substring search.
        const auto from = std::min<std::size_t>(exact.size(), static_cast<std::size_t>(std::max(0, filter.offset)));
        const auto to = std::min<std::size_t>(exact.size(), from + static_cast<std::size_t>(std::max(0, filter.limit)));
        return mapRows(std::vector<SqliteRow>(exact.begin() + static_cast<std::ptrdiff_t>(from),
                                              exact.begin() + static_cast<std::ptrdiff_t>(to)));
    }
    auto [conditions, args] = filterConditions(filter);
    const QString key = filter.sortKey.value_or(QString());
    // True for a missing or unknown key, the cases orderClause sorts by name. A new sort key has
    // to be added here too, or its statement would be tied to the name index through INDEXED BY,
    // which SQLite obeys or fails on.
    const bool byName = !QStringList{QStringLiteral("best_selling"), QStringLiteral("price_asc"),
                                     QStringLiteral("price_desc"), QStringLiteral("category"),
                                     QStringLiteral("stock_asc"), QStringLiteral("stock_desc"),
                                     QStringLiteral("name_desc")}
                             .contains(key);
    // In name order the page walks the sort-key index and stops at its end, searched or not.
    QString sql = byName ? QStringLiteral("SELECT p.*, c.name AS category_name FROM products p INDEXED BY "
                                          "idx_products_name_sort_key LEFT JOIN categories c ON c.id = p.category_id ")
                         : kSelectProduct;
    // The join has to come before WHERE, and it is added for this order only, since it sums over
    // the sale and order lines.
    if (filter.sortKey == QStringLiteral("best_selling")) sql += soldTotalJoin();
    sql += QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + orderClause(filter.sortKey) +
           QStringLiteral(" LIMIT ? OFFSET ?");
    args.push_back(static_cast<std::int64_t>(filter.limit));
    args.push_back(static_cast<std::int64_t>(filter.offset));
    return mapRows(CoreNextTxContext::executor(context_.db()).query(sql, args));
}

// Answers the ids of the whole filtered set: the filter's limit and offset are not applied, and
// the substring search gives them in no set order.
std::vector<QString> CoreNextProductRepository::findFilteredIds(const ProductListFilter& filter) {
    std::vector<QString> ids;
    for (const SqliteRow& row : exactCodeRows(context_.db(), filter)) ids.push_back(row.textOr(QStringLiteral("id")));
    if (!ids.empty()) return ids;
    const auto [conditions, args] = filterConditions(filter);
    for (const SqliteRow& row : CoreNextTxContext::executor(context_.db())
                                    .query(QStringLiteral("SELECT p.id AS id FROM products p LEFT JOIN categories c ON "
                                                          "c.id = p.category_id WHERE ") +
                                               conditions.join(QStringLiteral(" AND ")),
                                           args)) {
        ids.push_back(row.textOr(QStringLiteral("id")));
    }
    return ids;
}

std::vector<QString> CoreNextProductRepository::getCategories() {
    // The first call after a reset reads the table, later ones copy the held list. Stock moves
    // leave it alone, as they do not change a product's category.
    if (categories_) return *categories_;
    std::vector<QString> categories;
    // Starts from products, so a category without a live product is not listed. A category id with
    // no row of its own is listed under the id.
    for (const SqliteRow& row : CoreNextTxContext::executor(context_.db())
                                    .query(QStringLiteral(
                                        "SELECT DISTINCT COALESCE(c.name, p.category_id) AS category FROM products p "
                                        "LEFT JOIN categories c ON c.id = p.category_id WHERE ") +
                                    kLive +
                                    QStringLiteral(" AND p.category_id IS NOT NULL AND p.category_id != '' "
                                                   "ORDER BY category COLLATE NOCASE ASC"))) {
        const QString name = row.textOr(QStringLiteral("category"));
        if (!name.isEmpty()) categories.push_back(name);
    }
    // An empty result is held as well, because the optional then has a value.
    categories_ = categories;
    return categories;
}

namespace {

// One formula for the whole and for one product's share, so the two always add up.
ProductInventorySummary inventorySummaryWhere(SqliteConnection& db, const QString& condition,
                                              const std::vector<SqliteValue>& args) {
    // `condition` is appended to a finished WHERE, so it is either empty or starts with " AND ".
    // critical_count includes products at or below zero, unlike the "low" stock filter.
    const auto row = CoreNextTxContext::executor(db).queryOneCached(
        QStringLiteral("SELECT COUNT(*) AS product_count, COALESCE(SUM(stock_quantity), 0) AS total_quantity, "
                       "COALESCE(SUM(CAST(stock_quantity AS REAL) * CAST(price_cents AS REAL)), 0) AS value_cents, "
                       "SUM(CASE WHEN COALESCE(track_stock, 1) != 0 AND stock_quantity <= critical_threshold "
                       "THEN 1 ELSE 0 END) AS critical_count FROM products WHERE is_deleted = 0 AND is_active = 1") +
            condition,
        args);
    if (!row) return {};
    ProductInventorySummary summary;
    // An aggregate without GROUP BY gives one row even when no product matches. The critical sum
    // is then NULL, which the fallback of 0 covers.
    summary.productCount = row->int64Or(QStringLiteral("product_count"), 0);
    summary.totalQuantity = row->realOr(QStringLiteral("total_quantity"), 0.0);
    // The sum is in cents and the summary in lira: 3 pieces at 1250 cents make 3750, or 37.5.
    summary.stockValue = row->realOr(QStringLiteral("value_cents"), 0.0) / 100.0;
    summary.criticalCount = row->int64Or(QStringLiteral("critical_count"), 0);
    return summary;
}

}  // namespace

ProductInventorySummary CoreNextProductRepository::getInventorySummary() {
    return inventorySummaryWhere(context_.db(), QString(), {});
}

std::optional<ProductInventorySummary> CoreNextProductRepository::getInventoryShare(const QString& id) {
    // An id that is unknown, deleted or inactive gives a summary of zeros, not an empty optional.
    return inventorySummaryWhere(context_.db(), QStringLiteral(" AND id = ?"), {id});
}

// Compares with the threshold passed in, not with each product's own critical_threshold. Stocks of
// zero and below are included and come first.
std::vector<ProductEntity> CoreNextProductRepository::getLowStockProducts(int threshold) {
    return mapRows(CoreNextTxContext::executor(context_.db())
                       .query(kSelectProduct + QStringLiteral("WHERE COALESCE(p.track_stock, 1) != 0 AND p.stock_quantity <= ? AND ") +
                                  kLive + QStringLiteral(" ORDER BY p.stock_quantity ASC"),
                              {static_cast<std::int64_t>(threshold)}));
}

namespace core_next {

// Reads through its own connection, not through CoreNextTxContext, and matches the id alone, not
// the barcode. A NULL is_deleted counts as live here. No category join is made, so the row goes to
// fromMap with the product's columns only.
std::optional<ProductEntity> SqliteProductRepository::getById(const QString& id) const {
    const auto row = connection_->queryOneCached(
        QStringLiteral("SELECT * FROM products WHERE id = ? AND COALESCE(is_deleted, 0) = 0 LIMIT 1"), {id});
    if (!row) return std::nullopt;
    return ProductEntity::fromMap(*row);
}

}  // namespace core_next
}  // namespace korvala
