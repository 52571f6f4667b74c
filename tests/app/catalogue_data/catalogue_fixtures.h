/*
 * Builds test input in memory and returns it as bytes. zipOf() packs given entries into an
 * archive, encodedPicture() underlies the picture helpers, and workbookOfRows() turns rows into
 * cells for workbookOf(). handWorkbook() goes round the application's writer, so a test can feed
 * the reader XML that the writer might not produce. Problems with libzip or the image encoder are
 * recorded as gtest failures and not thrown, so the helpers belong inside a running test.
 */
#pragma once
// Catalogue files built in the tests: archives written with libzip, workbooks with the
// application's writer or by hand, pictures drawn with QImage.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <gtest/gtest.h>
#include <vector>
#include <zip.h>

#include "platform/documents/export_folder.h"
#include "platform/documents/xlsx_workbook_writer.h"
#include "platform/documents/zip_fixture.h"

namespace korvala::testing {

// One item of zipOf(). A name ending in a slash makes a directory, and its content is then
// ignored.
struct CatalogueEntry {
    QString name;
    QByteArray content;
    bool isStored = false;  // kept as it is instead of deflated
};

// An archive of the entries in their order, as a ZIP tool would write it.
inline QByteArray zipOf(const std::vector<CatalogueEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // Without initial data libzip allocates and grows this buffer itself, so the archive is
    // written to memory and not to a file.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        ADD_FAILURE() << "libzip would not open a new archive";
        return {};
    }
    // The archive owns the source and releases it on closing. This extra reference keeps the
    // written bytes readable afterwards; zip_source_free() below gives it back.
    zip_source_keep(target);
    for (const CatalogueEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        if (name.endsWith('/')) {
            // libzip adds the trailing slash to a directory name itself, so it is cut off here.
            zip_dir_add(archive, name.chopped(1).constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The content is not copied: libzip reads it only in zip_close(), so the entries must stay
        // alive and unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, entry.content.constData(), static_cast<zip_uint64_t>(entry.content.size()), 0);
        // With the overwrite flag a repeated name replaces the earlier entry instead of being
        // refused, so this helper cannot build an archive with duplicate names.
        const zip_int64_t index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) ADD_FAILURE() << "libzip refused the entry " << name.constData();
        if (entry.isStored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        ADD_FAILURE() << "libzip could not write the archive";
        // A failed close leaves the archive open, so it has to be discarded to release it.
        zip_discard(archive);
    }
    QByteArray bytes;
    zip_stat_t status;
    zip_stat_init(&status);
    // The size is known only once the archive is closed, so it is asked for first and the buffer
    // made to fit before the single read.
    if (zip_source_stat(target, &status) == 0 && zip_source_open(target) == 0) {
        bytes.resize(static_cast<qsizetype>(status.size));
        zip_source_read(target, bytes.data(), status.size);
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

// Encodes the image with the Qt plugin for the format, which must be available or the check fails.
// The progressive setting matters for JPEG; a failed write still returns the bytes produced so
// far.
inline QByteArray encodedPicture(const QImage& image, const char* format, int quality = 90, bool isProgressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(isProgressive);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// The format has no alpha channel, so these pictures are opaque; a test of transparency must build
// its own image.
inline QImage filledImage(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture of 40 × 30 is not card-sized, so even as a JPEG it does not pass for a finished card.
inline QByteArray pictureOf(QColor colour, const char* format = "PNG") { return encodedPicture(filledImage(40, 30, colour), format); }

// One sheet of text and number cells written by the application's workbook writer; a cell
// text that parses as a number whole is written as a number when `numbers` says so.
struct SheetCell {
    int row;
    int column;
    QString text;
    // When set, this value is written as a number and the text is ignored. Otherwise the text is
    // written as text, even if it looks like a number.
    std::optional<double> number = std::nullopt;
};

inline QByteArray workbookOf(const QString& folder, const std::vector<SheetCell>& cells) {
    const ExportFolder exports(folder);
    XlsxWorkbookWriter writer(exports);
    const int sheet = writer.addSheet(QStringLiteral("Ürünler"));
    for (const SheetCell& cell : cells) {
        if (cell.number) {
            writer.writeNumber(sheet, cell.row, cell.column, *cell.number);
        } else {
            writer.writeText(sheet, cell.row, cell.column, cell.text);
        }
    }
    return writer.toBytes();
}

// Rows of text cells, the first the header.
inline QByteArray workbookOfRows(const QString& folder, const std::vector<QStringList>& rows) {
    std::vector<SheetCell> cells;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int column = 0; column < rows[static_cast<size_t>(row)].size(); ++column) {
            const QString& text = rows[static_cast<size_t>(row)][column];
            // An empty text leaves its cell out altogether. The others keep their place, since
            // each cell carries its own row and column, both counted from 0.
            if (!text.isEmpty()) cells.push_back({row, column, text});
        }
    }
    return workbookOf(folder, cells);
}

// A workbook written by hand around one sheet's XML: relationships by absolute targets, the
// strings inline or shared, styles with a date format (style 1).
inline QByteArray handWorkbook(const QByteArray& sheetData, const QByteArray& sharedStrings = {}) {
    const QByteArray rootRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/>
</Relationships>)";
    // The r:id must match the worksheet's Id in the workbook relationships below, as that is how
    // the sheet's part is found.
    const QByteArray workbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Katalog" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    // Left without its closing tag so that the shared strings relationship can be added first.
    QByteArray workbookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/xl/styles.xml"/>)";
    if (!sharedStrings.isEmpty()) {
        workbookRels += R"(
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/>)";
    }
    workbookRels += "\n</Relationships>";
    // A cell refers to these formats by position: s="1" picks the second, whose number format 14
    // is a built-in date format.
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
    // The caller's rows go in unescaped, so they must be complete, well-formed row elements.
    const QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
                             sheetData + "</sheetData></worksheet>";
    ZipFixture fixture;
    fixture.add(QStringLiteral("_rels/.rels"), rootRels, true)
        .add(QStringLiteral("xl/workbook.xml"), workbook, true)
        .add(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels, true)
        .add(QStringLiteral("xl/styles.xml"), styles, true)
        .add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet, true);
    // Added under the same condition as its relationship, so the workbook never points to a part
    // that is not there.
    if (!sharedStrings.isEmpty()) fixture.add(QStringLiteral("xl/sharedStrings.xml"), sharedStrings, true);
    return fixture.bytes();
}

}  // namespace korvala::testing
