/*
 * Builds the payment page of the order wizard and redraws it from the wizard's state. Clicks and
 * typed amounts leave the summary labels alone: they change the state or call the model, and the
 * listener registered in the constructor calls render, which reads both and fills the widgets. The
 * tiles are created once and placed by arrange, which runs on resize and on render. The
 * mixed-payment texts travel both ways between state and editor, so isRendering_ keeps a redraw
 * from being taken for an edit. The cash dialog is a child of the window, not of the page, and is
 * tracked by a QPointer.
 */
#include "presentation/pages/orders/order_creation_checkout_step.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/orders/order_creation_cart_step.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/sales/mixed_payment_editor.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

using Choice = CheckoutStepModel::PrintChoice;
using Field = CheckoutStepModel::Field;

// The icon stands on the tile at all times; the colour is used only while the tile is the chosen
// one, for its text, border and tint.
struct TileLook {
    QString icon;
    QColor colour;
};

// An id other than the first three falls through to the last look, which is how the karma tile
// gets its own.
TileLook lookOf(const QString& id) {
    if (id == QLatin1String("cash")) return {QStringLiteral("₺"), QColor(0x11, 0x87, 0x5D)};
    if (id == QLatin1String("card")) return {QStringLiteral("▬"), QColor(0x25, 0x63, 0xEB)};
    if (id == QLatin1String("debt")) return {QStringLiteral("☰"), QColor(0xEA, 0x58, 0x0C)};
    return {QStringLiteral("⇄"), QColor(0x7C, 0x3A, 0xED)};
}

// Plain text is forced because QLabel otherwise guesses the format, and a customer name with tags
// in it would be drawn as rich text. An empty role leaves posRole unset.
QLabel* checkoutTextLabel(const QString& text, QWidget* parent, const QString& role = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!role.isEmpty()) label->setProperty("posRole", role);
    return label;
}

// The face is a single sign, so the tip doubles as the name a screen reader speaks.
QToolButton* copiesButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(30, 30);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The amount goes in as kuruş, a hundredth of a lira: 1250 stands for 12.50 lira.
QString money(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

}  // namespace

// Only creates and lays out the widgets. The clicks are connected by buildPrintChoice, and the
// on/off mark, the tip and the number stay unset until the first render.
OrderPrintChoiceBox::OrderPrintChoiceBox(const QString& icon, const QString& label, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("orderPrintChoice"));
    const PosColorPalette& colors = posColors(parent);
    // The rule names the object because QLabel is a QFrame too: a bare QFrame rule would also draw
    // the border round the copies label.
    setStyleSheet(QStringLiteral("QFrame#orderPrintChoice { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(colors.card.name(), colors.border.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    toggle_ = new QPushButton(icon + QStringLiteral("  ") + label, this);
    toggle_->setCheckable(true);
    toggle_->setFlat(true);
    toggle_->setFocusPolicy(Qt::StrongFocus);
    toggle_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 600; padding: 4px; border: none; }"));
    row->addWidget(toggle_, 1);
    stepper_ = new QWidget(this);
    auto* steps = new QHBoxLayout(stepper_);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(4);
    minus_ = copiesButton(QStringLiteral("−"), QStringLiteral("Adet azalt"), stepper_);
    copies_ = checkoutTextLabel(QString(), stepper_);
    copies_->setObjectName(QStringLiteral("printChoiceCopies"));
    copies_->setAlignment(Qt::AlignCenter);
    // Room for two digits, so the buttons do not shift when the number goes from 9 to 10.
    copies_->setMinimumWidth(copies_->fontMetrics().horizontalAdvance(QStringLiteral("20")) + 8);
    plus_ = copiesButton(QStringLiteral("+"), QStringLiteral("Adet artır"), stepper_);
    steps->addWidget(minus_);
    steps->addWidget(copies_);
    steps->addWidget(plus_);
    row->addWidget(stepper_);
}

