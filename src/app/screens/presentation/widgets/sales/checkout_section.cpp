/*
 * Builds the checkout panel and turns its clicks into calls on the handlers in inputs_. What it
 * shows comes from two sides: the total, customer and payment method from the owner through
 * setInputs, the subtotal, discount and settings from the providers. Changes in either lead to
 * render, which computes a CheckoutPlan and redraws all the parts. Payments report method and
 * amount first and submit on a later turn of the event loop, so the owner's state is in place when
 * the submission reads it.
 */
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/sales/checkout_section.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/hardware/hardware_config.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "providers/hardware_providers.h"
#include "providers/maintenance_providers.h"
#include "providers/sales_providers.h"
#include "providers/settings_providers.h"
#include "presentation/widgets/pos_kbd_badge.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/sales/checkout_customer_bar.h"
#include "presentation/widgets/sales/discount_dialog.h"
#include "presentation/widgets/sales/mixed_payment_editor.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {
namespace {

// Both parameters are taken by value so that they live in the coroutine's frame: the notifier and
// the settings stay valid while the update is suspended, even if the caller has returned.
QCoro::Task<> saveSettings(std::shared_ptr<SettingsNotifier> notifier, Settings settings) {
    co_await notifier->updateSettings(std::move(settings));
}

}  // namespace

// Without focus a click leaves the keyboard in the field that had it, and Enter or Space cannot
// press a payment button by accident.
PayButton::PayButton(QWidget* parent) : QPushButton(parent) { setFocusPolicy(Qt::NoFocus); }

// Can be called on every redraw: the badge is kept while its key is unchanged. The key joins the
// badge text with the enabled state, for example F9+ and F9-, because the colours are fixed when
// the badge is made and a switch between enabled and disabled needs a new one.
void PayButton::setButton(const CheckoutPlan::Button& button, bool showsBadge, int height) {
    const PosColorPalette& colors = posColors(this);
    setText(button.label + QLatin1Char('\n') + button.amountLine);
    setEnabled(button.isEnabled);
    setMinimumHeight(height);
    setStyleSheetIfChanged(*this, QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                                 "border-radius: 12px; font-weight: 700; font-size: 14px; padding: 4px; }"
                                                 "QPushButton:disabled { background: %2; color: %3; border: 1px solid %4; }")
                                      .arg(button.accent.name(), colors.surface.name(), colors.textMuted.name(),
                                           colors.border.name()));
    // Light on the accent, the theme's muted badge on the disabled surface.
    const QString key = button.badge + (button.isEnabled ? QStringLiteral("+") : QStringLiteral("-"));
    if (badge_ && badgeText_ != key) {
        discardLater(badge_);
        badge_ = nullptr;
    }
    if (showsBadge && !badge_) {
        badge_ = button.isEnabled ? new PosKbdBadge(button.badge, QColor(255, 255, 255, 60), QColor(Qt::white), this)
                                  : new PosKbdBadge(button.badge, std::nullopt, std::nullopt, this);
        badgeText_ = key;
    }
    if (badge_) {
        // A child made after its parent was shown stays hidden until told otherwise, so this call
        // also reveals a new badge. When badges are off, an existing one is hidden and kept for
        // later.
        badge_->setVisible(showsBadge);
        badge_->move(width() - badge_->sizeHint().width() - 6, 6);
    }
}

// The badge sits in no layout, so its place 6 pixels from the right edge has to be worked out
// again for each width: a button 200 wide with a badge 30 wide puts it at 164.
void PayButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    if (badge_) badge_->move(width() - badge_->sizeHint().width() - 6, 6);
}

