/*
 * Pins down the text and number helpers for TSPL commands by exact input and output. TsplBuffer
 * builds the command bytes, the functions in tspl fold, shorten, wrap and filter text beforehand,
 * and the rounding and clamping helpers settle edge cases. Text that is still outside Latin-1 when
 * it reaches the buffer raises an error.
 */
#include <gtest/gtest.h>

#include "domain/services/tspl_label_helpers.h"
#include "platform/errors.h"

namespace korvala {
namespace {

TEST(TsplLabelHelpersTest, BufferWritesLatin1LinesAndBoldTextTwice) {
    TsplBuffer buffer;
    buffer.writeln(QStringLiteral("SIZE 50 mm,30 mm"));
    buffer.writelnIf(false, QStringLiteral("GAPDETECT"));
    buffer.writelnIf(true, QStringLiteral("CLS"));
    buffer.boldText(10, 20, QStringLiteral("3"), 1, 2, QStringLiteral("Café"));
    // The length is explicit because the data starts with a zero byte, which would end a C string.
    // The expected bytes show that raw data gets no line end.
    buffer.addAll(QByteArray("\x00\xFF", 2));
    // Bold is the same TEXT command written twice, the second one dot to the right. The é becomes
    // the single Latin-1 byte E9.
    EXPECT_EQ(buffer.bytes(), QByteArray("SIZE 50 mm,30 mm\r\nCLS\r\n"
                                         "TEXT 10,20,\"3\",0,1,2,\"Caf\xE9\"\r\n"
                                         "TEXT 11,20,\"3\",0,1,2,\"Caf\xE9\"\r\n") +
                                  QByteArray("\x00\xFF", 2));
    EXPECT_THROW(buffer.writeln(QStringLiteral("Fiyat 5 €")), ArgumentError);
}

TEST(TsplLabelHelpersTest, CommandTextKeepsEveryTextInsideItsArgument) {
    // Each control character turns into one space, so CR LF gives two, and double quotes become
    // apostrophes. A line break or quote left in place would end the command or its argument
    // early.
    EXPECT_EQ(tsplCommandText(QStringLiteral("A\r\nPRINT 9\t\"x\"\x7F")), QStringLiteral("A  PRINT 9 'x' "));
    TsplBuffer buffer;
    buffer.text(1, 2, QStringLiteral("1"), QStringLiteral("a\r\nCLS"));
    EXPECT_EQ(buffer.bytes(), QByteArray("TEXT 1,2,\"1\",0,1,1,\"a  CLS\"\r\n"));
}

TEST(TsplLabelHelpersTest, AsciiFoldsTurkishLettersAndTheLiraSign) {
    // Only the Turkish letters and the lira sign are replaced; é and € pass through unchanged,
    // which leaves € to fail later in the buffer.
    EXPECT_EQ(tspl::ascii(QStringLiteral("çÇğĞıİöÖşŞüÜ ₺5 é€")), QStringLiteral("cCgGiIoOsSuU TL5 é€"));
}

TEST(TsplLabelHelpersTest, FitCleansAndCuts) {
    struct Case {
        const char* text;
        int maximum;
        const char* expected;
    };
    // The two dots count towards the maximum: at 8, six characters remain and the result is "Antep
    // ..". At 2 there is no room for text with dots, so one bare character is left.
    const Case cases[] = {
        {"  Kuru   Yemiş\t\"Özel\"  ", 50, "Kuru Yemis 'Ozel'"},
        {"Antep Fıstığı", 8, "Antep .."},
        {"Antep Fıstığı", 13, "Antep Fistigi"},
        {"Antep", 2, "A"},
        {"", 2, ""},
        {"   ", 10, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "a.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tspl::fit(QString::fromUtf8(c.text), c.maximum), QString::fromUtf8(c.expected));
    }
}

TEST(TsplLabelHelpersTest, WrapKeepsTwoLinesAndDropsTheRest) {
    struct Case {
        const char* name;
        int maximum;
        QStringList expected;
    };
    // Lines break between words and may fill the maximum exactly, as "Bir Iki" does at 7. "Findik
    // Ici Ekstra" would take 17 of 16, so the second line ends before Ekstra. A word that is too
    // long on its own is cut with dots.
    const Case cases[] = {
        {"Kısa ad", 10, {"Kisa ad"}},
        {"Kavrulmuş Tuzlu Fındık İçi Ekstra Büyük Boy", 16, {"Kavrulmus Tuzlu", "Findik Ici"}},
        {"Süperuzunkelimeliürünadı ve devamı", 10, {"Superuzu..", "ve devami"}},
        {"Bir İki Üç Dört", 7, {"Bir Iki", "Uc Dort"}},
        {"  a  b  ", 5, {"a b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tspl::wrapProductName(QString::fromUtf8(c.name), c.maximum), c.expected);
    }
}

TEST(TsplLabelHelpersTest, BarcodeKeepsCode128CharactersUpToTwenty) {
    struct Case {
        const char* data;
        const char* expected;
    };
    // The length is checked after filtering: the fifth text is longer than 20 characters but keeps
    // exactly 20. With 21 left the result is empty, because a shortened barcode would name another
    // product.
    const Case cases[] = {
        {" 869 000?0001 ", "8690000001"},
        {"A-b_c.d/9", "A-b_c.d/9"},
        {"12345678901234567890", "12345678901234567890"},
        {"123456789012345678901", ""},
        {"1234567890 1234567890 ?", "12345678901234567890"},
        {"\"\r\nPRINT", "PRINT"},
        {"ÇĞ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(tspl::barcode(QString::fromUtf8(c.data)), QString::fromUtf8(c.expected));
    }
}

TEST(TsplLabelHelpersTest, RoundingIsHalfAwayFromZero) {
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(383.6), 384);
    // The bounds are crossed here, 10 and 3, and the result is the upper one. std::clamp has no
    // defined result for such bounds.
    EXPECT_EQ(clampTo(5, 10, 3), 3);
}

}  // namespace
}  // namespace korvala
