/*
 * Reads the bundled city list from disk and checks the structure the onboarding step depends on:
 * one country entry with code "TR", 81 uniquely named provinces in plate order, and a list of
 * districts without blanks or repeats for each. The fatal assertions guard the accesses that
 * follow them; the others let one run report several bad entries.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include "platform/json.h"
#include "support/test_paths.h"

namespace korvala {
namespace {

// The province list shipped with the application, read as the business step reads it.
TEST(CitiesAsset, EightyOneProvincesEachWithTheirOwnDistricts) {
    const QString path = korvala::testing::testsPath(QStringLiteral("../assets/data/cities.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const std::optional<Json> root = tryParseJson(file.readAll());
    ASSERT_TRUE(root && root->is_object());
    ASSERT_TRUE(root->contains("countries") && (*root)["countries"].is_array());

    // Points into root, which must stay alive and unchanged while the pointer is used. Null after
    // the loop means no entry had the code.
    const Json* turkey = nullptr;
    for (const Json& country : (*root)["countries"]) {
        if (jsonString(country, "code") == QStringLiteral("TR")) {
            turkey = &country;
            break;
        }
    }
    ASSERT_NE(turkey, nullptr);
    const Json& cities = (*turkey)["cities"];
    ASSERT_TRUE(cities.is_array());
    ASSERT_EQ(cities.size(), 81u);

    QSet<QString> provinces;
    for (const Json& city : cities) {
        const QString name = jsonString(city, "name");
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(name.isEmpty());
        EXPECT_FALSE(provinces.contains(name));
        provinces.insert(name);
        ASSERT_TRUE(city["districts"].is_array());
        EXPECT_FALSE(city["districts"].empty());
        // Made anew for each province, so two provinces may share a district name but one may not
        // repeat it.
        QSet<QString> districts;
        for (const Json& district : city["districts"]) {
            ASSERT_TRUE(district.is_string());
            const QString d = jsonToQString(district);
            EXPECT_FALSE(d.trimmed().isEmpty());
            EXPECT_FALSE(districts.contains(d)) << qPrintable(d);
            districts.insert(d);
        }
    }
    // Plate order: 01 first, 81 last; dotted capitals kept.
    EXPECT_EQ(jsonString(cities.front(), "name"), QStringLiteral("Adana"));
    EXPECT_EQ(jsonString(cities.back(), "name"), QStringLiteral("Düzce"));
    EXPECT_TRUE(provinces.contains(QStringLiteral("İstanbul")));
    EXPECT_TRUE(provinces.contains(QStringLiteral("Şanlıurfa")));
}

}  // namespace
}  // namespace korvala
