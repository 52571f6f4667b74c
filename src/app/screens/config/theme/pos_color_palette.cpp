/*
 * Builds the light and dark colour sets and decides which of them a widget should use. The
 * decision rests on the lightness of a palette's window colour rather than on the theme notifier,
 * so code holding just a widget can ask posColors and needs no provider. Both sets are created
 * once and handed out by reference.
 */
#include "config/theme/pos_color_palette.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace korvala {

namespace {

// Takes 0xRRGGBB and ignores any alpha byte, so the result is opaque. A translucent colour has to
// go through argb, whose top byte is the alpha.
QColor rgb(unsigned value) { return QColor::fromRgb(value); }
QColor argb(unsigned value) { return QColor::fromRgba(value); }

// Each colour field needs a value here and in makeDark, since a QColor left out stays invalid.
// Some values repeat on purpose of matching: accent equals success.text, accentTint equals
// success.tint, and mutedSurface, chipFill and neutral.tint are the same, in both sets.
PosColorPalette makeLight() {
    PosColorPalette p;
    p.isDark = false;
    p.pageBackground = rgb(0xF5F7F5);
    p.surface = rgb(0xFFFFFF);
    p.card = rgb(0xFFFFFF);
    p.mutedSurface = rgb(0xECEFEA);
    p.border = rgb(0xDFE6E1);
    p.divider = rgb(0xD6E0DA);
    p.textPrimary = rgb(0x19231F);
    p.textSecondary = rgb(0x617069);
    p.textMuted = rgb(0x91A098);
    p.textTertiary = rgb(0xA9B5AF);
    p.iconMuted = rgb(0x7C8B84);
    p.accent = rgb(0x086B48);
    p.accentTint = rgb(0xE9F6EF);
    p.chipFill = rgb(0xECEFEA);
    p.chipSelectedText = rgb(0xFFFFFF);
    p.hover = rgb(0xEEF3EF);
    // Alpha 0x0E is 14 of 255, about 5 percent; the dark set uses 0x4D, about 30 percent.
    p.shadow = argb(0x0E19231F);
    // Tones are filled by position: tint, text, border. Reordering the fields of Tone would
    // silently swap colours.
    p.success = {rgb(0xE9F6EF), rgb(0x086B48), rgb(0xB7DEC9)};
    p.info = {rgb(0xE6EEFB), rgb(0x1E4E9C), rgb(0xBCD0F2)};
    p.warning = {rgb(0xFEF3C7), rgb(0x92400E), rgb(0xF3D28B)};
    p.danger = {rgb(0xFEE2E2), rgb(0x991B1B), rgb(0xF5B5B5)};
    p.neutral = {rgb(0xECEFEA), rgb(0x4E5B55), rgb(0xD3DBD6)};
    p.lightOrange = {rgb(0xFFEDD5), rgb(0x9A3412), rgb(0xF8C99A)};
    return p;
}

PosColorPalette makeDark() {
    PosColorPalette p;
    p.isDark = true;
    p.pageBackground = rgb(0x121417);
    p.surface = rgb(0x1A1D21);
    p.card = rgb(0x1F2227);
    p.mutedSurface = rgb(0x23272D);
    p.border = rgb(0x2D323A);
    p.divider = rgb(0x262B32);
    p.textPrimary = rgb(0xF0F2F5);
    p.textSecondary = rgb(0x969FA9);
    p.textMuted = rgb(0x636C77);
    p.textTertiary = rgb(0x4E5661);
    p.iconMuted = rgb(0x7D8691);
    p.accent = rgb(0x47A17F);
    p.accentTint = rgb(0x1B2723);
    p.chipFill = rgb(0x23272D);
    p.chipSelectedText = rgb(0x0E1A15);
    p.hover = rgb(0x262A30);
    p.shadow = argb(0x4D000000);
    p.success = {rgb(0x1B2723), rgb(0x47A17F), rgb(0x2C4A3E)};
    p.info = {rgb(0x1B2230), rgb(0x7FA6E0), rgb(0x2E3D57)};
    p.warning = {rgb(0x2A2416), rgb(0xD4A754), rgb(0x4D4026)};
    p.danger = {rgb(0x2A1D1F), rgb(0xD98282), rgb(0x4F3034)};
    p.neutral = {rgb(0x23272D), rgb(0xB4BCC5), rgb(0x363C45)};
    p.lightOrange = {rgb(0x2B2119), rgb(0xE0A070), rgb(0x4D3827)};
    return p;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const PosColorPalette& PosColorPalette::light() {
    static const PosColorPalette palette = makeLight();
    return palette;
}

const PosColorPalette& PosColorPalette::dark() {
    static const PosColorPalette palette = makeDark();
    return palette;
}

bool isDarkMode(const QWidget* context) {
    // A widget given a palette of its own decides; others go by the application's. A style sheet
    // of its own also sets a palette (a green pay button reads as dark), which is no theme.
    const bool hasOwnPalette =
        context && context->testAttribute(Qt::WA_SetPalette) && context->styleSheet().isEmpty();
    // A null context also takes the application's palette.
    const QPalette palette = hasOwnPalette ? context->palette() : QApplication::palette();
    // Lightness runs from 0 to 255 and is the mean of the largest and smallest channel: a window
    // of 0x121417 gives about 20 and counts as dark, 0xF5F7F5 gives 246 and counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

const PosColorPalette& posColors(const QWidget* context) { return PosColorPalette::of(isDarkMode(context)); }

}  // namespace korvala
