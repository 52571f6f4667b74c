/*
 * Provides four widgets for entering a customer payment: a customer card, an amount field, a
 * preview of the resulting balance and a payment method button. The first three are fed through
 * render() with form data or a preview, and they hold just enough of it to paint themselves. User
 * input leaves the amount field as signals, and the owner is expected to update the form and
 * render again. Colours come from the palette of the current theme; the cards and the field
 * restyle their children on a theme change, while card backgrounds and the method button are
 * painted by hand and read the palette at each paint.
 */
#include "presentation/pages/collection/collection_parts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <cmath>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "config/turkish_normalization.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

// Both events matter: a theme can arrive as a new palette or as a new style or style sheet.
bool isThemeChange(const QEvent* event) {
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
}

// Keeps the alpha channel, which the plain name() drops: half-transparent red becomes "#80ff0000".
QString colorText(const QColor& color) { return color.name(QColor::HexArgb); }

void paintCard(QWidget& widget, const QColor& fill, const QColor& border) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A 1 pixel pen straddles its path, so the path is moved in by half a pixel. The left edge
    // then covers 0 to 1 exactly instead of being half cut off and blurred.
    path.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

// Large text: the application's font grown past 1.15 of the platform's.
bool isLargeText(const QWidget& widget) {
    // With a 10 point application font, a widget at 12 points gives 1.2 and counts as large, while
    // 11 gives 1.1 and does not. A font sized in pixels reports -1 points; as the base it would
    // make the ratio meaningless, hence the check for a positive value.
    const qreal base = QApplication::font().pointSizeF();
    return base > 0 && widget.font().pointSizeF() / base > 1.15;
}

}  // namespace

// ---- CustomerSummaryCard ----

CustomerSummaryCard::CustomerSummaryCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("collectionCustomerCard"));
    avatar_ = new QLabel(this);
    avatar_->setFixedSize(44, 44);
    avatar_->setAlignment(Qt::AlignCenter);
    name_ = new ElidedLabel(this);
    name_->setObjectName(QStringLiteral("collectionCustomerName"));
    phone_ = new QLabel(this);
    phone_->setProperty("posRole", QStringLiteral("secondaryText"));
    box_ = new QWidget(this);
    box_->setMaximumWidth(165);
    state_ = new QLabel(box_);
    state_->setObjectName(QStringLiteral("collectionCustomerState"));
    amount_ = new QLabel(box_);
    amount_->setObjectName(QStringLiteral("collectionCustomerBalance"));
    boxLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, box_);
    boxLayout_->setContentsMargins(12, 8, 12, 8);
    boxLayout_->setSpacing(2);
    boxLayout_->addWidget(state_);
    boxLayout_->addWidget(amount_);

    auto* identity = new QVBoxLayout;
    identity->setSpacing(2);
    identity->addWidget(name_);
    identity->addWidget(phone_);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(16, 14, 16, 14);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(10);
    grid_->addWidget(avatar_, 0, 0);
    grid_->addLayout(identity, 0, 1);
    grid_->setColumnStretch(1, 1);
    // The balance box is not in the grid yet; this call places it. It must come after the grid and
    // the box exist.
    arrange();
    restyle();
}

void CustomerSummaryCard::render(const CollectionForm& form) {
    // Without a customer a default entity is shown, so the card falls back to "?" and the no-phone
    // text instead of failing.
    const CustomerEntity customer = form.customer().value_or(CustomerEntity{});
    // Set before restyle() below, which picks the danger or success tone from it.
    isDebtor_ = form.hasDebt();
    const QString upper = TurkishNormalization::toTurkishUpperCase(customer.name);
    avatar_->setText(upper.isEmpty() ? QStringLiteral("?") : upper.left(1));
    name_->setFullText(upper);
    phone_->setText(customer.phone.isEmpty() ? QStringLiteral("Telefon yok") : customer.phone);
    state_->setText(form.summaryLabel());
    // The sign is dropped: balances of -250 and 250 print the same amount, and the state label and
    // the tone tell them apart.
    amount_->setText(NumberFormatting::toTurkishCurrency(std::abs(customer.balance)));
    restyle();
    arrange();
}

