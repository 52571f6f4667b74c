#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"

namespace korvala {

// One product line of a catalogue workbook, with its defaults filled in.
struct CatalogRow {
    QString barcode;  // normalised, never empty
    QString name;     // never empty
    QString category;
    QString brand;
    MoneyCents price;
    int vat = 20;
    QString remoteUrl;  // a picture link or path, empty when none
    // Weighed stock comes in kilograms with a fraction; counted stock is whole.
    double quantity = 0;
    // Only where the file has the column and the cell says something: a product keeps its own
    // otherwise, and a new one takes the usual piece, "adet" and no cost.
    std::optional<QString> unit;      // lower case, as stored ("adet", "kg", "paket")
    std::optional<QString> saleType;  // "piece" or "weighed"
    std::optional<MoneyCents> costPrice;
};

// What a catalogue file holds, read without touching any database.
struct ParsedCatalogData {
    std::vector<CatalogRow> rows;  // in sheet order
    // Picture name → bytes; an analysis lists the names with no bytes.
    QMap<QString, QByteArray> images;
    int skippedImages = 0;
    // Rows left out for a value no product may carry, each as "Satır <n>: <reason>" with the
    // sheet's own row number, in sheet order.
    std::vector<QString> skippedRows;
};

// Fraction 0..1 and the Turkish status text the wizard shows.
using CatalogProgress = std::function<void(double fraction, const QString& status)>;

}  // namespace korvala
