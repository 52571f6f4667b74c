/*
 * An .xlsx package is opened as a ZIP archive and its worksheets are handed out row by row as
 * typed cells. Opening follows the package's relationships to the workbook, then collects the
 * worksheets, the shared strings and which cell styles mean a date; this state lives in Book and
 * must be loaded before rows are read. Reading rows then inflates one worksheet and resolves each
 * cell against those tables. Every part goes through the same size limits and the same strict XML
 * parser, and archive or XML failures reach the caller as XlsxReadError.
 */
#include "platform/xlsx/xlsx_reader.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <optional>

#include "platform/zip_archive.h"

namespace korvala {

namespace {

const QString kNotAWorkbook = QStringLiteral("Dosya bir Excel çalışma kitabı (.xlsx) değil ya da bozuk.");

// Wraps a technical reason and the part's name into one user-facing message, so a damaged sheet
// can be told from damaged styles.
XlsxReadError partError(const QString& part, const QString& reason) {
    return XlsxReadError(QStringLiteral("Excel dosyası bozuk: %1 okunamadı (%2).").arg(part, reason));
}

// The archive's refusal in the reader's words.
XlsxReadError fromZipError(const ZipError& error, const QString& part, const XlsxReadLimits& limits) {
    // A missing entry counts as "not a workbook", the same as a file that is no archive: to the
    // user both mean the wrong kind of file was chosen.
    switch (error.reason()) {
    case ZipError::Reason::notAnArchive:
    case ZipError::Reason::missingEntry: return XlsxReadError(kNotAWorkbook);
    case ZipError::Reason::tooManyEntries:
        return XlsxReadError(QStringLiteral("Excel dosyası çok fazla parçadan oluşuyor (en çok %1).").arg(limits.maxParts));
    case ZipError::Reason::tooLarge:
        // The shift turns bytes into whole megabytes for the message: 52,428,800 >> 20 is 50.
        return XlsxReadError(QStringLiteral("Excel dosyası çok büyük: %1 açıldığında %2 MB sınırını aşıyor.")
                                 .arg(part)
                                 .arg(limits.maxPartBytes >> 20));
    case ZipError::Reason::tooCompressed:
        return XlsxReadError(QStringLiteral("Excel dosyası güvenli değil: %1 olağandışı sıkıştırılmış.").arg(part));
    case ZipError::Reason::sizeMismatch:
    case ZipError::Reason::inflatesPastSize:
        return XlsxReadError(QStringLiteral("Excel dosyası bozuk: %1 bildirdiği boyutta değil.").arg(part));
    // Leaves the switch for the general message below, which carries the archive's own text.
    case ZipError::Reason::unreadable: break;
    }
    return XlsxReadError(QStringLiteral("Excel dosyası okunamadı: %1").arg(error.message()));
}

// The spreadsheet's escape of characters XML cannot hold: "_x000D_", and "_x005F_" for "_".
QString unescapeOoxml(const QString& text) {
    // Most text holds no escape, so the regular expression is spared for it.
    if (!text.contains(QStringLiteral("_x"))) return text;
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString result;
    qsizetype last = 0;
    auto matches = escaped.globalMatch(text);
    // Matches run left to right and decoded output is not scanned again. In "_x005F_x000D_" the
    // first match gives "_", and the remaining "x000D_" has no leading underscore, so the result
    // is the literal text "_x000D_".
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += QChar(static_cast<char16_t>(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// "/xl/worksheets/sheet1.xml" from the package root, "worksheets/sheet1.xml" beside `base`.
QString resolveTarget(const QString& baseFolder, const QString& target) {
    // An empty base folder stands for the package root, so the target is then taken as it is.
    QString joined = target.startsWith(u'/') ? target.mid(1) : (baseFolder.isEmpty() ? target : baseFolder + u'/' + target);
    QStringList parts;
    for (const QString& part : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".")) continue;
        // A ".." removes the folder before it, and at the root it is dropped. From "xl",
        // "../docs/a.xml" resolves to "docs/a.xml". The result has no leading slash, the form in
        // which parts are looked up in the archive.
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << part;
    }
    return parts.join(u'/');
}

// A part at the package root has no slash and gives an empty folder, which the path helpers treat
// as the root.
QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships of a part lie in a "_rels" folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels". An empty part name gives "_rels/.rels", the relationships of the
// package itself, which is how load() finds its way in.
QString relationshipsOf(const QString& part) {
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

// A parser that refuses what no workbook holds: a DTD would bring entities to expand.
class PartParser {
public:
    PartParser(const QByteArray& bytes, QString part) : xml_(bytes), part_(std::move(part)) {}
    QXmlStreamReader& xml() { return xml_; }
    // Advances one token and returns false once the document has ended. The error test has to come
    // before atEnd(), which is also true after an error; otherwise a part cut off halfway would
    // pass for a shorter but complete one.
    bool next() {
        xml_.readNext();
        if (xml_.tokenType() == QXmlStreamReader::DTD) throw partError(part_, QStringLiteral("DTD"));
        if (xml_.hasError()) throw partError(part_, xml_.errorString());
        return !xml_.atEnd();
    }
    bool isStart(QLatin1StringView name) const { return xml_.isStartElement() && xml_.name() == name; }
    bool isEnd(QLatin1StringView name) const { return xml_.isEndElement() && xml_.name() == name; }
    QString attribute(QLatin1StringView name) const { return xml_.attributes().value(name).toString(); }
    // An attribute in any namespace by its local name (r:id).
    QString anyAttribute(QLatin1StringView name) const {
        // Comparing the local name leaves the prefix to the file, and the whole name must match,
        // so "id" does not pick up "sheetId".
        for (const QXmlStreamAttribute& attribute : xml_.attributes()) {
            if (attribute.name() == name) return attribute.value().toString();
        }
        return {};
    }
    // The text of an <si> or <is>: its <t>, or the <t> of each run; phonetic runs are not the text.
    QString richText(QLatin1StringView end) {
        // Called with the parser on the opening element and consumes everything up to its end tag,
        // so the caller's loop carries on after it. Texts of several runs are joined without a
        // separator.
        QString text;
        int phonetic = 0;
        while (next()) {
            if (isEnd(end)) break;
            if (isStart(QLatin1StringView("rPh"))) ++phonetic;
            if (isEnd(QLatin1StringView("rPh"))) --phonetic;
            if (isStart(QLatin1StringView("t")) && phonetic == 0) {
                // readElementText() moves the reader itself, bypassing next(), so its error has to
                // be checked here.
                text += xml_.readElementText(QXmlStreamReader::IncludeChildElements);
                if (xml_.hasError()) throw partError(part_, xml_.errorString());
            }
        }
        return unescapeOoxml(text);
    }
    const QString& part() const { return part_; }

private:
    QXmlStreamReader xml_;
    QString part_;
};

struct Relationship {
    QString type;
    QString target;
};

// Decides whether a number format shows a date or time, by stripping everything literal and
// looking for date letters in the rest. "[Red]0.00 \"days\"" leaves "0.00 " and is a number,
// although "Red" and "days" both contain a d; "[h]:mm" leaves "h:mm" and is a time.
bool isDateFormatCode(QString code) {
    if (code.isEmpty() || code.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0) return false;
    QString plain;
    bool isQuoted = false;
    for (qsizetype index = 0; index < code.size(); ++index) {
        const QChar character = code.at(index);
        if (character == u'"') {
            isQuoted = !isQuoted;
            continue;
        }
        if (isQuoted) continue;
        // These three take the following character as their argument, so both are skipped: "0\d"
        // shows a literal d and is no date.
        if (character == u'\\' || character == u'_' || character == u'*') {
            ++index;  // the next character is shown as it is
            continue;
        }
        if (character == u'[') {
            // Colours and locales are no date; elapsed hours, minutes and seconds are.
            const qsizetype close = code.indexOf(u']', index);
            // An unclosed bracket ends the scan, and the format is judged by what was gathered
            // before it.
            if (close < 0) break;
            const QString inside = code.mid(index + 1, close - index - 1).toLower();
            if (inside == QStringLiteral("h") || inside == QStringLiteral("hh") || inside == QStringLiteral("m") ||
                inside == QStringLiteral("mm") || inside == QStringLiteral("s") || inside == QStringLiteral("ss")) {
                plain += u'h';
            }
            // Jumps to the closing bracket, and the loop's increment then steps past it.
            index = close;
            continue;
        }
        plain += character.toLower();
    }
    // Only the first section (positive numbers) says what the cell is.
    plain = plain.section(u';', 0, 0);
    // One letter is enough. An m may mean month or minute, which makes no difference since both
    // are kept as a date value.
    for (const QChar character : plain) {
        if (character == u'd' || character == u'm' || character == u'y' || character == u'h' || character == u's') return true;
    }
    return false;
}

// Both ends of each range are included. Only ids the styles part does not define itself are judged
// by this table.
bool isBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// "BC12" as column 54 and row 11 (from 0); false when it is no reference.
bool parseReference(QStringView reference, int& column, int& row) {
    qsizetype index = 0;
    qint64 columnNumber = 0;
    while (index < reference.size() && reference[index].isLetter() && reference[index].unicode() < 128) {
        columnNumber = columnNumber * 26 + (reference[index].toUpper().unicode() - u'A' + 1);
        // Checked inside the loop, so the number stays small enough for the next multiplication
        // however many letters follow.
        if (columnNumber > 1'000'000) return false;
        ++index;
    }
    if (index == 0) return false;
    qint64 rowNumber = 0;
    const qsizetype digitsStart = index;
    while (index < reference.size() && reference[index].isDigit()) {
        rowNumber = rowNumber * 10 + (reference[index].unicode() - u'0');
        if (rowNumber > 100'000'000) return false;
        ++index;
    }
    // Refuses leftover characters as in "A1:B2", letters without a number as in "BC", and row 0,
    // since written rows start at 1.
    if (index != reference.size() || index == digitsStart || rowNumber < 1) return false;
    column = static_cast<int>(columnNumber - 1);
    row = static_cast<int>(rowNumber - 1);
    return true;
}

}  // namespace

// What is known of an opened workbook. The archive stays here because worksheets are inflated only
// when their rows are read. fromBytes() fills this struct by position, so a field added or moved
// has to be matched there.
struct XlsxReader::Book {
    ZipArchive archive;
    XlsxReadLimits limits;
    struct Sheet {
        QString name;
        QString part;
    };
    // In workbook order; the position here is the sheetIndex that readRows() takes.
    std::vector<Sheet> sheets;
    QStringList sharedStrings;
    std::vector<bool> dateStyles;  // by the cell's style index
    bool is1904 = false;

    // The single way to a part's bytes: it applies the size and ratio limits and translates
    // ZipError, so that type does not escape from reading a part.
    QByteArray readPart(const QString& part) const {
        try {
            ZipReadLimits partLimits;
            partLimits.maxBytes = limits.maxPartBytes;
            partLimits.maxRatio = limits.maxRatio;
            return archive.read(part, partLimits);
        } catch (const ZipError& error) {
            throw fromZipError(error, part, limits);
        }
    }
    std::optional<QByteArray> readOptionalPart(const QString& part) const {
        // Only absence gives an empty result; a part that exists but cannot be read still throws.
        if (!archive.find(part)) return std::nullopt;
        return readPart(part);
    }

    // Maps relationship ids to their targets, with an empty map when the part has no
    // relationships. Targets are resolved against the folder of the owning part, not against
    // "_rels", where the file itself lies.
    QHash<QString, Relationship> relationships(const QString& ofPart) const {
        QHash<QString, Relationship> found;
        const QString part = relationshipsOf(ofPart);
        const std::optional<QByteArray> bytes = readOptionalPart(part);
        if (!bytes) return found;
        PartParser parser(*bytes, part);
        const QString base = folderOf(ofPart);
        while (parser.next()) {
            if (!parser.isStart(QLatin1StringView("Relationship"))) continue;
            // An external target is an address outside the package, so no part could be read from
            // it.
            if (parser.attribute(QLatin1StringView("TargetMode")) == QStringLiteral("External")) continue;
            found.insert(parser.attribute(QLatin1StringView("Id")),
                         {parser.attribute(QLatin1StringView("Type")),
                          resolveTarget(base, parser.attribute(QLatin1StringView("Target")))});
        }
        return found;
    }

    static QString targetOfType(const QHash<QString, Relationship>& relationships, const QString& typeEnd) {
        for (const Relationship& relationship : relationships) {
            // Only the end of the type is compared, because the transitional and strict forms of
            // the format use different URI prefixes with the same last segment.
            if (relationship.type.endsWith(typeEnd)) return relationship.target;
        }
        return {};
    }

    // Fills the tables in order of dependence: package relationships lead to the workbook, and the
    // workbook's own links must be known before its sheet entries can be matched to parts. Runs
    // once on a fresh Book, since the loaders append to their lists.
    void load() {
        QString workbookPart = targetOfType(relationships(QString()), QStringLiteral("/officeDocument"));
        // Falls back to the customary location when the package names no main document; the next
        // check refuses the file if nothing is there either.
        if (workbookPart.isEmpty()) workbookPart = QStringLiteral("xl/workbook.xml");
        if (!archive.find(workbookPart)) throw XlsxReadError(kNotAWorkbook);
        const QHash<QString, Relationship> links = relationships(workbookPart);
        PartParser parser(readPart(workbookPart), workbookPart);
        while (parser.next()) {
            if (parser.isStart(QLatin1StringView("workbookPr"))) {
                // XML booleans may be written as "1" or "true"; a missing attribute leaves the
                // 1900 date system in force.
                const QString value = parser.attribute(QLatin1StringView("date1904"));
                is1904 = value == QStringLiteral("1") || value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
            } else if (parser.isStart(QLatin1StringView("sheet"))) {
                // An id without a matching link yields an empty relationship, whose type fails the
                // next test, so that entry is passed over like a chart sheet. Sheet indexes
                // therefore count worksheets only.
                const Relationship link = links.value(parser.anyAttribute(QLatin1StringView("id")));
                // Chart sheets and dialogs hold no cells.
                if (!link.type.endsWith(QStringLiteral("/worksheet"))) continue;
                sheets.push_back({parser.attribute(QLatin1StringView("name")), link.target});
            }
        }
        // A workbook without shared strings is accepted: the list stays empty, and only a cell
        // that refers to it fails.
        if (const QString part = targetOfType(links, QStringLiteral("/sharedStrings")); !part.isEmpty()) {
            if (const std::optional<QByteArray> bytes = readOptionalPart(part)) loadSharedStrings(*bytes, part);
        }
        if (const QString part = targetOfType(links, QStringLiteral("/styles")); !part.isEmpty()) {
            if (const std::optional<QByteArray> bytes = readOptionalPart(part)) loadStyles(*bytes, part);
        }
    }

    void loadSharedStrings(const QByteArray& bytes, const QString& part) {
        PartParser parser(bytes, part);
        while (parser.next()) {
            // Cells refer to these strings by position, so an empty <si> must also add its entry
            // or all later indexes would shift.
            if (parser.isStart(QLatin1StringView("si"))) sharedStrings << parser.richText(QLatin1StringView("si"));
        }
    }

    // Reduces the styles to one flag per cell format. Custom number formats precede the cell
    // formats in the part, so the map is complete by the time an <xf> looks its id up.
    void loadStyles(const QByteArray& bytes, const QString& part) {
        PartParser parser(bytes, part);
        QHash<int, bool> customIsDate;
        bool isInCellFormats = false;
        while (parser.next()) {
            if (parser.isStart(QLatin1StringView("numFmt"))) {
                customIsDate.insert(parser.attribute(QLatin1StringView("numFmtId")).toInt(),
                                    isDateFormatCode(parser.attribute(QLatin1StringView("formatCode"))));
            } else if (parser.isStart(QLatin1StringView("cellXfs"))) {
                // <xf> elements also occur under cellStyleXfs; counting those would shift the
                // indexes that cells use.
                isInCellFormats = true;
            } else if (parser.isEnd(QLatin1StringView("cellXfs"))) {
                isInCellFormats = false;
            } else if (isInCellFormats && parser.isStart(QLatin1StringView("xf"))) {
                const int id = parser.attribute(QLatin1StringView("numFmtId")).toInt();
                // A definition in the file takes precedence over the built-in ranges. Exactly one
                // flag is added per <xf>, dates or not, to keep position and style index equal.
                dateStyles.push_back(customIsDate.contains(id) ? customIsDate.value(id) : isBuiltInDateFormat(id));
            }
        }
    }
};

// Searches by column number because cells without a value are left out, so a position in the list
// says nothing about the column. The pointer refers into this row and is null when the column has
// no cell.
const XlsxCell* XlsxRow::cell(int column) const {
    for (const XlsxCell& candidate : cells) {
        if (candidate.column == column) return &candidate;
    }
    return nullptr;
}

XlsxReader::XlsxReader(std::unique_ptr<Book> book) : book_(std::move(book)) {}
// Defined here, where Book is complete; destroying its unique_ptr would not compile against a mere
// forward declaration.
XlsxReader::~XlsxReader() = default;
XlsxReader::XlsxReader(XlsxReader&&) noexcept = default;
XlsxReader& XlsxReader::operator=(XlsxReader&&) noexcept = default;

XlsxReader XlsxReader::open(const QString& path, const XlsxReadLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw XlsxReadError(QStringLiteral("Excel dosyası açılamadı: %1").arg(file.errorString()));
    }
    return fromBytes(file.readAll(), limits);
}

XlsxReader XlsxReader::fromBytes(QByteArray bytes, const XlsxReadLimits& limits) {
    // Optional so the archive can be built inside the try block and still be used after it.
    std::optional<ZipArchive> archive;
    try {
        archive.emplace(ZipArchive::fromBytes(std::move(bytes), limits.maxParts));
    } catch (const ZipError& error) {
        throw fromZipError(error, QString(), limits);
    }
    auto book = std::make_unique<Book>(Book{std::move(*archive), limits, {}, {}, {}, false});
    // A failed load throws before a reader exists, and the unique_ptr frees the half-filled book.
    book->load();
    return XlsxReader(std::move(book));
}

QStringList XlsxReader::sheetNames() const {
    QStringList names;
    for (const Book::Sheet& sheet : book_->sheets) names << sheet.name;
    return names;
}

void XlsxReader::serialToDateTime(double serial, bool is1904, QDate& date, QTime& time) {
    // Milliseconds, rounded, so 0.5 days is noon exactly.
    const qint64 totalMs = std::llround(serial * 86'400'000.0);
    // Division truncates toward zero, so a negative serial needs the correction below: -0.25 gives
    // 0 days and -21,600,000 ms, which becomes day -1 at 18:00.
    qint64 days = totalMs / 86'400'000;
    qint64 ms = totalMs % 86'400'000;
    if (ms < 0) {
        ms += 86'400'000;
        --days;
    }
    // In the 1904 system serial 0 is 1 January 1904. In the 1900 system serial 1 is 1 January
    // 1900, 59 and 60 both give 28 February, and 61 is 1 March; 45000.5 is noon on 15 March 2023.
    if (is1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else {
        // The 1900 system counts a 29 February 1900 that never was; days before it are one off.
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    }
    // The remainder is now between 0 and 86,399,999, so it fits an int and stays within the day.
    time = QTime(0, 0).addMSecs(static_cast<int>(ms));
}

// Streams one worksheet to the callback and stops early when that returns false. Rows without any
// valued cell are not reported. Each call inflates the part again and leaves the book unchanged,
// so a sheet may be read repeatedly.
void XlsxReader::readRows(int sheetIndex, const std::function<bool(const XlsxRow&)>& onRow) const {
    if (sheetIndex < 0 || sheetIndex >= static_cast<int>(book_->sheets.size())) {
        throw XlsxReadError(QStringLiteral("Excel dosyasında böyle bir sayfa yok."));
    }
    const QString part = book_->sheets[static_cast<size_t>(sheetIndex)].part;
    const XlsxReadLimits& limits = book_->limits;
    PartParser parser(book_->readPart(part), part);
    // One row object is reused throughout, so a callback must copy what it wants to keep beyond
    // its call.
    XlsxRow row;
    int nextRow = 0;
    bool isInSheetData = false;
    while (parser.next()) {
        if (parser.isStart(QLatin1StringView("sheetData"))) isInSheetData = true;
        if (!isInSheetData) continue;
        // Whatever follows the cell data, such as merges or page settings, is left unparsed.
        if (parser.isEnd(QLatin1StringView("sheetData"))) break;
        if (parser.isStart(QLatin1StringView("row"))) {
            const QString number = parser.attribute(QLatin1StringView("r"));
            bool isNumber = false;
            const int given = number.toInt(&isNumber);
            // The row number is optional: r="5" gives index 4, and without a usable number the row
            // follows the previous one. Gaps between numbers are kept in the index.
            row.index = isNumber && given >= 1 ? given - 1 : nextRow;
            // The limit applies to the position, not to the number of rows present: with a limit
            // of 1000, r="1000" passes and r="1001" is refused even in an otherwise empty sheet.
            if (row.index >= limits.maxRows) {
                throw XlsxReadError(QStringLiteral("Excel sayfasında çok fazla satır var (en çok %1).").arg(limits.maxRows));
            }
            row.cells.clear();
            continue;
        }
        if (parser.isEnd(QLatin1StringView("row"))) {
            nextRow = row.index + 1;
            if (!row.cells.empty() && !onRow(row)) return;
            continue;
        }
        if (!parser.isStart(QLatin1StringView("c"))) continue;

        int column = row.cells.empty() ? 0 : row.cells.back().column + 1;
        int referencedRow = row.index;
        const QString reference = parser.attribute(QLatin1StringView("r"));
        // A given address overrides the column: "BC12" sets 54. Its row part has to be well
        // formed, but the enclosing row's index stands.
        if (!reference.isEmpty() && !parseReference(reference, column, referencedRow)) {
            throw partError(part, QStringLiteral("hücre adresi %1").arg(reference));
        }
        if (column >= limits.maxColumns) {
            throw XlsxReadError(QStringLiteral("Excel sayfasında çok fazla sütun var (en çok %1).").arg(limits.maxColumns));
        }
        const QString type = parser.attribute(QLatin1StringView("t"));
        // A missing style reads as 0, the first cell format.
        const int style = parser.attribute(QLatin1StringView("s")).toInt();
        // Kept optional to tell a missing element from an empty one: a cell without <v> is
        // skipped, while an empty <v> yields empty text for a string and an error for a number.
        std::optional<QString> raw;
        std::optional<QString> inlineText;
        // Consumes the cell up to its end tag. A formula element is passed over, so what counts is
        // the result stored in <v>.
        while (parser.next()) {
            if (parser.isEnd(QLatin1StringView("c"))) break;
            if (parser.isStart(QLatin1StringView("v"))) {
                raw = parser.xml().readElementText();
                if (parser.xml().hasError()) throw partError(part, parser.xml().errorString());
            } else if (parser.isStart(QLatin1StringView("is"))) {
                inlineText = parser.richText(QLatin1StringView("is"));
            }
        }
        XlsxCell cell;
        cell.column = column;
        XlsxValue& value = cell.value;
        if (type == QStringLiteral("inlineStr")) {
            // Nothing but formatting in the cell, so it is left out of the row.
            if (!inlineText) continue;
            value.text = *inlineText;
        } else {
            if (!raw) continue;
            if (type == QStringLiteral("s")) {
                bool isIndex = false;
                const int index = raw->trimmed().toInt(&isIndex);
                // Checked before the access, since the index comes from the file: with 10 shared
                // strings only 0 to 9 are valid.
                if (!isIndex || index < 0 || index >= book_->sharedStrings.size()) {
                    throw partError(part, QStringLiteral("paylaşılan metin %1").arg(*raw));
                }
                value.text = book_->sharedStrings.at(index);
            } else if (type == QStringLiteral("str")) {
                // Escapes are decoded here because this text comes straight from <v>; shared and
                // inline strings were already decoded by richText(), and a second pass could alter
                // them.
                value.text = unescapeOoxml(*raw);
            } else if (type == QStringLiteral("b")) {
                value.type = XlsxValue::Type::boolean;
                value.number = raw->trimmed() == QStringLiteral("1") ? 1 : 0;
            } else if (type == QStringLiteral("e")) {
                value.type = XlsxValue::Type::error;
                // The error's written form, such as "#DIV/0!", is kept as text.
                value.text = *raw;
            } else if (type == QStringLiteral("d")) {
                // This type stores ISO text instead of a serial. What does not read as a date with
                // a time is tried as a date alone and then gets midnight.
                const QDateTime written = QDateTime::fromString(raw->trimmed(), Qt::ISODateWithMs);
                const QDate day = written.isValid() ? written.date() : QDate::fromString(raw->trimmed(), Qt::ISODate);
                if (!day.isValid()) throw partError(part, QStringLiteral("tarih %1").arg(*raw));
                value.type = XlsxValue::Type::date;
                value.date = day;
                value.time = written.isValid() ? written.time() : QTime(0, 0);
                value.text = raw->trimmed();
            } else {
                // Reached for an absent type, "n" and any type not handled above, all of which
                // must hold a number.
                bool isNumber = false;
                value.number = raw->trimmed().toDouble(&isNumber);
                if (!isNumber) throw partError(part, QStringLiteral("sayı %1").arg(*raw));
                // A style beyond the table, as when the workbook has no styles part, means a plain
                // number.
                const bool isDate = style >= 0 && static_cast<size_t>(style) < book_->dateStyles.size() &&
                                    book_->dateStyles[static_cast<size_t>(style)];
                value.type = isDate ? XlsxValue::Type::date : XlsxValue::Type::number;
                // The serial stays in number beside the converted date and time.
                if (isDate) serialToDateTime(value.number, book_->is1904, value.date, value.time);
            }
        }
        row.cells.push_back(std::move(cell));
    }
}

}  // namespace korvala
