#pragma once

#include <QString>
#include <QStringList>

// Barcode forms under which one product may be stored.
namespace korvala::product_barcodes {

// Trimmed; digits followed by ".0" (a spreadsheet number) lose it; 13 digits with a leading
// "0" lose that zero (the 12-digit form).
QString normalize(const QString& barcode);
// The normalised form first, then the trimmed text when it differs, then the equivalent
// 12/13-digit form. Never empty.
QStringList lookupCandidates(const QString& barcode);

}  // namespace korvala::product_barcodes
