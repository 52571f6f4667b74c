/*
 * Runs one set of hazelnut reads against two SQLite backends, a legacy file and a core file, and
 * expects the same answers apart from the default warehouse. The fixture opens the repository for
 * the backend under test, helpers insert rows with plain SQL, and seed() combines them into a
 * small story that the cases read back. Because the rows bypass the repositories, broken or
 * orphaned data can be planted too. Further cases use a hand-made customer table without tax
 * columns, and others reach the repositories through the provider container, where caching and
 * invalidation matter.
 */
#include <gtest/gtest.h>

#include "app/core_next/repositories/contract_fixture.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/schema/database_schema_auxiliary.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/hazelnut_providers.h"
#include "platform/state/provider_container.h"

namespace korvala::testing {
namespace {

// The fields are zero-padded, so the order of these texts is also the order in time: at(2, 10) is
// 2025-09-02T10:00:00.000. Rows given the same arguments share one moment, and several cases rely
// on such ties.
QString at(int day, int hour, int minute = 0) {
    return QStringLiteral("2025-09-%1T%2:%3:00.000")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// The same hazelnut rows on a real legacy file and a real core file, read through the
// repository that serves each.
class HazelnutContractTest : public ContractTest {
protected:
    // The base set-up has to come first, because the connection, gateway and clock used here are
    // not created in this class. One pointer type serves both branches since the core repository
    // derives from the legacy one.
    void SetUp() override {
        ContractTest::SetUp();
        if (isCore()) {
            repository_ = std::make_unique<CoreNextHazelnutRepository>(core_->targetDb(), clock_);
        } else {
            repository_ = std::make_unique<SqliteHazelnutRepository>(*gateway_, clock_);
        }
    }
    // The repository goes before the base class tears down what it was built on; the legacy one
    // was handed the gateway by reference.
    void TearDown() override {
        repository_.reset();
        ContractTest::TearDown();
    }

    // The customer tables differ: the core insert names no created_at and writes a numeric
    // updated_at, while the legacy insert writes text timestamps into both columns.
    void customer(const QString& id, const QString& name, const QString& phone) {
        if (isCore()) {
            database().execute(QStringLiteral("INSERT INTO customers (id, name, phone, updated_at) VALUES (?, ?, ?, 0)"),
                               {id, name, phone});
        } else {
            database().execute(QStringLiteral("INSERT INTO customers (id, name, phone, created_at, updated_at) "
                                              "VALUES (?, ?, ?, ?, ?)"),
                               {id, name, phone, at(1, 8), at(1, 8)});
        }
    }
    // Passing 0 for active makes a removed warehouse. Stock and average yield are constants and do
    // not follow the escrows or movements inserted later.
    void warehouse(const QString& id, const QString& name, int active) {
        database().execute(QStringLiteral("INSERT INTO warehouses (id, name, location, capacity_kg, current_stock_kg, "
                                          "average_rendiment, is_active, created_at, updated_at) "
                                          "VALUES (?, ?, 'Giresun', 20000.0, 1500.0, 50.0, ?, ?, ?)"),
                           {id, name, std::int64_t{active}, at(1, 9), at(1, 9)});
    }
    // Gross is derived as net plus the fixed 24 kg tare, so 1000 net is stored as 1024 gross.
    // Nothing ties remainingKg to the cuts, so the caller has to pass a figure that fits them. The
    // ticket number is "EM-" plus the id.
    void escrow(const QString& id, const QString& customerId, const QString& warehouseId, double netKg,
                double remainingKg, const QString& status, const QString& created) {
        database().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, "
                                          "receipt_no, gross_kg, sack_count, tare_kg, net_kg, rendiment, remaining_kg, "
                                          "status, notes, created_by, created_at, updated_at) "
                                          "VALUES (?, ?, ?, ?, ?, 20, 24.0, ?, 52.5, ?, ?, 'kuru', 'u-1', ?, ?)"),
                           {id, customerId, warehouseId, QStringLiteral("EM-") + id, netKg + 24.0, netKg, remainingKg,
                            status, created, created});
    }
    // The amounts follow from a price of 200 × 52.5 / 50 = 210 per kg. Of that, 2 percent is 4.2
    // and 0.2 percent is 0.42, which leaves 205.38. A cut of 200 kg therefore stores 42000 gross,
    // deductions of 840 and 84, and a total of 41076.
    void cut(const QString& id, const QString& escrowId, const QString& customerId, double kg, bool direct,
             const QString& created) {
        database().execute(QStringLiteral("INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, "
                                          "rendiment, base_price_50, effective_price, is_direct_purchase, gross_amount, "
                                          "stopaj_rate, stopaj_amount, borsa_rate, borsa_amount, total_amount, "
                                          "settlement_type, notes, created_at) "
                                          "VALUES (?, ?, ?, ?, 52.5, 200.0, 210.0, ?, ?, 2.0, ?, 0.2, ?, ?, "
                                          "'OFFSET_DEBT', 'kesim', ?)"),
                           {id, escrowId, customerId, kg, std::int64_t{direct ? 1 : 0}, kg * 210.0, kg * 4.2,
                            kg * 0.42, kg * 205.38, created});
    }
    // A missing reference is stored as NULL, not as an empty text. The balance and average after
    // the movement are constants, so they are no running total of the quantities.
    void movement(const QString& id, const QString& warehouseId, const QString& type, double kg,
                  const std::optional<QString>& reference, const QString& created) {
        database().execute(QStringLiteral("INSERT INTO warehouse_hazelnut_movements (id, warehouse_id, movement_type, "
                                          "quantity_kg, rendiment, balance_kg_after, average_rendiment_after, "
                                          "reference_id, description, created_by, created_at) "
                                          "VALUES (?, ?, ?, ?, 51.0, 1000.0, 50.0, ?, 'iade', 'u-2', ?)"),
                           {id, warehouseId, type, kg, reference ? SqliteValue(*reference) : SqliteValue(), created});
    }

