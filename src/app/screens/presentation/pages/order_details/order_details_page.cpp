/*
 * Shows one order as a page or inside a modal: title and actions on top, then a scrolled body with
 * countdown, status steps, customer and payment card, lines and totals. State lives in the
 * container's providers; a change in one queues a render, which reads the order again and refills
 * the body. Button handlers work on order_, the copy the last render kept, and several of them
 * pass a permission check before they act. Writes run as coroutines started on the container's
 * anchor instead of the page, so they hold the page through a QPointer and test it before they
 * show a notice. After a delivery, a cancellation or a revision the order provider is invalidated
 * so that the order is read afresh.
 */
#include "presentation/pages/order_details/order_details_page.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/utils/phone_numbers.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/order_details_view_model.h"
#include "presentation/controllers/order_stepper_model.h"
#include "presentation/controllers/settings_notifier.h"
#include "presentation/pages/order_details/cash_out_sheet.h"
#include "presentation/pages/order_details/order_delete_flow.h"
#include "presentation/pages/order_details/order_details_entry.h"
#include "presentation/pages/order_details/order_details_look.h"
#include "presentation/pages/order_details/order_items_list.h"
#include "presentation/pages/order_details/order_payment_dialog.h"
#include "presentation/pages/order_details/order_question_dialog.h"
#include "presentation/pages/order_details/order_refund_dialog.h"
#include "presentation/pages/order_details/status_stepper.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/back_button.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/customer_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/order_providers.h"
#include "providers/settings_providers.h"
#include "providers/whatsapp_sender_provider.h"

