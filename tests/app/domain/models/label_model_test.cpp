/*
 * Checks the map form of LabelModel: what fromMap() accepts, fills in or refuses, and what toMap()
 * writes back. The tests share sampleMap(), a complete valid map with one unknown key, and change
 * single entries of it. A label must survive fromMap(), toMap() and fromMap() again unchanged,
 * also by way of JSON text. Refusals are ArgumentErrors whose message holds the offending key.
 */
#include <gtest/gtest.h>

#include "domain/models/label_model.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Weight and price are integers here on purpose of the checks below: both fields must take whole
// numbers as well as fractions. "extra" is absent from the key list expected of toMap(), so
// unknown keys are dropped.
Json sampleMap() {
    return Json::parse(R"({"productName": "Fındık İçi", "weight": 1, "price": 10, "barcode": "8690000000012",
        "qrData": "product|8690000000012", "timestamp": "2026-12-19T14:03:22.123Z", "batchNo": "L-7",
        "brand": null, "unit": "kg", "shelfCode": "A-3", "businessName": "Korvala", "origin": "GİRESUN",
        "vat": 20, "unitPrice": 250.5, "extra": "ignored"})");
}

TEST(LabelModelTest, MapRoundTripKeepsKeysInOrder) {
    const LabelModel label = LabelModel::fromMap(sampleMap());
    EXPECT_EQ(label.productName, QStringLiteral("Fındık İçi"));
    EXPECT_EQ(label.price, 10.0);
    EXPECT_EQ(label.vat, 20);
    EXPECT_EQ(label.brand, std::nullopt);
    EXPECT_EQ(label.timestamp, Timestamp::fromUtc(2026, 12, 19, 14, 3, 22, 123000));
    const Json map = label.toMap();
    // Comparing a vector checks the order as well as the set of keys, so moving a key in toMap()
    // fails here.
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"productName", "weight", "price", "barcode", "qrData", "timestamp",
                                              "batchNo", "brand", "unit", "shelfCode", "businessName", "origin", "vat",
                                              "unitPrice"}));
    EXPECT_EQ(map["timestamp"], "2026-12-19T14:03:22.123Z");
    // Price came in as the integer 10 but is written as a float. A missing brand is written as an
    // explicit null, so its key stays in the map.
    EXPECT_TRUE(map["price"].is_number_float());
    EXPECT_TRUE(map["brand"].is_null());
    EXPECT_EQ(LabelModel::fromMap(map), label);
    // Through JSON text, where 1.0 comes back as the integer 1.
    EXPECT_EQ(LabelModel::fromMap(Json::parse(dumpJson(map).toStdString())), label);
}

TEST(LabelModelTest, DefaultsForNullUnitAndOrigin) {
    Json map = sampleMap();
    map["unit"] = nullptr;
    map.erase("origin");
    // Without Z the time is local, and toMap() must write it without Z again; adding one would
    // shift the moment wherever local time is not UTC.
    map["timestamp"] = "2026-12-19T14:03:22.000";
    const LabelModel label = LabelModel::fromMap(map);
    EXPECT_EQ(label.unit, QStringLiteral("adet"));
    EXPECT_EQ(label.origin, QStringLiteral("TÜRKİYE"));
    EXPECT_EQ(label.timestamp, Timestamp::fromLocal(2026, 12, 19, 14, 3, 22));
    EXPECT_EQ(label.toMap()["timestamp"], "2026-12-19T14:03:22.000");
    EXPECT_EQ(LabelModel::fromMap(label.toMap()), label);
}

TEST(LabelModelTest, RefusesWrongKinds) {
    struct Case {
        const char* key;
        Json value;
        bool isRemoved;
    };
    // When isRemoved is true the key is erased and the value is not used. A null weight is
    // refused, unlike a null unit, which falls back to "adet". For vat even 20.0 is refused: it
    // must be a JSON integer. Numbers given as text are not converted.
    const Case cases[] = {
        {"productName", nullptr, true}, {"productName", 5, false},      {"weight", nullptr, false},
        {"weight", "1", false},         {"price", "10", false},         {"price", nullptr, true},
        {"qrData", nullptr, true},      {"timestamp", nullptr, true},   {"timestamp", "dün", false},
        {"timestamp", 1766152800000, false}, {"vat", 20.0, false},      {"vat", "20", false},
        {"barcode", 8690000000012, false},   {"unit", 1, false},        {"unitPrice", "250", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
        Json map = sampleMap();
        if (c.isRemoved) map.erase(c.key);
        else map[c.key] = c.value;
        try {
            LabelModel::fromMap(map);
            // Reached when fromMap() did not throw; the failure is recorded and the loop goes on,
            // so one run reports each row that was wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.key))) << error.message().toStdString();
        }
    }
    EXPECT_THROW(LabelModel::fromMap(Json::array()), ArgumentError);
}

}  // namespace
}  // namespace korvala
