/*
 * Builds the confirmation page once in the constructor, then refreshes the same widgets from the
 * wizard state whenever render runs. User input goes the other way: clicks and typing call edit()
 * with a small change to the state, and render gives the chips and payment cards their look from
 * that state. Purchase and advance share the page, so the widgets of both exist from the start and
 * are shown or hidden by the flags the confirm step model returns. The two note editors write the
 * same noteText field, so text is compared before it is copied in either direction.
 */
#include "presentation/widgets/hazelnut/wizard/step_confirm_and_submit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/hazelnut_confirm_step_model.h"
#include "presentation/controllers/hazelnut_payment_step_model.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/hazelnut/hazelnut_settlement_preview_card.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/step_price_cut.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "providers/hazelnut_providers.h"

namespace korvala {

namespace {

namespace confirmModel = hazelnut_confirm_step;

// Background of the balance badge. The switch has no default, so a compiler with enum warnings can
// point out a newly added tone; the return after it covers a value outside the enum.
QColor badgeColour(HazelnutBalanceTone tone) {
    switch (tone) {
        case HazelnutBalanceTone::even: return PosFixedColors::brandGreen;
        case HazelnutBalanceTone::credit: return PosFixedColors::warningAmber;
        case HazelnutBalanceTone::debt: return PosFixedColors::dangerRed;
    }
    return PosFixedColors::brandGreen;
}

// The colour is read from the palette once, when the line is made, and is not refreshed by render.
// The line belongs to the parent passed in.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(posColors(parent).divider.name()));
    return line;
}

}  // namespace

// The order of the addWidget calls is the order on screen. Sections of both modes are added here,
// and render later picks the ones that fit the current state.
HazelnutConfirmStep::HazelnutConfirmStep(HazelnutWizardView& wizard, QWidget* parent)
    : HazelnutStepBody(wizard, QStringLiteral("hazelnutConfirmStep"), parent) {
    // Read once per page: the flag is true only when the provider yields a dialog and its show
    // member is set. render hands it to sideColumn, so a dialog provided after construction is not
    // noticed by this page.
    const std::shared_ptr<HazelnutGibMustahsilDialog> gib = wizard.container().read(gibMustahsilDialogProvider);
    hasGibDialog_ = gib && gib->show;
    columns_ = new HazelnutSideBySide(confirmModel::kSideBySideMinWidth, 11, 10, this);
    columns_->main()->addWidget(buildSummaryCard());
    columns_->main()->addStretch(1);
    preview_ = new HazelnutSettlementPreviewCard(this);
    columns_->side()->addWidget(preview_);
    columns_->side()->addWidget(buildAdvanceSide(this));

    noteSection_ = new HazelnutCollapsible(QStringLiteral("İşlem Notu Ekle (İsteğe Bağlı)"), this);
    noteSection_->body()->addWidget(new QLabel(QStringLiteral("Açıklama / Not"), noteSection_));
    purchaseNote_ = noteEditor(noteSection_);
    noteSection_->body()->addWidget(purchaseNote_);
    columns_->side()->addWidget(noteSection_);

    documents_ = new QWidget(this);
    // Constructing the layout with documents_ as its parent installs it there, which is why the
    // chips below are added through documents_->layout().
    new PosFlowLayout(documents_, 8);
    pdf_ = new CalculatorChoiceChip(QStringLiteral("A4 Müstahsil PDF Aç"), false, documents_);
    pdf_->setObjectName(QStringLiteral("hazelnutConfirmPdf"));
    // The click only flips the flag in the state. The selected look comes from render, which reads
    // the same flag, so chip and state cannot drift apart.
    connect(pdf_, &QAbstractButton::clicked, this,
            [this] { edit([](HazelnutWizardDialogState& s) { s.openA4ProducerReceipt = !s.openA4ProducerReceipt; }); });
    documents_->layout()->addWidget(pdf_);
    gib_ = new CalculatorChoiceChip(QStringLiteral("GİB e-Müstahsil Penceresini Aç"), false, documents_);
    gib_->setObjectName(QStringLiteral("hazelnutConfirmGib"));
    connect(gib_, &QAbstractButton::clicked, this,
            [this] { edit([](HazelnutWizardDialogState& s) { s.openEProducerReceiptDialog = !s.openEProducerReceiptDialog; }); });
    documents_->layout()->addWidget(gib_);
    columns_->side()->addWidget(documents_);

    // Starts with an empty configuration; render supplies the real one, including the callbacks.
    outputs_ = new PosOutputToggles({}, this);
    outputs_->setObjectName(QStringLiteral("hazelnutConfirmOutputs"));
    columns_->side()->addWidget(outputs_);
    columns_->side()->addStretch(1);
    page()->addWidget(columns_);
    page()->addStretch(1);
    // Must stay last: render dereferences the widgets created above without null checks, so each
    // of them has to exist before rendering can begin.
    startRendering();
}

