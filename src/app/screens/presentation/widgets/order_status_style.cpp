/*
 * Turns a status text into the colours, icon and Turkish labels shown for it. A static table lists
 * key words per look; the text is trimmed, lowercased and matched against the keys, and the last
 * row catches what nothing else took. A row's colour is either its own light and dark pair or the
 * name of a palette slot. Slots become ARGB values only when a style is resolved, so one table
 * serves each palette and theme.
 */
#include "presentation/widgets/order_status_style.h"

#include <array>
#include <initializer_list>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

// A colour of its own (light, dark) or one of the palette's slots.
enum class Slot { own, infoSurface, warningText, warningSurface, warningBorder, successText, successSurface,
                  successBorder, secondaryText, neutralSurface, outline, dangerText, dangerSurface, dangerBorder,
                  orangeSurface };

// `light` and `dark` are read only when `slot` is `own`; for a palette slot they stay 0 and are
// ignored.
struct Colour {
    Slot slot = Slot::own;
    QRgb light = 0;
    QRgb dark = 0;
};

constexpr Colour own(QRgb light, QRgb dark) { return {Slot::own, light, dark}; }
constexpr Colour slot(Slot value) { return {value, 0, 0}; }

// The key lists point to arrays that live as long as the table, because the rows are written in
// place as nested braces. Keys must be lower case, since the text they are compared with is.
struct Row {
    std::initializer_list<const char*> keys;
    const char* label;
    const char* shortLabel;
    OrderStatusIcon icon;
    Colour foreground;
    Colour background;
    Colour border;
};

// The first row holding the key decides; the last one takes every other text.
const std::array<Row, 10>& rows() {
    // The 10 has to match the rows written here: with one row fewer the array would end in a
    // zeroed Row, and back() would hand that out as the fallback.
    static const std::array<Row, 10> table{{
        {{"created", "pending", "new"}, "Yeni", "Yeni", OrderStatusIcon::newBadge, own(0xFF1D4ED8, 0xFF93C5FD),
         slot(Slot::infoSurface), own(0xFF93C5FD, 0xFF28467A)},
        {{"preparing", "processing", "in_progress", "hazirlaniyor"}, "Hazırlanıyor", "Hazırlanıyor",
         OrderStatusIcon::kitchenPot, slot(Slot::warningText), slot(Slot::warningSurface), slot(Slot::warningBorder)},
        {{"ready", "hazir"}, "Hazır", "Hazır", OrderStatusIcon::checkCircle, slot(Slot::successText),
         slot(Slot::successSurface), slot(Slot::successBorder)},
        {{"on_way", "shipped", "out_for_delivery", "kuryede", "dagitimda", "yolda"}, "Kuryede / Yolda", "Yolda",
         OrderStatusIcon::deliveryMoped, own(0xFF6D28D9, 0xFFC4B5FD), own(0xFFF5F3FF, 0xFF2B2145),
         own(0xFFDDD6FE, 0xFF4C397A)},
        {{"delivered", "completed", "teslim"}, "Teslim Edildi", "Teslim", OrderStatusIcon::taskDone,
         slot(Slot::secondaryText), slot(Slot::neutralSurface), slot(Slot::outline)},
        {{"paid"}, "Ödendi", "Ödendi", OrderStatusIcon::paidCoin, own(0xFF0F766E, 0xFF5EEAD4),
         own(0xFFCCFBF1, 0xFF132D2A), own(0xFF5EEAD4, 0xFF21524C)},
        {{"cancelled", "canceled", "iptal"}, "İptal", "İptal", OrderStatusIcon::cancelCircle, slot(Slot::dangerText),
         slot(Slot::dangerSurface), slot(Slot::dangerBorder)},
        {{"refunded", "returned"}, "İade Edildi", "İade", OrderStatusIcon::returnBack, own(0xFFBE185D, 0xFFF472B6),
         own(0xFFFCE7F3, 0xFF351929), own(0xFFF9A8D4, 0xFF5B2742)},
        {{"unpaid", "failed"}, "Ödenmedi", "Ödenmedi", OrderStatusIcon::errorOutline, own(0xFFC2410C, 0xFFFDBA74),
         slot(Slot::orangeSurface), slot(Slot::warningBorder)},
        {{}, "Diğer", "Diğer", OrderStatusIcon::helpOutline, slot(Slot::secondaryText), slot(Slot::neutralSurface),
         slot(Slot::outline)},
    }};
    return table;
}

// rgba() keeps the colour's alpha, where rgb() would make it opaque.
QRgb argb(const QColor& colour) { return colour.rgba(); }

// `isDark` chooses only inside an `own` pair, and a slot takes what the palette holds. Palette and
// flag must therefore belong to the same theme, or one style mixes both.
QRgb colourOf(const Colour& colour, const PosColorPalette& palette, bool isDark) {
    switch (colour.slot) {
        case Slot::own: return isDark ? colour.dark : colour.light;
        case Slot::infoSurface: return argb(palette.info.tint);
        case Slot::warningText: return argb(palette.warning.text);
        case Slot::warningSurface: return argb(palette.warning.tint);
        case Slot::warningBorder: return argb(palette.warning.border);
        case Slot::successText: return argb(palette.success.text);
        case Slot::successSurface: return argb(palette.success.tint);
        case Slot::successBorder: return argb(palette.success.border);
        case Slot::secondaryText: return argb(palette.textSecondary);
        case Slot::neutralSurface: return argb(palette.neutral.tint);
        case Slot::outline: return argb(palette.border);
        case Slot::dangerText: return argb(palette.danger.text);
        case Slot::dangerSurface: return argb(palette.danger.tint);
        case Slot::dangerBorder: return argb(palette.danger.border);
        case Slot::orangeSurface: return argb(palette.lightOrange.tint);
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // a new Slot has no colour.
    return 0;
}

const Row& rowOf(const QString& key) {
    for (const Row& row : rows()) {
        for (const char* candidate : row.keys) {
            // The whole text must equal the key. Keys are read as Latin-1, so one with a UTF-8
            // Turkish letter would not match.
            if (key == QLatin1String(candidate)) return row;
        }
    }
    return rows().back();
}

}  // namespace

// The lowercasing ignores the locale: " HAZIR " becomes "hazir" and finds the ready row, while
// "hazır" with a dotless ı matches no key and gets the last row.
OrderStatusStyle OrderStatusStyle::resolve(const PosColorPalette& palette, bool isDark, const QString& status) {
    const Row& row = rowOf(status.trimmed().toLower());
    // The braces fill the members by position, so this order must follow the declaration; two
    // swapped colours would still compile.
    return {colourOf(row.foreground, palette, isDark),
            colourOf(row.background, palette, isDark),
            colourOf(row.border, palette, isDark),
            row.icon,
            QString::fromUtf8(row.label),
            QString::fromUtf8(row.shortLabel)};
}

}  // namespace korvala
