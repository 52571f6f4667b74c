#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>

#include "domain/models/parsed_catalog_data.h"

namespace korvala {

struct XlsxCell;
struct XlsxRow;

// Turns a catalogue held as ZIP bytes (an archive around a workbook, or a workbook itself) into
// product rows and the pictures packed beside it. Pure apart from its progress reports; runs on a
// worker thread and touches no database or file.
// One size for a catalogue's workbook: what the parser would refuse unpacked, the preparation
// refuses as a file, so a file it let through never fails later on its size.
inline constexpr std::uint64_t catalogWorkbookMaxBytes = 100ull << 20;

struct CatalogParserLimits {
    std::uint64_t maxEntries = 10000;
    std::uint64_t maxTotalBytes = catalogWorkbookMaxBytes;  // unpacked, over every entry
    double maxRatio = 100;                        // unpacked per stored byte
};

class DatasetImportParser {
public:
    using Limits = CatalogParserLimits;

    // Column of each field ("barcode", "name", "category", "brand", "price", "vat",
    // "remoteUrl", "quantity", "unit", "saleType", "costPrice"); a field may be missing.
    using ColumnMap = QHash<QString, int>;

    // Throws AppError with the Turkish text, or the readers' own; a StateError of code cancelled
    // once `stop` is set, checked at every entry and row.
    static ParsedCatalogData parseArchive(const QByteArray& zip, const CatalogProgress& progress,
                                          const std::atomic_bool* stop = nullptr,
                                          const CatalogParserLimits& limits = {});

    static ColumnMap resolveColumns(const XlsxRow& header);
    // Lower case, "_" and "-" runs and white space as one space, trimmed.
    static QString normalizeHeader(const QString& title, bool isTurkish);

    // Each takes the cell or none; a bad cell gives the field's default, never an error.
    static QString parseBarcode(const XlsxCell* cell);  // before BarcodeStandard::normalize
    static QString parseString(const XlsxCell* cell);
    static double parseDouble(const XlsxCell* cell);
    static int parseVat(const XlsxCell* cell);
    static double parseQuantity(const XlsxCell* cell);
    // None for an empty cell, and for a sale type that is neither by piece nor by weight.
    static std::optional<QString> parseUnit(const XlsxCell* cell);
    static std::optional<QString> parseSaleType(const XlsxCell* cell);
    static std::optional<MoneyCents> parseCostPrice(const XlsxCell* cell);
    // Lira read off a price cell, as whole kuruş; 0 when unreadable or out of range.
    static MoneyCents parsePrice(const XlsxCell* cell);

    // Largest price and stock a row may carry: beyond them the kuruş and the gram would no
    // longer be held exactly where they are stored.
    static constexpr double kMaxPriceLira = 1e13;
    static constexpr double kMaxQuantity = 1e12;
    // Why a row whose price or stock is filled in cannot become a product ("fiyat negatif
    // olamaz"), or none. An empty cell, or one with words and no number, is no fault: it
    // takes its default.
    static std::optional<QString> rowFault(const XlsxCell* price, const XlsxCell* quantity,
                                           const XlsxCell* costPrice = nullptr);
};

}  // namespace korvala