    // c1: an intake of 1000 kg, an advance offset of 300 kg written with it, a cut of 200 kg
    // and a return of 50 kg. c2: one direct purchase. c3: no escrow, one cut on c1's escrow.
    void seed() {
        customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"), QStringLiteral("05321112233"));
        customer(QStringLiteral("c2"), QStringLiteral("Şükrü Öz"), QStringLiteral("05331112233"));
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 1);
        warehouse(QStringLiteral("w2"), QStringLiteral("Eski Silo"), 0);
        // 450 is what c1's own events leave: 1000 - 300 - 200 - 50. The 10 kg that c3 cuts from
        // this escrow is not part of the sum.
        escrow(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 1000, 450, QStringLiteral("partially_cut"),
               at(2, 10));
        escrow(QStringLiteral("e2"), QStringLiteral("c1"), QStringLiteral("w2"), 80, 0, QStringLiteral("closed"), at(1, 10));
        escrow(QStringLiteral("eD"), QStringLiteral("c2"), QStringLiteral("w1"), 500, 0, QStringLiteral("closed"), at(3, 10));
        // No warehouse w-gone is inserted, so this escrow shows what a read does when its
        // warehouse join finds nothing.
        escrow(QStringLiteral("eX"), QStringLiteral("c2"), QStringLiteral("w-gone"), 40, 40, QStringLiteral("active"),
               at(4, 10));
        // It has the same moment as the intake of e1, so time alone cannot put the two in order.
        cut(QStringLiteral("p-offset"), QStringLiteral("e1"), QStringLiteral("c1"), 300, false, at(2, 10));
        cut(QStringLiteral("p-cut"), QStringLiteral("e1"), QStringLiteral("c1"), 200, false, at(5, 10));
        cut(QStringLiteral("p-e2"), QStringLiteral("e2"), QStringLiteral("c1"), 80, false, at(1, 11));
        cut(QStringLiteral("p-direct"), QStringLiteral("eD"), QStringLiteral("c2"), 500, true, at(3, 10));
        // No customers row is inserted for c3, which leaves this cut without a producer to join.
        cut(QStringLiteral("p-c3"), QStringLiteral("e1"), QStringLiteral("c3"), 10, false, at(6, 10));
        movement(QStringLiteral("m-in"), QStringLiteral("w1"), QStringLiteral("ESCROW_IN"), 1000, QStringLiteral("e1"),
                 at(2, 10));
        movement(QStringLiteral("m-ret"), QStringLiteral("w1"), QStringLiteral("RETURN_OUT"), 50, QStringLiteral("e1"),
                 at(6, 9));
        // Without a reference this movement belongs to the warehouse ledger but to no producer's
        // history. It shares its time with m-ret, so the order of these two inserts matters to the
        // ledger case.
        movement(QStringLiteral("m-dispatch"), QStringLiteral("w1"), QStringLiteral("RETURN_OUT"), 70, std::nullopt,
                 at(6, 9));
    }

