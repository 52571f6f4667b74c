/*
 * Lets the user put together a refund and records it without blocking the interface. The widgets
 * hold no rules: each edit goes into the shared OrderRefundDraft, and render() then copies the
 * draft's state back into the widgets. Confirming starts the runRefund() coroutine, which shares
 * ownership of the draft, so it can go on after the dialog is destroyed. When it ends, the order's
 * detail provider is invalidated on success, and finish() closes or re-enables the dialog if that
 * still exists.
 */
#include "presentation/pages/order_details/order_refund_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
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
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/orders_controller_bulk_ops.h"
#include "presentation/widgets/sales/sale_notice.h"
#include "providers/order_detail_providers.h"
#include "providers/order_providers.h"
#include "providers/product_providers.h"

namespace korvala {

namespace {

const QColor kOrange(0xF9, 0x73, 0x16);
constexpr int kContentWidth = 440;
constexpr int kMaxLinesHeight = 260;

// Maps product ids to names for the draft. The result is empty when the products controller has
// not been created yet or holds no list; if an id occurs twice, the later product's name wins.
std::map<QString, QString> productNamesOf(ProviderContainer& container) {
    std::map<QString, QString> names;
    // The products as the screens hold them; the dialog never loads the list itself.
    if (!container.exists(productsControllerProvider.notifier)) return names;
    const auto& list = container.read(productsControllerProvider.notifier)->state().latest();
    if (!list) return names;
    for (const ProductEntity& product : *list) names[product.id] = product.name;
    return names;
}

QString refundCurrency(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// Makes one round plus or minus button. Strong focus lets a click as well as Tab move the focus
// here; a tool button takes it by Tab alone by default.
QToolButton* stepButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setFixedSize(36, 36);
    button->setFocusPolicy(Qt::StrongFocus);
    // One arg() call fills every %1, so the text and the border get the same colour.
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; font-size: 18px; border: 2px "
                                         "solid %1; border-radius: 18px; } QToolButton:focus { background: #FFF7ED; } "
                                         "QToolButton:disabled { color: rgba(156, 163, 175, 0.6); border-color: rgba(156, 163, 175, 0.4); }")
                              .arg(kOrange.name()));
    return button;
}

// Parameters are taken by value because the coroutine outlives the call that starts it: references
// to the dialog's members would dangle once the dialog is gone. The container is a plain pointer
// and must outlive the task.
QCoro::Task<> runRefund(QPointer<OrderRefundDialog> dialog, std::shared_ptr<OrderRefundDraft> draft,
                        ProviderContainer* container, QString orderId,
                        std::function<void(OrderRefundDraft::Outcome)> done) {
    // Holding the shared pointer keeps the controller alive for as long as the refund runs.
    const std::shared_ptr<OrdersController> list = container->read(ordersControllerProvider.notifier);
    OrderRefundDraft::Refund refund = [list](std::vector<SaleItemInput> items, QString id, QString reason,
                                             QString method) -> QCoro::Task<MoneyCents> {
        // Lives in the coroutine's frame, so it is still there while the refund task below is
        // awaited.
        OrdersControllerBulkOps operations(list);
        QCoro::Task<MoneyCents> task =
            operations.refundOrder(std::move(items), std::move(id), std::move(reason), std::move(method));
        co_return co_await std::move(task);
    };
    QCoro::Task<OrderRefundDraft::Outcome> confirming = draft->confirm(std::move(refund));
    const OrderRefundDraft::Outcome outcome = co_await std::move(confirming);
    // Done before looking at the dialog, so the order's details are refreshed even when nobody is
    // left to see the outcome.
    if (outcome.isDone) orderDetailProvider.invalidate(*container, orderId);
    if (dialog) done(outcome);
}

}  // namespace