// setChecked emits toggled but not clicked, and the step listens to clicked, so a redraw does not
// call togglePrint.
void OrderPrintChoiceBox::render(bool isOn, int copies, const QString& toggleTip) {
    toggle_->setChecked(isOn);
    toggle_->setToolTip(toggleTip);
    toggle_->setAccessibleName(toggleTip);
    const QString mark = isOn ? QStringLiteral("☑ ") : QStringLiteral("☐ ");
    QString text = toggle_->text();
    // From the second render on the text already carries a mark, which must go before the new one
    // is put in front, or the marks would pile up. A mark is one UTF-16 unit plus a space, hence
    // 2: "☑ ▤  Fiş Yazdır" becomes "▤  Fiş Yazdır".
    if (text.startsWith(QStringLiteral("☑ ")) || text.startsWith(QStringLiteral("☐ "))) text = text.mid(2);
    toggle_->setText(mark + text);
    stepper_->setVisible(isOn);
    copies_->setText(QString::number(copies));
    // The stepper ends at one copy: at 2 the minus is on, at 1 it is off, and printing nothing is
    // left to the toggle. Plus goes off on reaching kMaxCopies.
    minus_->setEnabled(copies >= 2);
    plus_->setEnabled(copies < CheckoutStepModel::kMaxCopies);
}

// The model is built over the wizard's own state object, and the step keeps a reference to the
// wizard, so the wizard must outlive it. column_ has to exist before the build methods run, since
// they parent their widgets to it.
OrderCreationCheckoutStep::OrderCreationCheckoutStep(OrderCreationView& wizard, bool hasTerminal, QWidget* parent)
    : QWidget(parent), wizard_(wizard), model_(wizard.state(), hasTerminal) {
    setObjectName(QStringLiteral("orderCheckoutStep"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling the content has to fit the width: the customer name gives way,
    // and arrange folds the tiles and the print choices.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    column_ = new QWidget(scroll);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    scroll->setWidget(column_);

    column->addWidget(buildSummary());
    strip_ = checkoutTextLabel(QString(), column_);
    strip_->setObjectName(QStringLiteral("orderRevisionStrip"));
    strip_->setWordWrap(true);
    column->addWidget(strip_);
    auto* heading = checkoutTextLabel(QStringLiteral("Ödeme Yöntemi Seçin"), column_, QStringLiteral("sectionTitle"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    column->addWidget(heading);
    buildTiles();
    column->addWidget(tilesBox_);
    cashLine_ = new QPushButton(column_);
    cashLine_->setObjectName(QStringLiteral("orderCashLine"));
    cashLine_->setFlat(true);
    cashLine_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; font-weight: 600; border: none; }")
                                 .arg(PosFixedColors::brandGreen.name()));
    // The line that shows the received cash is itself the button that opens the dialog again, so
    // the amount can be changed without choosing the method anew.
    connect(cashLine_, &QPushButton::clicked, this, [this] { showCashPaymentDialog(); });
    column->addWidget(cashLine_);
    buildKarma();
    column->addWidget(karma_);
    auto* prints = new QWidget(column_);
    printRow_ = new QBoxLayout(QBoxLayout::LeftToRight, prints);
    printRow_->setContentsMargins(0, 0, 0, 0);
    printRow_->setSpacing(12);
    receipt_ = buildPrintChoice(Choice::receipt, QStringLiteral("▤"), QStringLiteral("Fiş Yazdır"));
    label_ = buildPrintChoice(Choice::label, QStringLiteral("◈"), QStringLiteral("Sipariş Etiketi"));
    printRow_->addWidget(receipt_, 1);
    printRow_->addWidget(label_, 1);
    column->addWidget(prints);
    column->addStretch(1);

    // Comes after all the building, because render dereferences every widget made above. The
    // direct call fills the page at once instead of waiting for the first state change.
    stateSubscription_ = wizard_.state().addListener([this] { render(); });
    render();
}

// The dialog is parented to the window, so it would stay open after the step is gone. The QPointer
// is null if the dialog has already been deleted.
OrderCreationCheckoutStep::~OrderCreationCheckoutStep() {
    if (cashDialog_) cashDialog_->deleteLater();
}

// Returns the card with its changing labels still empty; render fills them. Only the two buttons
// are wired here.
QWidget* OrderCreationCheckoutStep::buildSummary() {
    const PosColorPalette& colors = posColors(this);
    auto* frame = new QFrame(column_);
    frame->setObjectName(QStringLiteral("orderCheckoutSummary"));
    frame->setStyleSheet(QStringLiteral("QFrame#orderCheckoutSummary { background: %1; border: 1px solid %2; "
                                        "border-radius: 12px; }")
                             .arg(colors.card.name(), colors.border.name()));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    customer_ = checkoutTextLabel(QString(), frame);
    customer_->setObjectName(QStringLiteral("checkoutCustomer"));
    customer_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    // Ignored lets the layout shrink the label below its text, so a long name cannot widen the
    // column.
    customer_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    badge_ = checkoutTextLabel(QString(), frame);
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; }")
                              .arg(colors.chipFill.name(), colors.textSecondary.name()));
    // Maximum keeps the filled chip as wide as its text instead of stretching it across the
    // column.
    badge_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    delivery_ = checkoutTextLabel(QString(), frame, QStringLiteral("secondaryText"));
    left->addWidget(customer_);
    left->addWidget(badge_);
    left->addWidget(delivery_);
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    cartTotal_ = checkoutTextLabel(QString(), frame, QStringLiteral("secondaryText"));
    // The strike-out marks the total before the discount; render shows this label only when there
    // is a discount.
    QFont struck = cartTotal_->font();
    struck.setStrikeOut(true);
    cartTotal_->setFont(struck);
    cartTotal_->setAlignment(Qt::AlignRight);
    auto* due = checkoutTextLabel(QStringLiteral("Ödenecek Tutar"), frame, QStringLiteral("secondaryText"));
    due->setAlignment(Qt::AlignRight);
    total_ = checkoutTextLabel(QString(), frame);
    total_->setObjectName(QStringLiteral("checkoutTotal"));
    total_->setAlignment(Qt::AlignRight);
    total_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 24px; color: %1;").arg(PosFixedColors::brandGreen.name()));
    right->addWidget(cartTotal_);
    right->addWidget(due);
    right->addWidget(total_);
    row->addLayout(right);
    auto* actions = new QVBoxLayout;
    actions->setSpacing(6);
    auto* discount = new QToolButton(frame);
    discount->setText(QStringLiteral("%"));
    discount->setToolTip(QStringLiteral("İskonto / İndirim Düzenle"));
    discount->setAccessibleName(discount->toolTip());
    discount->setFixedSize(34, 34);
    auto* cart = new QToolButton(frame);
    cart->setText(QStringLiteral("✎"));
    cart->setToolTip(QStringLiteral("Sepeti Düzenle"));
    cart->setAccessibleName(cart->toolTip());
    cart->setFixedSize(34, 34);
    // The cart step's discount dialog: the new total then resyncs a revision's split.
    connect(discount, &QToolButton::clicked, this, [this] {
        // With no cart step to ask, the click does nothing.
        if (OrderCreationCartStep* step = wizard_.cartStep()) step->openDiscount();
    });
    connect(cart, &QToolButton::clicked, this, [this] { wizard_.goToStep(2); });
    actions->addWidget(discount);
    actions->addWidget(cart);
    row->addLayout(actions);
    return frame;
}

