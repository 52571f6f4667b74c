/*
 * Builds and redraws the page on which a cut is priced, and defines the shared decisionCard. The
 * constructor creates the widgets, registers the two input fields and then starts rendering. User
 * input goes out through edit, which changes the dialog state; render takes that state and writes
 * it back into the widgets, with hazelnut_cut_step working out the chips, the remaining line and
 * the summary. Scope chips are kept between renders and rebuilt when their escrow ids change.
 */
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/hazelnut/wizard/step_price_cut.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/hazelnut_cut_step_model.h"
#include "presentation/controllers/hazelnut_weighing_step_model.h"
#include "presentation/controllers/hazelnut_wizard_validators.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/hazelnut/mustahsil_deduction_selector.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/step_weighing.h"
#include "presentation/widgets/pos_flow_layout.h"

namespace korvala {

namespace {

namespace cutModel = hazelnut_cut_step;
namespace fields = hazelnut_wizard_fields;

}  // namespace

HazelnutChoiceCard* decisionCard(QWidget* parent, QColor colour, const QString& title, const QString& subtitle, bool isSelected,
                                 std::function<void()> onTap) {
    auto* card = new HazelnutChoiceCard(colour, HazelnutChoiceCard::Mark::check, parent);
    card->show(title, subtitle, isSelected);
    // The card is also the context of the connection, so the stored callback goes when the card is
    // destroyed. What onTap captures must live as long as the card; an empty onTap makes the tap
    // do nothing.
    QObject::connect(card, &QAbstractButton::clicked, card, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return card;
}

HazelnutPriceCutStep::HazelnutPriceCutStep(HazelnutWizardView& wizard, QWidget* parent)
    : HazelnutStepBody(wizard, QStringLiteral("hazelnutPriceCutStep"), parent) {
    // Decided once, from the state at construction. Where no bar is wanted modeBar_ stays null for
    // the life of the page, which is why render tests it before use.
    if (hazelnut_weighing_step::showsModeBar(state(), WizardStepKind::cutAmountPrice)) {
        modeBar_ = new HazelnutModeBar(wizard, this);
        page()->addWidget(modeBar_);
    }
    page()->addWidget(buildEmptyState());
    columns_ = new HazelnutSideBySide(cutModel::kSideBySideMinWidth, 12, 10, this);
    columns_->main()->addWidget(buildMain());
    columns_->side()->addWidget(buildSummary());
    page()->addWidget(columns_);
    page()->addStretch(1);
    // Both fields are created in buildMain, so registration has to come after it.
    registerField(fields::cutKg, cutKg_);
    registerField(fields::basePrice, price_->field());
    // render reads the widget pointers without null checks, apart from modeBar_, so rendering may
    // start only when the builders above have run.
    startRendering();
    setPrimaryField(price_->field());
}

QWidget* HazelnutPriceCutStep::buildEmptyState() {
    empty_ = new QWidget(this);
    auto* column = new QVBoxLayout(empty_);
    auto* text = new QLabel(QStringLiteral("Bu müşteride kesilebilecek açık emanet fındık bulunmuyor."), empty_);
    text->setObjectName(QStringLiteral("hazelnutCutEmpty"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(posColors(this).textSecondary.name()));
    column->addStretch(1);
    column->addWidget(text);
    column->addStretch(1);
    return empty_;
}

QWidget* HazelnutPriceCutStep::buildMain() {
    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    scope_ = new QWidget(main);
    auto* scopeColumn = new QVBoxLayout(scope_);
    scopeColumn->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Kesim Kapsamı:"), scope_);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    scopeColumn->addWidget(heading);
    scopeHolder_ = new QWidget(scope_);
    // The layout installs itself on the holder; renderScope fetches it back through
    // scopeHolder_->layout() to add chips.
    new PosFlowLayout(scopeHolder_, 6);
    scopeColumn->addWidget(scopeHolder_);
    column->addWidget(scope_);

    cutKg_ = new HazelnutStepField(QStringLiteral("Kesilecek Kilo (Kg) *"), QString(), QStringLiteral("kg"), main);
    cutKg_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The inner lambda borrows t by reference, which holds as long as edit applies the change
    // before it returns.
    cutKg_->onEdited = [this](const QString& t) { edit([&](HazelnutWizardDialogState& s) { s.cutKgText = t; }); };
    cutKg_->onEnter = [this] { goNextIfEnabled(); };
    column->addWidget(cutKg_);
    remaining_ = new QLabel(main);
    remaining_->setObjectName(QStringLiteral("hazelnutCutRemaining"));
    remaining_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(posColors(this).textSecondary.name()));
    column->addWidget(remaining_);
    auto* actions = new QHBoxLayout;
    all_ = new CalculatorChoiceChip(QStringLiteral("Tamamı"), false, main);
    half_ = new CalculatorChoiceChip(QStringLiteral("Yarısı"), false, main);
    // The two chips act as plain buttons: they fill in the share 1.0 or 0.5 of the cut weight, and
    // render does not mark either as selected.
    connect(all_, &QAbstractButton::clicked, this, [this] { edit([](HazelnutWizardDialogState& s) { cutModel::fillCutKg(s, 1.0); }); });
    connect(half_, &QAbstractButton::clicked, this, [this] { edit([](HazelnutWizardDialogState& s) { cutModel::fillCutKg(s, 0.5); }); });
    actions->addWidget(all_);
    actions->addWidget(half_);
    actions->addStretch(1);
    column->addLayout(actions);

    price_ = new HazelnutBasePriceInput(*this, main);
    column->addWidget(price_);

    deductions_ = new HazelnutCollapsible(QStringLiteral("Müstahsil Kesintileri (Stopaj & Borsa)"), main);
    // Holds no rates or amount yet; render hands it a full set of inputs.
    selector_ = new MustahsilDeductionSelector(deductions_);
    deductions_->body()->addWidget(selector_);
    column->addWidget(deductions_);
    return main;
}

QWidget* HazelnutPriceCutStep::buildSummary() {
    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    summary_ = new HazelnutLiveSummaryCard(QStringLiteral("Canlı Kesim Özeti"), QStringLiteral("hazelnutCutSummary"), side);
    column->addWidget(summary_);
    breakdown_ = new HazelnutCollapsible(QString(), side);
    breakdownRows_ = new HazelnutFigureRows(breakdown_);
    breakdown_->body()->addWidget(breakdownRows_);
    column->addWidget(breakdown_);
    return side;
}

// Syncs the scope chips with the state in two passes: the buttons are recreated if the list of ids
// differs from the last one, then label and selection are refreshed on whatever buttons exist.
// Picking another scope thus keeps the buttons, and with them the keyboard focus. No chips at all
// hides the whole block with its heading.
void HazelnutPriceCutStep::renderScope(const HazelnutWizardDialogState& s) {
    const std::vector<cutModel::ScopeChip> chips = cutModel::scopeChips(s);
    scope_->setVisible(!chips.empty());
    // An id may be nullopt, so a chip without an escrow counts in the comparison too. Going from
    // {nullopt, A, B} to {nullopt, A}, for example, is a change and rebuilds.
    std::vector<std::optional<QString>> ids;
    for (const cutModel::ScopeChip& chip : chips) ids.push_back(chip.escrowId);
    if (ids != scopeIds_) {
        scopeIds_ = ids;
        // A click on one of these chips can lead back here through edit and render, so they are
        // handed to discardLater instead of being deleted while their own signal may still be
        // running.
        for (CalculatorChoiceChip* chip : scopeChips_) discardLater(chip);
        scopeChips_.clear();
        for (const cutModel::ScopeChip& chip : chips) {
            auto* button = new CalculatorChoiceChip(chip.label, chip.isSelected, scopeHolder_);
            // Copied because the handler outlives the local chips vector.
            const std::optional<QString> id = chip.escrowId;
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { edit([&](HazelnutWizardDialogState& st) { cutModel::chooseScope(st, id); }); });
            scopeHolder_->layout()->addWidget(button);
            scopeChips_.push_back(button);
        }
    }
    // Indexing by chips is in range: scopeChips_ gets one button per id, and the ids were just
    // found or made equal.
    for (std::size_t i = 0; i < chips.size(); ++i) {
        scopeChips_[i]->setText(chips[i].label);
        scopeChips_[i]->setSelected(chips[i].isSelected);
    }
}

void HazelnutPriceCutStep::render(const HazelnutWizardDialogState& s) {
    if (modeBar_) modeBar_->render(s);
    const bool isEmpty = cutModel::isEmpty(s);
    empty_->setVisible(isEmpty);
    columns_->setVisible(!isEmpty);
    // With nothing to cut the columns are hidden, so their contents are left as they were until a
    // later state brings escrows.
    if (isEmpty) return;
    // The chips name the escrows; a keystroke changes none of them.
    if (!std::exchange(hasShownScope_, true) || s.customerEscrows != scopeShownFor_ || s.targetEscrow != targetShownFor_) {
        // The stored copies start out empty and could match the very first state. hasShownScope_
        // forces one pass regardless, so that scope_ gets its visibility set.
        scopeShownFor_ = s.customerEscrows;
        targetShownFor_ = s.targetEscrow;
        renderScope(s);
    }
    cutKg_->showText(s.cutKgText);
    remaining_->setText(cutModel::remainingLine(s));
    price_->render(s);
    deductions_->setTrailing(hazelnutDeductionRateLabel(s.withholdingRate, s.exchangeFeeRate));
    const cutModel::CutSummary summary = cutModel::cutSummary(s);
    MustahsilDeductionSelector::Inputs inputs;
    // The selector works from the same gross amount as the live summary, so the two cannot drift
    // apart.
    inputs.grossAmount = summary.grossAmount;
    inputs.withholdingRate = s.withholdingRate;
    inputs.exchangeFeeRate = s.exchangeFeeRate;
    // Without a chosen customer the selector gets no tax number rather than a read through an
    // empty optional.
    inputs.taxNumber = s.customer ? s.customer->taxNumber : std::nullopt;
    inputs.onWithholdingRate = [this](double rate) { edit([rate](HazelnutWizardDialogState& st) { st.withholdingRate = rate; }); };
    inputs.onExchangeFeeRate = [this](double rate) { edit([rate](HazelnutWizardDialogState& st) { st.exchangeFeeRate = rate; }); };
    selector_->show(std::move(inputs));

    summary_->setActive(summary.isPriced);
    summary_->rows()->show(summary.rows);
    summary_->result()->show(summary.result);
    // An empty breakdown hides the collapsible, title included.
    breakdown_->setVisible(!summary.breakdown.empty());
    breakdown_->setTitle(summary.breakdownTitle);
    breakdownRows_->show(summary.breakdown);
    columns_->setEnabled(!s.isCustomerLoading);
    // The bar sits on the page beside columns_, not inside it, so disabling the columns does not
    // reach it.
    if (modeBar_) modeBar_->setEnabled(!s.isCustomerLoading);
}

namespace HazelnutWizardPriceCutStep {

QWidget* buildCutAmountPriceStep(HazelnutWizardView& wizard, QWidget* parent) { return new HazelnutPriceCutStep(wizard, parent); }

}  // namespace HazelnutWizardPriceCutStep

}  // namespace korvala
