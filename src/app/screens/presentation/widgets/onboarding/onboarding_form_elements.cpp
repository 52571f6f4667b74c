/*
 * Provides the building blocks of the onboarding forms: cards, labelled inputs, a switch row,
 * buttons and two kinds of selectable tile. The composed widgets put standard Qt controls into
 * layouts and read the palette once, while being built, to fill in their style sheets and icons.
 * The two tiles paint themselves instead and ask for the palette on every paint. Input state stays
 * in the Qt controls, which callers reach through accessors or callbacks; a tile's selection is a
 * flag its owner sets.
 */
#include "presentation/widgets/onboarding/onboarding_form_elements.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/onboarding/onboarding_header.h"

namespace korvala {

namespace {

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// The label above an input, on a card whose frame style must not reach the label.
QVBoxLayout* labelledColumn(QWidget* owner, const QString& text) {
    owner->setStyleSheet(QStringLiteral("QLabel { border: none; background: transparent; }"));
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = new QLabel(text, owner);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    column->addWidget(label);
    // The column is already the owner's layout, so the caller only appends its input below the
    // label.
    return column;
}

}  // namespace

OnboardingCard::OnboardingCard(QWidget* parent, int radius, bool hasShadow) : QFrame(parent) {
    const PosColorPalette& colours = posColors(parent);
    // QLabel is itself a QFrame, so a plain QFrame rule would also draw the border around labels
    // inside the card. The property limits the rule to the card, and it is set before the style
    // sheet because Qt does not re-evaluate property selectors by itself when a property changes
    // later.
    setProperty("onboardingCard", true);
    setStyleSheet(QStringLiteral("QFrame[onboardingCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(colours.surface.name(), colours.border.name())
                      .arg(radius));
    if (hasShadow) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 3);
        shadow->setColor(withAlpha(Qt::black, 0.08));
        setGraphicsEffect(shadow);
    }
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(12);
}

QWidget* onboardingSectionTitle(const QString& glyph, const QString& title, QWidget* parent) {
    const PosColorPalette& colours = posColors(parent);
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(box);
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(glyphPixmap(glyph, PosFixedColors::brandGreen, 20));
    // The tint is written as HexArgb because the default name() leaves out the alpha and would
    // give a solid green box.
    icon->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 8px;")
                            .arg(withAlpha(PosFixedColors::brandGreen, colours.isDark ? 0.22 : 0.12).name(QColor::HexArgb)));
    auto* text = new QLabel(title, box);
    text->setObjectName(QStringLiteral("sectionTitle"));
    text->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    QFont font = text->font();
    font.setPixelSize(16);
    font.setBold(true);
    text->setFont(font);
    row->addWidget(icon);
    row->addWidget(text, 1);
    return box;
}

OnboardingField::OnboardingField(const QString& label, const QString& hint, const QString& glyph, bool isRequired,
                                 QWidget* parent)
    : QWidget(parent) {
    const PosColorPalette& colours = posColors(parent);
    // `isRequired` only adds the star; an empty input is not reported until someone calls
    // setError().
    QVBoxLayout* column = labelledColumn(this, isRequired ? label + QStringLiteral(" *") : label);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(hint);
    edit_->setMinimumHeight(40);
    if (!glyph.isEmpty()) edit_->addAction(QIcon(glyphPixmap(glyph, colours.textSecondary, 20)), QLineEdit::LeadingPosition);
    column->addWidget(edit_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("fieldError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(colours.danger.text.name()));
    error_->hide();
    column->addWidget(error_);
}

// Pass no value to clear the error. A present but empty string still shows the label, so
// hasError() is then true although error() returns an empty text.
void OnboardingField::setError(const std::optional<QString>& message) {
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
}

// isHidden() tells only whether the label itself was hidden. isVisible() would also be false while
// the surrounding form is not on screen, and an error set on such a form would go unnoticed.
QString OnboardingField::error() const { return error_->isHidden() ? QString() : error_->text(); }
bool OnboardingField::hasError() const { return !error_->isHidden(); }

OnboardingDropdownField::OnboardingDropdownField(const QString& label, const QString& glyph, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = labelledColumn(this, label);
    combo_ = new QComboBox(this);
    combo_->setMinimumHeight(40);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The width hint comes from eight characters instead of the longest item, so a long entry
    // cannot force the form wider; the expanding policy then takes the room there is.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(8);
    combo_->setMaxVisibleItems(12);
    if (!glyph.isEmpty()) combo_->setProperty("glyph", glyph);
    column->addWidget(combo_);
    // `activated` is emitted for a choice by the user, not for setCurrentIndex(), and also when
    // the same item is picked again, so the action may receive the value already shown. It gets
    // the item's value, not its label.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (isFilling_ || !onChange_ || index < 0) return;
        onChange_(combo_->itemData(index).toString());
    });
}

