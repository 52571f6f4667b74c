/*
 * Checks the text helpers that receipts are laid out with: cutting, column rows, word wrap, number
 * reading, rounding and the bytes of a line. They are called directly with plain values, with no
 * receipt or printer involved, so a failure here points at one helper. Expected rows are written
 * out character by character, because a row one character too long would run on to the next line
 * of paper.
 */
#include <gtest/gtest.h>

#include "infrastructure/printing/receipt_line_layout.h"
#include "platform/errors.h"

namespace korvala {
namespace {

using Layout = ReceiptLineLayout;

QString spaces(int count) { return QString(count, u' '); }

TEST(ReceiptLineLayoutTest, FitCutsWithEllipsisOnlyWhenLonger) {
    const QString text26 = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // The dots count towards the width: 17 letters and 3 dots make 20. A text of exactly 20, on
    // the next line, stays whole.
    EXPECT_EQ(Layout::fit(text26, 20), QStringLiteral("abcdefghijklmnopq..."));
    EXPECT_EQ(Layout::fit(text26.left(20), 20), text26.left(20));
    EXPECT_EQ(Layout::fit(text26.left(21), 20).size(), 20);
    // Too narrow for an ellipsis: only cut, never the whole text back.
    EXPECT_EQ(Layout::fit(text26, 2), QStringLiteral("ab"));
    EXPECT_EQ(Layout::fit(text26, 0), QString());
}

TEST(ReceiptLineLayoutTest, ColumnsEndAtTheWidth) {
    struct Case {
        const char* name;
        QString left;
        QString right;
        int width;
        QString expected;
    };
    const QString left40 = QString(40, u'L');
    // The left text gets what the right text and one blank leave over: 32 - 9 - 1 = 22. A left
    // text of 22 is therefore kept, and one of 23 is cut to 19 letters and three dots. In the last
    // case nothing is left over, yet one character is kept, so the row comes out at 33.
    const Case cases[] = {
        {"both fit", QStringLiteral("GENEL TOPLAM"), QStringLiteral("125.00 TL"), 32,
         QStringLiteral("GENEL TOPLAM") + spaces(11) + QStringLiteral("125.00 TL")},
        {"long left gives way", left40, QStringLiteral("125.00 TL"), 32,
         QString(19, u'L') + QStringLiteral("... 125.00 TL")},
        {"exactly one space left", QString(22, u'L'), QStringLiteral("125.00 TL"), 32,
         QString(22, u'L') + u' ' + QStringLiteral("125.00 TL")},
        {"one more than fits", QString(23, u'L'), QStringLiteral("125.00 TL"), 32,
         QString(19, u'L') + QStringLiteral("... 125.00 TL")},
        {"empty left", QString(), QStringLiteral("14:03:22"), 32, spaces(24) + QStringLiteral("14:03:22")},
        {"texts are not trimmed", QStringLiteral("  - Kart:"), QStringLiteral("5.00 TL"), 20,
         QStringLiteral("  - Kart:") + spaces(4) + QStringLiteral("5.00 TL")},
        // Right text as wide as the row: the room clamps to one character.
        {"room clamps at one", QStringLiteral("abc"), QString(32, u'R'), 32, QStringLiteral("a") + QString(32, u'R')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Layout::columns(c.left, c.right, c.width), c.expected);
    }
}

TEST(ReceiptLineLayoutTest, ItemRowsOfBothTables) {
    const QString name20 = QStringLiteral("Antep Fistigi 500 gr");
    // The columns are 3, 13, 7 and 9 wide, 32 together. The name is cut to 13 without dots, and
    // the last two columns are aligned right.
    EXPECT_EQ(Layout::columns4(QStringLiteral("2"), name20, QStringLiteral("12.50"), QStringLiteral("25.00")),
              QStringLiteral("2  Antep Fistigi  12.50    25.00"));
    // A long total lengthens the row rather than being cut.
    EXPECT_EQ(Layout::columns4(QStringLiteral("1"), QStringLiteral("Cay"), QStringLiteral("1.00"),
                               QStringLiteral("1234567.00")),
              QStringLiteral("1  Cay             1.001234567.00"));
    // The 48-column table trims its texts. Its columns end at 23, 28, 36 and 48, the name having
    // 22 characters and a blank.
    EXPECT_EQ(Layout::productRow(QStringLiteral("  Kuru Kayisi  "), QStringLiteral(" 3 "), QStringLiteral("10.00"),
                                 QStringLiteral("30.00")),
              QStringLiteral("Kuru Kayisi") + spaces(12) + QStringLiteral("    3   10.00       30.00"));
    const QString row = Layout::productRow(QString(30, u'N'), QStringLiteral("1"), QStringLiteral("1.00"),
                                           QStringLiteral("1.00"));
    EXPECT_EQ(row.size(), 48);
    EXPECT_EQ(row.left(23), QString(22, u'N') + u' ');
}

// The right part is a 6-character label, two blanks and a value of at least 8, so 16 in all. On 48
// columns that leaves 32 for the left text. A short label is padded before its colon, "Saat :", so
// that the colons line up.
TEST(ReceiptLineLayoutTest, MetaGridRowKeepsTheValueWhole) {
    const QString left15 = QStringLiteral("S.No: #A1B2C3D4");
    EXPECT_EQ(Layout::metaGridRow(left15, QStringLiteral("Tarih:"), QStringLiteral("19.12.26"), 48),
              left15 + spaces(17) + QStringLiteral("Tarih:  19.12.26"));
    EXPECT_EQ(Layout::metaGridRow(QString(), QStringLiteral("Saat:"), QStringLiteral("14:03:22"), 48),
              spaces(32) + QStringLiteral("Saat :  14:03:22"));
    // A left text of 32 keeps one space before the label.
    EXPECT_EQ(Layout::metaGridRow(QString(40, u'L'), QStringLiteral("Borc:"), QStringLiteral("0.00"), 48),
              QString(31, u'L') + QStringLiteral(" Borc :      0.00"));

    // A balance wider than its eight columns: the left text gives way, never the value.
    const QString balance = QStringLiteral("-123456.78");
    // The balance has 10 characters, so the right part grows to 6 + 2 + 10 = 18. The left keeps
    // 30, which is 29 letters and a blank.
    const QString row = Layout::metaGridRow(QString(40, u'M'), QStringLiteral("Borc:"), balance, 48);
    EXPECT_EQ(row.size(), 48);
    EXPECT_TRUE(row.endsWith(QStringLiteral("Borc :  ") + balance)) << row.toStdString();
    EXPECT_EQ(row.left(30), QString(29, u'M') + u' ');
    // Narrow rows keep the value too.
    EXPECT_EQ(Layout::metaGridRow(QStringLiteral("S.No: #1"), QStringLiteral("Tarih:"), QStringLiteral("19.12.26"), 20),
              QStringLiteral("S.N Tarih:  19.12.26"));
    const QString short_ = Layout::metaGridRow(QStringLiteral("Mus.: Ali"), QStringLiteral("Borc:"), balance, 48);
    EXPECT_EQ(short_, QStringLiteral("Mus.: Ali") + spaces(21) + QStringLiteral("Borc :  ") + balance);
}

TEST(ReceiptLineLayoutTest, WrapAtWordsAndSplitsLongWords) {
    struct Case {
        const char* name;
        QString text;
        int width;
        QStringList expected;
    };
    // A word longer than the row is split at the width, as 70 into 32, 32 and 6. A line may fill
    // the width exactly: "abcd efgh" has 9 characters and stays together. Runs of white space,
    // line breaks included, count as one blank, and a text of nothing else gives no lines at all.
    const Case cases[] = {
        {"long word", QString(70, u'w'), 32, {QString(32, u'w'), QString(32, u'w'), QString(6, u'w')}},
        {"one letter per line", QStringLiteral("a b"), 1, {QStringLiteral("a"), QStringLiteral("b")}},
        {"exact width then one more", QStringLiteral("abcd efgh ij"), 9, {QStringLiteral("abcd efgh"), QStringLiteral("ij")}},
        {"white space runs and line breaks", QStringLiteral("  Not.:\n  kapiya\t\tbirak  "), 32,
         {QStringLiteral("Not.: kapiya birak")}},
        {"only white space", QStringLiteral(" \n\t "), 32, {}},
        {"word after a split starts afresh", QStringLiteral("ab ") + QString(10, u'x') + QStringLiteral(" cd"), 4,
         {QStringLiteral("ab"), QStringLiteral("xxxx"), QStringLiteral("xxxx"), QStringLiteral("xx"), QStringLiteral("cd")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Layout::wrap(c.text, c.width), c.expected);
    }
}

TEST(ReceiptLineLayoutTest, NumberReaders) {
    struct DecimalCase {
        const char* json;
        double expected;
    };
    // Numbers and text in plain number form are read, with blanks around the text ignored. A
    // decimal comma, a boolean, null or a list gives 0 and not an error.
    const DecimalCase decimals[] = {
        {"2", 2},          {"\"1.5\"", 1.5},  {"\" 2.5e2 \"", 250}, {"\"1,5\"", 0}, {"null", 0},
        {"true", 0},       {"\"abc\"", 0},    {"-3.25", -3.25},     {"[1]", 0},
    };
    for (const auto& c : decimals) {
        SCOPED_TRACE(c.json);
        EXPECT_DOUBLE_EQ(Layout::decimal(Json::parse(c.json)), c.expected);
    }
    struct IntegerCase {
        const char* json;
        qint64 expected;
    };
    // 58 is the fallback for what cannot be read. A JSON number loses its fraction towards zero,
    // so -80.9 gives -80, but text must be a whole number: "80.0" falls back. Hexadecimal text is
    // accepted, and 0x50 is 80.
    const IntegerCase integers[] = {
        {"80", 80},   {"80.9", 80},    {"-80.9", -80}, {"\"80\"", 80}, {"\" 80 \"", 80}, {"\"0x50\"", 80},
        {"\"-7\"", -7}, {"\"80.0\"", 58}, {"\"abc\"", 58}, {"null", 58},  {"true", 58},     {"\"0x\"", 58},
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Layout::integer(Json::parse(c.json)), c.expected);
    }
    // A quantity prints without needless zeros, so a whole number has no decimal point.
    EXPECT_EQ(Layout::quantity(3.0), QStringLiteral("3"));
    EXPECT_EQ(Layout::quantity(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(Layout::quantity(1.25), QStringLiteral("1.25"));
    EXPECT_EQ(Layout::quantity(0.333), QStringLiteral("0.333"));
    EXPECT_EQ(Layout::quantity(-2.0), QStringLiteral("-2"));
}

TEST(ReceiptLineLayoutTest, AmountsRoundTheStoredDouble) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Rounding works on the value the double really holds, so 2.675, stored slightly low, gives
    // 2.67. A tiny negative amount that rounds to zero loses its sign and does not print as
    // "-0.00".
    const Case cases[] = {
        {0, 2, "0.00"},          {1234.5, 2, "1234.50"}, {-125.5, 2, "-125.50"},
        // 1.005 is stored just below the tie, 0.125 is an exact tie that goes away from zero.
        {1.005, 2, "1.00"},      {0.125, 2, "0.13"},     {-0.125, 2, "-0.13"},
        {2.675, 2, "2.67"},      {99.995, 2, "100.00"},  {99.994, 2, "99.99"},  {1040, 1, "1040.0"},
        {0.25, 1, "0.3"},        {-0.001, 2, "0.00"},    {1e15, 2, "1000000000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Layout::fixed(c.value, c.decimals), QString::fromLatin1(c.expected));
    }
}

TEST(ReceiptLineLayoutTest, MapAcceptsOnlyObjects) {
    EXPECT_EQ(Layout::map(QStringLiteral(R"({"a":1})"), QStringLiteral("payloadJson"))["a"], 1);
    // Mixes valid JSON of the wrong type with text that is not JSON at all. Both must raise the
    // same error type.
    for (const char* text : {"[]", "1", "\"x\"", "", "{", "null"}) {
        SCOPED_TRACE(text);
        try {
            Layout::map(QString::fromLatin1(text), QStringLiteral("designSnapshotJson"));
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            // The caller's field name has to be in the message, since it tells which of a job's
            // JSON texts was bad.
            EXPECT_TRUE(error.message().contains(u"designSnapshotJson"));
        }
    }
}

TEST(ReceiptLineLayoutTest, LinesEncodeAndBold) {
    QByteArray out;
    Layout::line(out, QStringLiteral("Şeker"), TurkishTextEncoding::cp857, true);
    Layout::line(out, QStringLiteral("x"), TurkishTextEncoding::universal);
    // Bold is switched off after the line feed, and the plain line adds no command. The length is
    // given because the zero byte would otherwise end the text early. The literal is split after
    // \x9E since the "e" that follows is a hex digit and would be read as part of the escape.
    EXPECT_EQ(out, QByteArray("\x1B\x45\x01\x9E" "eker\n\x1B\x45\x00x\n", 14));
}

}  // namespace
}  // namespace korvala
