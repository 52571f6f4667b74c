/*
 * Reads contacts from vCard, CSV and workbook files into one list of name, phone and e-mail
 * records. Loading runs on a worker thread: it checks the size, reads the bytes and picks a parser
 * by file extension. CSV and workbook rows share the same path, in which the header row is matched
 * to columns and the remaining rows go through one filter; vCards are read line by line instead.
 * In each format a contact without a phone is dropped and one without a name gets a placeholder.
 * Unsupported, oversized or unreadable files end in a StateError.
 */
#include "presentation/pages/data_transfer/contact_file_parser.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <optional>

#include "platform/errors.h"
#include "platform/worker_thread.h"

namespace korvala {

namespace {

// Zero-based positions; an empty one means the table has no such column. Without a phone column,
// appendRow drops the rows of the table.
struct Columns {
    std::optional<int> name;
    std::optional<int> phone;
    std::optional<int> email;
};

// Locale-free lower case; the combining dot that a capital "İ" leaves behind goes too, so
// "İsim" reads as "isim".
QString headerKey(const QString& cell) {
    QString key = cell.toLower();
    key.remove(QChar(0x0307));
    // A byte order mark can cling to the first header cell, and trimmed() does not take it off.
    // Left in place, it would defeat the exact comparison with "ad".
    key.remove(QChar(0xFEFF));
    return key.trimmed();
}

bool isNameHeader(const QString& key) {
    // An address header such as "adres adı" also contains "adı", so it has to be ruled out before
    // the name tests.
    if (key.contains(QStringLiteral("adres"))) return false;
    // "ad" must match exactly, because as a part it would also be found in words such as "adet".
    return key.contains(QStringLiteral("isim")) || key == QStringLiteral("ad") ||
           key.contains(QStringLiteral("ad soyad")) || key.contains(QStringLiteral("ad_soyad")) ||
           key.contains(QStringLiteral("adı")) || key.contains(QStringLiteral("name"));
}

bool isPhoneHeader(const QString& key) {
    return key.contains(QStringLiteral("tel")) || key.contains(QStringLiteral("gsm")) ||
           key.contains(QStringLiteral("phone"));
}

bool isEmailHeader(const QString& key) {
    return key.contains(QStringLiteral("mail")) || key.contains(QStringLiteral("eposta")) ||
           key.contains(QStringLiteral("e-posta"));
}

// `width`: how many columns the table has, for the fall-back e-mail column.
Columns recogniseColumns(const QStringList& header, int width) {
    Columns found;
    for (int i = 0; i < header.size(); ++i) {
        const QString key = headerKey(header[i]);
        if (!found.name && isNameHeader(key)) {
            found.name = i;
        } else if (!found.phone && isPhoneHeader(key)) {
            found.phone = i;
        } else if (!found.email && isEmailHeader(key)) {
            found.email = i;
        }
    }
    // With neither a name nor a phone header, the columns are taken by position: name, phone, then
    // e-mail if there are at least three. If one of the two was recognised, nothing is guessed for
    // the other.
    if (!found.name && !found.phone) {
        found.name = 0;
        found.phone = 1;
        if (width >= 3) found.email = 2;
    }
    return found;
}

QString withoutSpaces(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (!ch.isSpace()) out.append(ch);
    }
    return out;
}

// The row's cells as texts, or none when the row lacks a column it needs.
void appendRow(const Columns& columns, const QStringList& cells, std::vector<ContactRecord>& out) {
    // Both bounds are checked before any cell is read, since CSV lines can be shorter than the
    // header. With the phone in column 1, a line of one cell is skipped.
    if (!columns.phone || *columns.phone >= cells.size()) return;
    if (columns.name && *columns.name >= cells.size()) return;
    ContactRecord record;
    record.name = columns.name ? cells[*columns.name].trimmed() : QString();
    record.phone = withoutSpaces(cells[*columns.phone]);
    // The e-mail is optional: a row too short for it is kept with an empty one.
    if (columns.email && *columns.email < cells.size()) record.email = cells[*columns.email].trimmed();
    // Tested after the spaces are gone, so a phone cell holding nothing but blanks also drops the
    // row.
    if (record.phone.isEmpty()) return;
    if (record.name.isEmpty()) record.name = ContactFileParser::kUnnamed;
    out.push_back(std::move(record));
}

QString cellText(const XlsxValue& value) {
    switch (value.type) {
    case XlsxValue::Type::text:
    case XlsxValue::Type::error: return value.text;
    case XlsxValue::Type::boolean: return value.number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case XlsxValue::Type::date:
        // The time is added only when it is valid and not midnight, so a plain date stays a plain
        // date.
        return value.time.isValid() && value.time != QTime(0, 0) ? value.date.toString(Qt::ISODate) + QLatin1Char(' ') +
                                                                       value.time.toString(Qt::ISODate)
                                                                 : value.date.toString(Qt::ISODate);
    case XlsxValue::Type::number:
        // A phone typed as a number must keep every digit, never an exponent.
        if (std::isfinite(value.number) && std::floor(value.number) == value.number && std::fabs(value.number) < 1e15)
            return QString::number(static_cast<qint64>(value.number));
        return QString::number(value.number, 'g', 15);
    }
    return value.text;
}

// Workbook rows list cells by column number and may have gaps. Spreading them over the full width
// keeps positions aligned: with width 3 and cells in columns 0 and 2, the middle text is empty.
// Cells outside the width are ignored.
QStringList rowTexts(const XlsxRow& row, int width) {
    QStringList texts;
    texts.reserve(width);
    for (int i = 0; i < width; ++i) texts.append(QString());
    for (const XlsxCell& cell : row.cells) {
        if (cell.column >= 0 && cell.column < width) texts[cell.column] = cellText(cell.value);
    }
    return texts;
}

}  // namespace

