/*
 * Asks whether delivered nuts should first settle open advances and shows the outcome of that
 * choice. The two decision cards write one flag to the wizard state, and the price field writes
 * raw text. offsetView derives the notice, the figures and the need for a market price from that
 * state, and render applies them to widgets made once in the constructor. When the view is empty,
 * the whole content is hidden.
 */
#include "presentation/widgets/hazelnut/wizard/step_advance_offset.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/hazelnut_advance_steps_model.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/step_price_cut.h"

namespace korvala {

namespace {

namespace model = hazelnut_advance_steps;

// Shared by the constructor and render, which passes the texts to the cards again along with the
// selection; keeping them here prevents the two from drifting apart.
const QString kYesTitle = QStringLiteral("Evet, Avanstan Düş");
const QString kYesSubtitle = QStringLiteral("Önerilen • Önce avans borcunu kapatır");
const QString kNoTitle = QStringLiteral("Tamamını Emanete Al");
const QString kNoSubtitle = QStringLiteral("Avans borcu şimdilik açık kalır");

}  // namespace

// Puts the content into a single child widget, so render can hide the step's body with one call.
// The page's stretch stays outside it.
HazelnutAdvanceOffsetStep::HazelnutAdvanceOffsetStep(HazelnutWizardView& wizard, QWidget* parent)
    : HazelnutStepBody(wizard, QStringLiteral("hazelnutAdvanceOffsetStep"), parent) {
    const PosColorPalette& colors = posColors(this);
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    QFrame* card = hazelnutNotice(content_, QStringLiteral("hazelnutOffsetAdvances"));
    auto* cardColumn = new QVBoxLayout(card);
    title_ = new QLabel(card);
    title_->setObjectName(QStringLiteral("hazelnutOffsetTitle"));
    title_->setWordWrap(true);
    title_->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 15px; border: none;"));
    cardColumn->addWidget(title_);
    lines_ = new QLabel(card);
    lines_->setWordWrap(true);
    lines_->setStyleSheet(QStringLiteral("border: none;"));
    cardColumn->addWidget(lines_);
    column->addWidget(card);

    auto* question = new QLabel(QStringLiteral("Bu fındıktan açık avans düşülsün mü?"), content_);
    question->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(question);
    cardGrid_ = new HazelnutResponsiveGrid(model::kOffsetCardsRowMinWidth, 2, 1, content_);
    const QColor accent = colors.isDark ? colors.accent : PosFixedColors::brandGreen;
    // The order is fixed: index 0 is the "yes" card and index 1 the "no" card, and render
    // addresses them by these positions. Both write the same boolean, so choosing one deselects
    // the other at the next render.
    cards_.push_back(decisionCard(cardGrid_, accent, kYesTitle, kYesSubtitle, true,
                                  [this] { edit([](HazelnutWizardDialogState& s) { s.isAdvanceOffset = true; }); }));
    cards_.push_back(decisionCard(cardGrid_, PosFixedColors::warningAmber, kNoTitle, kNoSubtitle, false,
                                  [this] { edit([](HazelnutWizardDialogState& s) { s.isAdvanceOffset = false; }); }));
    cardGrid_->setItems({cards_[0], cards_[1]});
    column->addWidget(cardGrid_);

    // Groups the price field, the unit price line and the last price button, so a single
    // visibility switch covers them when no market price is needed.
    priceBox_ = new QWidget(content_);
    auto* priceColumn = new QVBoxLayout(priceBox_);
    priceColumn->setContentsMargins(0, 0, 0, 0);
    price_ = new HazelnutStepField(QStringLiteral("50 Randıman Bugünkü Fiyat *"), QStringLiteral("Örn: 130,00"), QStringLiteral("₺/kg"),
                                   priceBox_);
    price_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The inner lambda borrows `t`, so edit has to run it before returning. The text is stored
    // unparsed.
    price_->onEdited = [this](const QString& t) { edit([&](HazelnutWizardDialogState& s) { s.marketPriceText = t; }); };
    price_->onEnter = [this] { goNextIfEnabled(); };
    priceColumn->addWidget(price_);
    unitLine_ = new QLabel(priceBox_);
    unitLine_->setObjectName(QStringLiteral("hazelnutOffsetUnitPrice"));
    unitLine_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors.textSecondary.name()));
    priceColumn->addWidget(unitLine_);
    lastPrice_ = new QPushButton(priceBox_);
    lastPrice_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(lastPrice_, &QPushButton::clicked, this, [this] {
        edit([](HazelnutWizardDialogState& s) {
            // Fills the market price as editable text, through the same state member as typing;
            // without a last price the click leaves the field as it was.
            if (s.lastBasePrice) s.marketPriceText = HazelnutCalculator::formatEditableKg(*s.lastBasePrice);
        });
    });
    priceColumn->addWidget(lastPrice_, 0, Qt::AlignLeft);
    column->addWidget(priceBox_);

    QFrame* box = hazelnutCard(content_, QStringLiteral("hazelnutOffsetSummary"));
    setHazelnutCardActive(box, true);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(14, 12, 14, 12);
    rows_ = new HazelnutFigureRows(box);
    boxColumn->addWidget(rows_);
    allocation_ = new QLabel(box);
    allocation_->setObjectName(QStringLiteral("hazelnutOffsetAllocation"));
    allocation_->setAlignment(Qt::AlignRight);
    allocation_->setWordWrap(true);
    allocation_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; border: none;").arg(colors.textSecondary.name()));
    boxColumn->addWidget(allocation_);
    auto* line = new QFrame(box);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors.divider.name()));
    boxColumn->addWidget(line);
    result_ = new HazelnutFigureRowWidget(box, HazelnutFigureRowWidget::Size::large);
    boxColumn->addWidget(result_);
    column->addWidget(box);

    page()->addWidget(content_);
    page()->addStretch(1);
    // Comes after the last widget is created, because render uses both cards and the labels
    // without null checks.
    startRendering();
    setPrimaryField(price_);
}

