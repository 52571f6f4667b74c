/*
 * Writes parsed catalogue rows into the core tables in chunks, inside one transaction that covers
 * the whole import. For each row the chunk writer makes sure its category exists, looks for a
 * stored product by barcode, then inserts, updates or skips it as the strategy allows. The sync
 * events are collected in memory and go into the database after their chunk's rows, in the same
 * transaction, so products and events are kept or lost together. The optional deactivation runs
 * last, over the full list of rows, once the chunks are done.
 */
#include "domain/services/dataset_import_core_next_ops.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "domain/services/barcode_standard.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {
namespace {

// Shared by the match and the deactivation, since both hand the row to `storedProductInput`: a
// column read there has to be listed here.
const QString kMatchColumns = QStringLiteral(
    "SELECT id, name, category_id, price_cents, cost_price_cents, vat_rate, unit, sale_type, minimum_weight_grams, "
    "stock_quantity, critical_threshold, track_stock, image_url, is_active, is_deleted FROM products ");

// Inactive and deleted products match too; the exact id wins over the other EAN form.
std::optional<SqliteRow> findMatch(SqliteConnection& tx, const QString& barcode) {
    if (const std::optional<QString> other = BarcodeStandard::equivalent(barcode)) {
        // Both forms may be stored as separate products. The CASE gives the exact id rank 0 and
        // the other one rank 1, so LIMIT 1 takes the exact one; that is why the barcode is bound
        // twice.
        static const QString sql = kMatchColumns + QStringLiteral(
                                                       "WHERE id = ? OR id = ? ORDER BY CASE WHEN id = ? THEN 0 ELSE 1 END "
                                                       "LIMIT 1");
        return tx.queryOneCached(sql, {barcode, *other, barcode});
    }
    static const QString sql = kMatchColumns + QStringLiteral("WHERE id = ? LIMIT 1");
    return tx.queryOneCached(sql, {barcode});
}

// A missing value is bound as NULL, not as empty text, so a product without a picture is left out
// by queries that test `image_url IS NOT NULL`.
SqliteValue textOrNull(const std::optional<QString>& text) {
    if (!text) return std::monostate{};
    return *text;
}

// The product as stored, as its sync mutation carries it; what is not stored comes from
// the fallbacks.
ProductMutationInput storedProductInput(const SqliteRow& stored, const QString& fallbackName,
                                        const QString& fallbackCategory, int fallbackVat, Timestamp time) {
    // `deleted` and `isActive` keep their defaults, false and true: a matched product is brought
    // back to the shelves, and the deactivation sets `isActive` to false itself.
    ProductMutationInput input;
    input.productId = stored.textOr(QStringLiteral("id"));
    input.name = stored.textOr(QStringLiteral("name"), fallbackName);
    if (input.name.trimmed().isEmpty()) input.name = fallbackName;
    input.priceCents = stored.int64Or(QStringLiteral("price_cents"), 0);
    input.stockQuantity = stored.realOr(QStringLiteral("stock_quantity"), 0.0);
    input.time = time;
    input.costPriceCents = stored.int64Or(QStringLiteral("cost_price_cents"), 0);
    // The threshold loses its fraction in the event: 7.9 is sent as 7. The stored column keeps its
    // value, since no update here sets it.
    input.minStock = static_cast<double>(static_cast<std::int64_t>(stored.realOr(QStringLiteral("critical_threshold"), 5.0)));
    input.category = stored.textOr(QStringLiteral("category_id"), fallbackCategory);
    input.unit = stored.textOr(QStringLiteral("unit"), QStringLiteral("adet"));
    input.saleType = stored.textOr(QStringLiteral("sale_type"), QStringLiteral("piece"));
    input.minimumWeightGrams = stored.int64Or(QStringLiteral("minimum_weight_grams"), 20);
    input.vatRate = static_cast<int>(stored.int64Or(QStringLiteral("vat_rate"), fallbackVat));
    input.trackStock = stored.int64Or(QStringLiteral("track_stock"), 1) != 0;
    input.imageUrl = stored.text(QStringLiteral("image_url"));
    return input;
}

// The import's categories, each inserted once by its trimmed name; an existing one stays.
class CategoryLedger {
public:
    CategoryLedger(SqliteConnection& tx, const Clock& clock) : tx_(tx), clock_(clock) {}
    // The trimmed name serves as both id and name, so the same text leads to the same category on
    // a later import too. A blank name falls under "Genel". The set spares a second INSERT for a
    // name already handled in this import.
    QString ensure(const QString& name) {
        QString id = name.trimmed();
        if (id.isEmpty()) id = QStringLiteral("Genel");
        if (ensured_.contains(id)) return id;
        tx_.executeCached(QStringLiteral("INSERT OR IGNORE INTO categories (id, name, updated_at) VALUES (?, ?, ?)"),
                          {id, id, clock_.now().epochMilliseconds()});
        ensured_.insert(id);
        return id;
    }

private:
    SqliteConnection& tx_;
    const Clock& clock_;
    QSet<QString> ensured_;
};

struct ChunkWriter {
    SqliteConnection& tx;
    const ImportStrategy& strategy;
    const CatalogPictureRule& pictures;
    CategoryLedger& categories;
    UuidSource& uuids;
    Timestamp time;
    std::vector<SyncMutation> mutations;

