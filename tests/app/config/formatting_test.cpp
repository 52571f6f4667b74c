/*
 * Checks how numbers, Turkish text and ids are written for display, mostly as tables of inputs and
 * exact results. The number tests fix rounding, grouping and signs, and set apart the display
 * forms, which group thousands, from the editable ones, which must not. The sort key exists both
 * in the app and as an SQL expression, so the database tests compare the two and hold the SQL to a
 * slower reference expression, byte by byte. The id tests also run each result through the
 * shortener again.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QStringList>
#include <algorithm>
#include <tuple>
#include <utility>

#include "config/id_shortener.h"
#include "config/number_formatting.h"
#include "config/turkish_normalization.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

TEST(NumberFormattingTest, TurkishCurrency) {
    struct Case {
        double value;
        int digits;
        QString expected;
    };
    // The minus goes before the currency sign, and rounding comes before the sign is decided:
    // -0.001 becomes 0,00 without a minus. 999.999 rounds up to 1.000,00 and so gains a grouping
    // dot, and the tie 12.5 at no decimals goes up to 13.
    const Case cases[] = {
        {1234.5, 2, "₺1.234,50"},   {-12, 2, "-₺12,00"},     {0, 2, "₺0,00"},
        {-0.001, 2, "₺0,00"},       {1234567.891, 2, "₺1.234.567,89"},
        {999.999, 2, "₺1.000,00"},  {12.5, 0, "₺13"},        {0.1 + 0.2, 2, "₺0,30"},
        {1500, 3, "₺1.500,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 / %2").arg(c.value).arg(c.digits).toStdString());
        EXPECT_EQ(NumberFormatting::toTurkishCurrency(c.value, c.digits), c.expected);
    }
    EXPECT_EQ(NumberFormatting::toTurkishCurrency(1234.5), "₺1.234,50");
}

TEST(NumberFormattingTest, KurusAsTurkishCurrency) {
    const std::pair<std::int64_t, QString> cases[] = {
        {0, "₺0,00"},           {5, "₺0,05"},
        {-1, "-₺0,01"},         {99999, "₺999,99"},
        {100000, "₺1.000,00"},  {-12345678, "-₺123.456,78"},
        {123456789012, "₺1.234.567.890,12"},
        {999999999999999, "₺9.999.999.999.999,99"},
        // Past the exact range the lira form is written as the general rule rounds it.
        {1000000000000000, "₺10.000.000.000.000,00"},
    };
    for (const auto& [kurus, expected] : cases) {
        SCOPED_TRACE(kurus);
        EXPECT_EQ(NumberFormatting::kurusToTurkishCurrency(kurus), expected);
        // Both ways of writing an amount must agree, here -12345678 kuruş and -123456.78 lira, so
        // a screen may use either one.
        EXPECT_EQ(NumberFormatting::kurusToTurkishCurrency(kurus), NumberFormatting::toTurkishCurrency(double(kurus) / 100.0, 2));
    }
}

// What an amount field starts out with must read back as the same kuruş, so no grouping.
TEST(NumberFormattingTest, KurusAsAnEditableAmount) {
    // -5 has a whole part of 0, so its minus can't come from that part. The smallest 64-bit value
    // has no positive counterpart in the same type: simply negating it would overflow.
    const std::pair<std::int64_t, QString> cases[] = {
        {0, "0,00"},         {5, "0,05"},           {-5, "-0,05"},   {1250, "12,50"},
        {123456, "1234,56"}, {9999999999900, "99999999999,00"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758,08"},
    };
    for (const auto& [kurus, expected] : cases) {
        SCOPED_TRACE(kurus);
        EXPECT_EQ(NumberFormatting::kurusToEditable(kurus), expected);
    }
}

TEST(NumberFormattingTest, TurkishQuantity) {
    struct Case {
        double value;
        int maxDigits;
        QString expected;
    };
    // Trailing zeros are dropped after rounding and grouping applies to the rounded number: 999.96
    // at one decimal becomes 1000.0 and is written 1.000. A value that rounds to zero loses its
    // minus.
    const Case cases[] = {
        {1250, 3, "1.250"},      {250.5, 3, "250,5"},      {999.96, 1, "1.000"},
        {0.125, 2, "0,13"},      // exact tie goes away from zero, not to even
        {-0.125, 2, "-0,13"},    {2.675, 2, "2,67"},       // 2.675 is 2.67499… as a double
        {-3, 3, "-3"},           {-0.0001, 3, "0"},        {1234.5678, 3, "1.234,568"},
        {1.23456789, 6, "1,235"},  // never more than three decimals
        {0.1 + 0.2, 3, "0,3"},   {1000000.25, 3, "1.000.000,25"},
        {2.5, 0, "3"},
    };
    for (const auto& c : cases) {
        // Seventeen significant digits show the double as it is held, which tells a true tie such
        // as 0.125 from a near one such as 2.675.
        SCOPED_TRACE(QString("%1 / %2").arg(c.value, 0, 'g', 17).arg(c.maxDigits).toStdString());
        EXPECT_EQ(NumberFormatting::toTurkishQuantity(c.value, c.maxDigits), c.expected);
    }
}

// A field's starting quantity reads back as the same number: no grouping dot to be taken for a decimal.
TEST(NumberFormattingTest, EditableQuantity) {
    // 1250 stays 1250 here, where the display form gives 1.250, which could be read back as one
    // and a quarter. Rounding, dropped zeros and the lost minus of -0.0001 follow the display
    // form.
    const std::tuple<double, int, QString> cases[] = {
        {1250, 3, "1250"}, {1.25, 3, "1,25"}, {0.3333333, 3, "0,333"}, {-0.5, 3, "-0,5"},
        {-0.0001, 3, "0"}, {1234.5, 2, "1234,5"}, {2.5, 0, "3"},
    };
    for (const auto& [value, digits, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        EXPECT_EQ(NumberFormatting::quantityToEditable(value, digits), expected);
    }
}

TEST(NumberFormattingTest, TurkishFixedAndTypedNumbers) {
    // The fixed form keeps its trailing zeros, so 0.5 at three decimals is 0,500, and it still
    // groups thousands. -0.006 survives the rounding and keeps its minus; -0.0001 does not.
    const std::tuple<double, int, QString> fixed[] = {
        {0.5, 3, "0,500"}, {1.251, 3, "1,251"}, {-0.006, 3, "-0,006"}, {-0.0001, 3, "0,000"}, {12345.5, 3, "12.345,500"},
        {2.5, 0, "3"},
    };
    for (const auto& [value, digits, expected] : fixed) {
        EXPECT_EQ(NumberFormatting::toTurkishFixed(value, digits), expected) << value;
    }
    // In typed text a single dot is the decimal point and becomes a comma. What was typed after it
    // is kept, even the bare dot of "0.", so an unfinished entry isn't changed. Text that is no
    // number, such as "1.2.3", comes back as it was.
    const std::pair<QString, QString> typed[] = {
        {"", ""}, {"60.0", "60,0"}, {"0.", "0,"}, {"1234.5", "1.234,5"}, {"12,5", "12,5"}, {"1234567", "1.234.567"},
        {"abc", "abc"}, {"1.2.3", "1.2.3"},
    };
    for (const auto& [text, expected] : typed) {
        EXPECT_EQ(NumberFormatting::typedToTurkish(text), expected) << text.toStdString();
    }
}

TEST(TurkishNormalizationTest, NormalizeAndUpperCase) {
    const std::pair<QString, QString> normalized[] = {
        {"İSTANBUL Işık ÇĞÜÖŞ", "istanbul isik cguos"},
        {"  Ağaç  ", "agac"},
        {QString("I") + QChar(0x0307) + "zmir", "izmir"},  // combining dot above left by some keyboards
        {"", ""},
    };
    for (const auto& [input, expected] : normalized) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(TurkishNormalization::normalizeTurkish(input), expected);
    }
    // Turkish capitals keep the two letters apart: i becomes İ and ı becomes I. Outer spaces are
    // trimmed here too.
    const std::pair<QString, QString> upper[] = {
        {"istanbul ılık", "İSTANBUL ILIK"},
        {" çiğdem ", "ÇİĞDEM"},
        {"Şule", "ŞULE"},
    };
    for (const auto& [input, expected] : upper) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(TurkishNormalization::toTurkishUpperCase(input), expected);
    }
}

// Sorts its own copy by plain comparison of the keys. std::sort doesn't keep the order of equal
// keys, so the words passed in need keys that differ.
QStringList sortedByKey(QStringList words) {
    std::sort(words.begin(), words.end(),
              [](const QString& a, const QString& b) { return turkishSortKey(a) < turkishSortKey(b); });
    return words;
}

TEST(TurkishSortKeyTest, OrdersTurkishLettersAfterTheirBases) {
    EXPECT_EQ(sortedByKey({"Dal", "Çiçek", "Cam"}), QStringList({"Cam", "Çiçek", "Dal"}));
    EXPECT_EQ(sortedByKey({"İnci", "Irmak", "Hasan", "Jale"}), QStringList({"Hasan", "Irmak", "İnci", "Jale"}));
    // A marked letter comes after every word that starts with its base: "Ğ" follows "Gül", though
    // it is the shorter word.
    EXPECT_EQ(sortedByKey({"Şeker", "Su", "Tuz", "Ördek", "Ot", "Uçak", "Üzüm", "Ğ", "Gül"}),
              QStringList({"Gül", "Ğ", "Ot", "Ördek", "Su", "Şeker", "Tuz", "Uçak", "Üzüm"}));
}

class SqliteTurkishSortKeyTest : public testing::TempDirTest {};

TEST_F(SqliteTurkishSortKeyTest, MatchesTheInAppKeyAndOrdersRows) {
    SqliteConnection db(file("sort.db"));
    db.exec("CREATE TABLE words (name TEXT)");
    const QStringList words = {"Dal", "Çiçek", "Cam", "İnci", "Irmak", "ÖZGÜR", "şimşek", "Ğ", "ılık"};
    for (const auto& word : words) db.execute("INSERT INTO words (name) VALUES (?)", {word});
    // This row has no name: it is left out of the key comparison but takes part in the ordering,
    // where it must come first.
    db.execute("INSERT INTO words (name) VALUES (NULL)");

    const QString key = sqliteTurkishSortKey("name");
    for (const auto& row : db.query("SELECT name, " + key + " AS k FROM words WHERE name IS NOT NULL")) {
        SCOPED_TRACE(row.textOr("name").toStdString());
        EXPECT_EQ(row.textOr("k"), turkishSortKey(row.textOr("name")));
    }
    QStringList ordered;
    // The key alone decides the order; rowid only settles ties, so the result is the same on each
    // run.
    for (const auto& row : db.query("SELECT name FROM words ORDER BY " + key + ", rowid")) {
        ordered << row.textOr("name", "<null>");
    }
    EXPECT_EQ(ordered, QStringList({"<null>", "Cam", "Çiçek", "Dal", "Ğ", "ılık", "Irmak", "İnci", "ÖZGÜR", "şimşek"}));
}

// The key as SQL built it before, as REPLACE and LOWER calls.
QString formerSortKeySql(const QString& column) {
    const std::pair<const char*, const char*> capitals[] = {{"Ç", "ç"}, {"Ğ", "ğ"}, {"I", "ı"}, {"İ", "i"},
                                                            {"Ö", "ö"}, {"Ş", "ş"}, {"Ü", "ü"}};
    // "~" sorts after all ASCII letters, so "c~" comes after c with any letter behind it and still
    // before d. The dotless ı becomes "h~", which puts it after every h and before i.
    const std::pair<const char*, const char*> marked[] = {{"ç", "c~"}, {"ğ", "g~"}, {"ı", "h~"},
                                                          {"ö", "o~"}, {"ş", "s~"}, {"ü", "u~"}};
    QString sql = QStringLiteral("COALESCE(%1, '')").arg(column);
    // Each pass wraps the expression built so far, so the first pair ends up innermost and is
    // applied first. The capitals must come before the marked letters, as they produce the small
    // letters which the second loop replaces.
    for (const auto& [from, to] : capitals) {
        sql = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(sql, QString::fromUtf8(from), QString::fromUtf8(to));
    }
    sql = QStringLiteral("LOWER(%1)").arg(sql);
    for (const auto& [from, to] : marked) {
        sql = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(sql, QString::fromUtf8(from), QString::fromUtf8(to));
    }
    return sql;
}

TEST_F(SqliteTurkishSortKeyTest, GivesTheBytesOfTheFormerExpression) {
    SqliteConnection db(file("former.db"));
    db.exec("CREATE TABLE words (v)");
    // Covers the alphabet in both cases, combining marks, accented letters outside the Turkish
    // set, text that already holds the "~" of the keys, and the empty string.
    const char* const texts[] = {"ABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ", "abcçdefgğhıijklmnoöprsştuüvyz", "I\u0307 i\u0307 ı",
                                 "s\u0327 u\u0308", "ÂÎÛ âîû Ä ß", "~c c~ h~", "", "50% _x_"};
    for (const char* text : texts) db.execute("INSERT INTO words VALUES (?)", {QString::fromUtf8(text)});
    // The column has no declared type, so SQLite keeps NULL, numbers and blobs as they are. Both
    // expressions must treat these alike too, not just well-formed text.
    db.exec("INSERT INTO words VALUES (NULL), (7), (2.5), (x'49c4b1c4'), (x'c3'), (x'ffc387')");
    // The keys are compared as hex, so a difference in bytes that are not valid text can't be lost
    // when they are read into a QString.
    const auto rows = db.query(QStringLiteral("SELECT hex(v) AS v, hex(%1) AS fast, hex(%2) AS slow FROM words")
                                   .arg(sqliteTurkishSortKey("v"), formerSortKeySql("v")));
    // The six literal values of the second insert add to the texts; the check also keeps the loop
    // from passing on too few rows.
    ASSERT_EQ(rows.size(), std::size(texts) + 6);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.textOr("v").toStdString());
        EXPECT_EQ(row.textOr("fast"), row.textOr("slow"));
    }
}

TEST(IdShortenerTest, ShortIdsAndIdempotence) {
    // Ids of sales, orders and transactions become a letter and up to the last six characters
    // after the separator: "sale-1a2b3c4d5e" gives "S-3C4D5E". An SP number with enough digits is
    // kept whole, and other ids are cut to eight characters. All come out in capitals, whatever
    // case the prefix had.
    const std::pair<QString, QString> cases[] = {
        {"sp-000123", "SP-000123"},
        {"SP-0001234567", "SP-0001234567"},
        {"sp-12", "SP-12"},  // too few digits: first 8 characters, the same text here
        {"sale-1a2b3c4d5e", "S-3C4D5E"},
        {"sale_abc", "S-ABC"},
        {"order_99f0e1a2b3", "O-E1A2B3"},
        {"ord-77aa", "O-77AA"},
        {"ORD_1234567", "O-234567"},
        {"trans-5f6e7d8c9b", "T-7D8C9B"},
        {"trans_x", "T-X"},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c3301", "3F2504E0"},
        {"abc", "ABC"},
        {"", ""},
    };
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id.toStdString());
        const QString once = IdShortener::toShortId(id);
        EXPECT_EQ(once, expected);
        // A short id may be passed in again and must not shrink: "S-3C4D5E" is just eight
        // characters long, and "SP-0001234567" has to be known as an SP number again, or it would
        // be cut.
        EXPECT_EQ(IdShortener::toShortId(once), once);
    }
}

}  // namespace
}  // namespace korvala