// Creates one button for each of the four methods, including those the model may not offer. They
// are not added to the grid here: arrange places the offered ones and hides the rest.
void OrderCreationCheckoutStep::buildTiles() {
    tilesBox_ = new QWidget(column_);
    tilesBox_->setObjectName(QStringLiteral("orderPaymentTiles"));
    tilesGrid_ = new QGridLayout(tilesBox_);
    tilesGrid_->setContentsMargins(0, 0, 0, 0);
    tilesGrid_->setSpacing(8);
    for (const QString& id : {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("debt"), QStringLiteral("karma")}) {
        auto* tile = new QPushButton(tilesBox_);
        tile->setObjectName(QStringLiteral("paymentTile_") + id);
        tile->setMinimumHeight(64);
        tile->setFocusPolicy(Qt::StrongFocus);
        // In a dialog an auto-default button is pressed by Enter, which would change the payment
        // method from the keyboard unasked.
        tile->setAutoDefault(false);
        connect(tile, &QPushButton::clicked, this, [this, id] { chooseMethod(id); });
        tiles_[id] = tile;
    }
}

// Fits the shared split editor into the step: its own confirm, cancel and fill actions are taken
// out, and the three texts are kept in the wizard's state. The lambdas capture this, which holds
// as the editor is a descendant of the step.
void OrderCreationCheckoutStep::buildKarma() {
    MixedPaymentEditor::Callbacks callbacks;
    // The amounts passed in are ignored; karmaEdited reads the field texts, so the state keeps
    // what was typed, half-finished input included.
    callbacks.onMixedPaymentChanged = [this](MoneyCents, MoneyCents, MoneyCents) { karmaEdited(); };
    callbacks.notify = [](AppNotice notice) { AppNotificationHost::show(std::move(notice)); };
    karma_ = new MixedPaymentEditor(std::move(callbacks), column_);
    karma_->setObjectName(QStringLiteral("karmaSplitPanel"));
    // The wizard's bar confirms the order.
    karma_->confirmButton()->hide();
    karma_->cancelButton()->hide();
    karma_->validBadge()->setText(QStringLiteral("✓ Tutar Eşleşti"));
    // The heading is found by its role, so every label in the editor with the sectionTitle role
    // gets this text.
    for (QLabel* title : karma_->findChildren<QLabel*>()) {
        if (title->property("posRole").toString() == QLatin1String("sectionTitle")) {
            title->setText(QStringLiteral("Karma Ödeme Tutarları"));
        }
    }
    for (const Field field : {Field::cash, Field::card, Field::debt}) {
        QPushButton* chip = karma_->quickFill(field);
        chip->setToolTip(QStringLiteral("Kalan tutarı doldur"));
        chip->setAccessibleName(chip->toolTip());
        // Drops whatever the editor connected to the chip, so that one click does not fill the
        // field twice. It must come before the connect below, which it would otherwise remove as
        // well.
        QObject::disconnect(chip, &QPushButton::clicked, nullptr, nullptr);
        connect(chip, &QPushButton::clicked, this, [this, field] { model_.fillRemainder(field); });
        QLineEdit* edit = karma_->field(field);
        // Rounding waits for Enter or loss of focus, because rewriting the text on each key would
        // disturb typing. The direct karmaEdited call stores the rounded text whether or not the
        // editor reports a setText; if it has already done so, the comparison there ends the
        // second call.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            const QString rounded = CheckoutStepModel::roundedText(edit->text());
            if (rounded == edit->text()) return;
            edit->setText(rounded);
            karmaEdited();
        });
    }
}

