/*
 * Writes workbooks with XlsxWorkbookWriter and reads them back with XlsxReader, so each side is
 * checked against the other. A writer is given sheets, then cells addressed by the number addSheet
 * returned, and toBytes ends it; later writes throw. Where both writing modes are tested, the same
 * expectations apply to each. The tests also watch the export folder, which must be empty again
 * once a writer is gone, whether it finished or was abandoned.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>

#include "platform/documents/export_folder.h"
#include "platform/documents/xlsx_workbook_writer.h"
#include "platform/errors.h"
#include "platform/xlsx/xlsx_reader.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

constexpr int kRoundTripRows = 20000;

// Name and price depend on the row alone, so the check recomputes them instead of keeping 20000
// expected values.
QString productName(int row) { return QStringLiteral("Kavrulmuş Fındık İçi Ğ Ş Ü %1").arg(row); }
// Row 3 gives 3.76, which has no exact binary form. The file must carry enough digits for the same
// double to come back, since the test compares without tolerance.
double productPrice(int row) { return row * 1.25 + 0.01; }

class XlsxRoundTripTest : public TempDirTest {
protected:
    // Hidden entries count too, so a temporary file with a leading dot is noticed. A folder that
    // does not exist also gives an empty list.
    QStringList leftovers() const {
        return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    ExportFolder folder_{file(QStringLiteral("exports"))};
};

// Both ways of writing: the whole workbook held until the end, or rows given in order and
// written out one by one with their texts inline.
TEST_F(XlsxRoundTripTest, AWrittenWorkbookReadsBackCellByCell) {
    for (const bool rowsInOrder : {false, true}) {
        SCOPED_TRACE(rowsInOrder ? "rows in order" : "whole workbook");
        QByteArray bytes;
        {
            // The inner scope destroys the writer before the folder is checked for leftovers.
            XlsxWorkbookWriter writer(folder_, rowsInOrder);
            const int products = writer.addSheet(QStringLiteral("Ürünler"));
            const int notes = writer.addSheet(QStringLiteral("Notlar ve Açıklamalar"));
            const XlsxCellStyle bold{true, {}};
            writer.writeText(products, 0, 0, QStringLiteral("Ürün Adı"), &bold);
            writer.writeText(products, 0, 1, QStringLiteral("Fiyat"), &bold);
            writer.writeText(products, 0, 3, QStringLiteral("Not"), &bold);
            for (int row = 1; row <= kRoundTripRows; ++row) {
                writer.writeText(products, row, 0, productName(row));
                writer.writeNumber(products, row, 1, productPrice(row));
                // Column C stays empty; D only on even rows.
                if (row % 2 == 0) writer.writeText(products, row, 3, QStringLiteral("çift"));
            }
            // Line break, lira sign, escape look-alike and XML special characters in one cell:
            // each needs its own care in writing, and the text must still come back unchanged.
            writer.writeText(notes, 4, 2, QStringLiteral("Satır\nikinci ₺ _x0041_ <&>"));
            writer.writeNumber(notes, 4, 5, -0.5);
            bytes = writer.toBytes();
            // toBytes has closed the workbook, so a late write must throw instead of being lost
            // silently.
            EXPECT_THROW(writer.writeText(products, 0, 0, QStringLiteral("geç")), StateError);
        }
        // Nothing is left of the build in the export folder.
        EXPECT_EQ(leftovers(), QStringList());

        const XlsxReader reader = XlsxReader::fromBytes(bytes);
        EXPECT_EQ(reader.sheetNames(), (QStringList{QStringLiteral("Ürünler"), QStringLiteral("Notlar ve Açıklamalar")}));
        int rows = 0;
        reader.readRows(0, [&](const XlsxRow& row) {
            // Comparing with the running count shows that no row is missing, doubled or out of
            // order.
            EXPECT_EQ(row.index, rows);
            if (row.index == 0) {
                EXPECT_EQ(row.cells.size(), 3u);
                EXPECT_EQ(row.cell(0)->value.text, QStringLiteral("Ürün Adı"));
                EXPECT_EQ(row.cell(3)->value.text, QStringLiteral("Not"));
            } else {
                // Even rows have A, B and D, odd rows only A and B.
                const size_t expected = row.index % 2 == 0 ? 3 : 2;
                EXPECT_EQ(row.cells.size(), expected) << row.index;
                const XlsxCell* name = row.cell(0);
                const XlsxCell* price = row.cell(1);
                // gtest's ASSERT macros need a function returning void, so the callback reports
                // the failure itself. Returning false stops the reading, and the row count after
                // it then fails too.
                if (!name || !price) {
                    ADD_FAILURE() << "row " << row.index;
                    return false;
                }
                EXPECT_EQ(name->value.type, XlsxValue::Type::text);
                EXPECT_EQ(name->value.text, productName(row.index));
                EXPECT_EQ(price->value.type, XlsxValue::Type::number);
                EXPECT_EQ(price->value.number, productPrice(row.index));
                // A column left empty gives a null pointer, not a cell with empty text.
                EXPECT_EQ(row.cell(2), nullptr);
                if (row.index % 2 == 0) {
                    EXPECT_EQ(row.cell(3)->value.text, QStringLiteral("çift"));
                }
            }
            ++rows;
            return true;
        });
        // The header row comes on top of the 20000.
        EXPECT_EQ(rows, kRoundTripRows + 1);

        std::vector<XlsxRow> notes;
        reader.readRows(1, [&](const XlsxRow& row) {
            notes.push_back(row);
            return true;
        });
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].index, 4);
        ASSERT_EQ(notes[0].cells.size(), 2u);
        EXPECT_EQ(notes[0].cells[0].column, 2);
        EXPECT_EQ(notes[0].cells[0].value.text, QStringLiteral("Satır\nikinci ₺ _x0041_ <&>"));
        EXPECT_EQ(notes[0].cells[1].column, 5);
        EXPECT_EQ(notes[0].cells[1].value.number, -0.5);

        // A reader may stop early.
        int seen = 0;
        // The callback returns true for rows one and two and false for the third. A count of 3
        // shows that no row follows a false.
        reader.readRows(0, [&](const XlsxRow&) { return ++seen < 3; });
        EXPECT_EQ(seen, 3);
    }
}

// In this mode a row may be added to while it is the last one, and rows may be skipped, but going
// back throws. The refused write must not spoil the writer: the row after it is still accepted and
// row 2 does not appear in the result.
TEST_F(XlsxRoundTripTest, RowsPromisedInOrderRefuseARowAboveTheLastOne) {
    XlsxWorkbookWriter writer(folder_, true);
    const int sheet = writer.addSheet(QStringLiteral("Sıralı"));
    writer.writeText(sheet, 3, 0, QStringLiteral("dördüncü"));
    writer.writeNumber(sheet, 3, 1, 4);
    EXPECT_THROW(writer.writeText(sheet, 2, 0, QStringLiteral("üçüncü")), StateError);
    writer.writeText(sheet, 5, 0, QStringLiteral("altıncı"));
    QStringList read;
    XlsxReader::fromBytes(writer.toBytes()).readRows(0, [&](const XlsxRow& row) {
        read << QString::number(row.index) + u'=' + row.cell(0)->value.text;
        return true;
    });
    EXPECT_EQ(read, (QStringList{QStringLiteral("3=dördüncü"), QStringLiteral("5=altıncı")}));
}

// Excel reads "_x0041_" as "A": text that looks like that escape anywhere must still come back
// as it was written, and text that does not must come back untouched.
TEST_F(XlsxRoundTripTest, TextLikeTheSpreadsheetEscapeReadsBackAsWritten) {
    // Stored as it stands, the first text would read back as "Stok_kodu A". The others try an
    // extra underscore in front, two escapes in a row, a capital X, too few or wrong digits, a
    // lone or final underscore, and lower-case hex digits.
    const QStringList texts = {QStringLiteral("Stok_kodu _x0041_"), QStringLiteral("__x00E7_"),
                               QStringLiteral("a_x0041__x0042_"),   QStringLiteral("_X0041_"),
                               QStringLiteral("_x12_ ve _xyz_"),    QStringLiteral("sonda_"),
                               QStringLiteral("_"),                 QStringLiteral("Şube_2 _x00c7_arşı")};
    for (const bool rowsInOrder : {false, true}) {
        QByteArray bytes;
        {
            XlsxWorkbookWriter writer(folder_, rowsInOrder);
            const int sheet = writer.addSheet(QStringLiteral("Kodlar"));
            for (qsizetype row = 0; row < texts.size(); ++row) writer.writeText(sheet, static_cast<int>(row), 0, texts[row]);
            bytes = writer.toBytes();
        }
        QStringList read;
        XlsxReader::fromBytes(bytes).readRows(0, [&](const XlsxRow& row) {
            // A missing cell becomes an empty string, so it shows up in the list comparison
            // instead of being dereferenced.
            read << (row.cell(0) ? row.cell(0)->value.text : QString());
            return true;
        });
        EXPECT_EQ(read, texts) << (rowsInOrder ? "rows in order" : "whole workbook");
    }
}

TEST_F(XlsxRoundTripTest, WhatAWorkbookCannotHoldIsRefusedAndNothingIsLeftBehind) {
    {
        XlsxWorkbookWriter writer(folder_);
        const int sheet = writer.addSheet(QStringLiteral("Satışlar"));
        for (const QString& name : {QStringLiteral("a/b"), QStringLiteral("[Ocak]"), QStringLiteral("x").repeated(32),
                                    QStringLiteral("SATIŞLAR"), QStringLiteral("Satışlar"), QStringLiteral("'tırnak'")}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_THROW(writer.addSheet(name), StateError);
        }
        // A number cell has no form for NaN or infinity.
        EXPECT_THROW(writer.writeNumber(sheet, 0, 0, std::nan("")), StateError);
        EXPECT_THROW(writer.writeNumber(sheet, 0, 0, INFINITY), StateError);
        // Excel holds at most 32767 characters in a cell.
        EXPECT_THROW(writer.writeText(sheet, 0, 0, QStringLiteral("x").repeated(40000)), StateError);
        // The first row and the first column past the sheet: valid indexes run from 0 to 1048575
        // and from 0 to 16383. Sheet 7 below was not given out by addSheet.
        EXPECT_THROW(writer.writeText(sheet, 1048576, 0, QStringLiteral("x")), StateError);
        EXPECT_THROW(writer.writeText(sheet, 0, 16384, QStringLiteral("x")), StateError);
        EXPECT_THROW(writer.writeText(7, 0, 0, QStringLiteral("x")), StateError);
        // Abandoned before it was closed.
    }
    EXPECT_EQ(leftovers(), QStringList());
    // A workbook needs at least one sheet.
    XlsxWorkbookWriter empty(folder_);
    EXPECT_THROW(empty.toBytes(), StateError);
}

TEST_F(XlsxRoundTripTest, AnExportFolderThatIsRefusedRefusesTheWorkbook) {
    // With a plain file at its path the folder cannot be used, and the constructor must say so
    // before any cell is accepted.
    ASSERT_TRUE(writeFile(folder_.path(), "a file where the folder goes"));
    EXPECT_THROW(XlsxWorkbookWriter writer(folder_), StateError);
}

}  // namespace
}  // namespace korvala::testing
