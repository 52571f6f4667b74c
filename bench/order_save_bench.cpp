// Saving a 50-line order from the wizard (stock check, the order, its stock moves and its sale
// record in one transaction) and revising it, legacy and core, beside raw sqlite3 writing the
// same rows in one transaction of a file in the same folder; the core save once more without its
// syncs to disk, as the goal counts it; the payment step's first build and its rebuild after one
// typed mixed amount, beside the bare payment read of an order. Prints the ratios and the goals.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>

#include "bench_statement_count.h"
#include "bench_engine_shops.h"
#include "bench_median_reporter.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/order_lifecycle_service.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/controllers/orders_notification_helpers.h"
#include "presentation/pages/orders/order_creation_checkout_step.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_providers.h"

namespace korvala {
namespace {

// With a price of 12.5 a save totals 625, or 62 500 cents. The raw and the floor SQL carry these
// totals as literals, so they must change along with this count or the price.
constexpr int kLines = 50;
// The SQL texts below name the same customer as the literal 'cust-1', so both have to stay equal.
const QString kCustomer = QStringLiteral("cust-1");

QString productId(int line) { return QStringLiteral("8690000%1").arg(line, 6, 10, QChar(u'0')); }

// The line total follows the quantity, so a revision to 2.0 changes each line from 12.5 to 25.
std::vector<Json> itemsOf(double quantity) {
    std::vector<Json> items;
    for (int line = 0; line < kLines; ++line) {
        items.push_back(Json{{"product_id", productId(line).toStdString()},
                             {"product_name", "Ürün"},
                             {"quantity", quantity},
                             {"unit_price", 12.5},
                             {"total_price", 12.5 * quantity}});
    }
    return items;
}

struct Shop : bench::RoutedShop {
    // Products and customer go in with one transaction, before any order refers to them.
    explicit Shop(bool isCore) : RoutedShop(isCore, false) {
        inOneTransaction([&] {
            const auto products = container->read(productRepositoryProvider);
            for (int line = 0; line < kLines; ++line) {
                ProductEntity product;
                product.id = productId(line);
                product.name = QStringLiteral("Ürün %1").arg(line);
                product.price = 12.5;
                // Each save takes one piece per line, so this stock does not run out within a run,
                // and a double still holds every step of one exactly.
                product.quantity = 1e9;
                products->create(product);
            }
            CustomerEntity customer;
            customer.id = kCustomer;
            customer.name = QStringLiteral("Gülşen Ünlü");
            container->read(customerRepositoryProvider)->create(customer);
        });
    }
    // Only builds the entity. The id comes from the caller and must be new for every save.
    OrderEntity draft(const QString& id, double quantity) const {
        OrderEntity order;
        order.id = id;
        order.customerId = kCustomer;
        order.customerName = QStringLiteral("Gülşen Ünlü");
        order.orderDate = Timestamp::fromLocal(2024, 3, 1, 9, 0, 0);
        order.items = itemsOf(quantity);
        return order;
    }
    // One counter for all figures that save into this shop. It is never reset, as the function of
    // a benchmark is called several times on the same shop and a restarted count would repeat
    // order ids.
    int saved = 0;
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }
Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// The timed part includes building the draft and the texts of its lines. The total is passed
// twice, as the amount and as what was paid, so the order leaves no debt. An empty order number
// means nothing usable was stored, and the run stops.
void saveOrders(benchmark::State& state, Shop& own) {
    const auto lifecycle = own.container->read(orderLifecycleServiceProvider);
    const double total = 12.5 * kLines;
    for (auto _ : state) {
        const OrderEntity order = own.draft(QStringLiteral("ord-save-%1").arg(++own.saved), 1.0);
        const OrderEntity stored = lifecycle->createOrder(OrdersNotificationOps::formatOrderItems(order.items), order,
                                                          std::nullopt, QStringLiteral("cash"), total, total);
        if (stored.orderNumber.isEmpty()) std::abort();
    }
}

void BM_SaveOrder(benchmark::State& state, bool isCore) { saveOrders(state, shop(isCore)); }

// The core save as its goal counts it, without the syncs to disk: the same work with the file's
// synchronous setting off while it runs, then back as it was.
void BM_SaveOrderWithoutFsync(benchmark::State& state) {
    Shop& own = shop(true);
    SqliteConnection& db = *own.core->targetDb();
    // The value is read so it can be put back. If the query yields nothing, 2 is taken, which is
    // SQLite's FULL.
    const std::int64_t setting = db.queryInt64(QStringLiteral("PRAGMA synchronous")).value_or(2);
    db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    saveOrders(state, own);
    // The connection belongs to the shop that other core figures share. Left at OFF, it would make
    // their saves look faster too.
    db.exec(QStringLiteral("PRAGMA synchronous = %1").arg(setting));
}

// The core save as one customer's orders pile up: the customer's ledger already holds
// `history` rows (paid orders) when the saves start.
std::map<int, std::unique_ptr<Shop>>& historyShops() {
    // One core shop for each history length, apart from the shared shops, so the piled-up rows do
    // not slow the other figures. The map lives until it is cleared at the end of the main
    // function.
    static std::map<int, std::unique_ptr<Shop>> shops;
    return shops;
}

// The short and the long ledger differ tenfold at full size, which makes a cost that grows with
// the customer's history stand out in their ratio.
const int kShortHistory = bench::sizedForRun(200);
const int kLongHistory = bench::sizedForRun(2000);

void BM_SaveOrderWithHistory(benchmark::State& state, int history) {
    std::unique_ptr<Shop>& own = historyShops()[history];
    // The shop is filled on the first call only. Later calls of the same figure go on with it, so
    // its ledger then also holds the rows of the saves already made.
    if (!own) {
        own = std::make_unique<Shop>(true);
        SqliteConnection& db = *own->core->targetDb();
        db.exec(QStringLiteral("BEGIN"));
        // The recursive query counts from 1 up to the bound number and turns each step into a row:
        // a history of 200 gives hist-1 to hist-200, one millisecond apart. Each has the amount of
        // one full save and a balance of 0, as a paid order leaves none. A single statement avoids
        // a round trip per row.
        db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                  "balance_after_cents, description, created_at) SELECT 'hist-' || i, 'cust-1', "
                                  "'hist-order-' || i, 'SALE_PAID', 62500, 0, 'Sipariş', 1709276400000 + i FROM n"),
                   {static_cast<std::int64_t>(history)});
        db.exec(QStringLiteral("COMMIT"));
    }
    saveOrders(state, *own);
}

