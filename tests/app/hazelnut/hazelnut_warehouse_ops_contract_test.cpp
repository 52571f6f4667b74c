/*
 * Runs warehouse dispatches, transfers, escrow returns, deletes and saves through the repository
 * interface and pins their results for the legacy and the core backend alike. The tests put rows
 * in through the fixture's helpers, call the repository, then read back the stock, the movement
 * rows and the sync outbox. Successful operations run from tables of cases that each start from
 * emptied tables, while the refusals share one seed because a refusal must leave the database
 * snapshot unchanged. Stock held under an open escrow cannot be dispatched or transferred; it
 * leaves by a return. The fixture's clock moves only when a test advances it, so timestamps are
 * compared exactly.
 */
#include "hazelnut_write_fixture.h"

#include <cmath>
#include <limits>

namespace korvala::testing {
namespace {

class HazelnutWarehouseOpsTest : public HazelnutWritesTest {
protected:
    // w1 "Silo B" 1000 kg at 50; w2 "Silo C" 1000 kg at 60; w0 with a blank name and no stock;
    // e1 of c1 in w1, 300 kg left at 52.
    void seed() {
        customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 1000, 50);
        warehouse(QStringLiteral("w2"), QStringLiteral("Silo C"), 1000, 60);
        // Two spaces for a name and zero stock let this one warehouse cover both the average of an
        // empty target and the substitute name in the outbox payload.
        warehouse(QStringLiteral("w0"), QStringLiteral("  "), 0, 50);
        // This open lot reserves 300 of the 1000 kg in w1, so a dispatch or transfer from w1 can
        // take at most 700 kg. No escrow sits in w2, so its whole stock is free.
        escrow(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 300, 52, QStringLiteral("EM-1"));
    }
    // Returns the stored kg and average rendiment. A missing warehouse gives -1 for both, which no
    // case expects, so it shows up as a failed comparison.
    std::pair<double, double> stock(const QString& id) {
        const auto w = repository_->getWarehouseById(id);
        return w ? std::pair{w->currentStockKg, w->averageRendiment} : std::pair{-1.0, -1.0};
    }
};

// Each case makes one successful call and checks everything it should leave behind: stock and
// average, movement rows, outbox entries and the payload of the last warehouse touched.
TEST_P(HazelnutWarehouseOpsTest, StockMovesWithItsMovementAndOutboxEntries) {
    struct Case {
        const char* name;
        std::function<void(IHazelnutRepository&)> run;
        // For a transfer the source stands before the target. The payload check below relies on
        // this, because it derives its index from the length of this list.
        std::vector<std::tuple<QString, double, double>> warehouses;  // id, stock, average after
        QString movements;  // "warehouse:type:kg:rendiment:balance:average:reference:description" in order
        // Entity types joined by commas. The seeded rows must not appear here, so the list holds
        // just what the operation queued; for a transfer both warehouses come before either
        // movement.
        QString outbox;
    };
    // A dispatch leaves the average alone, even at zero stock. Incoming kg are weighted in and
    // rounded to two decimals: (1000 * 60 + 500 * 50) / 1500 = 56.67. A return takes the lot out
    // at the lot's own rendiment, not the warehouse's: (1000 * 50 - 100 * 52) / 900 = 49.78.
    const std::vector<Case> cases = {
        {"dispatch of exactly the stock empties it and keeps the average",
         [](IHazelnutRepository& r) { r.dispatchFromWarehouse(QStringLiteral("w2"), 1000, QStringLiteral("SALE_OUT"), std::nullopt); },
         {{"w2", 0, 60}}, "w2:SALE_OUT:1000:60:0:60::", "warehouse,warehouse_hazelnut_movement"},
        {"dispatch of exactly the stock no escrow holds",
         [](IHazelnutRepository& r) { r.dispatchFromWarehouse(QStringLiteral("w1"), 700, QStringLiteral("SALE_OUT"), std::nullopt); },
         {{"w1", 300, 50}}, "w1:SALE_OUT:700:50:300:50::", "warehouse,warehouse_hazelnut_movement"},
        {"dispatch with a description",
         [](IHazelnutRepository& r) {
             // The movement type and the description are the caller's and reach the row unchanged,
             // with an empty reference. Transfers and returns differ: they build the description
             // themselves and refer to the other warehouse or to the escrow.
             r.dispatchFromWarehouse(QStringLiteral("w2"), 250.5, QStringLiteral("RETURN_OUT"), QStringLiteral("Fabrika"));
         },
         {{"w2", 749.5, 60}}, "w2:RETURN_OUT:250.5:60:749.5:60::Fabrika", "warehouse,warehouse_hazelnut_movement"},
        {"transfer re-weights the target only",
         [](IHazelnutRepository& r) { r.transferBetweenWarehouses(QStringLiteral("w1"), QStringLiteral("w2"), 500, QStringLiteral("  kuru  ")); },
         {{"w1", 500, 50}, {"w2", 1500, 56.67}},
         "w1:TRANSFER_OUT:500:50:500:50:w2:Silo C deposuna transfer: kuru|"
         "w2:TRANSFER_IN:500:50:1500:56.67:w1:Silo B deposundan transfer: kuru",
         "warehouse,warehouse,warehouse_hazelnut_movement,warehouse_hazelnut_movement"},
        {"transfer into an empty warehouse takes the source's average",
         [](IHazelnutRepository& r) { r.transferBetweenWarehouses(QStringLiteral("w2"), QStringLiteral("w0"), 100, QStringLiteral(" ")); },
         {{"w2", 900, 60}, {"w0", 100, 60}},
         "w2:TRANSFER_OUT:100:60:900:60:w0:   deposuna transfer|w0:TRANSFER_IN:100:60:100:60:w2:Silo C deposundan transfer",
         "warehouse,warehouse,warehouse_hazelnut_movement,warehouse_hazelnut_movement"},
        {"a partial return takes the escrow's share out of the average",
         [](IHazelnutRepository& r) { r.returnEscrowBatch(QStringLiteral("e1"), QStringLiteral("geri"), 100); },
         {{"w1", 900, 49.78}}, "w1:RETURN_OUT:100:52:900:49.78:e1:Müşteri Emanet İadesi (EM-1): geri",
         "warehouse,customer_hazelnut_escrow,warehouse_hazelnut_movement"},
        {"a return may pass the escrow and the stock by 0.001 kg",
         [](IHazelnutRepository& r) { r.returnEscrowBatch(QStringLiteral("e1"), std::nullopt, 300.001); },
         {{"w1", 699.999, 49.14}}, "w1:RETURN_OUT:300.001:52:699.999:49.14:e1:Müşteri Emanet İadesi (EM-1)",
         "warehouse,customer_hazelnut_escrow,warehouse_hazelnut_movement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same ids and the movement query has no filter, so rows left by the
        // previous case would break the next one.
        clearTables();
        seed();
        // Read before the call; since the clock stands still, updatedAt in the row and updated_at
        // in the payload must both equal it exactly.
        const Timestamp at = clock_.now();
        c.run(*repository_);
        for (const auto& [id, kg, average] : c.warehouses) {
            const auto [gotKg, gotAverage] = stock(id);
            // Stock is a plain difference of doubles, such as 1000 - 300.001, and needs a small
            // tolerance. The average is rounded to two decimals, so it can be compared as the
            // literal.
            EXPECT_NEAR(gotKg, kg, 1e-9) << id.toStdString();
            EXPECT_DOUBLE_EQ(gotAverage, average) << id.toStdString();
            EXPECT_EQ(repository_->getWarehouseById(id)->updatedAt, at);
        }
        QStringList lines;
        // Insertion order is part of the contract: the TRANSFER_OUT row of the source comes before
        // the TRANSFER_IN row of the target.
        for (const SqliteRow& m : database().query(QStringLiteral("SELECT * FROM warehouse_hazelnut_movements ORDER BY rowid"))) {
            // QString::number keeps six significant digits, just enough for 300.001 and 699.999.
            // The fallback of -1 makes a NULL column visible in the joined line.
            lines << QStringList{m.textOr(QStringLiteral("warehouse_id")), m.textOr(QStringLiteral("movement_type")),
                                 QString::number(m.realOr(QStringLiteral("quantity_kg"), -1)),
                                 QString::number(m.realOr(QStringLiteral("rendiment"), -1)),
                                 QString::number(m.realOr(QStringLiteral("balance_kg_after"), -1)),
                                 QString::number(m.realOr(QStringLiteral("average_rendiment_after"), -1)),
                                 m.textOr(QStringLiteral("reference_id")), m.textOr(QStringLiteral("description"))}
                         .join(QLatin1Char(':'));
            // None of these calls passes a user, so the column has to stay NULL.
            EXPECT_TRUE(m.isNull(QStringLiteral("created_by")));
        }
        // The note "  kuru  " is stored trimmed, and a note of blanks is dropped together with its
        // colon. The w0 line has three spaces before "deposuna": the two of the blank name and the
        // separator. Movements therefore keep the raw name, unlike the payload checked below.
        EXPECT_EQ(lines.join(QLatin1Char('|')), QString::fromUtf8(c.movements.toUtf8()));
        EXPECT_EQ(queued(), c.outbox);
        // The short payload of a stock change: eight keys, a blank name sent as "Merkez Depo".
        const Json payload = queuedPayload(QStringLiteral("warehouse"), static_cast<int>(c.warehouses.size()) - 1);
        // The keys are joined as they are iterated, so their order is pinned along with their set.
        // For a transfer the index 2 - 1 = 1 selects the target's payload, which is how the blank
        // name of w0 gets checked.
        QStringList keys;
        for (const auto& item : payload.items()) keys << QString::fromStdString(item.key());
        EXPECT_EQ(keys.join(QLatin1Char(',')),
                  QStringLiteral("id,name,location,capacity_kg,current_stock_kg,average_rendiment,is_active,updated_at"));
        EXPECT_EQ(payload.at("updated_at"), toStd(at.toUtcIso()));
        if (payload.at("id") == "w0") {
            EXPECT_EQ(payload.at("name"), "Merkez Depo");
        }
    }
}

// Every row returns part or all of one lot from a fresh warehouse, then compares the returned
// entity, the stored escrow, the stock and the new average.
TEST_P(HazelnutWarehouseOpsTest, ReturnsCloseOrPartlyCutTheEscrowAndMayEmptyTheWarehouse) {
    struct Case {
        // The first two values describe the lot, the next two the warehouse before the return, and
        // the last is the kg handed back.
        double remaining, rendiment, warehouseKg, warehouseAverage, returned;
        const char* status;
        double left, stockAfter, averageAfter;
    };
    // 299.995 of 300 kg leaves 0.005 kg, which is treated as nothing: the lot closes with 0 left,
    // yet the stock drops only by the kg really returned, to 700.005. A warehouse emptied by a
    // return goes to an average of 50, not its former 52. Otherwise the average is held between 1
    // and 100: (301 * 10 - 300 * 90) / 1 = -23990 becomes 1, and (301 * 99.9 - 300 * 1) / 1 =
    // 29769.9 becomes 100.
    const std::vector<Case> cases = {
        {300, 52, 1000, 50, 300, "closed", 0, 700, 49.14},
        {300, 52, 1000, 50, 299.995, "closed", 0, 700.005, 49.14},
        {300, 52, 1000, 50, 10, "partially_cut", 290, 990, 49.98},
        {300, 52, 300, 52, 300, "closed", 0, 0, 50},
        {300, 90, 301, 10, 300, "closed", 0, 1, 1},      // the arithmetic falls below 1
        {300, 1, 301, 99.9, 300, "closed", 0, 1, 100},   // and above 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.returned);
        clearTables();
        customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
        warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), c.warehouseKg, c.warehouseAverage);
        escrow(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), c.remaining, c.rendiment);
        const CustomerHazelnutEscrowEntity returned = repository_->returnEscrowBatch(QStringLiteral("e1"), std::nullopt, c.returned);
        EXPECT_EQ(returned.status, QString::fromLatin1(c.status));
        EXPECT_NEAR(returned.remainingKg, c.left, 1e-9);
        // The lookup by id also fills in the warehouse name, which the entity handed back by the
        // return does not carry. It is added here so that the remaining fields can be compared as
        // a whole.
        EXPECT_EQ(repository_->getEscrowById(QStringLiteral("e1")), returned.copyWith({returned.remainingKg, std::nullopt, std::nullopt,
                                                                                       std::nullopt, std::nullopt, QStringLiteral("Silo B")}));
        const auto [kg, average] = stock(QStringLiteral("w1"));
        EXPECT_NEAR(kg, c.stockAfter, 1e-9);
        EXPECT_DOUBLE_EQ(average, c.averageAfter);
        // No receipt number: the movement names the escrow by its id.
        EXPECT_EQ(database().queryOne(QStringLiteral("SELECT description FROM warehouse_hazelnut_movements"))->textOr(QStringLiteral("description")),
                  QStringLiteral("Müşteri Emanet İadesi (e1)"));
    }
}

