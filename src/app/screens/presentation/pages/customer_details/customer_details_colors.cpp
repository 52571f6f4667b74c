/*
 * Turns the ledger's colour meanings and icons into palette entries and glyph text. The switches
 * have no default case, so a compiler that warns about unhandled enum values can point to a new
 * one; the return after each switch catches values outside the list.
 */
#include "presentation/pages/customer_details/customer_details_colors.h"

namespace korvala {

// The result refers into `colors` and is valid only as long as that palette.
const PosColorPalette::Tone& ledgerTone(customer_ledger::Tone tone, const PosColorPalette& colors) {
    switch (tone) {
        case customer_ledger::Tone::success: return colors.success;
        case customer_ledger::Tone::danger: return colors.danger;
        case customer_ledger::Tone::warning: return colors.warning;
        case customer_ledger::Tone::neutral: return colors.neutral;
        case customer_ledger::Tone::primary: return colors.neutral;
    }
    return colors.neutral;
}

QColor ledgerTextColor(customer_ledger::Tone tone, const PosColorPalette& colors) {
    // Primary and neutral share a fill and differ only here, in their text colour.
    if (tone == customer_ledger::Tone::primary) return colors.textPrimary;
    if (tone == customer_ledger::Tone::neutral) return colors.textSecondary;
    return ledgerTone(tone, colors).text;
}

QString customerLedgerGlyph(customer_ledger::Icon icon) {
    using customer_ledger::Icon;
    switch (icon) {
        case Icon::cart: return QStringLiteral("⊞");
        case Icon::handshake: return QStringLiteral("⚭");
        case Icon::addCard: return QStringLiteral("✚");
        case Icon::shoppingBag: return QStringLiteral("⚘");
        case Icon::scale: return QStringLiteral("⚖");
        case Icon::priceCheck: return QStringLiteral("✓");
        case Icon::undo: return QStringLiteral("↶");
        case Icon::cancel: return QStringLiteral("⊘");
        case Icon::receipt: return QStringLiteral("≣");
        // Same glyph as priceCheck, so a glyph does not identify its icon.
        case Icon::checkCircle: return QStringLiteral("✓");
        case Icon::arrowDown: return QStringLiteral("↓");
        case Icon::arrowUp: return QStringLiteral("↑");
        case Icon::wallet: return QStringLiteral("▣");
    }
    return {};
}

}  // namespace korvala