void BM_ReviseOrder(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto lifecycle = own.container->read(orderLifecycleServiceProvider);
    const QString id = QStringLiteral("ord-revise");
    // The order is created once per shop and found again by later calls, so creating it is never
    // timed.
    if (!own.container->read(orderRepositoryProvider)->exists(id)) {
        const OrderEntity first = own.draft(id, 1.0);
        lifecycle->createOrder({}, first, std::nullopt, QStringLiteral("cash"), 12.5 * kLines, 12.5 * kLines);
    }
    OrderEntity order = *own.container->read(orderRepositoryProvider)->findById(id);
    bool isUp = false;
    for (auto _ : state) {
        // The quantity goes to 2 and back to 1, and the total from 625 to 1 250 and back.
        // Successive calls within a run thus always have lines and stock to change, and the stock
        // does not drift away.
        isUp = !isUp;
        order.items = itemsOf(isUp ? 2.0 : 1.0);
        const double total = 12.5 * kLines * (isUp ? 2.0 : 1.0);
        lifecycle->reviseOrder(order, std::nullopt, QStringLiteral("cash"), total, total);
    }
}

// The same rows as a save: the order, its lines, the stock of each line, one ledger row.
struct RawFile {
    // As the first member it is destroyed last, so the folder is removed after the destructor has
    // closed the database.
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* order = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite3_stmt* stock = nullptr;
    sqlite3_stmt* ledger = nullptr;
    int saved = 0;

