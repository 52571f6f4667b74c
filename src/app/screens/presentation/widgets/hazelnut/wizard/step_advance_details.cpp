/*
 * Lets the user pick the kind of advance and type its figures, and shows what follows from them.
 * The constructor creates the widgets once; render then changes just their texts, selection and
 * visibility. Input travels from a field or card through edit into the wizard state as raw text or
 * an enum value, and detailsView turns that state into what render displays. No figure is
 * calculated in the widgets themselves.
 */
#include "presentation/widgets/hazelnut/wizard/step_advance_details.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/hazelnut_advance_steps_model.h"
#include "presentation/controllers/hazelnut_weighing_step_model.h"
#include "presentation/controllers/hazelnut_wizard_validators.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/step_weighing.h"

namespace korvala {

namespace {

namespace model = hazelnut_advance_steps;
namespace fields = hazelnut_wizard_fields;

}  // namespace

// Creates a field whose typed text goes to `store`, which picks the state member to write. The
// input hint merely suggests a keyboard and rejects nothing, so the state can receive text that is
// not a number. The field starts as a child of the step; callers that place it in a nested box
// reparent it.
HazelnutStepField* HazelnutAdvanceDetailsStep::numberField(const QString& label, const QString& hint, const QString& suffix,
                                                            std::function<void(HazelnutWizardDialogState&, const QString&)> store) {
    auto* field = new HazelnutStepField(label, hint, suffix, this);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The handler owns `store`, but the inner lambda borrows `store` and `t`, so edit has to run
    // it before returning.
    field->onEdited = [this, store = std::move(store)](const QString& t) { edit([&](HazelnutWizardDialogState& s) { store(s, t); }); };
    field->onEnter = [this] { goNextIfEnabled(); };
    return field;
}

// Creates the widgets for every kind of advance up front, including those the current kind hides.
// Switching kinds therefore needs no rebuild, and text typed for another kind remains in the
// state.
HazelnutAdvanceDetailsStep::HazelnutAdvanceDetailsStep(HazelnutWizardView& wizard, QWidget* parent)
    : HazelnutStepBody(wizard, QStringLiteral("hazelnutAdvanceDetailsStep"), parent) {
    const PosColorPalette& colors = posColors(this);
    // Decided once, from the state at construction. Without a mode bar the pointer stays null,
    // which render has to check.
    if (hazelnut_weighing_step::showsModeBar(state(), WizardStepKind::advanceDetails)) {
        modeBar_ = new HazelnutModeBar(wizard, this);
        page()->addWidget(modeBar_);
    }
    auto* heading = new QLabel(QStringLiteral("Avans Türünü Seçin"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 15px;"));
    page()->addWidget(heading);
    typeGrid_ = new HazelnutResponsiveGrid(model::kTypeCardsRowMinWidth, 3, 1, this);
    const QColor accent = colors.isDark ? colors.accent : PosFixedColors::brandGreen;
    std::vector<QWidget*> items;
    for (const model::TypeCard& type : model::detailsView(state()).cards) {
        auto* card = new HazelnutChoiceCard(accent, HazelnutChoiceCard::Mark::radio, typeGrid_);
        // The click handler outlives the temporary view this loop reads, so it captures a copy of
        // the enum value and not a reference to the card description. The cards are stored in view
        // order, because render pairs them with the view by index.
        const HazelnutAdvanceType value = type.type;
        connect(card, &QAbstractButton::clicked, this, [this, value] { edit([value](HazelnutWizardDialogState& s) { s.advanceType = value; }); });
        cards_.push_back(card);
        items.push_back(card);
    }
    typeGrid_->setItems(items);
    page()->addWidget(typeGrid_);

    fieldGrid_ = new HazelnutResponsiveGrid(model::kFieldsRowMinWidth, 2, 1, this);
    amount_ = numberField(QStringLiteral("Verilecek Avans Tutarı *"), QStringLiteral("Örn: 50.000"), QStringLiteral("₺"),
                          [](HazelnutWizardDialogState& s, const QString& t) { s.advanceAmountText = t; });
    // The grid's second cell stacks the three alternative terms: fixed price, discount and quota.
    // They share one cell so that the grid keeps two items whichever of them is shown.
    auto* second = new QWidget(this);
    auto* secondColumn = new QVBoxLayout(second);
    secondColumn->setContentsMargins(0, 0, 0, 0);
    // The fixed price and its shortcut button sit in one box, so hiding the box removes both.
    fixedBox_ = new QWidget(second);
    auto* fixedColumn = new QVBoxLayout(fixedBox_);
    fixedColumn->setContentsMargins(0, 0, 0, 0);
    fixed_ = numberField(QStringLiteral("Sabit Alım Fiyatı (50R) *"), QStringLiteral("Örn: 130,00"), QStringLiteral("₺/kg"),
                         [](HazelnutWizardDialogState& s, const QString& t) { s.fixedPriceText = t; });
    fixed_->setParent(fixedBox_);
    fixedColumn->addWidget(fixed_);
    lastPrice_ = new QPushButton(fixedBox_);
    lastPrice_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(lastPrice_, &QPushButton::clicked, this, [this] {
        edit([](HazelnutWizardDialogState& s) {
            // Without a last price the click changes nothing. Otherwise the price is written as
            // editable text into the same member that typing fills, so the shortcut and the
            // keyboard share one path.
            if (s.lastBasePrice) s.fixedPriceText = HazelnutCalculator::formatEditableKg(*s.lastBasePrice);
        });
    });
    fixedColumn->addWidget(lastPrice_, 0, Qt::AlignLeft);
    secondColumn->addWidget(fixedBox_);
    discount_ = numberField(QStringLiteral("Kg Başına İndirim *"), QStringLiteral("Örn: 3,00"), QStringLiteral("₺/kg"),
                            [](HazelnutWizardDialogState& s, const QString& t) { s.discountText = t; });
    discount_->setParent(second);
    secondColumn->addWidget(discount_);
    quota_ = numberField(QStringLiteral("Tahmini Teslim Kotası (İsteğe Bağlı)"), QStringLiteral("Örn: 1000"), QStringLiteral("kg"),
                         [](HazelnutWizardDialogState& s, const QString& t) { s.commitmentKgText = t; });
    quota_->setParent(second);
    secondColumn->addWidget(quota_);
    fieldGrid_->setItems({amount_, second});
    page()->addWidget(fieldGrid_);

    box_ = hazelnutCard(this, QStringLiteral("hazelnutAdvanceSummaryBox"));
    setHazelnutCardActive(box_, true);
    auto* boxColumn = new QVBoxLayout(box_);
    boxColumn->setContentsMargins(14, 12, 14, 12);
    commitment_ = new HazelnutFigureRowWidget(box_, HazelnutFigureRowWidget::Size::large);
    boxColumn->addWidget(commitment_);
    sentence_ = new QLabel(box_);
    sentence_->setObjectName(QStringLiteral("hazelnutAdvanceSentence"));
    sentence_->setWordWrap(true);
    sentence_->setStyleSheet(QStringLiteral("border: none;"));
    boxColumn->addWidget(sentence_);
    page()->addWidget(box_);

    // The two labels carry fixed colours by position, the accent for the upper scenario and red
    // for the lower, so the order of the view's scenarios matters. The colours are read once here;
    // render does not restyle them.
    scenarios_ = new HazelnutCollapsible(QStringLiteral("Örnek Piyasa Senaryolarını Gör (±%20)"), this);
    up_ = new QLabel(scenarios_);
    up_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(accent.name()));
    down_ = new QLabel(scenarios_);
    down_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(PosFixedColors::dangerRed.name()));
    scenarios_->body()->addWidget(up_);
    scenarios_->body()->addWidget(down_);
    page()->addWidget(scenarios_);
    page()->addStretch(1);

    // The three terms marked with an asterisk are registered under their field ids. The quota is
    // optional by its label and is not registered.
    registerField(fields::advanceAmount, amount_);
    registerField(fields::fixedPrice, fixed_);
    registerField(fields::discount, discount_);
    // Must come after the widgets are built, since render dereferences them unchecked, apart from
    // the mode bar. It also has to be called from this constructor: while the base constructor
    // runs, a virtual call would not yet reach this class's render.
    startRendering();
    setPrimaryField(amount_);
}

// Derives one view from the state and applies it to the existing widgets. Text goes back into the
// fields from the raw strings in the state, so a half-typed number is shown as typed and not
// reformatted.
void HazelnutAdvanceDetailsStep::render(const HazelnutWizardDialogState& s) {
    const model::DetailsView view = model::detailsView(s);
    if (modeBar_) modeBar_->render(s);
    // The bound is the shorter of the two lists. Cards are created in the constructor alone, so a
    // view with more entries would not gain cards here.
    for (std::size_t i = 0; i < cards_.size() && i < view.cards.size(); ++i) {
        cards_[i]->show(view.cards[i].title, view.cards[i].subtitle, view.cards[i].isSelected);
    }
    amount_->showText(s.advanceAmountText);
    fixed_->showText(s.fixedPriceText);
    discount_->showText(s.discountText);
    quota_->showText(s.commitmentKgText);
    // `second` holds a single value, so at most one of the three terms is visible. With
    // SecondField::discount, for example, the fixed price box and the quota are hidden and the
    // discount is shown.
    fixedBox_->setVisible(view.second == model::SecondField::fixedPrice);
    discount_->setVisible(view.second == model::SecondField::discount);
    quota_->setVisible(view.second == model::SecondField::quota);
    // An absent value hides the widget and also empties its text, so no old caption remains behind
    // it. The commitment row differs: it is hidden but keeps its last figures until a new value
    // arrives.
    lastPrice_->setVisible(view.lastPriceButton.has_value());
    lastPrice_->setText(view.lastPriceButton.value_or(QString()));
    commitment_->setVisible(view.commitment.has_value());
    if (view.commitment) commitment_->show(*view.commitment);
    sentence_->setVisible(view.sentence.has_value());
    sentence_->setText(view.sentence.value_or(QString()));
    // Both scenarios are needed: index 0 fills the upper label and index 1 the lower. With any
    // other count the section is hidden and the labels are left untouched, which also keeps the
    // indexing in range.
    scenarios_->setVisible(view.scenarios.size() == 2);
    if (view.scenarios.size() == 2) {
        up_->setText(view.scenarios[0]);
        down_->setText(view.scenarios[1]);
    }
}

namespace HazelnutWizardAdvanceDetailsStep {

// Returns the step as a plain QWidget, so callers need not know its class. The parent owns it;
// with a null parent the caller does.
QWidget* buildAdvanceDetailsStep(HazelnutWizardView& wizard, QWidget* parent) { return new HazelnutAdvanceDetailsStep(wizard, parent); }

}  // namespace HazelnutWizardAdvanceDetailsStep

}  // namespace korvala
