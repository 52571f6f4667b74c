/*
 * Takes a later payment on one sale in a modal dialog and supplies the yes/no question the payment
 * can put to the user. showFor picks between the dialog, a warning notice and a box that leads to
 * another page. In the dialog the form object holds the state: pay validates the typed text and
 * starts the form's payment task, and render copies the form's saving flag onto the controls
 * before and after the wait. The waiting coroutine watches the dialog through a QPointer and
 * touches it only while it still exists.
 */
#include "presentation/widgets/sales/sale_partial_payment_dialog.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <coroutine>

#include "config/number_formatting.h"
#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/sales/sale_notice.h"

namespace korvala {

namespace {

const QColor kPayGreen(0x16, 0xA3, 0x4A);

// Resumes once the box is finished (or gone); its answer is whether "Evet" was chosen.
struct MessageBoxAnswer {
    // Becomes null when the box is destroyed, which is how await_ready recognises that there is
    // nothing to wait for.
    QPointer<QMessageBox> box;
    // Kept in the awaiter, which lives in the waiting coroutine's frame, so the answer does not
    // have to be read from the box afterwards.
    bool isYes = false;
    bool await_ready() const noexcept { return !box; }
    void await_suspend(std::coroutine_handle<> handle) {
        // The result is the value of the pressed standard button, so anything other than Yes
        // leaves a false answer. The connection is single-shot because a coroutine must not be
        // resumed twice for one suspension.
        QObject::connect(box, &QMessageBox::finished, box, [this, handle](int result) {
            isYes = result == QMessageBox::Yes;
            // Runs the rest of the waiting coroutine inside this signal handler and may destroy
            // this awaiter, so it has to stay the last statement, after isYes is set.
            handle.resume();
        }, Qt::SingleShotConnection);
    }
    bool await_resume() const noexcept { return isYes; }
};

}  // namespace

// Answers false without asking when the parent is gone. Otherwise it opens the box and suspends,
// leaving the event loop running until the box finishes.
QCoro::Task<bool> DialogManualCardEntryQuestion::confirmManualCardEntry() {
    if (!parent_) co_return false;
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Kart Ödemesi"),
                                QString::fromUtf8(ManualCardEntryQuestion::kText), QMessageBox::Yes | QMessageBox::No,
                                parent_);
    box->setObjectName(QStringLiteral("manualCardEntryQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the captions change. The buttons keep their Yes and No identities, which the awaiter
    // compares with the result.
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
    // Returns at once, so the wait happens in the co_await below. The user can only answer once
    // the event loop runs again, by which time the awaiter has connected to finished.
    box->open();
    MessageBoxAnswer answer{box};
    co_return co_await answer;
}

SalePartialPaymentDialog::SalePartialPaymentDialog(QWidget* page, ProviderContainer& container, SaleEntity sale,
                                                   MoneyCents remaining)
    : QDialog(page),
      container_(container),
      page_(page),
      form_(std::make_shared<SalePartialPaymentForm>(std::move(sale), remaining, SystemClock::instance().now())),
      question_(std::make_shared<DialogManualCardEntryQuestion>(this)) {
    setObjectName(QStringLiteral("salePartialPaymentDialog"));
    setWindowTitle(QStringLiteral("Kısmi Ödeme"));
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Kısmi Ödeme"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(kPayGreen.name()));
    layout->addWidget(title);
    auto* debt = new QLabel(QStringLiteral("Kalan borç: ") + NumberFormatting::kurusToTurkishCurrency(remaining.value()), this);
    debt->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    layout->addWidget(debt);

    layout->addWidget(new QLabel(QStringLiteral("Ödenecek Tutar (TL)"), this));
    amount_ = new QLineEdit(form_->initialText(), this);
    amount_->setObjectName(QStringLiteral("amount"));
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(amount_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("amountError"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    error_->hide();
    layout->addWidget(error_);

    layout->addWidget(new QLabel(QStringLiteral("Yöntem"), this));
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("method"));
    for (const LaterPaymentMethod& method : laterPaymentMethods()) method_->addItem(method.label, method.value);
    // Connected after the entries are added, so the index change caused by the first entry does
    // not reach the form. The form keeps its own starting method until a different entry is
    // chosen.
    connect(method_, &QComboBox::currentIndexChanged, this,
            [this](int index) { form_->setMethod(method_->itemData(index).toString()); });
    layout->addWidget(method_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    pay_ = new QPushButton(QStringLiteral("Öde"), this);
    pay_->setObjectName(QStringLiteral("pay"));
    pay_->setDefault(true);
    pay_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; padding: 10px "
                                       "22px; border-radius: 8px; } QPushButton:disabled { background: #86EFAC; }")
                            .arg(kPayGreen.name()));
    connect(cancel_, &QPushButton::clicked, this, &SalePartialPaymentDialog::reject);
    connect(pay_, &QPushButton::clicked, this, &SalePartialPaymentDialog::pay);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(pay_);
    layout->addLayout(buttons);
}

// The route is decided before any window is built. Both windows delete themselves on close, and no
// result is handed back to the caller.
void SalePartialPaymentDialog::showFor(QWidget* page, ProviderContainer& container, const SaleEntity& sale,
                                       MoneyCents remaining) {
    switch (laterPaymentRoute(container, sale)) {
        case LaterPaymentRoute::dialog: {
            auto* dialog = new SalePartialPaymentDialog(page, container, sale, remaining);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            return;
        }
        case LaterPaymentRoute::walkInWarning:
            showSaleNotice(QString::fromUtf8(kLaterPaymentWalkInWarning), PosFixedColors::warningAmber);
            return;
        case LaterPaymentRoute::customerCollection: {
            auto* box = new QMessageBox(QMessageBox::Information, QString::fromUtf8(kLaterPaymentRedirectTitle),
                                        laterPaymentRedirectText(), QMessageBox::NoButton, page);
            box->setObjectName(QStringLiteral("laterPaymentRedirect"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->addButton(QStringLiteral("Vazgeç"), QMessageBox::RejectRole);
            QPushButton* go = box->addButton(QStringLiteral("Tahsilat Ekranına Git"), QMessageBox::AcceptRole);
            go->setObjectName(QStringLiteral("goToCollection"));
            // Built now and captured by value, because `sale` is the caller's reference and may be
            // gone when the button is clicked. A customer id of 42 gives "/customers/42/collect".
            const QString location = QStringLiteral("/customers/") + sale.customerId + QStringLiteral("/collect");
            // Only the address is captured, so the container has to outlive the box.
            ProviderContainer* owner = &container;
            QObject::connect(go, &QPushButton::clicked, box, [owner, location] {
                // The page stays under the collection page; its result is not needed.
                owner->read(routerProvider)->push(location);
            });
            box->open();
            return;
        }
    }
}

// Esc, the window's close button and the cancel button all end up here, so this one check keeps
// the dialog open while a payment is being saved. accept does not pass through it.
void SalePartialPaymentDialog::reject() {
    if (form_->isSaving()) return;
    QDialog::reject();
}

// Derives the controls from the form's saving flag alone, so it can be called at any time and has
// to be called after each change of that flag.
void SalePartialPaymentDialog::render() {
    const bool isSaving = form_->isSaving();
    amount_->setEnabled(!isSaving);
    method_->setEnabled(!isSaving);
    cancel_->setEnabled(!isSaving);
    pay_->setEnabled(!isSaving);
    pay_->setText(isSaving ? QStringLiteral("…") : QStringLiteral("Öde"));
}

// Ignores a second click while saving, then checks the text against the remaining debt. Invalid
// text shows its message and stops before the form's payment starts; valid text hides an earlier
// message.
void SalePartialPaymentDialog::pay() {
    if (form_->isSaving()) return;
    const std::optional<QString> invalid = SalePartialPaymentForm::validate(amount_->text(), form_->remaining());
    error_->setText(invalid.value_or(QString()));
    error_->setVisible(invalid.has_value());
    if (invalid) return;
    // The form and question outlive this dialog should it go while the terminal answers.
    const std::shared_ptr<SalePartialPaymentForm> form = form_;
    const std::shared_ptr<ManualCardEntryQuestion> question = question_;
    const QPointer<SalePartialPaymentDialog> self(this);
    ProviderContainer& container = container_;
    const QString text = amount_->text();
    // The lambda captures nothing on purpose: the closure dies when pay returns, while parameters
    // are copied into the coroutine frame and last until it ends. The container is still a
    // reference and must outlive the payment.
    auto run = [](std::shared_ptr<SalePartialPaymentForm> form, std::shared_ptr<ManualCardEntryQuestion> question,
       QPointer<SalePartialPaymentDialog> self, ProviderContainer& container, QString text) -> QCoro::Task<> {
        // QCoro tasks start eagerly, so the payment has already run to its first suspension when
        // this returns. That is why render comes between the call and the co_await: it shows the
        // state during the wait.
        QCoro::Task<SalePartialPaymentForm::Outcome> paying = form->pay(text, container, *question);
        if (self) self->render();
        const SalePartialPaymentForm::Outcome outcome = co_await std::move(paying);
        if (!self) co_return;
        self->render();
        // An empty notice ends the attempt here, with no message and the dialog still open.
        if (outcome.notice.isEmpty()) co_return;
        // Copied before accept, which closes the dialog and schedules its deletion, so the later
        // check does not go through `self`.
        const QPointer<QWidget> page = self->page_;
        if (outcome.isRecorded) {
            self->accept();
            if (page && page->isVisible()) showSaleNotice(outcome.notice, PosFixedColors::brandGreen);
        } else {
            showSaleNotice(outcome.notice, PosFixedColors::dangerRed);
        }
    };
    GuardedTaskRunner::start(this, run(form, question, self, container, text), QStringLiteral("later payment"));
}

}  // namespace korvala
