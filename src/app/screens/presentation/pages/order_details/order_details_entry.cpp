/*
 * Opens the order page in the form that fits the window, and queues the receipt of a delivered
 * order. OrderDetailsPage::show checks the right to view, then opens a modal dialog over a wide
 * window or pushes the detail route on a narrow one. The pushed route carries an
 * OrderDetailsModalRoute, by which the factory in registerOrderDetailsPage tells the modal form
 * from a plain visit. detailsOpener hands the same show out as a callable object.
 * triggerOrderDeliveryPrint stands apart from the page and shares only the container with it.
 */
#include "presentation/pages/order_details/order_details_entry.h"

#include <QDebug>
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "config/router.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/order_details_actions.h"
#include "presentation/controllers/settings_notifier.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "presentation/widgets/card_over_backdrop_frame.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// Loads only when there is neither a value nor an error, so a stored error is not retried here. An
// error also wins over an older value: with both present the result is nullopt. The state is read
// straight after loadSettings returns, so settings that have not arrived by then count as absent.
std::optional<Settings> loadedSettings(ProviderContainer& container) {
    const std::shared_ptr<SettingsNotifier> notifier = container.read(settingsNotifierProvider.notifier);
    if (!notifier->state().latest() && !notifier->state().hasError()) notifier->loadSettings();
    if (notifier->state().hasError()) return std::nullopt;
    return notifier->state().latest();
}

// The page over the window, centred at most 960 × 860 above a backdrop whose press closes it.
class OrderDetailsDialog final : public QDialog {
public:
    OrderDetailsDialog(QWidget* window, ProviderContainer& container, const QString& orderId) : QDialog(window) {
        setObjectName(QStringLiteral("orderDetailsDialog"));
        // The dialog deletes itself once closed, so nobody else may delete it or use its pointer
        // afterwards.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setModal(true);
        OrderDetailsPage::Options options;
        options.isModal = true;
        // The page keeps the close callback; through the QPointer, a call made after the dialog is
        // gone does nothing.
        const QPointer<QDialog> self(this);
        options.close = [self] {
            if (self) self->reject();
        };
        auto* page = new OrderDetailsPage(container, orderId, std::move(options));
        page->setAutoFillBackground(true);
        page->setStyleSheet(QStringLiteral("QWidget#orderDetailsPage { border-radius: 16px; }"));
        auto* frame = new CardOverBackdropFrame(
            page, {OrderDetailsPage::dialogBreakpoint, OrderDetailsPage::dialogMaxWidth, OrderDetailsPage::dialogMaxHeight},
            this);
        connect(frame, &CardOverBackdropFrame::backdropPressed, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        page_ = page;
        // A dialog is a top-level window placed in screen coordinates, hence mapToGlobal. A window
        // whose content starts at (100, 50) and measures 1200 × 800 gets a dialog of that same
        // place and size, so the backdrop covers it entirely.
        if (window) setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    }
    OrderDetailsPage* page() const { return page_; }

private:
    OrderDetailsPage* page_ = nullptr;
};

}  // namespace

