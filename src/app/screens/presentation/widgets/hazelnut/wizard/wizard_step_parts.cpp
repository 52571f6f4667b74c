/*
 * Supplies the building blocks of the wizard's steps: input fields, figure rows, folding sections,
 * width-dependent layouts, choice cards, summary cards and the base class of a step body. Data
 * goes round in one loop: a widget's callback calls the body's edit(), the wizard's state changes,
 * and the body's listener calls render(), which writes the state back into the widgets. The show
 * and set methods therefore run very often and mostly skip work when nothing differs. A subclass
 * of the step body first creates its widgets and registers its fields, then calls
 * startRendering().
 */
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/hazelnut_cut_step_model.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"

namespace korvala {

namespace {

// Moves each channel, alpha included, in a straight line: t 0 gives `from`, t 1 gives `to`. Half
// way from alpha 1.0 to 0.10 the result has alpha 0.55.
QColor mixed(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t), float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// The switch has no default, so a compiler can warn when a new tone is not handled; the return
// after it serves values outside the enum.
QColor stepToneColour(HazelnutRowTone tone, const PosColorPalette& colors) {
    switch (tone) {
        case HazelnutRowTone::plain: return colors.textPrimary;
        case HazelnutRowTone::deduction: return PosFixedColors::dangerRed;
        case HazelnutRowTone::accent: return colors.isDark ? colors.accent : PosFixedColors::brandGreen;
        case HazelnutRowTone::credit: return colors.success.text;
        case HazelnutRowTone::info: return PosFixedColors::infoBlue;
    }
    return colors.textPrimary;
}

}  // namespace

HazelnutStepField::HazelnutStepField(const QString& label, const QString& hint, const QString& suffix, QWidget* parent)
    : QWidget(parent) {
    const PosColorPalette& colors = posColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    label_ = new QLabel(label, this);
    label_->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(colors.textSecondary.name()));
    column->addWidget(label_);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("hazelnutFieldBox"));
    box->setStyleSheet(QStringLiteral("#hazelnutFieldBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(colors.surface.name(), colors.border.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 2, 10, 2);
    edit_ = new QLineEdit(box);
    edit_->setPlaceholderText(hint);
    edit_->setFrame(false);
    edit_->setMinimumHeight(34);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; font-size: 15px; "
                                        "font-weight: 600; color: %1; }")
                             .arg(colors.textPrimary.name()));
    // Lets eventFilter() see the focus and key events before the line edit handles them.
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    if (!suffix.isEmpty()) {
        auto* unit = new QLabel(suffix, box);
        unit->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors.textSecondary.name()));
        row->addWidget(unit);
    }
    column->addWidget(box);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("hazelnutFieldError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(PosFixedColors::dangerRed.name()));
    error_->hide();
    column->addWidget(error_);
    // Giving focus to the whole field puts it into the line edit.
    setFocusProxy(edit_);
    // textEdited comes only from the user's input, not from setText(). With textChanged, a
    // showText() during a render would count as an edit and change the state again.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onEdited) onEdited(text);
    });
}

void HazelnutStepField::setLabel(const QString& label) { label_->setText(label); }

void HazelnutStepField::showText(const QString& text) {
    if (edit_->text() != text) edit_->setText(text);
}

// No message hides the label, which then takes no room in the column. Visibility follows the
// optional and not the text, so an empty message still shows the label.
void HazelnutStepField::setError(const std::optional<QString>& message) {
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
}

bool HazelnutStepField::eventFilter(QObject* watched, QEvent* event) {
    // The focus event is not consumed: it goes on to the line edit, and the selection follows from
    // the event loop. The edit is the timer's context, so nothing runs if it is destroyed first.
    if (watched == edit_ && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed its cursor.
        QTimer::singleShot(0, edit_, [edit = edit_] { edit->selectAll(); });
    } else if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the number pad. Both are consumed even when
        // no onEnter is set.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (onEnter) onEnter();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

HazelnutFigureRowWidget::HazelnutFigureRowWidget(QWidget* parent, Size size) : QWidget(parent), size_(size) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    label_ = new QLabel(this);
    value_ = new ElidedLabel(this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label_);
    row->addWidget(value_, 1);
}

