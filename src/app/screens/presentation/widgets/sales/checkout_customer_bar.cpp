/*
 * Turns the sale's customer into display values and draws them as one row that swaps between a
 * choose button and the customer's details. setCustomer stores the customer and calls render,
 * which asks CheckoutCustomerView::of for the texts and the tone and puts them on the labels. A
 * pick or removal in the picker, and the clear button, go out through onCustomerSelected_ and
 * leave customer_ as it is, so the owner has to answer with setCustomer before the row changes.
 */
#include "presentation/widgets/sales/checkout_customer_bar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/customer_picker_model.h"
#include "presentation/widgets/customer_picker_widget.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

// The sign of the balance picks label and tone, and amount gets the size without the sign: -150
// becomes 150 as debt in the alert tone, 40 stays 40 as credit in the accent tone. At exactly 0
// the amount keeps its default of 0. Without a customer the default view goes back, and its
// hasCustomer is false.
CheckoutCustomerView CheckoutCustomerView::of(const std::optional<CustomerEntity>& customer) {
    CheckoutCustomerView view;
    if (!customer) return view;
    view.hasCustomer = true;
    view.name = customer->name;
    view.phone = customer->phone;
    // left(1) of an empty name is empty too, so the question mark keeps the avatar from being
    // blank.
    view.avatar = customer->name.isEmpty() ? QStringLiteral("?") : customer->name.left(1).toUpper();
    if (customer->balance < 0) {
        view.balanceLabel = QStringLiteral("Geçmiş Borç");
        view.amount = -customer->balance;
        view.tone = Tone::alert;
    } else if (customer->balance > 0) {
        view.balanceLabel = QStringLiteral("Alacak");
        view.amount = customer->balance;
        view.tone = Tone::accent;
    } else {
        view.balanceLabel = QStringLiteral("Borç Yok");
        view.tone = Tone::muted;
    }
    return view;
}

// With no default case the compiler can warn when a new Tone is left out; the return after the
// switch covers a value outside the enumerators.
QColor CheckoutCustomerView::toneColour(Tone tone, const PosColorPalette& colors) {
    switch (tone) {
        case Tone::alert: return PosFixedColors::dangerRed;
        case Tone::accent: return colors.accent;
        case Tone::muted: return colors.textSecondary;
    }
    return colors.textSecondary;
}

