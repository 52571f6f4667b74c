/*
 * Runs a bulk status change, cancellation or deletion as a coroutine over the ids selected on the
 * orders page. Each handler copies the ids first, passes isGranted(), for cancel and delete also
 * waits in confirm(), and then awaits the matching OrdersControllerBulkOps call. An exception is
 * kept as an exception_ptr, logged through logged() and shown if the page is still visible;
 * otherwise succeed() shows a notice, clears the selection and has the counts read again. The
 * object must outlive a running task, because its members are read again after a co_await.
 */
#include "presentation/pages/orders/orders_bulk_actions.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/orders_controller_bulk_ops.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/order_providers.h"

namespace korvala {
namespace {

void notify(const QString& text, const QColor& color, std::chrono::milliseconds duration = std::chrono::milliseconds(4000)) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = color;
    notice.duration = duration;
    AppNotificationHost::show(std::move(notice));
}

// Rethrows the stored exception to recover its type, logs it under context and returns a text fit
// for a notice. A std::exception gives its user message, anything else a fixed text. The pointer
// must not be null.
QString logged(std::exception_ptr failure, const QString& context) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), context);
        return userMessageOf(error);
    } catch (...) {
        TelemetryService::instance().logError(QStringLiteral("unknown"), QStringLiteral("unknown failure"), QString(),
                                              context);
        return QStringLiteral("Bilinmeyen hata");
    }
}

}  // namespace

OrdersBulkActions::OrdersBulkActions(QWidget* page, ProviderContainer& container, OrdersBulkSelection selection)
    : page_(page), container_(container), selection_(std::move(selection)) {}

// The guards report a grant by calling the lambda, which sets a local captured by reference, and
// the result is read straight after. This relies on them calling back before they return.
bool OrdersBulkActions::isGranted(int permission, const QString& label, bool needsAdmin, const QString& adminLabel) {
    bool isAllowed = false;
    requirePermissionAccess(page_, container_, [&](const QString&, const QString&) { isAllowed = true; },
                            static_cast<Permission>(permission), label);
    if (!isAllowed || !needsAdmin) return isAllowed;
    // Reset so that the grant just received for the permission does not count as one for the admin
    // check.
    isAllowed = false;
    requireAdminAccess(page_, container_, [&](const QString&, const QString&) { isAllowed = true; }, adminLabel);
    return isAllowed;
}

// The texts are taken by value, so they live in the coroutine's frame and survive the wait.
// Returns true only if the dialog was accepted and the page still exists and is visible.
QCoro::Task<bool> OrdersBulkActions::confirm(QString title, QString text, QString yes, bool isFilled) {
    if (!page_) co_return false;
    auto* dialog = new QDialog(page_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("bulkConfirmation"));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("bulkConfirmationText"));
    body->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(body);
    auto* buttons = new QHBoxLayout;
    auto* no = new QPushButton(QStringLiteral("Vazgeç"), dialog);
    no->setObjectName(QStringLiteral("bulkNo"));
    auto* accept = new QPushButton(yes, dialog);
    accept->setObjectName(QStringLiteral("bulkYes"));
    const QString red = PosFixedColors::dangerRed.name();
    // Deletion passes isFilled for a solid red button; cancelling orders gets plain red text.
    accept->setStyleSheet(isFilled ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                                    "padding: 8px 16px; border-radius: 6px; }")
                                         .arg(red)
                                   : QStringLiteral("QPushButton { color: %1; font-weight: bold; padding: 8px 16px; }").arg(red));
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(accept);
    layout->addLayout(buttons);
    // "Vazgeç" is where the keyboard starts: Enter alone never destroys anything.
    no->setDefault(true);
    no->setFocus();
    // The dialog deletes itself on closing, so its answer is kept outside it. It starts as false,
    // and a dialog that goes away without finishing counts as a refusal.
    const auto isAccepted = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [isAccepted](int result) { *isAccepted = result == QDialog::Accepted; });
    // A QPointer, so openConfirmation() returns null again once the dialog is deleted.
    confirmation_ = dialog;
    // open() shows the dialog and returns at once, without a nested event loop; the coroutine
    // waits at the co_await below instead.
    dialog->open();
    DialogClosed closed{dialog};
    co_await closed;
    // The page may have been destroyed or hidden meanwhile. page_ then is null or not visible, and
    // even an accepted dialog yields false.
    co_return *isAccepted && page_ && page_->isVisible();
}

QCoro::Task<> OrdersBulkActions::succeed(QString text) {
    notify(text, PosFixedColors::brandGreen, std::chrono::milliseconds(2000));
    // Both callbacks are optional; calling an empty std::function would throw.
    if (selection_.clearSelection) selection_.clearSelection();
    if (selection_.refreshCounts) co_await selection_.refreshCounts();
}