// Size and weight come from two sources: a bold row is large even in a plain-sized widget, while a
// large widget does not make its text bold. A bold deduction has a red label at 15 px and a red
// value at 18 px, both weight 800; an ordinary row in a plain widget has 13 px at 500 and 14 px at
// 600.
void HazelnutFigureRowWidget::show(const HazelnutFigureRow& row) {
    const PosColorPalette& colors = posColors(this);
    const bool isLarge = size_ == Size::large || row.isBold;
    const QColor labelColour = row.tone == HazelnutRowTone::deduction ? PosFixedColors::dangerRed
                               : row.isBold                           ? colors.textPrimary
                                                                      : colors.textSecondary;
    label_->setText(row.label);
    setStyleSheetIfChanged(label_, QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                              .arg(labelColour.name())
                              .arg(isLarge ? 15 : 13)
                              .arg(row.isBold ? 800 : 500));
    value_->setFullText(row.value);
    setStyleSheetIfChanged(value_, QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                              .arg(stepToneColour(row.tone, colors).name())
                              .arg(isLarge ? 18 : 14)
                              .arg(row.isBold ? 800 : 600));
}

QString HazelnutFigureRowWidget::labelText() const { return label_->text(); }
QString HazelnutFigureRowWidget::valueText() const { return value_->fullText(); }

HazelnutFigureRows::HazelnutFigureRows(QWidget* parent, HazelnutFigureRowWidget::Size size) : QWidget(parent), size_(size) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(2);
}

// Reuses the row widgets by position. Going from five rows to three drops the last two and refills
// the first three; going back appends two new ones. After both loops the two sizes are equal,
// which the indexing below relies on.
void HazelnutFigureRows::show(const std::vector<HazelnutFigureRow>& rows) {
    while (widgets_.size() > rows.size()) {
        discardLater(widgets_.back());
        // Taken out of the list at once, so rows() no longer offers a widget that is on its way
        // out.
        widgets_.pop_back();
    }
    while (widgets_.size() < rows.size()) {
        widgets_.push_back(new HazelnutFigureRowWidget(this, size_));
        column_->addWidget(widgets_.back());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) widgets_[i]->show(rows[i]);
}

HazelnutCollapsible::HazelnutCollapsible(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    const PosColorPalette& colors = posColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* headerRow = new QHBoxLayout;
    header_ = new QToolButton(this);
    header_->setObjectName(QStringLiteral("hazelnutCollapsibleHeader"));
    header_->setCheckable(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    header_->setFocusPolicy(Qt::StrongFocus);
    header_->setStyleSheet(QStringLiteral("QToolButton { border: none; font-weight: 700; color: %1; text-align: left; }")
                               .arg(colors.textPrimary.name()));
    trailing_ = new QLabel(this);
    trailing_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colors.textSecondary.name()));
    headerRow->addWidget(header_, 1);
    headerRow->addWidget(trailing_);
    column->addLayout(headerRow);
    content_ = new QWidget(this);
    body_ = new QVBoxLayout(content_);
    body_->setContentsMargins(0, 4, 0, 0);
    content_->hide();
    column->addWidget(content_);
    // The only place that shows or hides the content. A click and setExpanded() both arrive here
    // through the checked state, and toggled is emitted only when that state changes. The title is
    // set again because its arrow depends on the state.
    connect(header_, &QToolButton::toggled, this, [this](bool isOn) {
        content_->setVisible(isOn);
        setTitle(title_);
    });
    setTitle(title);
}

void HazelnutCollapsible::setTitle(const QString& title) {
    // Kept as given, without the doubled ampersands or the arrow. "A & B" becomes "A && B" on the
    // button only; if that form were stored, the next toggle would double it again.
    title_ = title;
    // "&" would mark a shortcut letter on a button.
    QString shown = title;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    header_->setText((header_->isChecked() ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) + shown);
    // The accessible name is no shortcut text, so it takes the title unescaped and without the
    // arrow.
    header_->setAccessibleName(title);
}

void HazelnutCollapsible::setTrailing(const QString& text) { trailing_->setText(text); }
QString HazelnutCollapsible::trailing() const { return trailing_->text(); }
bool HazelnutCollapsible::isExpanded() const { return header_->isChecked(); }
void HazelnutCollapsible::setExpanded(bool isExpanded) { header_->setChecked(isExpanded); }

HazelnutSideBySide::HazelnutSideBySide(int breakpoint, int mainShare, int sideShare, QWidget* parent)
    : QWidget(parent), breakpoint_(breakpoint), mainShare_(mainShare), sideShare_(sideShare) {
    row_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(16);
    main_ = new QVBoxLayout;
    side_ = new QVBoxLayout;
    main_->setSpacing(14);
    side_->setSpacing(12);
    // The order matters: arrange() addresses the main column as index 0 and the side column as
    // index 1.
    row_->addLayout(main_);
    row_->addLayout(side_);
    arrange(width());
}