namespace korvala {

namespace {

using VM = OrderDetailsViewModel;
using order_details_look::mark;

const QColor kSuccess = PosFixedColors::brandGreen;
const QColor kDetailsDanger = PosFixedColors::dangerRed;

// Stays up for four seconds unless the caller passes a duration; chooseStep passes 1.5 seconds for
// its success notice.
void detailsNotice(const QString& text, const QColor& color, std::chrono::milliseconds duration = std::chrono::milliseconds(4000)) {
    AppNotice shown;
    shown.text = text;
    shown.backgroundColor = color;
    shown.duration = duration;
    AppNotificationHost::show(std::move(shown));
}

// Expects the amount in kuruş, so callers pass it on without dividing by 100.
QString currency(MoneyCents value) { return NumberFormatting::kurusToTurkishCurrency(value.value()); }

// Turns a tone into the string that mark() takes. The normal tone gives nullptr, which stands for
// no tone at all; the results are string literals, so the pointers stay valid for good.
const char* toneName(VM::Tone tone) {
    switch (tone) {
        case VM::Tone::success: return "success";
        case VM::Tone::danger: return "danger";
        case VM::Tone::muted: return "muted";
        case VM::Tone::normal: break;
    }
    return nullptr;
}

QFrame* card(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    mark(frame, "card");
    return frame;
}

QFrame* detailsDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    mark(line, "divider");
    return line;
}

// An icon, the label in the muted colour and the value at the right in at most two lines.
QWidget* infoRow(QWidget* parent, const QString& icon, const QString& label, const QString& value,
                 const char* tone = nullptr, bool isOverdue = false) {
    auto* row = new QWidget(parent);
    // The object names are built from the visible label, such as "row:Notlar" and "value:Notlar".
    // Changing a label therefore also changes the name by which the row can be found.
    row->setObjectName(QStringLiteral("row:") + label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    // With a font 16 pixels high the row is at least 30 pixels: 8 go to the margins above and 6
    // are left to spare.
    row->setMinimumHeight(row->fontMetrics().height() + 14);
    auto* iconLabel = new QLabel(icon, row);
    iconLabel->setFixedWidth(22);
    auto* name = new QLabel(label, row);
    mark(name, "muted");
    auto* shown = new QLabel(value, row);
    shown->setObjectName(QStringLiteral("value:") + label);
    // A wrapping label is measured again at every layout pass; most values fit on one line.
    if (value.contains(QLatin1Char('\n')) || shown->fontMetrics().horizontalAdvance(value) > 280) {
        // Reached when the value holds a line break or is wider than 280 pixels on one line.
        shown->setWordWrap(true);
        // Room for two lines and 4 spare pixels: a line spacing of 17 gives 38. Text beyond the
        // second line is cut off, so a long note does not stretch the card.
        shown->setMaximumHeight(shown->fontMetrics().lineSpacing() * 2 + 4);
    }
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Being overdue wins over the tone the caller passed.
    mark(shown, "value", isOverdue ? "danger" : tone);
    layout->addWidget(iconLabel);
    layout->addWidget(name);
    layout->addWidget(shown, 1);
    if (isOverdue) {
        auto* badge = new QLabel(QStringLiteral("GECİKMİŞ"), row);
        badge->setObjectName(QStringLiteral("overdueBadge"));
        mark(badge, "badge");
        layout->addWidget(badge);
    }
    return row;
}

// What the lines and totals are drawn from.
QString itemsKeyOf(const OrderEntity& order) {
    // The serialised lines and the discount make up the key, so 12.5 off ends it in "|12.5000".
    // Any other order field that buildItemsSection comes to show must join the key, or render()
    // would keep a section with the old value.
    return QString::fromStdString(Json(order.items).dump()) + QLatin1Char('|') +
           QString::number(order.discountAmount, 'f', 4);
}

QString dateTime(const Timestamp& value) {
    // Qt converts the epoch value to the local time zone of the machine, so the same order reads
    // differently on a till set to another zone.
    return QDateTime::fromMSecsSinceEpoch(value.epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
QString dateOnly(const Timestamp& value) {
    // The day is the local one as well: 22:30 UTC on the 5th shows as the 6th in a zone three
    // hours ahead.
    return QDateTime::fromMSecsSinceEpoch(value.epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

// Builds the fixed frame once; everything inside body_ is left to render(). The clock is picked
// from the member options_ because the parameter has been moved from by then, which requires
// options_ to be declared before clock_ in the class.
OrderDetailsPage::OrderDetailsPage(ProviderContainer& container, QString orderId, Options options, QWidget* parent)
    : QWidget(parent),
      container_(container),
      orderId_(std::move(orderId)),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : SystemClock::instance()) {
    setObjectName(QStringLiteral("orderDetailsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* bar = new QHBoxLayout;
    // A page gets a back button at the left, a modal a close button at the right end; both lead to
    // requestClose().
    if (!options_.isModal) {
        QPushButton* back = makeBackButton(this);
        connect(back, &QPushButton::clicked, this, [this] { requestClose(); });
        bar->addWidget(back);
    }
    // No order has been read yet, so the title is made from the id alone until render() replaces
    // it.
    title_ = new QLabel(VM::title(orderId_, std::nullopt), this);
    title_->setObjectName(QStringLiteral("pageTitle"));
    title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    bar->addWidget(title_, 1);
    // The four actions start hidden. render() shows them once there is an order, and edit_ only
    // under further conditions.
    printReceipt_ = makeAction(QStringLiteral("printReceipt"), QStringLiteral("Fiş"), QStringLiteral("Sipariş Fişi Yazdır"));
    printLabel_ = makeAction(QStringLiteral("printLabel"), QStringLiteral("Etiket"), QStringLiteral("Sipariş Etiketi Yazdır"));
    edit_ = makeAction(QStringLiteral("editOrder"), QStringLiteral("✎ Düzenle"), QStringLiteral("Siparişi Düzenle"));
    delete_ = makeAction(QStringLiteral("deleteOrder"), QStringLiteral("✖ Sil"), QStringLiteral("Siparişi Sil"));
    for (QToolButton* action : {printReceipt_, printLabel_, edit_, delete_}) bar->addWidget(action);
    if (options_.isModal) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setText(QStringLiteral("✕"));
        close->setToolTip(QStringLiteral("Kapat"));
        close->setFocusPolicy(Qt::StrongFocus);
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [this] { requestClose(); });
        bar->addWidget(close);
    }
    layout->addLayout(bar);
    connect(printReceipt_, &QToolButton::clicked, this, &OrderDetailsPage::printReceipt);
    connect(printLabel_, &QToolButton::clicked, this, &OrderDetailsPage::printLabel);
    connect(edit_, &QToolButton::clicked, this, &OrderDetailsPage::revise);
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (!order_) return;
        // The delete flow calls back when it is done, and the page may be gone by then, so the
        // callback holds a guarded pointer instead of this.
        const QPointer<OrderDetailsPage> self(this);
        OrderDeleteFlow::start(this, container_, *order_, [self] {
            if (self) self->requestClose();
        });
    });

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("detailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body_ = new QWidget(scroll);
    body_->setObjectName(QStringLiteral("detailsBody"));
    // render() empties and refills this layout, so a widget added to it elsewhere would vanish
    // with the next change.
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setSpacing(12);
    scroll->setWidget(body_);
    layout->addWidget(scroll, 1);

    // Generic because the providers hand over different value types; the value is ignored and read
    // again in render(). Queuing keeps widgets from being rebuilt in the middle of a provider's
    // notification.
    const auto listener = [this](const auto&) { queueRender(); };
    // Each subscription has its own try block, so one provider that throws does not keep the page
    // from listening to the others.
    try {
        orderSubscription_ = orderDetailProvider.listen(container_, orderId_, listener);
    } catch (const std::exception&) {
        // The render shows the failure.
    }
    try {
        paymentSubscription_ = orderPaymentInfoProvider.listen(container_, orderId_, listener);
    } catch (const std::exception&) {
    }
    try {
        lookupSubscription_ = container_.listen(customerLookupMapProvider, listener);
    } catch (const std::exception&) {
    }
    // Called directly and not queued, so the page already has its content when the constructor
    // returns.
    render();
}

OrderDetailsPage::~OrderDetailsPage() = default;

// Setting a style sheet makes Qt polish the widgets under body_ again, which is costly for a long
// order. It is therefore done only when the palette switches between light and dark; render() can
// call this each time at little cost.
void OrderDetailsPage::applyLook() {
    const PosColorPalette& colors = posColors(this);
    if (lookIsDark_ == colors.isDark) return;
    // Stored before the style sheet is set, so a change event raised by that call finds nothing
    // left to do.
    lookIsDark_ = colors.isDark;
    body_->setStyleSheet(order_details_look::styleSheet(colors));
}

// Qt can deliver change events while the constructor is still running, hence the test of body_
// before its style sheet is touched.
void OrderDetailsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (body_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) applyLook();
}

// The tool tip doubles as the accessible name, because the visible text can be a symbol or a
// shortened word. Strong focus lets the button take focus by click as well as by Tab.
QToolButton* OrderDetailsPage::makeAction(const QString& name, const QString& icon, const QString& toolTip) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    button->setMinimumSize(36, 36);
    // An explicit hide keeps the button hidden when its parent is shown; only setVisible() in
    // render() brings it up.
    button->hide();
    return button;
}

// A close callback in the options takes precedence over the router. It may destroy the page, so no
// member is touched after it returns.
void OrderDetailsPage::requestClose() {
    if (options_.close) {
        options_.close();
        return;
    }
    // This runs from button clicks, and an exception must not travel through Qt's event loop, so a
    // failure to go back is logged and the page stays open.
    try {
        container_.read(routerProvider)->pop();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[OrderDetailsPage] close:" << QString::fromUtf8(error.what());
    }
}

// Merges bursts of changes: if the order, the payment info and the customer map all change before
// the event loop turns, the flag lets the first queue a render and the other two return.
void OrderDetailsPage::queueRender() {
    if (isRenderQueued_) return;
    isRenderQueued_ = true;
    // With this as the context object, Qt drops the queued call if the page is destroyed before it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before render() runs, so a change reported during the render queues another
            // one instead of being lost.
            isRenderQueued_ = false;
            render();
        },
        Qt::QueuedConnection);
}