// Besides the texts, this pins which check wins when several would fail, since a caller sees just
// one message.
TEST_P(HazelnutWarehouseOpsTest, EveryRefusalHasItsTextAndWritesNothing) {
    // NaN compares false with everything, so a bare "kg <= 0" test would let it through. Both it
    // and infinity must get the same refusal as zero.
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    using R = IHazelnutRepository;
    struct Case {
        std::function<void(R&)> run;
        const char* message;
    };
    // The quantity is checked before the lookup, so NaN with an unknown id reports the quantity.
    // 1000.001 kg from w1 also exceeds the free 700 kg, but the total stock is compared first.
    // Amounts are printed with one decimal, which is why a refused 1000.001 reads as 1000.0. A
    // dispatch has no 0.001 kg allowance; a return has one, so 300.001 passes and 300.002 does
    // not. Deleting w1 reports its stock ahead of its open escrow.
    const std::vector<Case> cases = {
        {[](R& r) { r.dispatchFromWarehouse(QStringLiteral("nope"), 5, QStringLiteral("SALE_OUT"), std::nullopt); },
         "Depo bulunamadı (ID: nope)."},
        {[](R& r) { r.dispatchFromWarehouse(QStringLiteral("w1"), 0, QStringLiteral("SALE_OUT"), std::nullopt); },
         "Çıkış miktarı sıfırdan büyük olmalıdır."},
        {[&](R& r) { r.dispatchFromWarehouse(QStringLiteral("nope"), nan, QStringLiteral("SALE_OUT"), std::nullopt); },
         "Çıkış miktarı sıfırdan büyük olmalıdır."},
        {[](R& r) { r.dispatchFromWarehouse(QStringLiteral("w1"), 1000.001, QStringLiteral("SALE_OUT"), std::nullopt); },
         "Çıkış miktarı (1000.0 kg) depodaki mevcut stoktan (1000.0 kg) fazla olamaz."},
        // Refused before anything is read: the ids are not looked up.
        {[](R& r) { r.transferBetweenWarehouses(QStringLiteral("nope"), QStringLiteral("nope"), 5, std::nullopt); },
         "Kaynak depo ile hedef depo aynı olamaz."},
        {[](R& r) { r.transferBetweenWarehouses(QStringLiteral("nope"), QStringLiteral("w2"), 0, std::nullopt); },
         "Transfer miktarı sıfırdan büyük olmalıdır."},
        {[&](R& r) { r.transferBetweenWarehouses(QStringLiteral("w1"), QStringLiteral("w2"), inf, std::nullopt); },
         "Transfer miktarı sıfırdan büyük olmalıdır."},
        {[](R& r) { r.transferBetweenWarehouses(QStringLiteral("nope"), QStringLiteral("w2"), 5, std::nullopt); },
         "Kaynak depo bulunamadı (ID: nope)."},
        {[](R& r) { r.transferBetweenWarehouses(QStringLiteral("w1"), QStringLiteral("nope"), 5, std::nullopt); },
         "Hedef depo bulunamadı (ID: nope)."},
        {[](R& r) { r.transferBetweenWarehouses(QStringLiteral("w1"), QStringLiteral("w2"), 1000.05, std::nullopt); },
         "Transfer miktarı (1000.0 kg), kaynak depodaki mevcut stoktan (1000.0 kg) fazla olamaz."},
        {[](R& r) { r.returnEscrowBatch(QStringLiteral("nope"), std::nullopt, 5); }, "Emanet partisi bulunamadı (ID: nope)."},
        {[](R& r) { r.returnEscrowBatch(QStringLiteral("e1"), std::nullopt, -1); }, "İade edilecek miktar sıfırdan büyük olmalıdır."},
        {[&](R& r) { r.returnEscrowBatch(QStringLiteral("e1"), std::nullopt, nan); }, "İade edilecek miktar sıfırdan büyük olmalıdır."},
        {[](R& r) { r.returnEscrowBatch(QStringLiteral("e1"), std::nullopt, 300.002); },
         "İade edilmek istenen miktar (300.0 kg) kalan emanetten (300.0 kg) fazla olamaz."},
        {[](R& r) { r.returnEscrowBatch(QStringLiteral("eX"), std::nullopt, 5); },
         "Emanetin bulunduğu depo bulunamadı (ID: w-gone)."},
        {[](R& r) { r.returnEscrowBatch(QStringLiteral("eS"), std::nullopt, 200); },
         "Depodaki stok (100.0 kg) iade miktarı (200.0 kg) için yetersiz."},
        {[](R& r) { r.deleteWarehouse(QStringLiteral("nope")); }, "Silinecek depo bulunamadı (ID: nope)."},
        {[](R& r) { r.deleteWarehouse(QStringLiteral("w1")); },
         "Bu depoda halen 1000.0 kg stok bulunmaktadır. Depoyu silmeden önce mal çıkışı yapmalı veya fındığı başka depoya "
         "transfer etmelisiniz."},
        {[](R& r) { r.deleteWarehouse(QStringLiteral("w0")); },
         "Bu depoya bağlı aktif müşteri emaneti bulunmaktadır. Depo silinemez."},
    };
    seed();
    warehouse(QStringLiteral("wS"), QStringLiteral("Küçük"), 100, 50);
    // The lot is larger than the stock of its warehouse, so returning 200 kg passes the escrow
    // check (500) and fails on the stock (100).
    escrow(QStringLiteral("eS"), QStringLiteral("c1"), QStringLiteral("wS"), 500, 50);
    // No warehouse has this id, so the return finds its escrow and then fails on the warehouse.
    escrow(QStringLiteral("eX"), QStringLiteral("c1"), QStringLiteral("w-gone"), 40, 50);
    // w0 holds no stock, so its deletion gets past the stock check and is refused because of this
    // half kilogram.
    escrow(QStringLiteral("e0"), QStringLiteral("c1"), QStringLiteral("w0"), 0.5, 50);
    // One snapshot serves all cases: as each must leave the database equal to it, no case can
    // disturb the next.
    const QStringList before = snapshot();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal([&] { c.run(*repository_); }), QString::fromUtf8(c.message));
        EXPECT_EQ(snapshot(), before) << c.message;
    }
}

