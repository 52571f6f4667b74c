/*
 * Builds the list parts of the settings pages: coloured badges, tappable rows, a switch row, the
 * rounded card and captioned block that hold rows, and two thin divider lines. Rows take keyboard
 * focus themselves and send a click or key on to the callback given at construction; Up and Down
 * are handled by one shared helper that walks the window's focus chain. Badges, row tints and
 * dividers ask posColors while painting, whereas label and card colours are written into style
 * sheets once, at construction. The switch row never changes its own value: it reports a wish and
 * waits for setValue.
 */
#include "presentation/pages/settings/widgets/settings_list_elements.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

// Accents that iconBadgeColors recognises. Blue and teal also serve as the symbol colour when the
// palette is not dark.
const QColor kBadgeRed{0xDC, 0x26, 0x26};
const QColor kBadgeGreen{0x11, 0x87, 0x5D};
const QColor kBadgeAmber{0xE8, 0xBD, 0x3F};
const QColor kBadgeBlue{0x25, 0x63, 0xEB};
const QColor kBadgeTeal{0x0D, 0x94, 0x88};

// Compares 8-bit red, green and blue and ignores alpha. QColor's own == would also compare the
// alpha and the colour model, so an equal-looking accent could miss its pair.
bool sameRgb(const QColor& a, const QColor& b) { return a.rgb() == b.rgb(); }

void paintRowTint(QWidget& row, bool isLit) {
    if (!isLit) return;
    QPainter painter(&row);
    painter.fillRect(row.rect(), posColors(&row).hover);
}

