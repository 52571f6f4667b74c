/*
 * Checks the look that an order status text resolves to, in the light and the dark theme. A table
 * groups the texts that must share one look with the labels, icon and colours expected for them.
 * The colours are held as small functions, evaluated only once the theme is known, so one row
 * serves both themes. The loops then resolve each text per theme and compare field by field.
 */
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <vector>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/order_status_style.h"

namespace korvala::testing {
namespace {

using Pick = std::function<QRgb(const PosColorPalette&, bool isDark)>;

// For colours that are fixed per theme and do not come from the palette, which is therefore
// ignored.
Pick pair(QRgb light, QRgb dark) {
    return [light, dark](const PosColorPalette&, bool isDark) { return isDark ? dark : light; };
}
// Keeps a pointer to the member, not a colour, so the value is read from whichever palette is
// passed in later.
Pick from(QColor PosColorPalette::*field) {
    return [field](const PosColorPalette& palette, bool) { return (palette.*field).rgba(); };
}
// The same for a colour inside a tone, in two steps: first the tone within the palette, then the
// field within that tone.
Pick from(PosColorPalette::Tone PosColorPalette::*tone, QColor PosColorPalette::Tone::*field) {
    return [tone, field](const PosColorPalette& palette, bool) { return ((palette.*tone).*field).rgba(); };
}

// One look and all the texts that lead to it. The short label differs from the full one only for
// orders on the way, delivered or refunded.
struct StyleCase {
    std::vector<const char*> texts;
    const char* label;
    const char* shortLabel;
    OrderStatusIcon icon;
    Pick foreground;
    Pick background;
    Pick border;
};

TEST(OrderStatusStyleTest, EveryTextTakesItsRowsLookInBothThemes) {
    using P = PosColorPalette;
    using T = PosColorPalette::Tone;
    // These three are shared by the delivered row and the fallback row, which differ only in
    // labels and icon.
    const Pick neutralFg = from(&P::textSecondary);
    const Pick neutralBg = from(&P::neutral, &T::tint);
    const Pick outline = from(&P::border);
    // Letter case and surrounding blanks, tabs included, do not matter, but the rest must match
    // exactly. So "hazir" is known while "hazır" with the dotless letter, "ready!" and "in
    // progress" with a space fall through to the last row, as do blank texts and
    // partially_refunded.
    const std::vector<StyleCase> cases{
        {{"created", "pending", "new", " NEW ", "Created\t"}, "Yeni", "Yeni", OrderStatusIcon::newBadge,
         pair(0xFF1D4ED8, 0xFF93C5FD), from(&P::info, &T::tint), pair(0xFF93C5FD, 0xFF28467A)},
        {{"preparing", "processing", "in_progress", "hazirlaniyor", "  PREPARING  "}, "Hazırlanıyor", "Hazırlanıyor",
         OrderStatusIcon::kitchenPot, from(&P::warning, &T::text), from(&P::warning, &T::tint),
         from(&P::warning, &T::border)},
        {{"ready", "hazir", "READY", " ready "}, "Hazır", "Hazır", OrderStatusIcon::checkCircle,
         from(&P::success, &T::text), from(&P::success, &T::tint), from(&P::success, &T::border)},
        {{"on_way", "shipped", "out_for_delivery", "kuryede", "dagitimda", "yolda", "Shipped"}, "Kuryede / Yolda",
         "Yolda", OrderStatusIcon::deliveryMoped, pair(0xFF6D28D9, 0xFFC4B5FD), pair(0xFFF5F3FF, 0xFF2B2145),
         pair(0xFFDDD6FE, 0xFF4C397A)},
        {{"delivered", "completed", "teslim", "DELIVERED "}, "Teslim Edildi", "Teslim", OrderStatusIcon::taskDone,
         neutralFg, neutralBg, outline},
        {{"paid", "PAID"}, "Ödendi", "Ödendi", OrderStatusIcon::paidCoin, pair(0xFF0F766E, 0xFF5EEAD4),
         pair(0xFFCCFBF1, 0xFF132D2A), pair(0xFF5EEAD4, 0xFF21524C)},
        {{"cancelled", "canceled", "iptal", " Cancelled"}, "İptal", "İptal", OrderStatusIcon::cancelCircle,
         from(&P::danger, &T::text), from(&P::danger, &T::tint), from(&P::danger, &T::border)},
        {{"refunded", "returned", "REFUNDED"}, "İade Edildi", "İade", OrderStatusIcon::returnBack,
         pair(0xFFBE185D, 0xFFF472B6), pair(0xFFFCE7F3, 0xFF351929), pair(0xFFF9A8D4, 0xFF5B2742)},
        {{"unpaid", "failed", "Failed"}, "Ödenmedi", "Ödenmedi", OrderStatusIcon::errorOutline,
         pair(0xFFC2410C, 0xFFFDBA74), from(&P::lightOrange, &T::tint), from(&P::warning, &T::border)},
        {{"", "   ", "partially_refunded", "hazır", "ready!", "in progress"}, "Diğer", "Diğer",
         OrderStatusIcon::helpOutline, neutralFg, neutralBg, outline},
    };
    for (const bool isDark : {false, true}) {
        // The palette and the flag are passed separately and must describe the same theme, since
        // some colours depend on one and some on the other.
        const PosColorPalette& palette = PosColorPalette::of(isDark);
        for (const StyleCase& c : cases) {
            for (const char* text : c.texts) {
                // The quotes make blanks and empty texts visible in a failure message.
                SCOPED_TRACE(std::string("\"") + text + "\"" + (isDark ? " dark" : " light"));
                const OrderStatusStyle style = OrderStatusStyle::resolve(palette, isDark, QString::fromUtf8(text));
                EXPECT_EQ(style.label, QString::fromUtf8(c.label));
                EXPECT_EQ(style.shortLabel, QString::fromUtf8(c.shortLabel));
                EXPECT_EQ(style.icon, c.icon);
                EXPECT_EQ(style.foreground, c.foreground(palette, isDark));
                EXPECT_EQ(style.background, c.background(palette, isDark));
                EXPECT_EQ(style.border, c.border(palette, isDark));
            }
        }
    }
    // The themes differ where the table says so.
    EXPECT_NE(OrderStatusStyle::resolve(PosColorPalette::light(), false, QStringLiteral("ready")),
              OrderStatusStyle::resolve(PosColorPalette::dark(), true, QStringLiteral("ready")));
}

}  // namespace
}  // namespace korvala::testing