    // Keeps the order of the list, so a comparison with the result checks sorting as well as
    // membership.
    template <typename List>
    static QStringList ids(const List& list) {
        QStringList out;
        for (const auto& item : list) out << item.id;
        return out;
    }

    std::unique_ptr<SqliteHazelnutRepository> repository_;
};

TEST_P(HazelnutContractTest, WarehouseAndEscrowReads) {
    seed();
    // Only the legacy file seeds the default warehouse when it creates the tables.
    const QStringList active = ids(repository_->getWarehouses());
    const QStringList expectedActive = isCore() ? QStringList{"w1"} : QStringList{"wh-main", "w1"};  // by name: "Ana Depo" first
    EXPECT_EQ(active, expectedActive);
    if (!isCore()) {
        const auto main = repository_->getWarehouseById(QStringLiteral("wh-main"));
        ASSERT_TRUE(main);
        EXPECT_EQ(main->name, QStringLiteral("Ana Depo (Silo 1)"));
        EXPECT_EQ(main->location, QStringLiteral("Merkez"));
        EXPECT_DOUBLE_EQ(main->capacityKg, 50000.0);
        EXPECT_FALSE(main->companyId);
    }
    // The removed warehouse is absent from the list above, but a lookup by id must still return
    // it, flagged inactive.
    const auto removed = repository_->getWarehouseById(QStringLiteral("w2"));
    ASSERT_TRUE(removed);
    EXPECT_FALSE(removed->isActive);
    EXPECT_DOUBLE_EQ(removed->averageRendiment, 50.0);
    EXPECT_EQ(removed->createdAt, Timestamp::fromLocal(2025, 9, 1, 9));
    EXPECT_FALSE(repository_->getWarehouseById(QStringLiteral("nope")));

    const auto movements = repository_->getWarehouseMovements(QStringLiteral("w1"));
    ASSERT_EQ(movements.size(), 3u);
    EXPECT_EQ(movements.back().id, QStringLiteral("m-in"));  // the two later ones share a time
    EXPECT_EQ(movements.back().referenceId, QStringLiteral("e1"));
    EXPECT_DOUBLE_EQ(movements.back().quantityKg, 1000.0);

    const auto warehouseEscrows = repository_->getWarehouseEscrows(QStringLiteral("w1"));
    // eD lies in the same warehouse but is closed with nothing remaining, so it stays out, while a
    // partially cut escrow still counts as open.
    ASSERT_EQ(ids(warehouseEscrows), QStringList{"e1"});
    EXPECT_EQ(warehouseEscrows[0].warehouseName, QStringLiteral("Silo B"));
    EXPECT_EQ(warehouseEscrows[0].customerName, QStringLiteral("Hüseyin Çelik"));
    EXPECT_EQ(warehouseEscrows[0].customerPhone, QStringLiteral("05321112233"));
    EXPECT_EQ(warehouseEscrows[0].sackCount, 20);
    EXPECT_DOUBLE_EQ(warehouseEscrows[0].netKg, 1000.0);

    const auto open = repository_->getAllActiveEscrows();
    // Newest first puts eX from day 4 before e1 from day 2. The closed e2 and eD are left out.
    const QStringList openIds{"eX", "e1"};
    EXPECT_EQ(ids(open), openIds);
    EXPECT_FALSE(open[0].warehouseName);  // its warehouse is gone
    EXPECT_FALSE(open[0].customerName);   // only the warehouse read joins the producer

    // A producer's own list includes closed escrows too. Below, e2 also keeps its warehouse name
    // although that warehouse is inactive.
    const QStringList c1Escrows{"e1", "e2"};
    EXPECT_EQ(ids(repository_->getCustomerEscrows(QStringLiteral("c1"))), c1Escrows);
    const auto closed = repository_->getEscrowById(QStringLiteral("e2"));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->status, QStringLiteral("closed"));
    EXPECT_EQ(closed->warehouseName, QStringLiteral("Eski Silo"));
    EXPECT_FALSE(repository_->getEscrowById(QStringLiteral("nope")));
}