std::optional<CustomerEntity> OrderDetailsPage::customerRecord(const OrderEntity& order) {
    return customerDetailOrNone(container_, order.customerId);
}

// Called from each render that has an order, so it subscribes again only when the customer id
// differs. Assigning the new subscription replaces the one for the previous customer.
void OrderDetailsPage::watchCustomer(const QString& customerId) {
    if (customerId == watchedCustomerId_) return;
    watchedCustomerId_ = customerId;
    customerSubscription_ = listenToCustomerDetail(container_, customerId, [this] { queueRender(); });
}

// Rebuilds the body from what the providers hold now. The order of steps matters: the old widgets
// are cleared against the old items key, then the members are brought up to date, and only then
// are new widgets made from them.
void OrderDetailsPage::render() {
    applyLook();
    // An empty order without a failure means it was not found; isFailed marks a read that threw.
    // The two get different messages below.
    std::optional<OrderEntity> order;
    bool isFailed = false;
    try {
        const auto value = container_.read(orderDetailProvider.of(orderId_));
        if (value) order = *value;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[OrderDetailsPage] order:" << QString::fromUtf8(error.what());
        isFailed = true;
    }
    // The lines stay as they are when a change leaves them alone (a status, a payment): an order
    // of hundreds of lines is not laid out again for each step.
    const QString itemsKey = order && !order->items.empty() ? itemsKeyOf(*order) : QString();
    // takeAt() hands over the layout item, which is deleted here, while its widget goes through
    // deleteLater() because one of its own handlers may still be on the stack. The comparison
    // needs the previous itemsKey_, so this loop must run before that member is overwritten. A
    // section that is kept only leaves the layout; it remains a child of body_ and is added again
    // further down.
    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        QWidget* widget = item->widget();
        if (widget && !(widget == itemsSection_ && itemsKey == itemsKey_)) widget->deleteLater();
        delete item;
    }
    // With a new key the section has just been scheduled for deletion, so the pointer is dropped
    // and a new one gets built. A key made from lines contains a '|', so it cannot be mistaken for
    // the empty key of an order without lines.
    if (itemsKey != itemsKey_) itemsSection_ = nullptr;
    itemsKey_ = itemsKey;
    // The loop above has scheduled the old stepper for deletion; without this reset, the early
    // return below would leave a dangling pointer.
    stepper_ = nullptr;
    // Set before the early return, so that once an order disappears, handlers find order_ empty
    // and do nothing.
    order_ = order;
    title_->setText(VM::title(orderId_, order));
    for (QToolButton* action : {printReceipt_, printLabel_, edit_, delete_}) action->setVisible(order.has_value());
    if (!order) {
        auto* label = new QLabel(isFailed ? QStringLiteral("Sipariş detayı yüklenemedi. Lütfen tekrar deneyin.")
                                          : QStringLiteral("Sipariş bulunamadı."),
                                 body_);
        label->setObjectName(isFailed ? QStringLiteral("loadFailed") : QStringLiteral("notFound"));
        label->setAlignment(Qt::AlignCenter);
        mark(label, "message", isFailed ? "danger" : "muted");
        bodyLayout_->addWidget(label, 1);
        return;
    }
    // The edit button needs three things: an order that may be edited, an opener from the provider
    // and a revise function in it. If one is missing, it is hidden again after the loop above
    // showed it.
    std::shared_ptr<OrderCreationOpener> wizard;
    try {
        wizard = container_.read(orderCreationOpenerProvider);
    } catch (const std::exception&) {
    }
    edit_->setVisible(VM::showsEdit(*order) && wizard && wizard->revise);
    watchCustomer(order->customerId);
    // Kept as a member because the print actions use it later, outside the render.
    customer_ = customerRecord(*order);

    std::shared_ptr<OrderPaymentInfo> info;
    try {
        // A failed read leaves info null, and the stepper model then works without payment
        // figures. The rest of the page is still drawn.
        info = container_.read(orderPaymentInfoProvider.of(orderId_));
    } catch (const std::exception&) {
    }

    // Uses clock_ and not the system time directly, so a clock passed in the options decides
    // whether the order is late.
    if (const auto countdown = VM::countdown(*order, clock_.now())) {
        auto* label = new QLabel((countdown->isLate ? QStringLiteral("⚠  ") : QStringLiteral("◷  ")) + countdown->text, body_);
        label->setObjectName(QStringLiteral("countdown"));
        mark(label, "box", countdown->isLate ? "danger" : "success");
        bodyLayout_->addWidget(label);
    }
    // Made anew in each render, so its signals are connected here and not in the constructor.
    stepper_ = new StatusStepper(OrderStepperModel(*order, info.get()), body_);
    connect(stepper_, &StatusStepper::stepChosen, this, &OrderDetailsPage::chooseStep);
    // The permission check comes first; the question whether to cancel is asked only after it has
    // been passed.
    connect(stepper_, &StatusStepper::cancelPressed, this, [this] {
        requirePermissionAccess(
            this, container_, [this](const QString&, const QString&) { confirmCancel(); },
            OrderStepperModel::cancelGuard().permission, OrderStepperModel::cancelGuard().actionLabel);
    });
    bodyLayout_->addWidget(stepper_);
    bodyLayout_->addWidget(buildInfoCard(*order, customer_));
    if (!order->items.empty()) {
        // Null means that the key changed or nothing was built yet. Otherwise the section from the
        // previous render goes back into the layout as it is.
        if (!itemsSection_) itemsSection_ = buildItemsSection(*order);
        bodyLayout_->addWidget(itemsSection_);
    }
    // Compared in lower case, so "Delivered" counts as well.
    if (order->status.toLower() == QLatin1String("delivered")) bodyLayout_->addWidget(buildDeliveredActions(*order));
    // Takes up the remaining height, so that the cards stay together at the top when the order is
    // short.
    bodyLayout_->addStretch(1);
}