void OnboardingDropdownField::setItems(const QList<Item>& items, const std::optional<QString>& current, const QString& hint) {
    isFilling_ = true;
    combo_->clear();
    for (const Item& item : items) combo_->addItem(item.label, item.value);
    combo_->setPlaceholderText(hint);
    // -1 means no selection and makes the combo box show the hint; it stays so when `current` is
    // missing or matches no item.
    int index = -1;
    if (current) {
        for (int i = 0; i < items.size(); ++i) {
            // With duplicate values the last match wins: for values a, b, a and current a the
            // index is 2.
            if (items[i].value == *current) index = i;
        }
    }
    // Needed even for -1, because a combo box can select its first item by itself while it is
    // being filled.
    combo_->setCurrentIndex(index);
    isFilling_ = false;
    // setChangeAction() applies the same condition, so items and action can be set in either
    // order; the box is enabled once both are there.
    combo_->setEnabled(onChange_ && !items.isEmpty());
}

void OnboardingDropdownField::setChangeAction(std::function<void(const QString& value)> onChange) {
    onChange_ = std::move(onChange);
    combo_->setEnabled(onChange_ && combo_->count() > 0);
}

QString OnboardingDropdownField::shownText() const {
    return combo_->currentIndex() < 0 ? combo_->placeholderText() : combo_->currentText();
}

OnboardingSwitchTile::OnboardingSwitchTile(const QString& glyph, const QString& title, const QString& subtitle,
                                           QWidget* parent)
    : QWidget(parent) {
    const PosColorPalette& colours = posColors(parent);
    setStyleSheet(QStringLiteral("QLabel { border: none; background: transparent; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(glyphPixmap(glyph, colours.textSecondary, 22));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    auto* note = new QLabel(subtitle, this);
    note->setWordWrap(true);
    note->setProperty("posRole", QStringLiteral("secondaryText"));
    texts->addWidget(heading);
    texts->addWidget(note);
    row->addLayout(texts, 1);
    switch_ = new QCheckBox(this);
    switch_->setObjectName(QStringLiteral("switch"));
    // The check box has no text of its own, so a screen reader needs the title from here.
    switch_->setAccessibleName(title);
    switch_->setStyleSheet(QStringLiteral(
        "QCheckBox::indicator { width: 40px; height: 22px; border-radius: 11px; background: %1; }"
        " QCheckBox::indicator:checked { background: %2; }"
        " QCheckBox:focus { outline: none; } QCheckBox::indicator:focus { border: 2px solid %3; }")
                               .arg(colours.border.name(), PosFixedColors::brandGreen.name(), colours.textPrimary.name()));
    row->addWidget(switch_);
}

QPushButton* onboardingGreenButton(const QString& label, int height, int pointSize, QWidget* parent) {
    const PosColorPalette& colours = posColors(parent);
    auto* button = new QPushButton(label, parent);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    QFont bold = button->font();
    bold.setPointSize(pointSize);
    bold.setBold(true);
    button->setFont(bold);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px; }"
                                         " QPushButton:focus { border: 2px solid %2; } QPushButton:disabled { background: %3; }")
                              .arg(PosFixedColors::brandGreen.name(), colours.textPrimary.name(), colours.border.name()));
    return button;
}

