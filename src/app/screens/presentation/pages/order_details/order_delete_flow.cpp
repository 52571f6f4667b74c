/*
 * Takes one order from a delete request to its deletion or a refund offer, through a chain of
 * callbacks. OrderDeleteFlow::start checks the right to edit and branches on the order's status. A
 * delivered order goes to offerRefund, which checks a second right before the refund dialog opens;
 * another one needs an administrator and confirmDelete's question before runDelete touches any
 * data. The steps pass on copies of the order, the container's address and a QPointer to the page,
 * which is tested before going on. The container must therefore outlive the whole chain.
 */
#include "presentation/pages/order_details/order_delete_flow.h"

#include <QDebug>
#include <QPointer>

#include "infrastructure/services/telemetry_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/pages/order_details/order_question_dialog.h"
#include "presentation/pages/order_details/order_refund_dialog.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/customer_providers.h"
#include "providers/order_providers.h"
#include "providers/product_providers.h"

namespace korvala {

namespace {

const QColor kDanger(0xDC, 0x26, 0x26);
const QColor kOrange(0xF9, 0x73, 0x16);

void notice(const QString& text, std::chrono::milliseconds duration, const QColor& color = kDanger) {
    AppNotice shown;
    shown.text = text;
    shown.backgroundColor = color;
    shown.duration = duration;
    AppNotificationHost::show(std::move(shown));
}

// Page guard, order and closePage are taken by value because the coroutine goes on after the
// callback that started it has returned. A deletion that fails with a std::exception is logged and
// shown as a notice, and the page stays open.
QCoro::Task<> runDelete(QPointer<QWidget> page, ProviderContainer* container, OrderEntity order,
                        std::function<void()> closePage) {
    try {
        const std::shared_ptr<OrdersController> orders = container->read(ordersControllerProvider.notifier);
        co_await orders->deleteOrder(order.id);
        // The page may have been destroyed while deleteOrder was suspended, so the guard has to be
        // tested after the co_await.
        if (page) {
            if (container->exists(productsControllerProvider.notifier)) container->invalidate(productsControllerProvider.notifier);
            container->invalidateByName(QStringLiteral("dashboardProvider"));
            // An order without a customer id belongs to no customer's transactions or balance, so
            // neither needs reading again.
            if (!order.customerId.isEmpty()) {
                customerTransactionsProvider.invalidate(*container, order.customerId);
                customerBalanceDetailsProvider.invalidate(*container, order.customerId);
            }
            // Not awaited here: the page closes and the success notice appears without waiting for
            // the customer list.
            GuardedTaskRunner::start(container->read(containerAnchorProvider).get(),
                                     container->read(customersControllerProvider.notifier)->refresh(),
                                     QStringLiteral("[OrderDeleteFlow] customers"));
        }
        // closePage may be empty. Calling an empty std::function throws std::bad_function_call,
        // which the catch below would report as a failed deletion.
        if (page && closePage) closePage();
        notice(OrderDeleteFlow::deletedNotice, std::chrono::milliseconds(4000));
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("order_delete"));
        qDebug().noquote() << "[OrderDeleteFlow] delete failed:" << QString::fromUtf8(error.what());
        notice(OrderDeleteFlow::failedPrefix + userMessageOf(error), std::chrono::milliseconds(4000));
    }
}

void offerRefund(QWidget* page, ProviderContainer& container, const OrderEntity& order) {
    OrderQuestion question;
    question.objectName = QStringLiteral("deliveredDeleteQuestion");
    question.title = QStringLiteral("Teslim Edilmiş Sipariş");
    question.text = QStringLiteral(
        "Bu sipariş teslim edilmiştir. Teslim edilmiş siparişler doğrudan silinemez; stok ve finansal kayıtların "
        "tutarlılığı için iade alınmalıdır.\n\nİade işlemi başlatmak ister misiniz?");
    question.cancelLabel = QStringLiteral("Vazgeç");
    question.confirmLabel = QStringLiteral("İade İşlemi Başlat");
    question.confirmColor = kOrange;
    question.isWarning = true;
    const QPointer<QWidget> guard(page);
    ProviderContainer* held = &container;
    // The order is copied into the callback, because the caller's reference may be gone by the
    // time the question is answered.
    openOrderQuestion(page, question, [guard, held, order] {
        if (!guard) return;
        // Taking money back needs paymentsReverse, a right separate from the ordersEdit that start
        // has already checked.
        requirePermissionAccess(
            guard, *held,
            [guard, held, order](const QString&, const QString&) {
                if (guard) OrderRefundDialog::show(guard, *held, order);
            },
            Permission::paymentsReverse, QStringLiteral("Sipariş İadesi"));
    });
}

void confirmDelete(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                   std::function<void()> closePage) {
    OrderQuestion question;
    question.objectName = QStringLiteral("deleteOrderQuestion");
    question.title = QStringLiteral("Siparişi Sil");
    question.text = QStringLiteral("Bu sipariş kaydını tamamen silmek istediğinize emin misiniz?");
    question.cancelLabel = QStringLiteral("İptal");
    question.confirmLabel = QStringLiteral("Sil");
    question.confirmColor = kDanger;
    const QPointer<QWidget> guard(page);
    ProviderContainer* held = &container;
    // The callback is not mutable, so its captures are const and runDelete receives copies of
    // order and closePage, not the callback's own.
    openOrderQuestion(page, question, [guard, held, order, closePage = std::move(closePage)] {
        if (!guard) return;
        notice(OrderDeleteFlow::deletingNotice, std::chrono::milliseconds(1500), QColor());
        // Bound to the container: the deletion ends even when the page closes meanwhile.
        GuardedTaskRunner::start(held->read(containerAnchorProvider).get(), runDelete(guard, held, order, closePage),
                                 QStringLiteral("[OrderDeleteFlow] delete"));
    });
}

}  // namespace

void OrderDeleteFlow::start(QWidget* page, ProviderContainer& container, OrderEntity order,
                            std::function<void()> closePage) {
    ProviderContainer* held = &container;
    const QPointer<QWidget> guard(page);
    requirePermissionAccess(
        page, container,
        [guard, held, order, closePage = std::move(closePage)](const QString&, const QString&) {
            if (!guard) return;
            // QString::toLower ignores the system locale, so "DELIVERED" becomes "delivered" with
            // a dotted i on a Turkish system too and takes the refund branch.
            if (order.status.toLower() == QLatin1String("delivered")) {
                offerRefund(guard, *held, order);
                return;
            }
            // The inner callback captures everything again by value, since it must not depend on
            // the outer one still existing when the administrator answers.
            requireAdminAccess(
                guard, *held,
                [guard, held, order, closePage](const QString&, const QString&) {
                    if (guard) confirmDelete(guard, *held, order, closePage);
                },
                QStringLiteral("Sipariş Silme Onayı"));
        },
        Permission::ordersEdit, QStringLiteral("Sipariş Silme"));
}

}  // namespace korvala
