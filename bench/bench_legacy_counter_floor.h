/*
 * Runs the statements of one counter sale, in a fixed order and in one transaction, on a shop that
 * belongs to the floor alone. The constructor copies the newest payloads, sale id and telemetry
 * line out of a shop where the service has sold, and aborts if one is missing. Each sell() then
 * makes new ids, puts the new sale id into the copied texts and runs the prepared statements
 * again. Rows pile up from call to call, so later sales work on larger tables.
 */
#pragma once
// The legacy counter sale's own steps done bare with raw sqlite3 on a shop of its own: the rows
// the service stores (random UUID keys, the same payload texts with the sale's id put in), the
// reads the sale cannot do without (the replay key, the stock of the lines, the ledger's duplicate
// check and clock, the pending outbox row of each entity) and the telemetry line appended after
// the commit. What a sale costs at the least, beside what the service spends.
#include <sqlite3.h>

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_raw_statement.h"
#include "bench_shops.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"

namespace korvala::bench {

// `counter` is read only during construction; the texts are copied, so it may go away afterwards.
class LegacyCounterFloor {
public:
    // Payload and telemetry texts are taken from `counter`, which must have sold at least once.
    explicit LegacyCounterFloor(LegacyCounter& counter)
        : db_(withOutbox(shop_)),
          replay_(db_, "SELECT * FROM sales WHERE idempotency_key = ? LIMIT 1"),
          stock_(db_, "SELECT id, quantity, track_stock FROM products WHERE id IN (?, ?, ?, ?, ?)"),
          sale_(db_, "INSERT INTO sales (id, customer_id, total_amount, paid_amount, discount_amount, payment_method, "
                     "status, created_at, updated_at, idempotency_key, is_synced, created_by) "
                     "VALUES (?, '', 100, 100, 0, 'cash', 'processing', ?, ?, ?, 0, 'Kasiyer')"),
          line_(db_, "INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, "
                     "created_at) VALUES (?, ?, ?, ?, 2, 10, 20, ?)"),
          duplicate_(db_, "SELECT COUNT(*) FROM financial_transactions WHERE reference_id = ? AND type = 'sale'"),
          clock_(db_, "SELECT MAX(logical_clock) FROM financial_transactions"),
          posting_(db_, "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                        "amount_minor, paid_amount_minor, debt_amount_minor, reference_id, payment_method, metadata, "
                        "created_at, logical_clock, device_id, is_synced) "
                        "VALUES (?, 'sale', '', 100, 100, 0, 10000, 10000, 0, ?, 'cash', NULL, ?, ?, 'device-1', 0)"),
          decrease_(db_, "UPDATE products SET quantity = quantity - 2, updated_at = ?, is_synced = 0 WHERE id = ?"),
          status_(db_, "UPDATE sales SET status = 'completed', updated_at = ? WHERE id = ?"),
          pending_(db_, "SELECT id, sent_payload_hash FROM sync_outbox_v4 WHERE state = 'PENDING' AND entity_type = ? "
                        "AND entity_id = ? ORDER BY id DESC LIMIT 1"),
          enqueue_(db_, "INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, "
                        "base_revision, state, attempts, created_at) VALUES (?, ?, ?, 'UPSERT', ?, 0, 'PENDING', 0, ?)"),
          requeue_(db_, "UPDATE sync_outbox_v4 SET payload = ?, created_at = ? WHERE id = ?"),
          telemetryPath_(QDir(shop_.dir.path()).filePath(QStringLiteral("telemetry.jsonl")).toStdString()) {
        SqliteConnection& sold = counter.shop.db();
        const auto text = [&sold](const char* sql) {
            const auto row = sold.queryOne(QString::fromLatin1(sql));
            return row ? row->textOr(QStringLiteral("payload")).toStdString() : std::string();
        };
        // Newest first, and queryOne takes one row, so this is the payload of the last sale. It
        // has to belong to the same sale as templateSaleId_ below: withSaleId looks for that id in
        // it and would otherwise change nothing.
        salePayload_ = text("SELECT payload, entity_id FROM sync_outbox_v4 WHERE entity_type = 'sale' ORDER BY id DESC");
        postingPayload_ = text("SELECT payload FROM sync_outbox_v4 WHERE entity_type = 'financial_transaction' "
                               "ORDER BY id DESC");
        const auto sale = sold.queryOne(QStringLiteral("SELECT id FROM sales ORDER BY rowid DESC"));
        templateSaleId_ = sale ? sale->textOr(QStringLiteral("id")).toStdString() : std::string();
        QFile telemetry(QDir(counter.shop.dir.path()).filePath(QStringLiteral("telemetry.jsonl")));
        if (telemetry.open(QIODevice::ReadOnly)) {
            // Trimming drops the final newline, so the last piece is a whole line: "a\nb\n" gives
            // "b". The newline is put back for appending.
            const QList<QByteArray> lines = telemetry.readAll().trimmed().split('\n');
            telemetryLine_ = lines.back().toStdString() + "\n";
        }
        if (salePayload_.empty() || postingPayload_.empty() || templateSaleId_.empty() || telemetryLine_.empty()) {
            std::fprintf(stderr, "floor: the service's sale left no rows to copy\n");
            std::abort();
        }
        // kLines is tied to literals in the SQL: stock_ has five placeholders, and five lines of 2
        // x 10 make the 100 in sale_ and the 10000 minor units in posting_.
        for (int i = 0; i < kLines; ++i) products_.push_back("869000000001" + std::to_string(i));
    }