// `onPressed` must be callable, as it is run without a test. `button` may be null; otherwise it
// receives the push button, which the bar owns, so that pointer is valid only as long as the bar
// lives.
QWidget* onboardingBottomBar(const QString& label, std::function<void()> onPressed, QAbstractButton** button, QWidget* parent,
                             int height) {
    const PosColorPalette& colours = posColors(parent);
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the top line off the button inside the bar.
    bar->setStyleSheet(QStringLiteral("#bottomBar { background: %1; border-top: 1px solid %2; }")
                           .arg(colours.surface.name(), colours.divider.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 16);
    QPushButton* press = onboardingGreenButton(label, height, 14, bar);
    press->setObjectName(QStringLiteral("bottomButton"));
    QObject::connect(press, &QPushButton::clicked, bar, [onPressed = std::move(onPressed)] { onPressed(); });
    row->addWidget(press);
    if (button) *button = press;
    return bar;
}

BusinessTypeCard::BusinessTypeCard(const QString& glyph, const QString& label, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumSize(72, 72);
    // Square tiles stay tile-sized on a wide window.
    setMaximumSize(140, 140);
}

// Only marks and repaints this tile. A click does not change the flag, and other tiles are not
// cleared, so the owner has to keep a choice exclusive.
void BusinessTypeCard::setSelected(bool isSelected) {
    isSelected_ = isSelected;
    update();
}

void BusinessTypeCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colours = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 4 px inset leaves room for the selection halo, which reaches 3 px beyond the box. A 110
    // x 100 tile has a 102 x 92 box at (4, 4) and a 108 x 98 halo at (1, 1). The halo is painted
    // first so that the box covers its middle.
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (isSelected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(PosFixedColors::brandGreen, 0.25));
        painter.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 16, 16);
    }
    painter.setPen(QPen(isSelected_ ? PosFixedColors::brandGreen : colours.border, isSelected_ ? 2 : 1));
    painter.setBrush(isSelected_ ? PosFixedColors::brandGreen : colours.surface);
    painter.drawRoundedRect(box, 14, 14);
    if (hasFocus()) {
        painter.setPen(QPen(colours.textPrimary, 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 11, 11);
    }
    const QColor ink = isSelected_ ? QColor(Qt::white) : colours.textSecondary;
    // Icon and label share the box by fractions of its height. For a 102 x 92 box the icon is
    // int(92 * 0.38) = 34 px, running from about y 20.6 to 54.6, and the label starts at about 61.
    const int iconSize = int(std::min(box.width(), box.height()) * 0.38);
    painter.drawPixmap(QPointF(box.center().x() - iconSize / 2.0, box.top() + box.height() * 0.18),
                       glyphPixmap(glyph_, ink, iconSize));
    QFont font = painter.font();
    font.setPointSize(11);
    font.setWeight(QFont::DemiBold);
    // A long label ("Kuruyemişçi") on a narrow tile gets a smaller size instead of being cut.
    while (font.pointSize() > 7 && QFontMetrics(font).horizontalAdvance(text()) > box.width() - 8) {
        // The test measures the whole label on one line, so a label of several words shrinks too
        // before word wrap breaks it. The shrinking ends at 7 pt, whatever the width.
        font.setPointSize(font.pointSize() - 1);
    }
    painter.setFont(font);
    painter.setPen(isSelected_ ? QColor(Qt::white) : colours.textPrimary);
    painter.drawText(QRectF(box.left() + 2, box.top() + box.height() * 0.62, box.width() - 4, box.height() * 0.34),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

SetupModeCard::SetupModeCard(const QString& glyph, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), subtitle_(subtitle) {
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SetupModeCard::setSelected(bool isSelected) {
    isSelected_ = isSelected;
    update();
}

// Measures the wrapped subtitle for a card of `width`. Both side strips are taken off first: 68 px
// on the left and 48 on the right, so 360 leaves 244 for text. The floor of 40 keeps the measuring
// width positive on very narrow cards. The y of the result is always 0; paintEvent() works out the
// real position.
QRect SetupModeCard::subtitleRect(int width) const {
    // Icon box at the left, the check circle at the right.
    const int left = 14 + 42 + 12;
    const int right = 14 + 22 + 12;
    // The same 0.9 scale is used for drawing in paintEvent(); if the two differ, the measured
    // height no longer fits the text.
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    const QFontMetrics metrics(font);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(40, width - left - right), 1000), Qt::TextWordWrap, subtitle_);
    return QRect(left, 0, bounds.width(), bounds.height());
}

// The 34 is the 4 px gap between title and subtitle plus 15 px above and below. With a 16 px title
// line, a 28 px subtitle gives 78, while a 14 px one gives 64 and is raised to 72.
int SetupModeCard::heightForWidth(int width) const {
    return std::max(72, subtitleRect(width).height() + fontMetrics().height() + 34);
}

QSize SetupModeCard::sizeHint() const { return {360, heightForWidth(360)}; }

void SetupModeCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colours = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(isSelected_ ? PosFixedColors::brandGreen : colours.border, isSelected_ ? 2 : 1));
    painter.setBrush(isSelected_ ? withAlpha(PosFixedColors::brandGreen, 0.08) : colours.pageBackground);
    painter.drawRoundedRect(box, 14, 14);
    if (hasFocus()) {
        painter.setPen(QPen(colours.textPrimary, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(4, 4, -4, -4), 10, 10);
    }
    // These numbers repeat the left strip in subtitleRect(): 14 margin, 42 box, 12 gap. The 24 px
    // icon sits 9 px in, as (42 - 24) / 2.
    const QRectF iconBox(14, (height() - 42) / 2.0, 42, 42);
    painter.setPen(isSelected_ ? Qt::NoPen : QPen(colours.border, 1));
    painter.setBrush(isSelected_ ? PosFixedColors::brandGreen : colours.surface);
    painter.drawRoundedRect(iconBox, 10, 10);
    painter.drawPixmap(iconBox.topLeft() + QPointF(9, 9), glyphPixmap(glyph_, isSelected_ ? QColor(Qt::white) : colours.textSecondary, 24));

    const QRect sub = subtitleRect(width());
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(colours.textPrimary);
    const int titleHeight = QFontMetrics(bold).height();
    // Centres title, gap and subtitle as one block: at height 78 with lines of 16 and 28 px, the
    // top is (78 - 16 - 4 - 28) / 2 = 15.
    const int top = (height() - titleHeight - 4 - sub.height()) / 2;
    painter.drawText(QRect(sub.left(), top, width() - sub.left() - 48, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    painter.setFont(small);
    painter.setPen(colours.textSecondary);
    painter.drawText(QRect(sub.left(), top + titleHeight + 4, width() - sub.left() - 48, sub.height()), Qt::TextWordWrap,
                     subtitle_);

    // On a 360 px card the circle spans x 324 to 346 and the text ends at 312, which leaves the 12
    // px gap counted in subtitleRect().
    const QRectF circle(width() - 14 - 22, (height() - 22) / 2.0, 22, 22);
    if (isSelected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PosFixedColors::brandGreen);
        painter.drawEllipse(circle);
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = circle.center();
        const QPointF tick[] = {c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -4)};
        painter.drawPolyline(tick, 3);
    } else {
        painter.setPen(QPen(colours.border, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
}

}  // namespace korvala