// The toggle and the stepper go through the model, which applies the rules; the box itself holds
// no count. The choice is captured by value, so both boxes share this code.
OrderPrintChoiceBox* OrderCreationCheckoutStep::buildPrintChoice(Choice choice, const QString& icon, const QString& label) {
    auto* box = new OrderPrintChoiceBox(icon, label, column_);
    connect(box->toggle(), &QPushButton::clicked, this, [this, choice] { model_.togglePrint(choice); });
    const auto step = [this, choice](int delta) {
        // stepCopies returns a text only when it refuses the step; the wizard then shows it as an
        // error.
        if (const std::optional<QString> refusal = model_.stepCopies(choice, delta)) {
            wizard_.showNotification(*refusal, true);
        }
    };
    connect(box->minus(), &QToolButton::clicked, this, [step] { step(-1); });
    connect(box->plus(), &QToolButton::clicked, this, [step] { step(1); });
    return box;
}

// The choice is stored before the dialog opens, so closing the dialog without an amount still
// leaves cash as the method. Clicking the cash tile again opens the dialog again.
void OrderCreationCheckoutStep::chooseMethod(const QString& methodId) {
    OrderWizardState& state = wizard_.state();
    state.update([&] { state.paymentMethod = methodId; });
    if (methodId == QLatin1String("cash")) showCashPaymentDialog();
}

// Copies the three texts into the state in one update, so listeners do not see a split with only
// one field changed.
void OrderCreationCheckoutStep::karmaEdited() {
    // While renderKarma is filling the fields, some hold new texts and others old ones. With 100
    // and 0 on screen and 50 and 50 in the state, a callback after the first setText would write
    // the old 0 over the second 50.
    if (isRendering_) return;
    OrderWizardState& state = wizard_.state();
    const QString cash = karma_->field(Field::cash)->text();
    const QString card = karma_->field(Field::card)->text();
    const QString debt = karma_->field(Field::debt)->text();
    // Unchanged texts cause no update and so no redraw.
    if (cash == state.karmaCashText && card == state.karmaCardText && debt == state.karmaDebtText) return;
    state.update([&] {
        state.karmaCashText = cash;
        state.karmaCardText = card;
        state.karmaDebtText = debt;
    });
}

