/*
 * Reads a catalogue archive held in memory into product rows and raw picture bytes. parseArchive
 * checks the declared sizes, takes out the pictures and an inner workbook, maps the header row to
 * column keys and builds one CatalogRow from each usable sheet row. The price, cost and stock
 * parsers share cellReading with rowFault, which runs first: a cell without a number takes a
 * default, while a number that is not acceptable skips the row and leaves a message. Unpacked
 * bytes are counted across all entries read, and the stop flag is polled in the entry and row
 * loops.
 */
#include "domain/services/dataset_import_parser.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "domain/services/barcode_standard.h"
#include "domain/services/dataset_import_archive_ops.h"
#include "platform/errors.h"
#include "platform/turkish_locale.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/zip_archive.h"

namespace korvala {

namespace {

const QString kNested = QStringLiteral("İç içe arşiv dosyaları desteklenmiyor.");
const QString kTooMany = QStringLiteral("Bellek tabanlı aktarımda dosya sayısı çok fazla (Maks 10.000).");
const QString kTooLarge = QStringLiteral("Sıkıştırılmamış toplam dosya boyutu sınırı aşıldı (Maks 100MB).");

AppError corruptArchive(const QString& text) { return AppError(AppErrorCode::corruptFile, text); }

bool isNestedArchive(const QByteArray& storedName) {
    const QByteArray lower = storedName.toLower();
    return lower.endsWith(".zip") || lower.endsWith(".tar") || lower.endsWith(".gz");
}

// An entry with no compressed bytes has no ratio and passes; one exactly at the limit passes too.
bool isBeyondRatio(const ZipEntry& entry, double maxRatio) {
    return entry.compressedSize > 0 &&
           static_cast<double>(entry.size) / static_cast<double>(entry.compressedSize) > maxRatio;
}

// The picture name of an entry, or none when it is no picture the parser takes.
std::optional<QString> pictureName(const ZipEntry& entry) {
    // Such an entry is merely passed over here, whereas prepareFile refuses the whole archive for
    // it.
    if (entry.storedName.contains("..") || entry.storedName.contains('\0')) return std::nullopt;
    QString name = entry.name;
    name.replace(u'\\', u'/');
    const QString lower = name.toLower();
    if (lower.startsWith(QStringLiteral("__macosx/")) || lower.endsWith(u'/')) return std::nullopt;
    static const std::array<QString, 4> extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                                   QStringLiteral(".webp")};
    if (std::none_of(extensions.begin(), extensions.end(), [&](const QString& extension) { return lower.endsWith(extension); })) {
        return std::nullopt;
    }
    const QString base = name.mid(name.lastIndexOf(u'/') + 1);
    if (base.isEmpty() || base.startsWith(u'.')) return std::nullopt;
    // "img/8690.jpg" gives "8690". This stem becomes the key in the parsed data's image map.
    const QString stem = base.left(base.lastIndexOf(u'.'));
    if (stem.isEmpty()) return std::nullopt;
    return stem;
}

// Reads an entry under what is left of the unpacked budget; a lying entry is a bomb.
QByteArray readCounted(const ZipArchive& archive, const ZipEntry& entry, std::uint64_t& inflated,
                       const DatasetImportParser::Limits& limits) {
    ZipReadLimits readLimits;
    // `inflated` runs on across calls, so the entries share one budget: with 100 MB allowed and 70
    // MB already taken, this entry may give 30 MB. The min keeps the unsigned subtraction from
    // wrapping round to a huge allowance.
    readLimits.maxBytes = limits.maxTotalBytes - std::min(inflated, limits.maxTotalBytes);
    readLimits.maxRatio = limits.maxRatio;
    readLimits.ratioFloor = 0;
    try {
        QByteArray bytes = archive.read(entry, readLimits);
        inflated += static_cast<std::uint64_t>(bytes.size());
        return bytes;
    } catch (const ZipError& error) {
        // Reasons not named here pass on as the ZipError. parseArchive does not catch it, so a
        // single unreadable picture ends the parse.
        switch (error.reason()) {
        case ZipError::Reason::tooLarge: throw corruptArchive(kTooLarge);
        case ZipError::Reason::tooCompressed:
        case ZipError::Reason::inflatesPastSize: throw corruptArchive(dataset_import::kRatioRefusal);
        default: throw;
        }
    }
}

// The text form of a cell that is no number.
QString textOf(const XlsxValue& value) {
    switch (value.type) {
    case XlsxValue::Type::text:
    case XlsxValue::Type::error: return value.text;
    case XlsxValue::Type::boolean: return value.number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case XlsxValue::Type::date:
        // Midnight or a missing time gives the bare date, "2024-05-01"; another time gives
        // "2024-05-01T09:30:00".
        if (value.time.isValid() && value.time != QTime(0, 0)) {
            return value.date.toString(Qt::ISODate) + u'T' + value.time.toString(Qt::ISODate);
        }
        return value.date.toString(Qt::ISODate);
    case XlsxValue::Type::number: break;
    }
    // The shortest form that reads back to the same double, so 0.1 gives "0.1" and no tail of
    // digits.
    return QString::number(value.number, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> finiteNumber(const QString& text) {
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A decimal text with the point as separator, else in the Turkish or the English grouping form.
std::optional<double> decimalText(QString text) {
    // The plain reading comes first, so "1.234" is a little over one and not a grouped thousand.
    if (const std::optional<double> plain = finiteNumber(text)) return plain;
    const bool hasComma = text.contains(u',');
    if (hasComma && text.contains(u'.')) {
        // With both separators present, the later one is the decimal mark: "1.234,50" and
        // "1,234.50" both give 1234.5.
        if (text.lastIndexOf(u'.') < text.lastIndexOf(u',')) {
            text.remove(u'.');
            text.replace(u',', u'.');
        } else {
            text.remove(u',');
        }
    } else if (hasComma) {
        // A lone comma is a decimal mark, so "12,5" gives 12.5. With two commas the result has two
        // points and is no number.
        text.replace(u',', u'.');
    }
    return finiteNumber(text);
}

bool isNumberCell(const XlsxCell* cell) { return cell && cell->value.type == XlsxValue::Type::number; }

// Fixed notation without decimals writes a barcode held as a number digit by digit; a general
// format could switch to an exponent.
QString wholeNumberText(double value) { return QString::number(value, 'f', 0); }

// Infinity equals its own truncation, so the finite test is needed to rule it out.
bool isWhole(double value) { return std::isfinite(value) && value == std::trunc(value); }

// Null stands for a column the sheet does not map. The cell parsers take null like an empty cell,
// so callers pass the result on untested.
const XlsxCell* cellAt(const XlsxRow& row, const DatasetImportParser::ColumnMap& columns, const QString& key) {
    const auto found = columns.constFind(key);
    if (found == columns.constEnd() || found.value() < 0) return nullptr;
    return row.cell(found.value());
}

struct Alias {
    const char* key;
    std::initializer_list<const char*> titles;
};

// Maps each accepted header title to its column key. Titles are looked up after normalizeHeader,
// so one added here must be in that form, lower case with single blanks and no hyphen or
// underscore, or it never matches.
const QHash<QString, QString>& aliasTable() {
    static const QHash<QString, QString> table = [] {
        const std::array<Alias, 11> aliases{{
            {"barcode", {"barkod", "barkod no", "barkod no.", "barkodu", "barcode", "ean", "sku"}},
            {"name", {"urun adi", "ürün adı", "urun", "ürün", "product name", "name"}},
            {"category", {"kategori", "category"}},
            {"brand", {"marka", "brand"}},
            {"price", {"fiyat", "fiyat (tl)", "fiyat(tl)", "satis fiyati", "satış fiyatı", "birim fiyati", "birim fiyatı", "tutar", "price"}},
            {"vat", {"kdv", "kdv orani", "kdv oranı", "kdv orani (%)", "kdv oranı (%)", "kdv (%)", "kdv(%)", "kdv%", "vat"}},
            {"remoteUrl", {"resim url", "gorsel url", "görsel url", "gorsel yolu", "görsel yolu", "gorsel linki", "görsel linki",
                           "image url", "image path"}},
            {"quantity", {"stok", "stok adedi", "stok adet", "stok adeti", "stok miktari", "stok miktarı", "miktar", "adet",
                          "quantity", "stock"}},
            {"unit", {"birim", "olcu birimi", "ölçü birimi", "unit"}},
            {"saleType", {"satis tipi", "satış tipi", "satis turu", "satış türü", "sale type"}},
            {"costPrice", {"alis fiyati", "alış fiyatı", "maliyet", "maliyet fiyati", "maliyet fiyatı", "cost", "cost price",
                           "purchase price"}},
        }};
        QHash<QString, QString> byTitle;
        for (const Alias& alias : aliases) {
            for (const char* title : alias.titles) byTitle.insert(QString::fromUtf8(title), QString::fromLatin1(alias.key));
        }
        return byTitle;
    }();
    return table;
}

// Fixed positions for a sheet whose headers are not recognised. Unit, sale type and cost price
// have none, so they read as absent.
const DatasetImportParser::ColumnMap& fallbackColumns() {
    static const DatasetImportParser::ColumnMap columns{
        {QStringLiteral("barcode"), 0}, {QStringLiteral("name"), 1},  {QStringLiteral("category"), 2},
        {QStringLiteral("brand"), 3},   {QStringLiteral("price"), 4}, {QStringLiteral("vat"), 5},
        {QStringLiteral("remoteUrl"), 6}, {QStringLiteral("quantity"), 7}};
    return columns;
}

// Reports one phase's steps about once per percent: the first, every `every`-th and the last.
bool parserIsReportStep(std::uint64_t step, std::uint64_t total) {
    // The max avoids a modulo by zero for totals below 100. A total of 1000 reports every tenth
    // step.
    const std::uint64_t every = std::max<std::uint64_t>(total / 100, 1);
    return step % every == 0 || step == total;
}

}  // namespace

QString DatasetImportParser::normalizeHeader(const QString& title, bool isTurkish) {
    QString text = isTurkish ? turkishLower(title) : title.toLower();
    // The plain rule lowers İ to i and a combining dot above; neither form of alias has the dot.
    text.remove(QChar(0x0307));
    static const QRegularExpression dashes(QStringLiteral("[_-]+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Dashes go first because they leave blanks that the next line folds: "Stok - Adedi" becomes
    // "stok adedi" only in this order.
    text.replace(dashes, QStringLiteral(" "));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

// Finds the column of each known key from the header row. When two headers map to the same key,
// the later column replaces the earlier one.
DatasetImportParser::ColumnMap DatasetImportParser::resolveColumns(const XlsxRow& header) {
    ColumnMap columns;
    const QHash<QString, QString>& aliases = aliasTable();
    for (const XlsxCell& cell : header.cells) {
        const QString title = parseString(&cell);
        // The plain rule first: a header that matched by it keeps its column.
        QString key = aliases.value(normalizeHeader(title, false));
        if (key.isEmpty()) key = aliases.value(normalizeHeader(title, true));
        if (!key.isEmpty()) columns.insert(key, cell.column);
    }
    // Barcode and name are the two fields a row cannot do without. If either is missing, the
    // partial mapping is dropped as a whole and the fixed positions apply.
    if (columns.contains(QStringLiteral("barcode")) && columns.contains(QStringLiteral("name"))) return columns;
    return fallbackColumns();
}

QString DatasetImportParser::parseString(const XlsxCell* cell) {
    if (!cell) return {};
    return textOf(cell->value).trimmed();
}

// Gets back the digits of a code that a spreadsheet stored as a number or as text made from one.
// The number 8690000000012 gives those thirteen digits, the text "8690.0" gives "8690", and
// "8.69E+12" gives "8690000000000".
QString DatasetImportParser::parseBarcode(const XlsxCell* cell) {
    if (!cell) return {};
    if (isNumberCell(cell)) {
        const double number = cell->value.number;
        if (isWhole(number)) return wholeNumberText(number);
        return textOf(cell->value);
    }
    QString text = textOf(cell->value).trimmed();
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    static const QRegularExpression exponent(QStringLiteral("[eE][+-]?\\d+"));
    // The pattern only raises suspicion: "AB3E5" contains it but does not read as a number, so it
    // stays as it is.
    if (text.contains(exponent)) {
        if (const std::optional<double> number = finiteNumber(text); number && isWhole(*number)) return wholeNumberText(*number);
    }
    return text;
}

namespace {

// A number as written, infinities and NaN included, and one too large for a double as the
// infinity it overflows to; none for text that is no number.
std::optional<double> writtenNumber(const QString& text) {
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    if (isNumber || std::isinf(value)) return value;
    return std::nullopt;
}

// decimalText, keeping what is written as a number but is no finite one.
std::optional<double> decimalNumber(QString text) {
    // The finite reading must come first, since the later steps exist only to preserve numbers
    // that are not finite. The last one handles a decimal comma in a number that overflows, such
    // as "1,5e999".
    if (const std::optional<double> finite = decimalText(text)) return finite;
    if (const std::optional<double> plain = writtenNumber(text)) return plain;
    if (text.contains(u',') && !text.contains(u'.')) return writtenNumber(text.replace(u',', u'.'));
    return std::nullopt;
}

// What a price or stock cell says: none when it is empty or holds no number (the field then
// takes its default), else the number, which may be no finite one.
std::optional<double> cellReading(const XlsxCell* cell, bool isMoney) {
    // The shared reading behind parseDouble, parseQuantity, parseCostPrice and rowFault. It keeps
    // "no number" apart from "not finite" so that rowFault can refuse the second while the others
    // fall back to zero.
    if (!cell) return std::nullopt;
    if (isNumberCell(cell)) return cell->value.number;
    QString text = textOf(cell->value).trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Currency marks are dropped for money only: "12,50 TL" gives 12.5 as a price, while a stock
    // cell with that text holds no number. A cell with nothing but a currency mark counts as
    // empty.
    if (isMoney) {
        text.remove(QStringLiteral("₺"));
        static const QRegularExpression currencyWords(QStringLiteral("\\b(tl|try|usd|eur)\\b"),
                                                      QRegularExpression::CaseInsensitiveOption);
        text.remove(currencyWords);
        text.remove(u'$');
        text.remove(QStringLiteral("€"));
        text = text.trimmed();
        if (text.isEmpty()) return std::nullopt;
    }
    return decimalNumber(text);
}

}  // namespace

double DatasetImportParser::parseDouble(const XlsxCell* cell) {
    const double value = cellReading(cell, true).value_or(0);
    // Infinity and NaN become zero here, so a caller that must notice them has to ask rowFault
    // first.
    return std::isfinite(value) ? value : 0;
}

// Returns the first fault found, in the order price, cost price, stock; none means the row can be
// taken. A cell without a number is no fault.
std::optional<QString> DatasetImportParser::rowFault(const XlsxCell* price, const XlsxCell* quantity,
                                                     const XlsxCell* costPrice) {
    const std::array<std::pair<const XlsxCell*, QString>, 2> prices{{{price, QStringLiteral("fiyat")},
                                                                     {costPrice, QStringLiteral("alış fiyatı")}}};
    for (const auto& [cell, field] : prices) {
        const std::optional<double> lira = cellReading(cell, true);
        if (!lira) continue;
        // This test must precede the comparisons: NaN compares false with everything and would
        // pass both.
        if (!std::isfinite(*lira)) return field + QStringLiteral(" geçerli bir sayı değil");
        if (*lira < 0) return field + QStringLiteral(" negatif olamaz");
        if (*lira > kMaxPriceLira) return field + QStringLiteral(" izin verilen sınırı aşıyor");
    }
    if (const std::optional<double> stock = cellReading(quantity, false)) {
        if (!std::isfinite(*stock)) return QStringLiteral("stok geçerli bir sayı değil");
        // The absolute value limits stock in both directions; unlike a price, stock may be
        // negative.
        if (std::fabs(*stock) > kMaxQuantity) return QStringLiteral("stok izin verilen sınırı aşıyor");
    }
    return std::nullopt;
}

MoneyCents DatasetImportParser::parsePrice(const XlsxCell* cell) {
    const double lira = parseDouble(cell);
    // Beyond this no shelf price is meant, and the kuruş would not hold it exactly.
    if (std::fabs(lira) > 1e13) return MoneyCents::zero;
    return MoneyCents::fromLira(lira);
}

// Gives a whole percentage from 0 to 100; absent, unreadable or out-of-range values give 20.
// Fractions are cut off, not rounded, so 8.9 gives 8.
int DatasetImportParser::parseVat(const XlsxCell* cell) {
    const auto inRange = [](double value) {
        if (!std::isfinite(value)) return 20;
        const double whole = std::trunc(value);
        return whole >= 0 && whole <= 100 ? static_cast<int>(whole) : 20;
    };
    if (!cell) return 20;
    if (isNumberCell(cell)) return inRange(cell->value.number);
    QString text = textOf(cell->value).trimmed();
    if (text.isEmpty()) return 20;
    // Removing the sign and the word lets "%18" and "KDV 10" read as 18 and 10.
    text.remove(u'%');
    text.remove(QStringLiteral("kdv"), Qt::CaseInsensitive);
    text = text.trimmed();
    if (text.isEmpty()) return 20;
    bool isInteger = false;
    const qlonglong integer = text.toLongLong(&isInteger);
    if (isInteger) return integer >= 0 && integer <= 100 ? static_cast<int>(integer) : 20;
    // Reached by text that is a number but no integer, such as "18.0".
    const std::optional<double> number = finiteNumber(text);
    return number ? inRange(*number) : 20;
}

std::optional<QString> DatasetImportParser::parseUnit(const XlsxCell* cell) {
    const QString text = parseString(cell).toLower();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// An unknown text gives none instead of a guess, which lets parseArchive derive the type from the
// unit.
std::optional<QString> DatasetImportParser::parseSaleType(const XlsxCell* cell) {
    const QString text = normalizeHeader(parseString(cell), true);
    static const QSet<QString> piece{QStringLiteral("piece"), QStringLiteral("adet"), QStringLiteral("tane")};
    static const QSet<QString> weighed{QStringLiteral("weighed"), QStringLiteral("kg"), QStringLiteral("kilo"),
                                       QStringLiteral("tartılı"), QStringLiteral("tartili"), QStringLiteral("kg (tartılı)")};
    if (piece.contains(text)) return QStringLiteral("piece");
    if (weighed.contains(text)) return QStringLiteral("weighed");
    return std::nullopt;
}

std::optional<MoneyCents> DatasetImportParser::parseCostPrice(const XlsxCell* cell) {
    // None keeps an unknown cost apart from a cost of zero, which parsePrice alone could not show.
    if (!cellReading(cell, true)) return std::nullopt;
    return parsePrice(cell);
}

double DatasetImportParser::parseQuantity(const XlsxCell* cell) {
    const double value = cellReading(cell, false).value_or(0);
    return std::isfinite(value) ? value : 0;
}

// The zip is either an archive with a workbook inside or a workbook itself. Rows without a barcode
// or name are left out without a message; rows with a bad number are listed in skippedRows.
ParsedCatalogData DatasetImportParser::parseArchive(const QByteArray& zip, const CatalogProgress& progress,
                                                    const std::atomic_bool* stop, const Limits& limits) {
    const auto report = [&](double fraction, const QString& status) {
        if (progress) progress(fraction, status);
    };
    report(0.02, QStringLiteral("Arşiv yapısı denetleniyor..."));
    std::optional<ZipArchive> archive;
    try {
        archive.emplace(ZipArchive::fromBytes(zip, limits.maxEntries));
    } catch (const ZipError& error) {
        if (error.reason() == ZipError::Reason::tooManyEntries) throw corruptArchive(kTooMany);
        throw;
    }
    std::uint64_t declaredTotal = 0;
    // Judged on declared sizes before anything is unpacked, over all entries, including those the
    // parser later ignores. readCounted then enforces the limits on the real bytes.
    for (const ZipEntry& entry : archive->entries()) {
        if (isNestedArchive(entry.storedName)) throw corruptArchive(kNested);
        if (isBeyondRatio(entry, limits.maxRatio)) throw corruptArchive(dataset_import::kRatioRefusal);
        declaredTotal += entry.size;
        if (declaredTotal > limits.maxTotalBytes) throw corruptArchive(kTooLarge);
    }
    report(0.12, QStringLiteral("Arşiv içeriği açılıyor..."));
    report(0.24, QStringLiteral("Excel ve görsel dosyaları bulunuyor..."));

    ParsedCatalogData data;
    std::uint64_t inflated = 0;
    std::optional<ZipEntry> innerWorkbook;
    const std::uint64_t count = archive->entries().size();
    std::uint64_t step = 0;
    for (const ZipEntry& entry : archive->entries()) {
        dataset_import::stopIfAsked(stop);
        ++step;
        if (parserIsReportStep(step, count)) {
            report(0.24 + 0.16 * static_cast<double>(step) / static_cast<double>(std::max<std::uint64_t>(count, 1)),
                   QStringLiteral("Dosyalar inceleniyor: %1 / %2...").arg(step).arg(count));
        }
        if (entry.name.endsWith(u'/')) continue;
        if (entry.name.endsWith(QStringLiteral(".xlsx")) && !entry.name.startsWith(QStringLiteral("__MACOSX/"))) {
            // With several workbooks in the archive, the last one wins. The entry is copied and
            // read after the loop, so only one workbook is unpacked.
            innerWorkbook = entry;
            continue;
        }
        const std::optional<QString> picture = pictureName(entry);
        if (!picture) continue;
        QByteArray bytes = readCounted(*archive, entry, inflated, limits);
        // An empty picture is left out, and a later picture of the same name replaces the earlier
        // one.
        if (!bytes.isEmpty()) data.images.insert(*picture, std::move(bytes));
    }
    // An .xlsx file is itself a ZIP, so without an inner workbook the input is taken to be the
    // workbook.
    const QByteArray package = innerWorkbook ? readCounted(*archive, *innerWorkbook, inflated, limits) : zip;
    // Nothing reads the archive after this, so it is released before the sheet is opened.
    archive.reset();
    report(0.44, QStringLiteral("Excel dosyası hazırlanıyor..."));

    report(0.58, QStringLiteral("Excel tablosu açılıyor..."));
    const XlsxReader reader = XlsxReader::fromBytes(package);
    if (reader.sheetNames().isEmpty()) throw corruptArchive(QStringLiteral("Excel dosyası okunamadı veya boş."));
    std::vector<XlsxRow> rows;
    int rowCount = 0;
    reader.readRows(0, [&](const XlsxRow& row) {
        dataset_import::stopIfAsked(stop);
        rows.push_back(row);
        // The count follows the sheet's own numbering, gaps included: rows with indexes 0, 1 and 5
        // give 6, though only three are stored.
        rowCount = row.index + 1;
        return true;
    });
    // A count of at least 2 also means `rows` is not empty, which the call to front() below relies
    // on.
    if (rowCount < 2) throw corruptArchive(QStringLiteral("Excel sayfası boş."));

    report(0.7, QStringLiteral("Excel satırları okunuyor..."));
    // When the sheet's first line holds no values, there is no header: the empty row leads to the
    // fixed columns, and the first stored row is read as data.
    const bool hasHeader = rows.front().index == 0;
    const ColumnMap columns = resolveColumns(hasHeader ? rows.front() : XlsxRow{});
    const std::uint64_t dataRows = static_cast<std::uint64_t>(rowCount - 1);
    std::uint64_t lastReported = 0;
    data.rows.reserve(rows.size());
    for (size_t position = hasHeader ? 1 : 0; position < rows.size(); ++position) {
        dataset_import::stopIfAsked(stop);
        const XlsxRow& row = rows[position];
        // Rows without values are absent from the reader: report the steps they would have made.
        const std::uint64_t line = static_cast<std::uint64_t>(row.index);
        const std::uint64_t every = std::max<std::uint64_t>(static_cast<std::uint64_t>(rowCount) / 100, 1);
        const bool isLast = position + 1 == rows.size();
        if (line / every > lastReported / every || isLast) {
            const std::uint64_t shown = isLast ? dataRows : line;
            report(0.7 + 0.28 * static_cast<double>(shown) / static_cast<double>(std::max<std::uint64_t>(dataRows, 1)),
                   QStringLiteral("Excel satırları okunuyor: %1 / %2...").arg(shown).arg(dataRows));
            lastReported = line;
        }
        CatalogRow catalogRow;
        catalogRow.barcode = BarcodeStandard::normalize(parseBarcode(cellAt(row, columns, QStringLiteral("barcode"))));
        // These two checks come before rowFault, so a line without a code or a name produces no
        // message even when its numbers are bad.
        if (catalogRow.barcode.isEmpty()) continue;
        catalogRow.name = parseString(cellAt(row, columns, QStringLiteral("name")));
        if (catalogRow.name.isEmpty()) continue;
        catalogRow.category = parseString(cellAt(row, columns, QStringLiteral("category")));
        if (catalogRow.category.isEmpty()) catalogRow.category = QStringLiteral("Diğer");
        catalogRow.brand = parseString(cellAt(row, columns, QStringLiteral("brand")));
        if (catalogRow.brand.isEmpty()) catalogRow.brand = QStringLiteral("Bilinmiyor");
        const XlsxCell* priceCell = cellAt(row, columns, QStringLiteral("price"));
        const XlsxCell* quantityCell = cellAt(row, columns, QStringLiteral("quantity"));
        const XlsxCell* costCell = cellAt(row, columns, QStringLiteral("costPrice"));
        // Must run before the parsers below, which would turn an infinite price or stock into zero
        // and import it. The index counts from 0, so adding 1 names the line as the sheet shows
        // it.
        if (const std::optional<QString> fault = rowFault(priceCell, quantityCell, costCell)) {
            data.skippedRows.push_back(QStringLiteral("Satır %1: %2").arg(row.index + 1).arg(*fault));
            continue;
        }
        catalogRow.price = parsePrice(priceCell);
        catalogRow.vat = parseVat(cellAt(row, columns, QStringLiteral("vat")));
        catalogRow.remoteUrl = parseString(cellAt(row, columns, QStringLiteral("remoteUrl")));
        catalogRow.quantity = parseQuantity(quantityCell);
        catalogRow.unit = parseUnit(cellAt(row, columns, QStringLiteral("unit")));
        catalogRow.saleType = parseSaleType(cellAt(row, columns, QStringLiteral("saleType")));
        // A sheet naming only the unit still sells kilograms by weight.
        if (!catalogRow.saleType && catalogRow.unit) {
            // parseUnit has already lowered the text, so "KG" matches as well. Every other unit,
            // "litre" for example, means sale by the piece; with no unit the sale type stays
            // unset.
            const bool isWeighedUnit = *catalogRow.unit == u"kg" || *catalogRow.unit == u"gram";
            catalogRow.saleType = isWeighedUnit ? QStringLiteral("weighed") : QStringLiteral("piece");
        }
        catalogRow.costPrice = parseCostPrice(costCell);
        data.rows.push_back(std::move(catalogRow));
    }
    report(1.0, QStringLiteral("Katalog dosyası çözümlendi."));
    return data;
}

}  // namespace korvala
