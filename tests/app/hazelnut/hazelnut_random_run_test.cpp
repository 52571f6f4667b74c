/*
 * Drives the repository through 120 seeded pseudo-random writes and, after each one, recomputes
 * escrow weights, warehouse stock and customer balances from the stored rows to compare them with
 * the running figures. Each step picks a customer and a kind of write, takes that customer's open
 * escrows as a snapshot, and sizes the write from it so the request fits what is left. All draws
 * share one generator, so adding, removing or reordering a draw changes every later step. The test
 * runs once per backend, and only the balance check reads different tables for each.
 */
#include "hazelnut_write_fixture.h"

#include <random>

#include "domain/utils/safe_money.h"

namespace korvala::testing {
namespace {

// A season of one warehouse and three producers in a seeded random order: intakes with and
// without offsets, advances, cuts of one escrow and of the pool, direct purchases and returns.
// After every step no kilogram and no kuruş is unaccounted for.
class HazelnutRandomRunTest : public HazelnutWritesTest {
protected:
    // Rounds the draw to two decimals, so 123.456 becomes 123.46; it serves for prices and amounts
    // as well as weights. `from` must not exceed `to`, a precondition of the distribution.
    double kg2(std::mt19937& random, double from, double to) {
        return std::round(std::uniform_real_distribution<double>(from, to)(random) * 100.0) / 100.0;
    }
    // The part of `remaining` to take: all of it, or an amount that leaves at least 0.02 kg.
    double portion(std::mt19937& random, double remaining) {
        // The 0.2 limit keeps the range below in order: at 0.2 it is 0.1 to 0.18, while at 0.11 it
        // would be reversed. Short-circuiting also means a tiny remainder uses up no draw.
        if (remaining < 0.2 || std::bernoulli_distribution(0.3)(random)) return remaining;
        return kg2(random, 0.1, remaining - 0.02);
    }
    QString settlement(std::mt19937& random) {
        static const QStringList types{QStringLiteral("CASH_PAID"), QStringLiteral("OFFSET_DEBT"), QStringLiteral("ACCOUNT_CREDIT")};
        return types[std::uniform_int_distribution<int>(0, 2)(random)];
    }
    // Returns copies, so the references the test takes into this vector stay valid while the
    // repository writes.
    std::vector<CustomerHazelnutEscrowEntity> open(const QString& customerId) {
        std::vector<CustomerHazelnutEscrowEntity> escrows;
        for (const CustomerHazelnutEscrowEntity& e : repository_->getCustomerEscrows(customerId)) {
            // A remainder of 0.001 kg or less is treated as used up, so rounding residue is never
            // picked for a cut or return.
            if (e.remainingKg > 0.001) escrows.push_back(e);
        }
        // Oldest first: the pool cut sums a prefix of this order, and the return takes the last
        // element as the newest.
        std::sort(escrows.begin(), escrows.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
        return escrows;
    }

    void checkKilograms(const std::string& step) {
        for (const SqliteRow& e : database().query(QStringLiteral("SELECT * FROM customer_hazelnut_escrow"))) {
            const QString id = e.textOr(QStringLiteral("id"));
            // TOTAL gives 0.0 where SUM would give NULL, and an aggregate without GROUP BY yields
            // one row even for an escrow with no cuts.
            const double cut = database().queryOne(QStringLiteral("SELECT TOTAL(cut_kg) AS kg FROM hazelnut_price_cuts WHERE escrow_id = ?"), {id})
                                   ->realOr(QStringLiteral("kg"), 0);
            const double returned =
                database().queryOne(QStringLiteral("SELECT TOTAL(quantity_kg) AS kg FROM warehouse_hazelnut_movements "
                                                   "WHERE movement_type = 'RETURN_OUT' AND reference_id = ?"), {id})
                    ->realOr(QStringLiteral("kg"), 0);
            // With 100 kg net, 60 cut, 15 returned and 25 remaining, this is 0. Above zero, weight
            // has vanished; below zero, more was taken than came in.
            const double left = e.realOr(QStringLiteral("net_kg"), 0) - cut - returned - e.realOr(QStringLiteral("remaining_kg"), 0);
            // A closed escrow may have let a crumb of up to 0.01 kg go; nothing else.
            const bool closed = e.textOr(QStringLiteral("status")) == u"closed";
            EXPECT_GE(left, -1e-6) << step << " " << id.toStdString();
            EXPECT_LE(left, closed ? 0.01 + 1e-6 : 1e-6) << step << " " << id.toStdString();
        }
        const double stock = database().queryOne(QStringLiteral("SELECT current_stock_kg FROM warehouses WHERE id = 'w1'"))
                                 ->realOr(QStringLiteral("current_stock_kg"), -1);
        // Every movement type not listed counts as outgoing, so a new incoming type must be added
        // here. An intake of 200 and a return of 50 give 150, and the stock must then be 1150, as
        // the 1000 kg the test opens with is added separately.
        const double moved =
            database().queryOne(QStringLiteral("SELECT TOTAL(CASE WHEN movement_type IN ('ESCROW_IN', 'PURCHASE_IN', 'TRANSFER_IN') "
                                               "THEN quantity_kg ELSE -quantity_kg END) AS kg FROM warehouse_hazelnut_movements "
                                               "WHERE warehouse_id = 'w1'"))
                ->realOr(QStringLiteral("kg"), 0);
        EXPECT_NEAR(stock, 1000 + moved, 1e-6) << step;
    }
    void checkBalances(const std::string& step, const QStringList& customers) {
        for (const QString& id : customers) {
            std::int64_t ledger = 0;
            if (isCore()) {
                // A customer without entries gives a NULL sum, which IFNULL turns into 0. Payments
                // raise the balance and every other entry type lowers it.
                ledger = database().queryInt64(QStringLiteral(
                                                   "SELECT IFNULL(SUM(CASE WHEN entry_type = 'PAYMENT' THEN amount_cents ELSE -amount_cents END), 0) "
                                                   "FROM ledger_entries WHERE customer_id = ?"), {id}).value_or(0);
            } else {
                for (const SqliteRow& row : database().query(
                         QStringLiteral("SELECT type, amount, paid_amount, debt_amount FROM financial_transactions "
                                        "WHERE customer_id = ? AND is_deleted = 0"), {id})) {
                    const QString type = row.textOr(QStringLiteral("type"));
                    if (type == u"payment") {
                        const double paid = row.realOr(QStringLiteral("paid_amount"), 0);
                        // A payment counts by its paid amount when that is positive, otherwise by
                        // `amount`. Converting row by row keeps the sum in whole cents, so the
                        // comparison below needs no tolerance.
                        ledger += SafeMoney::toCents(paid > 0 ? paid : row.realOr(QStringLiteral("amount"), 0));
                    } else {
                        ledger -= SafeMoney::toCents(row.realOr(QStringLiteral("debt_amount"), 0));
                    }
                }
            }
            EXPECT_EQ(balanceCents(id), ledger) << step << " " << id.toStdString();
        }
    }
};

TEST_P(HazelnutRandomRunTest, KilogramsAndKurusAreNeverLost) {
    const QStringList customers{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")};
    for (const QString& id : customers) customer(id, QStringLiteral("Üretici ") + id);
    warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 1000, 50);
    // The fixed seed makes a failing step repeatable with the same standard library; the
    // distributions' algorithms are not fixed by the C++ standard, so another library may produce
    // another run.
    std::mt19937 random(20250910);
    for (int step = 0; step < 120; ++step) {
        const QString customerId = customers[std::uniform_int_distribution<int>(0, 2)(random)];
        const int kind = std::uniform_int_distribution<int>(0, 5)(random);
        std::string name = std::to_string(step) + ":" + std::to_string(kind);
        SCOPED_TRACE(name);
        // Moves time on by a minute so that intakes of different steps get distinct creation
        // times, which the sort in `open` depends on.
        clock_.advanceMilliseconds(60'000);
        const std::vector<CustomerHazelnutEscrowEntity> escrows = open(customerId);
        if (kind == 0) {
            CustomerHazelnutEscrowEntity e;
            e.customerId = customerId;
            e.warehouseId = QStringLiteral("w1");
            e.netKg = kg2(random, 20, 400);
            e.grossKg = e.netKg;
            e.rendiment = std::round(std::uniform_real_distribution<double>(48, 60)(random) * 10) / 10;
            e.createdAt = clock_.now();
            e.updatedAt = clock_.now();
            repository_->addEscrowWithAdvanceSettlement(e, std::bernoulli_distribution(0.6)(random), kg2(random, 80, 120));
        } else if (kind == 1) {
            HazelnutAdvanceRequest a;
            a.amount = MoneyCents(SafeMoney::toCents(kg2(random, 100, 3000)));
            a.customerId = customerId;
            a.customerName = QStringLiteral("Üretici");
            a.paymentMethod = QStringLiteral("bank");
            repository_->recordAdvancePayment(a);
        } else if (kind == 2 && !escrows.empty()) {
            // The non-empty check in the branch condition is essential: on an empty list, `size()
            // - 1` would wrap around to a huge index.
            const CustomerHazelnutEscrowEntity& e = escrows[std::uniform_int_distribution<std::size_t>(0, escrows.size() - 1)(random)];
            EscrowPriceCutRequest r;
            r.escrowId = e.id;
            r.customerName = QStringLiteral("Üretici");
            r.settlementType = settlement(random);
            r.basePrice50 = kg2(random, 60, 130);
            r.cutKg = portion(random, e.remainingKg);
            r.stopajRate = 2;
            r.borsaRate = 0.2;
            repository_->cutEscrowPrice(r);
        } else if (kind == 3 && !escrows.empty()) {
            // The pool up to somewhere inside one of its escrows, leaving none a crumb.
            const std::size_t upTo = std::uniform_int_distribution<std::size_t>(0, escrows.size() - 1)(random);
            double kg = 0;
            // Takes the older escrows whole and then part of the next: with 100, 50 and 80 kg
            // open, `upTo` 1 and a portion of 20, the request is 120 kg.
            for (std::size_t i = 0; i < upTo; ++i) kg += escrows[i].remainingKg;
            kg += portion(random, escrows[upTo].remainingKg);
            BulkPriceCutRequest r;
            r.customerId = customerId;
            r.customerName = QStringLiteral("Üretici");
            r.settlementType = settlement(random);
            r.basePrice50 = kg2(random, 60, 130);
            // Removes the binary noise that adding several doubles leaves behind.
            r.requestedKg = std::round(kg * 100) / 100;
            r.stopajRate = 2;
            r.borsaRate = 0.2;
            repository_->cutBulkEscrowPrice(r);
        } else if (kind == 4) {
            DirectPurchaseRequest r;
            r.customerId = customerId;
            r.customerName = QStringLiteral("Üretici");
            r.warehouseId = QStringLiteral("w1");
            r.grossKg = kg2(random, 20, 300);
            r.rendiment = 52;
            r.basePrice50 = kg2(random, 60, 130);
            r.settlementType = settlement(random);
            repository_->recordDirectPurchase(r);
        } else if (kind == 5 && !escrows.empty()) {
            const CustomerHazelnutEscrowEntity& e = escrows.back();
            repository_->returnEscrowBatch(e.id, QStringLiteral("iade"), portion(random, e.remainingKg));
        }
        // Also runs when a cut or return was skipped because the customer had no open escrow.
        checkKilograms(name);
        checkBalances(name, customers);
        // Stops at the first broken step, since later ones would only repeat the same discrepancy.
        if (::testing::Test::HasFailure()) break;
    }
    // The run went through every kind of write, offsets included.
    EXPECT_GT(count(QStringLiteral("hazelnut_price_cuts"), QStringLiteral("notes LIKE 'Kantar%'")), 3);
    // Direct purchases are recorded in the price cut table too, told apart by this flag. At least
    // four are needed, so a run that rarely reached this branch cannot pass.
    EXPECT_GT(count(QStringLiteral("hazelnut_price_cuts"), QStringLiteral("is_direct_purchase = 1")), 3);
    EXPECT_GT(count(QStringLiteral("warehouse_hazelnut_movements"), QStringLiteral("movement_type = 'RETURN_OUT'")), 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, HazelnutRandomRunTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
