// A cut of one escrow settled against debt over two open advances, an intake whose delivery
// pays three advances back, and a pooled cut over 200 escrows, on a legacy and a core file; each
// beside bare sqlite3 writing the same rows in one transaction on the same file. Writes run with
// synchronous=OFF on both sides, so the figures leave the fsync wait out. Prints the ratios, and
// the floor of any write the cloud must learn of: the bare statements with each outbox row queued
// the way the outbox itself must (the cursor's base revision, the look for the entity's pending
// row, the row; on a core file the same change's pending event too), and on a core file each
// ledger payment's balance summed from the ledger and kept on the customer.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_hazelnut_shop.h"
#include "bench_median_reporter.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"
#include "platform/uuid.h"

namespace korvala {
namespace {

// The producer's ledger: two large advances, then sales and collections.
constexpr int kLedgerRows = 2'000;
// Sets the rows pool() writes, the weight pooledCut() asks for and the row count the repository
// benchmark checks. The 200 in the benchmark names and in the error text is separate and must be
// changed by hand.
constexpr int kPoolEscrows = 200;

// The shop that the repository and the bare statements share for one kind of file. It adds a plain
// outbox table for the bare side and one escrow of 1e9 kg, which at 10 kg a cut does not run out
// in a benchmark. The serial number keeps the customers and escrows made for each round apart.
struct CutShop : bench::HazelnutShop {
    int serial = 0;

    explicit CutShop(bool core_) : HazelnutShop(core_, {"producer", "deliverer", "pooler"}, kLedgerRows) {
        sqlite3_exec(raw,
                     "CREATE TABLE IF NOT EXISTS bare_outbox (id INTEGER PRIMARY KEY, entity_type TEXT, entity_id TEXT, "
                     "payload TEXT)",
                     nullptr, nullptr, nullptr);
        // The escrow every single cut takes 10 kg of.
        sqlite3_exec(raw,
                     "INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, gross_kg, sack_count, tare_kg, net_kg, "
                     "rendiment, remaining_kg, status, created_at, updated_at) VALUES ('big', 'producer', 'w1', 1e9, 0, 0, 1e9, "
                     "52, 1e9, 'active', '2025-06-01T08:00:00.000', '2025-06-01T08:00:00.000')",
                     nullptr, nullptr, nullptr);
    }