    RawFile() {
        sqlite3_open(dir.filePath(QStringLiteral("raw.db")).toUtf8().constData(), &db);
        // In WAL mode with NORMAL, SQLite does not sync at each commit but at checkpoints. The raw
        // figure is thus mostly the cost of writing the rows, not of waiting for the disk. The
        // index on the order lines is there so that each insert pays for keeping one.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE orders (id TEXT PRIMARY KEY, order_number TEXT, customer_id TEXT, status TEXT, order_date TEXT);"
                     "CREATE TABLE order_items (order_id TEXT, product_id TEXT, product_name TEXT, quantity REAL, unit_price REAL, total_price REAL);"
                     "CREATE INDEX order_items_order ON order_items(order_id);"
                     "CREATE TABLE products (id TEXT PRIMARY KEY, quantity REAL);"
                     "CREATE TABLE ledger (id TEXT PRIMARY KEY, customer_id TEXT, amount REAL, paid REAL, reference_id TEXT, metadata TEXT);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int line = 0; line < kLines; ++line) {
            const std::string insert = "INSERT INTO products VALUES ('" + productId(line).toStdString() + "', 1e9)";
            sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The four statements are prepared once here and reused, so parsing SQL is not part of a
        // save.
        sqlite3_prepare_v2(db, "INSERT INTO orders VALUES (?, ?, 'cust-1', 'created', '2024-03-01T09:00:00')", -1, &order, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO order_items VALUES (?, ?, 'Ürün', 1, 12.5, 12.5)", -1, &item, nullptr);
        // The check and the deduction are one statement: the row changes only if at least one
        // piece is left.
        sqlite3_prepare_v2(db, "UPDATE products SET quantity = quantity - 1 WHERE id = ? AND quantity >= 1", -1, &stock, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO ledger VALUES (?, 'cust-1', 625, 625, ?, '{\"reference_type\":\"order\"}')", -1,
                           &ledger, nullptr);
    }
    ~RawFile() {
        // Statements go before the connection, because sqlite3_close() refuses to close while any
        // is left. Finalizing a null statement does nothing.
        for (sqlite3_stmt* statement : {order, item, stock, ledger}) sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // Writes 102 rows' worth of statements in one transaction: the order, 50 lines, 50 stock
    // updates and the ledger row.
    void save() {
        const std::string id = "raw-" + std::to_string(++saved);
        const std::string number = "SP-" + std::to_string(saved);
        // Takes the write lock at the start, so the transaction does not have to upgrade from a
        // read halfway through.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const auto run = [](sqlite3_stmt* statement) {
            // These statements return no rows, so anything but done is a failure. The reset
            // readies the statement for its next binding.
            if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
            sqlite3_reset(statement);
        };
        // SQLite makes its own copy of a text bound this way, so the local strings need not
        // outlive the call.
        sqlite3_bind_text(order, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(order, 2, number.c_str(), -1, SQLITE_TRANSIENT);
        run(order);
        for (int line = 0; line < kLines; ++line) {
            const std::string product = productId(line).toStdString();
            sqlite3_bind_text(item, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 2, product.c_str(), -1, SQLITE_TRANSIENT);
            run(item);
            sqlite3_bind_text(stock, 1, product.c_str(), -1, SQLITE_TRANSIENT);
            run(stock);
        }
        const std::string row = "fin-" + id;
        sqlite3_bind_text(ledger, 1, row.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ledger, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        run(ledger);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

void BM_SaveRaw(benchmark::State& state) {
    // Each call of the benchmark starts from a new file with empty order tables.
    RawFile raw;
    for (auto _ : state) raw.save();
}

// The rows a core save writes, bare, in one transaction of a file with the core's own settings,
// tables, indexes and outbox trigger (taken from the shop's core file, with its products,
// customer and sync settings): the order and its number; per line its item, the stock read and
// update, the movement and the product's upsert queued for the cloud (the row read back as its
// payload); the ledger row; the order's upsert (its lines in the payload) and the ledger row's,
// queued.
struct FloorFile {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    // Keyed by the SQL text and filled on first use, so a text that is used for every line is
    // parsed once.
    std::map<std::string, sqlite3_stmt*> statements;
    int saved = 0;

    // The reference points into the map, so preparing the statement also stores it there. The same
    // statement is handed out again for the same text; whoever steps it must reset it before it is
    // bound again.
    sqlite3_stmt* prepared(const char* sql) {
        sqlite3_stmt*& statement = statements[sql];
        if (!statement && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) std::abort();
        return statement;
    }
    // Prints the error with its SQL before it stops, since a floor that skipped a write would be
    // too fast to compare with.
    void exec(const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "floor: %s: %s\n", sqlite3_errmsg(db), sql.c_str());
            std::abort();
        }
    }

    // Makes an empty database with the shop's own tables, indexes and triggers, then copies the
    // rows in. The floor therefore starts with as many orders as the shop has at this moment, and
    // has to be built right before the saves it is compared with.
    explicit FloorFile(SqliteConnection& core) {
        sqlite3_open(dir.filePath(QStringLiteral("floor.db")).toUtf8().constData(), &db);
        // FULL makes each commit in WAL mode wait for the disk, unlike the NORMAL of the raw file.
        // This floor therefore includes the sync that a durable save pays.
        exec("PRAGMA foreign_keys = ON; PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY;"
             "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
        const QString tables = QStringLiteral(
            "('categories', 'branches', 'customers', 'products', 'orders', 'order_items', 'order_number_sequence', "
            "'stock_movements', 'ledger_entries', 'sync_events', 'sync_entity_versions', 'app_settings')");
        // In sqlite_master an index or trigger carries the name of its table, so one filter finds
        // all three kinds. Entries without SQL are the indexes SQLite makes itself for keys, and
        // they appear with the table. Tables are created first because the others refer to them.
        // The underscores are escaped because LIKE would otherwise let them match any character.
        for (const SqliteRow& entry :
             core.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE (tbl_name IN ") + tables +
                        // The report days' marks and the customers' ledger figures are written by
                        // the orders' and the ledger's own triggers.
                        QStringLiteral(" OR tbl_name LIKE 'report\\_day%' ESCAPE '\\' OR tbl_name LIKE 'customer\\_ledger\\_%' ESCAPE '\\') "
                                       "AND sql IS NOT NULL AND type IN ('table', 'index', 'trigger') "
                                       "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END"))) {
            // The shop's own CREATE text gives the columns in the shop's order, which the SELECT *
            // copies below depend on. The triggers exist before the rows arrive, so the tables
            // that only triggers write are filled while the orders and ledger rows are copied.
            exec(entry.textOr(QStringLiteral("sql")).toStdString());
        }
        // Copied whole with the keys' checks off: the shop's rows already hold them. The orders
        // saved so far come along with their lines, moves, ledger rows and queued events, so
        // both files take each save on the same history.
        exec("PRAGMA foreign_keys = OFF; ATTACH DATABASE '" + core.path().toStdString() + "' AS shop;"
             "BEGIN; INSERT INTO main.categories SELECT * FROM shop.categories;"
             "INSERT INTO main.branches SELECT * FROM shop.branches;"
             "INSERT INTO main.customers SELECT * FROM shop.customers WHERE id = 'cust-1';"
             "INSERT INTO main.products SELECT * FROM shop.products;"
             "INSERT INTO main.app_settings SELECT * FROM shop.app_settings;"
             "INSERT INTO main.sync_entity_versions SELECT * FROM shop.sync_entity_versions;"
             "INSERT INTO main.orders SELECT * FROM shop.orders;"
             "INSERT INTO main.order_items SELECT * FROM shop.order_items;"
             "INSERT INTO main.order_number_sequence SELECT * FROM shop.order_number_sequence;"
             "INSERT INTO main.stock_movements SELECT * FROM shop.stock_movements;"
             "INSERT INTO main.ledger_entries SELECT * FROM shop.ledger_entries;"
             "INSERT INTO main.sync_events SELECT * FROM shop.sync_events; COMMIT; DETACH DATABASE shop;"
             "PRAGMA foreign_keys = ON;");
    }
    ~FloorFile() {
        // Every cached statement is finalized before the connection is closed, as an open one
        // would keep it from closing.
        for (const auto& [sql, statement] : statements) sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // Steps once and resets, which frees the shared statement for the next line or save. The
    // bindings survive the reset, so each caller binds all its parameters anew.
    static void run(sqlite3_stmt* statement) {
        const int code = sqlite3_step(statement);
        if (code != SQLITE_DONE && code != SQLITE_ROW) std::abort();
        sqlite3_reset(statement);
    }
    // The product is read with SELECT *, so the position of the stock depends on the shop's table.
    // It is looked up by name, and a table without that column stops the run.
    static int stockColumn(sqlite3_stmt* statement) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (std::string_view(sqlite3_column_name(statement, column)) == "stock_quantity") return column;
        }
        std::abort();
    }
    // A read row as JSON text, the way a queued upsert carries it.
    static std::string rowJson(sqlite3_stmt* statement) {
        // Follows the stored type of each value, not the declared one. Whole numbers stay whole, a
        // real prints with six decimals (12.5 as 12.500000), and a missing value becomes null.
        // This reads the current row, so it must run before the statement is reset.
        std::string json = "{";
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (column > 0) json += ',';
            json += '"';
            json += sqlite3_column_name(statement, column);
            json += "\":";
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_NULL: json += "null"; break;
            case SQLITE_INTEGER: json += std::to_string(sqlite3_column_int64(statement, column)); break;
            case SQLITE_FLOAT: json += std::to_string(sqlite3_column_double(statement, column)); break;
            default:
                json += '"';
                json += reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                json += '"';
            }
        }
        return json + "}";
    }
    // Writes one queued change. The sequence number rises within a save and keeps the order of its
    // events; the time is the one shared by all rows of that save.
    void queue(const std::string& type, const std::string& id, const std::string& payload, std::int64_t at, int sequence) {
        sqlite3_stmt* event = prepared(
            "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, client_timestamp, "
            "group_id, causal_sequence) VALUES (?, ?, ?, 'UPSERT', ?, ?, ?, ?)");
        // Random like the save's own event and movement ids, so their keys land where the save's do.
        const std::string eventId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        sqlite3_bind_text(event, 1, eventId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(event, 2, type.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(event, 3, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(event, 4, payload.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(event, 5, at);
        // A literal lives as long as the program, so SQLite may keep the pointer without copying
        // it.
        sqlite3_bind_text(event, 6, "grp", -1, SQLITE_STATIC);
        sqlite3_bind_int(event, 7, sequence);
        run(event);
    }
    // Issues 258 statements itself: begin and commit, three for the number and the order, five for
    // each of the 50 lines, one for the ledger row and two for the last events. Statements run by
    // triggers come on top.
    void save() {
        ++saved;
        const std::string id = "floor-" + std::to_string(saved);
        const std::int64_t at = 1'709'276'400'000 + saved;
        // The write lock is held from here on, so neither the order number nor a stock value can
        // be changed by another connection between its read and its write.
        exec("BEGIN IMMEDIATE");
        sqlite3_stmt* number = prepared("SELECT last_number FROM order_number_sequence WHERE prefix = 'SP' LIMIT 1");
        // Without a row for the prefix the count starts from 0 and the order becomes SP-1. With 41
        // stored, the order gets SP-42 and 42 is written back; the replace covers both cases.
        const std::int64_t last = sqlite3_step(number) == SQLITE_ROW ? sqlite3_column_int64(number, 0) : 0;
        sqlite3_reset(number);
        const std::string orderNumber = "SP-" + std::to_string(last + 1);
        sqlite3_stmt* next = prepared("INSERT OR REPLACE INTO order_number_sequence (prefix, last_number) VALUES ('SP', ?)");
        sqlite3_bind_int64(next, 1, last + 1);
        run(next);
        sqlite3_stmt* order = prepared(
            "INSERT INTO orders (id, order_number, customer_id, status, total_amount_cents, order_date, created_at, "
            "updated_at) VALUES (?, ?, 'cust-1', 'created', 62500, ?, ?, ?)");
        sqlite3_bind_text(order, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(order, 2, orderNumber.c_str(), -1, SQLITE_TRANSIENT);
        // Order date, creation and update all take the same moment.
        for (int column : {3, 4, 5}) sqlite3_bind_int64(order, column, at);
        run(order);
        // The payload is opened here, gets one entry per line inside the loop and is closed after
        // it, so the lines need not be read back.
        std::string orderPayload = "{\"id\":\"" + id + "\",\"order_number\":\"" + orderNumber + "\",\"items\":[";
        int sequence = 0;
        for (int line = 0; line < kLines; ++line) {
            const std::string product = productId(line).toStdString();
            // One read gives the stock check and the queued payload.
            sqlite3_stmt* stock = prepared("SELECT * FROM products WHERE id = ? AND is_deleted = 0");
            sqlite3_bind_text(stock, 1, product.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stock) != SQLITE_ROW) std::abort();
            // The value and the JSON are taken before the reset, because SQLite's column values
            // end with it.
            const double previous = sqlite3_column_double(stock, stockColumn(stock));
            const std::string productPayload = rowJson(stock);
            sqlite3_reset(stock);
            // The floor has no way to refuse an order, so missing stock ends the run.
            if (previous < 1) std::abort();
            sqlite3_stmt* item = prepared(
                "INSERT INTO order_items (id, order_id, product_id, barcode, product_name, quantity, unit_price_cents, "
                "total_cents, created_at) VALUES (?, ?, ?, ?, 'Ürün', 1, 1250, 1250, ?)");
            const std::string itemId = id + "-" + std::to_string(line);
            sqlite3_bind_text(item, 1, itemId.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 3, product.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 4, product.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(item, 5, at);
            run(item);
            sqlite3_stmt* update = prepared(
                "UPDATE products SET stock_quantity = ?, updated_at = ? WHERE id = ?");
            // Stores the computed value instead of subtracting in SQL. That is correct because the
            // value was read under the write lock of this same transaction.
            sqlite3_bind_double(update, 1, previous - 1);
            sqlite3_bind_int64(update, 2, at);
            sqlite3_bind_text(update, 3, product.c_str(), -1, SQLITE_TRANSIENT);
            run(update);
            sqlite3_stmt* movement = prepared(
                "INSERT INTO stock_movements (id, product_id, branch_id, reference_id, reference_type, quantity_delta, "
                "previous_stock, new_stock, reason, created_by, created_at) "
                "VALUES (?, ?, NULL, ?, 'COUNT_ADJUSTMENT', -1, ?, ?, 'Sipariş / Stok Düşümü', 'system', ?)");
            const std::string movementId = "mov-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            sqlite3_bind_text(movement, 1, movementId.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(movement, 2, product.c_str(), -1, SQLITE_TRANSIENT);
            // A stock adjustment names its product as its reference, as the save's own does.
            sqlite3_bind_text(movement, 3, product.c_str(), -1, SQLITE_TRANSIENT);
            // The movement records both sides of the change: 1 000 000 000 before and 999 999 999
            // after, for the delta of -1 in the SQL.
            sqlite3_bind_double(movement, 4, previous);
            sqlite3_bind_double(movement, 5, previous - 1);
            sqlite3_bind_int64(movement, 6, at);
            run(movement);
            // The products take sequence numbers 1 to 50, the order follows with 51 and its ledger
            // row with 52.
            queue("product", product, productPayload, at, ++sequence);
            if (line > 0) orderPayload += ',';
            orderPayload += "{\"id\":\"" + itemId + "\",\"product_id\":\"" + product + "\",\"barcode\":\"" + product +
                            "\",\"product_name\":\"Ürün\",\"quantity\":1.0,\"unit_price\":12.5,\"unit_price_cents\":1250,"
                            "\"total_price\":12.5,\"total_cents\":1250,\"created_at\":" + std::to_string(at) + "}";
        }
        orderPayload += "]}";
        const std::string ledgerId = "le-" + id;
        sqlite3_stmt* ledger = prepared(
            "INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, balance_after_cents, "
            "description, created_at) VALUES (?, 'cust-1', ?, 'sale', 62500, 0, 'Sipariş', ?)");
        sqlite3_bind_text(ledger, 1, ledgerId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ledger, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ledger, 3, at);
        run(ledger);
        queue("order", id, orderPayload, at, ++sequence);
        queue("financial_transaction", ledgerId,
              "{\"id\":\"" + ledgerId + "\",\"customer_id\":\"cust-1\",\"reference_id\":\"" + id +
                  "\",\"type\":\"sale\",\"amount\":625.0,\"paid_amount\":625.0}",
              at, ++sequence);
        // All rows and events become durable together; this is where the save waits for the disk.
        exec("COMMIT");
    }
};

// The core save and the floor in turn, in the same iteration.
void BM_SaveBesideFloor(benchmark::State& state) {
    Shop& own = shop(true);
    const auto lifecycle = own.container->read(orderLifecycleServiceProvider);
    const double total = 12.5 * kLines;
    // Built for each call of the benchmark from the shop's file as it is then. After that every
    // iteration adds one order to each side, so the two histories stay equally long.
    FloorFile floor(*own.core->targetDb());
    // The wizard's draft and its lines' texts are made before the save, untimed.
    OrderEntity order;
    QStringList lines;
    // Also handed to runPaired for the drafts that follow. Every call takes a new number, so a
    // draft that is never saved only leaves a gap in the ids.
    const auto prepare = [&] {
        order = own.draft(QStringLiteral("ord-floor-%1").arg(++own.saved), 1.0);
        lines = OrdersNotificationOps::formatOrderItems(order.items);
    };
    // Makes sure a draft is ready for the first save.
    prepare();
    bench::runPaired(
        state, "save_beside_floor/core",
        [&] {
            // Unlike saveOrders(), only the call to the service is inside the timed part.
            if (lifecycle->createOrder(lines, order, std::nullopt, QStringLiteral("cash"), total, total)
                    .orderNumber.isEmpty()) {
                std::abort();
            }
        },
        [&] { floor.save(); }, prepare);
}

// Statements of one core save and of one floor save, trigger entries ("-- TRIGGER") not counted.
int g_saveStatements = 0;
// Filled by BM_SaveStatements and read by printRatios(); the other stays 0 if that benchmark did
// not run.
int g_floorStatements = 0;

void BM_SaveStatements(benchmark::State& state) {
    Shop& own = shop(true);
    const auto lifecycle = own.container->read(orderLifecycleServiceProvider);
    const double total = 12.5 * kLines;
    FloorFile floor(*own.core->targetDb());
    // The trace is set on the raw handle of the shop's own connection, so it sees the statements
    // the service sends through it.
    sqlite3* db = own.core->targetDb()->handle();
    for (auto _ : state) {
        const OrderEntity order = own.draft(QStringLiteral("ord-count-%1").arg(++own.saved), 1.0);
        g_saveStatements = 0;
        // Tracing covers the save alone. The counter is set to 0 just before, and its address is
        // what the callback receives.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, bench::countStatement, &g_saveStatements);
        lifecycle->createOrder(OrdersNotificationOps::formatOrderItems(order.items), order, std::nullopt,
                               QStringLiteral("cash"), total, total);
        // An empty mask ends the trace, so later figures on this shared connection do not pay for
        // a callback per statement.
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        g_floorStatements = 0;
        // The floor has a connection of its own and needs its own trace.
        sqlite3_trace_v2(floor.db, SQLITE_TRACE_STMT, bench::countStatement, &g_floorStatements);
        floor.save();
        sqlite3_trace_v2(floor.db, 0, nullptr, nullptr);
    }
}

// A new order of the 50 lines on the payment step, paid "karma".
struct PaymentOnScreen {
    // Brings a view to the payment step without clicking through the wizard: the customer, all
    // lines, the payment method and the step are set within one update. The products and the
    // customer must exist in the shop, which its constructor sees to.
    explicit PaymentOnScreen(Shop& own) : view(*own.container, std::nullopt) {
        OrderWizardState& wizard = view.state();
        const auto products = own.container->read(productRepositoryProvider);
        wizard.update([&] {
            wizard.selectedCustomer = own.container->read(customerRepositoryProvider)->findById(kCustomer);
            for (int line = 0; line < kLines; ++line) wizard.setQuantity(*products->findById(productId(line)), 1.0);
            wizard.paymentMethod = QStringLiteral("karma");
            wizard.currentStep = 3;
        });
        view.resize(920, 820);
        view.show();
        // Handles the events that showing the window has queued, so they do not fall into the
        // first timed iteration.
        QCoreApplication::processEvents();
    }
    OrderCreationView view;
};

void BM_PaymentStepFirstBuild(benchmark::State& state) {
    PaymentOnScreen shown(shop(false));
    for (auto _ : state) {
        // A separate step is built on the state of the shown view, at a fixed size so the layout
        // work is the same each time. It is destroyed within the iteration, and that counts too.
        OrderCreationCheckoutStep step(shown.view, false);
        step.resize(880, 640);
        step.ensurePolished();
        benchmark::DoNotOptimize(step.sizeHint());
    }
}

void BM_PaymentStepRebuild(benchmark::State& state) {
    PaymentOnScreen shown(shop(false));
    OrderWizardState& wizard = shown.view.state();
    int typed = 0;
    for (auto _ : state) {
        // The amount runs from 101 up to 499, then 100, and round again. Neighbouring values
        // differ, so no update finds the text unchanged.
        wizard.update([&] { wizard.karmaCashText = QString::number(100 + (++typed % 400)); });
    }
}

void BM_PaymentInfoBare(benchmark::State& state) {
    Shop& own = shop(false);
    const QString id = QStringLiteral("ord-revise");
    // The same order that BM_ReviseOrder uses in this shop. It is made here only if that figure
    // has not run.
    if (!own.container->read(orderRepositoryProvider)->exists(id)) {
        own.container->read(orderLifecycleServiceProvider)
            ->createOrder({}, own.draft(id, 1.0), std::nullopt, QStringLiteral("cash"), 12.5 * kLines, 12.5 * kLines);
    }
    for (auto _ : state) {
        // Without this the second read could be answered from the value the provider holds.
        orderPaymentInfoProvider.invalidate(*own.container, id);
        benchmark::DoNotOptimize(own.container->read(orderPaymentInfoProvider.of(id)));
    }
}

// The five repetitions become part of the reported name, and figure() looks for exactly that
// ending. Changing the count in one place only would make the medians read as 0.
BENCHMARK_CAPTURE(BM_SaveOrder, legacy, false)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_SaveOrder, core, true)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_ReviseOrder, legacy, false)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_ReviseOrder, core, true)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SaveOrderWithoutFsync)->Unit(benchmark::kMillisecond)->Repetitions(5);
// The words short and long serve only as text in the benchmark's name, which printRatios() uses to
// find them.
BENCHMARK_CAPTURE(BM_SaveOrderWithHistory, short, kShortHistory)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_SaveOrderWithHistory, long, kLongHistory)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SaveRaw)->Unit(benchmark::kMillisecond)->Repetitions(5);
// Manual time, because each iteration runs the save and the floor. Its results are read from the
// paired ratios, not through figure().
BENCHMARK(BM_SaveBesideFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5);
// One iteration is enough for a count, which does not vary with timing the way a duration does.
BENCHMARK(BM_SaveStatements)->Iterations(1);
BENCHMARK(BM_PaymentStepFirstBuild)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PaymentStepRebuild)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PaymentInfoBare)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Medians are kept under the run's name with its repetitions.
double figure(const std::string& name) {
    // Returns 0 for a figure that did not run, for example because of a filter. Callers test for
    // that before they divide by it.
    const auto found = bench::medians().find(name + "/repeats:5");
    return found == bench::medians().end() ? 0.0 : found->second;
}