    // True when the row created or changed a product.
    bool write(const CatalogRow& row) {
        // The category is ensured before the match is known, so a row that is then skipped has
        // still put its category in the table.
        const QString categoryId = categories.ensure(row.category);
        const std::optional<QString> picture = pictures.pictureFor(row);
        const std::optional<SqliteRow> match = findMatch(tx, row.barcode);
        if (!match) {
            if (!strategy.addNewProducts) return false;
            insertNew(row, categoryId, picture);
            return true;
        }
        if (!strategy.isMatchWritten()) return false;
        // Counted like the legacy write counts it, changed or not, so both read the same.
        updateMatch(row, *match, categoryId, picture);
        return true;
    }

    void insertNew(const CatalogRow& row, const QString& categoryId, const std::optional<QString>& picture) {
        const QString name = row.name.trimmed();
        ProductMutationInput input;
        // The barcode becomes the product's id, which is what `findMatch` looks up on the next
        // import.
        input.productId = row.barcode;
        input.name = name;
        input.priceCents = row.price.value();
        input.stockQuantity = row.quantity;
        input.time = time;
        const std::int64_t costCents = row.costPrice.value_or(MoneyCents::zero).value();
        const QString unit = row.unit.value_or(QStringLiteral("adet"));
        input.costPriceCents = costCents;
        // This 5, like the 20 grams, the stock tracking and the active mark left at their
        // defaults, must agree with the literals in the INSERT below, or the other computers would
        // receive a different product from the one stored here.
        input.minStock = 5;
        input.category = categoryId;
        input.unit = unit;
        input.saleType = row.saleType.value_or(QStringLiteral("piece"));
        input.vatRate = row.vat;
        input.imageUrl = picture;
        // Built first: a refused row (a negative price) fails before anything of it is written.
        SyncMutation mutation = SyncV4PayloadAdapter::buildProductMutation(input, uuids);
        tx.executeCached(QStringLiteral("INSERT OR ABORT INTO products (id, barcode, name, category_id, price_cents, "
                                        "cost_price_cents, vat_rate, unit, sale_type, minimum_weight_grams, stock_quantity, "
                                        "critical_threshold, track_stock, image_url, is_active, is_deleted, updated_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 20, ?, 5.0, 1, ?, 1, 0, ?)"),
                         {row.barcode, row.barcode, name, categoryId, row.price.value(), costCents,
                          static_cast<std::int64_t>(row.vat), unit, input.saleType, row.quantity, textOrNull(picture),
                          time.epochMilliseconds()});
        mutations.push_back(std::move(mutation));
    }