bool HazelnutSideBySide::isSideBySide() const { return row_->direction() == QBoxLayout::LeftToRight; }

void HazelnutSideBySide::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width());
}

// The lead can be set before or after other widgets are added, since it is put at index 0 of its
// column. Passing null only stops later moves; a lead placed earlier stays where it is.
void HazelnutSideBySide::setLead(QWidget* lead) {
    lead_ = lead;
    placeLead();
}

void HazelnutSideBySide::placeLead() {
    if (!lead_) return;
    QVBoxLayout* wanted = isSideBySide() ? side_ : main_;
    // Already at the head of the right column: nothing to move. indexOf() gives -1 for a widget
    // the column does not hold.
    if (wanted->indexOf(lead_) == 0) return;
    // It may be in either column or in neither yet; removing a widget from a layout that does not
    // hold it does nothing.
    main_->removeWidget(lead_);
    side_->removeWidget(lead_);
    wanted->insertWidget(0, lead_);
}

// Switches the layout only when the width crosses the breakpoint, so other resizes end at the
// early return. With breakpoint 800 and shares 3 and 2, a width of 900 gives a row stretched 3 :
// 2, and 700 gives a stack with both stretches 0. The breakpoint itself counts as wide.
void HazelnutSideBySide::arrange(int width) {
    const bool wide = width >= breakpoint_;
    if (wide == isSideBySide() && row_->stretch(0) == (wide ? mainShare_ : 0)) return;
    row_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    row_->setStretch(0, wide ? mainShare_ : 0);
    row_->setStretch(1, wide ? sideShare_ : 0);
    // Side by side, the shorter column stays at the top instead of spreading over the height of
    // the taller one. Stacked, the empty alignment lets each column fill its cell.
    for (QVBoxLayout* column : {main_, side_}) column->setAlignment(wide ? Qt::AlignTop : Qt::Alignment());
    // Must come after setDirection(), because placeLead() picks the column from the current
    // direction.
    placeLead();
}

HazelnutResponsiveGrid::HazelnutResponsiveGrid(int breakpoint, int wideColumns, int narrowColumns, QWidget* parent)
    : QWidget(parent), breakpoint_(breakpoint), wideColumns_(wideColumns), narrowColumns_(narrowColumns) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(8);
}

// Takes over the given widgets, which must not be null. Widgets also present in the new list are
// kept, so a caller can pass the same ones again; those left out are deleted later from the event
// loop.
void HazelnutResponsiveGrid::setItems(std::vector<QWidget*> items) {
    for (QWidget* old : items_) {
        if (std::find(items.begin(), items.end(), old) == items.end()) old->deleteLater();
    }
    items_ = std::move(items);
    // Moving a widget to a new parent hides it; arrange() shows every item again.
    for (QWidget* item : items_) item->setParent(this);
    // Forced, because the items changed even if the number of columns did not.
    arrange(true);
}

void HazelnutResponsiveGrid::setWideColumns(int columns) {
    if (columns == wideColumns_) return;
    wideColumns_ = columns;
    arrange(true);
}

void HazelnutResponsiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(false);
}

// Unless forced, works only when the column count changes. The old layout items are deleted, not
// the widgets they held, and the widgets are then placed row by row: with 3 columns, the item at
// index 4 goes to row 1, column 1.
void HazelnutResponsiveGrid::arrange(bool isForced) {
    // At least one column, since the count is a divisor below.
    const int columns = std::max(1, width() >= breakpoint_ ? wideColumns_ : narrowColumns_);
    if (!isForced && columns == columns_) return;
    columns_ = columns;
    while (QLayoutItem* item = grid_->takeAt(0)) delete item;
    // A grid layout's column count does not shrink. After going from 4 columns to 2, columns 2 and
    // 3 would keep their stretch and take up width while empty.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        grid_->addWidget(items_[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
        items_[i]->show();
    }
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
}

