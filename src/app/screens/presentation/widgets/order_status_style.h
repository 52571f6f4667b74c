#pragma once

#include <QString>
#include <QRgb>

namespace korvala {

struct PosColorPalette;

// The symbol a status shows; the widgets draw each one (no emoji font at the counter).
enum class OrderStatusIcon { newBadge, kitchenPot, checkCircle, deliveryMoped, taskDone, paidCoin, cancelCircle,
                             returnBack, errorOutline, helpOutline };

// One look for a status text wherever an order or a payment state is shown: the stored
// English words, the legacy Turkish words without Turkish letters and a few payment words.
// Colours are ARGB. Holds no widget, so controllers and tests use it too.
struct OrderStatusStyle {
    QRgb foreground = 0;
    QRgb background = 0;
    QRgb border = 0;
    OrderStatusIcon icon = OrderStatusIcon::helpOutline;
    QString label;
    QString shortLabel;

    // Never fails: a text of no row, the empty one too, gets the "Diğer" style.
    static OrderStatusStyle resolve(const PosColorPalette& palette, bool isDark, const QString& status);

    bool operator==(const OrderStatusStyle&) const = default;
};

}  // namespace korvala