// Reads the customer map, the payment info and the message sender itself, each in its own try
// block. A failure costs only what depends on it, not the whole card.
QWidget* OrderDetailsPage::buildInfoCard(const OrderEntity& order, const std::optional<CustomerEntity>& customer) {
    QFrame* frame = card(body_, QStringLiteral("infoCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);

    std::shared_ptr<std::map<QString, QString>> lookup;
    try {
        lookup = container_.read(customerLookupMapProvider);
    } catch (const std::exception&) {
    }
    auto* customerRow = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addWidget(infoRow(frame, QStringLiteral("●"), QStringLiteral("Müşteri"),
                             VM::customerName(order, customer, lookup.get())));
    // This one value decides about the number, the call button and the message button; without a
    // phone none of them is created.
    const std::optional<QString> phone = VM::contactPhone(customer);
    if (phone) {
        auto* shown = new QLabel(formatPhoneForDisplay(*phone), frame);
        shown->setObjectName(QStringLiteral("customerPhone"));
        shown->setAlignment(Qt::AlignRight);
        mark(shown, "muted");
        names->addWidget(shown);
    }
    customerRow->addLayout(names, 1);
    if (phone) {
        auto* call = new QToolButton(frame);
        call->setObjectName(QStringLiteral("callCustomer"));
        call->setText(QStringLiteral("☎"));
        call->setToolTip(QStringLiteral("Ara"));
        call->setFocusPolicy(Qt::StrongFocus);
        // The number is copied into the handler, since the local variable is gone by the time of a
        // click.
        connect(call, &QToolButton::clicked, this, [this, number = *phone] {
            const QUrl url = VM::callUrl(number);
            // A function in the options takes the place of the desktop's URL handler.
            if (options_.openUrl) {
                options_.openUrl(url);
            } else {
                QDesktopServices::openUrl(url);
            }
        });
        auto* whatsApp = new QToolButton(frame);
        whatsApp->setObjectName(QStringLiteral("whatsAppCustomer"));
        whatsApp->setText(QStringLiteral("✉"));
        whatsApp->setToolTip(QStringLiteral("WhatsApp"));
        whatsApp->setFocusPolicy(Qt::StrongFocus);
        std::shared_ptr<WhatsAppSender> sender;
        try {
            sender = container_.read(whatsAppSenderProvider);
        } catch (const std::exception&) {
        }
        // Without a sender the button stays visible but cannot be pressed.
        whatsApp->setEnabled(sender != nullptr);
        connect(whatsApp, &QToolButton::clicked, this, [this, number = *phone] { sendWhatsApp(number); });
        customerRow->addWidget(call);
        customerRow->addWidget(whatsApp);
    }
    layout->addLayout(customerRow);
    layout->addWidget(detailsDivider(frame));

    std::shared_ptr<OrderPaymentInfo> info;
    // Only a read that throws counts as failed. In that case, and when the read yields null,
    // paymentRows() receives a null info and has to cope with it.
    VM::PaymentState state = VM::PaymentState::loaded;
    try {
        info = container_.read(orderPaymentInfoProvider.of(orderId_));
    } catch (const std::exception&) {
        state = VM::PaymentState::failed;
    }
    const VM::PaymentRows payment = VM::paymentRows(order, state, info.get());
    for (const VM::InfoRow& row : payment.rows) {
        layout->addWidget(infoRow(frame, QStringLiteral("₺"), row.label, row.value, toneName(row.tone)));
    }
    if (payment.showsPayButton) {
        auto* pay = new QPushButton(QStringLiteral("Ödeme Al / Borç Kapat"), frame);
        pay->setObjectName(QStringLiteral("takePayment"));
        pay->setMinimumHeight(44);
        mark(pay, "filled", "success");
        connect(pay, &QPushButton::clicked, this, &OrderDetailsPage::openPayment);
        layout->addWidget(pay);
    }
    layout->addWidget(detailsDivider(frame));
    layout->addWidget(infoRow(frame, QStringLiteral("◷"), QStringLiteral("Oluşturma"), dateTime(order.orderDate)));
    // A name made only of spaces is treated as missing, so no empty row appears.
    if (order.createdBy && !order.createdBy->trimmed().isEmpty()) {
        layout->addWidget(infoRow(frame, QStringLiteral("●"), QStringLiteral("İşlemi Yapan"), *order.createdBy));
    }
    if (order.expectedDeliveryDate) {
        // An order that is overdue by clock_ gets its date in the danger tone and a badge beside
        // it.
        layout->addWidget(infoRow(frame, QStringLiteral("➜"), QStringLiteral("Teslim Tarihi"),
                                  dateOnly(*order.expectedDeliveryDate), nullptr, order.isOverdue(clock_)));
    }
    if (order.actualDeliveryDate) {
        layout->addWidget(infoRow(frame, QStringLiteral("✔"), QStringLiteral("Teslim Edildi"),
                                  dateTime(*order.actualDeliveryDate), "success"));
    }
    if (order.notes && !order.notes->isEmpty()) {
        layout->addWidget(infoRow(frame, QStringLiteral("✎"), QStringLiteral("Notlar"), *order.notes));
    }
    return frame;
}

// Built once per items key and reused by later renders. It may therefore show only what
// itemsKeyOf() covers, and nothing in it may depend on the status or the payments.
QWidget* OrderDetailsPage::buildItemsSection(const OrderEntity& order) {
    auto* section = new QWidget(body_);
    section->setObjectName(QStringLiteral("itemsSection"));
    auto* sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Sipariş Kalemleri"), section);
    heading->setObjectName(QStringLiteral("itemsHeading"));
    mark(heading, "heading");
    sectionLayout->addWidget(heading);
    QFrame* frame = card(section, QStringLiteral("itemsCard"));
    sectionLayout->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* items = new OrderItemsList(frame);
    items->setLines(VM::itemLines(order));
    layout->addWidget(items);
    layout->addWidget(detailsDivider(frame));
    const VM::Totals totals = VM::totals(order);
    // Captures by reference, which holds because it is called only before this function returns.
    // The label also goes into the object name, such as "total:İndirim".
    const auto totalRow = [&](const QString& label, const QString& value, const char* tone) {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(label, frame);
        auto* shown = new QLabel(value, frame);
        shown->setObjectName(QStringLiteral("total:") + label);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        mark(name, "total", tone);
        mark(shown, "total", tone);
        row->addWidget(name, 1);
        row->addWidget(shown);
        layout->addLayout(row);
    };
    // Subtotal and discount appear together or not at all. The minus sign is put in front here, so
    // the discount has to arrive as a positive amount.
    if (totals.showsSubtotal) {
        totalRow(QStringLiteral("Ara Toplam"), currency(totals.subtotal), nullptr);
        totalRow(QStringLiteral("İndirim"), QStringLiteral("-") + currency(totals.discount), "danger");
    }
    totalRow(totals.totalLabel, currency(totals.total), "success");
    return section;
}

QWidget* OrderDetailsPage::buildDeliveredActions(const OrderEntity& order) {
    // The parameter is not needed because the refund handler goes by order_ at the time of the
    // click.
    Q_UNUSED(order);
    QFrame* frame = card(body_, QStringLiteral("deliveredActions"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(QStringLiteral("✔  Sipariş Teslim Edildi"), frame);
    mark(title, "deliveredTitle");
    auto* line = new QLabel(QStringLiteral("Müşteri iade talebinde bulunduysa iade alabilirsiniz."), frame);
    line->setWordWrap(true);
    mark(line, "muted");
    auto* refund = new QPushButton(QStringLiteral("↶ İade Al"), frame);
    refund->setObjectName(QStringLiteral("refundOrder"));
    refund->setMinimumHeight(44);
    mark(refund, "filled", "warning");
    connect(refund, &QPushButton::clicked, this, [this] {
        requirePermissionAccess(
            this, container_, [this](const QString&, const QString&) { openRefund(); },
            OrderStepperModel::refundGuard().permission, OrderStepperModel::refundGuard().actionLabel);
    });
    layout->addWidget(title);
    layout->addWidget(line);
    layout->addWidget(refund);
    return frame;
}

// Each step but the last simply sets a status. The last one is the delivery, which deliver()
// handles because money may still be due.
void OrderDetailsPage::chooseStep(int index) {
    if (!order_) return;
    const OrderStepperModel::Guard guard = OrderStepperModel::guardForStep(index);
    requirePermissionAccess(
        this, container_,
        [this, index](const QString&, const QString&) {
            // Tested again because the permission callback may come after a render that found no
            // order.
            if (!order_) return;
            if (index == OrderStepperModel::stepCount - 1) {
                deliver();
                return;
            }
            // The index is used unchecked, so it must lie between 0 and stepCount - 1.
            const QString status = OrderStepperModel::steps()[index].status;
            const QPointer<OrderDetailsPage> self(this);
            // The lambda captures nothing and takes all it needs as parameters. Captures live in
            // the closure, which is gone when this function returns, whereas parameters are copied
            // into the coroutine frame and survive a suspension.
            auto run = [](QPointer<OrderDetailsPage> page, ProviderContainer* container, QString id, QString status,
                          int index) -> QCoro::Task<> {
                try {
                    const std::shared_ptr<OrdersController> orders = container->read(ordersControllerProvider.notifier);
                    co_await orders->updateStatus(id, status);
                    // The status is already changed at this point; a closed page only means that
                    // the notice is left out.
                    if (page) {
                        detailsNotice(OrderStepperModel::statusChangedNotice(index), kSuccess, std::chrono::milliseconds(1500));
                    }
                } catch (const std::exception& error) {
                    if (page) detailsNotice(QStringLiteral("Durum güncellenemedi: ") + userMessageOf(error), kDetailsDanger);
                }
            };
            // Started on the container's anchor, so the update is not tied to the life of the
            // page. The container is passed as a plain pointer and must outlive the task.
            GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                                     run(self, &container_, orderId_, status, index),
                                     QStringLiteral("[OrderDetailsPage] status"));
        },
        guard.permission, guard.actionLabel);
}

// Expects order_ to be set, which chooseStep() has checked just before. It either opens the
// cash-out sheet or marks the order as delivered straight away.
void OrderDetailsPage::deliver() {
    std::shared_ptr<OrderPaymentInfo> info;
    try {
        info = container_.read(orderPaymentInfoProvider.of(orderId_));
    } catch (const std::exception& error) {
        // Without the figures nobody can tell what is due: the delivery waits.
        qDebug().noquote() << "[OrderDetailsPage] delivery payment info:" << QString::fromUtf8(error.what());
        return;
    }
    const OrderStepperModel model(*order_, info.get());
    const OrderStepperModel::Delivery decision = model.deliveryDecision();
    // The sheet takes over from here with the sale and the amount paid so far; this function does
    // not change the status itself in that case.
    if (decision.kind == OrderStepperModel::Delivery::Kind::cashOut) {
        CashOutSheet::show(this, container_, *order_, decision.saleTx, decision.paid);
        return;
    }
    auto run = [](QPointer<OrderDetailsPage> page, ProviderContainer* container, OrderEntity order,
                  MoneyCents paid) -> QCoro::Task<> {
        try {
            const std::shared_ptr<OrdersController> orders = container->read(ordersControllerProvider.notifier);
            co_await orders->updateStatus(order.id, QStringLiteral("delivered"));
            // Makes the provider read the order again; the new value reaches the page through its
            // subscription and a queued render.
            orderDetailProvider.invalidate(*container, order.id);
        } catch (const std::exception& error) {
            // Logged even when the page has been closed; only the notice depends on it.
            TelemetryService::instance().logError(error, QString(), QStringLiteral("order_delivery"));
            if (page) detailsNotice(QStringLiteral("Durum güncellenemedi: ") + userMessageOf(error), kDetailsDanger);
            co_return;
        }
        // Printing starts only after the status was saved, since the failure branch above has
        // already returned. Its result only selects the wording of the notice: a failed print does
        // not undo the delivery.
        const bool isPrinted = co_await triggerOrderDeliveryPrint(container, order, paid);
        if (page) detailsNotice(OrderStepperModel::deliveredNotice(isPrinted), kSuccess);
    };
    GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                             run(QPointer<OrderDetailsPage>(this), &container_, *order_, decision.paid),
                             QStringLiteral("[OrderDetailsPage] delivery"));
}

void OrderDetailsPage::confirmCancel() {
    OrderQuestion question;
    question.objectName = QStringLiteral("cancelOrderQuestion");
    question.title = QStringLiteral("Siparişi İptal Et");
    question.text = QStringLiteral("Bu siparişi iptal etmek istediğinize emin misiniz?");
    question.cancelLabel = QStringLiteral("Vazgeç");
    question.confirmLabel = QStringLiteral("İptal Et");
    question.confirmColor = kDetailsDanger;
    const QPointer<OrderDetailsPage> self(this);
    // The answer may come after the page is gone, so the callback tests self before it reaches for
    // the container or the id.
    openOrderQuestion(this, question, [self] {
        if (!self) return;
        auto run = [](QPointer<OrderDetailsPage> page, ProviderContainer* container, QString id) -> QCoro::Task<> {
            try {
                const std::shared_ptr<OrdersController> orders = container->read(ordersControllerProvider.notifier);
                co_await orders->updateStatus(id, QStringLiteral("cancelled"));
                // With the page closed, the coroutine ends here, after the status change but
                // before the invalidations and the notice.
                if (!page) co_return;
                orderDetailProvider.invalidate(*container, id);
                // The payment info is read again too, since the card and the stepper draw on it as
                // well as on the order.
                orderPaymentInfoProvider.invalidate(*container, id);
                detailsNotice(QStringLiteral("Sipariş iptal edildi."), kDetailsDanger);
            } catch (const std::exception& error) {
                if (page) detailsNotice(QStringLiteral("Sipariş iptal edilemedi: ") + userMessageOf(error), kDetailsDanger);
            }
        };
        GuardedTaskRunner::start(self->container_.read(containerAnchorProvider).get(),
                                 run(self, &self->container_, self->orderId_),
                                 QStringLiteral("[OrderDetailsPage] cancel"));
    });
}

void OrderDetailsPage::openRefund() {
    if (order_) OrderRefundDialog::show(this, container_, *order_);
}

// Reads the payment info again instead of relying on what the card showed. Without an order, the
// info or a sale transaction in it, the click has no effect.
void OrderDetailsPage::openPayment() {
    if (!order_) return;
    std::shared_ptr<OrderPaymentInfo> info;
    try {
        info = container_.read(orderPaymentInfoProvider.of(orderId_));
    } catch (const std::exception&) {
        return;
    }
    if (!info || !info->saleTx) return;
    OrderPaymentDialog::show(this, container_, *order_, *info->saleTx, info->totalPaid);
}

namespace {

// The settings the print actions get: the loaded ones, else none and they read them.
std::optional<Settings> currentSettings(ProviderContainer& container) {
    const std::shared_ptr<SettingsNotifier> notifier = container.read(settingsNotifierProvider.notifier);
    // A loaded value is preferred to an error, so settings that were read once are still used if a
    // later reload fails. Only with no value at all is the error thrown on, to be caught in
    // runOrderPrint().
    const auto& state = notifier->state();
    if (state.latest()) return *state.latest();
    if (state.hasError()) std::rethrow_exception(state.errorPointer());
    return std::nullopt;
}

// A receipt or a label of the order, and the notice of how it went.
struct OrderPrint {
    // Filled by position in printReceipt() and printLabel(), so the order of these fields must
    // match the braces there.
    bool isLabel = false;
    QString done;
    QString failurePrefix;
    // Empty: the failure is only told.
    QString logContext;
};

// Takes copies of the order and the customer because it may be suspended while a render replaces
// both members of the page.
QCoro::Task<> runOrderPrint(QPointer<QWidget> page, ProviderContainer* container, OrderEntity order,
                            std::optional<CustomerEntity> customer, OrderPrint what) {
    try {
        // Inside the try block because it can throw the stored settings error, which is then
        // reported like a failed print.
        const std::optional<Settings> settings = currentSettings(*container);
        const std::shared_ptr<OrderDetailsActions> actions = container->read(orderDetailsActionsProvider);
        if (what.isLabel) {
            co_await actions->printLabel(settings, customer, order);
        } else {
            co_await actions->printReceipt(settings, customer, order);
        }
        if (page) detailsNotice(what.done, kSuccess);
    } catch (const std::exception& error) {
        // Logging does not depend on the page, so a failure is recorded even after it was closed.
        if (!what.logContext.isEmpty()) TelemetryService::instance().logError(error, QString(), what.logContext);
        if (page) detailsNotice(what.failurePrefix + userMessageOf(error), kDetailsDanger);
    }
}

}  // namespace

void OrderDetailsPage::printReceipt() {
    requirePermissionAccess(
        this, container_,
        [this](const QString&, const QString&) {
            if (!order_) return;
            // The order and the customer are copied once permission is given, so the receipt shows
            // them as of that moment.
            GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                                     runOrderPrint(QPointer<QWidget>(this), &container_, *order_, customer_,
                                                   {false, QStringLiteral("Sipariş fişi yazdırma sırasına alındı."),
                                                    QStringLiteral("Yazdirma hatası: "),
                                                    QStringLiteral("order_receipt_print")}),
                                     QStringLiteral("[OrderDetailsPage] receipt"));
        },
        Permission::salesPrint, QStringLiteral("Sipariş Fişi Yazdırma"));
}

void OrderDetailsPage::printLabel() {
    requirePermissionAccess(
        this, container_,
        [this](const QString&, const QString&) {
            if (!order_) return;
            // The log context is left empty here, so a failed label shows a notice but is not
            // logged, unlike a failed receipt.
            GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                                     runOrderPrint(QPointer<QWidget>(this), &container_, *order_, customer_,
                                                   {true, QStringLiteral("Sipariş etiketi yazdırma sırasına alındı."),
                                                    QStringLiteral("Sipariş etiketi hatası: "), QString()}),
                                     QStringLiteral("[OrderDetailsPage] label"));
        },
        Permission::salesPrint, QStringLiteral("Sipariş Etiketi Yazdırma"));
}

