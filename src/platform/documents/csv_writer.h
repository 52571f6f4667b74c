#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvala {

// One field of a row: text as the user typed it, or a number the program formatted.
struct CsvField {
    CsvField(const QString& value) : text(value) {}  // NOLINT: text is the common case
    CsvField(const char* value) : text(QString::fromUtf8(value)) {}  // NOLINT
    static CsvField number(const QString& formatted) {
        CsvField field(formatted);
        field.isNumber = true;
        return field;
    }

    QString text;
    bool isNumber = false;
};

// A CSV file as spreadsheets read it: UTF-8 with a BOM, CRLF line ends, a field quoted when it
// holds the separator, a quote or a line break. Text that a spreadsheet would take for a formula
// (starting with "=", "+", "-" or "@") is led by an apostrophe; numbers are written as given.
class CsvWriter {
public:
    explicit CsvWriter(QChar separator = u',') : separator_(separator) {}

    void addRow(const QList<CsvField>& fields);
    // The file so far, BOM first.
    QByteArray bytes() const;

    // One field as it appears in the file.
    QString field(const CsvField& value) const;

    // `bytes` led by a UTF-8 BOM when they are valid UTF-8 without one; anything else (a BOM
    // already, or another encoding, which a BOM would mislabel) unchanged.
    static QByteArray withUtf8Bom(const QByteArray& bytes);

private:
    QChar separator_;
    QString text_;
};

}  // namespace korvala