// Places the balance box beside the name, or on a row of its own when the card is narrow or the
// text large. Called on each render, resize and font change.
void CustomerSummaryCard::arrange() {
    const bool stacked = width() < narrowWidth || isLargeText(*this);
    // Nothing to do while the arrangement holds, which keeps repeated resizes cheap. The indexOf()
    // test is for the first call, when the box is in no cell yet and isStacked_ may already equal
    // the result.
    if (stacked == isStacked_ && grid_->indexOf(box_) >= 0) return;
    isStacked_ = stacked;
    grid_->removeWidget(box_);
    if (stacked) {
        boxLayout_->setDirection(QBoxLayout::LeftToRight);
        // On its own row the box may use the full width, so the cap of 165 is lifted; the other
        // branch puts it back.
        box_->setMaximumWidth(QWIDGETSIZE_MAX);
        amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Row 1 across all three columns, which leaves column 2 of the first row empty and gives
        // its space to the name.
        grid_->addWidget(box_, 1, 0, 1, 3);
    } else {
        boxLayout_->setDirection(QBoxLayout::TopToBottom);
        box_->setMaximumWidth(165);
        amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        state_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(box_, 0, 2);
    }
}

void CustomerSummaryCard::restyle() {
    const PosColorPalette& colors = posColors(this);
    const PosColorPalette::Tone& tone = isDebtor_ ? colors.danger : colors.success;
    // A radius of 22 is half the fixed size of 44, so the avatar becomes a circle.
    setStyleSheetIfChanged(*avatar_, QStringLiteral("background: %1; color: %2; border-radius: 22px; font-size: 18px; font-weight: 700;")
                                         .arg(colorText(tone.tint), colorText(tone.text)));
    setStyleSheetIfChanged(*box_, QStringLiteral("background: %1; border-radius: 10px;").arg(colorText(tone.tint)));
    setStyleSheetIfChanged(*state_, QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(colorText(tone.text)));
    setStyleSheetIfChanged(*amount_, QStringLiteral("color: %1; font-size: 18px; font-weight: 700; background: transparent;")
                                         .arg(colorText(colors.textPrimary)));
    setStyleSheetIfChanged(*name_, QStringLiteral("color: %1; font-weight: 700; font-size: 15px;").arg(colorText(colors.textPrimary)));
    // The sheets cover the children; the card's own border is drawn in paintEvent() and depends on
    // isDebtor_, so a repaint is requested here.
    update();
}

void CustomerSummaryCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QColor border = colors.border;
    if (isDebtor_) {
        // A debtor's border uses the danger text colour at 35 percent opacity, which marks the
        // card without outweighing its contents.
        border = colors.danger.text;
        border.setAlphaF(0.35);
    }
    paintCard(*this, colors.card, border);
}

void CustomerSummaryCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // width() already has its new value during a resize event, so the choice of arrangement is up
    // to date.
    arrange();
}

void CustomerSummaryCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (isThemeChange(event)) restyle();
    // A font change can cross the large-text limit without any resize.
    if (event->type() == QEvent::FontChange) arrange();
}

// ---- AmountInputField ----

AmountInputField::AmountInputField(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("1. Tahsilat Tutarı"), this);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    column->addWidget(heading);

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("collectionAmount"));
    edit_->setPlaceholderText(QStringLiteral("0,00"));
    edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit_->setMinimumHeight(54);
    // Typed and pasted text alike: anything but digits and separators is dropped.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = CollectionForm::typeable(text);
        if (kept != text) {
            // Example: typing "a" into "123" after the 2 gives "12a3" with the caret at 3. One
            // character is dropped, so the caret goes to 2, right where it was. It must be read
            // before setText(), which moves it to the end.
            const int caret = edit_->cursorPosition() - int(text.size() - kept.size());
            edit_->setText(kept);
            edit_->setCursorPosition(std::max(0, caret));
        }
        // setText() does not emit textEdited, so the correction above does not run this handler
        // again, and one edit sends one signal.
        emit amountEdited(kept);
    });
    // A child of the line edit and placed by hand, since no layout manages it. The left padding in
    // restyle() keeps the typed digits clear of it, and mouse clicks pass through to the edit.
    auto* prefix = new QLabel(QStringLiteral("₺ "), edit_);
    prefix->setObjectName(QStringLiteral("collectionAmountPrefix"));
    prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    prefix->move(14, 0);
    prefix->setFixedHeight(54);
    clear_ = new QToolButton(edit_);
    clear_->setObjectName(QStringLiteral("collectionAmountClear"));
    clear_->setText(QStringLiteral("✕"));
    clear_->setToolTip(QStringLiteral("Tutarı temizle"));
    clear_->setAutoRaise(true);
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setCursor(Qt::ArrowCursor);
    clear_->hide();
    connect(clear_, &QToolButton::clicked, this, [this] {
        edit_->clear();
        edit_->setFocus();
        // clear() emits no textEdited either, so the empty amount is announced here.
        emit amountEdited(QString());
    });
    column->addWidget(edit_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("collectionAmountMessage"));
    message_->setWordWrap(true);
    message_->hide();
    column->addWidget(message_);

    fills_ = new QWidget(this);
    auto* fillColumn = new QVBoxLayout(fills_);
    fillColumn->setContentsMargins(0, 0, 0, 0);
    fillColumn->setSpacing(8);
    wholeRow_ = new QHBoxLayout;
    wholeRow_->setSpacing(8);
    addRow_ = new QHBoxLayout;
    addRow_->setSpacing(8);
    fillColumn->addLayout(wholeRow_);
    fillColumn->addLayout(addRow_);
    column->addWidget(fills_);
    restyle();
}