// Builds the widgets from top to bottom, one row for each draft line, and leaves their changing
// content to render(). The page is both the Qt parent, which destroys the dialog along with
// itself, and a guarded pointer for the notices in finish().
OrderRefundDialog::OrderRefundDialog(QWidget* page, ProviderContainer& container, const OrderEntity& order)
    : QDialog(page),
      container_(container),
      page_(page),
      orderId_(order.id),
      draft_(std::make_shared<OrderRefundDraft>(order, productNamesOf(container))) {
    setObjectName(QStringLiteral("orderRefundDialog"));
    setWindowTitle(QStringLiteral("Sipariş İadesi"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("↶  Sipariş İadesi"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(kOrange.name()));
    layout->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setFixedWidth(kContentWidth);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    auto* intro = new QLabel(QStringLiteral("İade edilecek ürün ve miktarları belirleyin:"), content);
    intro->setWordWrap(true);
    body->addWidget(intro);

    // The last button of the tab chain so far; it stays null when the order has no lines.
    QWidget* previous = nullptr;
    for (std::size_t index = 0; index < draft_->lines().size(); ++index) {
        const OrderRefundDraft::Line& line = draft_->lines()[index];
        // The position ties a row to its draft line: the click handlers and render() both use it,
        // so rows_ must keep the order of draft_->lines(). It is captured by value because the
        // loop variable is gone when a click arrives.
        const int at = static_cast<int>(index);
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(line.name, content);
        name->setWordWrap(true);
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        auto* price = new QLabel(refundCurrency(line.unitPrice), content);
        price->setStyleSheet(QStringLiteral("color: #6B7280;"));
        texts->addWidget(name);
        texts->addWidget(price);
        LineRow widgets;
        widgets.decrease = stepButton(QStringLiteral("−"), QStringLiteral("decrease%1").arg(index), content);
        widgets.quantity = new QLabel(content);
        widgets.quantity->setObjectName(QStringLiteral("quantity%1").arg(index));
        widgets.quantity->setMinimumWidth(88);
        widgets.quantity->setAlignment(Qt::AlignCenter);
        widgets.increase = stepButton(QStringLiteral("+"), QStringLiteral("increase%1").arg(index), content);
        // The handler does no range check of its own; render() then disables whichever button the
        // draft no longer allows.
        connect(widgets.decrease, &QToolButton::clicked, this, [this, at] { draft_->decrease(at); render(); });
        connect(widgets.increase, &QToolButton::clicked, this, [this, at] { draft_->increase(at); render(); });
        row->addLayout(texts, 1);
        row->addWidget(widgets.decrease);
        row->addWidget(widgets.quantity);
        row->addWidget(widgets.increase);
        body->addLayout(row);
        // Chains the rows as decrease0, increase0, decrease1, increase1 and so on.
        if (previous) setTabOrder(previous, widgets.decrease);
        setTabOrder(widgets.decrease, widgets.increase);
        previous = widgets.increase;
        rows_.push_back(widgets);
    }
    body->addStretch(1);
    scroll->setWidget(content);
    // At least 440 + 16 = 456 wide. The horizontal bar is switched off, so a viewport narrower
    // than the fixed content would cut it off with no way to scroll there.
    scroll->setMinimumWidth(kContentWidth + 16);
    // A scroll area asks for next to no height: without this the dialog opens on half a line.
    content->ensurePolished();
    // Takes the content's own height up to the limit: 180 stays 180, while 600 becomes 260 and the
    // rest scrolls. The polish above comes first so that the style sheet fonts count in the size
    // hint.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), kMaxLinesHeight));
    layout->addWidget(scroll, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("Toplam İade Tutarı:"), this));
    amount_ = new QLabel(this);
    amount_->setObjectName(QStringLiteral("refundAmount"));
    amount_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(kOrange.name()));
    amountRow->addStretch(1);
    amountRow->addWidget(amount_);
    layout->addLayout(amountRow);

    layout->addWidget(new QLabel(QStringLiteral("İade Gerekçesi (zorunlu)"), this));
    reason_ = new QLineEdit(this);
    reason_->setObjectName(QStringLiteral("reason"));
    reason_->setPlaceholderText(QStringLiteral("Örn: Müşteri vazgeçti / Kusurlu ürün"));
    // render() never writes into this field, so typing neither loops nor moves the cursor.
    connect(reason_, &QLineEdit::textChanged, this, [this](const QString& text) {
        draft_->setReason(text);
        render();
    });
    layout->addWidget(reason_);

    layout->addWidget(new QLabel(QStringLiteral("İade Ödeme Yolu"), this));
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("refundMethod"));
    // Filled before the signal is connected: adding the first item selects it, and a handler
    // already in place would overwrite the draft's method with it. The render() at the end selects
    // the method the draft holds.
    for (const OrderRefundDraft::Method& method : draft_->methods()) method_->addItem(method.label, method.value);
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means that nothing is selected and reaches the draft as an empty method.
        draft_->setMethod(index < 0 ? QString() : method_->itemData(index).toString());
        render();
    });
    layout->addWidget(method_);
    methodHint_ = new QLabel(this);
    methodHint_->setObjectName(QStringLiteral("methodHint"));
    methodHint_->setWordWrap(true);
    methodHint_->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    layout->addWidget(methodHint_);

    warning_ = new QFrame(this);
    // The style sheet below selects by this name. QLabel is itself a QFrame, so a rule for QFrame
    // alone would also draw the box around the icon and the text inside.
    warning_->setObjectName(QStringLiteral("balanceWarning"));
    // Translucent, so it reads on the light and the dark page alike.
    warning_->setStyleSheet(QStringLiteral("QFrame#balanceWarning { background: rgba(249, 115, 22, 0.12); border: 1px "
                                           "solid rgba(249, 115, 22, 0.55); border-radius: 8px; }"));
    auto* warningRow = new QHBoxLayout(warning_);
    auto* warningIcon = new QLabel(warning_);
    warningIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(18, 18));
    warningIcon->setAlignment(Qt::AlignTop);
    auto* warningText = new QLabel(QStringLiteral("Dikkat: Müşterinin borcu yoksa bu tutar müşteriyi alacaklı yapacaktır."),
                                   warning_);
    warningText->setWordWrap(true);
    warningText->setStyleSheet(QStringLiteral("color: %1;").arg(kOrange.name()));
    warningRow->addWidget(warningIcon);
    warningRow->addWidget(warningText, 1);
    layout->addWidget(warning_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("cancelRefund"));
    // A push button in a dialog is auto-default unless told otherwise, and would then take Enter
    // itself while focused. Switched off, Enter on this button goes on to keyPressEvent() and
    // confirms instead of cancelling.
    cancel_->setAutoDefault(false);
    cancel_->setMinimumWidth(110);
    cancel_->setMinimumHeight(40);
    confirm_ = new QPushButton(QStringLiteral("İadeyi Onayla"), this);
    confirm_->setObjectName(QStringLiteral("confirmRefund"));
    confirm_->setAutoDefault(false);
    confirm_->setMinimumWidth(150);
    confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; padding: 10px "
                                           "18px; border-radius: 8px; } QPushButton:focus { border: 2px solid #7C2D12; } "
                                           "QPushButton:disabled { background: #E5E7EB; color: #9CA3AF; }")
                                .arg(kOrange.name()));
    connect(cancel_, &QPushButton::clicked, this, &OrderRefundDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &OrderRefundDialog::confirm);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);

    // Continues the chain from the last plus button to the reason, the method, cancel and confirm.
    // Without lines it starts at the reason.
    if (previous) setTabOrder(previous, reason_);
    setTabOrder(reason_, method_);
    setTabOrder(method_, cancel_);
    setTabOrder(cancel_, confirm_);
    // Has to come after all widgets are created, as render() uses them without null checks.
    render();
    if (!rows_.empty()) {
        rows_.front().decrease->setFocus();
    } else {
        reason_->setFocus();
    }
}