    void sell() {
        const std::string saleId = "sale-" + uuidV4().toStdString();
        const std::string key = uuidV4().toStdString();
        const std::string postingId = "trans-" + std::to_string(++postings_) + "0000";
        const std::string now = SystemClock::instance().now().toLocalIso().toStdString();
        replay_.text(1, key).run();
        // IMMEDIATE takes the write lock before the stock and clock reads, so no other writer can
        // change those values before the inserts that follow.
        exec("BEGIN IMMEDIATE");
        for (int i = 0; i < kLines; ++i) stock_.text(i + 1, products_[static_cast<size_t>(i)]);
        stock_.run();
        sale_.text(1, saleId).text(2, now).text(3, now).text(4, key).run();
        for (int i = 0; i < kLines; ++i) {
            const std::string& product = products_[static_cast<size_t>(i)];
            line_.text(1, "item-" + saleId + "-" + product + "-" + std::to_string(i + 1)).text(2, saleId)
                .text(3, product).text(4, "Ürün " + std::to_string(i)).text(5, now).run();
        }
        const std::string payload = withSaleId(salePayload_, saleId);
        // A sale id made a moment ago has no pending row yet. The lookup runs for its cost, and
        // the insert follows whatever it finds.
        pending_.text(1, "sale").text(2, saleId).run();
        enqueue_.text(1, uuidV4().toStdString()).text(2, "sale").text(3, saleId).text(4, payload).text(5, now).run();
        // The count is not used either: the new id cannot have a posting yet.
        duplicate_.text(1, saleId).run();
        clock_.run();
        // One past the highest clock in the ledger, so a maximum of 41 gives 42. The write lock
        // keeps the number from being taken twice.
        const std::int64_t logicalClock = clock_.lastInteger + 1;
        posting_.text(1, postingId).text(2, saleId).text(3, now);
        sqlite3_bind_int64(posting_.handle, 4, logicalClock);
        posting_.run();
        pending_.text(1, "financial_transaction").text(2, postingId).run();
        enqueue_.text(1, uuidV4().toStdString()).text(2, "financial_transaction").text(3, postingId)
            .text(4, withSaleId(postingPayload_, saleId)).text(5, now).run();
        for (const std::string& product : products_) decrease_.text(1, now).text(2, product).run();
        status_.text(1, now).text(2, saleId).run();
        // This time the lookup finds the row enqueued above, and its id goes to requeue_. The
        // status change thus rewrites that row, and a sale leaves two outbox rows, not three.
        pending_.text(1, "sale").text(2, saleId).run();
        requeue_.text(1, payload).text(2, now);
        sqlite3_bind_int64(requeue_.handle, 3, pending_.lastInteger);
        requeue_.run();
        exec("COMMIT");
        // Opened and closed for every sale, after the commit, so the file work falls outside the
        // write lock. If the file cannot be opened, the line is skipped.
        if (std::FILE* file = std::fopen(telemetryPath_.c_str(), "a")) {
            std::fwrite(telemetryLine_.data(), 1, telemetryLine_.size(), file);
            std::fclose(file);
        }
    }

private:
    using Raw = RawStatement;


    // The outbox columns the service adds at its first enqueue.
    static sqlite3* withOutbox(LegacyShop& shop) {
        // Called while db_ is being initialized, so it works on its argument alone. The handle it
        // returns still belongs to the shop's connection and is not closed here.
        DbExecutorImpl executor(shop.db());
        SyncOutboxV4::ensureSchema(executor);
        return shop.db().handle();
    }

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "floor: %s: %s\n", sql, sqlite3_errmsg(db_));
            std::abort();
        }
    }

    std::string withSaleId(std::string text, const std::string& saleId) const {
        // The search resumes behind the inserted id, so ids of different lengths work: a match at
        // 10 replaced by 8 characters continues at 18. An empty templateSaleId_ would match
        // forever, which the constructor's check rules out. Other ids in the text stay as copied.
        for (size_t at = text.find(templateSaleId_); at != std::string::npos;
             at = text.find(templateSaleId_, at + saleId.size())) {
            text.replace(at, templateSaleId_.size(), saleId);
        }
        return text;
    }

    // Declaration order matters: the shop and its outbox columns must exist before the statements
    // that use them, and the statements must be destroyed before the connection.
    LegacyShop shop_{nullptr};
    sqlite3* db_;
    Raw replay_, stock_, sale_, line_, duplicate_, clock_, posting_, decrease_, status_, pending_, enqueue_, requeue_;
    std::string telemetryPath_;
    std::string salePayload_, postingPayload_, templateSaleId_, telemetryLine_;
    std::vector<std::string> products_;
    long long postings_ = 0;
};

}  // namespace korvala::bench