// Free stock is the warehouse's stock minus its open and partly cut lots, here 300 - (200 + 50) =
// 50 kg. Dispatches of any movement type and transfers are limited to it, while returns are not.
TEST_P(HazelnutWarehouseOpsTest, AProducersEscrowedNutsLeaveOnlyByTheirReturn) {
    // 300 kg in the warehouse, 250 kg of them one producer's open escrow (two lots, one partly
    // cut); a closed lot reserves nothing.
    customer(QStringLiteral("c1"), QStringLiteral("Hüseyin Çelik"));
    warehouse(QStringLiteral("w1"), QStringLiteral("Silo B"), 300, 50);
    warehouse(QStringLiteral("w2"), QStringLiteral("Silo C"), 0, 50);
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w1"), 200, 52, QStringLiteral("EM-1"));
    escrow(QStringLiteral("e2"), QStringLiteral("c1"), QStringLiteral("w1"), 50, 52, QStringLiteral("EM-2"));
    escrow(QStringLiteral("e3"), QStringLiteral("c1"), QStringLiteral("w1"), 0, 52, QStringLiteral("EM-3"));
    // The status is set by SQL because the seeding calls here do not pass one.
    database().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET status = 'partially_cut' WHERE id = 'e2'"));
    database().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET status = 'closed' WHERE id = 'e3'"));
    using R = IHazelnutRepository;
    const QString refusal50 = QStringLiteral("Depoda serbest stok yetersiz: 50.0 kg (emanetler: 250.0 kg).");
    // Each amount is below the 300 kg in stock but above the free 50 kg, so it is the reservation
    // that refuses it. 50.1 kg probes just over the limit.
    const std::vector<std::pair<const char*, std::function<void(R&)>>> refused{
        {"dispatch", [](R& r) { r.dispatchFromWarehouse(QStringLiteral("w1"), 200, QStringLiteral("SALE_OUT"), std::nullopt); }},
        {"sale", [](R& r) { r.dispatchFromWarehouse(QStringLiteral("w1"), 50.1, QStringLiteral("SALE_OUT"), std::nullopt); }},
        {"dispatch back", [](R& r) { r.dispatchFromWarehouse(QStringLiteral("w1"), 60, QStringLiteral("RETURN_OUT"), std::nullopt); }},
        {"transfer out", [](R& r) { r.transferBetweenWarehouses(QStringLiteral("w1"), QStringLiteral("w2"), 250, std::nullopt); }},
    };
    const QStringList before = snapshot();
    for (const auto& item : refused) {
        EXPECT_EQ(refusal([&] { item.second(*repository_); }), refusal50) << item.first;
        EXPECT_EQ(snapshot(), before) << item.first;
    }

    // The shop's own 50 kg may go; then nothing is free, and the producer still takes his own.
    repository_->transferBetweenWarehouses(QStringLiteral("w1"), QStringLiteral("w2"), 30, std::nullopt);
    // With the 30 kg transferred above this uses up the free 50 kg: 250 kg remain and 250 kg are
    // reserved, so even 0.1 kg is refused next.
    repository_->dispatchFromWarehouse(QStringLiteral("w1"), 20, QStringLiteral("SALE_OUT"), std::nullopt);
    EXPECT_EQ(refusal([&] { repository_->dispatchFromWarehouse(QStringLiteral("w1"), 0.1, QStringLiteral("SALE_OUT"), std::nullopt); }),
              QStringLiteral("Depoda serbest stok yetersiz: 0.0 kg (emanetler: 250.0 kg)."));
    // The two returns take exactly the reserved 200 and 50 kg, which brings the stock to zero
    // although nothing was free.
    EXPECT_EQ(repository_->returnEscrowBatch(QStringLiteral("e1"), std::nullopt, 200).status, QStringLiteral("closed"));
    EXPECT_EQ(repository_->returnEscrowBatch(QStringLiteral("e2"), std::nullopt, 50).status, QStringLiteral("closed"));
    EXPECT_NEAR(stock(QStringLiteral("w1")).first, 0, 1e-9);
    EXPECT_NEAR(stock(QStringLiteral("w2")).first, 30, 1e-9);
}

