/*
 * Builds the modal form for giving escrowed hazelnuts back and ties it to the form state and its
 * submission. Edits go into form_, and render() then copies the state back to the guard, error
 * text, toggles and footer, so form_ is the one source of what is shown. The confirm button starts
 * the submission, which reaches the dialog again only through the port callbacks set in the
 * constructor. showReturnEscrowDialog is the entry: it checks the permission first and creates the
 * dialog in the callback.
 */
#include "presentation/widgets/hazelnut/escrow_return_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "domain/models/permission.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/whatsapp_sender_provider.h"

namespace korvala {

EscrowReturnDialog::EscrowReturnDialog(EscrowReturnForm form, EscrowReturnPorts ports, QWidget* parent)
    : QDialog(parent), form_(std::move(form)) {
    setObjectName(QStringLiteral("escrowReturnDialog"));
    setProperty("posRole", QStringLiteral("sheet"));
    setWindowTitle(QStringLiteral("Emanet Fındık İadesi / Çıkış"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedWidth(420);

    // The submission's callbacks may run after the dialog has been deleted on close, so they hold
    // a guarded pointer and test it rather than capture this.
    const QPointer<EscrowReturnDialog> self(this);
    ports.anchor = this;
    ports.isShown = [self] { return self && !self->isFinished_; };
    ports.close = [self] {
        if (!self) return;
        // Set before accept(), so that isShown already answers false to whatever accept() triggers
        // and in the time until the deferred deletion.
        self->isFinished_ = true;
        self->accept();
    };
    ports.changed = [self] {
        if (self) self->render();
    };
    submission_ = std::make_unique<EscrowReturnSubmission>(form_, std::move(ports));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Emanet Fındık İadesi / Çıkış"), content);
    title->setProperty("posRole", QStringLiteral("pageTitle"));
    auto* info = new QLabel(form_.infoLine(), content);
    info->setObjectName(QStringLiteral("escrowReturnInfo"));
    info->setProperty("posRole", QStringLiteral("secondaryText"));
    info->setWordWrap(true);

    auto* kgLabel = new QLabel(QStringLiteral("İade Edilecek Miktar (Kg) *"), content);
    kgLabel->setProperty("posRole", QStringLiteral("mutedText"));
    kg_ = new QLineEdit(form_.kgText(), content);
    kg_->setObjectName(QStringLiteral("escrowReturnKg"));
    kg_->setAccessibleName(QStringLiteral("İade Edilecek Miktar (Kg)"));
    kg_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    kg_->setMinimumHeight(44);
    kgLabel->setBuddy(kg_);
    auto* kgRow = new QHBoxLayout;
    kgRow->addWidget(kg_, 1);
    auto* suffix = new QLabel(QStringLiteral("kg"), content);
    suffix->setProperty("posRole", QStringLiteral("mutedText"));
    kgRow->addWidget(suffix);
    kgError_ = new QLabel(content);
    kgError_->setObjectName(QStringLiteral("escrowReturnKgError"));
    kgError_->setStyleSheet(QStringLiteral("color: #DC2626;"));
    kgError_->setWordWrap(true);
    kgError_->hide();

    auto* reasonLabel = new QLabel(QStringLiteral("İade / İptal Nedeni (İsteğe Bağlı)"), content);
    reasonLabel->setProperty("posRole", QStringLiteral("mutedText"));
    reason_ = new QLineEdit(content);
    reason_->setObjectName(QStringLiteral("escrowReturnReason"));
    reason_->setAccessibleName(QStringLiteral("İade / İptal Nedeni"));
    reason_->setMinimumHeight(44);
    reasonLabel->setBuddy(reason_);

    outputs_ = new PosOutputToggles({}, content);
    outputs_->setObjectName(QStringLiteral("escrowReturnOutputs"));
    PosDialogFooterConfig buttons;
    buttons.cancelLabel = QStringLiteral("Vazgeç");
    buttons.confirmLabel = QStringLiteral("İadeyi Onayla");
    buttons.isDestructive = true;
    footer_ = new PosDialogFooter(buttons, content);

    for (QWidget* widget : std::initializer_list<QWidget*>{title, info, kgLabel}) column->addWidget(widget);
    column->addLayout(kgRow);
    for (QWidget* widget : std::initializer_list<QWidget*>{kgError_, reasonLabel, reason_, outputs_}) column->addWidget(widget);
    column->addSpacing(8);
    column->addWidget(footer_);
    // The content goes into the guard, and the guard alone into the dialog's layout; leaving with
    // unsaved input is asked through it.
    guard_ = new PosFormGuard(content, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);

    // textEdited fires for the user's typing only, not for setText, so text set by code does not
    // come back as an edit.
    connect(kg_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setKgText(text);
        render();
    });
    connect(reason_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setReason(text);
        render();
    });
    kg_->installEventFilter(this);
    // The first render needs the error label, toggles, footer, guard and submission, so it comes
    // after all of them are built; until then the toggles are empty and the footer has no
    // callbacks.
    render();
    kg_->setFocus();
    kg_->selectAll();
}

EscrowReturnDialog::~EscrowReturnDialog() = default;

bool EscrowReturnDialog::eventFilter(QObject* watched, QEvent* event) {
    // A press on the field selects the whole amount, as the keyboard's first focus does.
    if (watched == kg_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)) {
        // The filter runs before the field handles the event, and the field then places its
        // cursor, which would undo a selection made here. The zero timer selects once that is
        // over. The release is watched too, because a mouse press moves the cursor after the focus
        // has arrived.
        QTimer::singleShot(0, kg_, [field = QPointer<QLineEdit>(kg_)] {
            if (field) field->selectAll();
        });
    }
    return QDialog::eventFilter(watched, event);
}