// Applies the derived view to the widgets. For an empty view it stops after hiding the content, so
// the widgets below keep older values that nobody sees until a later render refreshes them.
void HazelnutAdvanceOffsetStep::render(const HazelnutWizardDialogState& s) {
    const model::OffsetView view = model::offsetView(s);
    content_->setVisible(!view.isEmpty);
    if (view.isEmpty) return;
    title_->setText(view.title);
    lines_->setText(view.advanceLines.join(u'\n'));
    cards_[0]->show(kYesTitle, kYesSubtitle, view.isOffsetOn);
    cards_[1]->show(kNoTitle, kNoSubtitle, !view.isOffsetOn);
    // Must be read before setVisible changes it. isVisibleTo(this) ignores whether the step itself
    // is on screen, so it tells whether the box was hidden within the step. A newly built box that
    // was not hidden explicitly counts as shown.
    const bool wasShown = priceBox_->isVisibleTo(this);
    priceBox_->setVisible(view.needsMarketPrice);
    if (view.needsMarketPrice) {
        price_->showText(s.marketPriceText);
        // A refusal only once something is typed; empty, the disabled Next says enough.
        price_->setError(s.marketPriceText.trimmed().isEmpty() ? std::nullopt : view.priceError);
        unitLine_->setVisible(view.unitPriceLine.has_value());
        unitLine_->setText(view.unitPriceLine.value_or(QString()));
        lastPrice_->setVisible(view.lastPriceButton.has_value());
        lastPrice_->setText(view.lastPriceButton.value_or(QString()));
        // Focus moves when the box has just appeared on a visible step. If the need for a price
        // turns from false to true, `wasShown` is false and the cursor enters the field; at the
        // next keystroke it is true, so focus is not taken again. While the step is being
        // constructed, isVisible() is false and focus stays put.
        if (!wasShown && isVisible()) price_->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
    rows_->show(view.rows);
    // The allocation line is optional and is emptied when absent, while the figure rows and the
    // result are refreshed for every view that is not empty.
    allocation_->setVisible(view.allocationLine.has_value());
    allocation_->setText(view.allocationLine.value_or(QString()));
    result_->show(view.result);
}

namespace HazelnutWizardAdvanceOffsetStep {

// Hides the concrete class behind QWidget. Ownership goes to `parent`, or to the caller when it is
// null.
QWidget* buildAdvanceOffsetStep(HazelnutWizardView& wizard, QWidget* parent) { return new HazelnutAdvanceOffsetStep(wizard, parent); }

}  // namespace HazelnutWizardAdvanceOffsetStep

}  // namespace korvala
