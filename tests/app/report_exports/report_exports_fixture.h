/*
 * Reads an exported workbook back into a sparse grid of cells and gives the export tests a private
 * folder and a clock they control. A test takes a service from the fixture, exports, passes the
 * returned path to the reader and checks cells by row and column counted from 0. The folder and
 * service are built anew on each call over the same path and clock, so a file written through one
 * object is found through the next.
 */
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <map>
#include <vector>

#include "domain/services/document_export_service.h"
#include "platform/documents/export_folder.h"
#include "platform/timestamp.h"
#include "platform/xlsx/xlsx_reader.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala::testing {

// One sheet read back as the reader hands it: row index, then column, then the value.
struct ReadSheet {
    QStringList names;
    std::map<int, std::map<int, XlsxValue>> rows;

    // Null means the reader handed over no such cell, which keeps a blank cell apart from a zero
    // or an empty text. The pointer leads into `rows` and dies with the sheet.
    const XlsxValue* at(int row, int column) const {
        const auto line = rows.find(row);
        if (line == rows.end()) return nullptr;
        const auto cell = line->second.find(column);
        return cell == line->second.end() ? nullptr : &cell->second;
    }
    QString text(int row, int column) const {
        const XlsxValue* value = at(row, column);
        return value && value->type == XlsxValue::Type::text ? value->text : QStringLiteral("<no text>");
    }
    // The odd fallback keeps a missing or textual cell from passing where 0.0 is expected.
    double number(int row, int column) const {
        const XlsxValue* value = at(row, column);
        return value && value->type == XlsxValue::Type::number ? value->number : -999999.0;
    }
    bool isNumber(int row, int column) const {
        const XlsxValue* value = at(row, column);
        return value && value->type == XlsxValue::Type::number;
    }
    // The row whose first cell reads `label`; -1 when none.
    int rowOf(const QString& label) const {
        // The map walks rows in ascending order, so the topmost match wins when a label repeats.
        for (const auto& [index, cells] : rows) {
            const auto first = cells.find(0);
            if (first != cells.end() && first->second.type == XlsxValue::Type::text && first->second.text == label) {
                return index;
            }
        }
        return -1;
    }
};

inline ReadSheet readWorkbook(const QString& path) {
    ReadSheet sheet;
    const XlsxReader reader = XlsxReader::open(path);
    sheet.names = reader.sheetNames();
    reader.readRows(0, [&sheet](const XlsxRow& row) {
        // A row without cells makes no entry in `rows`, so a spacer row can be checked with
        // `rows.count`.
        for (const XlsxCell& cell : row.cells) sheet.rows[row.index][cell.column] = cell.value;
        return true;
    });
    return sheet;
}

// The export folder in a temporary folder, and a clock at 14 March 2025, 10:30 in Istanbul.
class ReportExportTest : public TempDirTest {
protected:
    ReportExportTest() : clock_(Timestamp::fromLocal(2025, 3, 14, 10, 30)) {}

    ExportFolder folder() const { return ExportFolder(QDir(path()).filePath(QStringLiteral("exports"))); }
    DocumentExportService service() const { return DocumentExportService(folder(), clock_); }
    // For the static builders, which take the creation time as an argument and not from a clock.
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(clock_.now().epochMilliseconds()); }
    QStringList exportedFiles() const {
        return QDir(folder().path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    ManualClock clock_;
};

}  // namespace korvala::testing
