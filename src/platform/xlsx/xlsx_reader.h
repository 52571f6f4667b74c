#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/errors.h"

namespace korvala {

// A workbook refused or unreadable; the message is the Turkish text a screen shows.
class XlsxReadError : public AppError {
public:
    explicit XlsxReadError(QString message) : AppError(AppErrorCode::corruptFile, std::move(message)) {}
};

// The caller's bounds on what a workbook may make this process do.
struct XlsxReadLimits {
    std::uint64_t maxParts = 5000;              // files in the archive
    std::uint64_t maxPartBytes = 100ull << 20;  // one part, inflated
    double maxRatio = 250;                      // inflated per stored byte, for parts past 1 MiB
    int maxRows = 1048576;
    int maxColumns = 16384;
};

struct XlsxValue {
    enum class Type { text, number, boolean, date, error };
    Type type = Type::text;
    QString text;       // text, an error's code ("#DIV/0!")
    double number = 0;  // number, boolean (0 or 1), date as its serial day number
    QDate date;         // date: the day and time as the sheet shows them, without a zone
    QTime time;
};

struct XlsxCell {
    int column = 0;  // from 0
    XlsxValue value;
};

// A row that holds values; empty cells are absent.
struct XlsxRow {
    int index = 0;  // from 0
    std::vector<XlsxCell> cells;
    const XlsxCell* cell(int column) const;
};

// Reads .xlsx workbooks: sheets in the workbook's order through its relationships, shared and
// inline strings, numbers, booleans, dates (by the cell's number format, or ISO text), formula
// results as cached, errors. Each part is inflated under the limits before it is parsed; the
// rows of a sheet are handed over one at a time.
class XlsxReader {
public:
    static XlsxReader open(const QString& path, const XlsxReadLimits& limits = {});
    static XlsxReader fromBytes(QByteArray bytes, const XlsxReadLimits& limits = {});
    ~XlsxReader();
    XlsxReader(XlsxReader&&) noexcept;
    XlsxReader& operator=(XlsxReader&&) noexcept;

    QStringList sheetNames() const;
    // Calls `onRow` for each row with values, in order, until it returns false. Throws
    // XlsxReadError.
    void readRows(int sheet, const std::function<bool(const XlsxRow&)>& onRow) const;

    // An Excel serial day number as day and time (1900 or 1904 system).
    static void serialToDateTime(double serial, bool is1904, QDate& date, QTime& time);

private:
    struct Book;
    explicit XlsxReader(std::unique_ptr<Book> book);
    std::unique_ptr<Book> book_;
};

}  // namespace korvala