// Makes a note field bound to noteText. It is called twice, for the purchase note and for the
// advance note, so both fields edit one and the same text.
QPlainTextEdit* HazelnutConfirmStep::noteEditor(QWidget* parent) {
    auto* editor = new QPlainTextEdit(parent);
    // Tab moves on to the next field instead of inserting a tab character, which keeps the page
    // usable by keyboard.
    editor->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels: a line spacing of 16 gives 16 * 2 + 18 = 50
    // pixels.
    editor->setFixedHeight(editor->fontMetrics().lineSpacing() * 2 + 18);
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        const QString text = editor->toPlainText();
        // setPlainText in render also emits textChanged. The comparison stops that echo from
        // becoming another edit: after render copies "abc" from the state, the editor and the
        // state are equal and nothing is written back.
        if (text != state().noteText) edit([&](HazelnutWizardDialogState& s) { s.noteText = text; });
    });
    return editor;
}

// Creates the labels and rows empty; render fills them from the model's summary. Needs no other
// section, but has to run before startRendering.
QWidget* HazelnutConfirmStep::buildSummaryCard() {
    QFrame* card = hazelnutCard(this, QStringLiteral("hazelnutConfirmSummary"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("✔"), card);
    icon->setStyleSheet(QStringLiteral("font-size: 18px; border: none; color: %1;").arg(posColors(this).accent.name()));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    title_ = new QLabel(card);
    title_->setObjectName(QStringLiteral("hazelnutConfirmTitle"));
    title_->setWordWrap(true);
    title_->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 16px; border: none;"));
    subtitle_ = new QLabel(card);
    subtitle_->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(posColors(this).textSecondary.name()));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    head->addLayout(titles, 1);
    column->addLayout(head);
    // This line is not kept in a member, so render leaves it visible between the heading and the
    // rows.
    column->addWidget(divider(card));
    rows_ = new HazelnutFigureRows(card);
    column->addWidget(rows_);
    // Kept in a member because render hides it together with the totals; otherwise a line would
    // remain with nothing below it.
    divider_ = divider(card);
    column->addWidget(divider_);
    totals_ = new HazelnutFigureRows(card, HazelnutFigureRowWidget::Size::large);
    column->addWidget(totals_);
    note_ = new HazelnutFigureRowWidget(card);
    column->addWidget(note_);
    return card;
}

