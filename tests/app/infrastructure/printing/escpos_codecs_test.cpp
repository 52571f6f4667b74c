/*
 * Pins down the bytes EscPosCodecs produces for receipt printers. Text goes through one of three
 * encodings, a design's JSON selects the encoding and code page, and the chosen mode yields the
 * command sent for it; QR codes have a command sequence of their own. Results are compared as
 * whole byte strings, so a change in length or order shows up too.
 */
#include <gtest/gtest.h>

#include "infrastructure/printing/printing_renderers_codecs.h"

namespace korvala {
namespace {

// Takes ints because a value such as 0xE7 does not fit a signed char inside a braced list.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    appendBytes(result, values);
    return result;
}

struct LetterCase {
    const char16_t* letter;
    const char* universal;
    int cp857;
    int cp1254;
};

TEST(EscPosCodecsTest, TurkishLettersAndLiraSignInEveryTable) {
    // A letter becomes one byte in both code pages and a plain ASCII letter in the universal form.
    // The lira sign, checked after the loop, becomes the two letters TL in all three, so output
    // can be longer than input.
    const LetterCase cases[] = {
        {u"ç", "c", 0x87, 0xE7}, {u"Ç", "C", 0x80, 0xC7}, {u"ğ", "g", 0xA7, 0xF0}, {u"Ğ", "G", 0xA6, 0xD0},
        {u"ı", "i", 0x8D, 0xFD}, {u"İ", "I", 0x98, 0xDD}, {u"ö", "o", 0x94, 0xF6}, {u"Ö", "O", 0x99, 0xD6},
        {u"ş", "s", 0x9F, 0xFE}, {u"Ş", "S", 0x9E, 0xDE}, {u"ü", "u", 0x81, 0xFC}, {u"Ü", "U", 0x9A, 0xDC},
    };
    for (const auto& c : cases) {
        const QString letter = QString::fromUtf16(c.letter);
        SCOPED_TRACE(letter.toStdString());
        EXPECT_EQ(EscPosCodecs::universalTurkish(letter), QByteArray(c.universal));
        EXPECT_EQ(EscPosCodecs::cp857(letter), bytes({c.cp857}));
        EXPECT_EQ(EscPosCodecs::cp1254(letter), bytes({c.cp1254}));
    }
    const QString lira = QStringLiteral("₺");
    EXPECT_EQ(EscPosCodecs::universalTurkish(lira), QByteArray("TL"));
    EXPECT_EQ(EscPosCodecs::cp857(lira), QByteArray("TL"));
    EXPECT_EQ(EscPosCodecs::cp1254(lira), QByteArray("TL"));
}

TEST(EscPosCodecsTest, OtherCharactersByTable) {
    struct Case {
        const char* name;
        QString text;
        QByteArray universal;
        QByteArray codePage;  // cp857 and cp1254 alike
    };
    // Characters without a mapping become a space in the universal form and `?` in the code pages,
    // even `â`. Control characters become spaces everywhere, so text cannot start a printer
    // command with an escape byte. The emoji is two UTF-16 units but gives one replacement. The
    // literal is split after \x7F because the C that follows is a hex digit and would join the
    // escape.
    const Case cases[] = {
        {"word with dotless i", QStringLiteral("Fındık"), QByteArray("Findik"), {}},
        {"plain ASCII", QStringLiteral("Tel: 0(212) 555-12~34"), QByteArray("Tel: 0(212) 555-12~34"),
         QByteArray("Tel: 0(212) 555-12~34")},
        {"accented vowel", QStringLiteral("é"), QByteArray(" "), QByteArray("?")},
        {"circumflex the code page has", QStringLiteral("â"), QByteArray(" "), QByteArray("?")},
        {"euro sign", QStringLiteral("€"), QByteArray(" "), QByteArray("?")},
        {"outside the basic plane is one character", QString::fromUcs4(U"a\U0001F600b"), QByteArray("a b"),
         QByteArray("a?b")},
        {"escape, group separator, line break and delete become spaces", QStringLiteral("A\x1B" "p\x1DV\nB\x7F" "C"),
         QByteArray("A p V B C"), QByteArray("A p V B C")},
        {"NUL and tab", QString(QChar(0)) + QStringLiteral("\tx"), QByteArray("  x"), QByteArray("  x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscPosCodecs::universalTurkish(c.text), c.universal);
        // An empty column means the code pages are not compared in this row; `Fındık` differs
        // between them and is checked after the loop.
        if (!c.codePage.isEmpty()) {
            EXPECT_EQ(EscPosCodecs::cp857(c.text), c.codePage);
            EXPECT_EQ(EscPosCodecs::cp1254(c.text), c.codePage);
        }
    }
    // The dotless i is 141 (0x8D) in one table and 253 (0xFD) in the other; the remaining letters
    // are ASCII in both.
    EXPECT_EQ(EscPosCodecs::cp857(QStringLiteral("Fındık")), bytes({70, 141, 110, 100, 141, 107}));
    EXPECT_EQ(EscPosCodecs::cp1254(QStringLiteral("Fındık")), bytes({70, 253, 110, 100, 253, 107}));
}

TEST(EscPosCodecsTest, TextModeAndCodePageFromDesign) {
    struct Case {
        const char* design;
        TurkishTextEncoding encoding;
        int codePage;
    };
    // The mode must match exactly: other case, a leading space, a number or null falls back to
    // universal, with -1 for no code page. For cp857, `xprinter` anywhere in brand, model or
    // driver, in any case, changes page 13 to 24, but `x printer` with a space does not. cp1254
    // keeps 70 whatever the brand.
    const Case cases[] = {
        {R"({})", TurkishTextEncoding::universal, -1},
        {R"({"turkishMode":null})", TurkishTextEncoding::universal, -1},
        {R"({"turkishMode":"universal"})", TurkishTextEncoding::universal, -1},
        {R"({"turkishMode":"cp857"})", TurkishTextEncoding::cp857, 13},
        {R"({"turkishMode":"cp857_xprinter"})", TurkishTextEncoding::cp857, 24},
        {R"({"turkishMode":"cp1254"})", TurkishTextEncoding::cp1254, 70},
        {R"({"turkishMode":"CP857"})", TurkishTextEncoding::universal, -1},
        {R"({"turkishMode":" cp857"})", TurkishTextEncoding::universal, -1},
        {R"({"turkishMode":857})", TurkishTextEncoding::universal, -1},
        {R"({"turkishMode":"cp857","printerBrand":"XPrinter"})", TurkishTextEncoding::cp857, 24},
        {R"({"turkishMode":"cp857","model":"XP-58 xPRINTER iie"})", TurkishTextEncoding::cp857, 24},
        {R"({"turkishMode":"cp857","driver":"generic xprinter driver"})", TurkishTextEncoding::cp857, 24},
        {R"({"turkishMode":"cp857","printerBrand":"Epson","model":"TM-T20","driver":"x printer"})",
         TurkishTextEncoding::cp857, 13},
        {R"({"turkishMode":"cp1254","printerBrand":"XPRINTER"})", TurkishTextEncoding::cp1254, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.design);
        const EscPosTextMode mode = EscPosCodecs::textModeOf(Json::parse(c.design));
        EXPECT_EQ(mode.encoding, c.encoding);
        EXPECT_EQ(mode.codePage, c.codePage);
        // ESC t followed by the page number selects the table; a negative page must give no bytes
        // at all.
        EXPECT_EQ(EscPosCodecs::codePageCommand(mode), c.codePage < 0 ? QByteArray() : bytes({27, 116, c.codePage}));
    }
}

TEST(EscPosCodecsTest, QrCommandsByteForByte) {
    // The two bytes after 29, 40, 107 hold the count of bytes that follow, low byte first. For
    // `abc` that is 6: three fixed bytes and three of data. An empty text still gives a complete
    // sequence, with a count of 3.
    const QByteArray head = bytes({29, 40, 107, 3, 0, 49, 67, 4, 29, 40, 107, 3, 0, 49, 69, 48});
    const QByteArray print = bytes({29, 40, 107, 3, 0, 49, 81, 48});
    EXPECT_EQ(EscPosCodecs::qr(QStringLiteral("abc")),
              head + bytes({29, 40, 107, 6, 0, 49, 80, 48, 97, 98, 99}) + print);
    EXPECT_EQ(EscPosCodecs::qr(QString()), head + bytes({29, 40, 107, 3, 0, 49, 80, 48}) + print);

    // 300 bytes of UTF-8 from 150 two-byte letters: the length spills into the high byte.
    const QByteArray long300 = EscPosCodecs::qr(QString(150, QChar(u'ş')));
    // The count is 300 + 3 = 303 = 1 * 256 + 47, hence 47, 1. Offset 16 skips the head, and the
    // data starts 8 bytes later.
    EXPECT_EQ(long300.mid(16, 8), bytes({29, 40, 107, 47, 1, 49, 80, 48}));
    EXPECT_EQ(long300.mid(24, 300), QString(150, QChar(u'ş')).toUtf8());
    EXPECT_EQ(long300.right(8), print);

    // The largest text is 2953 bytes, framed by 16 of head, 8 of data prefix and 8 of print
    // command. One byte more gives an empty result instead of a shortened code.
    EXPECT_EQ(EscPosCodecs::qr(QString(EscPosCodecs::maximumQrBytes, u'x')).size(), 16 + 8 + 2953 + 8);
    EXPECT_TRUE(EscPosCodecs::qr(QString(EscPosCodecs::maximumQrBytes + 1, u'x')).isEmpty());
}

}  // namespace
}  // namespace korvala