// Creates the dialog on the heap and hands its lifetime to Qt, so the caller must not delete it,
// nor use the pointer after the dialog has closed. Hides QWidget::show() for this class.
OrderRefundDialog* OrderRefundDialog::show(QWidget* page, ProviderContainer& container, const OrderEntity& order) {
    auto* dialog = new OrderRefundDialog(page, container, order);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Esc, the cancel button and the window's own close button all end up here, so this one check
// holds the dialog open while the draft is busy. The accept() in finish() does not pass through
// it.
void OrderRefundDialog::reject() {
    if (draft_->isBusy()) return;
    QDialog::reject();
}

// Enter is consumed even when the draft is not ready, since confirm() checks that itself and
// simply returns. Other keys go to QDialog, which turns Esc into reject().
void OrderRefundDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter confirms from anywhere, never a focused step; Space presses buttons.
        confirm();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Copies in one direction, from draft to widgets, and may be called at any time after
// construction. Whatever changes the draft has to call it afterwards, or the amount and the
// enabled buttons go stale.
void OrderRefundDialog::render() {
    const bool isBusy = draft_->isBusy();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const int at = static_cast<int>(index);
        rows_[index].quantity->setText(draft_->quantityText(at));
        rows_[index].decrease->setEnabled(draft_->canDecrease(at));
        rows_[index].increase->setEnabled(draft_->canIncrease(at));
    }
    amount_->setText(refundCurrency(draft_->refundAmount()));
    const int shown = method_->findData(draft_->method());
    // Setting the index fires currentIndexChanged, whose handler calls render() again. With the
    // draft's method at 2 and the box at 0, the nested call finds 2 in both and stops there. A
    // method missing from the box gives -1 and leaves the selection alone.
    if (shown >= 0 && shown != method_->currentIndex()) method_->setCurrentIndex(shown);
    methodHint_->setText(draft_->methodHint());
    warning_->setVisible(draft_->showsBalanceWarning());
    reason_->setEnabled(!isBusy);
    method_->setEnabled(!isBusy);
    confirm_->setEnabled(draft_->canConfirm());
    confirm_->setText(isBusy ? QStringLiteral("⏳") : QStringLiteral("İadeyi Onayla"));
    cancel_->setEnabled(!isBusy);
}

