/*
 * Implements the first steps of the wizard: picking the customer and weighing the delivery,
 * together with the bar of mode chips that the cut page also uses. Input handlers change the
 * shared dialog state through edit, switchMode or similar calls, and listeners or render bring the
 * new state back to the widgets. The rules behind labels, chips and totals come from
 * hazelnut_weighing_step. Because a render writes into the same widgets that report edits,
 * handlers and setters compare before acting where an echo would matter.
 */
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/hazelnut/wizard/step_weighing.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "config/theme/pos_color_palette.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/hazelnut_weighing_step_model.h"
#include "presentation/controllers/hazelnut_wizard_validators.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/calculators/calculator_number_field.h"
#include "presentation/widgets/customer_picker_widget.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/pos_flow_layout.h"

namespace korvala {

namespace {

namespace weighingModel = hazelnut_weighing_step;
namespace fields = hazelnut_wizard_fields;

const QString kTag = QStringLiteral("[HazelnutWizard]");
const QColor kSelectedGreen{0x11, 0x87, 0x5D};

// The next field of the Enter chain takes the focus with its text selected.
void focusField(HazelnutStepField* field) {
    field->lineEdit()->setFocus(Qt::TabFocusReason);
    field->lineEdit()->selectAll();
}

}  // namespace

// progress_ runs from 0 (plain) to 1 (selected) and is what paintEvent turns into the fill's
// opacity. The animation is a child of the chip and does nothing except move progress_ and ask for
// a repaint.
HazelnutModeChip::HazelnutModeChip(const QString& label, QWidget* parent) : QAbstractButton(parent), animation_(new QVariantAnimation(this)) {
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setDuration(200);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

// Safe to call on each render: an unchanged value returns at once and leaves a running fade alone.
void HazelnutModeChip::setSelected(bool isSelected) {
    if (isSelected == isSelected_) return;
    isSelected_ = isSelected;
    setAccessibleDescription(isSelected ? QStringLiteral("seçili") : QString());
    animation_->stop();
    // A chip that is not on screen takes its end state directly, so a freshly built bar appears
    // with its selection already drawn.
    if (!isVisible()) {
        progress_ = isSelected ? 1.0 : 0.0;
        update();
        return;
    }
    // Starts from the current progress, not from 0 or 1. If a chip is deselected while its fade-in
    // stands at 0.4, it fades from 0.4 to 0 without a jump.
    animation_->setStartValue(progress_);
    animation_->setEndValue(isSelected ? 1.0 : 0.0);
    animation_->start();
}

// Measures in bold because paintEvent draws in bold. Of the 28 extra pixels paintEvent uses 18,
// namely 1 per side for the box and 8 per side for the text: a 100 pixel label asks for 128 and
// has 110 to draw in.
QSize HazelnutModeChip::sizeHint() const {
    QFont bold = font();
    bold.setBold(true);
    return {QFontMetrics(bold).horizontalAdvance(text()) + 28, 40};
}

// Lets a chip shrink below its label in a narrow window; paintEvent then shortens the text with an
// ellipsis. At 60 pixels the text has 42.
QSize HazelnutModeChip::minimumSizeHint() const { return {60, 40}; }

// Return and Enter click the chip. Returning without the base call leaves the event accepted, so
// it does not travel on to a parent that reacts to Enter; other keys, Space among them, keep the
// base behaviour.
void HazelnutModeChip::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void HazelnutModeChip::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so that the outer half of the 2 pixel focus pen still falls inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = kSelectedGreen;
    // At progress 0 the fill is fully transparent and the background shows through; at 0.5 the
    // green is half opaque.
    fill.setAlphaF(float(progress_));
    p.setPen(QPen(hasFocus() ? kSelectedGreen : colors.border, hasFocus() ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    QFont font = this->font();
    font.setBold(true);
    p.setFont(font);
    // The text colour follows isSelected_ and switches at once, while the fill is still fading.
    p.setPen(isSelected_ ? QColor(Qt::white) : colors.textPrimary);
    const QFontMetrics metrics(font);
    p.drawText(box.adjusted(8, 0, -8, 0), Qt::AlignCenter, metrics.elidedText(text(), Qt::ElideRight, int(box.width()) - 16));
}

HazelnutModeBar::HazelnutModeBar(HazelnutWizardView& wizard, QWidget* parent) : QWidget(parent), wizard_(wizard) {
    setObjectName(QStringLiteral("hazelnutModeBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    grid_ = new HazelnutResponsiveGrid(weighingModel::kModeBarRowMinWidth, 4, 2, this);
    column->addWidget(grid_);
}

// The static_cast holds because render is what fills grid_, and it puts in nothing but
// HazelnutModeChip. Another kind of item in the grid would make this cast invalid.
std::vector<HazelnutModeChip*> HazelnutModeBar::chips() const {
    std::vector<HazelnutModeChip*> chips;
    for (QWidget* item : grid_->items()) chips.push_back(static_cast<HazelnutModeChip*>(item));
    return chips;
}

// Rebuilds the chips if the list of modes differs from the one last shown, and otherwise just
// moves the selection. Keeping the buttons lets the fade run and preserves focus when the user
// switches between the same modes.
void HazelnutModeBar::render(const HazelnutWizardDialogState& state) {
    const std::vector<weighingModel::ModeChip> wanted = weighingModel::modeChips(state);
    std::vector<HazelnutWizardMode> modes;
    for (const weighingModel::ModeChip& chip : wanted) modes.push_back(chip.mode);
    if (modes != shown_) {
        shown_ = modes;
        std::vector<QWidget*> items;
        for (const weighingModel::ModeChip& chip : wanted) {
            auto* button = new HazelnutModeChip(chip.label, grid_);
            // Copied into the handler, since wanted is gone by the time the chip is clicked.
            const HazelnutWizardMode mode = chip.mode;
            connect(button, &QAbstractButton::clicked, this, [this, mode] { wizard_.state().switchMode(mode); });
            items.push_back(button);
        }
        // One column per chip in the wide arrangement, so three modes give three columns; this
        // replaces the count passed in the constructor.
        grid_->setWideColumns(int(items.size()));
        grid_->setItems(std::move(items));
    }
    const std::vector<HazelnutModeChip*> shown = chips();
    // The grid holds one chip per wanted mode in the same order, so one index serves both lists.
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->setSelected(wanted[i].isSelected);
}

HazelnutCustomerStep::HazelnutCustomerStep(HazelnutWizardView& wizard, QWidget* parent) : QWidget(parent), wizard_(wizard) {
    setObjectName(QStringLiteral("hazelnutCustomerStep"));
    CustomerPickerWidget::Inputs inputs;
    inputs.config = &ordersCustomerPickerConfig();
    inputs.selected = wizard_.state().state().customer;
    // Must be read before inputs is moved into the picker below. It records what the picker starts
    // with, so the listener can skip states that carry the same customer.
    shown_ = inputs.selected;
    inputs.hasOuterMargin = true;
    inputs.onSelected = [this](const CustomerEntity& customer) { choose(customer); };
    inputs.onAdded = [this](const CustomerEntity& customer) {
        choose(customer);
        // At once, even while the new producer's context loads: its steps wait for it.
        wizard_.state().goNext();
    };
    inputs.onRemoved = [this] { wizard_.state().clearCustomer(); };
    picker_ = new CustomerPickerWidget(wizard_.container(), std::move(inputs), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picker_);
    // Also when the same producer comes back from the context load with a fresher balance.
    subscription_ = wizard_.state().addListener([this](const HazelnutWizardDialogState& s) {
        if (s.customer == shown_) return;
        // Stored before the picker is told, so a state change set off by setSelected already
        // compares as equal.
        shown_ = s.customer;
        picker_->setSelected(s.customer);
    }, false);
}

// The listener captures this and uses picker_, while the wizard's state can outlive the step;
// without the cancel a later change would call into a destroyed object.
HazelnutCustomerStep::~HazelnutCustomerStep() { subscription_.cancel(); }

// Puts the customer into the state first, then starts loading the context. The task is bound to
// the wizard and not to this step, because after onAdded the wizard moves on while the load may
// still run. The failure handler captures nothing from the step; a failed load is logged and the
// chosen customer stays.
void HazelnutCustomerStep::choose(const CustomerEntity& customer) {
    wizard_.state().edit([&](HazelnutWizardDialogState& s) { weighingModel::chooseCustomer(s, customer); });
    GuardedTaskRunner::start(&wizard_, wizard_.state().loadCustomerContext(customer), kTag + QStringLiteral(" context"),
                             [](std::exception_ptr failure) {
                                 qDebug().noquote() << kTag << "Müşteri bağlamı yüklenemedi: " + ErrorBoundary::errorText(failure);
                             });
}

// The builders come before the registration and startRendering, because render uses their widgets
// unchecked; modeBar_ is the exception and stays null where the state at construction wants no
// bar.
HazelnutWeighingStep::HazelnutWeighingStep(HazelnutWizardView& wizard, QWidget* parent)
    : HazelnutStepBody(wizard, QStringLiteral("hazelnutWeighingStep"), parent) {
    if (weighingModel::showsModeBar(state(), WizardStepKind::weighing)) {
        modeBar_ = new HazelnutModeBar(wizard, this);
        page()->addWidget(modeBar_);
    }
    columns_ = new HazelnutSideBySide(weighingModel::kSideBySideMinWidth, 13, 9, this);
    columns_->main()->addWidget(buildInputs());
    columns_->main()->addWidget(buildWarehouseStrip());
    columns_->main()->addWidget(buildExtras());
    columns_->side()->addWidget(buildSummary());
    page()->addWidget(columns_);
    page()->addStretch(1);
    registerField(fields::gross, gross_);
    registerField(fields::rendiment, rendiment_);
    startRendering();
    setPrimaryField(gross_);
}

// Lays out the four inputs and links them by Enter: gross, rendiment, sacks, tare, then on to the
// next step if that is allowed.
QWidget* HazelnutWeighingStep::buildInputs() {
    inputs_ = new HazelnutResponsiveGrid(weighingModel::kInputsGridMinWidth, 2, 1, this);
    inputs_->setObjectName(QStringLiteral("hazelnutWeighingInputs"));
    gross_ = new HazelnutStepField(QStringLiteral("Brüt Kilo (Kg) *"), QStringLiteral("Örn: 1000"), QStringLiteral("kg"), inputs_);
    rendiment_ = new HazelnutStepField(QStringLiteral("Randıman *"), QStringLiteral("Örn: 52"), QStringLiteral("R"), inputs_);
    sacks_ = new HazelnutStepField(QStringLiteral("Çuval Adedi"), QString(), QStringLiteral("adet"), inputs_);
    // The pattern also matches the empty string, so the sack count can be cleared.
    sacks_->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), sacks_));
    sacks_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The tare field and its two mode chips share one box, so the grid moves them as a single
    // cell.
    auto* tareBox = new QWidget(inputs_);
    auto* tareColumn = new QVBoxLayout(tareBox);
    tareColumn->setContentsMargins(0, 0, 0, 0);
    tare_ = new HazelnutStepField(QString(), QString(), QStringLiteral("kg"), tareBox);
    tareColumn->addWidget(tare_);
    auto* chips = new QHBoxLayout;
    perSack_ = new CalculatorChoiceChip(QStringLiteral("Çuval Başı"), false, tareBox);
    totalTare_ = new CalculatorChoiceChip(QStringLiteral("Toplam Kantar"), false, tareBox);
    for (CalculatorChoiceChip* chip : {perSack_, totalTare_}) {
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chips->addWidget(chip, 1);
    }
    tareColumn->addLayout(chips);
    for (HazelnutStepField* field : {gross_, rendiment_, sacks_, tare_}) {
        field->lineEdit()->setInputMethodHints(field == sacks_ ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
        // Kilos and the rendiment as every amount field takes them: digits and a decimal mark only.
        if (field != sacks_) field->lineEdit()->setValidator(new CalculatorNumberValidator(field->lineEdit()));
    }
    gross_->onEdited = [this](const QString& t) { edit([&](HazelnutWizardDialogState& s) { s.grossWeightText = t; }); };
    rendiment_->onEdited = [this](const QString& t) { edit([&](HazelnutWizardDialogState& s) { s.rendimentText = t; }); };
    sacks_->onEdited = [this](const QString& t) { edit([&](HazelnutWizardDialogState& s) { s.sackCountText = t; }); };
    // One field serves both tare modes, so its text goes through the model and not straight into a
    // member of the state, as the other three do.
    tare_->onEdited = [this](const QString& t) { edit([&](HazelnutWizardDialogState& s) { weighingModel::setTareText(s, t); }); };
    gross_->onEnter = [this] { focusField(rendiment_); };
    rendiment_->onEnter = [this] { focusField(sacks_); };
    sacks_->onEnter = [this] { focusField(tare_); };
    tare_->onEnter = [this] { goNextIfEnabled(); };
    connect(perSack_, &QAbstractButton::clicked, this, [this] {
        // A click on the mode that is already active makes no edit; the check below does the same
        // for the other chip.
        if (state().isManualTare) edit([](HazelnutWizardDialogState& s) { weighingModel::setManualTare(s, false); });
    });
    connect(totalTare_, &QAbstractButton::clicked, this, [this] {
        if (!state().isManualTare) edit([](HazelnutWizardDialogState& s) { weighingModel::setManualTare(s, true); });
    });
    inputs_->setItems({gross_, rendiment_, sacks_, tareBox});
    return inputs_;
}

QWidget* HazelnutWeighingStep::buildWarehouseStrip() {
    const PosColorPalette& colors = posColors(this);
    warehouseStrip_ = new QWidget(this);
    auto* column = new QVBoxLayout(warehouseStrip_);
    column->setContentsMargins(0, 0, 0, 0);
    newWarehouse_ = new QPushButton(QStringLiteral("Yeni Depo"), warehouseStrip_);
    newWarehouse_->setFlat(true);
    newWarehouse_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(kSelectedGreen.name()));
    connect(newWarehouse_, &QPushButton::clicked, this, [this] { wizard().showQuickCreateWarehouse(); });
    warehouseHeading_ = new QWidget(warehouseStrip_);
    auto* heading = new QHBoxLayout(warehouseHeading_);
    heading->setContentsMargins(0, 0, 0, 0);
    singleWarehouse_ = new QLabel(warehouseHeading_);
    singleWarehouse_->setObjectName(QStringLiteral("hazelnutWarehouseLine"));
    singleWarehouse_->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(colors.textPrimary.name()));
    heading->addWidget(singleWarehouse_, 1);
    // Adding the button to this layout moves it from warehouseStrip_ to warehouseHeading_, so it
    // shows and hides with the heading.
    heading->addWidget(newWarehouse_);
    column->addWidget(warehouseHeading_);
    chipHolder_ = new QWidget(warehouseStrip_);
    new PosFlowLayout(chipHolder_, 6);
    column->addWidget(chipHolder_);
    return warehouseStrip_;
}

QWidget* HazelnutWeighingStep::buildExtras() {
    auto* extras = new HazelnutCollapsible(QStringLiteral("Fiş No ve Not Ekle (İsteğe Bağlı)"), this);
    ticket_ = new HazelnutStepField(QStringLiteral("Kantar Fiş No (Boşsa Otomatik)"), QString(), QString(), extras);
    ticket_->onEdited = [this](const QString& t) { edit([&](HazelnutWizardDialogState& s) { s.ticketNumberText = t; }); };
    ticket_->onEnter = [this] { goNextIfEnabled(); };
    extras->body()->addWidget(ticket_);
    extras->body()->addWidget(new QLabel(QStringLiteral("Parti / Alım Notu"), extras));
    note_ = new QPlainTextEdit(extras);
    note_->setPlaceholderText(QStringLiteral("Örn: 2026 Çakıldak fındığı"));
    // Tab moves on to the next widget instead of inserting a tab character into the note.
    note_->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels for frame and margins; a line spacing of 16 gives
    // a height of 50.
    note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 2 + 18);
    // textChanged also fires when render calls setPlainText. The text then equals the state, the
    // comparison fails and no further edit is made, which keeps the two from calling each other in
    // a loop.
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = note_->toPlainText();
        if (text != state().noteText) edit([&](HazelnutWizardDialogState& s) { s.noteText = text; });
    });
    extras->body()->addWidget(note_);
    return extras;
}

