/*
 * Turns one MixtureCalculationResult into labels, a stacked bar, a list of item rows and two
 * optional blocks for packs and costs. The constructor builds the fixed parts once; render() then
 * fills them, shows or hides them and adds item rows when there are too few. Whether the ratios
 * balance is remembered between renders, so a palette change can restyle the card without a new
 * result. shownLines() reads the text back from the widgets, so it follows what render() last left
 * unhidden.
 */
#include "presentation/widgets/calculators/mixture_summary_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/utils/calculator_numbers.h"
#include "presentation/controllers/mixture_calculator_notifier.h"
#include "presentation/widgets/calculators/calculator_breakdown_row.h"
#include "presentation/widgets/calculators/calculator_metric_row.h"
#include "presentation/widgets/calculators/calculator_section_card.h"
#include "presentation/widgets/calculators/stacked_ratio_bar.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

using calculator::formatGrams;
using calculator::formatPercent;

// The item, pack and batch costs all pass through here, so they share one format.
QString money(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

QFrame* line(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setProperty("posRole", QStringLiteral("divider"));
    return divider;
}

}  // namespace

// The fixed widgets are created here and reused by each render(). applyColors() dereferences both
// boxes and their labels, so it can run only after they exist.
MixtureSummaryCard::MixtureSummaryCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mixtureSummaryCard"));
    auto* card = new CalculatorSectionCard(QStringLiteral("Özet"), PosFixedColors::brandGreen, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    QVBoxLayout* body = card->body();

    totalBox_ = new QFrame(card);
    QFrame* totalBox = totalBox_;
    // packBlock_ carries the same object name, so one style rule in applyColors() fits both boxes.
    totalBox->setObjectName(QStringLiteral("mixtureBox"));
    auto* totalLayout = new QHBoxLayout(totalBox);
    totalLayout->setContentsMargins(12, 10, 12, 10);
    auto* totalColumn = new QVBoxLayout;
    caption_ = new QLabel(QStringLiteral("TOPLAM PARTİ"), totalBox);
    caption_->setObjectName(QStringLiteral("mixtureCaption"));
    total_ = new QLabel(totalBox);
    total_->setObjectName(QStringLiteral("mixtureTotal"));
    totalColumn->addWidget(caption_);
    totalColumn->addWidget(total_);
    totalLayout->addLayout(totalColumn, 1);
    ratioSum_ = new QLabel(totalBox);
    ratioSum_->setObjectName(QStringLiteral("mixtureRatioSum"));
    totalLayout->addWidget(ratioSum_, 0, Qt::AlignRight | Qt::AlignVCenter);
    body->addWidget(totalBox);

    bar_ = new StackedRatioBar(12, card);
    body->addWidget(bar_);
    // Stays empty until render() adds the item rows; its place here fixes them between the bar and
    // the pack block.
    itemsLayout_ = new QVBoxLayout;
    itemsLayout_->setSpacing(4);
    body->addLayout(itemsLayout_);

    packBlock_ = new QFrame(card);
    packBlock_->setObjectName(QStringLiteral("mixtureBox"));
    auto* packLayout = new QVBoxLayout(packBlock_);
    packLayout->setContentsMargins(12, 10, 12, 10);
    packCaption_ = new QLabel(packBlock_);
    packCaption_->setObjectName(QStringLiteral("mixtureCaption"));
    packCount_ = new CalculatorMetricRow(QStringLiteral("Çıkacak Adet"), QString(), true, packBlock_);
    leftover_ = new CalculatorMetricRow(QStringLiteral("Artan"), QString(), false, packBlock_);
    packCost_ = new CalculatorMetricRow(QStringLiteral("Birim Maliyet"), QString(), true, packBlock_);
    for (QWidget* widget : std::initializer_list<QWidget*>{packCaption_, packCount_, leftover_, packCost_}) packLayout->addWidget(widget);
    body->addWidget(packBlock_);

    costBlock_ = new QWidget(card);
    auto* costLayout = new QVBoxLayout(costBlock_);
    costLayout->setContentsMargins(0, 0, 0, 0);
    costLayout->addWidget(line(costBlock_));
    costPerKg_ = new CalculatorMetricRow(QStringLiteral("1 kg Karışım Maliyeti"), QString(), true, costBlock_);
    totalCost_ = new CalculatorMetricRow(QStringLiteral("Toplam Parti Maliyeti"), QString(), true, costBlock_);
    costLayout->addWidget(costPerKg_);
    costLayout->addWidget(totalCost_);
    body->addWidget(costBlock_);

    auto* buttons = new QHBoxLayout;
    reset_ = new QPushButton(QStringLiteral("\u21BA  Sıfırla"), card);
    reset_->setObjectName(QStringLiteral("mixtureReset"));
    reset_->setProperty("posRole", QStringLiteral("dialogCancel"));
    copy_ = new QPushButton(QStringLiteral("Özeti Kopyala"), card);
    copy_->setObjectName(QStringLiteral("mixtureCopy"));
    copy_->setProperty("posRole", QStringLiteral("dialogConfirm"));
    for (QPushButton* button : {reset_, copy_}) {
        button->setFixedHeight(46);
        // Inside a dialog, push buttons are auto-default unless told otherwise, and Enter could
        // then trigger a reset or a copy.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }
    // Stretch 1 to 2: of 300 px shared by the buttons, reset gets about 100 and copy about 200.
    buttons->addWidget(reset_, 1);
    buttons->addWidget(copy_, 2);
    body->addSpacing(4);
    body->addLayout(buttons);
    connect(reset_, &QPushButton::clicked, this, &MixtureSummaryCard::resetRequested);
    connect(copy_, &QPushButton::clicked, this, &MixtureSummaryCard::copyRequested);
    applyColors();
}

void MixtureSummaryCard::render(const MixtureCalculationResult& r) {
    total_->setText(calculator::formatWeightSmart(r.totalGrams));
    ratioSum_->setText(formatPercent(r.ratioSum));
    // Kept as a member because applyColors() also runs on palette changes, when no result is at
    // hand.
    isBalanced_ = r.isBalanced;
    const std::vector<QColor>& colors = MixtureCalculatorNotifier::rowColors();
    std::vector<StackedRatioSegment> segments;
    // The rows form a pool that grows but never shrinks. After five items and then three, rows 3
    // and 4 are hidden and wait to be reused.
    while (items_.size() < r.items.size()) {
        items_.push_back(new CalculatorBreakdownRow(this));
        itemsLayout_->addWidget(items_.back());
    }
    // Runs over the pool, not over the result, so that surplus rows from an earlier, longer recipe
    // get hidden.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i]->setVisible(i < r.items.size());
        if (i >= r.items.size()) continue;
        const MixtureIngredientResult& item = r.items[i];
        // Colours repeat when items outnumber them: with six colours, item 7 gets index 1. The
        // list must not be empty, since the remainder by zero is undefined.
        const QColor color = colors[i % colors.size()];
        // The segment takes the same colour as its row, which ties bar and list together. The bar
        // uses sharePercent, while the row label shows ratioPercent.
        segments.push_back({item.sharePercent, color});
        // Grams choose the unit: 999 g is shown in grams, and from 1000 g on the text is made from
        // item.kg.
        const QString weight = item.grams >= 1000 ? NumberFormatting::toTurkishQuantity(item.kg, 3) + QStringLiteral(" kg")
                                                  : NumberFormatting::toTurkishQuantity(item.grams, 1) + QStringLiteral(" g");
        // Needs both a costed batch and a cost on this item. An item without one gets an empty
        // string, which also selects the narrower value column and leaves out the separator.
        const QString cost = r.hasCost && item.cost ? money(*item.cost) : QString();
        items_[i]->setValueColumnWidth(cost.isEmpty() ? 96 : 190);
        items_[i]->setContent(color, item.name + QStringLiteral(" (%") + NumberFormatting::toTurkishQuantity(item.ratioPercent, 2) + QStringLiteral(")"),
                              QString(), cost.isEmpty() ? weight : weight + QStringLiteral(" · ") + cost);
    }
    bar_->setSegments(std::move(segments));
    // A pack size of zero is treated like none. The optional is tested first, so it is never read
    // while empty.
    const bool hasPack = r.packSizeGrams && *r.packSizeGrams > 0;
    packBlock_->setVisible(hasPack);
    if (hasPack) {
        packCaption_->setText(QStringLiteral("Paketleme (") + formatGrams(*r.packSizeGrams) + QStringLiteral(")"));
        packCount_->setValue(QString::number(r.packCount) + QStringLiteral(" adet"));
        // A remainder of 0.1 g or less is not shown: 0.05 g hides the row, 0.3 g shows it.
        leftover_->setVisible(r.leftoverGrams > 0.1);
        leftover_->setValue(formatGrams(r.leftoverGrams));
        packCost_->setVisible(r.hasCost && r.costPerPack.has_value());
        // Without a pack cost the old text remains, but the line above has hidden the row, so it
        // is not seen.
        if (r.costPerPack) packCost_->setValue(money(*r.costPerPack));
    }
    costBlock_->setVisible(r.hasCost);
    // Both values are written even when the block is hidden, so nothing stale shows when costs
    // return.
    costPerKg_->setValue(money(r.costPerKg));
    totalCost_->setValue(money(r.totalCost));
    // The ratio sum's colour depends on isBalanced_, which may have just changed.
    applyColors();
}