// Reached from the button and from Enter, hence the check here and not just on the button's
// enabled state; it also turns away a repeat that the draft does not allow.
void OrderRefundDialog::confirm() {
    if (!draft_->canConfirm()) return;
    const QPointer<OrderRefundDialog> self(this);
    // Bound to the container, not to this dialog: the refund ends even if its page closes.
    GuardedTaskRunner::start(
        container_.read(containerAnchorProvider).get(),
        runRefund(self, draft_, &container_, orderId_,
                  [self](OrderRefundDraft::Outcome outcome) {
                      if (self) self->finish(outcome);
                  }),
        QStringLiteral("[OrderRefundDialog] refund"));
    // QCoro tasks run at once up to their first suspension, so the refund has already begun here
    // and this shows the state the draft has reached.
    render();
}

// Success closes the dialog; failure leaves it open with the entries intact and the controls set
// afresh, so the user can try again. The notice appears only while the page is visible.
void OrderRefundDialog::finish(const OrderRefundDraft::Outcome& outcome) {
    // Copied to a local because accept() closes a dialog that may delete itself; nothing after
    // that call touches a member.
    const QPointer<QWidget> page = page_;
    if (outcome.isDone) {
        accept();
        if (page && page->isVisible()) showSaleNotice(outcome.notice, kOrange);
        return;
    }
    render();
    if (page && page->isVisible()) showSaleNotice(outcome.notice, PosFixedColors::dangerRed);
}

}  // namespace korvala
