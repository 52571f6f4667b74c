/*
 * Builds the deduction panel once and refills it at every show() from a MustahsilDeductionView
 * worked out of the given figures. The constructor lays out the badge, two rows of chips without
 * text, a divider and the summary; show() stores the inputs, then sets texts, colours and
 * selection. The click handler changes no chip itself: it reports the chip's rate through the
 * stored callback, and the selection set here follows at the next show().
 */
#include "presentation/widgets/hazelnut/mustahsil_deduction_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"
#include "presentation/widgets/pos_flow_layout.h"

namespace korvala {

MustahsilDeductionSelector::MustahsilDeductionSelector(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("mustahsilDeductionSelector"));
    const PosColorPalette& colors = posColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Müstahsil Kesintileri (Stopaj & Borsa)"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(colors.textPrimary.name()));
    title->setWordWrap(true);
    taxBadge_ = new QLabel(this);
    taxBadge_->setObjectName(QStringLiteral("mustahsilTaxBadge"));
    header->addWidget(title, 1);
    header->addWidget(taxBadge_);
    column->addLayout(header);
    // Builds a caption with its row of chips, once per kind of rate. It captures by reference and
    // so serves the constructor alone; the click handlers it makes outlive it and take the index
    // and the kind by value.
    const auto chipRow = [&](const QString& label, std::vector<CalculatorChoiceChip*>& chips, bool isWithholding) {
        auto* caption = new QLabel(label, this);
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
        column->addWidget(caption);
        auto* holder = new QWidget(this);
        auto* flow = new PosFlowLayout(holder, 6);
        for (int i = 0; i < 3; ++i) {
            auto* chip = new CalculatorChoiceChip(QString(), false, holder);
            flow->addWidget(chip);
            chips.push_back(chip);
            connect(chip, &QAbstractButton::clicked, this, [this, i, isWithholding] {
                // The view is worked out again from the stored inputs, so a chip's position leads
                // to the value behind its label: the second withholding chip has i = 1 and reports
                // withholdingChips[1].value.
                const MustahsilDeductionView view =
                    MustahsilDeductionView::of(inputs_.grossAmount, inputs_.withholdingRate, inputs_.exchangeFeeRate, inputs_.taxNumber);
                // An empty callback is passed over, which also covers a click before the first
                // show().
                if (isWithholding && inputs_.onWithholdingRate) inputs_.onWithholdingRate(view.withholdingChips[std::size_t(i)].value);
                if (!isWithholding && inputs_.onExchangeFeeRate) inputs_.onExchangeFeeRate(view.exchangeFeeChips[std::size_t(i)].value);
            });
        }
        column->addWidget(holder);
    };
    chipRow(QStringLiteral("Stopaj Oranı:"), withholding_, true);
    chipRow(QStringLiteral("Borsa Tescil Ücreti:"), exchangeFee_, false);
    divider_ = new QFrame(this);
    divider_->setFixedHeight(1);
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(colors.divider.name()));
    column->addWidget(divider_);
    summary_ = new HazelnutFigureRows(this);
    column->addWidget(summary_);
}

void MustahsilDeductionSelector::show(Inputs inputs) {
    // Stored first, because the click handlers read inputs_ long after this call has ended.
    inputs_ = std::move(inputs);
    const MustahsilDeductionView view =
        MustahsilDeductionView::of(inputs_.grossAmount, inputs_.withholdingRate, inputs_.exchangeFeeRate, inputs_.taxNumber);
    const PosColorPalette& colors = posColors(this);
    const PosColorPalette::Tone& tone = view.isTaxMissing ? colors.warning : colors.success;
    taxBadge_->setText(view.taxBadge);
    setStyleSheetIfChanged(taxBadge_, QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-weight: 600;")
                                 .arg(tone.tint.name(), tone.text.name()));
    // One index serves both rows, which holds because the constructor gives them three chips
    // apiece.
    for (std::size_t i = 0; i < withholding_.size(); ++i) {
        withholding_[i]->setText(view.withholdingChips[i].label);
        withholding_[i]->setSelected(view.withholdingChips[i].isSelected);
        exchangeFee_[i]->setText(view.exchangeFeeChips[i].label);
        exchangeFee_[i]->setSelected(view.exchangeFeeChips[i].isSelected);
    }
    divider_->setVisible(!view.summary.empty());
    summary_->setVisible(!view.summary.empty());
    summary_->show(view.summary);
}

}  // namespace korvala
