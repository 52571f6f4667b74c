#include "platform/documents/xlsx_workbook_writer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <xlsxwriter.h>

#include "platform/documents/export_folder.h"
#include "platform/errors.h"

namespace korvala {

namespace {

StateError writeError(const QString& reason) {
    return StateError(QStringLiteral("Excel dosyası yazılamadı: %1").arg(reason));
}

// "_x" or "_X" anywhere: a plain scan, where a case-blind search cost more than the cell's write.
bool hasEscapeStart(QStringView text) {
    for (qsizetype at = text.indexOf(u'_'); at >= 0 && at + 1 < text.size(); at = text.indexOf(u'_', at + 1)) {
        if (text[at + 1] == u'x' || text[at + 1] == u'X') return true;
    }
    return false;
}

// Text that reads like the spreadsheet's own escape ("_x0041_" is "A" to Excel) keeps its
// underscore escaped, which libxlsxwriter leaves to the caller.
QByteArray cellText(const QString& text) {
    if (!hasEscapeStart(text)) return text.toUtf8();
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    return QString(text).replace(escapeLike, QStringLiteral("_x005F_\\1")).toUtf8();
}

}  // namespace

XlsxWorkbookWriter::XlsxWorkbookWriter(const ExportFolder& folder, bool rowsInOrder)
    : file_(QDir(folder.path()).filePath(QStringLiteral("workbook-XXXXXX.part"))) {
    folder.ensure();
    // The name is held (and removed at the end) by the temporary file; libxlsxwriter writes the
    // workbook over it when it closes.
    if (!file_.open()) throw writeError(file_.errorString());
    tmpdir_ = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.constant_memory = rowsInOrder ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = tmpdir_.data();
    options.use_zip64 = LXW_FALSE;
    workbook_ = workbook_new_opt(QFile::encodeName(file_.fileName()).constData(), &options);
    if (!workbook_) throw writeError(QStringLiteral("çalışma kitabı oluşturulamadı"));
}

XlsxWorkbookWriter::~XlsxWorkbookWriter() {
    if (workbook_) lxw_workbook_free(workbook_);
}

void XlsxWorkbookWriter::check(int result, const QString& what) const {
    if (result == LXW_NO_ERROR) return;
    throw writeError(QStringLiteral("%1 (%2)").arg(what, QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(result)))));
}

// The cell's name is made only for a failure: made for every cell, it cost more than the write.
void XlsxWorkbookWriter::checkCell(int result, int row, int column) const {
    if (result != LXW_NO_ERROR) check(result, QStringLiteral("hücre %1:%2").arg(row + 1).arg(column + 1));
}

int XlsxWorkbookWriter::addSheet(const QString& name) {
    if (!workbook_) throw writeError(QStringLiteral("çalışma kitabı kapandı"));
    // Excel takes names that differ only in case as one, Turkish letters included, where
    // libxlsxwriter compares ASCII only.
    for (const QString& taken : sheetNames_) {
        if (taken.toUpper() == name.toUpper()) throw writeError(QStringLiteral("sayfa adı \"%1\" zaten var").arg(name));
    }
    const QByteArray utf8 = name.toUtf8();
    check(workbook_validate_sheet_name(workbook_, utf8.constData()), QStringLiteral("sayfa adı \"%1\"").arg(name));
    lxw_worksheet* added = workbook_add_worksheet(workbook_, utf8.constData());
    if (!added) throw writeError(QStringLiteral("sayfa \"%1\" eklenemedi").arg(name));
    sheets_.push_back(added);
    sheetNames_ << name;
    return static_cast<int>(sheets_.size()) - 1;
}

lxw_worksheet* XlsxWorkbookWriter::sheet(int index) const {
    if (!workbook_) throw writeError(QStringLiteral("çalışma kitabı kapandı"));
    if (index < 0 || index >= static_cast<int>(sheets_.size())) throw writeError(QStringLiteral("sayfa yok"));
    return sheets_[static_cast<size_t>(index)];
}

lxw_format* XlsxWorkbookWriter::format(const XlsxCellStyle* style) {
    if (!style || (!style->bold && style->numberFormat.isEmpty())) return nullptr;
    const QString key = (style->bold ? QStringLiteral("b|") : QStringLiteral("-|")) + style->numberFormat;
    if (lxw_format* found = formats_.value(key)) return found;
    lxw_format* made = workbook_add_format(workbook_);
    if (!made) throw writeError(QStringLiteral("biçim eklenemedi"));
    if (style->bold) format_set_bold(made);
    if (!style->numberFormat.isEmpty()) format_set_num_format(made, style->numberFormat.toUtf8().constData());
    formats_.insert(key, made);
    return made;
}

void XlsxWorkbookWriter::writeText(int sheetIndex, int row, int column, const QString& text, const XlsxCellStyle* style) {
    lxw_worksheet* target = sheet(sheetIndex);
    if (row < 0 || column < 0 || column > 0xFFFF) throw writeError(QStringLiteral("hücre yeri"));
    checkCell(worksheet_write_string(target, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                     cellText(text).constData(), format(style)),
              row, column);
}

void XlsxWorkbookWriter::writeNumber(int sheetIndex, int row, int column, double value, const XlsxCellStyle* style) {
    lxw_worksheet* target = sheet(sheetIndex);
    if (!std::isfinite(value)) throw writeError(QStringLiteral("hücre %1:%2 sayı değil").arg(row + 1).arg(column + 1));
    if (row < 0 || column < 0 || column > 0xFFFF) throw writeError(QStringLiteral("hücre yeri"));
    checkCell(worksheet_write_number(target, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                                     format(style)),
              row, column);
}

QByteArray XlsxWorkbookWriter::toBytes() {
    if (!workbook_) throw writeError(QStringLiteral("çalışma kitabı kapandı"));
    // An empty workbook is one Excel refuses to open.
    if (sheets_.empty()) throw writeError(QStringLiteral("sayfa yok"));
    lxw_workbook* closing = workbook_;
    workbook_ = nullptr;
    check(workbook_close(closing), QStringLiteral("kapatılamadı"));
    QFile written(file_.fileName());
    if (!written.open(QIODevice::ReadOnly)) throw writeError(written.errorString());
    QByteArray bytes = written.readAll();
    if (!bytes.startsWith("PK")) throw writeError(QStringLiteral("dosya eksik"));
    return bytes;
}

}  // namespace korvala
