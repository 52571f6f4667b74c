/*
 * Writes catalogue rows into the products table and queues each written product for sync. The rows
 * are taken in chunks: each is matched to a stored product by barcode, then inserted, updated or
 * passed over as the strategy says. Once a chunk's rows are written, its products are read back
 * and put on the outbox. Deactivating products the file does not list comes last, after every
 * chunk. All statements go through the caller's executor, and nothing here begins, commits or
 * rolls back.
 */
#include "domain/services/dataset_import_legacy_ops.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

#include "domain/services/barcode_standard.h"
#include "infrastructure/database/db_executor.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/timestamp.h"

namespace korvala {
namespace {

const QString kProduct = QStringLiteral("product");
const QString kUpsert = QStringLiteral("UPSERT");

// An absent text is bound as SQL NULL, not as an empty string.
SqliteValue legacyTextOrNull(const std::optional<QString>& text) {
    if (!text) return std::monostate{};
    return *text;
}

// A count of 3 gives "?, ?, ?". Zero gives an empty string, so callers make sure they have at
// least one id before building an IN list.
QString placeholders(size_t count) {
    QStringList marks;
    for (size_t i = 0; i < count; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// The stored row as the outbox carries it; the catalogue's own sort and search columns stay here.
Json outboxPayload(const SqliteRow& row) {
    Json payload = sql_text::rowToJson(row);
    payload.erase("name_sort_key");
    payload.erase("search_text");
    return payload;
}

// Looks the barcode up as a product id, also in its equivalent form where it has one. The columns
// read are those updateMatch needs to decide on reactivation and to add stock.
std::optional<SqliteRow> legacyFindMatch(DbExecutor& tx, const QString& barcode) {
    static const QString columns =
        QStringLiteral("SELECT id, quantity, price, description, image_url, is_active, is_deleted FROM products ");
    DbRows rows;
    if (const std::optional<QString> other = BarcodeStandard::equivalent(barcode)) {
        // Both forms may be stored as separate products. The CASE sorts the exact barcode first,
        // so LIMIT 1 takes the equivalent only when the exact one is absent.
        rows = tx.rawQuery(columns + QStringLiteral("WHERE id = ? OR id = ? ORDER BY CASE WHEN id = ? THEN 0 ELSE 1 END LIMIT 1"),
                           {barcode, *other, barcode});
    } else {
        rows = tx.rawQuery(columns + QStringLiteral("WHERE id = ? LIMIT 1"), {barcode});
    }
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

// Lives for one chunk: write() is called for each row, then enqueueTouched() once. It holds
// references only, so it must not outlive the call that made it.
struct LegacyChunkWriter {
    DbExecutor& tx;
    const ImportStrategy& strategy;
    const CatalogPictureRule& pictures;
    const Clock& clock;
    // Stored ids, which can differ from the file's barcode after an equivalent match. An id may
    // repeat when the file lists a product twice; the IN query still returns that product once.
    std::vector<QString> touched;
    QSet<QString> reactivated;

    // True when the row was inserted or updated, false when the strategy passes over it. Only
    // written rows reach the outbox.
    bool write(const CatalogRow& row) {
        const std::optional<QString> picture = pictures.pictureFor(row);
        const std::optional<SqliteRow> match = legacyFindMatch(tx, row.barcode);
        if (!match) {
            if (!strategy.addNewProducts) return false;
            insertNew(row, picture);
            touched.push_back(row.barcode);
            return true;
        }
        if (!strategy.isMatchWritten()) return false;
        const QString id = match->textOr(QStringLiteral("id"));
        updateMatch(row, *match, id, picture);
        touched.push_back(id);
        return true;
    }

    // The file's brand fills both description and brand. A missing cost is stored as zero here,
    // whereas an update leaves the stored cost alone.
    void insertNew(const CatalogRow& row, const std::optional<QString>& picture) {
        const QString now = clock.now().toLocalIso();
        const MoneyCents cost = row.costPrice.value_or(MoneyCents::zero);
        tx.rawInsert(QStringLiteral("INSERT INTO products (id, name, description, brand, price, price_minor, purchase_price, "
                                    "purchase_price_minor, quantity, category, vat, unit, sale_type, is_active, is_deleted, "
                                    "is_synced, created_at, updated_at, image_url) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, ?, ?, ?)"),
                     {row.barcode, row.name, row.brand, row.brand, row.price.toLira(), row.price.value(), cost.toLira(),
                      cost.value(), row.quantity, row.category, static_cast<std::int64_t>(row.vat),
                      row.unit.value_or(QStringLiteral("adet")), row.saleType.value_or(QStringLiteral("piece")), now, now,
                      legacyTextOrNull(picture)});
    }

    void updateMatch(const CatalogRow& row, const SqliteRow& match, const QString& id, const std::optional<QString>& picture) {
        // Placeholders are positional: each "= ?" added to sets needs its value appended in the
        // same order. The timestamp comes first and the id last, for the WHERE; literal
        // assignments take no value.
        QStringList sets{QStringLiteral("is_synced = 0"), QStringLiteral("updated_at = ?")};
        DbArguments values{clock.now().toLocalIso()};
        // Any written match brings an inactive or deleted product back, whichever update options
        // are on.
        if (match.int64Or(QStringLiteral("is_active"), 1) == 0 || match.int64Or(QStringLiteral("is_deleted"), 0) == 1) {
            sets << QStringLiteral("is_active = 1") << QStringLiteral("is_deleted = 0") << QStringLiteral("deleted_at = NULL")
                 << QStringLiteral("deleted_by = NULL");
            reactivated.insert(id);
        }
        if (strategy.updatePrices) {
            sets << QStringLiteral("price = ?") << QStringLiteral("price_minor = ?");
            values.emplace_back(row.price.toLira());
            values.emplace_back(row.price.value());
            if (row.costPrice) {
                sets << QStringLiteral("purchase_price = ?") << QStringLiteral("purchase_price_minor = ?");
                values.emplace_back(row.costPrice->toLira());
                values.emplace_back(row.costPrice->value());
            }
        }
        if (strategy.updateDescriptions) {
            sets << QStringLiteral("description = ?") << QStringLiteral("brand = ?");
            values.emplace_back(row.brand);
            values.emplace_back(row.brand);
            if (row.unit) {
                sets << QStringLiteral("unit = ?");
                values.emplace_back(*row.unit);
            }
            if (row.saleType) {
                sets << QStringLiteral("sale_type = ?");
                values.emplace_back(*row.saleType);
            }
        }
        // A row without a picture keeps the stored one.
        if (strategy.updateImages && picture) {
            sets << QStringLiteral("image_url = ?");
            values.emplace_back(*picture);
        }
        if (strategy.updateStock) {
            // Weighed stock keeps its fraction: the stored amount is added as the number it is.
            const double stored = match.realOr(QStringLiteral("quantity"), 0.0);
            const bool isMerge = strategy.duplicateResolution == DuplicateResolution::merge;
            sets << QStringLiteral("quantity = ?");
            // With 2.5 stored and 4 in the file, a merge gives 6.5 and any other resolution gives
            // 4. A second row for the same product reads the updated amount, so a merge of another
            // 4 gives 10.5.
            values.emplace_back(isMerge ? stored + row.quantity : row.quantity);
        }
        values.emplace_back(id);
        tx.rawUpdate(QStringLiteral("UPDATE products SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
                     values);
    }

    // The touched rows as they now stand, read back in one query, each onto the outbox.
    void enqueueTouched() {
        if (touched.empty()) return;
        DbArguments ids(touched.begin(), touched.end());
        const DbRows rows =
            tx.rawQuery(QStringLiteral("SELECT * FROM products WHERE id IN (") + placeholders(ids.size()) + QStringLiteral(")"), ids);
        for (const SqliteRow& row : rows) {
            const QString id = row.textOr(QStringLiteral("id"));
            if (id.isEmpty()) continue;
            Json payload = outboxPayload(row);
            // Not a column of the row: it is added to the payload only for products updateMatch
            // brought back in this chunk.
            if (reactivated.contains(id)) payload["reactivate_deleted"] = true;
            SyncOutboxV4::enqueue(tx, id, kProduct, kUpsert, payload);
        }
    }
};

// Active products the file does not list, by id and by sku, are deactivated, each with an outbox entry.
void legacyDeactivateUnmatched(DbExecutor& tx, const std::vector<CatalogRow>& rows, const Clock& clock) {
    const QSet<QString> keep = listedCodes(rows);
    // With no codes to keep, every active product would count as unlisted and be deactivated.
    if (keep.isEmpty()) return;
    std::vector<SqliteRow> candidates;
    for (SqliteRow& product : tx.rawQuery(QStringLiteral("SELECT * FROM products WHERE is_active = 1"))) {
        const QString sku = product.textOr(QStringLiteral("sku"));
        // An empty sku is never looked up, so such a product is kept by its id alone.
        if (keep.contains(product.textOr(QStringLiteral("id"))) || (!sku.isEmpty() && keep.contains(sku))) continue;
        candidates.push_back(std::move(product));
    }
    // Grouping bounds the number of parameters bound in one UPDATE.
    for (size_t start = 0; start < candidates.size(); start += kCatalogDeactivationGroup) {
        const size_t end = std::min(candidates.size(), start + kCatalogDeactivationGroup);
        const QString now = clock.now().toLocalIso();
        DbArguments values{now};
        for (size_t i = start; i < end; ++i) values.emplace_back(candidates[i].textOr(QStringLiteral("id")));
        tx.rawUpdate(QStringLiteral("UPDATE products SET is_active = 0, updated_at = ? WHERE is_active = 1 AND id IN (") +
                         placeholders(end - start) + QStringLiteral(")"),
                     values);
        for (size_t i = start; i < end; ++i) {
            const QString id = candidates[i].textOr(QStringLiteral("id"));
            if (id.isEmpty()) continue;
            Json payload = outboxPayload(candidates[i]);
            // The candidate was read before the UPDATE, so its payload still shows the product as
            // active. The timestamp is the one the UPDATE wrote.
            payload["is_active"] = 0;
            payload["is_synced"] = 0;
            payload["updated_at"] = toStd(now);
            SyncOutboxV4::enqueue(tx, id, kProduct, kUpsert, payload);
        }
    }
}

}  // namespace

// Returns how many rows were inserted or updated; passed-over rows and deactivated products are
// not counted.
int DatasetImportLegacyOps::importChunked(DbExecutor& tx, const std::vector<CatalogRow>& rows, const ImportStrategy& strategy,
                                          const CatalogPictureRule& pictures, const CatalogChunkDone& chunkDone,
                                          const Clock& clock) {
    int processed = 0;
    const int total = static_cast<int>(rows.size());
    for (int start = 0; start < total; start += kCatalogChunkRows) {
        const int end = std::min(total, start + kCatalogChunkRows);
        // A fresh writer per chunk keeps earlier chunks' products from being queued again.
        LegacyChunkWriter chunk{tx, strategy, pictures, clock, {}, {}};
        for (int i = start; i < end; ++i) {
            if (chunk.write(rows[static_cast<size_t>(i)])) ++processed;
        }
        chunk.enqueueTouched();
        // Reports rows examined, passed-over ones included. With chunks of 100, 250 rows would
        // report 100, 200 and 250.
        if (chunkDone) chunkDone(end, total);
    }
    // Needs the whole file's rows: judged by a single chunk, products listed in the others would
    // be deactivated.
    if (strategy.deactivateUnmatched) legacyDeactivateUnmatched(tx, rows, clock);
    return processed;
}

}  // namespace korvala
