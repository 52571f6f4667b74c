/*
 * Builds the payment page once and refreshes it from the wizard state: a purchase summary, the
 * unit price with its deductions, the payment options and a settlement preview. The payment cards
 * are the exception, as they are recreated when the set of options changes. Clicks and rate
 * changes go through edit() into the state, and render brings the result back to the widgets. The
 * pricing block applies to direct intake only and is hidden and left alone in other modes.
 */
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/hazelnut/wizard/step_payment_and_advance.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/hazelnut_cut_step_model.h"
#include "presentation/controllers/hazelnut_payment_step_model.h"
#include "presentation/controllers/hazelnut_wizard_validators.h"
#include "presentation/widgets/hazelnut/hazelnut_settlement_preview_card.h"
#include "presentation/widgets/hazelnut/mustahsil_deduction_selector.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"

namespace korvala {

namespace {

namespace paymentModel = hazelnut_payment_step;

// The accent tone depends on the palette: dark uses its own accent and light the fixed brand
// green. The other tones are the same in both. The final return covers a value outside the enum.
QColor optionColour(paymentModel::OptionTone tone, const PosColorPalette& colors) {
    switch (tone) {
        case paymentModel::OptionTone::accent: return colors.isDark ? colors.accent : PosFixedColors::brandGreen;
        case paymentModel::OptionTone::cash: return PosFixedColors::warningAmber;
        case paymentModel::OptionTone::info: return PosFixedColors::infoBlue;
    }
    return PosFixedColors::brandGreen;
}

}  // namespace

// buildPricing has to run before registerField and setPrimaryField, since it creates price_.
// startRendering comes after the option holder and the preview exist, because render uses both
// without null checks.
HazelnutPaymentStep::HazelnutPaymentStep(HazelnutWizardView& wizard, QWidget* parent)
    : HazelnutStepBody(wizard, QStringLiteral("hazelnutPaymentStep"), parent) {
    columns_ = new HazelnutSideBySide(paymentModel::kSideBySideMinWidth, 12, 10, this);
    // The summary card heads the single column; side by side it heads the right one.
    QWidget* summary = buildSummaryCard();
    columns_->main()->addWidget(buildPricing());
    auto* heading = new QLabel(QStringLiteral("Ödeme Şeklini Seçin"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 15px;"));
    columns_->main()->addWidget(heading);
    optionHolder_ = new QWidget(this);
    auto* options = new QVBoxLayout(optionHolder_);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(8);
    columns_->main()->addWidget(optionHolder_);
    columns_->side()->addWidget(summary);
    columns_->setLead(summary);
    preview_ = new HazelnutSettlementPreviewCard(this);
    columns_->side()->addWidget(preview_);
    page()->addWidget(columns_);
    page()->addStretch(1);
    registerField(hazelnut_wizard_fields::basePrice, price_->field());
    startRendering();
    setPrimaryField(price_->field());
}

// Leaves the labels empty for render to fill. The card is created before either column is filled,
// and the constructor then places it in the side column and also names it as the lead.
QWidget* HazelnutPaymentStep::buildSummaryCard() {
    const QColor secondary = posColors(this).textSecondary;
    summary_ = hazelnutCard(this, QStringLiteral("hazelnutPaymentSummary"));
    auto* column = new QVBoxLayout(summary_);
    column->setContentsMargins(14, 12, 10, 12);
    auto* top = new QHBoxLayout;
    headline_ = new QLabel(summary_);
    headline_->setWordWrap(true);
    headline_->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 15px; border: none;"));
    top->addWidget(headline_, 1);
    edit_ = new QToolButton(summary_);
    edit_->setText(QStringLiteral("✎"));
    edit_->setToolTip(QStringLiteral("Miktarı Düzenle"));
    edit_->setAccessibleName(QStringLiteral("Miktarı Düzenle"));
    edit_->setFocusPolicy(Qt::StrongFocus);
    // Changing the quantity means going back one step, so this calls the wizard state directly
    // rather than edit().
    connect(edit_, &QToolButton::clicked, this, [this] { wizard().state().goPrev(); });
    top->addWidget(edit_, 0, Qt::AlignTop);
    column->addLayout(top);
    source_ = new QLabel(summary_);
    source_->setWordWrap(true);
    source_->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(secondary.name()));
    column->addWidget(source_);
    // The payable on a line of its own, so that a long amount never widens the column.
    payableRow_ = new QWidget(summary_);
    auto* amount = new QHBoxLayout(payableRow_);
    amount->setContentsMargins(0, 4, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Ödenecek Tutar"), payableRow_);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border: none; padding-top: 3px;").arg(secondary.name()));
    payable_ = new QLabel(payableRow_);
    payable_->setStyleSheet(QStringLiteral("font-weight: 900; font-size: 20px; border: none;"));
    amount->addWidget(caption);
    amount->addStretch(1);
    amount->addWidget(payable_);
    column->addWidget(payableRow_);
    return summary_;
}

// Everything that belongs to pricing sits in one widget, which lets render hide the price, the
// deductions and the advance notice together.
QWidget* HazelnutPaymentStep::buildPricing() {
    pricing_ = new QWidget(this);
    auto* column = new QVBoxLayout(pricing_);
    column->setContentsMargins(0, 0, 0, 0);
    // Takes the step itself as well as the parent widget; render later feeds it the state and the
    // unit price line.
    price_ = new HazelnutBasePriceInput(*this, pricing_);
    price_->line()->setObjectName(QStringLiteral("hazelnutUnitPrice"));
    column->addWidget(price_);
    deductions_ = new HazelnutCollapsible(QStringLiteral("Müstahsil Kesintileri (Stopaj & Borsa)"), pricing_);
    selector_ = new MustahsilDeductionSelector(deductions_);
    deductions_->body()->addWidget(selector_);
    column->addWidget(deductions_);
    notice_ = hazelnutNotice(pricing_, QStringLiteral("hazelnutPaymentAdvanceNotice"));
    auto* notice = new QVBoxLayout(notice_);
    noticeText_ = new QLabel(notice_);
    noticeText_->setWordWrap(true);
    noticeText_->setStyleSheet(QStringLiteral("border: none;"));
    notice->addWidget(noticeText_);
    column->addWidget(notice_);
    return pricing_;
}

// Keeps one card per payment option. Cards are rebuilt only when the list of settlement types or
// its order changes; otherwise the existing ones get new texts and selection, so focus is not lost
// on an ordinary refresh.
void HazelnutPaymentStep::renderOptions(const HazelnutWizardDialogState& s) {
    const std::vector<paymentModel::PaymentOption> options = paymentModel::paymentOptions(s);
    std::vector<QString> values;
    for (const paymentModel::PaymentOption& option : options) values.push_back(option.settlementType);
    const PosColorPalette& colors = posColors(this);
    // Compares settlement types alone. Going from two options to three replaces all the cards,
    // while a new badge or subtitle on the same types is handled by the loop at the end.
    if (values != cardValues_) {
        cardValues_ = values;
        // A click on one of these cards can lead to this code through edit(). Deleting the card at
        // once could destroy the object whose signal is still being handled, so its removal is
        // deferred.
        for (HazelnutChoiceCard* card : cards_) discardLater(card);
        cards_.clear();
        for (const paymentModel::PaymentOption& option : options) {
            auto* card = new HazelnutChoiceCard(optionColour(option.tone, colors), HazelnutChoiceCard::Mark::radio, optionHolder_);
            // Copied because option refers into a vector local to this function, while the click
            // handler runs long after it is gone.
            const QString value = option.settlementType;
            connect(card, &QAbstractButton::clicked, this,
                    [this, value] { edit([&](HazelnutWizardDialogState& st) { st.settlementType = value; }); });
            optionHolder_->layout()->addWidget(card);
            cards_.push_back(card);
        }
    }
    // Indexing cards_ by option is valid because both lists have the same length and order here:
    // either the types matched, or the cards were just rebuilt from these options.
    for (std::size_t i = 0; i < options.size(); ++i) {
        cards_[i]->show(options[i].title, options[i].subtitle, options[i].isSelected, options[i].badge);
    }
}

// Fills the summary first, then the pricing block if it applies, then the options and the preview.
void HazelnutPaymentStep::render(const HazelnutWizardDialogState& s) {
    const paymentModel::PurchaseSummary summary = paymentModel::purchaseSummary(s);
    headline_->setText(summary.headline);
    source_->setText(summary.source);
    // Without a payable amount the text is cleared and the row, caption included, is hidden.
    payable_->setText(summary.payable.value_or(QString()));
    payableRow_->setVisible(summary.payable.has_value());

    const bool isDirect = s.mode == HazelnutWizardMode::intakeDirect;
    pricing_->setVisible(isDirect);
    // In other modes the pricing widgets are hidden, so they are not refreshed and keep their last
    // content until direct intake is rendered again.
    if (isDirect) {
        price_->render(s, paymentModel::unitPriceLine(s));
        deductions_->setTrailing(hazelnutDeductionRateLabel(s.withholdingRate, s.exchangeFeeRate));
        MustahsilDeductionSelector::Inputs inputs;
        inputs.grossAmount = s.activeMustahsilCalc().grossAmount;
        inputs.withholdingRate = s.withholdingRate;
        inputs.exchangeFeeRate = s.exchangeFeeRate;
        // No customer and a customer without a tax number both arrive as nullopt; the test also
        // prevents dereferencing a missing customer.
        inputs.taxNumber = s.customer ? s.customer->taxNumber : std::nullopt;
        // The rate is captured by value in the inner lambda, and s is not captured, as the
        // selector calls this after render has returned.
        inputs.onWithholdingRate = [this](double rate) { edit([rate](HazelnutWizardDialogState& st) { st.withholdingRate = rate; }); };
        inputs.onExchangeFeeRate = [this](double rate) { edit([rate](HazelnutWizardDialogState& st) { st.exchangeFeeRate = rate; }); };
        selector_->show(std::move(inputs));
        const std::optional<QString> notice = paymentModel::advanceNotice(s);
        // An absent notice hides its frame as well as clearing the text, so no empty box remains.
        notice_->setVisible(notice.has_value());
        noticeText_->setText(notice.value_or(QString()));
    }
    renderOptions(s);
    // A settlement preview needs a price. At 0 or below the card is hidden; any positive price
    // shows it with the net amount and the chosen settlement type.
    const bool isPriced = s.basePrice50() > 0;
    preview_->setVisible(isPriced);
    if (isPriced) preview_->show(paymentModel::currentBalance(s), s.activeMustahsilCalc().netAmount, s.settlementType);
    // Input is blocked while the customer loads, since the balance and tax number shown here
    // depend on that customer.
    columns_->setEnabled(!s.isCustomerLoading);
}

namespace HazelnutWizardPaymentAndAdvanceStep {

// parent owns the new step through Qt's object tree; with a null parent that falls to the caller.
QWidget* buildPaymentStep(HazelnutWizardView& wizard, QWidget* parent) { return new HazelnutPaymentStep(wizard, parent); }

}  // namespace HazelnutWizardPaymentAndAdvanceStep

}  // namespace korvala