HazelnutChoiceCard::HazelnutChoiceCard(QColor colour, Mark mark, QWidget* parent)
    : QAbstractButton(parent), colour_(colour), mark_(mark), animation_(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    animation_->setDuration(180);
    // progress_ is the drawn share of the selected look, from 0 to 1. Each animation step stores
    // it and asks for a repaint.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

void HazelnutChoiceCard::show(const QString& title, const QString& subtitle, bool isSelected, const std::optional<QString>& badge) {
    const bool changedText = text() != title || subtitle_ != subtitle || badge_ != badge;
    setText(title);
    setAccessibleName(title);
    subtitle_ = subtitle;
    badge_ = badge;
    // A new subtitle may wrap to another number of lines, so the layout has to ask for the height
    // again.
    if (changedText) updateGeometry();
    // The animation starts only when the selection changes; repeated renders leave a running one
    // alone. It sets out from the current progress_, so a card deselected at 0.4 goes from 0.4
    // back to 0 without a jump.
    if (isSelected != isSelected_) {
        isSelected_ = isSelected;
        setAccessibleDescription(isSelected ? QStringLiteral("seçili") : QString());
        animation_->stop();
        // Not shown yet: drawn in its look at once.
        if (!isVisible()) progress_ = isSelected ? 1.0 : 0.0;
        animation_->setStartValue(progress_);
        animation_->setEndValue(isSelected ? 1.0 : 0.0);
        animation_->start();
    }
    update();
}

QSize HazelnutChoiceCard::sizeHint() const { return {320, heightForWidth(320)}; }
QSize HazelnutChoiceCard::minimumSizeHint() const { return {200, heightForWidth(200)}; }

// The height is 12 above and below, the title line, a gap of 6 and the wrapped subtitle. A title
// 18 high and a subtitle 32 high give 24 + 18 + 6 + 32 = 80. The subtitle's 0.9 font scale, the 64
// and the 6 are repeated in paintEvent() and must change together with it.
int HazelnutChoiceCard::heightForWidth(int width) const {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    const QFontMetrics metrics(small);
    // Of the 64, 44 lie left of the text (14 to the mark, 18 for it, 12 after it) and 20 right of
    // it. The lower bound keeps a usable wrap width: a card 100 wide would leave 36 and is
    // measured with 60.
    const int textWidth = std::max(60, width - 64);
    const int lines = metrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, subtitle_).height();
    return 24 + QFontMetrics(font()).height() + 6 + lines;
}

void HazelnutChoiceCard::keyPressEvent(QKeyEvent* event) {
    // Returning here leaves the key event accepted, so it does not pass on to the parent widgets.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Two values steer the drawing: frame, fill and title colour blend with progress_, while the mark
// follows isSelected_ and so changes at once.
void HazelnutChoiceCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = progress_;
    const qreal border = 1.0 + t;
    // A pen paints half its width on either side of the path, so the box is drawn in by half the
    // border: 0.5 when not taken, 1 when fully taken.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QColor tint = colour_;
    tint.setAlphaF(0.10f);
    p.setPen(QPen(hasFocus() ? colour_ : mixed(colors.divider, colour_, t), hasFocus() ? 2.0 : border));
    p.setBrush(mixed(colors.card, tint, t));
    p.drawRoundedRect(box, 12, 12);
    // The mark at the left: a radio, or a check circle once taken.
    const QRectF markBox(box.left() + 14, box.top() + 14, 18, 18);
    p.setPen(QPen(isSelected_ ? colour_ : colors.iconMuted, 2));
    p.setBrush(Qt::NoBrush);
    // A radio has its ring in both states; a check card shows no mark until it is taken.
    if (mark_ == Mark::radio || isSelected_) p.drawEllipse(markBox);
    if (isSelected_) {
        if (mark_ == Mark::radio) {
            p.setBrush(colour_);
            p.drawEllipse(markBox.center(), 4.5, 4.5);
        } else {
            const QPointF c = markBox.center();
            p.drawPolyline(QPolygonF{c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)});
        }
    }
    QFont titleFont = font();
    titleFont.setWeight(QFont::ExtraBold);
    p.setFont(titleFont);
    p.setPen(mixed(colors.textPrimary, colour_, t));
    const QFontMetrics titleMetrics(titleFont);
    const QRectF titleBox(markBox.right() + 12, box.top() + 12, box.width() - 64, titleMetrics.height());
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(text(), Qt::ElideRight, int(titleBox.width())));
    if (badge_) {
        QFont badgeFont = font();
        badgeFont.setPointSizeF(badgeFont.pointSizeF() * 0.8);
        badgeFont.setBold(true);
        const QFontMetrics badgeMetrics(badgeFont);
        // 7 pixels of room on each side of the text. The right end stays fixed 10 pixels inside
        // the frame, so a longer badge grows to the left.
        const qreal w = badgeMetrics.horizontalAdvance(*badge_) + 14;
        const QRectF badgeBox(box.right() - w - 10, box.top() + 10, w, badgeMetrics.height() + 6);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawRoundedRect(badgeBox, badgeBox.height() / 2, badgeBox.height() / 2);
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(badgeBox, Qt::AlignCenter, *badge_);
    }
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    p.setFont(small);
    p.setPen(colors.textSecondary);
    p.drawText(QRectF(titleBox.left(), titleBox.bottom() + 6, box.width() - 64, box.height()), Qt::TextWordWrap, subtitle_);
}