void printRatios() {
    // If the raw figure is missing, the ratios print as 0 and only the limits in milliseconds are
    // judged.
    const double raw = figure("BM_SaveRaw");
    for (const char* db : {"legacy", "core"}) {
        const double save = figure(std::string("BM_SaveOrder/") + db);
        const double revise = figure(std::string("BM_ReviseOrder/") + db);
        std::printf("%s: save %.3f ms (%.2fx raw %.3f ms), revise %.3f ms (%.2fx raw)\n", db, save, raw > 0 ? save / raw : 0.0,
                    raw, revise, raw > 0 ? revise / raw : 0.0);
        // Either limit alone is enough to miss the goal: 12 ms against a raw 5 ms fails on the
        // ratio of 2.4, and 17 ms against 10 ms fails on the 15 ms. A figure that did not run is 0
        // and reports nothing.
        if (save > 15.0 || (raw > 0 && save > 2 * raw)) std::printf("goal missed: %s save <= 15 ms and <= 2x raw\n", db);
        if (revise > 15.0 || (raw > 0 && revise > 2 * raw)) std::printf("goal missed: %s revise <= 15 ms and <= 2x raw\n", db);
    }
    if (const double unsynced = figure("BM_SaveOrderWithoutFsync"); unsynced > 0) {
        std::printf("core: save without fsync %.3f ms (%.2fx raw)\n", unsynced, raw > 0 ? unsynced / raw : 0.0);
        if (unsynced > 15.0) std::printf("goal missed: core save without fsync <= 15 ms\n");
    }
    if (const auto ratios = bench::pairedRatios().find("save_beside_floor/core"); ratios != bench::pairedRatios().end()) {
        // Per run the save's time is its ratio times the floor's.
        const std::vector<double>& floors = bench::pairedRatios()["save_beside_floor/core bare_ms"];
        // Multiplied run by run before the middle is taken, as the middle ratio and the middle
        // floor may come from different runs. A ratio of 1.2 on a floor of 10 ms gives a save of
        // 12 ms.
        std::vector<double> saves;
        for (std::size_t run = 0; run < ratios->second.size() && run < floors.size(); ++run) {
            saves.push_back(ratios->second[run] * floors[run]);
        }
        std::printf("core: save %.3f ms beside its floor %.3f ms (the same rows written bare on the same history), "
                    "%.2fx (goal <= 1.3x)\n",
                    bench::middleOf(saves), bench::middleOf(floors), bench::middleOf(ratios->second));
    }
    if (g_saveStatements > 0) {
        // The lower bound of 1 keeps the division valid if the floor's count is 0.
        std::printf("core: save %d statements beside its floor's %d, %.2fx (goal <= 1.3x)\n", g_saveStatements,
                    g_floorStatements, static_cast<double>(g_saveStatements) / std::max(1, g_floorStatements));
    }
    if (const double shortHistory = figure("BM_SaveOrderWithHistory/short"); shortHistory > 0) {
        const double longHistory = figure("BM_SaveOrderWithHistory/long");
        // A ratio near 1 means the cost of a save does not depend on the length of the ledger:
        // 10.0 ms and 10.8 ms give 1.08x, which is within the goal.
        std::printf("core: save with %d ledger rows of the customer %.3f ms, with %d rows %.3f ms: last/first %.2fx "
                    "(goal <= 1.1x)\n",
                    kShortHistory, shortHistory, kLongHistory, longHistory, longHistory / shortHistory);
    }
    const double first = figure("BM_PaymentStepFirstBuild");
    const double rebuild = figure("BM_PaymentStepRebuild");
    std::printf("payment step: first build %.3f ms, rebuild %.3f ms, bare payment read %.3f ms\n", first, rebuild,
                figure("BM_PaymentInfoBare"));
    // The first build and the rebuild have separate limits, as the rebuild happens at every typed
    // character.
    if (first > 50.0) std::printf("goal missed: payment step first build <= 50 ms\n");
    if (rebuild > 16.0) std::printf("goal missed: payment step rebuild <= 16 ms\n");
    std::printf("goals: a save <= 15 ms excluding fsync and <= 2x raw; first build <= 50 ms; rebuild <= 16 ms\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Chosen before the application object exists, so the views can be shown on a machine without
    // a display. A platform set from outside stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Both maps hold open databases and outlive the main function, so they are emptied here while
    // the application object is still there.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {
        korvala::shops().clear();
        korvala::historyShops().clear();
    });
    return 0;
}
