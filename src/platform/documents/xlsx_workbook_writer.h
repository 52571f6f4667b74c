#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace korvala {

class ExportFolder;

// Asked for per cell; a cell without one has no style at all.
struct XlsxCellStyle {
    bool bold = false;
    QString numberFormat;  // Excel's format code, "#,##0.00"
};

// A workbook written through libxlsxwriter: named sheets of text and number cells, built in
// the export folder (libxlsxwriter's temporary files too) and handed over as bytes. Rows and
// columns count from 0. Every call that cannot be kept throws StateError (Turkish), so a
// workbook comes out whole or not at all.
class XlsxWorkbookWriter {
public:
    // `rowsInOrder`: every row is written after the one above it, so each goes to the file when
    // the next starts and its texts are kept inline; writing above the last row then throws.
    explicit XlsxWorkbookWriter(const ExportFolder& folder, bool rowsInOrder = false);
    ~XlsxWorkbookWriter();
    XlsxWorkbookWriter(const XlsxWorkbookWriter&) = delete;
    XlsxWorkbookWriter& operator=(const XlsxWorkbookWriter&) = delete;

    // The new sheet's index. Names follow Excel's rules (at most 31 characters, none of
    // "[]:*?/\", unique regardless of case).
    int addSheet(const QString& name);
    void writeText(int sheet, int row, int column, const QString& text, const XlsxCellStyle* style = nullptr);
    // Finite numbers only: a NaN or an infinity would make a file Excel repairs.
    void writeNumber(int sheet, int row, int column, double value, const XlsxCellStyle* style = nullptr);

    // Closes the workbook and returns the file; the writer is spent afterwards.
    QByteArray toBytes();

private:
    lxw_worksheet* sheet(int index) const;
    lxw_format* format(const XlsxCellStyle* style);
    void check(int result, const QString& what) const;
    void checkCell(int result, int row, int column) const;

    QTemporaryFile file_;
    lxw_workbook* workbook_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    QStringList sheetNames_;
    QHash<QString, lxw_format*> formats_;
    QByteArray tmpdir_;
};

}  // namespace korvala