void MixtureSummaryCard::applyColors() {
    // Each on its own widget: a sheet on the card would reach every row inside it.
    const PosColorPalette& colors = posColors(this);
    for (QWidget* frame : {totalBox_, packBlock_}) {
        // QLabel derives from QFrame, so without the object name in the selector the labels inside
        // would get a background and border too.
        setStyleSheetIfChanged(*frame, QStringLiteral("QFrame#mixtureBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                           .arg(colors.mutedSurface.name(), colors.border.name()));
    }
    for (QLabel* caption : {caption_, packCaption_}) {
        setStyleSheetIfChanged(*caption, QStringLiteral("QLabel { color: %1; font-weight: 700; font-size: 8.5pt; }").arg(colors.textSecondary.name()));
    }
    setStyleSheetIfChanged(*total_, QStringLiteral("QLabel { color: %1; font-weight: 800; font-size: 22pt; }").arg(colors.textPrimary.name()));
    // The balance comes from the result and is not compared with 100 again here, so the colour
    // cannot disagree with the calculation.
    setStyleSheetIfChanged(*ratioSum_, QStringLiteral("QLabel { color: %1; font-weight: 700; font-size: 13pt; }")
                                           .arg((isBalanced_ ? colors.textPrimary : colors.warning.text).name()));
}

void MixtureSummaryCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColors();
}

// Lines follow the order on screen: items, packs, costs. Each has three fields split by bars, and
// metric rows leave the middle one empty, as in "Artan||" followed by the value. The batch total
// and ratio sum are not included.
QStringList MixtureSummaryCard::shownLines() const {
    QStringList lines;
    for (const CalculatorBreakdownRow* row : items_) {
        if (!row->isHidden()) lines << row->label() + QLatin1Char('|') + row->percentText() + QLatin1Char('|') + row->valueText();
    }
    // isHidden() tells only a widget's own state, not its parent's. The rows of a hidden block may
    // still count as shown, so the block is checked first.
    if (!packBlock_->isHidden()) {
        for (const CalculatorMetricRow* row : {packCount_, leftover_, packCost_}) {
            if (!row->isHidden()) lines << row->label() + QStringLiteral("||") + row->value();
        }
    }
    if (!costBlock_->isHidden()) {
        // render() hides these two only together with their block, so they need no check of their
        // own.
        for (const CalculatorMetricRow* row : {costPerKg_, totalCost_}) lines << row->label() + QStringLiteral("||") + row->value();
    }
    return lines;
}

}  // namespace korvala