// A delete keeps the row and clears its active flag, so that closed escrows can still refer to the
// warehouse.
TEST_P(HazelnutWarehouseOpsTest, SoftDeleteAndSave) {
    seed();
    // 0.0005 kg counts as empty; closed escrows stay with their warehouse.
    warehouse(QStringLiteral("wE"), QStringLiteral("Boş"), 0.0005, 50);
    escrow(QStringLiteral("eC"), QStringLiteral("c1"), QStringLiteral("wE"), 0, 50);
    repository_->deleteWarehouse(QStringLiteral("wE"));
    const auto removed = repository_->getWarehouseById(QStringLiteral("wE"));
    ASSERT_TRUE(removed);
    EXPECT_FALSE(removed->isActive);
    EXPECT_EQ(repository_->getEscrowById(QStringLiteral("eC"))->warehouseId, QStringLiteral("wE"));
    EXPECT_EQ(database().queryOne(QStringLiteral("SELECT operation FROM sync_outbox_v4"))->textOr(QStringLiteral("operation")),
              QStringLiteral("DELETE"));
    // The text is compared, not the parsed value, so the order of the three keys counts too. A
    // delete sends no name or stock.
    EXPECT_EQ(dumpJson(queuedPayload(QStringLiteral("warehouse"))),
              QStringLiteral(R"({"id":"wE","is_active":0,"updated_at":"%1"})").arg(clock_.now().toUtcIso()));

    // A new warehouse is stored as given and sent whole.
    WarehouseEntity fresh;
    fresh.id = QStringLiteral("wN");
    fresh.name = QStringLiteral("Yeni Silo");
    fresh.currentStockKg = 12.5;
    fresh.averageRendiment = 51;
    fresh.createdAt = fresh.updatedAt = clock_.now();
    repository_->saveWarehouse(fresh);
    EXPECT_EQ(repository_->getWarehouseById(QStringLiteral("wN")), fresh);
    // Index 1 is the second warehouse entry in the outbox; index 0 is the delete above.
    EXPECT_EQ(queuedPayload(QStringLiteral("warehouse"), 1), fresh.toSyncPayload());

    // Saving it again makes the removed one active again.
    WarehouseEntity again = *removed;
    again.isActive = true;
    repository_->saveWarehouse(again);
    EXPECT_TRUE(repository_->getWarehouseById(QStringLiteral("wE"))->isActive);
}