// The ledger is read straight off its statement: every column as the record rules read it,
// the newest first and one moment's movements in the order they were written.
TEST_P(HazelnutContractTest, WarehouseLedgerReadsEachColumnAndKeepsWritingOrder) {
    seed();
    // This is a third movement at the moment of m-ret and m-dispatch. Sorted by id the three would
    // read m-dispatch, m-late, m-ret, so the expected order cannot come from the ids.
    movement(QStringLiteral("m-late"), QStringLiteral("w1"), QStringLiteral("TRANSFER_OUT"), 5, std::nullopt, at(6, 9));
    const auto movements = repository_->getWarehouseMovements(QStringLiteral("w1"));
    EXPECT_EQ(ids(movements), (QStringList{"m-ret", "m-dispatch", "m-late", "m-in"}));
    const WarehouseHazelnutMovementEntity& first = movements.front();
    EXPECT_EQ(first.warehouseId, QStringLiteral("w1"));
    EXPECT_EQ(first.movementType, QStringLiteral("RETURN_OUT"));
    EXPECT_DOUBLE_EQ(first.quantityKg, 50.0);
    EXPECT_DOUBLE_EQ(first.rendiment, 51.0);
    EXPECT_DOUBLE_EQ(first.balanceKgAfter, 1000.0);
    EXPECT_DOUBLE_EQ(first.averageRendimentAfter, 50.0);
    EXPECT_EQ(first.referenceId, QStringLiteral("e1"));
    EXPECT_EQ(first.description, QStringLiteral("iade"));
    EXPECT_EQ(first.createdBy, QStringLiteral("u-2"));
    EXPECT_FALSE(first.companyId);
    EXPECT_EQ(first.createdAt, Timestamp::parse(at(6, 9)).value());
    EXPECT_FALSE(movements[1].referenceId);
    EXPECT_TRUE(repository_->getWarehouseMovements(QStringLiteral("w2")).empty());

    // A quantity that is no number is refused as the row reader refuses it, not read as zero.
    database().execute(QStringLiteral("UPDATE warehouse_hazelnut_movements SET quantity_kg = 'bozuk' WHERE id = 'm-in'"));
    // SQLite keeps text that is not a number as text even in a numeric column, so the update goes
    // through and the bad value surfaces on reading. The other movements of w1 are intact, yet the
    // whole read throws.
    EXPECT_THROW(repository_->getWarehouseMovements(QStringLiteral("w1")), ArgumentError);
}

TEST_P(HazelnutContractTest, PriceCutReads) {
    seed();
    database().execute(QStringLiteral("UPDATE customers SET tax_number = '1234567890', tax_office = 'Giresun' "
                                      "WHERE id = 'c1'"));
    struct Case {
        std::optional<QString> customer;
        QStringList expected;
    };
    // No filter and a blank filter both mean all cuts, and spaces around an id are ignored, so "
    // c1 " finds the cuts of c1. An unknown producer gives an empty list, not an error. The order
    // is newest first, from p-c3 on day 6 down to p-e2 on day 1.
    for (const Case& c : std::vector<Case>{{std::nullopt, {"p-c3", "p-cut", "p-direct", "p-offset", "p-e2"}},
                                           {QStringLiteral("  "), {"p-c3", "p-cut", "p-direct", "p-offset", "p-e2"}},
                                           {QStringLiteral(" c1 "), {"p-cut", "p-offset", "p-e2"}},
                                           {QStringLiteral("c9"), {}}}) {
        EXPECT_EQ(ids(repository_->getAllPriceCuts(c.customer)), c.expected) << c.customer.value_or("-").toStdString();
    }
    const auto cuts = repository_->getCustomerPriceCuts(QStringLiteral("c1"));
    ASSERT_EQ(cuts.size(), 3u);
    EXPECT_EQ(cuts[0].customerName, QStringLiteral("Hüseyin Çelik"));
    EXPECT_EQ(cuts[0].customerTaxNumber, QStringLiteral("1234567890"));
    EXPECT_EQ(cuts[0].customerTaxOffice, QStringLiteral("Giresun"));
    // The first cut is p-cut: 200 × 210 = 42000 gross, and 200 × 205.38 = 41076 after both
    // deductions.
    EXPECT_DOUBLE_EQ(cuts[0].grossAmount, 42000.0);
    EXPECT_DOUBLE_EQ(cuts[0].totalAmount, 41076.0);
    EXPECT_EQ(cuts[0].settlementType, QStringLiteral("OFFSET_DEBT"));
    EXPECT_FALSE(cuts[0].isDirectPurchase);
    // The producer's own read and the full read agree on both files.
    EXPECT_EQ(cuts, repository_->getAllPriceCuts(QStringLiteral("c1")));
    const auto c3 = repository_->getCustomerPriceCuts(QStringLiteral("c3"));
    // The cut must survive the failed customer lookup: it comes back with an empty name instead of
    // being dropped.
    ASSERT_EQ(c3.size(), 1u);
    EXPECT_FALSE(c3[0].customerName);
}