// Relative to the application's font, so that the chosen text size reaches the rows.
QFont scaledFont(const QWidget* widget, double factor, QFont::Weight weight) {
    // Needs a font sized in points, since pointSizeF() gives -1 for one sized in pixels. A 10 pt
    // font with factor 1.12 becomes 11.2 pt.
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// Up and Down walk the rows as Tab does.
bool moveFocusByArrow(QWidget& row, QKeyEvent* event) {
    // True means the key is used up. That holds for both arrows even when no other widget can take
    // the focus, so the callers don't pass the arrow on to the parent.
    if (event->key() != Qt::Key_Down && event->key() != Qt::Key_Up) return false;
    QWidget* next = event->key() == Qt::Key_Down ? row.nextInFocusChain() : row.previousInFocusChain();
    // The chain is a ring through the whole window and also holds badges, labels and the switch
    // row's box, which Tab does not stop at. Those, and hidden or disabled widgets, are stepped
    // over; coming back to the row itself ends the walk and leaves the focus where it was.
    while (next && next != &row && !(next->focusPolicy() & Qt::TabFocus && next->isVisible() && next->isEnabled())) {
        next = event->key() == Qt::Key_Down ? next->nextInFocusChain() : next->previousInFocusChain();
    }
    // The Tab reasons make the target react as it does to the real key; a line edit, for instance,
    // selects its text.
    if (next && next != &row) next->setFocus(event->key() == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace

// The first match wins. Red is matched twice, as the fixed accent and as the palette's own danger
// text, so a caller may pass either one. With a dark palette #2563EB gives the info tint and
// #60A5FA; an unknown accent falls through to neutral.
IconBadgeColors iconBadgeColors(const QColor& accent, const PosColorPalette& palette) {
    if (sameRgb(accent, kBadgeRed) || sameRgb(accent, palette.danger.text)) {
        return {palette.danger.tint, palette.danger.text};
    }
    if (sameRgb(accent, kBadgeGreen)) return {palette.success.tint, palette.success.text};
    if (sameRgb(accent, kBadgeAmber)) return {palette.warning.tint, palette.warning.text};
    if (sameRgb(accent, kBadgeBlue)) {
        return {palette.info.tint, palette.isDark ? QColor(0x60, 0xA5, 0xFA) : kBadgeBlue};
    }
    if (sameRgb(accent, kBadgeTeal)) {
        // Both teal colours are set here for dark and light, not taken from the palette.
        return palette.isDark ? IconBadgeColors{QColor(0x13, 0x4E, 0x4A), QColor(0x5E, 0xEA, 0xD4)}
                              : IconBadgeColors{QColor(0xCC, 0xFB, 0xF1), kBadgeTeal};
    }
    return {palette.neutral.tint, palette.neutral.text};
}

SettingsIconBadge::SettingsIconBadge(QColor accent, QString symbol, QWidget* parent)
    : QWidget(parent), accent_(std::move(accent)), symbol_(std::move(symbol)) {
    setObjectName(QStringLiteral("settingsIconBadge"));
    setFixedSize(side, side);
}

// Looked up on every call and not stored, so the next paint follows whatever posColors then
// returns.
IconBadgeColors SettingsIconBadge::colors() const { return iconBadgeColors(accent_, posColors(this)); }

void SettingsIconBadge::paintEvent(QPaintEvent*) {
    const IconBadgeColors pair = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pair.background);
    painter.drawRoundedRect(rect(), 9, 9);
    QFont glyph = font();
    // Sized in pixels so that the glyph keeps fitting the fixed 34-pixel square when a larger text
    // size is chosen; the labels beside it do grow.
    glyph.setPixelSize(17);
    glyph.setBold(true);
    painter.setFont(glyph);
    painter.setPen(pair.symbol);
    painter.drawText(rect(), Qt::AlignCenter, symbol_);
}

SettingsCategoryRow::SettingsCategoryRow(QColor accent, QString symbol, QString title, QString subtitle,
                                         std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("settingsCategoryRow"));
    // Strong focus includes the Tab bit that moveFocusByArrow looks for, so the arrows can land on
    // this row.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new SettingsIconBadge(std::move(accent), std::move(symbol), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("settingsRowTitle"));
    // Without this QLabel guesses the format, and a title that looks like markup would be rendered
    // as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(scaledFont(this, 1.12, QFont::DemiBold));
    texts->addWidget(title_);
    // A subtitle of spaces counts as blank too. No label is then made and subtitle_ stays null, so
    // callers of subtitleLabel() must check it.
    if (!subtitle.trimmed().isEmpty()) {
        subtitle_ = new QLabel(subtitle, this);
        subtitle_->setObjectName(QStringLiteral("settingsRowSubtitle"));
        subtitle_->setTextFormat(Qt::PlainText);
        subtitle_->setFont(scaledFont(this, 0.92, QFont::Normal));
        subtitle_->setStyleSheet(QStringLiteral("color:%1;").arg(posColors(this).textSecondary.name()));
        texts->addWidget(subtitle_);
    }
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(QStringLiteral("›"), this);
    chevron->setFont(scaledFont(this, 1.5, QFont::Normal));
    chevron->setStyleSheet(QStringLiteral("color:%1;").arg(posColors(this).textMuted.name()));
    row->addWidget(chevron);
}

void SettingsCategoryRow::activate() {
    // Calling an empty std::function throws, so a row without a callback does nothing.
    if (onTap_) onTap_();
}

void SettingsCategoryRow::setTitleColor(const QColor& colour) {
    title_->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name()));
}

void SettingsCategoryRow::paintEvent(QPaintEvent*) { paintRowTint(*this, underMouse() || hasFocus()); }

void SettingsCategoryRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        activate();
        return;
    }
    if (moveFocusByArrow(*this, event)) return;
    QWidget::keyPressEvent(event);
}

void SettingsCategoryRow::mouseReleaseEvent(QMouseEvent* event) {
    // The widget that was pressed keeps the mouse until release, so a press dragged off the row
    // still ends here, with a point outside rect(). Checking the point lets the user cancel by
    // moving away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SettingsCategoryRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The tint depends on underMouse(), so it needs a repaint when the pointer comes in and again
    // when it leaves; a focused row stays tinted after that.
    update();
}

void SettingsCategoryRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    update();
}