// An exception ends the reading but not the call: contacts gathered before it are returned and its
// text goes to `failure`, which may be null. `failure` is not touched on success, so the caller
// should pass an empty string.
std::vector<ContactRecord> ContactFileParser::parseExcel(const QByteArray& bytes, const XlsxReadLimits& limits,
                                                         QString* failure) {
    std::vector<ContactRecord> out;
    try {
        const XlsxReader reader = XlsxReader::fromBytes(bytes, limits);
        const int sheets = static_cast<int>(reader.sheetNames().size());
        for (int sheet = 0; sheet < sheets; ++sheet) {
            std::vector<XlsxRow> rows;
            int width = 0;
            // Rows are collected first because the width, the highest column plus one, is known
            // only after the last row.
            reader.readRows(sheet, [&rows, &width](const XlsxRow& row) {
                for (const XlsxCell& cell : row.cells) width = std::max(width, cell.column + 1);
                rows.push_back(row);
                return true;
            });
            if (rows.empty()) continue;
            // Row numbers, not rows with values, say how long the sheet is: the first row is the
            // header even when it is blank.
            const int lastRow = rows.back().index;
            // Indices start at 0, so a last index below 1 means the sheet has nothing beyond its
            // header row.
            if (lastRow < 1) continue;
            // If row 0 is absent, the header is an empty list and the columns fall back to their
            // positions. This is done per sheet, so sheets may have different layouts.
            const QStringList header = rows.front().index == 0 ? rowTexts(rows.front(), width) : QStringList();
            const Columns columns = recogniseColumns(header, width);
            for (const XlsxRow& row : rows) {
                if (row.index == 0) continue;
                appendRow(columns, rowTexts(row, width), out);
            }
        }
    } catch (const std::exception& error) {
        const QString text = error.what() ? QString::fromUtf8(error.what()) : QString();
        qDebug().noquote() << "Excel parsing error: " + text;
        if (failure) *failure = text;
    }
    return out;
}