// For a warehouse that already exists, a save takes the form's fields but keeps the stored stock
// and average. Otherwise the stale copy would bring back 1000 kg at 50 and undo the two movements.
TEST_P(HazelnutWarehouseOpsTest, AnEditSavedAfterADispatchKeepsTheDispatchedStock) {
    seed();
    // The form read the warehouse, then a dispatch moved stock, then the form saved its edit.
    WarehouseEntity edited = *repository_->getWarehouseById(QStringLiteral("w1"));
    // Brings w1 to 1500 kg at (1000 * 50 + 500 * 60) / 1500 = 53.33. The dispatch below then
    // leaves 1200 kg at the same average.
    repository_->transferBetweenWarehouses(QStringLiteral("w2"), QStringLiteral("w1"), 500, std::nullopt);
    repository_->dispatchFromWarehouse(QStringLiteral("w1"), 300, QStringLiteral("SALE_OUT"), std::nullopt);
    // Separates the time of the save from that of the movements. The edited copy still carries its
    // old updatedAt, so the check below shows that the save sets the stamp itself.
    clock_.advanceMilliseconds(5000);
    edited.name = QStringLiteral("Silo B (yeni)");
    edited.location = QStringLiteral("Ordu");
    edited.capacityKg = 30000;
    repository_->saveWarehouse(edited);

    const WarehouseEntity stored = *repository_->getWarehouseById(QStringLiteral("w1"));
    EXPECT_EQ(stored.name, QStringLiteral("Silo B (yeni)"));
    EXPECT_EQ(stored.location, QStringLiteral("Ordu"));
    EXPECT_DOUBLE_EQ(stored.capacityKg, 30000);
    EXPECT_DOUBLE_EQ(stored.currentStockKg, 1200);
    EXPECT_DOUBLE_EQ(stored.averageRendiment, 53.33);
    EXPECT_EQ(stored.updatedAt, clock_.now());
    // What is sent is the stored row.
    const auto rows = database().query(QStringLiteral("SELECT payload FROM sync_outbox_v4 WHERE entity_id = 'w1'"));
    ASSERT_EQ(rows.size(), 1u);  // one entry per warehouse, the latest payload
    EXPECT_EQ(parseJson(rows.front().textOr(QStringLiteral("payload"))), stored.toSyncPayload());
}

// Runs every test above once per backend, so texts, rounding and outbox order have to agree
// between the two.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutWarehouseOpsTest, ::testing::Values(Backend::legacy, Backend::core), backendName);

}  // namespace
}  // namespace korvala::testing