SettingsSwitchRow::SettingsSwitchRow(bool value, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)), value_(value) {
    setObjectName(QStringLiteral("settingsSwitchRow"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Satışta Sesli Bildirim"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new SettingsIconBadge(kBadgeBlue, QStringLiteral("♪"), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Satışta Sesli Bildirim"), this);
    title->setFont(scaledFont(this, 1.12, QFont::DemiBold));
    auto* subtitle = new QLabel(QStringLiteral("Satış ve barkod sesli uyarısı"), this);
    subtitle->setFont(scaledFont(this, 0.92, QFont::Normal));
    subtitle->setStyleSheet(QStringLiteral("color:%1;").arg(posColors(this).textSecondary.name()));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    switch_ = new QCheckBox(this);
    switch_->setObjectName(QStringLiteral("soundSwitch"));
    // The row takes the keys; the box only shows the value and takes clicks.
    switch_->setFocusPolicy(Qt::NoFocus);
    switch_->setChecked(value);
    // clicked comes from the user and not from setChecked, so setValue can't loop back into
    // report.
    connect(switch_, &QCheckBox::clicked, this, [this](bool checked) { report(checked); });
    row->addWidget(switch_);
}

void SettingsSwitchRow::setValue(bool value) {
    // Records the stored value and shows it without calling onChange_. The blocker also keeps
    // listeners on control() from hearing toggled.
    value_ = value;
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(value);
}

bool SettingsSwitchRow::value() const { return value_; }

void SettingsSwitchRow::report(bool wanted) {
    // The switch shows what is stored, not what was asked, until the owner says.
    {
        // The box is put back before the callback because the owner may call setValue inside it;
        // putting it back afterwards would undo that. With value_ false, a click checks the box,
        // this unchecks it, onChange_(true) runs, and setValue(true) checks it again. The inner
        // block ends the signal blocking before the callback starts.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(value_);
    }
    if (onChange_) onChange_(wanted);
}

void SettingsSwitchRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A key has not touched the box, so the wish is the opposite of value_.
        report(!value_);
        return;
    }
    if (moveFocusByArrow(*this, event)) return;
    QWidget::keyPressEvent(event);
}

// No tint under the pointer: a click beside the box focuses the row but changes nothing.
void SettingsSwitchRow::paintEvent(QPaintEvent*) { paintRowTint(*this, hasFocus()); }

QWidget* settingsRoundedCard(const std::vector<QWidget*>& rows, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("settingsRoundedCard"));
    const PosColorPalette& colors = posColors(parent);
    // The selector names this one frame. QLabel is a QFrame as well, so a bare QFrame rule would
    // draw the border around every label in the rows.
    card->setStyleSheet(QStringLiteral("QFrame#settingsRoundedCard{background:%1;border:1px solid %2;border-radius:14px;}")
                            .arg(colors.card.name(), colors.border.name()));
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 2);
    shadow->setColor(colors.shadow);
    card->setGraphicsEffect(shadow);
    auto* column = new QVBoxLayout(card);
    // Inside the border and its corners, so that a row's tint stays within them.
    column->setContentsMargins(1, 6, 1, 6);
    column->setSpacing(0);
    for (QWidget* row : rows) {
        // The card becomes the rows' parent and deletes them with itself. Entries must not be
        // null, and their order is the order from top to bottom.
        row->setParent(card);
        column->addWidget(row);
    }
    return card;
}

QWidget* settingsSectionBlock(const QString& caption, const std::vector<QWidget*>& rows, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("settingsSectionBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label = new QLabel(caption, block);
    label->setObjectName(QStringLiteral("settingsSectionCaption"));
    QFont small = scaledFont(label, 0.82, QFont::Bold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(small);
    label->setStyleSheet(QStringLiteral("color:%1;padding-left:6px;").arg(posColors(parent).textSecondary.name()));
    column->addWidget(label);
    column->addWidget(settingsRoundedCard(rows, block));
    return block;
}

AdminPanelDivider::AdminPanelDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AdminPanelDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // At width 400 the line runs from 68 to 384, 316 long. Below 84 the difference turns negative
    // and is held at 0, so nothing is drawn.
    painter.fillRect(QRect(68, 0, std::max(0, width() - 68 - 16), 1), posColors(this).divider);
}

DataTransferDivider::DataTransferDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DataTransferDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(posColors(this).divider);
    pen.setWidthF(0.5);
    painter.setPen(pen);
    // A pen 0.5 wide centred on 0.25 covers 0 to 0.5, the upper half of the widget's single row.
    painter.drawLine(QPointF(54, 0.25), QPointF(width(), 0.25));
}

}  // namespace korvala