// Opens without blocking: open returns at once and the result arrives through the confirmed
// callback.
void OrderCreationCheckoutStep::showCashPaymentDialog() {
    // One dialog at a time. The pointer clears itself when the dialog is deleted, which makes the
    // next call open a new one.
    if (cashDialog_) return;
    const QPointer<OrderCreationCheckoutStep> self(this);
    auto confirmed = [self](MoneyCents received) {
        // The dialog can outlive the step for a moment, as the destructor only schedules its
        // deletion; the guarded pointer turns a late confirmation into a no-op.
        if (!self) return;
        if (self->cashDialog_) self->cashDialog_->accept();
        self->model_.acceptCash(received);
    };
    auto* dialog = new CashPaymentDialog(model_.total(), confirmed, window());
    dialog->setObjectName(QStringLiteral("orderCashDialog"));
    // Closing must delete the dialog, not just hide it, or cashDialog_ would stay set and block
    // the next opening.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    cashDialog_ = dialog;
    dialog->open();
}

void OrderCreationCheckoutStep::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Places the tiles for the current width and the model's current list. It does the grid work only
// when the row mode or the number of tiles has changed, so calling it on each resize step stays
// cheap.
void OrderCreationCheckoutStep::arrange() {
    // Inside the column's margins.
    const int width = this->width() - 32;
    const bool oneRow = CheckoutStepModel::tilesInOneRow(width);
    const std::vector<CheckoutStepModel::Tile> shown = model_.tiles();
    // Folds both conditions into one number: four tiles in one row give 104, three tiles in two
    // columns give 3. The starting value -1 matches neither, so the first call always lays out.
    const int key = (oneRow ? 100 : 0) + int(shown.size());
    printRow_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (key == arrangedTiles_) return;
    arrangedTiles_ = key;
    areTilesInOneRow_ = oneRow;
    // Everything is taken out and hidden first, so a method that is no longer offered does not
    // keep its cell.
    for (const auto& [id, tile] : tiles_) {
        tilesGrid_->removeWidget(tile);
        tile->hide();
    }
    const int columns = oneRow ? int(shown.size()) : 2;
    // Columns left over from a wider layout must drop to stretch 0, or they would go on taking a
    // share of the width. In two-column mode columns 2 and 3 are cleared.
    for (int column = 0; column < 4; ++column) tilesGrid_->setColumnStretch(column, column < columns ? 1 : 0);
    for (std::size_t index = 0; index < shown.size(); ++index) {
        // at throws for an unknown id, so each id the model returns must be one of the four
        // created in buildTiles.
        QPushButton* tile = tiles_.at(shown[index].id);
        // Fills row by row: with two columns, index 3 lands in row 1, column 1.
        tilesGrid_->addWidget(tile, int(index) / columns, int(index) % columns);
        tile->show();
    }
    // Tab follows the tiles as they stand.
    for (std::size_t index = 1; index < shown.size(); ++index) {
        QWidget::setTabOrder(tiles_.at(shown[index - 1].id), tiles_.at(shown[index].id));
    }
}