QWidget* HazelnutWeighingStep::buildSummary() {
    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    summary_ = new HazelnutLiveSummaryCard(QStringLiteral("Canlı Kantar Özeti"), QStringLiteral("hazelnutScaleSummary"), side);
    equivalentRow_ = new HazelnutFigureRowWidget(summary_);
    // Placed in the card's own column, so the equivalent weight appears inside the summary and not
    // below it.
    summary_->column()->addWidget(equivalentRow_);
    column->addWidget(summary_);
    notice_ = hazelnutNotice(side, QStringLiteral("hazelnutAdvanceNotice"));
    auto* notice = new QVBoxLayout(notice_);
    noticeAmount_ = new QLabel(notice_);
    // Qt style sheets cascade to children and a QLabel is itself a QFrame, so without this a
    // border set for the notice frame could also be drawn around its labels.
    noticeAmount_->setStyleSheet(QStringLiteral("font-weight: 700; border: none;"));
    noticeHint_ = new QLabel(notice_);
    noticeHint_->setWordWrap(true);
    noticeHint_->setStyleSheet(QStringLiteral("border: none;"));
    notice->addWidget(noticeAmount_);
    notice->addWidget(noticeHint_);
    column->addWidget(notice_);
    return side;
}

// Syncs the warehouse line and chips. With a singleLine the heading shows that text, otherwise the
// request to choose; an empty chip list hides the chip area, and no warehouses at all hides the
// strip.
void HazelnutWeighingStep::renderWarehouses(const HazelnutWizardDialogState& s) {
    const weighingModel::WarehouseStrip strip = weighingModel::warehouseStrip(s);
    warehouseStrip_->setVisible(!s.warehouses.empty());
    singleWarehouse_->setText(strip.singleLine.value_or(QStringLiteral("Teslim Alınacak Depo *")));
    chipHolder_->setVisible(!strip.chips.empty());
    std::vector<QString> ids;
    for (const weighingModel::WarehouseChip& chip : strip.chips) ids.push_back(chip.id);
    // Same pattern as the scope chips of the cut page: new buttons for a new list of ids,
    // otherwise a refresh of label and selection, so a renamed warehouse keeps its button.
    if (ids != warehouseIds_) {
        warehouseIds_ = ids;
        // These may include the chip whose click led to this render, hence the deferred removal.
        for (CalculatorChoiceChip* chip : warehouseChips_) discardLater(chip);
        warehouseChips_.clear();
        for (const weighingModel::WarehouseChip& chip : strip.chips) {
            auto* button = new CalculatorChoiceChip(chip.label, chip.isSelected, chipHolder_);
            const QString id = chip.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                // A click on the warehouse already chosen makes no edit.
                if (state().selectedWarehouseId != id) edit([&](HazelnutWizardDialogState& st) { weighingModel::chooseWarehouse(st, id); });
            });
            chipHolder_->layout()->addWidget(button);
            warehouseChips_.push_back(button);
        }
    }
    // warehouseChips_ has one entry per id and the ids match by now, so the index is valid in both
    // lists.
    for (std::size_t i = 0; i < strip.chips.size(); ++i) {
        warehouseChips_[i]->setText(strip.chips[i].label);
        warehouseChips_[i]->setSelected(strip.chips[i].isSelected);
    }
}