// Builds the advance part as one widget, so that render can show or hide the balance card, the
// payment cards and the extras with a single call. It returns advanceSide_, which it also stores.
QWidget* HazelnutConfirmStep::buildAdvanceSide(QWidget* parent) {
    advanceSide_ = new QWidget(parent);
    auto* column = new QVBoxLayout(advanceSide_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    advanceBalance_ = hazelnutCard(advanceSide_, QStringLiteral("hazelnutAdvanceBalance"));
    auto* balance = new QVBoxLayout(advanceBalance_);
    balance->setContentsMargins(14, 12, 14, 12);
    auto* heading = new QLabel(QStringLiteral("Avans Sonrası Cari Durum"), advanceBalance_);
    heading->setStyleSheet(QStringLiteral("font-weight: 800; border: none;"));
    balance->addWidget(heading);
    balanceRows_ = new HazelnutFigureRows(advanceBalance_);
    balance->addWidget(balanceRows_);
    balance->addWidget(divider(advanceBalance_));
    auto* next = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Yeni Cari Durum:"), advanceBalance_);
    caption->setStyleSheet(QStringLiteral("font-weight: 700; border: none;"));
    next->addWidget(caption);
    next->addStretch(1);
    badge_ = new QLabel(advanceBalance_);
    badge_->setObjectName(QStringLiteral("hazelnutAdvanceBadge"));
    next->addWidget(badge_);
    balance->addLayout(next);
    column->addWidget(advanceBalance_);

    auto* method = new QLabel(QStringLiteral("Ödeme Şekli"), advanceSide_);
    method->setStyleSheet(QStringLiteral("font-weight: 800; font-size: 15px;"));
    column->addWidget(method);
    paymentGrid_ = new HazelnutResponsiveGrid(confirmModel::kPaymentCardsRowMinWidth, 2, 1, advanceSide_);
    // Dark palettes use their own accent for the cash card; light ones use the fixed brand green.
    const QColor accent = posColors(this).isDark ? posColors(this).accent : PosFixedColors::brandGreen;
    // The order of insertion matters: render addresses cash as paymentCards_[0] and bank as
    // paymentCards_[1]. The captions are repeated there too, so a changed text has to be changed
    // in both places.
    paymentCards_.push_back(decisionCard(paymentGrid_, accent, QStringLiteral("Kasadan Nakit Çıkış"), QStringLiteral("Elden peşin verilir"),
                                         true, [this] { edit([](HazelnutWizardDialogState& s) { s.advancePaymentMethod = QStringLiteral("cash"); }); }));
    paymentCards_.push_back(decisionCard(paymentGrid_, PosFixedColors::infoBlue, QStringLiteral("Banka / Havale"),
                                         QStringLiteral("Hesaptan havale edilir"), false,
                                         [this] { edit([](HazelnutWizardDialogState& s) { s.advancePaymentMethod = QStringLiteral("bank"); }); }));
    paymentGrid_->setItems({paymentCards_[0], paymentCards_[1]});
    column->addWidget(paymentGrid_);

    advanceExtras_ = new HazelnutCollapsible(QStringLiteral("Sezon ve Not Ekle (İsteğe Bağlı)"), advanceSide_);
    advanceExtras_->body()->addWidget(new QLabel(QStringLiteral("Hasat Sezonu / Dönem"), advanceExtras_));
    season_ = new QLineEdit(advanceExtras_);
    season_->setObjectName(QStringLiteral("hazelnutAdvanceSeason"));
    // textEdited fires for typing but not for setText, so render can fill the field without
    // causing an edit. The note editors have no such signal and need a comparison instead.
    connect(season_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](HazelnutWizardDialogState& s) { s.seasonText = text; }); });
    advanceExtras_->body()->addWidget(season_);
    advanceExtras_->body()->addWidget(new QLabel(QStringLiteral("Avans Notu"), advanceExtras_));
    advanceNote_ = noteEditor(advanceExtras_);
    advanceExtras_->body()->addWidget(advanceNote_);
    column->addWidget(advanceExtras_);
    return advanceSide_;
}

