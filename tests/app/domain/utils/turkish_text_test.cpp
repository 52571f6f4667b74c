/*
 * Checks the Turkish text helpers: case mapping, category names, folding to ASCII for fonts
 * without Turkish letters, the stored VAT category list and the tax number messages. One test
 * follows folded text all the way through a PDF and reads it back with pdftotext, to show that the
 * font set's supportsUnicode flag and safeText work together. The others call the functions
 * directly, and the tests share no state.
 */
#include <gtest/gtest.h>

#include "domain/utils/turkish_tax_id_validator.h"
#include "domain/utils/turkish_text.h"
#include "platform/documents/pdf_document.h"
#include "platform/documents/poppler_tools.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

// Dotted and dotless i are separate letters here: i pairs with İ and ı with I, which locale-free
// case mapping gets wrong. ß becomes SS, so the result can be longer than the input.
TEST(TurkishTextTest, CaseFollowsTurkishRules) {
    EXPECT_EQ(turkishToUpper(QStringLiteral("istanbul ılık")), QStringLiteral("İSTANBUL ILIK"));
    EXPECT_EQ(turkishToLower(QStringLiteral("DİYARBAKIR")), QStringLiteral("diyarbakır"));
    EXPECT_EQ(turkishToUpper(QStringLiteral("straße")), QStringLiteral("STRASSE"));
    EXPECT_EQ(turkishToLower(QStringLiteral("ÇĞÖŞÜ")), QStringLiteral("çğöşü"));
}

// Outer blanks go, inner runs of blanks and tabs become one space, and each word is lowered and
// then capitalised by the Turkish rules, so "içecek" starts with İ. Blank input gives an empty
// name.
TEST(TurkishTextTest, CanonicalCategoryNames) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  ıslak   MENDİL ", "Islak Mendil"}, {"içecek", "İçecek"}, {"   ", ""}, {"", ""},
        {"ŞEKER\tve  TATLI", "Şeker Ve Tatlı"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(canonicalTurkishCategoryName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(TurkishTextTest, AsciiFoldTakesEveryTurkishLetterAndTheLiraSignOnlyWhenUnicodeIsMissing) {
    const struct {
        const char* in;
        const char* folded;
    } cases[] = {
        {"ğĞüÜşŞıIiİöÖçÇ", "gGuUsSiIiIoOcC"},
        {"Fındık 12,50 ₺", "Findik 12,50 TL"},
        {"₺₺", "TLTL"},
        // Letters outside the Turkish set, quotes and digits pass: the fold is no transliteration.
        {"Äß «é» 0-9 \"x\"", "Äß «é» 0-9 \"x\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const QString text = QString::fromUtf8(c.in);
        EXPECT_EQ(foldTurkishToAscii(text), QString::fromUtf8(c.folded));
        // The flag says whether the font has Unicode: false gives the fold, true returns the text
        // untouched.
        EXPECT_EQ(safeText(text, false), QString::fromUtf8(c.folded));
        EXPECT_EQ(safeText(text, true), text);
    }
}

// With neither the caller's fonts nor the bundled pair, the document falls back to the
// application font and its texts are folded, so no letter turns into a box.
TEST(TurkishTextTest, ADocumentWithoutAUnicodeFontCarriesFoldedText) {
    if (!testing::hasPopplerTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext missing (poppler-utils)";
    const PdfFontSet fonts = loadPdfFonts({}, PdfFontPair{}, QStringLiteral("[test]"));
    ASSERT_FALSE(fonts.supportsUnicode);
    PdfDocument document(fonts);
    const QString title = QStringLiteral("Günlük Satış: Çağrı Işık İnce Öğün — 12,50 ₺");
    // The document is given text that is already folded, so safeText has to see the flag of the
    // same font set the document was built with.
    document.layout().paragraph(safeText(title, fonts.supportsUnicode));
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("folded.pdf"));
    ASSERT_TRUE(testing::writeFile(pdf, document.toBytes()));
    bool ok = false;
    // The "-" argument makes pdftotext write to standard output, which the helper returns.
    const QString text = testing::runPopplerTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok);
    ASSERT_TRUE(ok);
    // The dash is outside the folded set and passes through. Trimming removes the page break
    // pdftotext adds at the end.
    EXPECT_EQ(text.trimmed(), QStringLiteral("Gunluk Satis: Cagri Isik Ince Ogun — 12,50 TL"));
}

// Missing, blank, broken and non-array JSON all give an empty list instead of an error, and the 5
// inside the array is skipped without losing the object beside it.
TEST(TurkishTextTest, VatCategoryListKeepsOnlyObjectsOfAnArray) {
    EXPECT_TRUE(decodeVatCategoryList(std::nullopt).empty());
    EXPECT_TRUE(decodeVatCategoryList(QStringLiteral("  ")).empty());
    EXPECT_TRUE(decodeVatCategoryList(QStringLiteral("{\"name\":\"Gıda\",\"rate\":1}")).empty());
    EXPECT_TRUE(decodeVatCategoryList(QStringLiteral("[{")).empty());
    const auto list = decodeVatCategoryList(QStringLiteral("[5, {\"name\":\"Gıda\",\"rate\":1}]"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().at("rate"), 1);
}

TEST(TurkishTaxIdTest, ValidationMessages) {
    // A TCKN carries two check digits. Here the odd places sum to 2, and 2 × 7 = 14 gives the
    // tenth digit 4; the first ten digits sum to 6, the last digit. The table's number ending in 7
    // therefore fails.
    const QString tcknOk = QStringLiteral("10000000146");
    ASSERT_TRUE(isValidTckn(tcknOk));
    const struct {
        std::optional<QString> text;
        bool placeholder;
        bool required;
        std::optional<QString> message;
    } cases[] = {
        {QString(), false, false, std::nullopt},
        {std::nullopt, false, true, QStringLiteral("TCKN veya VKN zorunludur")},
        {QStringLiteral("1 2 3 4 5 6 7 8 9 0"), false, false, std::nullopt},
        {QStringLiteral("11111111111"), false, false, QStringLiteral("Geçersiz TC Kimlik Numarası")},
        {QStringLiteral("11111111111"), true, false, std::nullopt},
        {QStringLiteral("01234567890"), false, false, QStringLiteral("Geçersiz TC Kimlik Numarası")},
        {QStringLiteral("10000000147"), false, false, QStringLiteral("Geçersiz TC Kimlik Numarası")},
        {tcknOk, false, true, std::nullopt},
        {QStringLiteral("123456789"), false, false, QStringLiteral("TC Kimlik No 11, Vergi No 10 haneli olmalıdır")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(validateTurkishTaxId(c.text, c.placeholder, c.required), c.message);
    }
    // Letters, blanks and the dash go, and so does the Arabic-Indic digit, which a Unicode digit
    // test would have kept.
    EXPECT_EQ(normalizeTaxId(QStringLiteral("TR-12 34٣")), QStringLiteral("1234"));
}

}  // namespace
}  // namespace korvala