CheckoutSection::CheckoutSection(ProviderContainer& container, Inputs inputs, QWidget* parent)
    : QWidget(parent), container_(container), inputs_(std::move(inputs)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    // The handlers given to child widgets look into inputs_ when they run and do not copy its
    // functions, so a later setInputs takes effect without connecting anything again.
    customerBar_ = new CheckoutCustomerBar(
        container_, [this](std::optional<CustomerEntity> customer) {
            if (inputs_.onCustomerSelected) inputs_.onCustomerSelected(std::move(customer));
        },
        this);
    column->addWidget(customerBar_);
    toggles_ = new PosOutputToggles({}, this);
    column->addWidget(toggles_);

    auto* totalRow = new QHBoxLayout;
    discountChip_ = new QPushButton(this);
    discountChip_->setObjectName(QStringLiteral("checkoutDiscountChip"));
    connect(discountChip_, &QPushButton::clicked, this, [this] {
        // Discount and subtotal are read at the click, so the dialog starts from current values.
        // The weak pointer keeps the open dialog from prolonging the notifier's life; if that is
        // gone, the chosen amount is dropped.
        const auto flow = container_.read(salesFlowProvider.notifier);
        const SalesFlowState& state = flow->state();
        const std::weak_ptr<SalesFlowNotifier> weak = flow;
        DiscountDialog::show(window(), [weak](MoneyCents amount) {
            if (const auto live = weak.lock()) live->setDiscount(amount);
        }, state.discountAmount, state.subtotal());
    });
    auto* figures = new QVBoxLayout;
    subtotal_ = new QLabel(this);
    subtotal_->setAlignment(Qt::AlignRight);
    QFont struck = subtotal_->font();
    struck.setStrikeOut(true);
    subtotal_->setFont(struck);
    subtotal_->setProperty("posRole", QStringLiteral("mutedText"));
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("checkoutTotal"));
    total_->setAlignment(Qt::AlignRight);
    QFont big = total_->font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    total_->setFont(big);
    figures->addWidget(subtotal_);
    figures->addWidget(total_);
    totalRow->addWidget(discountChip_, 0, Qt::AlignVCenter);
    totalRow->addStretch();
    totalRow->addLayout(figures);
    column->addLayout(totalRow);

    MixedPaymentEditor::Callbacks callbacks;
    callbacks.onMixedPaymentChanged = [this](MoneyCents cash, MoneyCents card, MoneyCents debt) {
        if (inputs_.onMixedPaymentChanged) inputs_.onMixedPaymentChanged(cash, card, debt);
    };
    callbacks.onSubmit = [this] {
        if (inputs_.onSubmit) inputs_.onSubmit();
    };
    // Cancelling asks the owner for the cash method. The editor closes only when setInputs returns
    // with a method other than karma, since render decides visibility from that.
    callbacks.onCancel = [this] {
        if (inputs_.onPaymentMethodChanged) inputs_.onPaymentMethodChanged(QStringLiteral("cash"));
    };
    callbacks.notify = [](AppNotice notice) { AppNotificationHost::show(std::move(notice)); };
    editor_ = new MixedPaymentEditor(callbacks, this);
    column->addWidget(editor_);

    warning_ = new QLabel(CheckoutPlan::maintenanceWarning, this);
    warning_->setObjectName(QStringLiteral("checkout_maintenance_locked_warning"));
    static_cast<QLabel*>(warning_)->setWordWrap(true);
    warning_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(PosFixedColors::dangerRed.name()));
    column->addWidget(warning_);

    normalButtons_ = new QWidget(this);
    auto* grid = new QGridLayout(normalButtons_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    cash_ = new PayButton(normalButtons_);
    card_ = new PayButton(normalButtons_);
    debt_ = new PayButton(normalButtons_);
    karma_ = new PayButton(normalButtons_);
    grid->addWidget(cash_, 0, 0);
    grid->addWidget(card_, 0, 1);
    grid->addWidget(debt_, 1, 0);
    grid->addWidget(karma_, 1, 1);
    column->addWidget(normalButtons_);
    connect(cash_, &QPushButton::clicked, this, [this] { showCashDialog(); });
    connect(card_, &QPushButton::clicked, this, [this] { pay(QStringLiteral("card")); });
    connect(debt_, &QPushButton::clicked, this, [this] { pay(QStringLiteral("debt")); });
    connect(karma_, &QPushButton::clicked, this, [this] {
        // Emptied before the method goes out, so amounts left from an earlier split do not appear
        // when the editor opens.
        editor_->clearFields();
        if (inputs_.onPaymentMethodChanged) inputs_.onPaymentMethodChanged(QStringLiteral("karma"));
    });
    column->addStretch();

    const auto flow = container_.read(salesFlowProvider.notifier);
    // Taken before listening, so that a cart already empty at the start does not count as one just
    // emptied.
    wasCartEmpty_ = flow->state().cartQuantities.empty();
    flowListener_ = flow->addListener(
        [this](const SalesFlowState& state) {
            const bool isEmpty = state.cartQuantities.empty();
            // Only the step from filled to empty clears the split. Going from three products to
            // none wipes the fields; further notices with an empty cart leave them alone.
            if (isEmpty && !wasCartEmpty_) editor_->clearFields();
            wasCartEmpty_ = isEmpty;
            render();
        },
        false);
    settingsListener_ = container_.read(settingsNotifierProvider.notifier)->addListener([this](const auto&) { render(); }, false);
    // Comes last because render touches every widget made above.
    render();
}

