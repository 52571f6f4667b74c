/*
 * Checks how typed amounts in Turkish or English notation become doubles, and which texts are
 * refused with nullopt. Both tables run through one helper, whose flag decides whether a single
 * dot before three digits groups thousands or marks decimals.
 */
#include <gtest/gtest.h>

#include "domain/utils/turkish_number_parser.h"

namespace korvala {
namespace {

struct ParseCase {
    const char* text;
    std::optional<double> expected;
};

void expectParses(const std::vector<ParseCase>& cases, bool thousands) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseTurkishDouble(QString::fromUtf8(c.text), thousands);
        EXPECT_EQ(parsed, c.expected);
    }
}

TEST(TurkishNumberParserTest, CurrencyReadsTurkishAndEnglishForms) {
    // With the flag set, "1.250" is 1250, but "0.250" stays 0.25 because a lone zero cannot lead a
    // thousands group, and "1234.567" stays decimal because its first group is too long. A single
    // comma is a decimal mark, so "1,234" is 1.234.
    expectParses(
        {
            {"1.250", 1250},         {"1.250,50", 1250.5},  {"1,250.50", 1250.5},  {"0.250", 0.25},
            {"01.250", 1250},        {"₺ 1.250,00", 1250},  {"100 tl", 100},       {"1 250", 1250},
            {"1.250.000", 1250000},  {"12,5", 12.5},        {"1,234,567", 1234567}, {"  -12,50  ", -12.5},
            {"1.250 TL", 1250},      {"1\u00a0250", 1250},  {"+7", 7},             {",5", 0.5},
            {"5,", 5},               {"1234.567", 1234.567}, {"1.25", 1.25},        {"1,234", 1.234},
            {"1.2.3,4", 123.4},  // the other separator's grouping is not checked
            {"1,2,3", std::nullopt}, {"1.234.5", std::nullopt}, {"2.50.000", std::nullopt},
            {"1.250TL", std::nullopt}, {"1..2", std::nullopt},  {"1.000,00,00", std::nullopt},
            {"-", std::nullopt},     {"", std::nullopt},         {"abc", std::nullopt},
            {",", std::nullopt},     {"--5", std::nullopt},      {"1e5", std::nullopt},
        },
        true);
}

TEST(TurkishNumberParserTest, DefaultReadingKeepsASingleDotDecimal) {
    // Without the flag one dot is decimal, yet two dots can only be grouping, so "1.250.000" is
    // still 1250000.
    expectParses({{"1.250", 1.25}, {"1.250.000", 1250000}, {"0.5", 0.5}, {"3,75", 3.75}}, false);
    EXPECT_EQ(parseTurkishCurrency(std::nullopt), std::nullopt);
    EXPECT_EQ(parseTurkishDouble(QString(400, QChar(u'9'))), std::nullopt);  // overflows to infinity
}

}  // namespace
}  // namespace korvala