QCoro::Task<> OrdersBulkActions::handleBulkDirectStatusChange(QString status) {
    // A copy taken before any wait; an empty selection, or no selectedIds callback, ends the
    // action without a notice.
    const std::vector<QString> ids = selection_.selectedIds ? selection_.selectedIds() : std::vector<QString>{};
    if (ids.empty()) co_return;
    // Compared in lower case, so "Delivered" is refused as well, and before the permission check,
    // since no permission would let it through.
    if (status.toLower() == QLatin1String("delivered")) {
        notify(QStringLiteral("Teslim işlemi satış ve ödeme adımları gerektirdiği için sipariş detayından tekil yapılmalıdır."),
               PosFixedColors::dangerRed, std::chrono::milliseconds(3000));
        co_return;
    }
    if (!isGranted(static_cast<int>(Permission::ordersEdit), QStringLiteral("Toplu Sipariş Güncelleme"), false, {})) {
        co_return;
    }
    std::exception_ptr failure;
    int count = 0;
    try {
        // operations and task live in the coroutine's frame and stay alive through the co_await,
        // which must therefore remain inside this block.
        OrdersControllerBulkOps operations(container_.read(ordersControllerProvider.notifier));
        QCoro::Task<int> task = operations.bulkUpdateStatus(ids, status);
        count = co_await std::move(task);
    } catch (...) {
        // Only stored here; logging and the notice follow after the block.
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = logged(failure, QStringLiteral("orders_page_bulk_direct_status"));
        // The failure is already logged at this point, whether or not the page is there to show
        // it.
        if (page_ && page_->isVisible()) notify(QStringLiteral("Durum güncellenemedi: ") + text, PosFixedColors::dangerRed);
        co_return;
    }
    // Shows the number the operation returned, not the number selected: with 5 ids and a result of
    // 3 the notice says 3.
    co_await succeed(QStringLiteral("%1 sipariş durumu güncellendi.").arg(count));
}

QCoro::Task<> OrdersBulkActions::handleBulkCancel() {
    // The same copy serves the confirmation's number and the operation, so what the user agreed to
    // is what is sent, even if the selection changes while the dialog is open.
    const std::vector<QString> ids = selection_.selectedIds ? selection_.selectedIds() : std::vector<QString>{};
    if (ids.empty()) co_return;
    // Asked before the confirmation, so nobody confirms an action they may not run.
    if (!isGranted(static_cast<int>(Permission::ordersEdit), QStringLiteral("Toplu Sipariş İptali"), false, {})) {
        co_return;
    }
    const bool isConfirmed = co_await confirm(
        QStringLiteral("Toplu Sipariş İptali"),
        QStringLiteral("Seçilen %1 siparişi iptal etmek istiyor musunuz?\n\n"
                       "• Ayrılan stok miktarları otomatik olarak iade edilecektir.\n"
                       "• Teslim edilmiş siparişler iptal edilemez ve korunur.")
            .arg(ids.size()),
        QStringLiteral("İptal Et"), false);
    if (!isConfirmed) co_return;
    std::exception_ptr failure;
    int count = 0;
    try {
        OrdersControllerBulkOps operations(container_.read(ordersControllerProvider.notifier));
        QCoro::Task<int> task = operations.bulkCancelOrders(ids);
        count = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = logged(failure, QStringLiteral("orders_page_bulk_cancel"));
        if (page_ && page_->isVisible()) notify(QStringLiteral("Siparişler iptal edilemedi: ") + text, PosFixedColors::dangerRed);
        co_return;
    }
    // The count may be lower than the number in the confirmation, whose text says that delivered
    // orders are left as they are.
    co_await succeed(QStringLiteral("%1 sipariş başarıyla iptal edildi.").arg(count));
}

QCoro::Task<> OrdersBulkActions::handleBulkDelete() {
    const std::vector<QString> ids = selection_.selectedIds ? selection_.selectedIds() : std::vector<QString>{};
    if (ids.empty()) co_return;
    // Uses the same permission as the other two actions, but needsAdmin adds the admin check after
    // it.
    if (!isGranted(static_cast<int>(Permission::ordersEdit), QStringLiteral("Toplu Sipariş Silme"), true,
                   QStringLiteral("Toplu Sipariş Silme Onayı"))) {
        co_return;
    }
    const bool isConfirmed = co_await confirm(
        QStringLiteral("Toplu Sipariş Silme"),
        QStringLiteral("Seçilen %1 siparişi kalıcı olarak silmek istediğinizden emin misiniz?\n\n"
                       "⚠️ Bu işlem geri alınamaz!\n"
                       "⚠️ Teslim edilmiş siparişler korunur ve silinmez.")
            .arg(ids.size()),
        QStringLiteral("Kalıcı Olarak Sil"), true);
    if (!isConfirmed) co_return;
    std::exception_ptr failure;
    int count = 0;
    try {
        OrdersControllerBulkOps operations(container_.read(ordersControllerProvider.notifier));
        QCoro::Task<int> task = operations.bulkDeleteOrders(ids);
        count = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The returned text is dropped on purpose: unlike the other two actions, deletion shows a
        // fixed message and leaves the details to the log.
        logged(failure, QStringLiteral("orders_page_bulk_delete"));
        if (page_ && page_->isVisible()) {
            notify(QStringLiteral("Siparişler silinemedi. Lütfen tekrar deneyin."), PosFixedColors::dangerRed);
        }
        co_return;
    }
    co_await succeed(QStringLiteral("%1 sipariş başarıyla silindi.").arg(count));
}

}  // namespace korvala