    // The text may hold several statements separated by semicolons; sqlite3_exec runs them in
    // turn, which drain() relies on.
    void exec(const std::string& sql) { sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr); }
    // What a sync pass leaves between two writes of an online shop: nothing pending.
    void drain() {
        // Clears the real outbox and the bare one together, because both kinds of benchmark run on
        // this file. Rows left over would make the tables grow from round to round and later
        // rounds would measure a different file.
        exec("DELETE FROM sync_outbox_v4; DELETE FROM bare_outbox;");
        // The events table is touched on a core file alone.
        if (isCore) exec("DELETE FROM sync_events;");
    }
    // A new deliverer with three advances of 100 lira, written by the repository like the till
    // does; every intake meets the same short ledger.
    std::string threeAdvances() {
        // A new customer in each round, because the advances of the previous one have already been
        // paid back. The returned id tells the caller whom to deliver for.
        const std::string customer = "deliverer" + std::to_string(serial++);
        // The two files store customers differently: the core row takes an integer time and no
        // created_at, the legacy row takes two text times.
        exec(isCore ? "INSERT INTO customers (id, name, updated_at) VALUES ('" + customer + "', 'Hüseyin Çelik', 0)"
                    : "INSERT INTO customers (id, name, created_at, updated_at) VALUES ('" + customer +
                          "', 'Hüseyin Çelik', '2025-06-01T08:00:00.000', '2025-06-01T08:00:00.000')");
        for (int i = 0; i < 3; ++i) {
            HazelnutAdvanceRequest a;
            // The amount is in cents, so 10'000 is 100 lira and the three advances come to 30'000,
            // the offset the intake benchmark expects.
            a.amount = MoneyCents(10'000);
            a.customerId = QString::fromStdString(customer);
            a.customerName = QStringLiteral("Hüseyin Çelik");
            a.paymentMethod = QStringLiteral("bank");
            repository->recordAdvancePayment(a);
        }
        // The advances are preparation, so whatever they queued is removed before the timed intake
        // begins.
        drain();
        return customer;
    }
    // The pooler's 200 open escrows of 10 kg, oldest first.
    void pool() {
        // One transaction for all the inserts; without it each of the 200 would commit on its own
        // and the untimed preparation would take far longer.
        exec("BEGIN");
        for (int i = 0; i < kPoolEscrows; ++i) {
            // An id looks like p3-17: the pool's serial, then the position. The rendiment runs
            // from 48 to 57. Minutes run from 10 to 59, so they stay two digits wide and compare
            // correctly as text; four escrows share each minute.
            exec("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, gross_kg, sack_count, tare_kg, net_kg, "
                 "rendiment, remaining_kg, status, created_at, updated_at) VALUES ('p" +
                 std::to_string(serial) + "-" + std::to_string(i) + "', 'pooler', 'w1', 10, 0, 0, 10, " + std::to_string(48 + i % 10) +
                 ", 10, 'active', '2025-06-02T08:" + std::to_string(10 + i % 50) + ":00.000', '2025-06-02T08:00:00.000')");
        }
        exec("COMMIT");
        // Raised after the loop, so that one pool shares one number and the next pool cannot
        // repeat its ids.
        ++serial;
        drain();
    }
};

// Returns the holder itself, not the shop, so that shop() can fill it and main can reset it. The
// two files are kept apart and neither is created until asked for.
std::unique_ptr<CutShop>& slot(bool isCore) {
    static std::unique_ptr<CutShop> legacy;
    static std::unique_ptr<CutShop> coreShop;
    return isCore ? coreShop : legacy;
}
// Makes the file on the first call. The benchmarks call this before their loops, so the setup is
// never timed, and later benchmarks on the same kind of file continue with the rows earlier ones
// left.
CutShop& shop(bool isCore) {
    std::unique_ptr<CutShop>& s = slot(isCore);
    if (!s) s = std::make_unique<CutShop>(isCore);
    return *s;
}

// The connection and the benchmark state together, so that a statement that fails to compile is
// reported on the run that needed it.
struct Bare {
    sqlite3* db;
    benchmark::State& state;
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        // On failure the run is marked with SQLite's message and null is returned. Callers test
        // for null and leave before their loop, so nothing is timed with a statement missing.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            state.SkipWithError((std::string("prepare: ") + sqlite3_errmsg(db)).c_str());
        }
        return statement;
    }
};