// Works in three stages, each with its own catch: read the settings, gather the receipt's data,
// queue it. The order is held by value, so it stays valid across the suspension whatever the
// caller does with its own.
QCoro::Task<bool> triggerOrderDeliveryPrint(ProviderContainer* container, OrderEntity order,
                                            std::optional<MoneyCents> paidAmount) {
    std::optional<Settings> settings;
    try {
        settings = loadedSettings(*container);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[triggerOrderDeliveryPrint] settings:" << QString::fromUtf8(error.what());
    }
    // Without the shop's settings there is nothing to print with, and nothing to tell.
    if (!settings) co_return false;
    std::vector<Json> items;
    std::optional<CustomerEntity> customer;
    OrderReceiptOptions options;
    try {
        if (!order.customerId.isEmpty()) {
            // This inner try keeps a failed customer lookup from costing the receipt: it is
            // logged, and the order's own name and phone can stand in below.
            try {
                customer = container->read(customerRepositoryProvider)->findById(order.customerId);
            } catch (const std::exception& error) {
                qDebug().noquote() << "[triggerOrderDeliveryPrint] customer:" << QString::fromUtf8(error.what());
            }
        }
        items = container->read(orderDetailsActionsProvider)->receiptItems(order);
        const QString name = order.customerName.value_or(QString()).trimmed();
        // Without a stored customer, one is made up from the order, provided its name is not
        // blank. The trimmed name serves this test only and the name is copied as written: "  "
        // gives no customer, while " Guest " gives one still named " Guest ". Its id is the
        // order's customerId and may be empty.
        if ((!customer || customer->id.isEmpty()) && !name.isEmpty()) {
            CustomerEntity passing;
            passing.id = order.customerId;
            passing.name = order.customerName.value_or(QString());
            passing.phone = order.customerPhone.value_or(QString());
            passing.createdAt = SystemClock::instance().now();
            customer = passing;
        } else if (customer && customer->id.isEmpty()) {
            // A found record with an empty id and no name on the order to replace it is dropped,
            // so the receipt is queued without a customer.
            customer.reset();
        }
        if (paidAmount) options.paidAmount = paidAmount->toLira();
        if (order.notes) options.notes = order.notes->trimmed();
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("order_delivery_print"));
        qDebug().noquote() << "Printing error in delivery: " + QString::fromUtf8(error.what());
        co_return false;
    }
    try {
        const std::shared_ptr<PrintingApplicationService> printing = container->read(printingApplicationServiceProvider);
        // Thrown to reach the catch just below, so that a missing service is logged and answered
        // with false like a failed queueing.
        if (!printing) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
        // The last use of all five values, so they are moved. The order cannot be given away
        // sooner, because the stage above still reads it.
        co_await printing->queueOrderReceipt(std::move(order), std::move(items), std::move(customer), std::move(*settings),
                                             std::move(options));
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("order_delivery_receipt_queue"));
        qDebug().noquote() << "Queue receipt print error in delivery: " + QString::fromUtf8(error.what());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> OrderDetailsPage::show(QWidget* context, ProviderContainer& container, QString orderId) {
    if (!context) co_return;
    // The dialog form passes no route guard, so the right is checked here.
    bool isAllowed = false;
    requirePermissionAccess(
        context, container, [&isAllowed](const QString&, const QString&) { isAllowed = true; }, Permission::ordersView,
        QStringLiteral("Sipariş Görüntüleme"));
    if (!isAllowed) co_return;
    QWidget* window = context->window();
    // The width of the top-level window decides, not that of the widget passed in, which may be a
    // small button.
    if (window->width() >= dialogBreakpoint) {
        auto* dialog = new OrderDetailsDialog(window, container, orderId);
        dialog->open();
        // open() returns at once; awaiting this object keeps the task running until the dialog has
        // closed, so a caller can act after the visit.
        DialogClosed closed{dialog};
        co_await closed;
        co_return;
    }
    const std::shared_ptr<Router> router = container.read(routerProvider);
    // Encoding keeps the id within one path segment: "A/7" becomes "A%2F7" and still fits ":id",
    // where a bare slash would split it in two.
    co_await router->push(QStringLiteral("/orders/detail/") + QString::fromUtf8(QUrl::toPercentEncoding(orderId)),
                          OrderDetailsModalRoute{});
}

namespace order_provider_detail {

std::shared_ptr<OrderDetailsOpener> detailsOpener(Ref& ref) {
    ProviderContainer* container = &ref.container();
    auto opener = std::make_shared<OrderDetailsOpener>();
    // Captures the container's address and not the Ref, which need not live as long as the opener.
    opener->open = [container](QWidget* context, QString orderId) -> QCoro::Task<> {
        co_await OrderDetailsPage::show(context, *container, std::move(orderId));
    };
    return opener;
}

}  // namespace order_provider_detail

void registerOrderDetailsPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/orders/detail/:id"), [&container](const RouteState& state) {
        OrderDetailsPage::Options options;
        // The pointer form of any_cast yields null for an empty or different extra instead of
        // throwing, so a plain visit to the route simply gets isModal = false.
        options.isModal = std::any_cast<OrderDetailsModalRoute>(&state.extra) != nullptr;
        return new OrderDetailsPage(container, state.pathParameters.value(QStringLiteral("id")), std::move(options));
    });
}

}  // namespace korvala
