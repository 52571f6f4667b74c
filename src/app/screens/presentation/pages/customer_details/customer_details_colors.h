#pragma once

#include <QColor>
#include <QString>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/customer_ledger_view.h"

namespace korvala {

// The palette's pair of a ledger colour meaning; primary is the neutral fill.
const PosColorPalette::Tone& ledgerTone(customer_ledger::Tone tone, const PosColorPalette& colors);
// Its text colour; primary is the page's own text colour.
QColor ledgerTextColor(customer_ledger::Tone tone, const PosColorPalette& colors);
// A glyph the bundled fonts have for each icon of the page.
QString customerLedgerGlyph(customer_ledger::Icon icon);

}  // namespace korvala