TEST_P(HazelnutContractTest, HistoryMergesIntakesCutsAndReturnsWithRunningKg) {
    seed();
    struct Line {
        QString id;
        CustomerEscrowMovementType type;
        double kg;
        double balance;
    };
    const auto check = [](const std::vector<CustomerEscrowMovementEntity>& got, const std::vector<Line>& expected) {
        // The length is asserted first, which leaves the lambda before the loop could index past a
        // shorter result.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].id.toStdString());
            EXPECT_EQ(got[i].id, expected[i].id);
            EXPECT_EQ(got[i].type, expected[i].type);
            EXPECT_DOUBLE_EQ(got[i].kg, expected[i].kg);
            EXPECT_DOUBLE_EQ(got[i].balanceAfterKg, expected[i].balance);
        }
    };
    using T = CustomerEscrowMovementType;
    // The offset shares the intake's time and still counts after it.
    const auto c1 = repository_->getCustomerEscrowMovements(QStringLiteral("c1"));
    // The balances build up from the bottom line: 80, then 80 - 80 = 0, 1000, 1000 - 300 = 700,
    // 700 - 200 = 500 and 500 - 50 = 450. The movement m-in adds no second intake beside e1, and
    // p-c3 is absent because the cut belongs to c3, although it was taken from c1's escrow.
    check(c1, {{"m-ret", T::returnOut, 50, 450},
               {"p-cut", T::priceCut, 200, 500},
               {"p-offset", T::priceCut, 300, 700},
               {"e1", T::escrowIn, 1000, 1000},
               {"p-e2", T::priceCut, 80, 0},
               {"e2", T::escrowIn, 80, 80}});
    // A return is stored as a warehouse movement, so its escrow and ticket number are found
    // through the reference id, and its notes are the movement's description.
    EXPECT_EQ(c1[0].escrowId, QStringLiteral("e1"));
    EXPECT_EQ(c1[0].warehouseId, QStringLiteral("w1"));
    EXPECT_EQ(c1[0].receiptNo, QStringLiteral("EM-e1"));
    EXPECT_EQ(c1[0].notes, QStringLiteral("iade"));
    EXPECT_EQ(c1[1].warehouseName, QStringLiteral("Silo B"));
    EXPECT_FALSE(c1[1].grossKg);  // weights only on intakes and direct purchases
    EXPECT_EQ(c1[1].settlementType, QStringLiteral("OFFSET_DEBT"));
    EXPECT_EQ(c1[3].sackCount, 20);
    EXPECT_EQ(c1[5].warehouseName, QStringLiteral("Eski Silo"));

    // A direct purchase never entered escrow: one cut line carrying the weighing.
    const auto c2 = repository_->getCustomerEscrowMovements(QStringLiteral("c2"));
    // eD gets no intake line, and its 500 kg leave the balance untouched: 0 on day 3, then 40 once
    // eX arrives on day 4. The gross weight below is 500 net plus 24 tare.
    check(c2, {{"eX", T::escrowIn, 40, 40}, {"p-direct", T::priceCut, 500, 0}});
    EXPECT_TRUE(c2[1].isDirectPurchase);
    EXPECT_DOUBLE_EQ(c2[1].grossKg.value_or(0), 524.0);
    EXPECT_DOUBLE_EQ(c2[1].tareKg.value_or(0), 24.0);
    EXPECT_EQ(c2[1].sackCount, 20);

    // Without escrows of its own a producer's cuts show no ticket and no warehouse, and the
    // running figure goes below zero without showing it.
    const auto c3 = repository_->getCustomerEscrowMovements(QStringLiteral("c3"));
    // The running figure is 0 - 10 = -10 here and is reported as 0. The cut's escrow e1 belongs to
    // c1, so its ticket and warehouse are not used.
    check(c3, {{"p-c3", T::priceCut, 10, 0}});
    EXPECT_FALSE(c3[0].receiptNo);
    EXPECT_FALSE(c3[0].warehouseId);
    EXPECT_TRUE(repository_->getCustomerEscrowMovements(QStringLiteral("nobody")).empty());
}

