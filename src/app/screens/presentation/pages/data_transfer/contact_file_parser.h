#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <vector>

#include "platform/xlsx/xlsx_reader.h"

namespace korvala {

// One contact of a file: the name is never empty ("İsimsiz" when the file had none), the
// phone never empty, the e-mail empty when absent.
struct ContactRecord {
    QString name;
    QString phone;
    QString email;

    bool operator==(const ContactRecord&) const = default;
};

// Turns a phone book file into contact records, in file order, duplicates kept. Pure; any
// thread.
class ContactFileParser {
public:
    static inline const QString kUnnamed = QStringLiteral("İsimsiz");

    // Every sheet in the workbook's order, each with its own header. A workbook the reader
    // refuses (not a workbook, an .xls file, past the limits) ends the parse with the records
    // gathered so far; `failure`, when given, gets the reader's text.
    static std::vector<ContactRecord> parseExcel(const QByteArray& bytes, const XlsxReadLimits& limits = {},
                                                 QString* failure = nullptr);
    static std::vector<ContactRecord> parseCsv(const QString& text);
    static std::vector<ContactRecord> parseVcf(const QString& text);

    // The digits of the phone, only the last ten of eleven or more; empty: no key.
    static QString normPhone(const QString& phone);
};

// A picked file's contacts. Thrown StateError texts are what the load failure shows.
struct LoadedContacts {
    QString fileName;
    std::vector<ContactRecord> records;
};

// Whole-file bounds: the reader's limits for a workbook, and a plain size cap for text files
// (a phone book of a million contacts stays far below it).
struct ContactFileLimits {
    XlsxReadLimits workbook{};
    qint64 maxFileBytes = 64ll << 20;
};

// Reads the file and parses it on a worker thread by its extension ("xlsx", "xls", "csv",
// "vcf"); anything else fails with "Desteklenmeyen dosya formatı.". A refused workbook fails
// with the reader's text; a text file is read as UTF-8 with malformed bytes replaced.
QCoro::Task<LoadedContacts> loadContactFile(QString path, ContactFileLimits limits = {});
// The same on bytes already read, on the calling thread.
LoadedContacts parseContactBytes(const QString& fileName, const QByteArray& bytes, const ContactFileLimits& limits = {});

}  // namespace korvala
