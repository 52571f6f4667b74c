#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace korvala {

// tr_TR: "." groups thousands, "," separates decimals.
const QLocale& turkishLocale();

// Qt's own Turkish texts for its standard dialogs (file dialogs, message box buttons),
// installed once on the running application. False when there is no application or the
// translation is not installed (the dialogs then stay in English). Main thread only.
bool installQtTurkishTranslations();

// Turkish case mapping: i ↔ İ and ı ↔ I.
QString turkishUpper(const QString& text);
QString turkishLower(const QString& text);

// Fixed decimals with Turkish separators: 1234.5, 2 → "1.234,50".
QString formatTurkishNumber(double value, int decimals);
// Reads "1.234,50", "1234,5" or "1234.5"; empty when it is no number.
std::optional<double> parseTurkishNumber(const QString& text);

}  // namespace korvala
