/*
 * Checks how the warehouse, escrow, movement and price cut entities turn a stored row into fields
 * and back into a row or a sync payload, and how the hazelnut codes map to their enums. The row
 * builders give one complete row per table, and the tests change a single column through with or
 * without before reading it. A fixed clock stands in for now wherever a missing or unreadable time
 * has to fall back. The tests share no changing state, so they run in any order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/repositories/hazelnut_entities.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

// Later than the times in the rows below, so an entity holding this instant can only have got it
// from the fallback.
const ManualClock kEntityClock{Timestamp::fromLocal(2025, 9, 1, 8, 30, 0)};

// Whole and fractional numbers are mixed on purpose, and company_id is null but present, so its
// key must still come back from toMap.
Json warehouseRow() {
    return Json{{"id", "wh-1"},          {"company_id", nullptr},   {"name", "Silo 2"},
                {"location", "Giresun"}, {"capacity_kg", 1000},     {"current_stock_kg", 250.5},
                {"average_rendiment", 50}, {"is_active", 1},        {"created_at", "2025-08-30T10:15:00.123"},
                {"updated_at", "2025-08-31T11:00:00.000"}};
}

// The fractional sack_count shows the truncation: 20.9 is read as 20. The weights agree with each
// other: 1024 gross less 24 tare is 1000 net.
Json escrowRow() {
    return Json{{"id", "e-1"},         {"company_id", "co-9"},     {"customer_id", "c-1"},
                {"warehouse_id", "wh-1"}, {"receipt_no", "EM-1"},  {"gross_kg", 1024},
                {"sack_count", 20.9},  {"tare_kg", 24.0},          {"net_kg", 1000},
                {"rendiment", 52.5},   {"remaining_kg", 1000},     {"status", "partially_cut"},
                {"notes", nullptr},    {"created_by", "u-1"},      {"created_at", "2025-08-30T10:15:00.123"},
                {"updated_at", "2025-08-30T10:15:00.123"}};
}

// The amounts add up: 200 kg at 200 is 40000 gross, 2 percent stopaj is 800, 0.2 percent borsa is
// 80, and 40000 - 800 - 80 leaves the total of 39120.
Json cutRow() {
    return Json{{"id", "p-1"},           {"company_id", nullptr},        {"escrow_id", "e-1"},
                {"customer_id", "c-1"},  {"cut_kg", 200},                {"rendiment", 50},
                {"base_price_50", 200},  {"effective_price", 200.0},     {"is_direct_purchase", 0},
                {"gross_amount", 40000}, {"stopaj_rate", 2},             {"stopaj_amount", 800},
                {"borsa_rate", 0.2},     {"borsa_amount", 80},           {"total_amount", 39120},
                {"settlement_type", "CASH_PAID"}, {"financial_transaction_id", nullptr},
                {"notes", "ilk kesim"},  {"created_by", nullptr},        {"created_at", "2025-08-31T09:00:00.000"}};
}

// RETURN_OUT differs from the ESCROW_IN default, so a movement type lost on the way cannot pass
// for a stored one.
Json movementRow() {
    return Json{{"id", "m-1"},        {"company_id", nullptr},     {"warehouse_id", "wh-1"},
                {"movement_type", "RETURN_OUT"}, {"quantity_kg", 50}, {"rendiment", 51.5},
                {"balance_kg_after", 950}, {"average_rendiment_after", 50}, {"reference_id", "e-1"},
                {"description", "iade"}, {"created_by", "u-1"},     {"created_at", "2025-09-01T07:00:00.000"}};
}

// Works on its own copy of the row, so calls can be nested. A discarded value means erase the key,
// while nullptr stores a JSON null; readers may treat the two differently, so tests must pick the
// right one.
Json with(Json row, const char* key, Json value) {
    if (value.is_discarded()) {
        row.erase(key);
    } else {
        row[key] = std::move(value);
    }
    return row;
}
Json without(Json row, const char* key) { return with(std::move(row), key, Json(Json::value_t::discarded)); }

// Integers and reals must both be accepted for a double field, because a whole number may come
// back from the file without its fraction.
TEST(HazelnutEntityTest, NumbersReadAsAnyNumberAndMissingOnesTakeTheirDefaults) {
    const WarehouseEntity w = WarehouseEntity::fromMap(warehouseRow(), kEntityClock);
    EXPECT_DOUBLE_EQ(w.capacityKg, 1000.0);
    EXPECT_DOUBLE_EQ(w.currentStockKg, 250.5);
    EXPECT_DOUBLE_EQ(w.averageRendiment, 50.0);  // the core file's NUMERIC gives back 50
    // The fraction .123 is 123 milliseconds, given here as 123000 microseconds.
    EXPECT_EQ(w.createdAt, Timestamp::fromLocal(2025, 8, 30, 10, 15, 0, 123000));

    // With only the id present, the remaining fields show their defaults, and created_at comes
    // from the clock passed in.
    const WarehouseEntity bare = WarehouseEntity::fromMap(Json{{"id", "wh-2"}}, kEntityClock);
    EXPECT_EQ(bare.name, QStringLiteral("Depo"));
    EXPECT_DOUBLE_EQ(bare.averageRendiment, 50.0);
    EXPECT_TRUE(bare.isActive);
    EXPECT_EQ(bare.createdAt, kEntityClock.now());

    const CustomerHazelnutEscrowEntity e = CustomerHazelnutEscrowEntity::fromMap(escrowRow(), kEntityClock);
    EXPECT_EQ(e.sackCount, 20);  // a real sack count truncates
    EXPECT_DOUBLE_EQ(e.grossKg, 1024.0);
    EXPECT_EQ(e.companyId, QStringLiteral("co-9"));  // a pulled company is kept
    // The three ids are required; an explicit null sack_count reads as 0 instead of failing.
    const CustomerHazelnutEscrowEntity escrowDefaults = CustomerHazelnutEscrowEntity::fromMap(
        Json{{"id", "e"}, {"customer_id", "c"}, {"warehouse_id", "w"}, {"sack_count", nullptr}}, kEntityClock);
    EXPECT_EQ(escrowDefaults.status, QStringLiteral("active"));
    EXPECT_DOUBLE_EQ(escrowDefaults.rendiment, 50.0);
    EXPECT_EQ(escrowDefaults.sackCount, 0);

    const WarehouseHazelnutMovementEntity m = WarehouseHazelnutMovementEntity::fromMap(
        Json{{"id", "m"}, {"warehouse_id", "w"}}, kEntityClock);
    EXPECT_EQ(m.movementType, QStringLiteral("ESCROW_IN"));
    EXPECT_DOUBLE_EQ(m.averageRendimentAfter, 50.0);

    const HazelnutPriceCutEntity c = HazelnutPriceCutEntity::fromMap(
        Json{{"id", "p"}, {"escrow_id", "e"}, {"customer_id", "c"}}, kEntityClock);
    EXPECT_EQ(c.settlementType, QStringLiteral("ACCOUNT_CREDIT"));
    EXPECT_DOUBLE_EQ(c.rendiment, 50.0);
}

// A bad row must fail with an ArgumentError whose message holds table.column, so the broken column
// can be found from the message alone.
TEST(HazelnutEntityTest, MissingKeysAndTextInNumberColumnsFailNamingTableAndColumn) {
    struct Case {
        const char* label;
        std::function<void()> read;
        const char* column;
    };
    // Required ids fail both when the key is absent and when it is null. Number columns refuse
    // text even when it looks like a number: "1000" fails just as "yirmi" does, so nothing is
    // silently converted.
    const std::vector<Case> cases{
        {"warehouse id", [] { WarehouseEntity::fromMap(without(warehouseRow(), "id")); }, "warehouses.id"},
        {"warehouse capacity", [] { WarehouseEntity::fromMap(with(warehouseRow(), "capacity_kg", "1000")); },
         "warehouses.capacity_kg"},
        {"escrow customer", [] { CustomerHazelnutEscrowEntity::fromMap(without(escrowRow(), "customer_id")); },
         "customer_hazelnut_escrow.customer_id"},
        {"escrow warehouse", [] { CustomerHazelnutEscrowEntity::fromMap(with(escrowRow(), "warehouse_id", nullptr)); },
         "customer_hazelnut_escrow.warehouse_id"},
        {"escrow sacks", [] { CustomerHazelnutEscrowEntity::fromMap(with(escrowRow(), "sack_count", "yirmi")); },
         "customer_hazelnut_escrow.sack_count"},
        {"movement warehouse", [] { WarehouseHazelnutMovementEntity::fromMap(without(movementRow(), "warehouse_id")); },
         "warehouse_hazelnut_movements.warehouse_id"},
        {"movement kg", [] { WarehouseHazelnutMovementEntity::fromMap(with(movementRow(), "quantity_kg", "50")); },
         "warehouse_hazelnut_movements.quantity_kg"},
        {"cut escrow", [] { HazelnutPriceCutEntity::fromMap(without(cutRow(), "escrow_id")); },
         "hazelnut_price_cuts.escrow_id"},
        {"cut total", [] { HazelnutPriceCutEntity::fromMap(with(cutRow(), "total_amount", "39120,00")); },
         "hazelnut_price_cuts.total_amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only ArgumentError is caught. Another exception type leaves the test body and fails the
        // test, and a read that returns normally reaches ADD_FAILURE.
        try {
            c.read();
            ADD_FAILURE() << "read did not fail";
        } catch (const ArgumentError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.column))) << error.message().toStdString();
        }
    }
}

// The two flags follow different rules, so they cannot share one reader: is_active is true unless
// it is zero, is_direct_purchase is true only for one.
TEST(HazelnutEntityTest, TruthValuesAndTheGrossFallback) {
    struct Active {
        Json value;
        bool expected;
    };
    // Null counts as active, the same as a missing key, and 2 is active because it is not zero.
    for (const Active& c : std::vector<Active>{{nullptr, true}, {0, false}, {0.0, false}, {1, true}, {2, true}}) {
        EXPECT_EQ(WarehouseEntity::fromMap(with(warehouseRow(), "is_active", c.value)).isActive, c.expected) << c.value.dump();
    }
    EXPECT_TRUE(WarehouseEntity::fromMap(without(warehouseRow(), "is_active")).isActive);

    struct Direct {
        Json value;
        bool expected;
    };
    // Here 2 is false, and so is null; 1, 1.0 and true are the accepted forms.
    for (const Direct& c : std::vector<Direct>{{1, true}, {true, true}, {1.0, true}, {0, false}, {nullptr, false},
                                               {2, false}, {false, false}}) {
        EXPECT_EQ(HazelnutPriceCutEntity::fromMap(with(cutRow(), "is_direct_purchase", c.value)).isDirectPurchase,
                  c.expected)
            << c.value.dump();
    }

    struct Gross {
        Json gross;
        double expected;
    };
    // A gross that is null, zero or negative is replaced by the total: -3 with a total of 1250.5
    // reads as 1250.5, while 1300 is kept.
    for (const Gross& c : std::vector<Gross>{{0, 1250.5}, {nullptr, 1250.5}, {-3, 1250.5}, {1300, 1300.0}}) {
        const Json row = with(with(cutRow(), "total_amount", 1250.5), "gross_amount", c.gross);
        EXPECT_DOUBLE_EQ(HazelnutPriceCutEntity::fromMap(row).grossAmount, c.expected) << c.gross.dump();
    }
}

// A bad time does not fail the read as a bad number does. Unknown text, empty text, null and a
// plain number all give the clock's time.
TEST(HazelnutEntityTest, UnreadableTimesBecomeNow) {
    for (const Json& value : {Json("dün"), Json(""), Json(nullptr), Json(12)}) {
        const Json row = with(movementRow(), "created_at", value);
        EXPECT_EQ(WarehouseHazelnutMovementEntity::fromMap(row, kEntityClock).createdAt, kEntityClock.now()) << value.dump();
    }
    // A time with a zone is the same instant, shown locally.
    const Json zoned = with(movementRow(), "created_at", "2025-09-01T04:00:00Z");
    // 04:00 UTC equals 07:00 local only where the local zone is three hours ahead of UTC, so this
    // check depends on the zone the test runs in.
    EXPECT_EQ(WarehouseHazelnutMovementEntity::fromMap(zoned).createdAt, Timestamp::fromLocal(2025, 9, 1, 7, 0, 0));
}

// toMap must give back exactly the keys of the stored row, and toSyncPayload the same values
// except for the times, which change from local text to UTC text.
TEST(HazelnutEntityTest, RowsWriteTheStoredColumnsInOrderAndPayloadsInUtc) {
    struct Case {
        const char* label;
        Json row;
        std::function<Json(const Json&)> toMap;
        std::function<Json(const Json&)> toPayload;
        std::vector<std::string> times;
    };
    const std::vector<Case> cases{
        {"warehouse", warehouseRow(), [](const Json& r) { return WarehouseEntity::fromMap(r).toMap(); },
         [](const Json& r) { return WarehouseEntity::fromMap(r).toSyncPayload(); }, {"created_at", "updated_at"}},
        {"escrow", escrowRow(), [](const Json& r) { return CustomerHazelnutEscrowEntity::fromMap(r).toMap(); },
         [](const Json& r) { return CustomerHazelnutEscrowEntity::fromMap(r).toSyncPayload(); },
         {"created_at", "updated_at"}},
        {"movement", movementRow(), [](const Json& r) { return WarehouseHazelnutMovementEntity::fromMap(r).toMap(); },
         [](const Json& r) { return WarehouseHazelnutMovementEntity::fromMap(r).toSyncPayload(); }, {"created_at"}},
        {"cut", cutRow(), [](const Json& r) { return HazelnutPriceCutEntity::fromMap(r).toMap(); },
         [](const Json& r) { return HazelnutPriceCutEntity::fromMap(r).toSyncPayload(); }, {"created_at"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Json map = c.toMap(c.row);
        std::vector<std::string> expectedKeys;
        std::vector<std::string> keys;
        for (const auto& item : c.row.items()) expectedKeys.push_back(item.key());
        for (const auto& item : map.items()) keys.push_back(item.key());
        // Comparing whole key lists catches a column that was dropped, added or moved. Null
        // columns count too, since the rows hold company_id as null.
        EXPECT_EQ(keys, expectedKeys);
        const Json payload = c.toPayload(c.row);
        for (const auto& item : map.items()) {
            // The times listed in the case are the only keys allowed to differ between the map and
            // the payload.
            const bool isTime = std::find(c.times.begin(), c.times.end(), item.key()) != c.times.end();
            if (!isTime) {
                EXPECT_EQ(payload.at(item.key()), item.value()) << item.key();
                continue;
            }
            const QString local = QString::fromStdString(item.value().get<std::string>());
            const QString utc = QString::fromStdString(payload.at(item.key()).get<std::string>());
            EXPECT_FALSE(local.endsWith(QLatin1Char('Z'))) << item.key();
            EXPECT_TRUE(utc.endsWith(QLatin1Char('Z'))) << item.key();
            // The texts differ but must parse to the same instant; a Z put on an unconverted local
            // time would fail here unless local time is UTC.
            EXPECT_EQ(Timestamp::parse(utc), Timestamp::parse(local)) << item.key();
        }
    }
    // Numbers are written as doubles and the sacks as a whole number.
    const Json escrow = CustomerHazelnutEscrowEntity::fromMap(escrowRow()).toMap();
    // The row holds gross_kg as the integer 1024, so the float type comes from the entity and not
    // from the input.
    EXPECT_TRUE(escrow.at("gross_kg").is_number_float());
    EXPECT_TRUE(escrow.at("sack_count").is_number_integer());
    EXPECT_EQ(escrow.at("company_id"), "co-9");
    // The flag is written as the number 0; a JSON false would not compare equal to it.
    EXPECT_EQ(WarehouseEntity::fromMap(with(warehouseRow(), "is_active", 0)).toMap().at("is_active"), 0);
}

// Names and phone numbers joined from other tables are carried by the entity for reading, but they
// are no columns of its own table, so writing them would add unknown keys.
TEST(HazelnutEntityTest, JoinedFieldsAreReadButNeverWritten) {
    Json row = escrowRow();
    row["warehouse_name"] = "Silo 2";
    row["customer_name"] = "Hüseyin Çelik";
    row["customer_phone"] = "05321112233";
    const CustomerHazelnutEscrowEntity e = CustomerHazelnutEscrowEntity::fromMap(row);
    EXPECT_EQ(e.customerName, QStringLiteral("Hüseyin Çelik"));
    for (const char* key : {"warehouse_name", "customer_name", "customer_phone"}) {
        EXPECT_FALSE(e.toMap().contains(key)) << key;
        EXPECT_FALSE(e.toSyncPayload().contains(key)) << key;
    }
    Json cut = cutRow();
    cut["customer_name"] = "Hüseyin Çelik";
    cut["customer_tax_number"] = "1234567890";
    const HazelnutPriceCutEntity p = HazelnutPriceCutEntity::fromMap(cut);
    EXPECT_EQ(p.customerTaxNumber, QStringLiteral("1234567890"));
    EXPECT_FALSE(p.toMap().contains("customer_name"));
    EXPECT_FALSE(p.toMap().contains("customer_tax_number"));

    // A copy keeps what it was not told to change, the joined names and company included.
    CustomerHazelnutEscrowEntity::Changes changes;
    // Zero is a real change here: copyWith has to tell a field set to 0.0 from one that was not
    // set, or a fully cut escrow would keep its old 1000 kg.
    changes.remainingKg = 0.0;
    changes.status = QStringLiteral("closed");
    const CustomerHazelnutEscrowEntity copy = e.copyWith(changes);
    EXPECT_DOUBLE_EQ(copy.remainingKg, 0.0);
    EXPECT_EQ(copy.status, QStringLiteral("closed"));
    EXPECT_EQ(copy.customerName, e.customerName);
    EXPECT_EQ(copy.companyId, e.companyId);
    EXPECT_EQ(copy.receiptNo, e.receiptNo);
    EXPECT_EQ(copy.updatedAt, e.updatedAt);
}

TEST(HazelnutEntityTest, CodesAndAdvances) {
    for (HazelnutMovementType t : {HazelnutMovementType::escrowIn, HazelnutMovementType::purchaseIn,
                                   HazelnutMovementType::transferIn, HazelnutMovementType::transferOut,
                                   HazelnutMovementType::saleOut, HazelnutMovementType::returnOut}) {
        // Going to the code and back must return the same value, so two movement types cannot
        // share a code.
        EXPECT_EQ(hazelnut_codes::movementTypeFromCode(hazelnut_codes::toCode(t)), t);
    }
    EXPECT_EQ(hazelnut_codes::toCode(HazelnutMovementType::returnOut), QStringLiteral("RETURN_OUT"));
    EXPECT_EQ(hazelnut_codes::toCode(HazelnutSettlementType::offsetDebt), QStringLiteral("OFFSET_DEBT"));
    EXPECT_EQ(hazelnut_codes::toCode(HazelnutEscrowStatus::partiallyCut), QStringLiteral("partially_cut"));
    // Settlement codes match by exact case, and an unknown one gives no value instead of a
    // default.
    EXPECT_FALSE(hazelnut_codes::settlementTypeFromCode(QStringLiteral("cash_paid")));

    struct AdvanceCase {
        QString stored;
        HazelnutAdvanceType expected;
    };
    // Advance types are lenient where settlement types are not: unknown, empty or upper-case text
    // falls back to freeTl.
    for (const AdvanceCase& c : std::vector<AdvanceCase>{{"fixed_kg", HazelnutAdvanceType::fixedKg},
                                                         {"discounted", HazelnutAdvanceType::discounted},
                                                         {"free_tl", HazelnutAdvanceType::freeTl},
                                                         {"FIXED_KG", HazelnutAdvanceType::freeTl},
                                                         {"", HazelnutAdvanceType::freeTl}}) {
        EXPECT_EQ(hazelnut_codes::advanceTypeFromCode(c.stored), c.expected) << c.stored.toStdString();
    }
    EXPECT_EQ(hazelnut_codes::name(HazelnutAdvanceType::fixedKg), QStringLiteral("HazelnutAdvanceType.fixedKg"));
    EXPECT_EQ(hazelnut_codes::label(HazelnutAdvanceType::discounted), QStringLiteral("İndirimli (Piyasadan Düşüm)"));

    struct KgCase {
        HazelnutAdvanceType type;
        double fixedPrice;
        double expected;
    };
    // A fixedKg advance with a price divides what is left by it: 1000 / 40 = 25 kg, ignoring the
    // 300 kg commitment. With a price of 0 there is nothing to divide by, so the commitment is
    // returned, and a freeTl advance returns it even when a price is set.
    for (const KgCase& c : std::vector<KgCase>{{HazelnutAdvanceType::fixedKg, 40.0, 25.0},
                                               {HazelnutAdvanceType::fixedKg, 0.0, 300.0},
                                               {HazelnutAdvanceType::freeTl, 40.0, 300.0}}) {
        HazelnutAdvanceSummary advance;
        advance.type = c.type;
        advance.remainingAmount = 1000.0;
        advance.fixedPricePerKg = c.fixedPrice;
        advance.commitmentKg = 300.0;
        EXPECT_DOUBLE_EQ(advance.remainingKg(), c.expected);
    }
}

}  // namespace
}  // namespace korvala::testing
