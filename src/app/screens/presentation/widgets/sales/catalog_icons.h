#pragma once

#include <QColor>
#include <QPixmap>

namespace korvala {

// The few line icons of the catalogue and its filters, drawn so they look the same on every
// desktop whatever icon theme it has.
enum class CatalogIcon { inventoryBox, offline, search, plus };

QPixmap catalogIcon(CatalogIcon kind, const QColor& colour, int side);

}  // namespace korvala
