/*
 * Carries a customer's deletion from the balance check through the administrator check and the
 * question to a coroutine that does the work. The dialog only emits a request and shows the busy
 * state; confirmCustomerDelete connects that request to the coroutine. A failure unlocks the
 * dialog again, a success closes it and calls `leave`. Dialog and page can vanish while the delete
 * is awaited, so the coroutine holds both through QPointer and tests them before use.
 */
#include "presentation/pages/customer_details/customer_delete_flow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/customer_ledger_view.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/customer_providers.h"

namespace korvala {

namespace {

void showRefusal(const QString& text) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = PosFixedColors::dangerRed;
    AppNotificationHost::show(std::move(notice));
}

// Rethrowing is how the stored exception's type is found. AppError is tried first, so its user
// message is taken; an exception of unknown type gives an empty text.
QString messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& error) {
        return error.userMessage();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return {};
    }
}

// Parameters are taken by value because the coroutine's frame must own them across the co_await.
// The shared_ptr keeps the controller alive until the delete has ended; `container` is a plain
// pointer and may be touched only after `anchor` has been tested.
QCoro::Task<> runDelete(std::shared_ptr<CustomersController> customers, ProviderContainer* container,
                        QPointer<QObject> anchor, QString customerId,
                        QString userId, QString userName, QPointer<CustomerDeleteDialog> dialog, QPointer<QWidget> page,
                        std::function<void()> leave) {
    std::exception_ptr failure;
    try {
        co_await customers->deleteCustomer(customerId, userId, userName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A dialog already gone is skipped, but the notice is shown all the same.
        if (dialog) dialog->setDeleting(false);
        showRefusal(customer_ledger::deleteRefusalText(messageOf(failure)));
        co_return;
    }
    // The anchor ends with the container.
    if (anchor) container->invalidateByName(QStringLiteral("dashboardProvider"));
    if (dialog) dialog->finish();
    // `leave` may be an empty function, and calling one would throw, hence the second test.
    if (page && leave) leave();
}

}  // namespace

CustomerDeleteDialog::CustomerDeleteDialog(const QString& customerName, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("customerDeleteDialog"));
    setWindowTitle(QStringLiteral("Müşteriyi Sil"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Müşteriyi Sil"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    question_ = new QLabel(customer_ledger::deleteQuestion(customerName), this);
    question_->setObjectName(QStringLiteral("deleteQuestion"));
    // A name is shown as typed, never as markup.
    question_->setTextFormat(Qt::PlainText);
    question_->setWordWrap(true);
    question_->setMinimumWidth(320);
    column->addWidget(title);
    column->addWidget(question_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("deleteCancel"));
    delete_ = new QPushButton(QStringLiteral("Sil"), this);
    delete_->setObjectName(QStringLiteral("deleteConfirm"));
    // Enter confirms the delete, unless the focus is on the other button.
    delete_->setDefault(true);
    delete_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 18px; border-radius: 6px; }"
                                          "QPushButton:disabled { background: #F3A5A5; }")
                               .arg(PosFixedColors::dangerRed.name()));
    spinner_ = new PosSpinner(PosFixedColors::dangerRed, 18, this);
    spinner_->hide();
    buttons->addWidget(cancel_);
    buttons->addWidget(delete_);
    buttons->addWidget(spinner_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &CustomerDeleteDialog::reject);
    connect(delete_, &QPushButton::clicked, this, [this] {
        // The dialog does not lock itself: the receiver of the signal must call setDeleting(true),
        // and from then on this test stops a second request.
        if (!isDeleting_) emit deleteRequested();
    });
}

// Works both ways: true before the delete starts, false after a refusal so that the user can retry
// or cancel. The flag is what reject() and the click handler test; the rest is only what the user
// sees.
void CustomerDeleteDialog::setDeleting(bool isDeleting) {
    isDeleting_ = isDeleting;
    cancel_->setEnabled(!isDeleting);
    delete_->setEnabled(!isDeleting);
    delete_->setVisible(!isDeleting);
    spinner_->setVisible(isDeleting);
}

// Goes through accept(), which the test in reject() does not hold back.
void CustomerDeleteDialog::finish() {
    isDeleting_ = false;
    accept();
}

// Esc, the cancel button and the window's close button all end up here, so this one test keeps the
// dialog open during a delete.
void CustomerDeleteDialog::reject() {
    if (isDeleting_) return;
    QDialog::reject();
}

void confirmCustomerDelete(QWidget* page, ProviderContainer& container, const CustomerEntity& customer,
                           std::function<void()> leave) {
    if (const std::optional<QString> notice = customer_ledger::deleteBalanceNotice(customer.balance)) {
        showRefusal(*notice);
        return;
    }
    // The callbacks below run later and keep this plain pointer, so the container must still exist
    // when they read from it. The page is guarded instead, and the customer is copied.
    ProviderContainer* const held = &container;
    const QPointer<QWidget> pageGuard(page);
    requireAdminAccess(
        page, container,
        [held, pageGuard, customer, leave](const QString& userId, const QString& userName) {
            // The page may have been closed while the administrator check was pending; then no
            // question is asked.
            if (!pageGuard) return;
            // The page is the parent and takes the dialog down with it; WA_DeleteOnClose frees it
            // earlier, when it closes.
            auto* dialog = new CustomerDeleteDialog(customer.name, pageGuard);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // The dialog is also the connection's context, so the lambda cannot run after the
            // dialog whose plain pointer it holds is destroyed.
            QObject::connect(dialog, &CustomerDeleteDialog::deleteRequested, dialog,
                             [held, dialog, pageGuard, customer, userId, userName, leave] {
                                 dialog->setDeleting(true);
                                 std::shared_ptr<CustomersController> customers;
                                 // The coroutine and its error handling have not started yet, so a
                                 // failed read must unlock the dialog here or it could not be
                                 // closed.
                                 try {
                                     customers = held->read(customersControllerProvider.notifier);
                                 } catch (const std::exception& error) {
                                     dialog->setDeleting(false);
                                     showRefusal(customer_ledger::deleteRefusalText(QString::fromUtf8(error.what())));
                                     return;
                                 }
                                 // The anchor serves twice: the task is started on it, so closing
                                 // the page does not take the task's owner away, and in a QPointer
                                 // it tells the coroutine whether the container still lives.
                                 QObject* const anchor = held->read(containerAnchorProvider).get();
                                 GuardedTaskRunner::start(anchor,
                                                          runDelete(customers, held, QPointer<QObject>(anchor), customer.id, userId, userName,
                                                                    QPointer<CustomerDeleteDialog>(dialog), pageGuard, leave),
                                                          QStringLiteral("[CustomerDetailsPage] delete"));
                             });
            // open() returns at once, without an event loop of its own; the answer arrives through
            // deleteRequested.
            dialog->open();
        },
        QStringLiteral("Müşteri Silme Yetkisi"));
}

}  // namespace korvala