void OrderDetailsPage::revise() {
    requirePermissionAccess(
        this, container_,
        [this](const QString&, const QString&) {
            if (!order_) return;
            // Read again at the click, since the opener seen by the render that showed the button
            // may have changed.
            const std::shared_ptr<OrderCreationOpener> opener = container_.read(orderCreationOpenerProvider);
            if (!opener || !opener->revise) return;
            // The opener is passed in and held by the coroutine, because its revise function has
            // to stay alive for as long as it is being awaited.
            auto run = [](std::shared_ptr<OrderCreationOpener> held, QPointer<OrderDetailsPage> page,
                          ProviderContainer* container, OrderEntity order) -> QCoro::Task<> {
                // Copied first because the order is moved away on the next line, while the id is
                // still needed for the invalidation.
                const QString id = order.id;
                co_await held->revise(page, std::move(order));
                // The revised order is read again, whether or not this page is still open.
                orderDetailProvider.invalidate(*container, id);
            };
            GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                                     run(opener, QPointer<OrderDetailsPage>(this), &container_, *order_),
                                     QStringLiteral("[OrderDetailsPage] revise"));
        },
        Permission::ordersEdit, QStringLiteral("Sipariş Düzenleme"));
}

// Looks the sender up again, as the button's state dates from the last render. The text is
// composed from order_ as it is at the click, and no notice is shown from here.
void OrderDetailsPage::sendWhatsApp(const QString& phone) {
    if (!order_) return;
    std::shared_ptr<WhatsAppSender> sender;
    try {
        sender = container_.read(whatsAppSenderProvider);
    } catch (const std::exception&) {
    }
    if (!sender) return;
    GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                             sender->sendWhatsApp(QStringLiteral("order_status_notification"),
                                                  VM::whatsAppText(*order_), phone),
                             QStringLiteral("[OrderDetailsPage] whatsapp"));
}

}  // namespace korvala