    // False when the row would leave the product as stored: then nothing is written or sent,
    // so an unchanged catalogue imported again sends nothing to the other computers.
    bool updateMatch(const CatalogRow& row, const SqliteRow& match, const QString& categoryId,
                     const std::optional<QString>& picture) {
        const QString id = match.textOr(QStringLiteral("id"));
        // A "?" added to `sets` needs its value added to `values` at the same step, since they are
        // bound by position; the id for the WHERE clause comes last. A new `updated_at` alone does
        // not count as a change.
        QStringList sets{QStringLiteral("updated_at = ?")};
        std::vector<SqliteValue> values{time.epochMilliseconds()};
        bool isChanged = false;
        if (match.int64Or(QStringLiteral("is_active"), 1) == 0 || match.int64Or(QStringLiteral("is_deleted"), 0) == 1) {
            sets << QStringLiteral("is_active = 1") << QStringLiteral("is_deleted = 0");
            isChanged = true;
        }
        // The event carries the full product, so it starts from what is stored, and the steps
        // below overwrite what the strategy lets through. The row's name and category are
        // fallbacks here: a matched product keeps its own.
        ProductMutationInput input = storedProductInput(match, row.name.trimmed(), categoryId, row.vat, time);
        if (strategy.updatePrices) {
            isChanged = isChanged || input.priceCents != row.price.value();
            input.priceCents = row.price.value();
            sets << QStringLiteral("price_cents = ?");
            values.emplace_back(input.priceCents);
            // A row without a cost price leaves the stored cost alone rather than setting it to
            // zero.
            if (row.costPrice) {
                isChanged = isChanged || input.costPriceCents != row.costPrice->value();
                input.costPriceCents = row.costPrice->value();
                sets << QStringLiteral("cost_price_cents = ?");
                values.emplace_back(row.costPrice->value());
            }
        }
        if (strategy.updateDescriptions) {
            if (row.unit) {
                isChanged = isChanged || input.unit != *row.unit;
                input.unit = *row.unit;
                sets << QStringLiteral("unit = ?");
                values.emplace_back(*row.unit);
            }
            if (row.saleType) {
                isChanged = isChanged || input.saleType != *row.saleType;
                input.saleType = *row.saleType;
                sets << QStringLiteral("sale_type = ?");
                values.emplace_back(input.saleType);
            }
        }
        if (strategy.updateImages && picture) {
            isChanged = isChanged || input.imageUrl != picture;
            input.imageUrl = picture;
            sets << QStringLiteral("image_url = ?");
            values.emplace_back(*picture);
        }
        // With `merge`, 4 in stock and 3 in the file give 7, and a second import of the same file
        // would make it 10; otherwise the 3 replaces the 4. A stored NULL reads as 0, so it is
        // tested apart: without that, a row with quantity 0 would leave the NULL in place.
        if (strategy.updateStock) {
            const double stock = strategy.duplicateResolution == DuplicateResolution::merge ? input.stockQuantity + row.quantity
                                                                                            : row.quantity;
            isChanged = isChanged || stock != input.stockQuantity || match.isNull(QStringLiteral("stock_quantity"));
            input.stockQuantity = stock;
            sets << QStringLiteral("stock_quantity = ?");
            values.emplace_back(stock);
        }
        if (!isChanged) return false;
        SyncMutation mutation = SyncV4PayloadAdapter::buildProductMutation(input, uuids);
        values.emplace_back(id);
        tx.executeCached(QStringLiteral("UPDATE products SET ") + sets.join(QStringLiteral(", ")) +
                             QStringLiteral(" WHERE id = ?"),
                         values);
        mutations.push_back(std::move(mutation));
        return true;
    }
};

// Active, undeleted products the file does not list lose their active mark, each with a sync
// event, so that the other computers take them off their shelves too.
void deactivateUnmatched(SqliteConnection& tx, const std::vector<CatalogRow>& rows, const Clock& clock, UuidSource& uuids) {
    // An empty list would make each active product count as unlisted, and the whole shop would be
    // taken off the shelves.
    const QSet<QString> keep = listedCodes(rows);
    if (keep.isEmpty()) return;
    std::vector<SqliteRow> candidates;
    for (SqliteRow& product : tx.query(kMatchColumns + QStringLiteral("WHERE is_active = 1 AND is_deleted = 0"))) {
        if (!keep.contains(product.textOr(QStringLiteral("id")))) candidates.push_back(std::move(product));
    }
    const Timestamp now = Timestamp::fromMilliseconds(clock.now().epochMilliseconds());
    // One UPDATE covers a group rather than a single product, and the group size bounds how many
    // ids are bound in it. Five candidates in groups of two would go as 2, 2 and 1.
    for (size_t start = 0; start < candidates.size(); start += kCatalogDeactivationGroup) {
        const size_t end = std::min(candidates.size(), start + kCatalogDeactivationGroup);
        std::vector<SqliteValue> values{now.epochMilliseconds()};
        QStringList marks;
        std::vector<SyncMutation> mutations;
        for (size_t i = start; i < end; ++i) {
            const QString id = candidates[i].textOr(QStringLiteral("id"));
            values.emplace_back(id);
            marks << QStringLiteral("?");
            if (id.trimmed().isEmpty()) continue;
            // The id stands in for a blank name, and "Genel" and 20 for a missing category and VAT
            // rate, as there is no catalogue row to take them from.
            ProductMutationInput input = storedProductInput(candidates[i], id, QStringLiteral("Genel"), 20, now);
            input.isActive = false;
            mutations.push_back(SyncV4PayloadAdapter::buildProductMutation(input, uuids));
        }
        tx.execute(QStringLiteral("UPDATE products SET is_active = 0, updated_at = ? WHERE is_active = 1 AND id IN (") +
                       marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                   values);
        for (const SyncMutation& mutation : mutations) mutation.insertInto(tx);
    }
}

}  // namespace

