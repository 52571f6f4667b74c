/*
 * Packs XML literals into small workbooks and ZIP archives and checks what XlsxReader and
 * ZipArchive make of them, both where they must read and where they must refuse. handMadeWorkbook
 * builds the archive with ZipFixture, and allRows pulls one sheet's rows out through the reader's
 * callback. The literals hang together by relationship id, shared string index and style index, so
 * a change to one shifts the values expected in the tables of the tests. Refusals are compared by
 * exact message or by reason, so rewording a message in the reader fails here too.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include "platform/documents/zip_fixture.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/zip_archive.h"

namespace korvala::testing {
namespace {

const QByteArray kRootRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/book/main.xml"/>
</Relationships>)";

// Sheets listed out of their file order, the second one's target absolute, a chart sheet
// between them, and a 1904 calendar.
const QByteArray kWorkbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="false"/>
<sheets>
<sheet name="Kasa" sheetId="2" r:id="rId7"/>
<sheet name="Grafik" sheetId="3" r:id="rId8"/>
<sheet name="Müşteriler" sheetId="1" r:id="rId3"/>
</sheets></workbook>)";

// A target without a leading slash resolves against book/, the folder of the part that owns these
// relationships, and dot segments fold away: sheets/../sheets/one.xml becomes book/sheets/one.xml.
// charts/c.xml has no entry in the archive, so nothing may depend on opening it. The external
// hyperlink names no part and must not be looked up as one.
const QByteArray kWorkbookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/../sheets/one.xml"/>
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/book/sheets/two.xml"/>
<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="charts/c.xml"/>
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>
<Relationship Id="rId10" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId11" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.invalid/" TargetMode="External"/>
</Relationships>)";

// Cells refer to these by position from 0. String 1 is split into two formatted runs that must be
// joined, with the blank at the end of the first one kept and the phonetic hint left out. String 2
// holds escapes: _x000D_ stands for a carriage return, while _x005F_ is an escaped underscore, so
// _x005F_x0041_ must come back as the literal text _x0041_ and not as "A".
const QByteArray kStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
<si><t>Ayşe Yılmaz</t></si>
<si><r><rPr><b/></rPr><t xml:space="preserve">Çağrı </t></r><r><t>Öztürk</t></r><rPh sb="0" eb="1"><t>fonetik</t></rPh></si>
<si><t>satır_x000D_sonu _x005F_x0041_</t></si>
</sst>)";

// Style 1 a built-in date, 2 a custom day-month-year with time, 3 a quoted "d" that is no date,
// 4 money in lira with a colour.
const QByteArray kStyles = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="3"><numFmt numFmtId="164" formatCode="dd\.mm\.yyyy\ hh:mm"/><numFmt numFmtId="165" formatCode="0&quot; adet&quot;"/><numFmt numFmtId="166" formatCode="[Red]#,##0.00\ &quot;₺&quot;"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/></cellXfs>
</styleSheet>)";

// Row 4 ends in a cell with a style but no value, rows 5 and 6 are missing and row 8 is empty. AD7
// needs a two-letter column: A is 1 and D is 4, so 1 * 26 + 4 = 30, index 29. The last row has no
// number and follows row 8, so it is row 9. Its cells without a reference continue from their
// neighbour: columns 0 and 1, then E9 at 4, then 5.
const QByteArray kSheetOne = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>
<row r="2"><c r="A2" t="inlineStr"><is><t>Satır içi İğne</t></is></c><c r="B2" s="1"><v>46375</v></c><c r="C2" s="2"><v>46375.75</v></c></row>
<row r="3"><c r="A3"><f>SUM(B9:B10)</f><v>12.5</v></c><c r="B3" t="str"><f>A1&amp;"!"</f><v>Ayşe Yılmaz!</v></c><c r="C3" t="b"><v>1</v></c><c r="D3" t="e"><v>#DIV/0!</v></c></row>
<row r="4"><c r="A4" s="3"><v>7</v></c><c r="B4" s="4"><v>-1234.5</v></c><c r="C4" t="d"><v>2026-12-19T10:30:00</v></c><c r="D4" s="1"/></row>
<row r="7" spans="1:30"><c r="AD7"><v>3</v></c></row>
<row r="8"></row>
<row><c><v>1</v></c><c><v>2</v></c><c r="E9"><v>5</v></c><c><v>6</v></c></row>
</sheetData></worksheet>)";

const QByteArray kSheetTwo = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>kasa</t></is></c></row>
</sheetData></worksheet>)";

// Only the part book/sheets/one.xml can be swapped; it belongs to the sheet listed second, so
// tests reach it as sheet 1. A sheetOneSize of -1 declares the true size, any value from 0 up is
// written into the headers as given. The shared strings are deflated in each workbook, so both
// stored and deflated parts get read even when isDeflated is false.
QByteArray handMadeWorkbook(const QByteArray& sheetOne = kSheetOne, bool isDeflated = false, qint64 sheetOneSize = -1) {
    ZipFixture zip;
    zip.add(QStringLiteral("[Content_Types].xml"), "<Types/>")
        .add(QStringLiteral("_rels/.rels"), kRootRels)
        .add(QStringLiteral("book/main.xml"), kWorkbook)
        .add(QStringLiteral("book/_rels/main.xml.rels"), kWorkbookRels)
        .add(QStringLiteral("book/strings.xml"), kStrings, true)
        .add(QStringLiteral("book/styles.xml"), kStyles)
        .add(QStringLiteral("book/sheets/one.xml"), sheetOne, isDeflated, sheetOneSize)
        .add(QStringLiteral("book/sheets/two.xml"), kSheetTwo);
    return zip.bytes();
}

// Returning true from the callback asks for the next row, so this runs to the end of the sheet.
// The rows are copied out for checking afterwards. An XlsxReadError thrown on the way passes
// through to the caller, which the tests of refusals rely on.
std::vector<XlsxRow> allRows(const XlsxReader& reader, int sheet) {
    std::vector<XlsxRow> rows;
    reader.readRows(sheet, [&](const XlsxRow& row) {
        rows.push_back(row);
        return true;
    });
    return rows;
}

TEST(XlsxReaderTest, AHandMadeWorkbookReadsInSheetOrderWithEveryKindOfCell) {
    const XlsxReader reader = XlsxReader::fromBytes(handMadeWorkbook());
    // The order is that of the workbook's sheet list, not of the sheetId values or part names, and
    // the chart sheet takes no index. An ASSERT, because the indexes 0 and 1 used below mean
    // nothing if this list differs.
    ASSERT_EQ(reader.sheetNames(), (QStringList{QStringLiteral("Kasa"), QStringLiteral("Müşteriler")}));
    EXPECT_EQ(allRows(reader, 0).at(0).cells.at(0).value.text, QStringLiteral("kasa"));

    const std::vector<XlsxRow> rows = allRows(reader, 1);
    using Type = XlsxValue::Type;
    // Rows and columns count from 0, so {6, 29} is AD7. The serial 46375.75 is 19 December 2026
    // plus three quarters of a day, 18:00. Style 3 leaves 7 a number although its quoted suffix
    // contains a "d". The ISO date in C4 keeps its source text and has 0 as its number, which the
    // loop below takes as "do not compare".
    const struct {
        int row;
        int column;
        Type type;
        QString text;
        double number;
        QDate date;
        QTime time;
    } cells[] = {
        {0, 0, Type::text, QStringLiteral("Ayşe Yılmaz"), 0, {}, {}},
        {0, 1, Type::text, QStringLiteral("Çağrı Öztürk"), 0, {}, {}},
        {0, 2, Type::text, QStringLiteral("satır\rsonu _x0041_"), 0, {}, {}},
        {1, 0, Type::text, QStringLiteral("Satır içi İğne"), 0, {}, {}},
        {1, 1, Type::date, {}, 46375, QDate(2026, 12, 19), QTime(0, 0)},
        {1, 2, Type::date, {}, 46375.75, QDate(2026, 12, 19), QTime(18, 0)},
        {2, 0, Type::number, {}, 12.5, {}, {}},
        {2, 1, Type::text, QStringLiteral("Ayşe Yılmaz!"), 0, {}, {}},
        {2, 2, Type::boolean, {}, 1, {}, {}},
        {2, 3, Type::error, QStringLiteral("#DIV/0!"), 0, {}, {}},
        {3, 0, Type::number, {}, 7, {}, {}},
        {3, 1, Type::number, {}, -1234.5, {}, {}},
        {3, 2, Type::date, QStringLiteral("2026-12-19T10:30:00"), 0, QDate(2026, 12, 19), QTime(10, 30)},
        {6, 29, Type::number, {}, 3, {}, {}},
        {8, 0, Type::number, {}, 1, {}, {}},
        {8, 1, Type::number, {}, 2, {}, {}},
        {8, 4, Type::number, {}, 5, {}, {}},
        {8, 5, Type::number, {}, 6, {}, {}},
    };
    // Rows without values (8) and cells without one (D4) are absent.
    std::vector<int> indexes;
    size_t cellCount = 0;
    for (const XlsxRow& row : rows) {
        indexes.push_back(row.index);
        cellCount += row.cells.size();
    }
    // Index 7 is the empty row 8; 4 and 5 have no row element at all.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 6, 8}));
    // The loop below looks only at cells in the table, so this count is what catches a cell the
    // reader should have left out, such as D4.
    EXPECT_EQ(cellCount, std::size(cells));
    for (const auto& c : cells) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const XlsxRow& candidate) { return candidate.index == c.row; });
        // Both ASSERTs leave the test before a missing row or cell is dereferenced.
        ASSERT_NE(row, rows.end());
        const XlsxCell* cell = row->cell(c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->value.type, c.type);
        EXPECT_EQ(cell->value.text, c.text);
        // The number of a text or error cell is not part of what is checked, nor that of a date
        // which came as ISO text. Exact comparison works for the rest because values such as 12.5
        // and 46375.75 have an exact binary form.
        if (c.type != Type::text && c.type != Type::error && !(c.type == Type::date && c.number == 0)) {
            EXPECT_EQ(cell->value.number, c.number);
        }
        EXPECT_EQ(cell->value.date, c.date);
        if (c.date.isValid()) {
            EXPECT_EQ(cell->value.time, c.time);
        }
    }
}

// The 1900 calendar counts a 29 February 1900 that did not exist as day 60, so 59 is 28 February
// and 61 is already 1 March. The 1904 calendar starts with day 0 and runs 1462 behind: 44196 there
// and 45658 here are both 1 January 2025. The fraction is the time of day, kept to the
// millisecond: 0.999999 * 86400 is 86399.9136 seconds, which rounds to 23:59:59.914 and must not
// spill into the next day.
TEST(XlsxReaderTest, SerialDaysFollowBothCalendars) {
    const struct {
        double serial;
        bool is1904;
        QDate date;
        QTime time;
    } cases[] = {
        {1, false, QDate(1900, 1, 1), QTime(0, 0)},
        {59, false, QDate(1900, 2, 28), QTime(0, 0)},
        {61, false, QDate(1900, 3, 1), QTime(0, 0)},
        {45658.5, false, QDate(2025, 1, 1), QTime(12, 0)},
        {45658.999999, false, QDate(2025, 1, 1), QTime(23, 59, 59, 914)},
        {0, true, QDate(1904, 1, 1), QTime(0, 0)},
        {44196.25, true, QDate(2025, 1, 1), QTime(6, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        QDate date;
        QTime time;
        XlsxReader::serialToDateTime(c.serial, c.is1904, date, time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
}

// Each case must end in an XlsxReadError with the exact text shown to the user, which names the
// part at fault where there is one. The altered sheets start from kSheetTwo but are passed in as
// sheetOne, hence book/sheets/one.xml in the messages.
TEST(XlsxReaderTest, HostileOrBrokenWorkbooksAreRefusedWithTheReadersText) {
    // 8 MiB of blanks inside a cell: deflated to a few kilobytes.
    QByteArray bomb = kSheetTwo;
    bomb.insert(bomb.indexOf("kasa"), QByteArray(8 << 20, ' '));
    // Stored without compression, so its ratio is ordinary and only the 2 MiB limit in `small` can
    // refuse its 3 MiB.
    QByteArray bigButHonest = kSheetTwo;
    bigButHonest.insert(bigButHonest.indexOf("kasa"), QByteArray(3 << 20, ' '));
    QByteArray withDtd = kSheetTwo;
    // A document type has to stand before the root element. The entity is declared but not used,
    // so the declaration alone must be enough for the refusal.
    withDtd.insert(withDtd.indexOf("<worksheet"), "<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">]>");
    QByteArray badIndex = kSheetTwo;
    // The shared string table has the indexes 0 to 2, so 9 points past its end.
    badIndex.replace(R"(t="inlineStr"><is><t>kasa</t></is>)", R"(t="s"><v>9</v>)");
    XlsxReadLimits small;
    small.maxPartBytes = 2 << 20;
    // The false sizes go wrong in both directions: 100 is passed while inflating, size + 5 is not
    // reached. The bomb that declares 4000 bytes must be caught by its size and not its ratio:
    // deflate gets to about 1032 to one at best, so 8 MiB takes over 8000 bytes, and by its
    // headers the entry does not even shrink.
    const struct {
        const char* name;
        QByteArray workbook;
        XlsxReadLimits limits;
        const char* message;
    } cases[] = {
        {"a declared size smaller than the entry", handMadeWorkbook(kSheetOne, true, 100), {},
         "Excel dosyası bozuk: book/sheets/one.xml bildirdiği boyutta değil."},
        {"a declared size larger than the entry", handMadeWorkbook(kSheetOne, true, kSheetOne.size() + 5), {},
         "Excel dosyası bozuk: book/sheets/one.xml bildirdiği boyutta değil."},
        {"a ratio bomb", handMadeWorkbook(bomb, true), {},
         "Excel dosyası güvenli değil: book/sheets/one.xml olağandışı sıkıştırılmış."},
        {"a ratio bomb that lies about its size", handMadeWorkbook(bomb, true, 4000), {},
         "Excel dosyası bozuk: book/sheets/one.xml bildirdiği boyutta değil."},
        {"a part past the caller's limit", handMadeWorkbook(bigButHonest), small,
         "Excel dosyası çok büyük: book/sheets/one.xml açıldığında 2 MB sınırını aşıyor."},
        {"no archive", "PK\x03\x04 not really", {}, "Dosya bir Excel çalışma kitabı (.xlsx) değil ya da bozuk."},
        {"an archive without a workbook", ZipFixture().add(QStringLiteral("a.txt"), "a").bytes(), {},
         "Dosya bir Excel çalışma kitabı (.xlsx) değil ya da bozuk."},
        {"entities declared", handMadeWorkbook(withDtd), {}, "Excel dosyası bozuk: book/sheets/one.xml okunamadı (DTD)."},
        {"a shared string that is not there", handMadeWorkbook(badIndex), {},
         "Excel dosyası bozuk: book/sheets/one.xml okunamadı (paylaşılan metin 9)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening and reading share one try because a case may be refused at either step. Getting
        // past both is the failure; an exception of another type is not caught here and fails the
        // test as well.
        try {
            const XlsxReader reader = XlsxReader::fromBytes(c.workbook, c.limits);
            allRows(reader, 1);
            ADD_FAILURE() << "read";
        } catch (const XlsxReadError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(error.errorCode(), AppErrorCode::corruptFile);
        }
    }
}

// The first limit is broken by AD7, the 30th column.
TEST(XlsxReaderTest, TheCallersRowAndColumnLimitsHold) {
    XlsxReadLimits limits;
    limits.maxColumns = 10;
    const XlsxReader reader = XlsxReader::fromBytes(handMadeWorkbook(), limits);
    try {
        allRows(reader, 1);
        ADD_FAILURE() << "read";
    } catch (const XlsxReadError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Excel sayfasında çok fazla sütun var (en çok 10)."));
    }
    // Raised so that AD7 passes and the row limit is what refuses. Six rows hold values and the
    // last one is row 9, so 5 is exceeded.
    limits.maxColumns = 100;
    limits.maxRows = 5;
    try {
        allRows(XlsxReader::fromBytes(handMadeWorkbook(), limits), 1);
        ADD_FAILURE() << "read";
    } catch (const XlsxReadError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Excel sayfasında çok fazla satır var (en çok 5)."));
    }
}

TEST(ZipArchiveTest, ReadsAreCappedOnWhatIsInflated) {
    const QByteArray content(300000, 'k');
    const ZipArchive archive = ZipArchive::fromBytes(ZipFixture()
                                                         .add(QStringLiteral("a.bin"), content, true)
                                                         .add(QStringLiteral("klasör/b.txt"), "düz")
                                                         .bytes());
    ASSERT_EQ(archive.entries().size(), 2u);
    EXPECT_EQ(archive.entries()[1].name, QStringLiteral("klasör/b.txt"));
    EXPECT_EQ(archive.entries()[0].size, 300000u);
    // Under 2000 bytes for 300000 means a ratio above 150, which the "past the ratio" case below
    // needs to exceed its 100.
    EXPECT_LT(archive.entries()[0].compressedSize, 2000u);
    // The default limits let this strongly compressed entry through; the refusals below come from
    // the limits passed in.
    EXPECT_EQ(archive.read(QStringLiteral("a.bin"), {}), content);
    EXPECT_EQ(archive.read(QStringLiteral("klasör/b.txt"), {}), QStringLiteral("düz").toUtf8());
    // 299999 is one byte below the entry's size, so the size limit is tested right at its edge.
    // The second case allows 1 MiB, which leaves only the ratio to object to.
    const struct {
        const char* name;
        ZipReadLimits limits;
        ZipError::Reason reason;
    } refusals[] = {
        {"below the size", {299999, 0, 0}, ZipError::Reason::tooLarge},
        {"past the ratio", {1 << 20, 100, 1000}, ZipError::Reason::tooCompressed},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        try {
            archive.read(QStringLiteral("a.bin"), c.limits);
            ADD_FAILURE() << "read";
        } catch (const ZipError& error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
    try {
        // The second argument is the highest number of entries. It is checked on opening, before
        // anything is read.
        ZipArchive::fromBytes(ZipFixture().add(QStringLiteral("a"), "a").add(QStringLiteral("b"), "b").bytes(), 1);
        ADD_FAILURE() << "opened";
    } catch (const ZipError& error) {
        EXPECT_EQ(error.reason(), ZipError::Reason::tooManyEntries);
    }
}

// Entries with a false size must still be listed on opening; only reading them fails, with one
// reason for too much data and another for too little.
TEST(ZipArchiveTest, NamesAreGivenAsStoredAndALyingSizeIsToldApart) {
    const QByteArray archiveBytes = ZipFixture()
                                        .add(QStringLiteral("ok.txt"), "ok")
                                        .add(QStringLiteral("a") + QChar(0) + QStringLiteral("/../b.jpg"), "x")
                                        .add(QStringLiteral("lies.bin"), QByteArray(5000, 'z'), true, 100)
                                        .add(QStringLiteral("short.bin"), "abcabcabc", true, 20)
                                        .bytes();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archiveBytes);
    // Flushes the buffered bytes to disk before openFile reads the same path.
    file.close();
    // The last argument of openFile decides whether the archive is held in memory or read from the
    // file as needed: the largest value keeps it in memory, 0 does not. Both ways must give the
    // same entries and the same refusals.
    for (const std::uint64_t inMemory : {std::uint64_t{UINT64_MAX}, std::uint64_t{0}}) {
        SCOPED_TRACE(inMemory == 0 ? "from the file" : "in memory");
        const ZipArchive archive = ZipArchive::openFile(path, 10, inMemory);
        EXPECT_EQ(archive.isFileBacked(), inMemory == 0);
        ASSERT_EQ(archive.entries().size(), 4u);
        EXPECT_EQ(archive.entries()[0].storedName, QByteArray("ok.txt"));
        // The explicit length of 11 is needed because a plain C string would stop at the zero byte
        // after "a". The name must come back whole, with neither the zero nor the dot segments
        // cleaned up.
        EXPECT_EQ(archive.entries()[1].storedName, QByteArray("a\0/../b.jpg", 11));
        EXPECT_EQ(archive.read(QStringLiteral("ok.txt"), {}), QByteArray("ok"));
        // lies.bin declares 100 bytes and holds 5000; short.bin declares 20 and holds 9.
        const std::vector<std::pair<QString, ZipError::Reason>> refusals{
            {QStringLiteral("lies.bin"), ZipError::Reason::inflatesPastSize},
            {QStringLiteral("short.bin"), ZipError::Reason::sizeMismatch},
        };
        for (const auto& [name, reason] : refusals) {
            try {
                archive.read(name, {});
                ADD_FAILURE() << "read " << name.toStdString();
            } catch (const ZipError& error) {
                EXPECT_EQ(error.reason(), reason);
            }
        }
    }
}

TEST(ZipArchiveTest, AOneEntryArchiveKeepsItsContentStored) {
    const QByteArray content = QByteArray("PK\x03\x04 compressed already ") + QByteArray(1000, 'q');
    const QByteArray bytes = ZipArchive::singleEntryArchive(QStringLiteral("katalog_ürün.xlsx"), content);
    const ZipArchive archive = ZipArchive::fromBytes(bytes);
    ASSERT_EQ(archive.entries().size(), 1u);
    EXPECT_EQ(archive.entries()[0].name, QStringLiteral("katalog_ürün.xlsx"));
    // The thousand equal letters would deflate to a fraction of their size, so a compressed size
    // no smaller than the content shows that it was stored as it is.
    EXPECT_GE(archive.entries()[0].compressedSize, static_cast<std::uint64_t>(content.size()));
    EXPECT_EQ(archive.read(archive.entries()[0], {}), content);
    // Empty content must still give an archive with one readable entry.
    EXPECT_EQ(ZipArchive::fromBytes(ZipArchive::singleEntryArchive(QStringLiteral("leer"), {})).read(QStringLiteral("leer"), {}),
              QByteArray());
}

}  // namespace
}  // namespace korvala::testing