void setStyleSheetIfChanged(QWidget* widget, const QString& styleSheet) {
    if (widget->styleSheet() != styleSheet) widget->setStyleSheet(styleSheet);
}

QFrame* hazelnutCard(QWidget* parent, const QString& objectName) {
    auto* card = new QFrame(parent);
    // The name must be set before the styling, which builds its "#name" selector from it. That
    // selector also keeps the frame and fill off the card's children.
    card->setObjectName(objectName);
    setHazelnutCardActive(card, false);
    return card;
}

void setHazelnutCardActive(QFrame* card, bool isActive) {
    // On a new card the property is not valid yet, so the first call styles it even for false.
    // Later calls with the same value end here.
    if (card->property("isActive").isValid() && card->property("isActive").toBool() == isActive) return;
    card->setProperty("isActive", isActive);
    const PosColorPalette& colors = posColors(card);
    QColor frame = PosFixedColors::brandGreen;
    frame.setAlphaF(0.45f);
    const QString fill = isActive ? colors.accentTint.name() : colors.card.name();
    // HexArgb keeps the 0.45 alpha of the frame; plain name() would drop it and give a solid
    // green.
    const QString border = isActive ? frame.name(QColor::HexArgb) : colors.border.name();
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), fill, border));
}

// The selector uses the object name, so renaming the notice afterwards would detach its style.
QFrame* hazelnutNotice(QWidget* parent, const QString& objectName) {
    auto* notice = new QFrame(parent);
    notice->setObjectName(objectName);
    const PosColorPalette& colors = posColors(parent);
    notice->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                              .arg(objectName, colors.warning.tint.name(), PosFixedColors::warningAmber.name()));
    return notice;
}

HazelnutLiveSummaryCard::HazelnutLiveSummaryCard(const QString& title, const QString& objectName, QWidget* parent)
    : QFrame(parent) {
    setObjectName(objectName);
    setHazelnutCardActive(this, false);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 12, 14, 12);
    title_ = new QLabel(title, this);
    column_->addWidget(title_);
    rows_ = new HazelnutFigureRows(this);
    column_->addWidget(rows_);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(posColors(this).divider.name()));
    column_->addWidget(divider);
    result_ = new HazelnutFigureRowWidget(this, HazelnutFigureRowWidget::Size::large);
    column_->addWidget(result_);
    // The card itself is already styled as inactive; this call gives the title its first style,
    // which needs title_ to exist.
    setActive(false);
}

void HazelnutLiveSummaryCard::setActive(bool isActive) {
    setHazelnutCardActive(this, isActive);
    const PosColorPalette& colors = posColors(this);
    const QColor accent = colors.isDark ? colors.accent : PosFixedColors::brandGreen;
    setStyleSheetIfChanged(title_, QStringLiteral("font-weight: 800; border: none; color: %1;")
                                       .arg((isActive ? accent : colors.textPrimary).name()));
}

// The callbacks hold a reference to the owner, so the owner must outlive this widget. They write
// only to the state, through the owner's edit(); the field's text is brought in line by the next
// render().
HazelnutBasePriceInput::HazelnutBasePriceInput(HazelnutStepBody& owner, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    field_ = new HazelnutStepField(QStringLiteral("50 Randıman Günün Fiyatı *"), QStringLiteral("Örn: 130,00"), QStringLiteral("₺/kg"), this);
    field_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->onEdited = [&owner](const QString& t) { owner.edit([&](HazelnutWizardDialogState& s) { s.basePriceText = t; }); };
    field_->onEnter = [&owner] { owner.goNextIfEnabled(); };
    column->addWidget(field_);
    line_ = new QLabel(this);
    line_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(posColors(this).textSecondary.name()));
    line_->hide();
    column->addWidget(line_);
    lastPrice_ = new QPushButton(this);
    lastPrice_->setObjectName(QStringLiteral("hazelnutLastPrice"));
    lastPrice_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(lastPrice_, &QPushButton::clicked, this,
            [&owner] { owner.edit([](HazelnutWizardDialogState& s) { hazelnut_cut_step::useLastBasePrice(s); }); });
    column->addWidget(lastPrice_, 0, Qt::AlignLeft);
}