// Redraws everything from state and model and keeps no result of its own, so it can be called at
// any time after construction.
void OrderCreationCheckoutStep::render() {
    const OrderWizardState& state = wizard_.state();
    customer_->setText(model_.customerName());
    badge_->setText(model_.cartBadge());
    delivery_->setText(model_.deliveryText());
    cartTotal_->setVisible(model_.hasDiscount());
    cartTotal_->setText(money(model_.cartTotal()));
    total_->setText(money(model_.total()));

    const std::optional<CheckoutStepModel::RevisionStrip> strip = model_.revisionStrip();
    strip_->setVisible(strip.has_value());
    if (strip) {
        const PosColorPalette& colors = posColors(this);
        const PosColorPalette::Tone& tone = strip->isFullyPaid ? colors.success : colors.info;
        strip_->setText((strip->isFullyPaid ? QStringLiteral("✔  ") : QStringLiteral("ℹ  ")) + strip->text);
        // Setting a style sheet makes Qt restyle the widget, so an equal one is skipped; this runs
        // on every state change.
        setStyleSheetIfChanged(*strip_, QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; "
                                                       "border-radius: 10px; padding: 8px 10px; }")
                                            .arg(tone.tint.name(), tone.text.name(), tone.border.name()));
    }
    renderTiles();
    const std::optional<QString> cash = model_.cashLine();
    cashLine_->setVisible(cash.has_value());
    if (cash) cashLine_->setText(*cash + QStringLiteral(" (Değiştir)"));
    renderKarma();
    receipt_->render(state.printReceipt, state.receiptCopies, model_.toggleTip(Choice::receipt));
    label_->render(state.printLabel, state.labelCopies, model_.toggleTip(Choice::label));
}

// arrange comes first because a state change can alter which tiles are offered, not only how they
// look.
void OrderCreationCheckoutStep::renderTiles() {
    arrange();
    const PosColorPalette& colors = posColors(this);
    const QString& chosen = wizard_.state().paymentMethod;
    for (const CheckoutStepModel::Tile& shown : model_.tiles()) {
        QPushButton* tile = tiles_.at(shown.id);
        const TileLook look = lookOf(shown.id);
        const bool isChosen = chosen == shown.id;
        tile->setText((isChosen ? QStringLiteral("✓ ") : QString()) + look.icon + QStringLiteral("  ") + shown.label);
        tile->setAccessibleName(shown.label);
        // Alpha 40 of 255 is roughly a sixth, which leaves the tile's text readable on its own
        // colour.
        const QColor tint = isChosen ? QColor(look.colour.red(), look.colour.green(), look.colour.blue(), 40) : colors.card;
        // The background is written as rgba because QColor::name drops the alpha. The arg calls
        // fill the lowest free places in turn: two strings for %1 and %2, the border width for %3,
        // two colours for %4 and %5, so their order must follow the template.
        setStyleSheetIfChanged(*tile, QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; "
                                                     "border-radius: 12px; font-weight: 700; padding: 6px; }"
                                                     "QPushButton:focus { border-color: %5; }")
                                          .arg(QStringLiteral("rgba(%1,%2,%3,%4)")
                                                   .arg(tint.red())
                                                   .arg(tint.green())
                                                   .arg(tint.blue())
                                                   .arg(tint.alpha()),
                                               isChosen ? look.colour.name() : colors.textPrimary.name())
                                          .arg(isChosen ? 3 : 1)
                                          .arg(isChosen ? look.colour.name() : colors.border.name(), colors.accent.name()));
    }
}

// Runs for the other methods too, so the hidden editor already holds the right texts and total
// when karma is chosen.
void OrderCreationCheckoutStep::renderKarma() {
    const OrderWizardState& state = wizard_.state();
    const bool isKarma = state.paymentMethod == QLatin1String("karma");
    karma_->setVisible(isKarma);
    // Covers setInputs as well as the setText calls, since either may set off the editor's change
    // callback; it must be cleared again or later edits would be ignored.
    isRendering_ = true;
    const std::pair<Field, const QString*> texts[] = {
        {Field::cash, &state.karmaCashText}, {Field::card, &state.karmaCardText}, {Field::debt, &state.karmaDebtText}};
    for (const auto& [field, text] : texts) {
        QLineEdit* edit = karma_->field(field);
        // setText moves the cursor to the end, so an equal text is left alone. After a keystroke
        // the state already matches the field, and the cursor stays where the user is typing.
        if (edit->text() != *text) edit->setText(*text);
    }
    karma_->setInputs(model_.total(), state.selectedCustomer.has_value(), false);
    isRendering_ = false;
}

CashPaymentDialog* OrderCreationCheckoutStep::cashDialog() const { return cashDialog_.data(); }

// An unknown id gives null; a tile that is not offered is still returned, hidden.
QPushButton* OrderCreationCheckoutStep::tile(const QString& methodId) const {
    const auto found = tiles_.find(methodId);
    return found == tiles_.end() ? nullptr : found->second;
}

}  // namespace korvala
