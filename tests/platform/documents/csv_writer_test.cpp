/*
 * Checks the CSV writer from single field to whole file. One test feeds texts through the quoting
 * and defusing of a field, the next adds rows and compares the joined bytes, and the last puts a
 * byte order mark before bytes that came ready-made. Two of them run tables of cases, with a trace
 * that names the failing row.
 */
#include <gtest/gtest.h>

#include "platform/documents/csv_writer.h"

namespace korvala {
namespace {

TEST(CsvWriterTest, FieldsAreQuotedWhenTheyMustBeAndFormulaLikeTextIsDefused) {
    const struct {
        const char* text;
        bool isNumber;
        // The apostrophe goes in before the quotes: =1,2 first becomes '=1,2 and is then quoted
        // for its comma, so the apostrophe ends up inside.
        const char* written;
    } cases[] = {
        {"Fındık İçi", false, "Fındık İçi"},
        {"a,b", false, "\"a,b\""},
        {"12\" ekran", false, "\"12\"\" ekran\""},
        {"iki\nsatır", false, "\"iki\nsatır\""},
        {"satır\r", false, "\"satır\r\""},
        {"=SUM(A1:A9)", false, "'=SUM(A1:A9)"},
        {"+90 532", false, "'+90 532"},
        {"-indirim", false, "'-indirim"},
        {"@komut", false, "'@komut"},
        {"=1,2", false, "\"'=1,2\""},
        {" =boşlukla", false, " =boşlukla"},
        {"", false, ""},
        // A number the program formatted keeps its sign; a Turkish decimal comma is quoted.
        {"-12.50", true, "-12.50"},
        {"-1.234,50", true, "\"-1.234,50\""},
    };
    const CsvWriter writer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(writer.field(c.isNumber ? CsvField::number(text) : CsvField(text)), QString::fromUtf8(c.written));
    }
}

TEST(CsvWriterTest, TheFileIsUtf8WithABomAndCrlfLineEnds) {
    CsvWriter writer;
    writer.addRow({"Ürün", "Fiyat ₺"});
    writer.addRow({"Kavrulmuş \"Fındık\"", CsvField::number("24.50")});
    // A row without fields still writes its line end, hence the second CRLF that closes the
    // expected text.
    writer.addRow({});
    EXPECT_EQ(writer.bytes(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ürün,Fiyat ₺\r\n\"Kavrulmuş \"\"Fındık\"\"\",24.50\r\n\r\n").toUtf8());
    // Quoting follows the separator in use: here a;b needs quotes and c,d does not.
    CsvWriter semicolons(u';');
    semicolons.addRow({"a;b", "c,d"});
    EXPECT_EQ(semicolons.bytes(), QByteArray("\xEF\xBB\xBF\"a;b\";c,d\r\n"));
}

TEST(CsvWriterTest, ABomIsAddedOnlyToValidUtf8WithoutOne) {
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray expected;
    } cases[] = {
        {"UTF-8", QStringLiteral("Şeker;12").toUtf8(), bom + QStringLiteral("Şeker;12").toUtf8()},
        {"ASCII", "a,b\r\n", bom + "a,b\r\n"},
        {"BOM-led", bom + "a,b", bom + "a,b"},
        {"Latin-1", QByteArray("\xDE" "eker;12"), QByteArray("\xDE" "eker;12")},  // Ş in ISO-8859-9
        {"cut inside a letter", QByteArray("\xC5"), QByteArray("\xC5")},
        {"empty", QByteArray(), bom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvWriter::withUtf8Bom(c.bytes), c.expected);
    }
}

}  // namespace
}  // namespace korvala