std::vector<ContactRecord> ContactFileParser::parseCsv(const QString& text) {
    std::vector<ContactRecord> out;
    if (text.isEmpty()) return out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The first line decides for the whole text: one semicolon in it makes the semicolon the
    // separator, even if commas occur too.
    const QString separator = lines.front().contains(QLatin1Char(';')) ? QStringLiteral(";") : QStringLiteral(",");
    const QStringList header = lines.front().split(separator);
    const Columns columns = recogniseColumns(header, static_cast<int>(header.size()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of Windows line ends, which would otherwise
        // stick to the last cell.
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        QStringList cells = line.split(separator);
        for (QString& cell : cells) cell.remove(QLatin1Char('"'));
        appendRow(columns, cells, out);
    }
    return out;
}

std::vector<ContactRecord> ContactFileParser::parseVcf(const QString& text) {
    std::vector<ContactRecord> out;
    const QStringList pieces = text.split(QStringLiteral("BEGIN:VCARD"));
    for (const QString& piece : pieces) {
        // Skips whatever precedes the first card, and a card cut off before its end mark.
        if (!piece.contains(QStringLiteral("END:VCARD"))) continue;
        QString name;
        QString phone;
        QString email;
        for (const QString& raw : piece.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(QStringLiteral("FN:"))) {
                name = line.mid(3).trimmed();
            } else if (line.startsWith(QStringLiteral("N:")) && name.isEmpty()) {
                QStringList parts;
                for (const QString& part : line.mid(2).split(QLatin1Char(';'))) {
                    if (!part.trimmed().isEmpty()) parts.append(part.trimmed());
                }
                name = parts.join(QLatin1Char(' ')).trimmed();
            } else if (line.startsWith(QStringLiteral("TEL")) && line.contains(QLatin1Char(':'))) {
                phone = withoutSpaces(line.mid(line.indexOf(QLatin1Char(':')) + 1));
            } else if (line.startsWith(QStringLiteral("EMAIL")) && line.contains(QLatin1Char(':'))) {
                email = line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
            }
        }
        if (phone.isEmpty()) continue;
        out.push_back({name.isEmpty() ? kUnnamed : name, phone, email});
    }
    return out;
}

// Brings different spellings of a number to one form: "+90 500 123 45 67" has 12 digits and "0500
// 123 45 67" has 11, and both end as 5001234567. Ten digits or fewer stay whole, and a text
// without digits gives an empty result.
QString ContactFileParser::normPhone(const QString& phone) {
    QString digits;
    digits.reserve(phone.size());
    for (const QChar ch : phone) {
        // Compares with ASCII digits, since QChar::isDigit would accept digits of other scripts
        // too.
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) digits.append(ch);
    }
    return digits.size() >= 11 ? digits.right(10) : digits;
}

// The extension after the last dot decides, in any letter case; the content is not examined.
// "list.old.CSV" is read as CSV, and a name without a dot is refused as unsupported.
LoadedContacts parseContactBytes(const QString& fileName, const QByteArray& bytes, const ContactFileLimits& limits) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    LoadedContacts loaded;
    loaded.fileName = fileName;
    if (extension == QStringLiteral("vcf")) {
        loaded.records = ContactFileParser::parseVcf(QString::fromUtf8(bytes));
    } else if (extension == QStringLiteral("csv")) {
        loaded.records = ContactFileParser::parseCsv(QString::fromUtf8(bytes));
    } else if (extension == QStringLiteral("xlsx") || extension == QStringLiteral("xls")) {
        // A workbook the reader refuses says why, rather than showing an empty list.
        QString failure;
        loaded.records = ContactFileParser::parseExcel(bytes, limits.workbook, &failure);
        if (!failure.isEmpty()) throw StateError(failure);
    } else {
        throw StateError(QStringLiteral("Desteklenmeyen dosya formatı."));
    }
    return loaded;
}

// Path and limits are taken by value and copied into the work, so the worker does not depend on
// the caller's variables.
QCoro::Task<LoadedContacts> loadContactFile(QString path, ContactFileLimits limits) {
    std::function<LoadedContacts()> work = [path, limits]() -> LoadedContacts {
        const QFileInfo info(path);
        // Refuses a large file before opening it. A missing file has size 0, passes this test and
        // is reported by open() instead.
        if (info.size() > limits.maxFileBytes) {
            throw StateError(QStringLiteral("Dosya çok büyük (en çok %1 MB).").arg(limits.maxFileBytes >> 20));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("Dosya okunamadı: ") + file.errorString());
        // The file may have grown since the size test. Asking for one byte over the limit reveals
        // that while keeping the memory bounded: a 20 MB limit reads at most 20971521 bytes.
        const QByteArray bytes = file.read(limits.maxFileBytes + 1);
        if (bytes.size() > limits.maxFileBytes) {
            throw StateError(QStringLiteral("Dosya çok büyük (en çok %1 MB).").arg(limits.maxFileBytes >> 20));
        }
        return parseContactBytes(info.fileName(), bytes, limits);
    };
    QCoro::Task<LoadedContacts> parsing = runOnWorkerThread<LoadedContacts>(std::move(work));
    co_return co_await std::move(parsing);
}

}  // namespace korvala