void AmountInputField::render(const CollectionForm& form) {
    // Text that already matches is left alone: setText() would throw the caret to the end and wipe
    // the undo history while the user is typing.
    if (edit_->text() != form.amountText()) {
        edit_->setText(form.amountText());
        edit_->end(false);
    }
    clear_->setVisible(!form.amountText().trimmed().isEmpty());
    // The button is a square with a margin of 6: in a field 54 high its side is 42 and its left
    // edge lies 48 before the field's right edge.
    const int side = edit_->height() - 12;
    clear_->setGeometry(edit_->width() - side - 6, 6, side, side);

    const std::vector<CollectionForm::QuickFill> fills = form.quickFills();
    // The buttons are rebuilt when the offers differ and otherwise kept, so typing does not
    // replace them, or take keyboard focus from them, on each render.
    if (fills != shownFills_) {
        shownFills_ = fills;
        // A render may be running because one of these very buttons was clicked. Deleting it at
        // once would destroy the sender inside its own signal, so deletion waits for the event
        // loop.
        for (QPushButton* button : fillButtons_) button->deleteLater();
        fillButtons_.clear();
        for (const CollectionForm::QuickFill& fill : fills) {
            auto* button = new QPushButton(fill.label, fills_);
            button->setObjectName(fill.isAdded ? QStringLiteral("collectionAddFill") : QStringLiteral("collectionSetFill"));
            button->setProperty("posRole", QStringLiteral("chip"));
            button->setMinimumHeight(38);
            // The buttons can be reached with Tab, but a click leaves the focus where it was, for
            // example in the amount field.
            button->setFocusPolicy(Qt::TabFocus);
            // The fill is captured by value, because the list it comes from is local to this call.
            connect(button, &QPushButton::clicked, this, [this, fill] { emit quickFillPressed(fill); });
            (fill.isAdded ? addRow_ : wholeRow_)->addWidget(button, 1);
            fillButtons_.push_back(button);
        }
    }
    fills_->setVisible(!fills.empty());
}

// An empty message hides the label, so it takes no space in the column. render() does not touch
// the message; the caller clears it by passing an empty string.
void AmountInputField::showMessage(const QString& message) {
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

void AmountInputField::restyle() {
    const PosColorPalette& colors = posColors(this);
    // One sheet on the edit also styles the prefix, since sheets reach down to child widgets. The
    // object name selectors keep the edit's padding and border from applying to the prefix and the
    // clear button.
    setStyleSheetIfChanged(*edit_, QStringLiteral("QLineEdit#collectionAmount { padding-left: 34px; padding-right: 44px; font-size: 24px;"
                                                  " font-weight: 700; color: %1; border: 1px solid %2; border-radius: 12px;"
                                                  " background: %3; } QLineEdit#collectionAmount:focus { border: 2px solid %1; }"
                                                  " QLabel#collectionAmountPrefix { color: %1; font-size: 24px; font-weight: 700;"
                                                  " background: transparent; border: none; }")
                                       .arg(colorText(colors.success.text), colorText(colors.border), colorText(colors.card)));
    setStyleSheetIfChanged(*message_, QStringLiteral("color: %1;").arg(colorText(colors.danger.text)));
}

void AmountInputField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (isThemeChange(event)) restyle();
}

// ---- BalancePreviewCard ----

BalancePreviewCard::BalancePreviewCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("collectionPreview"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    icon_ = new QLabel(this);
    icon_->setFixedSize(28, 28);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(QStringLiteral("Tahsilat Sonrası Durum"), this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("collectionPreviewText"));
    text_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(text_);
    row->addLayout(texts, 1);
    restyle();
}

