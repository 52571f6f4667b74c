#pragma once

#include <QColor>

class QWidget;

namespace korvala {

// The screens' colours by meaning: green success, amber warning, red danger, grey neutral.
// Each tone has a faint tint (fill), a text colour and a border.
struct PosColorPalette {
    struct Tone {
        QColor tint;
        QColor text;
        QColor border;
    };

    bool isDark = false;
    QColor pageBackground;
    QColor surface;
    QColor card;
    QColor mutedSurface;
    QColor border;
    QColor divider;
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor textTertiary;
    QColor iconMuted;
    QColor accent;
    QColor accentTint;
    QColor chipFill;
    QColor chipSelectedText;
    QColor hover;
    QColor shadow;
    Tone success;
    Tone info;
    Tone warning;
    Tone danger;
    Tone neutral;
    Tone lightOrange;

    static const PosColorPalette& light();
    static const PosColorPalette& dark();
    static const PosColorPalette& of(bool isDark) { return isDark ? dark() : light(); }
};

// Colours that keep their value in both modes: notices and the dialog footers.
namespace PosFixedColors {
inline const QColor brandGreen{0x11, 0x87, 0x5D};
inline const QColor dangerRed{0xDC, 0x26, 0x26};
inline const QColor infoBlue{0x25, 0x63, 0xEB};
inline const QColor warningAmber{0xD9, 0x77, 0x06};
inline const QColor noticeDefault{0x32, 0x3A, 0x36};
}  // namespace PosFixedColors

// The palette of the theme the widget is drawn with: dark when the window colour is dark,
// of the widget's own palette when it was given one, else of the application's.
const PosColorPalette& posColors(const QWidget* context);
bool isDarkMode(const QWidget* context);

}  // namespace korvala