// Writes the whole state into the page, whichever part of it changed. It can run after each
// keystroke, so the steps below have to leave unchanged widgets undisturbed.
void HazelnutWeighingStep::render(const HazelnutWizardDialogState& s) {
    if (modeBar_) modeBar_->render(s);
    gross_->showText(s.grossWeightText);
    rendiment_->showText(s.rendimentText);
    sacks_->showText(s.sackCountText);
    // The label depends on the state as the text does; both are set together so the caption
    // matches the number shown.
    tare_->setLabel(weighingModel::tareLabel(s));
    tare_->showText(weighingModel::tareText(s));
    perSack_->setSelected(!s.isManualTare);
    totalTare_->setSelected(s.isManualTare);
    renderWarehouses(s);
    ticket_->showText(s.ticketNumberText);
    // setPlainText resets the cursor and the undo history, so calling it with unchanged text would
    // throw the caret to the start while the user types.
    if (note_->toPlainText() != s.noteText) note_->setPlainText(s.noteText);

    const weighingModel::ScaleSummary summary = weighingModel::scaleSummary(s);
    summary_->setActive(summary.isActive);
    summary_->rows()->show(summary.rows);
    summary_->result()->show(
        {QStringLiteral("Net Kilo:"), summary.netText, summary.isActive ? HazelnutRowTone::accent : HazelnutRowTone::plain, true});
    equivalentRow_->show({QStringLiteral("50R Karşılığı:"), summary.equivalent50Text});
    // An empty amount text is the signal that there is no advance to point out.
    notice_->setVisible(!summary.advanceAmountText.isEmpty());
    noticeAmount_->setText(summary.advanceAmountText);
    noticeHint_->setText(summary.advanceHint);

    // Nothing is typed against a producer whose escrows and advances are still being read.
    columns_->setEnabled(!s.isCustomerLoading);
    // The bar is outside columns_ and needs its own switch; otherwise the mode could be changed
    // while the customer is still loading.
    if (modeBar_) modeBar_->setEnabled(!s.isCustomerLoading);
}

namespace HazelnutWizardWeighingStep {

// Both factories hand back a widget owned by parent; with a null parent the caller owns it.
QWidget* buildCustomerStep(HazelnutWizardView& wizard, QWidget* parent) { return new HazelnutCustomerStep(wizard, parent); }
QWidget* buildWeighingStep(HazelnutWizardView& wizard, QWidget* parent) { return new HazelnutWeighingStep(wizard, parent); }

}  // namespace HazelnutWizardWeighingStep

}  // namespace korvala
