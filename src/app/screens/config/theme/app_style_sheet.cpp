/*
 * Derives the application's style sheet and its QPalette from one set of colours. The sheet is a
 * fixed template with %names in place of most colours and the text sizes, which build fills by
 * plain text replacement. Most of its rules pick widgets by the dynamic property posRole, so a
 * widget gets its look by setting that property. The QPalette carries the same colours to what
 * widgets paint without a rule of the sheet.
 */
#include "config/theme/app_style_sheet.h"

#include <QStringList>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

// Gives "#RRGGBB" and drops the alpha, so a translucent colour comes out opaque in the sheet.
QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

// Text size of a role as points; the factor replaces any size the desktop chose.
QString points(double base, double factor) { return QString::number(base * factor, 'f', 2) + QStringLiteral("pt"); }

// Where two rules are equally specific the later one wins, so their order counts: a checked header
// action keeps its tint under the mouse because :checked stands after :hover, and a checked chip
// that gets disabled turns muted because :disabled stands after :checked. Padding, borders and
// radii are in px and do not follow the text factor.
QString sheetTemplate() {
    // The confirm button's fills are fixed colours, the same in light and dark. While busy and
    // disabled it keeps its fill, as the [busy] rule is more specific than plain :disabled; the
    // text still takes %disabledText, since the busy rule sets just the background.
    return QStringLiteral(R"(
QWidget[posRole="page"] { background: %bg; }
QWidget[posRole="surface"] { background: %surface; }
QLabel[posRole="pageTitle"] { color: %text; font-size: %titleSize; font-weight: 700; }
QLabel[posRole="sectionTitle"] { color: %text; font-size: %sectionSize; font-weight: 600; }
QLabel[posRole="secondaryText"] { color: %text2; }
QLabel[posRole="mutedText"] { color: %muted; font-size: %smallSize; }
QFrame[posRole="divider"] { background: %divider; border: none; min-height: 1px; max-height: 1px; }
QLineEdit {
  background: %surface; color: %text; border: 1px solid %border; border-radius: 8px; padding: 6px 8px;
}
QLineEdit:focus { border: 1px solid %accent; }
QLineEdit[calculatorField="true"], QLineEdit[calculatorField="true"]:focus { background: transparent; border: none; padding: 0; }
QToolButton[posRole="headerAction"], QPushButton[posRole="headerAction"] {
  background: transparent; color: %text; border: 1px solid transparent; border-radius: 8px; padding: 6px 10px;
}
QToolButton[posRole="headerAction"]:hover, QPushButton[posRole="headerAction"]:hover { background: %hover; }
QToolButton[posRole="headerAction"]:checked, QPushButton[posRole="headerAction"]:checked {
  background: %accentTint; color: %accent; border: 1px solid %accent;
}
QToolButton[posRole="headerAction"]:focus, QPushButton[posRole="headerAction"]:focus { border: 1px solid %accent; }
QPushButton[posRole="dialogCancel"] {
  background: transparent; color: %text; border: 1px solid %border; border-radius: 10px;
  font-size: %buttonSize; font-weight: 600; padding: 0 16px;
}
QPushButton[posRole="dialogCancel"]:focus { border: 2px solid %accent; }
QPushButton[posRole="dialogCancel"]:disabled { color: %muted; }
QPushButton[posRole="dialogConfirm"] {
  background: #11875D; color: #FFFFFF; border: none; border-radius: 10px;
  font-size: %buttonSize; font-weight: 700; padding: 0 16px;
}
QPushButton[posRole="dialogConfirm"][destructive="true"] { background: #DC2626; }
QPushButton[posRole="dialogConfirm"]:focus { border: 2px solid %focusRing; }
QPushButton[posRole="dialogConfirm"]:disabled { background: %disabledFill; color: %disabledText; }
QPushButton[posRole="dialogConfirm"][busy="true"]:disabled { background: #11875D; }
QPushButton[posRole="dialogConfirm"][busy="true"][destructive="true"]:disabled { background: #DC2626; }
QPushButton[posRole="chip"], QToolButton[posRole="chip"] {
  background: %chip; color: %text2; border: 1px solid %border; border-radius: 14px; padding: 5px 12px;
}
QPushButton[posRole="chip"]:checked, QToolButton[posRole="chip"]:checked {
  background: %accent; color: %chipSelected; border: 1px solid %accent;
}
QPushButton[posRole="chip"]:disabled, QToolButton[posRole="chip"]:disabled { color: %muted; background: %mutedSurface; }
QPushButton[posRole="chip"]:focus, QToolButton[posRole="chip"]:focus { border: 2px solid %accent; }
QPushButton[posRole="textAction"] { background: transparent; color: %accent; border: none; font-weight: 600; padding: 4px 8px; }
QPushButton[posRole="textAction"]:focus { text-decoration: underline; }
QDialog[posRole="sheet"] { background: %surface; }
QScrollArea[posRole="plain"] { background: transparent; border: none; }
)");
}

}  // namespace

// The factor scales the four text sizes: with 1.25 the small size of 9 becomes "11.25pt". A role
// without a size rule, such as secondaryText, keeps the font its widget already has.
QString AppStyleSheet::build(const PosColorPalette& colors, double textFactor) {
    const QColor disabledFill = colors.isDark ? colors.mutedSurface : colors.border;
    // With %text ahead of %text2 and a text colour of #112233, "%text2" would turn into
    // "#1122332"; %mutedSurface, %accentTint and %chipSelected precede their shorter names for the
    // same reason. No value holds a percent sign, so text put in is not replaced again. A name
    // used in the template but missing here would stay in the sheet as it is.
    const std::initializer_list<std::pair<const char*, QString>> values{
        {"%bg", hex(colors.pageBackground)},
        {"%surface", hex(colors.surface)},
        {"%mutedSurface", hex(colors.mutedSurface)},
        {"%text2", hex(colors.textSecondary)},
        {"%text", hex(colors.textPrimary)},
        {"%muted", hex(colors.textMuted)},
        {"%divider", hex(colors.divider)},
        {"%border", hex(colors.border)},
        {"%accentTint", hex(colors.accentTint)},
        {"%accent", hex(colors.accent)},
        {"%hover", hex(colors.hover)},
        {"%chipSelected", hex(colors.chipSelectedText)},
        {"%chip", hex(colors.chipFill)},
        {"%focusRing", hex(colors.textPrimary)},
        {"%disabledFill", hex(disabledFill)},
        {"%disabledText", hex(colors.textMuted)},
        {"%titleSize", points(15.0, textFactor)},
        {"%sectionSize", points(12.0, textFactor)},
        {"%buttonSize", points(11.0, textFactor)},
        {"%smallSize", points(9.0, textFactor)},
    };
    QString sheet = sheetTemplate();
    // Longer names first where one is the start of another (%text2 before %text).
    for (const auto& [name, value] : values) sheet.replace(QLatin1String(name), value);
    return sheet;
}

QPalette AppStyleSheet::palette(const PosColorPalette& colors) {
    QPalette palette;
    palette.setColor(QPalette::Window, colors.pageBackground);
    palette.setColor(QPalette::WindowText, colors.textPrimary);
    palette.setColor(QPalette::Base, colors.surface);
    palette.setColor(QPalette::AlternateBase, colors.mutedSurface);
    palette.setColor(QPalette::Text, colors.textPrimary);
    palette.setColor(QPalette::PlaceholderText, colors.textMuted);
    palette.setColor(QPalette::Button, colors.surface);
    palette.setColor(QPalette::ButtonText, colors.textPrimary);
    palette.setColor(QPalette::Highlight, colors.accent);
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    palette.setColor(QPalette::ToolTipBase, colors.surface);
    palette.setColor(QPalette::ToolTipText, colors.textPrimary);
    palette.setColor(QPalette::Link, colors.accent);
    palette.setColor(QPalette::Mid, colors.border);
    palette.setColor(QPalette::Midlight, colors.divider);
    // darker(130) divides the colour's brightness by 1.3, so a value of 208 becomes 160.
    palette.setColor(QPalette::Dark, colors.border.darker(130));
    palette.setColor(QPalette::Shadow, colors.shadow);
    // setColor without a group also writes the disabled group, so this loop must come after the
    // calls above, or they would overwrite the muted text.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, colors.textMuted);
    }
    return palette;
}

}  // namespace korvala