void BalancePreviewCard::render(const CollectionForm::Preview& preview) {
    // Stored because restyle() and paintEvent() choose their colours from it later, also after a
    // theme change with no new preview.
    tone_ = preview.tone;
    text_->setText(preview.text);
    switch (tone_) {
        case CollectionForm::PreviewTone::overEntry:
            icon_->setText(QStringLiteral("!"));
            break;
        case CollectionForm::PreviewTone::settled:
            icon_->setText(QStringLiteral("✓"));
            break;
        case CollectionForm::PreviewTone::remaining:
            icon_->setText(QStringLiteral("◷"));
            break;
    }
    restyle();
}

QColor BalancePreviewCard::toneColor() const {
    const PosColorPalette& colors = posColors(this);
    switch (tone_) {
        case CollectionForm::PreviewTone::overEntry:
            return colors.danger.text;
        case CollectionForm::PreviewTone::settled:
            return colors.success.text;
        case CollectionForm::PreviewTone::remaining:
            return colors.warning.text;
    }
    // Reached for a value outside the enumerators; the switch has no default, and the function
    // must still return a colour.
    return colors.textPrimary;
}

void BalancePreviewCard::restyle() {
    const QColor color = toneColor();
    setStyleSheetIfChanged(*icon_, QStringLiteral("color: white; background: %1; border-radius: 14px; font-weight: 700; font-size: 15px;")
                                       .arg(colorText(color)));
    setStyleSheetIfChanged(*title_, QStringLiteral("color: %1; font-weight: 600;").arg(colorText(posColors(this).textSecondary)));
    setStyleSheetIfChanged(*text_, QStringLiteral("color: %1; font-weight: 700; font-size: 15px;").arg(colorText(color)));
    // The background is painted from tone_, outside the sheets, so it needs its own repaint.
    update();
}

void BalancePreviewCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    const PosColorPalette::Tone& tone = tone_ == CollectionForm::PreviewTone::overEntry ? colors.danger
                                        : tone_ == CollectionForm::PreviewTone::settled ? colors.success
                                                                                        : colors.warning;
    // Tint and border come from the same tone as the text colour, so icon, text and frame agree.
    paintCard(*this, tone.tint, tone.border);
}

void BalancePreviewCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (isThemeChange(event)) restyle();
}

// ---- MethodToggle ----

MethodToggle::MethodToggle(const QString& label, const QString& glyph, QColor accent, QWidget* parent)
    : QPushButton(parent), label_(label), glyph_(glyph), accent_(std::move(accent)) {
    // The base button gets no text because paintEvent() draws the label, so the name for assistive
    // tools has to be given explicitly.
    setAccessibleName(label);
    setToolTip(label);
    setMinimumHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// Changes the look alone and emits nothing. A click does not select the button by itself here; the
// owner passes the new state in.
void MethodToggle::setSelected(bool isSelected) {
    if (isSelected_ == isSelected) return;
    isSelected_ = isSelected;
    update();
}

// Draws the whole button without the base class, so the style adds neither a frame nor a focus
// mark. Keyboard focus is shown by a thicker border in the palette's accent colour, which wins
// over the selected colour.
void MethodToggle::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Moved in by 1 so that the 2 pixel focus border, which reaches 1 pixel to each side of the
    // path, is not clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    const QColor text = isSelected_ ? QColor(Qt::white) : colors.textPrimary;
    painter.fillPath(path, isSelected_ ? accent_ : colors.card);
    painter.setPen(QPen(hasFocus() ? colors.accent : (isSelected_ ? accent_ : colors.border), hasFocus() ? 2 : 1));
    painter.drawPath(path);

    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    bold.setPointSizeF(font().pointSizeF() * 1.1);
    painter.setFont(bold);
    // On a selected button the glyph turns white like the label, as it would vanish in its own
    // accent colour on the accent fill.
    painter.setPen(isSelected_ ? text : accent_);
    const QString shown = glyph_ + QStringLiteral("  ");
    const QFontMetrics metrics(bold);
    const QString mark = isSelected_ ? QStringLiteral("  ✓") : QString();
    // Glyph, label and check mark are measured together and centred as one group, so the label
    // moves left when the mark appears. With a width of 200 and a total of 120 drawing starts at
    // 40; a total above the width gives a negative start and cuts both ends alike.
    const int total = metrics.horizontalAdvance(shown + label_ + mark);
    int x = (width() - total) / 2;
    // drawText() takes a baseline, not a top edge. For a height of 52, ascent 12 and descent 4 the
    // baseline is 30, so the text spans 18 to 34 around the middle at 26.
    const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(x, baseline, shown);
    // Drawn in two parts because the glyph and the label differ in colour while unselected; the
    // second part starts where the first one ends.
    x += metrics.horizontalAdvance(shown);
    painter.setPen(text);
    painter.drawText(x, baseline, label_ + mark);
}

}  // namespace korvala