CheckoutCustomerBar::CheckoutCustomerBar(ProviderContainer& container,
                                         std::function<void(std::optional<CustomerEntity>)> onCustomerSelected,
                                         QWidget* parent)
    : QWidget(parent), container_(container), onCustomerSelected_(std::move(onCustomerSelected)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    choose_ = new QPushButton(QStringLiteral("+ Müşteri Seç"), this);
    choose_->setMinimumHeight(40);
    connect(choose_, &QPushButton::clicked, this, [this] { openPicker(); });
    row->addWidget(choose_, 1);

    selectedRow_ = new QWidget(this);
    auto* selected = new QHBoxLayout(selectedRow_);
    selected->setContentsMargins(0, 0, 0, 0);
    open_ = new QPushButton(selectedRow_);
    open_->setObjectName(QStringLiteral("checkoutCustomerOpen"));
    open_->setFlat(true);
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it, so the height is set by hand: 34 for the avatar plus the 4 pixel margins above
    // and below needs 42.
    open_->setMinimumHeight(48);
    auto* inner = new QHBoxLayout(open_);
    inner->setContentsMargins(6, 4, 6, 4);
    avatar_ = new QLabel(open_);
    avatar_->setFixedSize(34, 34);
    avatar_->setAlignment(Qt::AlignCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    name_ = new QLabel(open_);
    name_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    phone_ = new QLabel(open_);
    phone_->setProperty("posRole", QStringLiteral("mutedText"));
    names->addWidget(name_);
    names->addWidget(phone_);
    balance_ = new QLabel(open_);
    balance_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The labels lie on top of the button and would otherwise be the target of the mouse; letting
    // events through makes the whole row clickable.
    for (QLabel* label : {avatar_, name_, phone_, balance_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(avatar_);
    inner->addLayout(names, 1);
    inner->addWidget(balance_);
    connect(open_, &QPushButton::clicked, this, [this] { openPicker(); });
    clear_ = new QPushButton(QStringLiteral("Temizle"), selectedRow_);
    clear_->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    // Clearing is only reported, as an empty customer; the row stays until setCustomer brings the
    // new state.
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (onCustomerSelected_) onCustomerSelected_(std::nullopt);
    });
    selected->addWidget(open_, 1);
    selected->addWidget(clear_);
    row->addWidget(selectedRow_, 1);
    render();
}

void CheckoutCustomerBar::setCustomer(std::optional<CustomerEntity> customer) {
    customer_ = std::move(customer);
    render();
}

void CheckoutCustomerBar::render() {
    const PosColorPalette& colors = posColors(this);
    const CheckoutCustomerView view = CheckoutCustomerView::of(customer_);
    choose_->setVisible(!view.hasCustomer);
    selectedRow_->setVisible(view.hasCustomer);
    // The labels keep their old texts while the row is hidden. They are all written again below
    // before a new customer is painted.
    if (!view.hasCustomer) return;
    const bool isAlert = view.tone == CheckoutCustomerView::Tone::alert;
    avatar_->setText(view.avatar);
    setStyleSheetIfChanged(*avatar_, QStringLiteral("border-radius: 17px; font-weight: 700; background: %1; color: %2;")
                                         .arg((isAlert ? colors.danger.tint : colors.accentTint).name(),
                                              (isAlert ? PosFixedColors::dangerRed : colors.accent).name()));
    // Elided for the bar's width at this moment, with 220 pixels left for the rest of the row: a
    // 500 wide bar gives the name 280, and a 250 wide one the floor of 80. A later change of width
    // needs another render, which setCustomer with the same customer provides.
    name_->setText(fontMetrics().elidedText(view.name, Qt::ElideRight, std::max(80, width() - 220)));
    phone_->setText(view.phone);
    phone_->setVisible(!view.phone.isEmpty());
    const QColor tone = CheckoutCustomerView::toneColour(view.tone, colors);
    balance_->setText(view.balanceLabel + QLatin1Char('\n') + NumberFormatting::toTurkishCurrency(view.amount));
    setStyleSheetIfChanged(*balance_, QStringLiteral("color: %1; font-weight: 600;").arg(tone.name()));
}

void CheckoutCustomerBar::openPicker() {
    // One picker at a time. picker_ is a QPointer and turns null once the closed dialog is
    // deleted, which lets the next click open a new one.
    if (picker_) return;
    QWidget* host = window();
    const QSize area = host->size();
    // Decided once per opening from the window's width, not the bar's: 599 gives the sheet, 600
    // the dialog. The value stays after closing, so isPickerSheet speaks of the last picker
    // opened.
    isSheet_ = area.width() < CheckoutCustomerView::dialogMinWidth;
    auto* dialog = new QDialog(host, isSheet_ ? Qt::Dialog | Qt::FramelessWindowHint : Qt::Dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(isSheet_ ? QStringLiteral("customerPickerSheet") : QStringLiteral("customerPickerDialog"));
    dialog->setWindowTitle(QStringLiteral("Müşteri Seç"));
    auto* column = new QVBoxLayout(dialog);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Müşteri Seç"), dialog);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* close = new QToolButton(dialog);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);
    CustomerPickerWidget::Inputs inputs;
    inputs.config = &salesCustomerPickerConfig();
    inputs.selected = customer_;
    // The callbacks run the owner's handler first and close the dialog after it. The guarded
    // pointer covers a handler during which the dialog is already destroyed.
    const QPointer<QDialog> guard(dialog);
    inputs.onSelected = [this, guard](const CustomerEntity& customer) {
        if (onCustomerSelected_) onCustomerSelected_(customer);
        if (guard) guard->accept();
    };
    inputs.onRemoved = [this, guard] {
        if (onCustomerSelected_) onCustomerSelected_(std::nullopt);
        if (guard) guard->accept();
    };
    column->addWidget(new CustomerPickerWidget(container_, inputs, dialog), 1);
    if (isSheet_) {
        // The sheet is centred on the window's bottom edge. In a 580 by 800 window it is 500 by
        // 680 and starts at (40, 120), so it ends at 800; mapToGlobal is needed because a
        // top-level dialog is moved in screen coordinates.
        const int width = std::min(500, area.width());
        const int height = int(area.height() * 0.85);
        dialog->setFixedSize(width, height);
        const QPoint origin = host->mapToGlobal(QPoint((area.width() - width) / 2, area.height() - height));
        dialog->move(origin);
        dialog->setStyleSheet(QStringLiteral("QDialog#customerPickerSheet { border-top-left-radius: 16px; "
                                             "border-top-right-radius: 16px; }"));
    } else {
        dialog->setFixedWidth(450);
        dialog->setMaximumHeight(int(area.height() * 0.7));
        dialog->resize(450, int(area.height() * 0.7));
    }
    picker_ = dialog;
    // open returns at once and blocks only the parent window, so the result arrives through the
    // callbacks above and not from this call.
    dialog->open();
}

}  // namespace korvala
