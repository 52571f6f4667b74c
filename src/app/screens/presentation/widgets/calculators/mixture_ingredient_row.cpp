/*
 * Lays out and paints one editable row that keeps no recipe data beyond its id and colour. What
 * the user types leaves through signals, and values come back in through render(). The same five
 * child widgets serve both layouts: resizeEvent() picks one by width and place() moves the widgets
 * between grid cells. Colours are applied to the children by applyColors() and to the row's own
 * surface by paintEvent().
 */
#include "presentation/widgets/calculators/mixture_ingredient_row.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/calculators/calculator_colors.h"
#include "presentation/widgets/calculators/calculator_number_field.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

// Width of the colour strip in pixels. Both the left margin and the painting use it, so the
// content moves along if it changes.
constexpr int kStrip = 4;

}  // namespace

// The children are created with the row as parent, so Qt deletes them with it. place() and
// applyColors() come last because they use the children set up above.
MixtureIngredientRow::MixtureIngredientRow(const QString& rowId, QColor color, QWidget* parent)
    : QFrame(parent),
      rowId_(rowId),
      color_(color),
      grid_(new QGridLayout(this)),
      name_(new QLineEdit(this)),
      ratio_(new CalculatorNumberField({QStringLiteral("Oran"), QStringLiteral("%"), true}, this)),
      weight_(new QLabel(this)),
      remove_(new QToolButton(this)),
      price_(new CalculatorNumberField({QStringLiteral("Birim Fiyat"), QStringLiteral("₺/kg"), true}, this)) {
    setObjectName(QStringLiteral("mixtureIngredientRow"));
    name_->setObjectName(QStringLiteral("mixtureRowName"));
    name_->setPlaceholderText(QStringLiteral("Malzeme Adı"));
    name_->setAccessibleName(QStringLiteral("Malzeme Adı"));
    name_->setMinimumHeight(46);
    ratio_->setObjectName(QStringLiteral("mixtureRowRatio"));
    ratio_->setMinimumWidth(96);
    price_->setObjectName(QStringLiteral("mixtureRowPrice"));
    price_->setFixedWidth(180);
    weight_->setObjectName(QStringLiteral("mixtureRowWeight"));
    weight_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    weight_->setMinimumWidth(72);
    remove_->setObjectName(QStringLiteral("mixtureRowRemove"));
    remove_->setText(QStringLiteral("\u2715"));
    remove_->setToolTip(QStringLiteral("Sil"));
    remove_->setAccessibleName(QStringLiteral("Sil"));
    // Takes focus by Tab and by click, which the tab order below and the :focus border rely on.
    remove_->setFocusPolicy(Qt::StrongFocus);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setFixedSize(36, 36);
    // The left margin is 4 + 10 = 14. The strip is painted from x = 6 to 10, which leaves 4 px
    // before the name.
    grid_->setContentsMargins(kStrip + 10, 8, 8, 8);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    // Each call continues from the widget that ended the one before, giving name, ratio, delete,
    // price. place() does not touch this chain, so the order is the same in both layouts.
    setTabOrder(name_, ratio_);
    setTabOrder(ratio_, remove_);
    setTabOrder(remove_, price_);
    // textEdited fires for typing but not for setText(), so render() does not send a name back as
    // an edit.
    connect(name_, &QLineEdit::textEdited, this, &MixtureIngredientRow::nameEdited);
    connect(ratio_, &CalculatorNumberField::edited, this, &MixtureIngredientRow::ratioEdited);
    connect(price_, &CalculatorNumberField::edited, this, &MixtureIngredientRow::costEdited);
    connect(remove_, &QToolButton::clicked, this, &MixtureIngredientRow::removeRequested);
    // Needed even though isTwoLines_ already starts as false: resizeEvent() calls place() only on
    // a change, so a row that starts wide would otherwise never get its widgets into the grid.
    place(false);
    applyColors();
}

void MixtureIngredientRow::place(bool isTwoLines) {
    isTwoLines_ = isTwoLines;
    // Each widget leaves its old cell before it is added again. removeWidget() does not delete it
    // or change its parent.
    for (QWidget* widget : std::initializer_list<QWidget*>{name_, ratio_, weight_, remove_, price_}) grid_->removeWidget(widget);
    // Stretch belongs to the grid's columns and outlives the widgets in them, so it is cleared for
    // all four columns.
    for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, 0);
    // The narrow form uses three columns: name and delete on top, ratio and weight below, and the
    // price under both when it is shown.
    if (isTwoLines) {
        grid_->addWidget(name_, 0, 0, 1, 2);
        grid_->addWidget(remove_, 0, 2);
        grid_->addWidget(ratio_, 1, 0);
        grid_->addWidget(weight_, 1, 1, 1, 2);
        grid_->addWidget(price_, 2, 0, 1, 3, Qt::AlignLeft);
        grid_->setColumnStretch(0, 1);
    } else {
        grid_->addWidget(name_, 0, 0);
        grid_->addWidget(ratio_, 0, 1);
        grid_->addWidget(weight_, 0, 2);
        grid_->addWidget(remove_, 0, 3);
        grid_->addWidget(price_, 1, 0, 1, 4, Qt::AlignLeft);
        grid_->setColumnStretch(0, 1);
    }
}

void MixtureIngredientRow::render(const QString& name, const QString& ratio, const QString& cost, const QString& weight,
                                  bool showPrice, bool canRemove) {
    // setText() moves the cursor to the end, so writing back an unchanged name would disturb
    // someone typing in the middle of it.
    if (name_->text() != name) name_->setText(name);
    ratio_->showText(ratio);
    price_->showText(cost);
    weight_->setText(weight);
    weight_->setToolTip(weight);
    // The price text is set even while the field is hidden, so it is current when costs are turned
    // on.
    price_->setVisible(showPrice);
    remove_->setEnabled(canRemove);
}

void MixtureIngredientRow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The limit itself counts as wide: 339 px gives two lines, 340 px gives one. The grid is
    // rebuilt only when the limit is crossed, not on every resize.
    const bool isTwoLines = event->size().width() < kOneLineFrom;
    if (isTwoLines != isTwoLines_) place(isTwoLines);
}

void MixtureIngredientRow::applyColors() {
    // On the two children, not the row: a sheet on the row would reach its fields too.
    const PosColorPalette& colors = posColors(this);
    setStyleSheetIfChanged(*weight_, QStringLiteral("QLabel { color: %1; font-weight: 700; }").arg(colors.textPrimary.name()));
    // The transparent border reserves the pixel that the focus border later fills, so the cross
    // does not shift when focus arrives.
    setStyleSheetIfChanged(*remove_, QStringLiteral("QToolButton { color: %1; background: transparent; border: 1px solid transparent; border-radius: 8px; font-weight: 700; }"
                                                    "QToolButton:focus { border: 1px solid %1; }"
                                                    "QToolButton:disabled { color: %2; }")
                                         .arg(calculatorRedText(this).name(), colors.textTertiary.name()));
}

void MixtureIngredientRow::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColors();
}

// Replaces QFrame's painting altogether, so a frame style set on the row would not be drawn.
void MixtureIngredientRow::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.mutedSurface);
    // The half-pixel inset centres the 1 px pen inside the widget's edge pixels; without it half
    // of the line would fall outside.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    // The strip stops 10 px short of the top and bottom: in a row 62 px high it is 42 px tall.
    painter.drawRoundedRect(QRectF(6, 10, kStrip, height() - 20), 2, 2);
}

}  // namespace korvala
