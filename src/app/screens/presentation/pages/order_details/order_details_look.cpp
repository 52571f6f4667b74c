/*
 * Builds the order page's style sheet from a colour palette and tags widgets so that its rules
 * find them. styleSheet fills the colour placeholders of a fixed template; mark sets the dynamic
 * properties that the template's attribute selectors test. The two are tied only by matching
 * strings, so a misspelt role or tone raises no error and merely matches no rule.
 */
#include "presentation/pages/order_details/order_details_look.h"

#include <QWidget>
#include <utility>
#include <vector>

#include "config/theme/pos_color_palette.h"

namespace korvala::order_details_look {

namespace {

// Writes "#AARRGGBB", which keeps the alpha of translucent tints; the opaque orange below becomes
// "#fff97316".
QString hex(const QColor& color) { return color.name(QColor::HexArgb); }

}  // namespace

QString styleSheet(const PosColorPalette& c) {
    // The order of the rules matters. A selector with role and tone weighs as much as one with
    // role and :focus, and among equals the later rule wins. The :focus rules must stay below the
    // tone rules, or a step in the "success" tone would lose its blue focus border.
    QString sheet = QStringLiteral(R"(
QFrame[odRole="card"] { background: %card; border: 1px solid %border; border-radius: 12px; }
QFrame[odRole="divider"] { background: %divider; border: none; min-height: 1px; max-height: 1px; }
QLabel { color: %text; border: none; }
QLabel[odRole="muted"] { color: %muted; }
QLabel[odRole="value"] { font-weight: 600; }
QLabel[odTone="success"] { color: %successText; }
QLabel[odTone="danger"] { color: %dangerText; }
QLabel[odTone="muted"] { color: %muted; }
QLabel[odRole="heading"] { font-size: 16px; font-weight: bold; }
QLabel[odRole="stepHeading"] { font-size: 15px; font-weight: bold; }
QLabel[odRole="total"][odTone="success"] { font-weight: bold; font-size: 16px; }
QLabel[odRole="deliveredTitle"] { color: %successText; font-size: 15px; font-weight: bold; }
QLabel[odRole="message"] { font-size: 15px; }
QLabel[odRole="box"] { border-radius: 10px; padding: 10px; font-weight: 600; }
QLabel[odRole="box"][odTone="success"] { background: %successTint; border: 1px solid %successBorder; }
QLabel[odRole="box"][odTone="danger"] { background: %dangerTint; border: 1px solid %dangerBorder; }
QLabel[odRole="box"][odTone="warning"] { color: %warningText; background: %warningTint;
  border: 1px solid %warningBorder; font-weight: normal; }
QLabel[odRole="badge"] { color: white; background: %dangerRed; border-radius: 6px; padding: 1px 6px;
  font-size: 11px; font-weight: bold; }
QProgressBar[odRole="stepBar"] { background: %mutedSurface; border: none; border-radius: 3px; }
QProgressBar[odRole="stepBar"]::chunk { background: %green; border-radius: 3px; }
QToolButton[odRole="step"] { border-radius: 12px; padding: 6px; font-size: 13px; background: %neutralTint;
  color: %muted; border: 1px solid %border; }
QToolButton[odRole="step"][odTone="success"] { background: %successTint; color: %successText;
  border: 1px solid %successText; }
QToolButton[odRole="step"][odTone="current"] { background: %successTint; color: %successText;
  border: 2.5px solid %successText; font-weight: bold; }
QToolButton[odRole="step"]:focus { border: 2px solid %blue; }
QPushButton[odRole="filled"] { color: white; border-radius: 10px; font-weight: 600; border: none; }
QPushButton[odRole="filled"][odTone="success"] { background: %green; }
QPushButton[odRole="filled"][odTone="warning"] { background: %orange; }
QPushButton[odRole="filled"]:focus { border: 2px solid %text; }
QPushButton[odRole="outlined"] { color: %dangerText; border: 1.5px solid %dangerText; border-radius: 10px;
  padding: 0 14px; background: transparent; font-weight: 600; }
QPushButton[odRole="outlined"]:focus { background: %dangerTint; }
)");
    // Longer names must come before their own prefixes. "%muted" begins "%mutedSurface", so
    // replacing it first would leave a broken colour with "Surface" stuck to its end.
    const std::vector<std::pair<const char*, QColor>> values{
        {"%successTint", c.success.tint},   {"%successText", c.success.text},   {"%successBorder", c.success.border},
        {"%dangerTint", c.danger.tint},     {"%dangerText", c.danger.text},     {"%dangerBorder", c.danger.border},
        {"%warningTint", c.warning.tint},   {"%warningText", c.warning.text},   {"%warningBorder", c.warning.border},
        {"%neutralTint", c.neutral.tint},   {"%mutedSurface", c.mutedSurface},  {"%card", c.card},
        {"%border", c.border},              {"%divider", c.divider},            {"%text", c.textPrimary},
        {"%muted", c.textSecondary},        {"%green", PosFixedColors::brandGreen}, {"%dangerRed", PosFixedColors::dangerRed},
        {"%blue", PosFixedColors::infoBlue}, {"%orange", QColor(0xF9, 0x73, 0x16)},
    };
    // Each pass replaces every occurrence in the sheet. The inserted values contain no percent
    // sign, so a later pass cannot hit them by accident. A placeholder without an entry in the
    // table would stay in the sheet as plain text.
    for (const auto& [key, color] : values) sheet.replace(QLatin1String(key), hex(color));
    return sheet;
}

// Call it before the widget is first styled: Qt does not evaluate property selectors again when a
// property changes later, unless the style is reapplied. A null tone leaves an earlier "odTone" in
// place and does not clear it.
void mark(QWidget* widget, const char* role, const char* tone) {
    widget->setProperty("odRole", QString::fromLatin1(role));
    if (tone) widget->setProperty("odTone", QString::fromLatin1(tone));
}

}  // namespace korvala::order_details_look