// A list keeps one string for a text the row before had; a NULL, a blob or another text in
// between must still read as its own. A shorter list read after a long one is the shorter one.
TEST_P(HazelnutContractTest, RepeatedTextsAndListsOfChangingLengthReadRowByRow) {
    seed();
    struct Row {
        const char* id;
        std::optional<SqliteValue> notes;
        const char* status;
        std::optional<QString> expected;
    };
    // Read newest first, the notes run kuru, kuru, NULL, kuru, the blob, kurU, Kuru. The same text
    // is thus met as a direct repeat, after a NULL and as equal bytes of another storage type, and
    // then with a change of case at the same length. r4 alone is closed, so the status changes and
    // changes back.
    const std::vector<Row> rows = {
        {"r1", SqliteValue(QStringLiteral("Kuru")), "active", QStringLiteral("Kuru")},
        {"r2", SqliteValue(QStringLiteral("kurU")), "active", QStringLiteral("kurU")},
        {"r3", SqliteValue(QByteArrayLiteral("kuru")), "active", QStringLiteral("kuru")},
        {"r4", SqliteValue(QStringLiteral("kuru")), "closed", QStringLiteral("kuru")},
        {"r5", std::nullopt, "active", std::nullopt},
        {"r6", SqliteValue(QStringLiteral("kuru")), "active", QStringLiteral("kuru")},
        {"r7", SqliteValue(QStringLiteral("kuru")), "active", QStringLiteral("kuru")},
    };
    for (const Row& row : rows) {
        const QString id = QString::fromLatin1(row.id);
        // The pointer difference is the row's index, which gives hours 8 to 14 on day 7. Distinct
        // times fix the order in which the rows are read back.
        escrow(id, QStringLiteral("c9"), QStringLiteral("w1"), 10, 10, QString::fromLatin1(row.status),
               at(7, 8 + static_cast<int>(&row - rows.data())));
        // escrow() writes a fixed note, so the row's own note has to replace it afterwards;
        // nullopt becomes NULL.
        database().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET notes = ? WHERE id = ?"),
                           {row.notes.value_or(SqliteValue()), id});
    }
    const auto read = repository_->getCustomerEscrows(QStringLiteral("c9"));
    ASSERT_EQ(read.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With seven rows, i = 0 picks index 6, which is r7, and i = 6 picks r1.
        const Row& row = rows[rows.size() - 1 - i];  // newest first
        SCOPED_TRACE(row.id);
        EXPECT_EQ(read[i].id, QString::fromLatin1(row.id));
        EXPECT_EQ(read[i].notes, row.expected);
        EXPECT_EQ(read[i].status, QString::fromLatin1(row.status));
        EXPECT_EQ(read[i].warehouseName, QStringLiteral("Silo B"));
        EXPECT_EQ(read[i].receiptNo, QStringLiteral("EM-") + QString::fromLatin1(row.id));
    }

    database().execute(QStringLiteral("DELETE FROM customer_hazelnut_escrow WHERE customer_id = 'c9' AND id <> 'r4'"));
    // r4 moves from fourth place to first. Values left over from the longer read would show here,
    // since r7 held the first place with status active.
    const auto shorter = repository_->getCustomerEscrows(QStringLiteral("c9"));
    ASSERT_EQ(ids(shorter), QStringList{"r4"});
    EXPECT_EQ(shorter[0].status, QStringLiteral("closed"));
    EXPECT_EQ(shorter[0].notes, QStringLiteral("kuru"));
}

TEST_P(HazelnutContractTest, ABadRowFailsTheWholeRead) {
    seed();
    database().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET net_kg = 'bin' WHERE id = 'e2'"));
    // The newer escrow e1 is intact, yet neither the list nor the merged history may return it
    // without its broken neighbour. The damage stays with c1, and c2's two escrows still load.
    EXPECT_THROW(repository_->getCustomerEscrows(QStringLiteral("c1")), ArgumentError);
    EXPECT_THROW(repository_->getCustomerEscrowMovements(QStringLiteral("c1")), ArgumentError);
    EXPECT_EQ(repository_->getCustomerEscrows(QStringLiteral("c2")).size(), 2u);
}


// A customer table from before the tax columns.
class HazelnutOldCustomerTableTest : public TempDirTest {};