int DatasetImportCoreNextOps::importChunkedCoreNext(SqliteConnection& db, const std::vector<CatalogRow>& rows,
                                                    const ImportStrategy& strategy, const CatalogPictureRule& pictures,
                                                    const CatalogChunkDone& chunkDone, const Clock& clock,
                                                    UuidSource& uuids) {
    return CoreNextTxContext::runInTransaction(db, [&](SqliteConnection& tx) {
        // The ledger outlives the chunks, so a category shared by rows of several chunks is
        // inserted once. It lives inside the transaction's function, so its memory of what exists
        // goes away with a rollback.
        CategoryLedger categories(tx, clock);
        int processed = 0;
        const int total = static_cast<int>(rows.size());
        for (int start = 0; start < total; start += kCatalogChunkRows) {
            const int end = std::min(total, start + kCatalogChunkRows);
            // One time per chunk, cut to whole milliseconds, for the rows and their events.
            ChunkWriter chunk{tx, strategy, pictures, categories, uuids,
                              Timestamp::fromMilliseconds(clock.now().epochMilliseconds()), {}};
            for (int i = start; i < end; ++i) {
                if (chunk.write(rows[static_cast<size_t>(i)])) ++processed;
            }
            // The events go in before the report: a `chunkDone` that throws, as the executor's
            // does on a stop request, undoes this chunk and the earlier ones through the
            // surrounding transaction.
            for (const SyncMutation& mutation : chunk.mutations) mutation.insertInto(tx);
            if (chunkDone) chunkDone(end, total);
        }
        // Runs on the full row list, not on a chunk, and the products deactivated here are not in
        // the count returned.
        if (strategy.deactivateUnmatched) deactivateUnmatched(tx, rows, clock, uuids);
        return processed;
    });
}

}  // namespace korvala
