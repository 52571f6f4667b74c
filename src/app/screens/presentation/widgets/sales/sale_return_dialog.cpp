/*
 * Lets the user return parts of a recorded sale and queues the refund's receipt. The form object
 * holds quantities, reason and refund method; each quantity or reason edit goes to the form first
 * and is then followed by render, which reads everything shown back from it. confirm has the form
 * write the return synchronously, keeps the dialog open on failure, and on success starts the
 * printing as a separate task tied to the page, since the dialog itself is about to close.
 */
#include "presentation/widgets/sales/sale_return_dialog.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/print_settings.h"
#include "providers/print_documents_providers.h"
#include "presentation/widgets/sales/sale_notice.h"
#include "providers/product_providers.h"
#include "providers/sales_providers.h"

namespace korvala {

namespace {

// The stronger tone, for the refund amount and the confirm button.
const QColor kDarkOrange(0xC2, 0x41, 0x0C);
// The lighter tone, for the heading and the success notice.
const QColor kOrange(0xF9, 0x73, 0x16);

// Maps product id to name for the form's line labels. The exists check comes first because reading
// the provider could create it. An empty map is a normal result, when the catalogue is not held or
// has no list yet.
std::map<QString, QString> returnProductNamesOf(ProviderContainer& container) {
    std::map<QString, QString> names;
    // The catalogue as the screens hold it; the dialog never loads it itself.
    if (!container.exists(productsControllerProvider.notifier)) return names;
    const auto& list = container.read(productsControllerProvider.notifier)->state().latest();
    if (!list) return names;
    for (const ProductEntity& product : *list) names[product.id] = product.name;
    return names;
}

// The radius of 18 is half the fixed 36 pixel side, which makes the button a circle; change both
// together. The single arg call fills both %1 places, text and border.
QToolButton* returnStepButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFixedSize(36, 36);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; font-size: 18px; border: 2px "
                                         "solid %1; border-radius: 18px; } QToolButton:disabled { color: #9CA3AF; "
                                         "border-color: #D1D5DB; }")
                              .arg(PosFixedColors::brandGreen.name()));
    return button;
}

}  // namespace

// The sale is copied into the form rather than moved, because sale.id is read in the same argument
// list, whose evaluation order is not fixed. The idempotency key is made once here, not on each
// click, so a new attempt after a failure in the same dialog does not get a fresh key from this
// class.
SaleReturnDialog::SaleReturnDialog(QWidget* page, ProviderContainer& container, SaleEntity sale)
    : QDialog(page),
      container_(container),
      page_(page),
      form_(sale, returnProductNamesOf(container), SaleReturnForm::makeIdempotencyKey(sale.id)) {
    setObjectName(QStringLiteral("saleReturnDialog"));
    setWindowTitle(QStringLiteral("İade İşlemi"));
    setModal(true);
    resize(520, 560);
    auto* layout = new QVBoxLayout(this);

    auto* title = new QLabel(QStringLiteral("↶  İade İşlemi"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(kOrange.name()));
    layout->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* lines = new QVBoxLayout(content);
    // The row number is also the form's line index: the buttons capture it by value and render
    // uses it to read the line back, so rows_ must keep the order of form_.lines().
    for (std::size_t index = 0; index < form_.lines().size(); ++index) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(form_.productLabel(index), content);
        label->setWordWrap(true);
        // Ignoring the label's own width lets a long product name wrap in the space left over.
        // Otherwise it could push the step buttons out of view, as the horizontal scroll bar is
        // off.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        LineRow widgets;
        widgets.decrease = returnStepButton(QStringLiteral("−"), content);
        widgets.quantity = new QLabel(content);
        widgets.quantity->setMinimumWidth(96);
        widgets.quantity->setAlignment(Qt::AlignCenter);
        widgets.increase = returnStepButton(QStringLiteral("+"), content);
        widgets.decrease->setObjectName(QStringLiteral("decrease%1").arg(index));
        widgets.increase->setObjectName(QStringLiteral("increase%1").arg(index));
        widgets.quantity->setObjectName(QStringLiteral("quantity%1").arg(index));
        connect(widgets.decrease, &QToolButton::clicked, this, [this, index] { form_.decrease(index); render(); });
        connect(widgets.increase, &QToolButton::clicked, this, [this, index] { form_.increase(index); render(); });
        row->addWidget(label, 1);
        row->addWidget(widgets.decrease);
        row->addWidget(widgets.quantity);
        row->addWidget(widgets.increase);
        lines->addLayout(row);
        rows_.push_back(widgets);
    }
    lines->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("İade Tutarı:"), this));
    amount_ = new QLabel(this);
    amount_->setObjectName(QStringLiteral("refundAmount"));
    amount_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(kDarkOrange.name()));
    amountRow->addStretch(1);
    amountRow->addWidget(amount_);
    layout->addLayout(amountRow);

    reason_ = new QLineEdit(this);
    reason_->setObjectName(QStringLiteral("reason"));
    reason_->setPlaceholderText(QStringLiteral("İade gerekçesi"));
    // Each keystroke is followed by render because canConfirm is asked again there, so the confirm
    // button follows the text.
    connect(reason_, &QLineEdit::textChanged, this, [this](const QString& text) { form_.setReason(text); render(); });
    layout->addWidget(new QLabel(QStringLiteral("İade gerekçesi"), this));
    layout->addWidget(reason_);

    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("refundMethod"));
    for (const RefundMethodChoice& choice : form_.offeredMethods()) method_->addItem(choice.label, choice.value);
    // findData gives -1 when the form's method is not among the entries, and max(0, -1) then
    // selects the first one.
    method_->setCurrentIndex(std::max(0, method_->findData(form_.refundMethod())));
    // Connected after the selection is set, so filling the box does not write to the form.
    connect(method_, &QComboBox::currentIndexChanged, this,
            [this](int index) { form_.setRefundMethod(method_->itemData(index).toString()); });
    layout->addWidget(new QLabel(QStringLiteral("İade Yöntemi"), this));
    layout->addWidget(method_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    confirm_ = new QPushButton(QStringLiteral("İadeyi Onayla"), this);
    confirm_->setObjectName(QStringLiteral("confirmReturn"));
    confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; padding: 10px "
                                           "18px; border-radius: 8px; } QPushButton:disabled { background: #E5E7EB; "
                                           "color: #9CA3AF; }")
                                .arg(kDarkOrange.name()));
    connect(cancel_, &QPushButton::clicked, this, &SaleReturnDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &SaleReturnDialog::confirm);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);
    // Fills the quantities, the amount and the button states, which are unset until now. It needs
    // all the widgets, so it has to come last.
    render();
}