TEST_F(HazelnutOldCustomerTableTest, PriceCutsLoadWithEmptyTaxFields) {
    SqliteConnection db(file(QStringLiteral("old.db")));
    // The positional INSERT below needs exactly these three columns, so it has to run before the
    // tax columns are added.
    db.execute(QStringLiteral("CREATE TABLE customers (id TEXT PRIMARY KEY, name TEXT NOT NULL, phone TEXT)"));
    DatabaseSchemaAuxiliary::createHazelnutTables(db);
    db.execute(QStringLiteral("INSERT INTO customers VALUES ('c1', 'Ayşe', '0532')"));
    db.execute(QStringLiteral("INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, rendiment, "
                              "base_price_50, effective_price, total_amount, created_at) "
                              "VALUES ('p1', 'e1', 'c1', 10, 50, 200, 200, 2000, '2025-09-01T10:00:00.000')"));
    // The order of declaration matters: the gateway is built on db and events and the repository
    // on the gateway, and destruction runs in reverse.
    EventPublisher events;
    DbGatewayImpl gateway(db, events);
    SqliteHazelnutRepository repository(gateway);
    const auto cuts = repository.getAllPriceCuts(QStringLiteral("c1"));
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].customerName, QStringLiteral("Ayşe"));
    EXPECT_FALSE(cuts[0].customerTaxNumber);
    EXPECT_FALSE(cuts[0].customerTaxOffice);
    EXPECT_DOUBLE_EQ(cuts[0].grossAmount, 2000.0);  // no gross column value: the total

    // The migration that adds the tax columns is seen by the next read on either repository.
    db.execute(QStringLiteral("ALTER TABLE customers ADD COLUMN tax_number TEXT"));
    db.execute(QStringLiteral("ALTER TABLE customers ADD COLUMN tax_office TEXT"));
    db.execute(QStringLiteral("UPDATE customers SET tax_number = '11111111111', tax_office = 'Ordu'"));
    // This repository object has already read the table without the tax columns. If it held on to
    // that first finding, both fields would still be empty here.
    const auto migrated = repository.getAllPriceCuts(QStringLiteral("c1"));
    ASSERT_EQ(migrated.size(), 1u);
    EXPECT_EQ(migrated[0].customerTaxNumber, QStringLiteral("11111111111"));
    EXPECT_EQ(migrated[0].customerTaxOffice, QStringLiteral("Ordu"));
}

// The core repository reads the cuts on its connection the same way.
TEST_F(HazelnutOldCustomerTableTest, CoreCutsSeeTheTaxColumnsOnceAMigrationAddsThem) {
    // The connection is shared with the repository, so the ALTER below happens on the very
    // connection the cuts are read from.
    auto db = std::make_shared<SqliteConnection>(file(QStringLiteral("old-core.db")));
    db->execute(QStringLiteral("CREATE TABLE customers (id TEXT PRIMARY KEY, name TEXT NOT NULL, phone TEXT)"));
    DatabaseSchemaAuxiliary::createHazelnutTables(*db);
    db->execute(QStringLiteral("INSERT INTO customers VALUES ('c1', 'Ayşe', '0532')"));
    db->execute(QStringLiteral("INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, rendiment, "
                               "base_price_50, effective_price, total_amount, created_at) "
                               "VALUES ('p1', 'e1', 'c1', 10, 50, 200, 200, 2000, '2025-09-01T10:00:00.000')"));
    CoreNextHazelnutRepository repository(db);
    ASSERT_EQ(repository.getAllPriceCuts().size(), 1u);
    EXPECT_FALSE(repository.getAllPriceCuts()[0].customerTaxNumber);
    db->execute(QStringLiteral("ALTER TABLE customers ADD COLUMN tax_number TEXT"));
    db->execute(QStringLiteral("UPDATE customers SET tax_number = '11111111111'"));
    const auto migrated = repository.getAllPriceCuts();
    ASSERT_EQ(migrated.size(), 1u);
    EXPECT_EQ(migrated[0].customerTaxNumber, QStringLiteral("11111111111"));
    // Just one of the two columns was added, so their presence has to be found out separately: the
    // number is read while the office stays empty.
    EXPECT_FALSE(migrated[0].customerTaxOffice);
}

// The routing step serves the hazelnut rows of a core shop.
TEST_P(HazelnutContractTest, TheCoreFileIsServedThroughTheOverrides) {
    if (!isCore()) GTEST_SKIP() << "the overrides route core files only";
    // The insert leaves is_active to the column's default, which has to mean active for w1 to be
    // listed. The exact match below also shows that the core file brings no default warehouse.
    database().execute(QStringLiteral("INSERT INTO warehouses (id, name, created_at, updated_at) "
                                      "VALUES ('w1', 'Silo A', '2025-09-01T10:00:00.000', '2025-09-01T10:00:00.000')"));
    ProviderContainer container(DualDatabaseRoutingCoordinator::createRepositoryOverrides(core_, false));
    const auto repository = container.read(coreNextHazelnutRepositoryProvider);
    ASSERT_TRUE(repository);
    EXPECT_EQ(ids(repository->getWarehouses()), QStringList{"w1"});
}