// The caller binds the parameters first. Each column of each row is fetched as text, because
// stepping alone would leave out the cost of getting the values out.
int readAll(sqlite3_stmt* statement) {
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        ++rows;
    }
    // Resetting makes the statement ready for the next round; its bindings stay until they are
    // overwritten.
    sqlite3_reset(statement);
    return rows;
}
// Runs a prepared statement to its end with one or two text parameters. Rows it may return are
// stepped over without reading their columns, so it serves lookups as well as writes.
void run(sqlite3_stmt* statement, const std::string& a, const std::string& b = {}) {
    sqlite3_bind_text(statement, 1, a.c_str(), -1, SQLITE_TRANSIENT);
    // The count is the highest parameter number, not the number of uses: an insert that uses ?1
    // and ?2 twice each still reports 2. Statements with ?1 alone skip the second value.
    if (sqlite3_bind_parameter_count(statement) > 1) sqlite3_bind_text(statement, 2, b.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    // Without the reset the next bind on this statement would be refused, since SQLite does not
    // rebind a statement that has been stepped and not reset.
    sqlite3_reset(statement);
}

// The ledger read a settlement makes: the producer's rows (advances and debt).
std::string ledgerSql(bool isCore) {
    // Both forms take the customer as ?1, so callers need not know the file. The core ledger holds
    // one amount in cents, while the legacy table holds several amounts and has deleted rows to
    // leave out.
    return isCore ? "SELECT id, entry_type, amount_cents, description, created_at FROM ledger_entries WHERE customer_id = ?1 "
                    "ORDER BY created_at ASC"
                  : "SELECT id, type, amount, paid_amount, debt_amount, description, metadata, created_at FROM "
                    "financial_transactions WHERE customer_id = ?1 AND is_deleted = 0 ORDER BY created_at ASC";
}
// Both forms take the payment id as ?1 and the customer as ?2. The legacy row stores each amount
// twice, as 1 lira and as 100 minor units. The amount is the same for each payment, since the cost
// of the write is what counts here.
std::string paymentSql(bool isCore) {
    return isCore ? "INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, description, "
                    "created_at) VALUES (?1, ?2, 'PAYMENT', 100, 0, 'Fındık Fiyat Kesimi', 0)"
                  : "INSERT INTO financial_transactions (id, customer_id, type, amount, amount_minor, paid_amount, "
                    "paid_amount_minor, description, metadata, created_at, logical_clock, device_id, is_synced) VALUES (?1, ?2, "
                    "'payment', 1, 100, 1, 100, 'Fındık Fiyat Kesimi', '{}', '2025-06-01T08:00:00.000', 1, 'local-device', 0)";
}
// Just the cut id and the escrow id vary. The constants follow from one another: 100 x 52 / 50
// gives the price 104, 10 kg make 1040, and 2 percent less leaves 1019.2.
const char* kCutSql =
    "INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, rendiment, base_price_50, effective_price, "
    "gross_amount, total_amount, settlement_type, created_at) VALUES (?1, ?2, 'producer', 10, 52, 100, 104, 1040, 1019.2, "
    "'OFFSET_DEBT', '2025-06-01T08:00:00.000')";
// The parameters are numbered so that the id stays ?1 although the time comes first in the text;
// run() can then pass id and time in its usual order.
const char* kEscrowUpdateSql =
    "UPDATE customer_hazelnut_escrow SET remaining_kg = remaining_kg - 10, status = 'partially_cut', updated_at = ?2 WHERE id = ?1";
const char* kOutboxSql = "INSERT INTO bare_outbox (entity_type, entity_id, payload) VALUES ('row', ?1, ?2)";
// The same 600 bytes go into each queued row, in the plain table and in the real outbox, so the
// two bare variants differ in their statements and not in payload size.
const std::string kPayload(600, 'x');

// One row for the cloud: into the bare table, or (the floor) through the real outbox tables.
class Queue {
public:
    // Prepares what the chosen mode needs and leaves the other pointers null: one insert for the
    // plain mode, three more statements for the floor, and two on top of those for the floor on a
    // core file.
    Queue(Bare& bare, bool isCore, bool isFloor) : isFloor_(isFloor), isCore_(isCore) {
        plain_ = bare.prepare(kOutboxSql);
        if (!isFloor) return;
        cursor_ = bare.prepare("SELECT cursor FROM sync_cursor_v4 WHERE key = 'global'");
        // The lookup the floor pays for before each insert: is a change of this entity already
        // waiting?
        pending_ = bare.prepare(
            "SELECT id FROM sync_outbox_v4 WHERE entity_type = 'row' AND entity_id = ?1 AND state = 'PENDING' ORDER BY id DESC LIMIT 1");
        insert_ = bare.prepare(
            "INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, base_revision, state, attempts, "
            "created_at) VALUES (?1, 'row', ?2, 'UPSERT', ?3, 0, 'PENDING', 0, '2025-06-01T08:00:00.000Z')");
        if (!isCore) return;
        pendingEvent_ =
            bare.prepare("SELECT event_id FROM sync_events WHERE entity_type = 'row' AND entity_id = ?1 AND sync_state = 'PENDING'");
        event_ = bare.prepare(
            "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, client_timestamp, "
            "sync_state) VALUES (?1, 'row', ?2, 'UPSERT', ?3, 0, 1748764800000, 'PENDING')");
    }
    ~Queue() {
        // Finalizing a null pointer does nothing in SQLite, so the statements that were not
        // prepared need no check. The shop outlives this object, so the connection is still open
        // here.
        for (sqlite3_stmt* statement : {plain_, cursor_, pending_, insert_, pendingEvent_, event_}) sqlite3_finalize(statement);
    }
    // Follows the same conditions as the constructor: a null pointer counts as a failure just when
    // the mode needed that statement. Change the two together.
    bool ready() const { return plain_ && (!isFloor_ || (cursor_ && pending_ && insert_ && (!isCore_ || (pendingEvent_ && event_)))); }
    // Each entity queued once, as the writes being measured queue theirs.
    void add(const std::string& entity) {
        // Plain mode writes one row and stops, with no lookup and no new id.
        if (!isFloor_) {
            run(plain_, entity, kPayload);
            return;
        }
        // Callers pass the same id several times in one transaction. The running number turns them
        // into id#0, id#1 and so on, so the pending lookup finds nothing and each call goes on to
        // insert a full row.
        const std::string queued = entity + "#" + std::to_string(serial_++);
        // The cursor is read for its cost; the value is dropped and the inserts store 0 as the
        // base revision.
        benchmark::DoNotOptimize(readAll(cursor_));
        run(pending_, queued);
        // The mutation and the event below each get their own new uuid, and making it is part of
        // the floor's time.
        bind(insert_, uuidV4().toStdString(), queued);
        if (!isCore_) return;
        run(pendingEvent_, queued);
        bind(event_, uuidV4().toStdString(), queued);
    }

private:
    // Fills the three parameters that the outbox insert and the event insert have in common, in
    // the same order, so one helper serves both.
    static void bind(sqlite3_stmt* statement, const std::string& id, const std::string& entity) {
        sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, entity.c_str(), -1, SQLITE_TRANSIENT);
        // The payload is a constant that lives as long as the program, so SQLite may use it in
        // place. The two ids above come from strings that may be gone sooner and are copied.
        sqlite3_bind_text(statement, 3, kPayload.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
    }
    bool isFloor_;
    bool isCore_;
    // Counts on over all rounds of a benchmark, so a queued name is not used twice by the same
    // queue.
    long serial_ = 0;
    sqlite3_stmt* plain_ = nullptr;
    sqlite3_stmt* cursor_ = nullptr;
    sqlite3_stmt* pending_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* pendingEvent_ = nullptr;
    sqlite3_stmt* event_ = nullptr;
};

// The customer's balance after a ledger payment on a core file: the signed sum of the ledger,
// written to the customer's row. Nothing on a legacy file, whose triggers keep it.
class Balance {
public:
    // Works only for the floor on a core file. In the other modes nothing is prepared and keep()
    // returns at once, so the benchmarks can call it without asking which mode they are in.
    Balance(Bare& bare, bool isCore, bool isFloor) : isOn_(isCore && isFloor) {
        if (!isOn_) return;
        // Debts and sales count as negative, payments and collections as positive, and other entry
        // types as 0. A sale of 500 and a payment of 100 give -400. COALESCE turns the null sum of
        // an empty ledger into 0.
        sum_ = bare.prepare(
            "SELECT COALESCE(SUM(amount_cents * CASE WHEN entry_type IN ('DEBIT', 'DEBITSALE', 'DEBT', 'MANUALDEBT', 'SALE', "
            "'DEBITADJUSTMENT') THEN -1 WHEN entry_type IN ('COLLECTION', 'PAYMENT', 'CREDITCOLLECTION', 'CREDITADJUSTMENT', "
            "'CANCELLATION', 'REFUND', 'CREDITREFUND') THEN 1 ELSE 0 END), 0) FROM ledger_entries WHERE customer_id = ?1");
        keep_ = bare.prepare("UPDATE customers SET balance_cents = ?2, updated_at = 1748764800000 WHERE id = ?1");
    }
    ~Balance() {
        sqlite3_finalize(sum_);
        sqlite3_finalize(keep_);
    }
    // When switched off there is nothing to wait for, so it reports ready with both pointers null.
    bool ready() const { return !isOn_ || (sum_ && keep_); }
    // Call it after the payment has been inserted and inside the same transaction; the sum then
    // includes that payment. Called earlier, it would store the balance from before it. The cost
    // grows with the length of the customer's ledger.
    void keep(const std::string& customer) {
        if (!isOn_) return;
        sqlite3_bind_text(sum_, 1, customer.c_str(), -1, SQLITE_TRANSIENT);
        // The value is copied out before the reset, because the column can be read only while the
        // statement stands on its row.
        const std::int64_t balance = sqlite3_step(sum_) == SQLITE_ROW ? sqlite3_column_int64(sum_, 0) : 0;
        sqlite3_reset(sum_);
        sqlite3_bind_text(keep_, 1, customer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(keep_, 2, balance);
        while (sqlite3_step(keep_) == SQLITE_ROW) {
        }
        sqlite3_reset(keep_);
    }

private:
    bool isOn_;
    sqlite3_stmt* sum_ = nullptr;
    sqlite3_stmt* keep_ = nullptr;
};

// The request names the escrow and leaves the customer id unset. It takes 10 kg at a base price of
// 100, the weight and price that the constants in kCutSql use.
EscrowPriceCutRequest singleCut() {
    EscrowPriceCutRequest r;
    r.escrowId = QStringLiteral("big");
    r.customerName = QStringLiteral("Hüseyin Çelik");
    r.settlementType = QStringLiteral("OFFSET_DEBT");
    r.basePrice50 = 100;
    r.cutKg = 10;
    r.stopajRate = 2;
    r.borsaRate = 0.2;
    return r;
}

// The outbox is emptied with the clock stopped, so each cut starts with nothing pending and the
// cleaning is not counted. Building the request is counted, as it happens inside the timed call.
void BM_Repository_SingleCut(benchmark::State& state, bool isCore) {
    CutShop& s = shop(isCore);
    for (auto _ : state) {
        state.PauseTiming();
        s.drain();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.repository->cutEscrowPrice(singleCut()).id);
    }
}

// The cut's statements by hand: the escrow, the producer's ledger and balance, the payment, the
// row and four outbox rows.
void BM_BareSql_SingleCut(benchmark::State& state, bool isCore, bool isFloor) {
    CutShop& s = shop(isCore);
    Bare bare{s.raw, state};
    sqlite3_stmt* escrow = bare.prepare("SELECT * FROM customer_hazelnut_escrow WHERE id = ?1");
    sqlite3_stmt* ledger = bare.prepare(ledgerSql(isCore));
    sqlite3_stmt* balance = bare.prepare("SELECT * FROM customers WHERE id = ?1");
    sqlite3_stmt* update = bare.prepare(kEscrowUpdateSql);
    sqlite3_stmt* payment = bare.prepare(paymentSql(isCore));
    sqlite3_stmt* cut = bare.prepare(kCutSql);
    Queue outbox(bare, isCore, isFloor);
    Balance kept(bare, isCore, isFloor);
    // A statement that failed has already marked the run as skipped, so returning here is enough
    // to end it.
    if (!escrow || !ledger || !balance || !update || !payment || !cut || !outbox.ready() || !kept.ready()) return;
    for (auto _ : state) {
        state.PauseTiming();
        s.drain();
        state.ResumeTiming();
        // One uuid serves the whole round: as it stands for the cut, and with the prefix pay for
        // the payment.
        const std::string id = uuidV4().toStdString();
        // Takes the write lock at the start, before the reads, so the transaction need not upgrade
        // from a read lock halfway through.
        sqlite3_exec(s.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        run(escrow, "big");
        // The ledger is read row by row with its columns, unlike the single-row lookups that go
        // through run(). It has at least the payments of earlier rounds on top of what the shop
        // started with, as each round adds one.
        sqlite3_bind_text(ledger, 1, "producer", -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(readAll(ledger));
        run(balance, "producer");
        run(update, "big", "2025-06-01T08:00:00.000");
        run(payment, "pay" + id, "producer");
        // Placed straight after the payment, whose amount the sum has to include.
        kept.keep("producer");
        run(cut, id, "big");
        for (int i = 0; i < 4; ++i) outbox.add(id);
        sqlite3_exec(s.raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* statement : {escrow, ledger, balance, update, payment, cut}) sqlite3_finalize(statement);
}

// Gross and net are equal and there are no sacks. At a rendiment of 50 the base price applies
// unchanged, so with a price of 100 lira one kilogram covers one advance of 100 lira. The receipt
// number is made from the customer id, which is new in each round.
CustomerHazelnutEscrowEntity delivery(const std::string& customer) {
    CustomerHazelnutEscrowEntity e;
    e.customerId = QString::fromStdString(customer);
    e.warehouseId = QStringLiteral("w1");
    e.receiptNo = QStringLiteral("K-") + QString::fromStdString(customer);
    e.grossKg = 500;
    e.netKg = 500;
    e.rendiment = 50;
    e.createdAt = SystemClock::instance().now();
    e.updatedAt = e.createdAt;
    return e;
}

// The advances are paid before the timed part: three of 100 lira, each paid back by 1 kg.
void BM_Repository_IntakeOffsettingThree(benchmark::State& state, bool isCore) {
    CutShop& s = shop(isCore);
    for (auto _ : state) {
        state.PauseTiming();
        // Runs with the clock stopped, because writing three advances would otherwise be counted
        // as part of the intake.
        const std::string customer = s.threeAdvances();
        state.ResumeTiming();
        const EscrowAdvanceSettlementResult result =
            s.repository->addEscrowWithAdvanceSettlement(delivery(customer), true, 100.0);
        // Three advances of 10'000 cents must all be paid back. The check guards the meaning of
        // the figure: an intake that offset fewer would do less work and look faster than it is.
        if (result.offsetAmount != MoneyCents(30'000)) state.SkipWithError("three advances offset expected");
    }
}

// The intake by hand: stock, escrow and its movement first, then the reading of the ledger, then a
// payment and a cut for each of the three advances. All of it is one transaction, compared with
// the repository's intake on the same file.
void BM_BareSql_IntakeOffsettingThree(benchmark::State& state, bool isCore, bool isFloor) {
    CutShop& s = shop(isCore);
    Bare bare{s.raw, state};
    sqlite3_stmt* warehouse = bare.prepare("SELECT * FROM warehouses WHERE id = ?1");
    sqlite3_stmt* stock =
        bare.prepare("UPDATE warehouses SET current_stock_kg = current_stock_kg + 500, updated_at = ?2 WHERE id = ?1");
    // The id is used for the receipt number as well, so two parameters fill the whole row.
    sqlite3_stmt* escrow = bare.prepare(
        "INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, receipt_no, gross_kg, sack_count, tare_kg, net_kg, "
        "rendiment, remaining_kg, status, created_at, updated_at) VALUES (?1, 'deliverer', 'w1', ?1, 500, 0, 0, 500, 50, 500, "
        "'active', ?2, ?2)");
    // The movement's own id, prefixed with m by the caller, is also stored as its reference.
    sqlite3_stmt* movement = bare.prepare(
        "INSERT INTO warehouse_hazelnut_movements (id, warehouse_id, movement_type, quantity_kg, rendiment, balance_kg_after, "
        "average_rendiment_after, reference_id, description, created_at) VALUES (?1, 'w1', 'ESCROW_IN', 500, 50, 0, 50, ?1, "
        "'Müşteri Emanet Kabulü', ?2)");
    sqlite3_stmt* ledger = bare.prepare(ledgerSql(isCore));
    sqlite3_stmt* balance = bare.prepare("SELECT * FROM customers WHERE id = ?1");
    // One kilogram for each advance, so the 500 kg escrow goes to 499, 498 and 497 within a round.
    sqlite3_stmt* update = bare.prepare(
        "UPDATE customer_hazelnut_escrow SET remaining_kg = remaining_kg - 1, status = 'partially_cut', updated_at = ?2 WHERE id = ?1");
    sqlite3_stmt* payment = bare.prepare(paymentSql(isCore));
    sqlite3_stmt* cut = bare.prepare(kCutSql);
    Queue outbox(bare, isCore, isFloor);
    Balance kept(bare, isCore, isFloor);
    if (!warehouse || !stock || !escrow || !movement || !ledger || !balance || !update || !payment || !cut || !outbox.ready() ||
        !kept.ready()) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string customer = s.threeAdvances();
        state.ResumeTiming();
        const std::string id = uuidV4().toStdString();
        const std::string now = "2025-06-01T08:00:00.000";
        sqlite3_exec(s.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        run(warehouse, "w1");
        run(stock, "w1", now);
        run(escrow, id, now);
        run(movement, "m" + id, now);
        // Copied by SQLite, as the customer's name is a local string of this round.
        sqlite3_bind_text(ledger, 1, customer.c_str(), -1, SQLITE_TRANSIENT);
        benchmark::DoNotOptimize(readAll(ledger));
        run(balance, customer);
        // The position is put into the payment and cut ids, since all three pairs in a round share
        // one uuid. On the core floor the balance is summed three times, once after each payment.
        for (int i = 0; i < 3; ++i) {
            run(update, id, now);
            run(payment, "pay" + std::to_string(i) + id, customer);
            kept.keep(customer);
            run(cut, "cut" + std::to_string(i) + id, id);
        }
        // Nine rows are queued under one id; the floor's queue numbers them itself, so they count
        // as nine separate entities.
        for (int i = 0; i < 9; ++i) outbox.add(id);
        sqlite3_exec(s.raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* statement : {warehouse, stock, escrow, movement, ledger, balance, update, payment, cut}) {
        sqlite3_finalize(statement);
    }
}

// Asks for 2000 kg, exactly what 200 escrows of 10 kg hold, so the cut has to use up the whole
// pool.
BulkPriceCutRequest pooledCut() {
    BulkPriceCutRequest r;
    r.customerId = QStringLiteral("pooler");
    r.customerName = QStringLiteral("Hüseyin Çelik");
    r.settlementType = QStringLiteral("CASH_PAID");
    r.basePrice50 = 100;
    r.requestedKg = kPoolEscrows * 10;
    r.stopajRate = 2;
    r.borsaRate = 0.2;
    return r;
}

void BM_Repository_PooledCut200(benchmark::State& state, bool isCore) {
    CutShop& s = shop(isCore);
    for (auto _ : state) {
        state.PauseTiming();
        // Fills a new pool with the clock stopped. The cut of the round before has emptied its
        // own, so the next cut meets 200 open escrows again.
        s.pool();
        state.ResumeTiming();
        const BulkPriceCutResult result = s.repository->cutBulkEscrowPrice(pooledCut());
        // One cut row for each escrow is expected. Another number would mean the round did not
        // work on the pool it is meant to measure.
        if (result.priceCuts.size() != kPoolEscrows) state.SkipWithError("200 rows expected");
    }
}

void BM_BareSql_PooledCut200(benchmark::State& state, bool isCore, bool isFloor) {
    CutShop& s = shop(isCore);
    Bare bare{s.raw, state};
    // The limit of 0.001 kg leaves out the escrows closed in earlier rounds, which stay in the
    // table with 0 kg remaining.
    sqlite3_stmt* escrows = bare.prepare(
        "SELECT e.*, w.name FROM customer_hazelnut_escrow e LEFT JOIN warehouses w ON w.id = e.warehouse_id "
        "WHERE e.customer_id = ?1 AND e.remaining_kg > 0.001 ORDER BY e.created_at ASC");
    sqlite3_stmt* ledger = bare.prepare(ledgerSql(isCore));
    sqlite3_stmt* balance = bare.prepare("SELECT * FROM customers WHERE id = ?1");
    sqlite3_stmt* update = bare.prepare(
        "UPDATE customer_hazelnut_escrow SET remaining_kg = 0, status = 'closed', updated_at = ?2 WHERE id = ?1");
    sqlite3_stmt* cut = bare.prepare(kCutSql);
    // Both forms take the id as ?1 and the description as ?2; the core file wants cents and
    // integer times, the legacy file an amount in lira and a text time.
    sqlite3_stmt* cash = bare.prepare(
        isCore ? "INSERT INTO cash_expenses (id, amount_cents, category, description, expense_date, created_at) VALUES (?1, 100, "
                 "'Fındık Alımı', ?2, 0, 0)"
               : "INSERT INTO cash_expenses (id, amount, category, description, created_at, is_deleted) VALUES (?1, 1, "
                 "'Fındık Alımı', ?2, '2025-06-01T08:00:00.000', 0)");
    Queue outbox(bare, isCore, isFloor);
    // No Balance here: the cut is paid in cash, so no ledger payment is written and no balance
    // changes.
    if (!escrows || !ledger || !balance || !update || !cut || !cash || !outbox.ready()) return;
    for (auto _ : state) {
        state.PauseTiming();
        s.pool();
        state.ResumeTiming();
        const std::string batch = uuidV4().toStdString();
        sqlite3_exec(s.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // The ids are gathered first and the query is reset before anything is written. The
        // updates change remaining_kg, the very column the query filters on, so writing during the
        // read could change what it returns.
        std::vector<std::string> ids;
        sqlite3_bind_text(escrows, 1, "pooler", -1, SQLITE_STATIC);
        while (sqlite3_step(escrows) == SQLITE_ROW) {
            // The id is the first column of the escrow table, so it is column 0. The pointer is
            // good only until the next step, hence the copy into a string.
            ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(escrows, 0)));
            for (int c = 1; c < sqlite3_column_count(escrows); ++c) benchmark::DoNotOptimize(sqlite3_column_text(escrows, c));
        }
        sqlite3_reset(escrows);
        sqlite3_bind_text(ledger, 1, "pooler", -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(readAll(ledger));
        run(balance, "pooler");
        // Each escrow costs an update, a cut row and two queued rows. With the cash row's own
        // entry that makes 401 queued rows for 200 escrows.
        for (const std::string& id : ids) {
            run(update, id, "2025-06-01T08:00:00.000");
            // The batch id in front of the escrow id gives each cut its own id and keeps the cuts
            // of one batch recognisable.
            run(cut, batch + id, id);
            outbox.add(id);
            outbox.add(batch + id);
        }
        // One cash row pays for the whole batch, however many escrows it closed.
        run(cash, batch, "Fındık Fiyat Kesimi Nakit Ödeme");
        outbox.add(batch);
        sqlite3_exec(s.raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* statement : {escrows, ledger, balance, update, cut, cash}) sqlite3_finalize(statement);
}

// The first flag chooses the core file and the second the floor. The middle argument becomes the
// end of the name, as in BM_BareSql_SingleCut/legacy_floor, and printRatios builds the same names
// from its word lists.
BENCHMARK_CAPTURE(BM_Repository_SingleCut, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_SingleCut, legacy, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_SingleCut, legacy_floor, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_SingleCut, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_SingleCut, core, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_SingleCut, core_floor, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_IntakeOffsettingThree, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_IntakeOffsettingThree, legacy, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_IntakeOffsettingThree, legacy_floor, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_IntakeOffsettingThree, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_IntakeOffsettingThree, core, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_IntakeOffsettingThree, core_floor, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_PooledCut200, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_PooledCut200, legacy, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_PooledCut200, legacy_floor, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_PooledCut200, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_PooledCut200, core, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_PooledCut200, core_floor, true, true)->Unit(benchmark::kMillisecond);

void printRatios() {
    const auto& figures = bench::medians();
    // A new write needs its name here as well as its registrations, or it will run without a ratio
    // being printed.
    for (const char* write : {"SingleCut", "IntakeOffsettingThree", "PooledCut200"}) {
        for (const char* file : {"legacy", "core"}) {
            const auto repository = figures.find(std::string("BM_Repository_") + write + "/" + file);
            const auto bare = figures.find(std::string("BM_BareSql_") + write + "/" + file);
            // A filtered run may lack one side; that pair is passed over and the others still
            // print.
            if (repository == figures.end() || bare == figures.end() || bare->second <= 0) continue;
            std::printf("ratio %-22s %-6s repository %.2f ms / bare SQL %.2f ms = %.2f\n", write, file, repository->second,
                        bare->second, repository->second / bare->second);
            const auto floor = figures.find(std::string("BM_BareSql_") + write + "/" + file + "_floor");
            if (floor == figures.end()) continue;
            // With 3.0 ms for the repository, 1.5 ms bare and 2.0 ms for the floor, this prints
            // 1.33 times the bare and the repository at 1.50 times the floor. The last number
            // shows what the repository adds beyond the queueing that any such write must do.
            std::printf("floor %-22s %-6s bare SQL queued as the outbox must %.2f ms = %.2f the bare; the repository is %.2f it\n",
                        write, file, floor->second, floor->second / bare->second, repository->second / floor->second);
        }
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The callback resets both holders, so the files can be closed before app goes away. A holder
    // that was never filled is simply left empty.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {
        korvala::slot(false).reset();
        korvala::slot(true).reset();
    });
    return 0;
}