// Both listeners capture this, so they are cancelled before the members they use are destroyed.
CheckoutSection::~CheckoutSection() {
    flowListener_.cancel();
    settingsListener_.cancel();
}

// A debt share needs a customer, so losing the customer empties that field; swapping one customer
// for another keeps it. The new inputs are stored before the field is cleared, so a callback set
// off by the clearing reaches the new handlers with the new customer state.
void CheckoutSection::setInputs(Inputs inputs) {
    const bool lostCustomer = inputs_.selectedCustomer && !inputs.selectedCustomer;
    inputs_ = std::move(inputs);
    if (lostCustomer && !editor_->field(MixedPaymentSplit::Field::debt)->text().isEmpty()) {
        editor_->field(MixedPaymentSplit::Field::debt)->clear();
    }
    render();
}

// The window's width decides whether badges show, and the customer's name is cut to the bar's
// width, so a new size needs a full redraw.
void CheckoutSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    render();
}

// Brings all parts in line with inputs_ and the providers; it can run at any time after
// construction and repeat without harm to typed amounts, as it does not clear the editor.
void CheckoutSection::render() {
    bool hasTerminal = false;
    // If the configuration cannot be read, hasTerminal stays false. That changes only the card
    // button's label, not whether it can be pressed.
    try {
        const std::shared_ptr<HardwareConfig> config = container_.read(hardwareConfigProvider);
        hasTerminal = config && config->hasPosBridge();
    } catch (const std::exception&) {
    }
    std::optional<CutoffMaintenancePhase> phase;
    // A failed read leaves the phase empty, which the plan treats as idle.
    try {
        phase = container_.read(cutoffMaintenanceStateProvider.notifier)->state().phase;
    } catch (const std::exception&) {
    }
    const CheckoutPlan plan = CheckoutPlan::of(inputs_.total, inputs_.isSubmitting, phase,
                                               inputs_.selectedCustomer.has_value(), hasTerminal, window()->width());
    customerBar_->setCustomer(inputs_.selectedCustomer);

    const std::shared_ptr<SettingsNotifier> settings = container_.read(settingsNotifierProvider.notifier);
    const std::optional<Settings>& loaded = settings->state().value();
    // Until the settings have loaded there is nothing to switch, so the toggles stay hidden.
    toggles_->setVisible(loaded.has_value());
    if (loaded) {
        PosOutputTogglesConfig config;
        PosOutputTogglesConfig::Receipt receipt;
        receipt.isOn = loaded->printReceipt;
        // The number of copies is passed on only while receipts are printed.
        if (loaded->printReceipt) receipt.copies = loaded->printCopies;
        const std::weak_ptr<SettingsNotifier> weak = settings;
        // Starts from the settings held when it runs, not those drawn by this render, so a change
        // made in between is not overwritten with old values. It does nothing if the notifier is
        // gone or has no settings.
        const auto save = [weak, this](std::function<void(Settings&)> change) {
            const auto live = weak.lock();
            if (!live || !live->state().value()) return;
            Settings copy = *live->state().value();
            change(copy);
            GuardedTaskRunner::start(this, saveSettings(live, copy), QStringLiteral("[Checkout] settings"));
        };
        // Saved on the next turn: the save redraws the toggles, which would free the handler running now.
        receipt.onChanged = [this, save](bool isOn) {
            QTimer::singleShot(0, this, [save, isOn] { save([isOn](Settings& s) { s.printReceipt = isOn; }); });
        };
        receipt.onCopiesChanged = [this, save](int copies) {
            QTimer::singleShot(0, this, [save, copies] { save([copies](Settings& s) { s.printCopies = copies; }); });
        };
        config.receipt = receipt;
        toggles_->setConfig(config);
    }

    const SalesFlowState& state = container_.read(salesFlowProvider.notifier)->state();
    // The subtotal appears, struck through, only beside a discount; without one it would repeat
    // the total.
    const bool hasDiscount = state.discountAmount > MoneyCents::zero;
    discountChip_->setText(hasDiscount ? QStringLiteral("% İndirim: -") +
                                             NumberFormatting::kurusToTurkishCurrency(state.discountAmount.value())
                                       : QStringLiteral("% İndirim"));
    discountChip_->setEnabled(state.subtotal() > MoneyCents::zero);
    subtotal_->setText(NumberFormatting::kurusToTurkishCurrency(state.subtotal().value()));
    subtotal_->setVisible(hasDiscount);
    total_->setText(NumberFormatting::kurusToTurkishCurrency(inputs_.total.value()));

    // The editor and the four buttons exclude each other, and the owner's method alone decides
    // which of them shows.
    const bool isKarma = inputs_.paymentMethod == QLatin1String("karma");
    editor_->setVisible(isKarma);
    editor_->setInputs(inputs_.total, inputs_.selectedCustomer.has_value(), plan.isBlocked);
    normalButtons_->setVisible(!isKarma);
    warning_->setVisible(plan.showsMaintenanceWarning);
    cash_->setButton(plan.cash, plan.showsBadges, 72);
    card_->setButton(plan.card, plan.showsBadges, 72);
    debt_->setButton(plan.debt, plan.showsBadges, 72);
    karma_->setButton(plan.karma, plan.showsBadges, 72);
}