// Returns without waiting for the result. The submission reports through the changed port, which
// renders again, and the close port, which accepts the dialog.
void EscrowReturnDialog::confirm() {
    GuardedTaskRunner::start(this, submission_->submit(), QStringLiteral("[ReturnEscrowDialog] submit"));
}

// Has to run after each change to form_, since the widgets do not watch it. While the form is busy
// the fields are read-only and the toggles disabled, so the input stays visible but cannot change
// under the running submission.
void EscrowReturnDialog::render() {
    const bool isBusy = form_.isBusy();
    guard_->setDirty(form_.isDirty());
    kgError_->setText(submission_->kgError());
    kgError_->setVisible(!submission_->kgError().isEmpty());
    kg_->setReadOnly(isBusy);
    reason_->setReadOnly(isBusy);

    PosOutputTogglesConfig outputs;
    PosOutputTogglesConfig::Receipt receipt;
    receipt.isOn = form_.isReceiptOn();
    receipt.onChanged = [this](bool isOn) {
        form_.setReceiptOn(isOn);
        render();
    };
    outputs.receipt = receipt;
    PosOutputTogglesConfig::Whatsapp whatsapp;
    whatsapp.isOn = form_.isWhatsAppOn();
    whatsapp.canMessageCustomer = form_.canMessageCustomer();
    whatsapp.unavailableReason = QStringLiteral("Müşteri telefon numarası kayıtlı değil");
    whatsapp.onChanged = [this](bool isOn) {
        form_.setWhatsAppOn(isOn);
        render();
    };
    outputs.whatsapp = whatsapp;
    outputs_->setConfig(std::move(outputs));
    outputs_->setEnabled(!isBusy);

    // Starts from the footer's present configuration, which keeps the labels and the destructive
    // style given in the constructor; only the callbacks and the busy state are replaced.
    PosDialogFooterConfig buttons = footer_->config();
    buttons.onCancel = [this] {
        // Asked when the button is pressed, not when it was rendered: untouched input closes at
        // once, anything else goes through the guard.
        if (form_.isDirty()) {
            guard_->requestBack();
        } else {
            reject();
        }
    };
    buttons.onConfirm = [this] { confirm(); };
    buttons.isBusy = isBusy;
    footer_->setConfig(std::move(buttons));
}

// Fills only the ports that need the application; the EscrowReturnDialog constructor sets anchor,
// isShown, close and changed. The providers are read when a port is called, so the container must
// outlive the ports.
EscrowReturnPorts escrowReturnPortsOf(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    EscrowReturnPorts ports;
    ports.controller = [c] { return c->read(hazelnutControllerProvider); };
    ports.whatsApp = [c] { return c->read(whatsAppSenderProvider); };
    ports.notify = [](AppNotice notice) { AppNotificationHost::show(std::move(notice)); };
    return ports;
}

void showReturnEscrowDialog(QWidget* context, ProviderContainer& container, const CustomerEntity& customer,
                            const CustomerHazelnutEscrowEntity& escrow, double otherEscrowsKg) {
    const QPointer<QWidget> over(context);
    ProviderContainer* const c = &container;
    // The callback may run later than this call, so customer, escrow and the kilograms are copied
    // into it, and the context is held by a guarded pointer. The amount is therefore the one at
    // the time of the call.
    requirePermissionAccess(
        context, container,
        [over, c, customer, escrow, otherEscrowsKg](const QString&, const QString&) {
            if (!over) return;
            auto* dialog = new EscrowReturnDialog(EscrowReturnForm(customer, escrow, otherEscrowsKg), escrowReturnPortsOf(*c),
                                                  over->window());
            // open() does not block, and the dialog deletes itself on close, so no pointer to it
            // is kept.
            dialog->open();
        },
        Permission::inventoryAdjust, QStringLiteral("Emanet İadesi"));
}

}  // namespace korvala