// Copies the state into the widgets and creates none. Visibility is decided section by section,
// and a hidden section may keep old content until a later render shows and refreshes it. The page
// is disabled at the end while a submission is stored or the customer is loading.
void HazelnutConfirmStep::render(const HazelnutWizardDialogState& s) {
    const confirmModel::Summary summary = confirmModel::summary(s);
    title_->setText(summary.title);
    subtitle_->setText(summary.subtitle);
    subtitle_->setVisible(!summary.subtitle.isEmpty());
    rows_->show(summary.rows);
    divider_->setVisible(!summary.totals.empty());
    totals_->show(summary.totals);
    totals_->setVisible(!summary.totals.empty());
    // The note is optional, so it is dereferenced only when present; the row is hidden otherwise.
    note_->setVisible(summary.note.has_value());
    if (summary.note) note_->show(*summary.note);

    // The model decides which sections of the side column apply. The balance is computed once here
    // and shared by the settlement preview and the advance preview.
    const confirmModel::SideColumn side = confirmModel::sideColumn(s, hasGibDialog_);
    const double balance = hazelnut_payment_step::currentBalance(s);
    preview_->setVisible(side.hasSettlementPreview);
    if (side.hasSettlementPreview) preview_->show(balance, s.activeMustahsilCalc().netAmount, s.settlementType);

    advanceSide_->setVisible(side.hasAdvanceChoices);
    if (side.hasAdvanceChoices) {
        // Works out the account after the advance from the current balance and the amount entered.
        // The rows show the two inputs, while the badge shows the outcome in text and colour.
        const confirmModel::AdvanceBalancePreview after = confirmModel::advanceBalancePreview(balance, s.advanceAmountVal());
        balanceRows_->show({{QStringLiteral("Mevcut Bakiye"), after.current},
                            {QStringLiteral("Verilen Avans"), after.given, HazelnutRowTone::deduction, true}});
        badge_->setText(after.badge);
        setStyleSheetIfChanged(badge_, QStringLiteral("QLabel { background: %1; color: white; font-weight: 800; border-radius: 8px; "
                                                      "padding: 3px 10px; border: none; }")
                                           .arg(badgeColour(after.tone).name()));
        // Anything other than "bank" counts as cash. An empty method therefore selects the cash
        // card, and exactly one of the two cards is selected in each case.
        const bool isCash = s.advancePaymentMethod != QStringLiteral("bank");
        paymentCards_[0]->show(QStringLiteral("Kasadan Nakit Çıkış"), QStringLiteral("Elden peşin verilir"), isCash);
        paymentCards_[1]->show(QStringLiteral("Banka / Havale"), QStringLiteral("Hesaptan havale edilir"), !isCash);
        // Written only when different, because setText moves the cursor to the end. While the user
        // types in the middle of the text, field and state already match and the cursor stays
        // where it is.
        if (season_->text() != s.seasonText) season_->setText(s.seasonText);
        if (advanceNote_->toPlainText() != s.noteText) advanceNote_->setPlainText(s.noteText);
    }
    noteSection_->setVisible(side.hasNoteSection);
    // Both editors hold noteText, but each is refreshed only while its section applies. The other
    // one catches up in the render that brings its section back.
    if (side.hasNoteSection && purchaseNote_->toPlainText() != s.noteText) purchaseNote_->setPlainText(s.noteText);
    // The PDF flag governs the whole row. The GİB chip is a child of documents_, so it stays
    // hidden when hasPdfChip is false, even if hasGibChip is true.
    documents_->setVisible(side.hasPdfChip);
    pdf_->setSelected(s.openA4ProducerReceipt);
    gib_->setVisible(side.hasGibChip);
    gib_->setSelected(s.openEProducerReceiptDialog);

    // The configuration is rebuilt on each render. Its callbacks run after render has returned, so
    // they capture this and take the new value as an argument instead of holding a reference to s.
    PosOutputTogglesConfig config;
    PosOutputTogglesConfig::Receipt receipt;
    receipt.isOn = s.printReceipt;
    receipt.onChanged = [this](bool on) { edit([on](HazelnutWizardDialogState& st) { st.printReceipt = on; }); };
    config.receipt = std::move(receipt);
    // Without a label chip config.label keeps its default. The shown value is the model's
    // isLabelOn, while a toggle writes printSackLabels.
    if (side.hasLabelChip) {
        PosOutputTogglesConfig::Label label;
        label.isOn = side.isLabelOn;
        label.count = side.sackCount;
        label.onChanged = [this](bool on) { edit([on](HazelnutWizardDialogState& st) { st.printSackLabels = on; }); };
        config.label = std::move(label);
    }
    PosOutputTogglesConfig::Whatsapp whatsapp;
    whatsapp.canMessageCustomer = side.canMessageCustomer;
    // Shown as on only if the customer can be messaged. With sendWhatsApp true and
    // canMessageCustomer false the toggle reads off, yet the stored choice is untouched and shows
    // again once messaging becomes possible.
    whatsapp.isOn = side.canMessageCustomer && s.sendWhatsApp;
    whatsapp.unavailableReason = side.whatsappReason;
    whatsapp.onChanged = [this](bool on) { edit([on](HazelnutWizardDialogState& st) { st.sendWhatsApp = on; }); };
    config.whatsapp = std::move(whatsapp);
    outputs_->setConfig(std::move(config));
    // Nothing changes under a submission that is being stored.
    columns_->setEnabled(!s.isSubmitting && !s.isCustomerLoading);
}

namespace HazelnutWizardConfirmStep {

// The returned step belongs to parent through Qt's object tree; with a null parent the caller owns
// it.
QWidget* buildConfirmStep(HazelnutWizardView& wizard, QWidget* parent) { return new HazelnutConfirmStep(wizard, parent); }

}  // namespace HazelnutWizardConfirmStep

}  // namespace korvala
