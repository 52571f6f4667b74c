#pragma once

#include <QColor>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/customer_escrow_movement_view.h"

namespace korvala {

// Green for stock coming in and open escrows, amber for cuts, the fixed red for returns, debt
// and failures, muted grey for what is closed.
inline QColor escrowToneColor(escrow_history::Tone tone, const PosColorPalette& palette) {
    switch (tone) {
        case escrow_history::Tone::success:
            return palette.success.text;
        case escrow_history::Tone::warning:
            return palette.warning.text;
        case escrow_history::Tone::danger:
            return PosFixedColors::dangerRed;
        case escrow_history::Tone::muted:
            return palette.textMuted;
        case escrow_history::Tone::primary:
            return palette.textPrimary;
    }
    return palette.textPrimary;
}

}  // namespace korvala