// Writes the state into the widgets and decides what shows: no `line` hides the line, and no text
// from lastPriceButton() hides the button. Text typed by the user is already equal to the state's,
// so showText() leaves the field alone.
void HazelnutBasePriceInput::render(const HazelnutWizardDialogState& state, const std::optional<QString>& line) {
    field_->showText(state.basePriceText);
    line_->setVisible(line.has_value());
    line_->setText(line.value_or(QString()));
    const std::optional<QString> last = hazelnut_cut_step::lastPriceButton(state);
    lastPrice_->setVisible(last.has_value());
    lastPrice_->setText(last.value_or(QString()));
}

// The page lies in a scroll area that resizes it to its own width, so content wraps or rearranges
// and only the height scrolls. Field errors are connected here already, but reach a field only
// once it is registered.
HazelnutStepBody::HazelnutStepBody(HazelnutWizardView& wizard, const QString& objectName, QWidget* parent)
    : QWidget(parent), wizard_(wizard) {
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keys go to the fields; the wheel and the bar still scroll.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll_);
    content->setObjectName(objectName + QStringLiteral("Content"));
    page_ = new QVBoxLayout(content);
    page_->setContentsMargins(20, 16, 20, 16);
    page_->setSpacing(14);
    scroll_->setWidget(content);
    outer->addWidget(scroll_);
    connect(&wizard_, &HazelnutWizardView::fieldErrorsChanged, this, &HazelnutStepBody::showFieldErrors);
}

// The listener captures this body, so it has to be cancelled before the members it uses are gone.
HazelnutStepBody::~HazelnutStepBody() { subscription_.cancel(); }

const HazelnutWizardDialogState& HazelnutStepBody::state() const { return wizard_.state().state(); }

void HazelnutStepBody::edit(const std::function<void(HazelnutWizardDialogState&)>& change) { wizard_.state().edit(change); }

// Asks the state at the moment of the key press, so Enter in a field cannot pass a disabled Next.
void HazelnutStepBody::goNextIfEnabled() {
    if (!state().isNextDisabled()) wizard_.goNext();
}

// Cuts both ways in which the wizard makes this body draw: the state listener and the signal for
// field errors.
void HazelnutStepBody::stopRendering() {
    subscription_.cancel();
    disconnect(&wizard_, &HazelnutWizardView::fieldErrorsChanged, this, nullptr);
}

// Not for this class's own constructor, where render() is still pure virtual.
void HazelnutStepBody::startRendering() {
    subscription_ = wizard_.state().addListener([this](const HazelnutWizardDialogState& s) {
        render(s);
        // The exchange comes first so that wasLoading_ is updated at every change. Focus moves
        // only when loading went from true to false, and not if a widget in this body already has
        // it, so a user's place is kept.
        if (std::exchange(wasLoading_, s.isCustomerLoading) && !s.isCustomerLoading && !isAncestorOf(QApplication::focusWidget())) {
            focusPrimary();
        }
    });
    // Errors the wizard already holds appear at once in a newly built body.
    showFieldErrors();
}

void HazelnutStepBody::setPrimaryField(HazelnutStepField* field) {
    // The body is the timer's context, so the call is dropped if the body is destroyed first.
    primary_ = field;
    // After the frame has shown the new body.
    QTimer::singleShot(0, this, [this] { focusPrimary(); });
}

void HazelnutStepBody::focusPrimary() {
    // isVisibleTo() asks about the field within this body, whether or not the body itself is on
    // screen yet. A disabled field could not take the focus.
    if (!primary_ || !primary_->isVisibleTo(this) || !primary_->isEnabled()) return;
    primary_->lineEdit()->setFocus(Qt::TabFocusReason);
    // If the edit already has the focus, no FocusIn event comes and the event filter selects
    // nothing, so it is done here too.
    primary_->lineEdit()->selectAll();
}

// Registering a name again replaces the field, and the earlier one gets no more messages.
void HazelnutStepBody::registerField(const QString& name, HazelnutStepField* field) { fields_[name] = field; }

// Goes through every registered field, not only those with errors, so a message that no longer
// applies is cleared. With two errors for one name, the later one is shown.
void HazelnutStepBody::showFieldErrors() {
    for (const auto& [name, field] : fields_) {
        std::optional<QString> message;
        for (const HazelnutFieldError& error : wizard_.fieldErrors()) {
            if (error.field == name) message = error.message;
        }
        field->setError(message);
    }
}

}  // namespace korvala
