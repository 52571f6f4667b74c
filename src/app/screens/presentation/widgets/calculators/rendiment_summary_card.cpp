/*
 * Shows one analysis result as a net figure with its grade, a ratio bar, a breakdown by weight and
 * a block for price and delivery. The constructor creates the full set of rows once, and render
 * then fills them and hides those that do not apply, so nothing is created or deleted later.
 * render keeps a copy of the result in shown_, from which applyColors picks the grade's colors and
 * a theme change draws the card again. The buttons only emit signals; acting on them is left to
 * the owner.
 */
#include "presentation/widgets/calculators/rendiment_summary_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/utils/calculator_numbers.h"
#include "presentation/controllers/rendiment_calculator_notifier.h"
#include "presentation/widgets/calculators/calculator_breakdown_row.h"
#include "presentation/widgets/calculators/calculator_colors.h"
#include "presentation/widgets/calculators/calculator_metric_row.h"
#include "presentation/widgets/calculators/calculator_section_card.h"
#include "presentation/widgets/calculators/stacked_ratio_bar.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

using calculator::formatGrams;
using calculator::formatPercent;

// Each color marks both a bar segment and the breakdown row of the same part, which makes the rows
// the bar's legend. The shell's color comes from the theme instead and is looked up in render.
const QColor kSound(0x11875D);
const QColor kWrinkled(0xE8BD3F);
const QColor kRotten(0xDC2626);
const QColor kWaste(0xF97316);

// These are indexes into priceRows_ and follow the order of priceLabels in the constructor, which
// is also the order on screen. A new entry has to go into both lists at the same position.
enum PriceRow { effective, point, netDelivery, netKernel, shell, moistureLoss, amount };

QString quantity(double value, int digits) { return NumberFormatting::toTurkishQuantity(value, digits); }
QString rendimentMoney(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// The switch names each tone and has no default, so compilers can warn when a tone is added. The
// return after it covers a value outside the enumeration.
QColor toneColor(const QWidget* context, CalculatorTone tone) {
    switch (tone) {
        case CalculatorTone::green: return calculatorGreen(context);
        case CalculatorTone::amber: return calculatorAmberText(context);
        case CalculatorTone::red: return calculatorRedText(context);
        case CalculatorTone::neutral: return posColors(context).textPrimary;
    }
    return posColors(context).textPrimary;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("posRole", QStringLiteral("divider"));
    return line;
}

// Setting the layout moves the widgets in it to this frame, although they were created with the
// card as parent. The object name is what the style sheet in applyColors selects by.
QFrame* box(QWidget* parent, QLayout* layout) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("rendimentBox"));
    frame->setLayout(layout);
    layout->setContentsMargins(12, 10, 12, 12);
    return frame;
}

}  // namespace