// The providers read the store that serves the shop: the routed core file, or the legacy
// gateway when no core slot is filled.
TEST_P(HazelnutContractTest, ProvidersReadTheServingStoreAndAMemberReadsAgainAlone) {
    seed();
    std::vector<ProviderOverride> overrides;
    if (isCore()) {
        overrides = DualDatabaseRoutingCoordinator::createRepositoryOverrides(core_, false);
    } else {
        DbGateway* gateway = gateway_.get();
        // An aliasing shared_ptr with an empty owner never deletes its target, so the fixture goes
        // on owning the gateway. The container is local to the test body and is gone before
        // TearDown runs.
        overrides.push_back(dbGatewayProvider.overrideWith(
            [gateway](Ref&) { return std::shared_ptr<DbGateway>(std::shared_ptr<void>(), gateway); }));
    }
    ProviderContainer container(std::move(overrides));
    const auto repository = container.read(hazelnutRepositoryProvider);
    ASSERT_TRUE(repository);
    // One provider hands out either repository through a common type, so the cast is what reveals
    // which store was chosen.
    EXPECT_EQ(dynamic_cast<CoreNextHazelnutRepository*>(repository.get()) != nullptr, isCore());

    // These three results are kept so that later reads can be compared with them after rows have
    // been added.
    const auto c1 = container.read(customerEscrowsProvider.of(QStringLiteral("c1")));
    const auto c2 = container.read(customerEscrowsProvider.of(QStringLiteral("c2")));
    const auto w1 = container.read(warehouseDetailProvider.of(QStringLiteral("w1")));
    ASSERT_EQ(c1->size(), 2u);
    ASSERT_EQ(c2->size(), 2u);
    ASSERT_TRUE(w1->has_value());
    EXPECT_EQ(container.read(customerEscrowMovementsProvider.of(QStringLiteral("c1")))->size(), 6u);
    EXPECT_EQ(container.read(customerPriceCutsProvider.of(QStringLiteral("c1")))->size(), 3u);
    EXPECT_EQ(container.read(warehouseEscrowsProvider.of(QStringLiteral("w1")))->size(), 1u);
    EXPECT_EQ(container.read(warehouseMovementsProvider.of(QStringLiteral("w1")))->size(), 3u);
    EXPECT_EQ(container.read(allActiveEscrowsProvider)->size(), 2u);
    // The legacy file lists wh-main beside w1. The inactive w2 is not counted on either backend.
    EXPECT_EQ(container.read(warehousesProvider)->size(), isCore() ? 1u : 2u);

    // Plain SQL tells the providers nothing, so results already read stay as they were until they
    // are invalidated.
    escrow(QStringLiteral("e-new1"), QStringLiteral("c1"), QStringLiteral("w1"), 10, 10, QStringLiteral("active"), at(7, 9));
    escrow(QStringLiteral("e-new2"), QStringLiteral("c2"), QStringLiteral("w1"), 10, 10, QStringLiteral("active"), at(7, 9));
    // The name with its argument in parentheses addresses one member of the family. The next read
    // of c1 then finds e-new1 and grows from two escrows to three.
    EXPECT_EQ(container.invalidateByName(QStringLiteral("customerEscrowsProvider(c1)")), 1);
    EXPECT_EQ(container.read(customerEscrowsProvider.of(QStringLiteral("c1")))->size(), 3u);
    // A fresh read of c2 would hold three escrows, so equality with the earlier result shows that
    // invalidating c1 left this member alone.
    EXPECT_EQ(container.read(customerEscrowsProvider.of(QStringLiteral("c2"))), c2);
    EXPECT_EQ(container.read(warehouseDetailProvider.of(QStringLiteral("w1"))), w1);
    // The bare family name reaches c2 as well, and e-new2 appears at last.
    container.invalidateFamilyByName(QStringLiteral("customerEscrowsProvider"));
    EXPECT_EQ(container.read(customerEscrowsProvider.of(QStringLiteral("c2")))->size(), 3u);
}

// Gives each TEST_P case a legacy run and a core run. The two old-table cases are plain TEST_F and
// run once.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutContractTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