// The returned pointer dangles once the dialog has closed and been deleted, so a caller that keeps
// it should hold it in a QPointer.
SaleReturnDialog* SaleReturnDialog::showFor(QWidget* page, ProviderContainer& container, const SaleEntity& sale) {
    auto* dialog = new SaleReturnDialog(page, container, sale);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Covers Esc and the window's close button as well as the cancel button: none of them closes the
// dialog while the form is busy.
void SaleReturnDialog::reject() {
    if (form_.isBusy()) return;
    QDialog::reject();
}

// Reads the form and never changes it, so repeated calls are harmless. Every change to the
// quantities or the reason has to be followed by it, or the amount and the enabled buttons go
// stale.
void SaleReturnDialog::render() {
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        rows_[index].quantity->setText(form_.quantityText(index));
        rows_[index].decrease->setEnabled(form_.canDecrease(index));
        rows_[index].increase->setEnabled(form_.canIncrease(index));
    }
    amount_->setText(NumberFormatting::toTurkishFixed(form_.refundAmount().toLira(), 2) + QStringLiteral(" TL"));
    confirm_->setEnabled(form_.canConfirm());
    cancel_->setEnabled(!form_.isBusy());
}

namespace {

// What a refund receipt needs, taken before the return is written: the form re-reads the sale.
struct RefundPrintout {
    // Held by value, like the other fields, because the printing task can still run after the
    // dialog and its form are destroyed.
    SaleEntity sale;
    std::vector<Json> lines;
    QString method;
    MoneyCents amount;
};

// The refund's receipt, as the shop prints receipts; a failure to queue it is logged, the
// refund stands.
QCoro::Task<> printRefund(QPointer<QWidget> page, ProviderContainer* container, RefundPrintout printout) {
    // The co_await is inside the try, so an exception from the queueing task itself is caught here
    // too, not just one from the setup before it.
    try {
        const std::optional<Settings> settings = settingsForPrint(*container, QStringLiteral("[SaleReturnDialog]"));
        // Ends quietly when the page is gone, no settings are available or receipts are switched
        // off.
        if (!page || !settings || !settings->printReceipt) co_return;
        const std::shared_ptr<PrintingApplicationService> printing = container->read(printingApplicationServiceProvider);
        if (!printing) co_return;
        co_await GuardedTaskRunner::guarded(page.data(),
                                            printing->queueRefundReceipt(std::move(printout.sale), std::move(printout.lines),
                                                                         printout.method, printout.amount, *settings),
                                            std::chrono::milliseconds(15000));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SaleReturnDialog] the refund receipt was not queued:" << error.what();
    }
}

}  // namespace

// Runs in a fixed order: collect the texts and receipt data, write the return, start the receipt,
// close, then notify. The receipt is started only after the form reports no failure.
void SaleReturnDialog::confirm() {
    if (!form_.canConfirm()) return;
    // Taken before form_.confirm, as is the printout below, so both describe the return the user
    // saw.
    const QString success = form_.successText();
    RefundPrintout printout{form_.sale(), form_.receiptLines(), form_.refundMethod(), form_.refundAmount()};
    const std::optional<QString> failure =
        form_.confirm(*container_.read(salesControllerProvider.notifier), container_);
    // The dialog stays open with its entries, and render brings the buttons back in line with the
    // form.
    if (failure) {
        render();
        if (page_ && page_->isVisible()) showSaleNotice(*failure, PosFixedColors::dangerRed);
        return;
    }
    // A local copy, so the steps after accept do not depend on the dialog's members.
    const QPointer<QWidget> page = page_;
    if (page) {
        // The page is the task's owner instead of the dialog, which closes right below. With no
        // page left, no receipt is started.
        GuardedTaskRunner::start(page.data(), printRefund(page, &container_, std::move(printout)),
                                 QStringLiteral("[SaleReturnDialog] refund receipt"));
    }
    accept();
    if (page && page->isVisible()) showSaleNotice(success, kOrange);
}

}  // namespace korvala