RendimentSummaryCard::RendimentSummaryCard(QWidget* parent)
    : QWidget(parent), card_(new CalculatorSectionCard(QStringLiteral("Sonuç"), PosFixedColors::brandGreen, this)) {
    setObjectName(QStringLiteral("rendimentSummaryCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card_);
    QVBoxLayout* body = card_->body();

    error_ = new QLabel(card_);
    error_->setObjectName(QStringLiteral("rendimentError"));
    error_->setWordWrap(true);
    body->addWidget(error_);

    auto* netLayout = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    caption_ = new QLabel(QStringLiteral("NET RANDIMAN"), card_);
    caption_->setObjectName(QStringLiteral("rendimentCaption"));
    grade_ = new QLabel(card_);
    grade_->setObjectName(QStringLiteral("rendimentGrade"));
    head->addWidget(caption_, 1);
    head->addWidget(grade_);
    netLayout->addLayout(head);
    auto* figures = new QHBoxLayout;
    net_ = new QLabel(card_);
    net_->setObjectName(QStringLiteral("rendimentNet"));
    gross_ = new QLabel(card_);
    gross_->setObjectName(QStringLiteral("rendimentGross"));
    figures->addWidget(net_);
    figures->addWidget(gross_, 1, Qt::AlignBottom);
    netLayout->addLayout(figures);
    // Kept in boxes_ as well, because applyColors gives both frames their background and border.
    boxes_.push_back(box(card_, netLayout));
    body->addWidget(boxes_.back());

    auto* splitLayout = new QVBoxLayout;
    auto* ratios = new QHBoxLayout;
    kernelRatio_ = new QLabel(card_);
    kernelRatio_->setObjectName(QStringLiteral("rendimentKernelRatio"));
    shellRatio_ = new QLabel(card_);
    shellRatio_->setObjectName(QStringLiteral("rendimentShellRatio"));
    ratios->addWidget(kernelRatio_, 1);
    ratios->addWidget(shellRatio_);
    splitLayout->addLayout(ratios);
    bar_ = new StackedRatioBar(10, card_);
    splitLayout->addWidget(bar_);
    boxes_.push_back(box(card_, splitLayout));
    body->addWidget(boxes_.back());

    // The loop variable is a reference to the pointer, so the new row lands in the array itself.
    // render addresses the rows by position: sound, wrinkled, rotten, waste, shell.
    for (CalculatorBreakdownRow*& row : breakdown_) {
        row = new CalculatorBreakdownRow(card_);
        body->addWidget(row);
    }
    body->addWidget(divider(card_));
    effectiveKernel_ = new CalculatorMetricRow(QStringLiteral("Randımana Esas İç"), QString(), true, card_);
    body->addWidget(effectiveKernel_);

    // Holds its own divider, so hiding this one widget removes the line together with the price
    // rows.
    priceBlock_ = new QWidget(card_);
    auto* priceLayout = new QVBoxLayout(priceBlock_);
    priceLayout->setContentsMargins(0, 0, 0, 0);
    priceLayout->addWidget(divider(priceBlock_));
    const std::array<std::pair<const char*, bool>, 7> priceLabels{{{"Efektif Alım Fiyatı", true},
                                                                     {"+1 Randıman Farkı", false},
                                                                     {"Nem Düşülmüş Net Ağırlık", false},
                                                                     {"Tahmini Net İç Çıktısı", false},
                                                                     {"Tahmini Kabuk Çıktısı", false},
                                                                     {"Fazla Nem Kaybı", false},
                                                                     {"Tahmini Teslimat Tutarı", true}}};
    for (std::size_t i = 0; i < priceRows_.size(); ++i) {
        priceRows_[i] = new CalculatorMetricRow(QString::fromUtf8(priceLabels[i].first), QString(), priceLabels[i].second, priceBlock_);
        priceLayout->addWidget(priceRows_[i]);
    }
    body->addWidget(priceBlock_);

    auto* buttons = new QHBoxLayout;
    clear_ = new QPushButton(QStringLiteral("Temizle"), card_);
    clear_->setObjectName(QStringLiteral("rendimentClear"));
    clear_->setProperty("posRole", QStringLiteral("dialogCancel"));
    copy_ = new QPushButton(QStringLiteral("Özeti Kopyala"), card_);
    copy_->setObjectName(QStringLiteral("rendimentCopy"));
    copy_->setProperty("posRole", QStringLiteral("dialogConfirm"));
    for (QPushButton* button : {clear_, copy_}) {
        button->setFixedHeight(46);
        // Without this, Enter pressed inside a dialog could trigger one of these buttons.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }
    // The stretch factors give the copy button about twice the width of the clear button.
    buttons->addWidget(clear_, 1);
    buttons->addWidget(copy_, 2);
    body->addSpacing(4);
    body->addLayout(buttons);
    connect(clear_, &QPushButton::clicked, this, &RendimentSummaryCard::clearRequested);
    connect(copy_, &QPushButton::clicked, this, &RendimentSummaryCard::copyRequested);
    // An empty result puts the card in a defined state before its owner supplies one. This has to
    // stay at the end, as render touches each widget created above.
    render(RendimentResult{});
}

// Fills the card from one result. Texts are also set on some rows that end up hidden, which is
// harmless because visibility is decided separately from content.
void RendimentSummaryCard::render(const RendimentResult& r) {
    // On a theme change r is shown_ itself, and the assignment then leaves it as it was.
    shown_ = r;
    // Both parts are needed: the message is dereferenced below, and an error without a message
    // shows no banner.
    const bool hasError = r.hasError && r.errorMessage;
    error_->setVisible(hasError);
    if (hasError) error_->setText(QStringLiteral("\u26A0  ") + *r.errorMessage);
    grade_->setText(rendimentGrade(r.netRendiment).text);
    net_->setText(quantity(r.netRendiment, 2));
    QString gross = QStringLiteral("Ham: ") + quantity(r.grossRendiment, 2);
    // The deduction is mentioned only when there is one: 0.75 adds a "Nem" part after the gross
    // figure, 0 adds nothing.
    if (r.moistureDeduction > 0) gross += QStringLiteral(" · Nem: -") + quantity(r.moistureDeduction, 2);
    gross_->setText(gross);
    kernelRatio_->setText(QStringLiteral("İç Oranı: ") + formatPercent(r.kernelRatioPercent));
    shellRatio_->setText(QStringLiteral("Kabuk Oranı: ") + formatPercent(r.shellRatioPercent));
    const QColor shellColor = posColors(this).textTertiary;
    // The segments follow the order of the breakdown rows. Parts whose row is hidden below are
    // still passed to the bar with their percentage.
    bar_->setSegments({{r.soundKernelPercent, kSound},
                       {r.wrinkledPercent, kWrinkled},
                       {r.rottenPercent, kRotten},
                       {r.wastePercent, kWaste},
                       {r.shellRatioPercent, shellColor}});

    const CalculatorToneText rotten = rottenLabel(r.rottenStatus);
    breakdown_[0]->setContent(kSound, QStringLiteral("Sağlam İç"), formatPercent(r.soundKernelPercent),
                              formatGrams(r.soundKernelGrams), calculatorGreen(this));
    // This row shows the grams credited to the kernel where its neighbours show a percentage,
    // since the wrinkled part counts by a chosen factor.
    breakdown_[1]->setContent(kWrinkled, QStringLiteral("Buruşuk"), QStringLiteral("Katkı: ") + formatGrams(r.wrinkledContributionGrams),
                              formatGrams(r.wrinkledGrams));
    breakdown_[2]->setContent(kRotten, QStringLiteral("Çürük (") + rotten.text + QStringLiteral(")"),
                              formatPercent(r.rottenPercent), formatGrams(r.rottenGrams), toneColor(this, rotten.tone));
    breakdown_[3]->setContent(kWaste, QStringLiteral("Fire"), formatPercent(r.wastePercent), formatGrams(r.wasteGrams));
    breakdown_[4]->setContent(shellColor, QStringLiteral("Kabuk"), formatPercent(r.shellRatioPercent), formatGrams(r.shellGrams));
    // The small limit keeps rounding leftovers from showing a row: 0.0005 g stays hidden, 0.01 g
    // appears. The sound kernel and shell rows have no such test and remain even at zero.
    breakdown_[1]->setVisible(r.wrinkledGrams > 0.001);
    breakdown_[2]->setVisible(r.rottenGrams > 0.001);
    breakdown_[3]->setVisible(r.wasteGrams > 0.001);
    effectiveKernel_->setValue(formatGrams(r.effectiveKernelGrams));

    const QColor green = calculatorGreen(this);
    const auto kg = [](double value) { return quantity(value, 2) + QStringLiteral(" kg"); };
    const bool hasDelivery = r.netDeliveryKg > 0;
    // Either half is enough to show the block. A price without a delivery leaves the kilogram rows
    // hidden, and a delivery without a price shows them without the price rows.
    priceBlock_->setVisible(r.effectivePricePerKg || hasDelivery);
    priceRows_[effective]->setVisible(r.effectivePricePerKg.has_value());
    // The difference per point is shown only next to an effective price, even if the result
    // carries it alone.
    priceRows_[point]->setVisible(r.effectivePricePerKg.has_value() && r.pricePerRendimentPoint.has_value());
    if (r.effectivePricePerKg) priceRows_[effective]->setValue(rendimentMoney(*r.effectivePricePerKg) + QStringLiteral("/kg"), green);
    if (r.pricePerRendimentPoint) priceRows_[point]->setValue(rendimentMoney(*r.pricePerRendimentPoint) + QStringLiteral("/kg"));
    for (const PriceRow row : {netDelivery, netKernel, shell}) priceRows_[row]->setVisible(hasDelivery);
    priceRows_[netDelivery]->setValue(kg(r.netDeliveryKg));
    priceRows_[netKernel]->setValue(kg(r.estimatedNetKernelKg), green);
    priceRows_[shell]->setValue(kg(r.estimatedShellKg));
    // Needs a delivery as well as a loss above zero, so a dry delivery does not get a line reading
    // minus zero.
    priceRows_[moistureLoss]->setVisible(hasDelivery && r.moistureLossKg > 0);
    priceRows_[moistureLoss]->setValue(QStringLiteral("-") + kg(r.moistureLossKg), calculatorRedText(this));
    priceRows_[amount]->setVisible(r.estimatedDeliveryAmount.has_value());
    if (r.estimatedDeliveryAmount) priceRows_[amount]->setValue(rendimentMoney(*r.estimatedDeliveryAmount), green);
    // Comes after shown_ is stored, because the grade's colors are worked out from it.
    applyColors();
}

void RendimentSummaryCard::applyColors() {
    // Each on its own widget: a sheet on the card would reach every row inside it.
    const PosColorPalette& colors = posColors(this);
    // The grade is derived again from the net figure, so its badge color and the text set in
    // render come from the same value.
    const CalculatorToneText grade = rendimentGrade(shown_.netRendiment);
    const PosColorPalette::Tone& tone = grade.tone == CalculatorTone::green   ? colors.success
                                        : grade.tone == CalculatorTone::amber ? colors.warning
                                                                              : colors.danger;
    const QString muted = colors.textSecondary.name();
    for (QWidget* frame : boxes_) {
        // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule
        // would draw a border around each label in the box too.
        setStyleSheetIfChanged(*frame, QStringLiteral("QFrame#rendimentBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                           .arg(colors.mutedSurface.name(), colors.border.name()));
    }
    setStyleSheetIfChanged(*error_, QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 10px 12px; font-weight: 600; }")
                                        .arg(colors.danger.tint.name(), calculatorRedText(this).name()));
    setStyleSheetIfChanged(*caption_, QStringLiteral("QLabel { color: %1; font-weight: 700; font-size: 8.5pt; }").arg(muted));
    setStyleSheetIfChanged(*grade_, QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-weight: 700; font-size: 8.5pt; }")
                                        .arg(tone.tint.name(), toneColor(this, grade.tone).name()));
    setStyleSheetIfChanged(*net_, QStringLiteral("QLabel { color: %1; font-weight: 800; font-size: 24pt; }").arg(colors.textPrimary.name()));
    setStyleSheetIfChanged(*gross_, QStringLiteral("QLabel { color: %1; padding-bottom: 6px; }").arg(muted));
    setStyleSheetIfChanged(*kernelRatio_, QStringLiteral("QLabel { color: %1; font-weight: 700; }").arg(calculatorGreen(this).name()));
    setStyleSheetIfChanged(*shellRatio_, QStringLiteral("QLabel { color: %1; font-weight: 700; }").arg(muted));
}

void RendimentSummaryCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A full render rather than applyColors alone, since the bar segments and row values receive
    // their theme colors there.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) render(shown_);
}

// Reads the texts back from the widgets, in screen order. A metric row has no percentage, so its
// two separators stand together, as in "Randımana Esas İç||" followed by the value.
QStringList RendimentSummaryCard::shownLines() const {
    QStringList lines;
    for (const CalculatorBreakdownRow* row : breakdown_) {
        // isHidden looks at the row's own flag, whereas isVisible would be false for each row
        // while the window is not on screen.
        if (!row->isHidden()) lines << row->label() + QLatin1Char('|') + row->percentText() + QLatin1Char('|') + row->valueText();
    }
    lines << effectiveKernel_->label() + QStringLiteral("||") + effectiveKernel_->value();
    // Rows inside a hidden block need not be hidden themselves, so the block has to be asked
    // first.
    if (!priceBlock_->isHidden()) {
        for (const CalculatorMetricRow* row : priceRows_) {
            if (!row->isHidden()) lines << row->label() + QStringLiteral("||") + row->value();
        }
    }
    return lines;
}

}  // namespace korvala