// The zero timer fires after the current handler has returned to the event loop. It is tied to
// this section, so destroying the section first cancels the submission, and onSubmit is looked up
// at that later moment.
void CheckoutSection::queueSubmit() {
    // The submission reads what the callbacks just stored.
    QTimer::singleShot(0, this, [this] {
        if (inputs_.onSubmit) inputs_.onSubmit();
    });
}

// Nothing is reported until the dialog confirms, so closing it without confirming leaves the
// payment method as it was. The amount passed on is the one the dialog hands back, not the total.
void CheckoutSection::showCashDialog() {
    // The callback has to exist before the dialog it closes. The shared holder starts out null and
    // is filled after construction, and the QPointer inside turns null again if the dialog is
    // deleted.
    auto guard = std::make_shared<QPointer<CashPaymentDialog>>();
    // The dialog calls back once; it is closed first, then method and amount go out.
    auto confirmed = [this, guard](MoneyCents tendered) {
        if (*guard) (*guard)->accept();
        if (inputs_.onPaymentMethodChanged) inputs_.onPaymentMethodChanged(QStringLiteral("cash"));
        if (inputs_.onPaidAmountChanged) inputs_.onPaidAmountChanged(tendered);
        queueSubmit();
    };
    auto* dialog = new CashPaymentDialog(inputs_.total, confirmed, window());
    *guard = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("checkoutCashDialog"));
    dialog->open();
}

// Card reports the whole total as paid and debt reports zero: for a sale of 240 the paid amount is
// 240 or 0. Debt without a customer shows a notice and returns before any amount or submission
// goes out. Cash takes the path through showCashDialog instead.
void CheckoutSection::pay(const QString& method) {
    if (inputs_.onPaymentMethodChanged) inputs_.onPaymentMethodChanged(method);
    if (method == QLatin1String("debt")) {
        if (!inputs_.selectedCustomer) {
            AppNotice notice;
            notice.text = QStringLiteral("Vadeli satış için müşteri seçilmesi zorunludur!");
            notice.backgroundColor = PosFixedColors::dangerRed;
            AppNotificationHost::show(std::move(notice));
            return;
        }
        if (inputs_.onPaidAmountChanged) inputs_.onPaidAmountChanged(MoneyCents::zero);
    } else if (inputs_.onPaidAmountChanged) {
        inputs_.onPaidAmountChanged(inputs_.total);
    }
    queueSubmit();
}

}  // namespace korvala
